/*
 * Builds and prints updates held as assignments, starting from the identity and replacing single
 * entries.
 */
#include "analyzers/transform.hpp"

namespace Transform {

transform identity(int n) {
  transform t;
  t.num_vars = n;
  for (int i = 0; i < n; ++i) t.assignments.emplace(i, Linexp::expr_of(Coeff::one, i));
  return t;
}

void add_expression(transform& t, int v, Linexp::linexp e) {
  t.assignments.insert_or_assign(v, std::move(e));
  t.nondet.erase(v);
}

std::string to_string(const std::vector<std::string>& names, const transform& t) {
  std::string acc;
  // Each line goes in front of acc, so ascending iteration prints in descending order and the
  // second loop's lines come first.
  for (const auto& [v, e] : t.assignments)
    acc = Glbdefs::getName(names, v) + "' := " + Linexp::to_string(names, e) + ",\n" + acc;
  for (int v : t.nondet) acc = Glbdefs::getName(names, v) + ":= NONDET, \n" + acc;
  return acc;
}

}  // namespace Transform
