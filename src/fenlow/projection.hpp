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
// their first variable, equalities first. It is thereby the same for the
// same projected set, however the set was described.
//
// Variables whose elimination is plain go first, by rows: one fixed by an
// equality is replaced by its value, one bounded on one side only goes with
// its bounds, and one bounded on both sides by few rows goes by pairing its
// lower with its upper bounds; so does the last one left, if no disequality
// is left either, when the pairs are not too many, and when they are, only
// the pairs whose facets meet in a ridge are made. What is left goes through
// the polyhedra library's generators, which also bring the result to its
// form.
//
// Large blocks of related variables with nothing left to eliminate and no
// disequality are brought to that form by linear programs instead (exact,
// over the rationals, by a simplex method of our own): the generators of a
// polyhedron of a dozen dimensions and a few thousand constraints can
// number millions, while a program's size is that of the result.
//
// TUNING chooses among these roads; fenlow runs with the defaults, and the
// tests change them to drive every road on small requests. The answer is
// the same on every road.
struct Tuning {
  // Fourier-Motzkin on the last eliminated variable pairs at most this many
  // of its lower and upper bounds; above, it goes by the ridges.
  size_t last_pairs = 2000;
  // Blocks of at least this many rows are minimised by linear programs.
  size_t programs_from = 40;
  // The programs' pivots are first chosen in doubles and the basis found is
  // checked exactly; without, every pivot is exact.
  bool guided = true;
};

Projection project(const Request& request, const Tuning& tuning = {});

// The same projection, every variable eliminated through the generators.
// The two agree on every request; this one is the reference in the tests.
Projection project_by_generators(const Request& request);

}  // namespace Fenlow
