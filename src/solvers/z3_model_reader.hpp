#pragma once

// The reader of the models that Z3 prints after "sat": a table-driven lexer
// and an LALR(1) grammar. The Z3 runner hands it the model text with its
// ";;" comments removed and its lines joined. Every token is recorded in the
// shared lexer state (Global): the text of the last token and the line
// counter, which the reader never resets.

#include <string>
#include <string_view>

#include "solvers/generic_model.hpp"
#include "support/reader_kit.hpp"
#include "support/vorn_error.hpp"

namespace Z3ModelLexer {

enum class kind {
  EQUAL,             // "="
  OPEN_PAREN,        // "("
  CLOSE_PAREN,       // ")"
  DOUBLE_SEMICOLON,  // ";;"
  UNDERSCORE,        // "_"
  MODEL,             // "model" and one blank
  DECLARE_FUN,       // "declare-fun"
  DEFINE_FUN,        // "define-fun"
  ARRAY,             // "Array"
  AS_ARRAY,          // "as-array"
  AS,                // "as"
  CONST,             // "const"
  STORE,             // "store"
  FORALL,            // "forall"
  OR,                // "or"
  AND,               // "and"
  ITE,               // "ite"
  LET,               // "let"
  NO_THREAD,         // "NoThread"
  ERROR,             // "error"
  EOL,               // never produced
  END_OF_INPUT,      // EOF
  IDENT,             // value: text and line
  NUMBER,            // value: the digits without leading zeros
  TID_ELEM,          // "tt_" and digits
  ADDR_ELEM,         // "aa_" and digits
  ELEM_ELEM,         // "ee_" and digits
  BOOL,              // "true" or "false"
  ARRAY_ID,          // "k!" and digits; value: the digits without leading zeros
  MINUS,             // "-", of a negative number "(- N)"
};

struct token {
  kind k;
  std::string text;  // IDENT, NUMBER, the prefixed values, ARRAY_ID (the number)
  int line = 0;      // IDENT: the line at which it was read
};

// A character that starts no token. It has been printed on standard output
// after "Bad token: " when this is raised.
VORN_EXCEPTION(LexerError, "Z3ModelLexer.LexerError");

// The text of one model.
class lexbuf : public ReaderKit::ScanBuffer {
 public:
  explicit lexbuf(std::string_view text);
};

// The next token; raises LexerError for a character that starts no token.
token norm(lexbuf& buf);

}  // namespace Z3ModelLexer

namespace Z3ModelParser {

using lexer_fn = Z3ModelLexer::token (*)(Z3ModelLexer::lexbuf&);

// A value the model cannot hold: a function map or an array store where a
// single value or a record belongs.
VORN_EXCEPTION(Not_implemented, "Z3ModelParser.Not_implemented");
// A token that the grammar does not allow where it stands, or an "as-array"
// reference that no entry of the model resolves. No message is printed.
VORN_EXCEPTION(Parse_error, "Z3ModelParser.Parse_error");

// Reads one model, up to its closing parenthesis; nothing after it is read.
// Every call starts from an empty model.
GenericModel::model generic_model(lexer_fn lexer, Z3ModelLexer::lexbuf& buf);

}  // namespace Z3ModelParser
