#pragma once

// The lexer of invariants files and spec files. Every token, blank and
// newline it reads is recorded in the shared lexer state (Global): the text of
// the last token and the line counter, which it never resets.

#include <cstdio>
#include <string>
#include <string_view>

#include "support/reader_kit.hpp"
#include "support/vorn_error.hpp"

namespace Speclexer {

enum class kind {
  OPEN_PAREN,       // "("
  CLOSE_PAREN,      // ")"
  COLON,            // ":"
  EQUALS,           // "="
  NOT_EQUALS,       // "!="
  LOGICAL_AND,      // "/\" or "and"
  LOGICAL_OR,       // "\/" or "or"
  LOGICAL_NOT,      // "~"
  LOGICAL_THEN,     // "->"
  LOGICAL_IFF,      // "<->"
  LOGICAL_TRUE,     // "true"
  LOGICAL_FALSE,    // "false"
  MATH_PLUS,        // "+"
  MATH_MINUS,       // "-"
  MATH_MULT,        // "*"
  MATH_DIV,         // "/"
  MATH_LESS,        // "<"
  MATH_GREATER,     // ">"
  MATH_LESS_EQ,     // "<="
  MATH_GREATER_EQ,  // ">="
  END_OF_INPUT,     // EOF
  IDENT,            // value: text and line
  NUMBER,           // value: the integer
};

// IDENT: the text and line; NUMBER: the value.
using token = ReaderKit::Token<kind>;

// A character that starts no token. It has been printed on standard output
// after "Bad token: " (escaped when not printable) when this is raised; the
// argument names the file and line.
VORN_EXCEPTION(LexerError, "Speclexer.LexerError");

// The input of one lexer run: an open file (read whole when the buffer is
// made; Sys::Error when it cannot be read) or a text. The name and the value
// of the line counter when the buffer was made serve the messages of the
// reader (the counter itself goes on across buffers).
class lexbuf : public ReaderKit::CountedScanBuffer {
 public:
  lexbuf(FILE* in, std::string name);
  explicit lexbuf(std::string_view text, std::string name = "input");
  // The line of this input that the shared counter is at.
  int line() const;
};

// The next token. Raises LexerError for a character that starts no token
// (with "FILE: line N: ..."), Sys::Failure for a number beyond the range of
// int or a name longer than InputLimits::max_generated_name_length.
token norm(lexbuf& buf);

}  // namespace Speclexer
