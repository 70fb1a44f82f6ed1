#pragma once

// Filling text patterns for the printers of formulas.
//
// A family of printers is a set of overloads text(out, x), each appending the
// text of x to out. A Formatter fills a pattern such as "%s = %s" with the
// texts of its parts, handing each part to the printers of its family:
//
//   constexpr TextFormat::Formatter fmt{
//       [](std::string& out, const auto& part) { text(out, part); }};
//   fmt(out, "%s.next", x.c);
//
// The lambda is written where the family's overloads are declared, so that
// its call text(out, part) finds them.

#include <cassert>
#include <cstring>
#include <string>

namespace TextFormat {

// The plain parts every family shares.
inline void text(std::string& out, const std::string& s) {
  out += s;
}
inline void text(std::string& out, int n) {
  out += std::to_string(n);
}

// Put is called as put(out, part) and appends the text of part to out.
template <class Put>
struct Formatter {
  Put put;

  // Appends the pattern f with each "%s" or "%i" replaced by the text of the
  // next part, in order.
  void operator()(std::string& out, const char* f) const { out += f; }
  template <class P, class... Ps>
  void operator()(std::string& out, const char* f, const P& part, const Ps&... parts) const {
    const char* at = std::strchr(f, '%');
    assert(at && (at[1] == 's' || at[1] == 'i'));
    out.append(f, at);
    put(out, part);
    (*this)(out, at + 2, parts...);
  }

  // The text of x on its own.
  template <class T>
  std::string str(const T& x) const {
    std::string out;
    put(out, x);
    return out;
  }
};
template <class Put>
Formatter(Put) -> Formatter<Put>;

}  // namespace TextFormat
