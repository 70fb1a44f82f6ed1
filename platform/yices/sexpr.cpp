#include "yices/sexpr.hpp"

#include <cctype>

namespace vorn::yices {

namespace {

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == ';' || std::isspace(static_cast<unsigned char>(c));
}

// A number is an optional minus sign, digits, and optionally "/" or "." and
// more digits: -5, 12, 1/3, 0.5.
bool looks_like_number(std::string_view w) {
  size_t i = 0;
  if (i < w.size() && w[i] == '-') ++i;
  size_t start = i;
  while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i;
  if (i == start) return false;
  if (i == w.size()) return true;
  if (w[i] != '/' && w[i] != '.') return false;
  ++i;
  size_t frac = i;
  while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i;
  return i == w.size() && i > frac;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::vector<SExpr> read_all() {
    std::vector<SExpr> out;
    skip_blanks();
    while (i_ < text_.size()) {
      if (text_[i_] == ')') throw InputError(pos_, "unexpected `)'");
      out.push_back(read_one(0));
      skip_blanks();
    }
    return out;
  }

 private:
  void advance() {
    if (text_[i_] == '\n') {
      ++pos_.line;
      pos_.col = 1;
    } else {
      ++pos_.col;
    }
    ++i_;
  }

  void skip_blanks() {
    while (i_ < text_.size()) {
      char c = text_[i_];
      if (c == ';') {
        while (i_ < text_.size() && text_[i_] != '\n') advance();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        advance();
      } else {
        break;
      }
    }
  }

  SExpr read_one(int depth) {
    SExpr e;
    e.pos = pos_;
    char c = text_[i_];
    if (c == '(') {
      if (depth >= kMaxDepth) throw InputError(pos_, "expressions nested too deeply");
      e.kind = SExpr::Kind::List;
      advance();
      for (;;) {
        skip_blanks();
        if (i_ >= text_.size()) throw InputError(e.pos, "missing `)' for this `('");
        if (text_[i_] == ')') {
          advance();
          return e;
        }
        e.items.push_back(read_one(depth + 1));
      }
    }
    if (text_[i_] == ':' && i_ + 1 < text_.size() && text_[i_ + 1] == ':') {
      e.kind = SExpr::Kind::Colons;
      e.text = "::";
      advance();
      advance();
      return e;
    }
    size_t start = i_;
    while (i_ < text_.size() && !is_delimiter(text_[i_]) &&
           !(text_[i_] == ':' && i_ + 1 < text_.size() && text_[i_ + 1] == ':')) {
      unsigned char ch = static_cast<unsigned char>(text_[i_]);
      if (ch < 0x20 || ch == 0x7f || ch == '"') {
        throw InputError(pos_, "unexpected character" + describe(ch));
      }
      advance();
    }
    e.text = std::string(text_.substr(start, i_ - start));
    e.kind = looks_like_number(e.text) ? SExpr::Kind::Number : SExpr::Kind::Symbol;
    return e;
  }

  static std::string describe(unsigned char ch) {
    static const char* hex = "0123456789abcdef";
    if (ch == '"') return " `\"'";
    return std::string(" (code 0x") + hex[ch >> 4] + hex[ch & 15] + ")";
  }

  std::string_view text_;
  size_t i_ = 0;
  Pos pos_;
};

void append(std::string& out, const SExpr& e) {
  switch (e.kind) {
    case SExpr::Kind::Symbol:
    case SExpr::Kind::Number:
    case SExpr::Kind::Colons:
      out += e.text;
      return;
    case SExpr::Kind::List:
      out += '(';
      for (size_t k = 0; k < e.items.size(); ++k) {
        const SExpr& it = e.items[k];
        bool glue = it.kind == SExpr::Kind::Colons ||
                    (k > 0 && e.items[k - 1].kind == SExpr::Kind::Colons);
        if (k > 0 && !glue) out += ' ';
        append(out, it);
      }
      out += ')';
      return;
  }
}

}  // namespace

std::vector<SExpr> read_sexprs(std::string_view text) { return Reader(text).read_all(); }

std::string sexpr_to_str(const SExpr& e) {
  std::string out;
  append(out, e);
  return out;
}

}  // namespace vorn::yices
