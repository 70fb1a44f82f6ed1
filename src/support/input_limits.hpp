#pragma once

// The limits every reader of input files keeps, and the way a lexer shows
// a byte that starts no token. Header only: the readers of all programs use
// it.
//
// The nesting limit bounds the depth of every tree a reader builds. The
// later passes walk these trees recursively, and a depth of max_nesting
// fits the stack that each program runs its job on (also in the sanitizer
// build, whose frames are several times larger). A chain of operators
// without parentheses, such as a sum a + b + c, is a tree as deep as the
// chain is long: each operator counts as one level.

#include <string>

namespace InputLimits {

// Deepest nesting of expressions and statements a reader accepts.
inline constexpr int max_nesting = 100000;

// Deepest nesting of if, while and choice statements in a program. Building
// a compound statement visits the statements nested in it, and the numeric
// abstraction of nested loops grows faster still (200 nested loops take
// 2.5 GB, 400 over 18 GB), so the limit stays well below that.
inline constexpr int max_statement_nesting = 100;

// Longest name (identifier) a program may write, in bytes.
inline constexpr int max_name_length = 1024;

// Longest name in the files the programs write for each other (problems,
// answers, invariants and projection requests) and in spec files, which name
// the same variables. Their names are made of program names, procedure names
// and thread and location numbers, so they may be several times longer than
// a program's names; this limit holds every such name with room to spare
// and still stops a runaway name long before it costs time or memory.
inline constexpr int max_generated_name_length = 1 << 20;

// A byte as a message shows it: a printable character as itself, a control
// character or a byte from 127 up escaped ("\r", "\x00", "\xff").
inline std::string shown_byte(unsigned char c) {
  switch (c) {
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\v':
      return "\\v";
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

}  // namespace InputLimits
