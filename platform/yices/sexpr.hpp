#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::yices {

// A place in the input text, both counted from 1.
struct Pos {
  int line = 1;
  int col = 1;
};

// Bad input: a syntax, name or type error at a place in the text.
class InputError : public std::runtime_error {
 public:
  InputError(Pos pos, const std::string& what) : std::runtime_error(what), pos_(pos) {}
  Pos pos() const { return pos_; }

 private:
  Pos pos_;
};

// One s-expression of the input. A `Symbol` is any word that is not a number;
// `Colons` is the "::" that joins a name to its type ("x::int" reads as the
// three items x, ::, int).
struct SExpr {
  enum class Kind { Symbol, Number, Colons, List };
  Kind kind = Kind::Symbol;
  Pos pos;
  std::string text;          // Symbol, Number
  std::vector<SExpr> items;  // List

  SExpr() = default;
  SExpr(SExpr&&) = default;
  SExpr& operator=(SExpr&&) = default;
  SExpr(const SExpr&) = default;
  SExpr& operator=(const SExpr&) = default;
  // Frees nested lists without recursion.
  ~SExpr();

  bool is_symbol(std::string_view s) const { return kind == Kind::Symbol && text == s; }
};

// Deepest nesting of parentheses the reader accepts.
inline constexpr int kMaxDepth = 100000;

// Longest name or number the reader accepts, in characters.
inline constexpr size_t kMaxWordLength = 4096;

// Reads every top-level s-expression of the text. ";" starts a comment that
// runs to the end of the line. Throws InputError on unbalanced parentheses,
// a stray character, a word longer than kMaxWordLength or nesting deeper
// than kMaxDepth.
std::vector<SExpr> read_sexprs(std::string_view text);

// The text of an s-expression as it would be written, for messages: at most
// about 200 characters, a longer text is cut and ends in "...".
std::string sexpr_to_str(const SExpr& e);

}  // namespace vorn::yices
