#include "yices/sexpr.hpp"

#include <algorithm>
#include <cctype>
#include <new>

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

  // Lists under construction are kept on an explicit stack, so the depth of
  // the input costs heap, not call stack.
  std::vector<SExpr> read_all() {
    std::vector<SExpr> out;
    std::vector<SExpr> open;
    for (;;) {
      skip_blanks();
      if (i_ >= text_.size()) break;
      char c = text_[i_];
      if (c == '(') {
        if (static_cast<int>(open.size()) >= kMaxDepth) {
          throw InputError(pos_, "expressions nested too deeply (more than " +
                                     std::to_string(kMaxDepth) + " levels)");
        }
        SExpr& list = open.emplace_back();
        list.kind = SExpr::Kind::List;
        list.pos = pos_;
        advance();
        continue;
      }
      SExpr done;
      if (c == ')') {
        if (open.empty()) throw InputError(pos_, "unexpected `)'");
        advance();
        done = std::move(open.back());
        open.pop_back();
      } else {
        done = read_atom();
      }
      (open.empty() ? out : open.back().items).push_back(std::move(done));
    }
    if (!open.empty()) throw InputError(open.back().pos, "missing `)' for this `('");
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

  bool at_colons() const {
    return text_[i_] == ':' && i_ + 1 < text_.size() && text_[i_ + 1] == ':';
  }

  // A word (a name or a number) or "::", at a character that is no
  // parenthesis and no blank.
  SExpr read_atom() {
    SExpr e;
    e.pos = pos_;
    if (at_colons()) {
      e.kind = SExpr::Kind::Colons;
      e.text = "::";
      advance();
      advance();
      return e;
    }
    size_t start = i_;
    while (i_ < text_.size() && !is_delimiter(text_[i_]) && !at_colons()) {
      unsigned char ch = static_cast<unsigned char>(text_[i_]);
      if (ch < 0x20 || ch == 0x7f || ch == '"') {
        throw InputError(pos_, "unexpected character" + describe(ch));
      }
      if (i_ - start >= kMaxWordLength) {
        throw InputError(e.pos, "a name or number longer than " + std::to_string(kMaxWordLength) +
                                    " characters");
      }
      advance();
    }
    e.text = std::string(text_.substr(start, i_ - start));
    e.kind = looks_like_number(e.text) ? SExpr::Kind::Number : SExpr::Kind::Symbol;
    return e;
  }

  static std::string describe(unsigned char ch) {
    static constexpr char hex[] = "0123456789abcdef";
    if (ch == '"') return " `\"'";
    return std::string(" (code 0x") + hex[ch >> 4] + hex[ch & 15] + ")";
  }

  std::string_view text_;
  size_t i_ = 0;
  Pos pos_;
};

constexpr size_t kMessageLength = 200;

// Appends the text of e; stops once `out` is longer than kMessageLength.
void append(std::string& out, const SExpr& e) {
  if (out.size() > kMessageLength) return;
  switch (e.kind) {
    case SExpr::Kind::Symbol:
    case SExpr::Kind::Number:
    case SExpr::Kind::Colons:
      out += e.text;
      return;
    case SExpr::Kind::List:
      out += '(';
      for (size_t k = 0; k < e.items.size() && out.size() <= kMessageLength; ++k) {
        const SExpr& it = e.items[k];
        bool glue =
            it.kind == SExpr::Kind::Colons || (k > 0 && e.items[k - 1].kind == SExpr::Kind::Colons);
        if (k > 0 && !glue) out += ' ';
        append(out, it);
      }
      out += ')';
      return;
  }
}

}  // namespace

std::vector<SExpr> read_sexprs(std::string_view text) {
  return Reader(text).read_all();
}

std::string sexpr_to_str(const SExpr& e) {
  std::string out;
  append(out, e);
  if (out.size() > kMessageLength) {
    out.resize(kMessageLength);
    out += "...";
  }
  return out;
}

namespace {

// Frees the lists of `v` without recursion and without allocating, for when
// memory has run out: the last list of `v` is taken out, and the rest of `v`
// is hung below the last leaf of what it held, which then takes the place
// of `v`. The walk down to that leaf can make this slow on deep trees, so it
// is only the fallback.
void free_without_allocating(std::vector<SExpr>& v) noexcept {
  while (!v.empty()) {
    std::vector<SExpr> inner = std::move(v.back().items);
    v.pop_back();  // a list that holds nothing now
    if (inner.empty()) continue;
    if (!v.empty()) {
      SExpr* leaf = &inner.back();
      while (!leaf->items.empty()) leaf = &leaf->items.back();
      leaf->items = std::move(v);
    }
    v = std::move(inner);
  }
}

}  // namespace

SExpr::~SExpr() {
  if (items.empty()) return;
  std::vector<SExpr> pending = std::move(items);
  while (!pending.empty()) {
    SExpr e = std::move(pending.back());
    pending.pop_back();
    try {
      if (pending.capacity() - pending.size() < e.items.size())
        pending.reserve(std::max(2 * pending.capacity(), pending.size() + e.items.size()));
    } catch (const std::bad_alloc&) {
      // A destructor must not throw: with no memory left to grow the list of
      // pending lists, the rest is freed without it.
      pending.push_back(std::move(e));
      free_without_allocating(pending);
      return;
    }
    for (auto& it : e.items) pending.push_back(std::move(it));
    e.items.clear();
  }
}

}  // namespace vorn::yices
