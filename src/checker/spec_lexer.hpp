#pragma once

// The lexer of invariants files and spec files. Every token, blank and
// newline it reads is recorded in the shared lexer state (Global): the text of
// the last token and the line counter, which it never resets.

#include <cstdio>
#include <string>
#include <string_view>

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

struct token {
  kind k;
  std::string text;  // IDENT: the identifier
  int line = 0;      // IDENT: the line at which it was read
  int value = 0;     // NUMBER
};

// A character that starts no token. It has been printed on standard output
// after "Bad token: " when this is raised.
VORN_EXCEPTION(LexerError, "Speclexer.LexerError");

// The input of one lexer run: an open file or a text. The name and the value
// of the line counter when the buffer was made serve the messages of the
// reader (the counter itself goes on across buffers).
class lexbuf {
 public:
  lexbuf(FILE* in, std::string name);
  explicit lexbuf(std::string_view text, std::string name = "input");
  ~lexbuf();
  lexbuf(const lexbuf&) = delete;
  lexbuf& operator=(const lexbuf&) = delete;

  void* scanner() { return scanner_; }
  const std::string& name() const { return name_; }
  // The line of this input that the shared counter is at.
  int line() const;

 private:
  void* scanner_ = nullptr;
  std::string name_;
  int first_line_;
};

// The next token. Raises LexerError for a character that starts no token,
// Sys::Failure for a number beyond the range of int, Sys::Error when the
// file cannot be read.
token norm(lexbuf& buf);

}  // namespace Speclexer
