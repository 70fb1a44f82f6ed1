#pragma once

// Conversions between the analyzers' conjunctions (Cpoly) and the constraint
// form of the abstract domains. A constraint array is an opaque, immutable
// handle built once from a conjunction: its rational constraints scaled to
// integer ones (each by the lcm of its denominators), sorted into interval
// constraints and the others, ready to be met with a domain value any number
// of times without another conversion. Copies share the constraints.
//
// Dimensions: variable i is dimension i; a relation over n variables and
// their primed copies uses 2n dimensions (the primed copy of i is n + i).

#include <cstddef>
#include <memory>

#include "analyzers/cpoly.hpp"
#include "analyzers/glbdefs.hpp"

namespace PplUtils {

class constraint_array {
 public:
  struct rep;  // defined next to the domains' implementation

  // No constraint over 0 variables (satisfied everywhere).
  constraint_array();
  explicit constraint_array(std::shared_ptr<const rep> r);

  // The num_variables of the conjunction it was built from.
  int num_variables() const;
  // Built from a conjunction marked empty: no point satisfies it.
  bool is_false() const;
  // The number of constraints (a FALSE array counts its one contradiction).
  std::size_t size() const;
  // Every constraint has at most one variable.
  bool is_interval() const;
  // Every constraint has at most two variables, with coefficients of equal
  // magnitude when it has two (+-ax +-ay <= b, +-ax <= b).
  bool is_octagonal() const;

  const rep& get() const { return *rep_; }

 private:
  std::shared_ptr<const rep> rep_;
};

// The constraints of c: EqZero e gives -e = 0 and LeqZero e gives -e >= 0,
// scaled to integer coefficients. A conjunction marked empty gives an array
// that no point satisfies (0 >= 1).
constraint_array to_constraint_system(const Cpoly::cpoly& c);

// The conjunction over n variables holding the constraints of arr, conjoined
// in array order with Cpoly::add_constraint: an equality e = 0 gives EqZero e,
// an inequality e >= 0 gives LeqZero of -e. A FALSE array gives the empty
// conjunction.
Cpoly::cpoly of_constraint_system(int n, const constraint_array& arr);

// v' = v for every v of s, as constraints over 2n dimensions.
constraint_array getPreservedConstraints(int n, const Glbdefs::IntSet& s);

}  // namespace PplUtils
