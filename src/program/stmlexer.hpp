#pragma once

// The lexer of program description files. Its tokens are those of the
// program grammar (stm_grammar::parser::symbol_type, generated from
// stmparser.y); every token records its text as Global's last token, and
// every newline advances Global's line counter.

#include "stmparser_gen.hpp"
#include "support/reader_kit.hpp"
#include "support/vorn_error.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace Stmlexer {

using token = stm_grammar::parser::symbol_type;
using token_kind = stm_grammar::parser::symbol_kind_type;

// A byte at which no token starts; "Bad token: " and the byte have been
// printed on standard output. Carries "FILE: line N: ..." naming the byte.
VORN_EXCEPTION(LexerError, "Stmlexer.LexerError");

// The largest integer constant a program may write.
inline constexpr int max_int = 1073741823;

// The input of one lexer run: the scanner over a copy of the text, and the
// name of the file it came from (for messages).
class lexbuf : public ReaderKit::ScanBuffer {
 public:
  explicit lexbuf(std::string_view text, std::string name = "input");
};

// The next token; EOF at the end of the text, and again at every later
// call. A NUMBER above max_int raises Global::ParserError, a name longer
// than InputLimits::max_name_length Sys::Failure.
token norm(lexbuf& buf);

// A lexer entry, as the parser takes it.
using lexer = std::function<token(lexbuf&)>;

}  // namespace Stmlexer
