#pragma once

#include <gmpxx.h>

#include <utility>
#include <vector>

#include "fenlow/request.hpp"

namespace Fenlow {

// A constraint with integer coefficients: the sum of the terms plus the
// constant is zero (equality) or at least zero. The terms are in ascending
// variable order, none has a zero coefficient, and the gcd of all the numbers
// is 1.
struct Int_constraint {
  std::vector<std::pair<int, mpz_class>> terms;
  mpz_class constant;
  bool equality = false;

  bool operator==(const Int_constraint&) const = default;
};

struct Projection {
  bool unsatisfiable = false;
  std::vector<Int_constraint> constraints;  // none when unsatisfiable; none also means true
};

// Eliminates the request's eliminated variables from its conjunction.
//
// The variables range over the integers, and the elimination is exact over
// the rationals: the result describes the closed convex set of the kept
// variables' values that extend to a rational solution. Before that, strict
// comparisons are tightened the way integer values allow (e < 0 becomes
// e + 1 <= 0 once e has integer coefficients), and a disequality e != 0
// contributes the convex hull of its two sides e <= -1 and e >= 1.
//
// The result is minimal (no constraint follows from the others), implied
// equalities are written as equalities, and the constraints are ordered by
// their first variable, equalities first.
Projection project(const Request& request);

}  // namespace Fenlow
