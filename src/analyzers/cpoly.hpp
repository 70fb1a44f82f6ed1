#pragma once

// Conjunctions of linear constraints over numbered variables, kept in a small
// syntactic form: constant constraints are decided on the spot, exact
// duplicates are dropped, and a flag marks a conjunction known to be
// unsatisfiable. A conjunction is a mutable record owned by its creator; the
// expressions inside are shared, never copied.

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "analyzers/glbdefs.hpp"
#include "analyzers/linexp.hpp"

namespace Cpoly {

struct EqZero {  // e == 0
  Linexp::linexp e;
  bool operator==(const EqZero&) const = default;
};
struct LeqZero {  // e <= 0
  Linexp::linexp e;
  bool operator==(const LeqZero&) const = default;
};
struct lin_constraint {
  std::variant<EqZero, LeqZero> v;
  bool operator==(const lin_constraint&) const = default;
};

// True for LeqZero, false for EqZero.
bool is_inequality(const lin_constraint& c);
// The expression e of EqZero e or LeqZero e.
const Linexp::linexp& expression(const lin_constraint& c);

struct cpoly {
  int num_variables = 0;                    // fixed at creation: n, or 2n for a relation
  bool empty = false;                       // known to be unsatisfiable; then constraints is empty
  std::vector<lin_constraint> constraints;  // newest first
};

cpoly empty_poly(int n);      // unsatisfiable, no constraint ("FALSE")
cpoly universal_poly(int n);  // no constraint ("TRUE")

lin_constraint geq(const Linexp::linexp& a, const Linexp::linexp& b);  // LeqZero (b - a)
lin_constraint leq(const Linexp::linexp& a, const Linexp::linexp& b);  // LeqZero (a - b)
lin_constraint eq(const Linexp::linexp& a, const Linexp::linexp& b);   // EqZero (a - b)

// Same kind and syntactically equal expressions (x <= 1 and 2x <= 2 differ).
bool equalsConstraint(const lin_constraint& c1, const lin_constraint& c2);

// Conjoins c into p: nothing when p is empty; a constant constraint empties p
// when it fails and is never stored; a duplicate is dropped; otherwise c goes
// to the front.
void add_constraint(cpoly& p, const lin_constraint& c);
void make_empty(cpoly& p);
// Conjoins p2 into p1 (p2's constraints in its list order); p2 is unchanged.
void intersect_assign(cpoly& p1, const cpoly& p2);
// A new record conjoining p's constraints in p's list order, so the copy
// lists them in the reverse order.
cpoly clone(const cpoly& p);

int num_variables(const cpoly& p);
bool is_empty(const cpoly& p);
bool is_empty_syntactic(const cpoly& p);
bool is_universal(const cpoly& p);

// f(true, e) for every LeqZero e and f(false, e) for every EqZero e, in list
// order; nothing for an empty p.
void iterConstraints(const std::function<void(bool, const Linexp::linexp&)>& f, const cpoly& p);
Glbdefs::IntSet collectVariables(const cpoly& p);
// v - n for every identifier v >= n occurring in p, without repeats, ascending.
std::vector<int> collectPrimedVariables(int n, const cpoly& p);
// Conjoins x' - x == 0 for every x of vars in ascending order; nothing for an
// empty p.
void addPreservedIneq(int n, const Glbdefs::IntSet& vars, cpoly& p);

// The expression text followed by " <= 0" (LeqZero) or "== 0" (EqZero).
std::string to_string_constraint(const std::vector<std::string>& names, const lin_constraint& c);
// "FALSE", "TRUE", or the constraint texts in list order joined by " & ".
std::string to_string(const std::vector<std::string>& names, const cpoly& p);

// The homogenised cone over n + 1 variables: every constant k moved onto the
// new variable t = n, and t >= 0.
cpoly homogenize(const cpoly& p);
// The Farkas dual: cols holds num_variables + 1 targets (the constant column
// first); the multiplier of the j-th constraint in list order is variable
// base + j. Returns the number of multipliers and the dual conjunction.
std::pair<int, cpoly> dualizePoly(const cpoly& p, int base,
                                  const std::vector<Linexp::linexp>& cols);

}  // namespace Cpoly
