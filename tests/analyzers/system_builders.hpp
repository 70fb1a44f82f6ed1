#pragma once

// Test helper: locations and transitions registered in the analyzers' system
// tables, with conditions written as text (constraint_text.hpp) over the
// variables declared so far.

#include <optional>
#include <string>
#include <utility>

#include "analyzers/constraint_text.hpp"
#include "analyzers/system.hpp"

namespace test_text {

// A location without initial condition; returns its identifier.
inline int add_location(const std::string& name) {
  Locs::location l =
      Locs::construct(name, Cpoly::empty_poly(System::num_variables()), std::nullopt, std::nullopt);
  const int id = l.id;
  System::add_location(std::move(l));
  return id;
}

// A transition named "t" from pre to post; returns its identifier (also when
// the tables drop it as a guard-only self-loop).
inline int add_transition(int pre, int post, const std::string& guard, const std::string& update,
                          Glbdefs::IntSet preserved) {
  const int n = System::num_variables();
  const std::vector<std::string>& names = System::get_variable_name_list();
  Trs::transition t = Trs::construct_trs(n, "t", pre, post, conj(names, n, guard),
                                         conj(names, 2 * n, update), std::move(preserved));
  const int id = t.id;
  System::add_transition_relation(std::move(t));
  return id;
}

}  // namespace test_text
