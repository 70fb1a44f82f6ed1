#pragma once

// The lexer of formula and diagram files. Every token, blank and newline it
// reads is recorded in the shared lexer state (Global): the text of the last
// token and the line counter, which it only ever increments.

#include <cstdio>
#include <string>
#include <string_view>

#include "support/reader_kit.hpp"
#include "support/vorn_error.hpp"

namespace Exprlexer {

// The tokens without a value, in their fixed order: (name, text). A few
// names differ from the words they stand for because the scanner generator
// or the C library already use the word: BEGIN_KW ("begin"), INITIAL_KW
// ("Initial"), NULL_ADDR ("null").
#define VORN_EXPR_FIXED_TOKENS(X) \
  X(DIAGRAM, "Diagram")           \
  X(SUPPORT, "Support")           \
  X(THREADS, "Threads")           \
  X(BOXES, "Boxes")               \
  X(NODES, "Nodes")               \
  X(INITIAL_KW, "Initial")        \
  X(EDGES, "Edges")               \
  X(ACCEPTANCE, "Acceptance")     \
  X(WITH, "with")                 \
  X(DEFAULT, "default")           \
  X(EDGE_ARROW, "->")             \
  X(LARGE_EDGE_ARROW, "=>")       \
  X(BEGIN_KW, "begin")            \
  X(END, "end")                   \
  X(ERROR, "error")               \
  X(MKCELL, "mkcell")             \
  X(DATA, "data")                 \
  X(NEXT, "next")                 \
  X(LOCKID, "lockid")             \
  X(LOCK, "lock")                 \
  X(UNLOCK, "unlock")             \
  X(MEMORY_READ, "rd")            \
  X(DOT, ".")                     \
  X(COMMA, ",")                   \
  X(NULL_ADDR, "null")            \
  X(UPDATE, "upd")                \
  X(EPSILON, "epsilon")           \
  X(EMPTYSET, "EmptySet")         \
  X(UNION, "Union")               \
  X(INTR, "Intr")                 \
  X(SETDIFF, "SetDiff")           \
  X(EMPTYSETTH, "EmptySetTh")     \
  X(UNIONTH, "UnionTh")           \
  X(INTRTH, "IntrTh")             \
  X(SETDIFFTH, "SetDiffTh")       \
  X(SINGLETH, "SingleTh")         \
  X(EMPTYSETINT, "EmptySetInt")   \
  X(UNIONINT, "UnionInt")         \
  X(INTRINT, "IntrInt")           \
  X(SETDIFFINT, "SetDiffInt")     \
  X(SINGLEINT, "SingleInt")       \
  X(PATH2SET, "path2set")         \
  X(ADDR2SET, "addr2set")         \
  X(GETP, "getp")                 \
  X(FIRSTLOCKED, "firstlocked")   \
  X(APPEND, "append")             \
  X(REACH, "reach")               \
  X(IN, "in")                     \
  X(SUBSETEQ, "subseteq")         \
  X(INTH, "inTh")                 \
  X(SUBSETEQTH, "subseteqTh")     \
  X(ININT, "inInt")               \
  X(SUBSETEQINT, "subseteqInt")   \
  X(SETINTMIN, "setIntMin")       \
  X(SETINTMAX, "setIntMax")       \
  X(THREAD, "Th")                 \
  X(OPEN_BRACKET, "[")            \
  X(CLOSE_BRACKET, "]")           \
  X(OPEN_SET, "{")                \
  X(CLOSE_SET, "}")               \
  X(OPEN_PAREN, "(")              \
  X(CLOSE_PAREN, ")")             \
  X(VERTICAL_BAR, "|")            \
  X(COLON, ":")                   \
  X(DOUBLECOLON, "::")            \
  X(SEMICOLON, ";")               \
  X(EQUALS, "=")                  \
  X(NOT_EQUALS, "!=")             \
  X(ASSIGN, ":=")                 \
  X(LOGICAL_AND, "/\\ or and")    \
  X(LOGICAL_OR, "\\/ or or")      \
  X(LOGICAL_NOT, "~")             \
  X(LOGICAL_THEN, "->")           \
  X(LOGICAL_IFF, "<->")           \
  X(LOGICAL_TRUE, "true")         \
  X(LOGICAL_FALSE, "false")       \
  X(INVARIANT, "invariant")       \
  X(FORMULA, "formula")           \
  X(PARAM, "param")               \
  X(AT, "@")                      \
  X(UNDERSCORE, "_")              \
  X(SHARP, "#")                   \
  X(MATH_PLUS, "+")               \
  X(MATH_MINUS, "-")              \
  X(MATH_MULT, "*")               \
  X(MATH_DIV, "/")                \
  X(MATH_LESS, "<")               \
  X(MATH_GREATER, ">")            \
  X(MATH_LESS_EQ, "<=")           \
  X(MATH_GREATER_EQ, ">=")        \
  X(END_OF_INPUT, "EOF")

enum class kind {
#define VORN_EXPR_KIND(name, text) name,
  VORN_EXPR_FIXED_TOKENS(VORN_EXPR_KIND)
#undef VORN_EXPR_KIND
      IDENT,  // value: text and line
  NUMBER,     // value: the integer
};

// The name of a token kind ("MATH_LESS", "IDENT").
const char* kind_name(kind k);

// IDENT: the text and line; NUMBER: the value.
using token = ReaderKit::Token<kind>;

// A character that starts no token. It has been printed on standard output
// after "Bad token: " (escaped when not printable) when this is raised; the
// argument names the file and line.
VORN_EXCEPTION(LexerError, "Exprlexer.LexerError");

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

// The next token; blanks and newlines are skipped. Raises LexerError for a
// character that starts no token (with "FILE: line N: ..."), Sys::Failure for
// a number beyond the range of int or a name longer than
// InputLimits::max_name_length.
token norm(lexbuf& buf);

}  // namespace Exprlexer
