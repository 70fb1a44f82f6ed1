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

#include <array>
#include <string>
#include <vector>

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

// A lower bound of the depth of the tree that the tokens read so far make a
// parser build, kept as a reader's tokens arrive. A parser holds a nested
// input on its stack until the innermost part is complete, so a depth
// counted as the tree is built comes only after all of the input is read
// and stacked; this bound lets a reader refuse input nested past
// max_nesting while it reads it, in little memory. It counts only levels
// that are certain, each of which is a node of the tree:
//  - every opening bracket not yet closed (a bracket pair is a node);
//  - the prefix operators read since the last operand (each applies to all
//    that follows it, up to an operand at least);
//  - on each bracket level, the operators of a chain read since the last
//    looser operator (x /\ y /\ z nests to the right, x + y + z to the
//    left), by their rank: 0 for the loosest, up to kMaxRanks - 1. A reader
//    needs to count only the right-associative ones, which the parser stacks
//    until the chain ends, when it measures the tree as it builds it.
// Any other token (a separator, a keyword) and an operand directly after an
// operand end the chains of their level, so that nothing is counted across
// two expressions.
class NestingGauge {
 public:
  static constexpr int kMaxRanks = 4;

  NestingGauge() : levels_(1) {}

  // An opening bracket.
  void open() {
    if (after_operand_) end_chains();
    levels_.emplace_back();
    ++depth_;
    after_operand_ = false;
  }
  // A closing bracket: what follows it comes after an operand.
  void close() {
    if (levels_.size() > 1) {
      depth_ -= levels_.back().sum + 1;
      levels_.pop_back();
    }
    prefixes_ = 0;
    after_operand_ = true;
  }
  // A prefix operator.
  void prefix() {
    if (after_operand_) end_chains();
    ++prefixes_;
    after_operand_ = false;
  }
  // A binary operator of a chain, of the given rank.
  void chain_operator(int rank) {
    Level& l = levels_.back();
    for (int r = rank + 1; r < kMaxRanks; ++r) {
      l.sum -= l.chain[r];
      depth_ -= l.chain[r];
      l.chain[r] = 0;
    }
    ++l.chain[rank];
    ++l.sum;
    ++depth_;
    after_operand_ = false;
  }
  // A binary operator that is not counted.
  void binary_operator() { after_operand_ = false; }
  // A minus: binary after an operand, a prefix elsewhere.
  void minus() {
    if (after_operand_)
      binary_operator();
    else
      prefix();
  }
  // A name, a number or a constant.
  void operand() {
    if (after_operand_) end_chains();
    prefixes_ = 0;
    after_operand_ = true;
  }
  // Any other token.
  void other() {
    end_chains();
    prefixes_ = 0;
    after_operand_ = false;
  }

  int depth() const { return depth_ + prefixes_; }
  bool too_deep() const { return depth() > max_nesting; }

 private:
  struct Level {
    std::array<int, kMaxRanks> chain{};
    int sum = 0;
  };
  void end_chains() {
    depth_ -= levels_.back().sum;
    levels_.back() = Level{};
  }

  std::vector<Level> levels_;  // the outermost level first
  int depth_ = 0;              // open brackets and the chains of all levels
  int prefixes_ = 0;
  bool after_operand_ = false;
};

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
