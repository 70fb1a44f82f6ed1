#pragma once

// A transition's update in the form of assignments: every variable gets a
// linear expression or an arbitrary value.

#include <string>
#include <vector>

#include "analyzers/glbdefs.hpp"
#include "analyzers/linexp.hpp"

namespace Transform {

struct transform {
  int num_vars = 0;
  Glbdefs::IntMap<Linexp::linexp> assignments;  // variable -> assigned expression
  Glbdefs::IntSet nondet;                       // variables that get an arbitrary value
};

// Every variable 0 .. n-1 assigned to itself.
transform identity(int n);
// The variable's assignment becomes e; it leaves nondet.
void add_expression(transform& t, int v, Linexp::linexp e);
// The nondeterministic variables ("<name>:= NONDET, \n"), then the
// assignments ("<name>' := <expression>,\n"), each group in descending
// variable order.
std::string to_string(const std::vector<std::string>& names, const transform& t);

template <class F>
void iterTransform(F f, const transform& t) {
  for (const auto& [v, e] : t.assignments) f(v, e);
}

}  // namespace Transform
