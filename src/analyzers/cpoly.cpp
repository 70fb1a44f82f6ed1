/*
 * Keeps a conjunction of linear constraints, each an expression <= 0 or == 0, as a list with a
 * flag for the contradictory case. The operations that build or extend a list go through
 * add_constraint, which settles constant constraints and drops duplicates. The flag records
 * contradictions found there and is no feasibility test: x <= 0 together with 1 - x <= 0 stays
 * non-empty.
 */
#include "analyzers/cpoly.hpp"

#include <algorithm>

namespace Cpoly {

namespace {
lin_constraint same_kind(const lin_constraint& c, Linexp::linexp e) {
  if (is_inequality(c)) return {LeqZero{std::move(e)}};
  return {EqZero{std::move(e)}};
}
}  // namespace

bool is_inequality(const lin_constraint& c) {
  return std::holds_alternative<LeqZero>(c.v);
}

const Linexp::linexp& expression(const lin_constraint& c) {
  return std::visit([](const auto& k) -> const Linexp::linexp& { return k.e; }, c.v);
}

cpoly empty_poly(int n) {
  return cpoly{n, true, {}};
}
cpoly universal_poly(int n) {
  return cpoly{n, false, {}};
}

// The sides are swapped to reach the <= 0 form: x >= 3 is stored as 3 - x <= 0.
lin_constraint geq(const Linexp::linexp& a, const Linexp::linexp& b) {
  return {LeqZero{Linexp::subtract_linexp(b, a)}};
}
lin_constraint leq(const Linexp::linexp& a, const Linexp::linexp& b) {
  return {LeqZero{Linexp::subtract_linexp(a, b)}};
}
lin_constraint eq(const Linexp::linexp& a, const Linexp::linexp& b) {
  return {EqZero{Linexp::subtract_linexp(a, b)}};
}

// Compares the written form, not the meaning: x <= 0 and 2x <= 0 count as different, and so do x
// == 0 and -x == 0.
bool equalsConstraint(const lin_constraint& c1, const lin_constraint& c2) {
  return is_inequality(c1) == is_inequality(c2) &&
         Linexp::compare(expression(c1), expression(c2)) == 0;
}

void make_empty(cpoly& p) {
  p.empty = true;
  p.constraints.clear();
}

void add_constraint(cpoly& p, const lin_constraint& c) {
  if (p.empty) return;
  const Linexp::linexp& e = expression(c);
  if (Linexp::is_constant(e)) {
    // A constant constraint is either true or false. As an inequality, -1 <= 0 is dropped and 3 <=
    // 0 empties p; as an equality, any constant but 0 empties it.
    const int sign = sgn(Linexp::get_constant(e));
    if (is_inequality(c) ? sign > 0 : sign != 0) make_empty(p);
    return;
  }
  for (const lin_constraint& d : p.constraints)
    if (equalsConstraint(d, c)) return;
  // New constraints go to the front, so the list runs from newest to oldest. Printing and the
  // numbering of multipliers in dualizePoly follow that order.
  p.constraints.insert(p.constraints.begin(), c);
}

void intersect_assign(cpoly& p1, const cpoly& p2) {
  if (p1.empty) return;
  if (p2.empty) {
    make_empty(p1);
    return;
  }
  // p2 may be p1 itself: walk a copy of its list.
  const std::vector<lin_constraint> added = p2.constraints;
  for (const lin_constraint& c : added) add_constraint(p1, c);
}

cpoly clone(const cpoly& p) {
  if (p.empty) return empty_poly(p.num_variables);
  cpoly copy = universal_poly(p.num_variables);
  // Adding at the front reverses the list: constraints [a, b] are copied as [b, a].
  for (const lin_constraint& c : p.constraints) add_constraint(copy, c);
  return copy;
}

int num_variables(const cpoly& p) {
  return p.num_variables;
}
bool is_empty(const cpoly& p) {
  return p.empty;
}
bool is_empty_syntactic(const cpoly& p) {
  return p.empty;
}
bool is_universal(const cpoly& p) {
  return !p.empty && p.constraints.empty();
}

void iterConstraints(const std::function<void(bool, const Linexp::linexp&)>& f, const cpoly& p) {
  if (p.empty) return;
  for (const lin_constraint& c : p.constraints) f(is_inequality(c), expression(c));
}

Glbdefs::IntSet collectVariables(const cpoly& p) {
  Glbdefs::IntSet s;
  iterConstraints(
      [&](bool, const Linexp::linexp& e) {
        // Index -1 stands for the constant term, which is not a variable.
        for (const Linexp::term& t : e)
          if (t.first != -1) s.insert(t.first);
      },
      p);
  return s;
}

std::vector<int> collectPrimedVariables(int n, const cpoly& p) {
  std::vector<int> out;
  // The primed copy of variable v has index v + n. With n = 3, index 4 is reported as variable 1.
  for (int v : collectVariables(p))
    if (v >= n) out.push_back(v - n);
  return out;
}

void addPreservedIneq(int n, const Glbdefs::IntSet& vars, cpoly& p) {
  if (p.empty) return;
  for (int x : vars) {
    // States that x keeps its value, as x' - x == 0: for n = 3 and x = 1 this is -x1 + x4 == 0.
    const Linexp::linexp e = Linexp::linexp({{x, Coeff::minus_one}, {x + n, Coeff::one}});
    add_constraint(p, {EqZero{e}});
  }
}

std::string to_string_constraint(const std::vector<std::string>& names, const lin_constraint& c) {
  return Linexp::to_string(names, expression(c)) + (is_inequality(c) ? " <= 0" : "== 0");
}

std::string to_string(const std::vector<std::string>& names, const cpoly& p) {
  if (p.empty) return "FALSE";
  if (p.constraints.empty()) return "TRUE";
  std::string out;
  for (const lin_constraint& c : p.constraints) {
    if (!out.empty()) out += " & ";
    out += to_string_constraint(names, c);
  }
  return out;
}

cpoly homogenize(const cpoly& p) {
  const int n = p.num_variables;
  if (p.empty) return empty_poly(n + 1);
  cpoly h = universal_poly(n + 1);
  for (const lin_constraint& c : p.constraints) {
    const Linexp::linexp& e = expression(c);
    // The constant becomes the coefficient of the new variable n. With n = 1, x0 - 3 <= 0 turns
    // into x0 - 3*x1 <= 0, and setting x1 to 1 gives the old constraint back.
    const Linexp::linexp moved =
        Linexp::add_term(n, Linexp::get_constant(e), Linexp::strip_constant(e));
    add_constraint(h, same_kind(c, moved));
  }
  // Keeps the new variable non-negative, written as -xn <= 0.
  add_constraint(h, {LeqZero{Linexp::expr_of(Coeff::minus_one, n)}});
  return h;
}

// Builds the conditions under which cols[0] + sum of cols[i+1]*xi <= 0 follows from p by a linear
// combination (Farkas' lemma). Constraint j gets a multiplier with index base + j, and the
// returned count is the number of multipliers. For p: x - 3 <= 0 and the target x - 5 <= 0, the
// multiplier must be 1, and -5 + 3 <= 0 holds.
std::pair<int, cpoly> dualizePoly(const cpoly& p, int base,
                                  const std::vector<Linexp::linexp>& cols) {
  const int n = p.num_variables;
  if (cols.size() != static_cast<size_t>(n) + 1)
    throw Glbdefs::Invalid_argument("Cpoly.dualizePoly");
  // Everything follows from a contradiction, so nothing is required and no multiplier is needed.
  if (p.empty) return {0, universal_poly(base)};
  if (p.constraints.empty()) return {0, empty_poly(base)};
  const int m = static_cast<int>(p.constraints.size());
  cpoly d = universal_poly(base + m);
  // Sums, over the constraints, multiplier j times the coefficient of variable i in constraint j;
  // i = -1 gives the constants.
  auto column = [&](int i) {
    Linexp::linexp col;
    for (int j = 0; j < m; ++j)
      col =
          Linexp::add_term(base + j, Linexp::get_coefficient(i, expression(p.constraints[j])), col);
    return col;
  };
  // The constants need only an inequality, since the combination may prove a stronger bound than
  // the target; the variables' coefficients must match exactly.
  add_constraint(d, {LeqZero{Linexp::subtract_linexp(cols[0], column(-1))}});
  for (int i = 0; i < n; ++i)
    add_constraint(d, {EqZero{Linexp::subtract_linexp(column(i), cols[i + 1])}});
  // Scaling e <= 0 by a negative number would flip it, so its multiplier must be non-negative.
  // That of an equality may have either sign.
  for (int j = 0; j < m; ++j)
    if (is_inequality(p.constraints[j]))
      add_constraint(d, {LeqZero{Linexp::expr_of(Coeff::minus_one, base + j)}});
  return {m, d};
}

}  // namespace Cpoly
