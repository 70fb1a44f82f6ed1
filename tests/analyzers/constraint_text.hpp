#pragma once

// Test helper: conjunctions written as text, such as "x - y <= 1 & xp == x + 1".
// Atoms are joined by " & "; each is two linear expressions around "<=",
// ">=" or "==". Over n variables named by `names`, the primed copy of a
// variable is written with a "p" after its name (identifier n + i). "false"
// is the empty conjunction, "true" the one without constraints.

#include <stdexcept>
#include <string>
#include <vector>

#include "analyzers/cpoly.hpp"
#include "analyzers/linexp.hpp"

namespace test_text {

inline Cpoly::cpoly conj(const std::vector<std::string>& names, int dim, const std::string& text) {
  if (text == "false") return Cpoly::empty_poly(dim);
  Cpoly::cpoly p = Cpoly::universal_poly(dim);
  if (text == "true") return p;
  Linexp::assoc_list assoc;
  const int n = static_cast<int>(names.size());
  for (int i = 0; i < n; ++i) {
    assoc.emplace_back(names[i], i);
    assoc.emplace_back(names[i] + "p", n + i);
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(" & ", start);
    if (end == std::string::npos) end = text.size();
    const std::string atom = text.substr(start, end - start);
    size_t op = std::string::npos;
    std::string rel;
    for (const char* r : {"<=", ">=", "=="}) {
      op = atom.find(r);
      if (op != std::string::npos) {
        rel = r;
        break;
      }
    }
    if (op == std::string::npos) throw std::invalid_argument("no relation in " + atom);
    const Linexp::linexp a = Linexp::of_string(assoc, atom.substr(0, op));
    const Linexp::linexp b = Linexp::of_string(assoc, atom.substr(op + 2));
    Cpoly::add_constraint(p, rel == "<="   ? Cpoly::leq(a, b)
                             : rel == ">=" ? Cpoly::geq(a, b)
                                           : Cpoly::eq(a, b));
    start = end + 3;
  }
  return p;
}

}  // namespace test_text
