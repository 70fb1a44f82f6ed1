#pragma once

// The reader of the evidence that Yices prints after "sat": equality entries
// up to the end of the output, read by a table-driven lexer and an LALR(1)
// grammar. Every token is recorded in the shared lexer state (Global): the
// text of the last token and the line counter, which the reader never resets.

#include <string>
#include <string_view>

#include "solvers/generic_model.hpp"
#include "support/reader_kit.hpp"
#include "support/vorn_error.hpp"

namespace YicesModelLexer {

enum class kind {
  EQUAL,         // "="
  OPEN_PAREN,    // "("
  CLOSE_PAREN,   // ")"
  DOUBLE_COLON,  // "::"
  SELECT,        // "select"
  MK_RECORD,     // "mk-record"
  NO_THREAD,     // "NoThread"
  ERROR,         // "error"
  NULL_VALUE,    // "null"
  END_OF_INPUT,  // EOF
  IDENT,         // value: text and line
  NUMBER,        // value: the digits without leading zeros, after "-" if negative
  TID_ELEM,      // "tt_" and digits
  ADDR_ELEM,     // "aa_" and digits
  ELEM_ELEM,     // "ee_" and digits, "lowestElem" or "highestElem"
  BOOL,          // "true" or "false"
};

struct token {
  kind k;
  std::string text;  // IDENT, NUMBER and the prefixed values
  int line = 0;      // IDENT: the line at which it was read
};

// A character that starts no token. It has been printed on standard output
// after "Bad token: " when this is raised.
VORN_EXCEPTION(LexerError, "YicesModelLexer.LexerError");

// The text of one evidence.
class lexbuf : public ReaderKit::ScanBuffer {
 public:
  explicit lexbuf(std::string_view text);
};

// The next token; raises LexerError for a character that starts no token.
token norm(lexbuf& buf);

}  // namespace YicesModelLexer

namespace YicesModelParser {

using lexer_fn = YicesModelLexer::token (*)(YicesModelLexer::lexbuf&);

// A token that the grammar does not allow where it stands. No message is
// printed.
VORN_EXCEPTION(Parse_error, "YicesModelParser.Parse_error");

// Reads the evidence to the end of its text. Every call starts from an empty
// model; an empty evidence gives an empty model.
GenericModel::model generic_model(lexer_fn lexer, YicesModelLexer::lexbuf& buf);

}  // namespace YicesModelParser
