#pragma once

// The token stream of the small text readers of coefficients and linear
// expressions: identifiers, decimal integer literals (a "-" directly followed
// by a digit starts a negative literal) and one-character keywords, read
// lazily from a text, with one token of look-ahead.

#include <optional>
#include <string>
#include <vector>

#include "analyzers/glbdefs.hpp"

namespace Tokstream {

struct token {
  enum class kind { Kwd, Ident, Int };
  kind k;
  std::string text;  // the keyword, the name, or the digits (with a leading "-")
};

// The next token does not start the construct being read; nothing was consumed.
class No_match : public Glbdefs::Error {
 public:
  No_match() : Glbdefs::Error("Stream.Failure") {}
};

// Text that cannot continue what has been consumed (an empty message), or a
// character that starts no token.
class Syntax_error : public Glbdefs::Error {
 public:
  explicit Syntax_error(const std::string& msg) : Glbdefs::Error("Stream.Error(\"" + msg + "\")") {}
};

class stream {
 public:
  // keywords: the one-character symbols and the words that are keywords.
  stream(std::vector<std::string> keywords, std::string text);

  // The next token, or nullptr at the end of the text. Syntax_error for a
  // character that starts no token.
  const token* peek();
  // Drops the token peek() returned.
  void junk();
  bool at_end() { return peek() == nullptr; }

  // How deep the reader that takes its tokens from the stream has nested; the
  // reader keeps it.
  int& depth() { return depth_; }

 private:
  bool is_keyword(const std::string& s) const;

  std::vector<std::string> keywords_;
  std::string text_;
  size_t pos_ = 0;
  std::optional<token> next_;
  int depth_ = 0;
};

}  // namespace Tokstream
