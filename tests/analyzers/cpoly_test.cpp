/*
 * Checks conjunctions of linear constraints: how they are stored, printed, combined, copied,
 * homogenized and dualized. Constraints are built from (variable, coefficient) pairs, with
 * variable -1 standing for the constant term, and go through add_constraint, which puts the newest
 * one at the front of the list. Many expectations depend on that order, either through the printed
 * text or through indices into the constraints. In a relation over n variables and their primed
 * copies, the copy of variable i has identifier n + i.
 */
#include "analyzers/cpoly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Coeff::coeff;
using Cpoly::cpoly;
using Cpoly::EqZero;
using Cpoly::LeqZero;
using Cpoly::lin_constraint;
using Linexp::linexp;

// Builds the sum term by term; {{-1, -10}, {0, 1}} is x - 10, and an empty list gives the zero
// expression.
linexp ex(std::vector<std::pair<int, long>> entries) {
  linexp e;
  for (const auto& [v, c] : entries) e = Linexp::add_term(v, coeff(c), e);
  return e;
}
// The constraint e <= 0. Bounds have to be moved to the left side first, so x >= 1 is written 1 -
// x <= 0.
lin_constraint leq0(std::vector<std::pair<int, long>> e) {
  return {LeqZero{ex(std::move(e))}};
}
lin_constraint eq0(std::vector<std::pair<int, long>> e) {
  return {EqZero{ex(std::move(e))}};
}

const std::vector<std::string> xy = {"x", "y"};

std::string text(const cpoly& p, const std::vector<std::string>& names = xy) {
  return Cpoly::to_string(names, p);
}

TEST(Cpoly, TextForm) {
  cpoly p = Cpoly::universal_poly(2);
  EXPECT_EQ(text(p), "TRUE");
  Cpoly::add_constraint(p, leq0({{-1, 1}, {0, -1}}));   // 1 - x <= 0
  Cpoly::add_constraint(p, leq0({{-1, -10}, {0, 1}}));  // x - 10 <= 0
  // The bound added last is printed first, and within a constraint the constant comes before the
  // variables.
  EXPECT_EQ(text(p), " -10 + 1 * x <= 0 &  1 -1 * x <= 0");
  cpoly q = Cpoly::universal_poly(2);
  Cpoly::add_constraint(q, eq0({{0, -1}, {1, 1}}));  // y - x == 0
  EXPECT_EQ(text(q), " -1 * x + 1 * y== 0");
  EXPECT_EQ(text(Cpoly::empty_poly(2)), "FALSE");
  EXPECT_EQ(Cpoly::to_string_constraint(xy, leq0({{1, 2}})), " 2 * y <= 0");
  EXPECT_EQ(Cpoly::to_string_constraint(xy, eq0({{1, 2}})), " 2 * y== 0");
  EXPECT_EQ(Cpoly::to_string_constraint(xy, eq0({})), " 0 == 0");
}

TEST(Cpoly, PreservedVariableText) {
  // Four dimensions make two variables and their primed copies. Only two names are passed to the
  // printer, so identifier 2 prints as x_PRIME.
  cpoly rel = Cpoly::universal_poly(4);
  Cpoly::addPreservedIneq(2, {0}, rel);
  EXPECT_EQ(text(rel), " -1 * x + 1 * x_PRIME== 0");
}

TEST(Cpoly, ConstantConstraintsAreDecidedOnTheSpot) {
  // A constraint without variables is either true and dropped, as -3 <= 0 is, or false and turns
  // the whole conjunction empty, as 1 <= 0 does. The constraint x <= 0 added beforehand shows
  // which of the two happened.
  struct Case {
    lin_constraint c;
    bool empties;
  };
  const std::vector<Case> cases = {
      {leq0({}), false},       {leq0({{-1, -3}}), false}, {eq0({}), false},
      {leq0({{-1, 1}}), true}, {eq0({{-1, 2}}), true},    {eq0({{-1, -2}}), true},
  };
  for (const Case& k : cases) {
    cpoly p = Cpoly::universal_poly(2);
    Cpoly::add_constraint(p, leq0({{0, 1}}));
    Cpoly::add_constraint(p, k.c);
    EXPECT_EQ(Cpoly::is_empty(p), k.empties);
    EXPECT_EQ(text(p), k.empties ? "FALSE" : " 1 * x <= 0");
  }
}

TEST(Cpoly, AnEmptyConjunctionIgnoresLaterConstraints) {
  cpoly p = Cpoly::universal_poly(2);
  Cpoly::add_constraint(p, leq0({{-1, 1}}));
  Cpoly::add_constraint(p, leq0({{0, 1}}));
  EXPECT_EQ(text(p), "FALSE");
  // The empty conjunction stores no constraints, just like the universal one, so the size of the
  // list cannot tell them apart; use is_empty or is_universal.
  EXPECT_TRUE(p.constraints.empty());
  EXPECT_FALSE(Cpoly::is_universal(p));
  EXPECT_TRUE(Cpoly::is_empty_syntactic(p));
}

TEST(Cpoly, DuplicatesAreStoredOnce) {
  cpoly p = Cpoly::universal_poly(2);
  Cpoly::add_constraint(p, leq0({{-1, -1}, {0, 1}}));
  Cpoly::add_constraint(p, leq0({{-1, -1}, {0, 1}}));
  EXPECT_EQ(p.constraints.size(), 1u);
  // Duplicates are recognized by equal kind and equal coefficients, not by meaning, so a scaled
  // copy of a constraint is kept as a separate entry.
  Cpoly::add_constraint(p, leq0({{-1, -2}, {0, 2}}));  // 2x <= 2 differs from x <= 1
  Cpoly::add_constraint(p, eq0({{-1, -1}, {0, 1}}));   // another kind
  EXPECT_EQ(p.constraints.size(), 3u);
  EXPECT_TRUE(Cpoly::equalsConstraint(leq0({{0, 1}}), leq0({{0, 1}})));
  EXPECT_FALSE(Cpoly::equalsConstraint(leq0({{0, 1}}), eq0({{0, 1}})));
}

TEST(Cpoly, Builders) {
  const linexp x = ex({{0, 1}}), three = ex({{-1, 3}});
  // Both sides are brought into the form e <= 0: x >= 3 becomes 3 - x <= 0, while x <= 3 becomes x
  // - 3 <= 0.
  EXPECT_EQ(Cpoly::geq(x, three), leq0({{-1, 3}, {0, -1}}));
  EXPECT_EQ(Cpoly::leq(x, three), leq0({{-1, -3}, {0, 1}}));
  EXPECT_EQ(Cpoly::eq(x, three), eq0({{-1, -3}, {0, 1}}));
}

TEST(Cpoly, IntersectAssign) {
  cpoly a = Cpoly::universal_poly(2);
  Cpoly::add_constraint(a, leq0({{0, 1}}));
  cpoly b = Cpoly::universal_poly(2);
  Cpoly::add_constraint(b, leq0({{1, 1}}));
  Cpoly::add_constraint(b, leq0({{1, 2}}));
  Cpoly::add_constraint(b, leq0({{0, 1}}));  // already in a
  Cpoly::intersect_assign(a, b);
  // The list of b is x, 2y, y from newest to oldest. Taking it in that order skips x as a
  // duplicate, then puts 2y and finally y in front of a's own x.
  EXPECT_EQ(text(a), " 1 * y <= 0 &  2 * y <= 0 &  1 * x <= 0");  // b's oldest first
  EXPECT_EQ(b.constraints.size(), 3u);

  cpoly e = Cpoly::empty_poly(2);
  Cpoly::intersect_assign(e, b);
  EXPECT_EQ(text(e), "FALSE");
  Cpoly::intersect_assign(b, Cpoly::empty_poly(2));
  EXPECT_EQ(text(b), "FALSE");

  // Here the source and the target are the same object, so the list being read is also the one
  // that could grow; every constraint is already present and nothing may be added.
  Cpoly::intersect_assign(a, a);  // with itself: unchanged
  EXPECT_EQ(text(a), " 1 * y <= 0 &  2 * y <= 0 &  1 * x <= 0");
}

TEST(Cpoly, CloneReversesTheList) {
  cpoly p = Cpoly::universal_poly(2);
  Cpoly::add_constraint(p, leq0({{0, 1}}));
  Cpoly::add_constraint(p, leq0({{1, 1}}));
  // Copying front to back while inserting at the front turns the order around. Code that compares
  // text or indexes constraints must not expect a clone to match its source, though the meaning
  // and dimension are the same.
  const cpoly c = Cpoly::clone(p);
  EXPECT_EQ(text(p), " 1 * y <= 0 &  1 * x <= 0");
  EXPECT_EQ(text(c), " 1 * x <= 0 &  1 * y <= 0");
  EXPECT_EQ(Cpoly::num_variables(c), 2);
  EXPECT_TRUE(Cpoly::is_empty(Cpoly::clone(Cpoly::empty_poly(3))));
  EXPECT_EQ(Cpoly::num_variables(Cpoly::clone(Cpoly::empty_poly(3))), 3);
}

TEST(Cpoly, IterationAndVariables) {
  int calls = 0;
  Cpoly::iterConstraints([&](bool, const linexp&) { ++calls; }, Cpoly::empty_poly(2));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Cpoly::collectVariables(Cpoly::empty_poly(2)).empty());

  // Six dimensions hold a, b, c and their primed copies, so identifiers 4 and 5 are b_PRIME and
  // c_PRIME.
  cpoly p = Cpoly::universal_poly(6);
  Cpoly::add_constraint(p, leq0({{-1, 1}, {0, 1}}));
  Cpoly::add_constraint(p, eq0({{4, 1}, {5, -1}}));
  std::vector<std::pair<bool, std::string>> seen;
  Cpoly::iterConstraints(
      [&](bool ineq, const linexp& e) {
        seen.emplace_back(ineq, Linexp::to_string({"a", "b", "c"}, e));
      },
      p);
  // The flag is true for an inequality and false for an equality.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{false, " 1 * b_PRIME -1 * c_PRIME"},
                                                             {true, " 1 + 1 * a"}}));
  // The constant term's identifier -1 is not reported as a variable.
  EXPECT_EQ(Cpoly::collectVariables(p), (Glbdefs::IntSet{0, 4, 5}));
  // Primed variables are returned as the identifiers of their unprimed counterparts: 4 - 3 = 1 and
  // 5 - 3 = 2.
  EXPECT_EQ(Cpoly::collectPrimedVariables(3, p), (std::vector<int>{1, 2}));
}

TEST(Cpoly, AddPreservedIneq) {
  cpoly e = Cpoly::empty_poly(6);
  Cpoly::addPreservedIneq(3, {0, 2}, e);
  EXPECT_TRUE(Cpoly::is_empty(e));
  cpoly p = Cpoly::universal_poly(6);
  Cpoly::addPreservedIneq(3, {2, 0}, p);
  ASSERT_EQ(p.constraints.size(), 2u);
  // Preserving variable 2 is stored as x' - x == 0 with x' at identifier 3 + 2 = 5.
  EXPECT_EQ(p.constraints[0], eq0({{2, -1}, {5, 1}}));
  EXPECT_EQ(p.constraints[1], eq0({{0, -1}, {3, 1}}));
}

TEST(Cpoly, Homogenize) {
  cpoly p = Cpoly::universal_poly(2);
  Cpoly::add_constraint(p, leq0({{-1, -10}, {0, 1}}));  // x - 10 <= 0
  Cpoly::add_constraint(p, eq0({{0, 1}, {1, -1}}));     // x - y == 0
  const cpoly h = Cpoly::homogenize(p);
  EXPECT_EQ(Cpoly::num_variables(h), 3);
  // The new last variable t takes over the constant term, so x - 10 <= 0 becomes x - 10t <= 0, and
  // -t <= 0 keeps it nonnegative. Constraints without a constant stay as they are.
  EXPECT_EQ(text(h, {"x", "y", "t"}), " -1 * t <= 0 &  1 * x -10 * t <= 0 &  1 * x -1 * y== 0");
  const cpoly he = Cpoly::homogenize(Cpoly::empty_poly(2));
  EXPECT_TRUE(Cpoly::is_empty(he));
  // The dimension grows by one even when the conjunction is empty.
  EXPECT_EQ(Cpoly::num_variables(he), 3);
}

TEST(Cpoly, DualizePoly) {
  cpoly p = Cpoly::universal_poly(1);
  Cpoly::add_constraint(p, leq0({{-1, -2}, {0, 1}}));  // x - 2 <= 0
  Cpoly::add_constraint(p, eq0({{-1, 1}, {0, 3}}));    // 3x + 1 == 0, first in the list
  // Asks for which values of y10 and y11 the conjunction implies y10 + y11 * x <= 0. The target
  // lists the constant's expression first, then one per variable; 5 is the first identifier free
  // for multipliers, and m is how many were used.
  const auto [m, d] = Cpoly::dualizePoly(p, 5, {ex({{10, 1}}), ex({{11, 1}})});
  EXPECT_EQ(m, 2);
  EXPECT_EQ(Cpoly::num_variables(d), 7);
  // Multipliers: y5 for 3x + 1 == 0, y6 for x - 2 <= 0.
  ASSERT_EQ(d.constraints.size(), 3u);
  // Only the multiplier of an inequality has to be nonnegative; y5 belongs to an equality and may
  // have either sign.
  EXPECT_EQ(d.constraints[0], leq0({{6, -1}}));
  // The coefficients of x must match: 3 * y5 + 1 * y6 == y11.
  EXPECT_EQ(d.constraints[1], eq0({{5, 3}, {6, 1}, {11, -1}}));
  // The combined constant must be at least the target's: y10 <= 1 * y5 - 2 * y6, stored with
  // everything on the left.
  EXPECT_EQ(d.constraints[2], leq0({{5, -1}, {6, 2}, {10, 1}}));

  // An empty conjunction implies every inequality, so no multipliers are needed and the target is
  // left unconstrained.
  const auto [m0, u] = Cpoly::dualizePoly(Cpoly::empty_poly(1), 5, {linexp(), linexp()});
  EXPECT_EQ(m0, 0);
  EXPECT_TRUE(Cpoly::is_universal(u));
  EXPECT_EQ(Cpoly::num_variables(u), 5);
  EXPECT_TRUE(Cpoly::is_empty(Cpoly::dualizePoly(Cpoly::universal_poly(1), 5, {{}, {}}).second));
  // One variable needs two target expressions, the constant's and that of x; a list of another
  // length is rejected.
  EXPECT_THROW(Cpoly::dualizePoly(p, 5, {linexp()}), Glbdefs::Invalid_argument);
}

}  // namespace
