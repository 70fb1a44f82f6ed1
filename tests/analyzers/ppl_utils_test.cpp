#include "analyzers/ppl_utils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzers/constraint_text.hpp"
#include "analyzers/ppl_internal.hpp"

namespace {

const std::vector<std::string> utils_names = {"x", "y"};

std::string round_trip(int dim, const Cpoly::cpoly& c) {
  return Cpoly::to_string(utils_names,
                          PplUtils::of_constraint_system(dim, PplUtils::to_constraint_system(c)));
}
std::string round_trip(int dim, const std::string& text) {
  return round_trip(dim, test_text::conj(utils_names, dim, text));
}

TEST(PplUtils, RoundTripTexts) {
  struct round_trip_case {
    int dim;
    std::string input, out;
  };
  const std::vector<round_trip_case> cases = {
      {2, "true", "TRUE"},
      {2, "false", "FALSE"},
      {2, "1 - x <= 0 & x - 10 <= 0", " -10 + 1 * x <= 0 &  1 -1 * x <= 0"},
      {2, "y - x == 0", " -1 * x + 1 * y== 0"},
      // The sign of an equation puts a positive coefficient on its highest variable.
      {2, "x - y == 0", " -1 * x + 1 * y== 0"},
      {4, "xp - x == 0", " -1 * x + 1 * x_PRIME== 0"},
      // Equalities first, then by variables; each constraint with its smallest
      // integer coefficients, so scaled copies fall together.
      {2, "x + y <= 4 & y >= 0 & 2 * x == 2 * y & 2 * y <= 8 & y <= 4",
       " -1 * x + 1 * y== 0 &  -4 + 1 * x + 1 * y <= 0 &  -4 + 1 * y <= 0 &  -1 * y <= 0"},
      {4, "yp == y + x & xp == x + 1",
       " -1 * x -1 * y + 1 * y_PRIME== 0 &  -1 -1 * x + 1 * x_PRIME== 0"},
  };
  for (const round_trip_case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(round_trip(c.dim, c.input), c.out);
  }
}

TEST(PplUtils, RationalCoefficientsAreScaledExactly) {
  using Coeff::coeff;
  Cpoly::cpoly c = Cpoly::universal_poly(2);
  // x <= 1/2
  Cpoly::add_constraint(
      c, Cpoly::leq(Linexp::expr_of(Coeff::one, 0), Linexp::const_expr(coeff(1, 2))));
  // x/2 + y/3 == 1
  Cpoly::add_constraint(c,
                        Cpoly::eq(Linexp::add_term(1, coeff(1, 3), Linexp::expr_of(coeff(1, 2), 0)),
                                  Linexp::const_expr(Coeff::one)));
  // -2/3 y <= 4/9
  Cpoly::add_constraint(
      c, Cpoly::leq(Linexp::expr_of(coeff(-2, 3), 1), Linexp::const_expr(coeff(4, 9))));
  EXPECT_EQ(round_trip(2, c), " -6 + 3 * x + 2 * y== 0 &  -1 + 2 * x <= 0 &  -2 -3 * y <= 0");
}

TEST(PplUtils, Classification) {
  struct class_case {
    std::string input;
    std::size_t size;
    bool interval, octagonal;
  };
  const std::vector<class_case> cases = {
      {"true", 0, true, true},
      {"x <= 1 & y >= 2 & x == 0", 3, true, true},
      {"x - y <= 1 & x >= 0", 2, false, true},
      {"2 * x + 2 * y == 3", 1, false, true},
      {"xp == x + y", 1, false, false},
      {"x + 2 * y <= 4 & x >= 0", 2, false, false},
  };
  for (const class_case& c : cases) {
    SCOPED_TRACE(c.input);
    const PplUtils::constraint_array a =
        PplUtils::to_constraint_system(test_text::conj(utils_names, 4, c.input));
    EXPECT_EQ(a.num_variables(), 4);
    EXPECT_FALSE(a.is_false());
    EXPECT_EQ(a.size(), c.size);
    EXPECT_EQ(a.is_interval(), c.interval);
    EXPECT_EQ(a.is_octagonal(), c.octagonal);
  }
}

TEST(PplUtils, FalseAndEmptyArrays) {
  const PplUtils::constraint_array f = PplUtils::to_constraint_system(Cpoly::empty_poly(2));
  EXPECT_TRUE(f.is_false());
  EXPECT_EQ(f.size(), 1u);
  EXPECT_TRUE(PplUtils::of_constraint_system(2, f).empty);
  const PplUtils::constraint_array none;
  EXPECT_FALSE(none.is_false());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(Cpoly::to_string(utils_names, PplUtils::of_constraint_system(2, none)), "TRUE");
  // A constant contradiction never reaches the array: the conjunction is
  // already FALSE.
  EXPECT_TRUE(PplUtils::to_constraint_system(test_text::conj(utils_names, 2, "0 >= 1")).is_false());
}

TEST(PplUtils, PreservedConstraints) {
  const PplUtils::constraint_array a = PplUtils::getPreservedConstraints(2, {0, 1});
  EXPECT_EQ(a.num_variables(), 4);
  EXPECT_TRUE(a.is_octagonal());
  EXPECT_EQ(Cpoly::to_string(utils_names, PplUtils::of_constraint_system(4, a)),
            " -1 * x + 1 * x_PRIME== 0 &  -1 * y + 1 * y_PRIME== 0");
  EXPECT_EQ(Cpoly::to_string(utils_names, PplUtils::of_constraint_system(
                                              4, PplUtils::getPreservedConstraints(2, {}))),
            "TRUE");
}

// The fixed form of the constraints of text, over dim dimensions, printed.
std::string canonical(int dim, const std::string& text) {
  const PplUtils::constraint_array a =
      PplUtils::to_constraint_system(test_text::conj(utils_names, dim, text));
  PPL::Constraint_System all = a.get().intervals;
  for (const PPL::Constraint& c : a.get().others) all.insert(c);
  return Cpoly::to_string(utils_names, PplUtils::of_ppl_constraints(
                                           dim, PplUtils::canonical_constraints(
                                                    static_cast<PPL::dimension_type>(dim), all)));
}

// Each equality is solved for its lowest variable, which then appears in no
// other constraint; so every basis of the same equalities, with the same
// inequalities, gives one text.
TEST(PplUtils, CanonicalConstraints) {
  struct canonical_case {
    int dim;
    std::vector<std::string> inputs;  // the same set, each
    std::string out;
  };
  const std::vector<canonical_case> cases = {
      {2,
       {"x + y == 3 & x - y == 1", "2 * x == 4 & x + y == 3", "y == 1 & x - y == 1"},
       " -2 + 1 * x== 0 &  -1 + 1 * y== 0"},
      // A rational pivot: x = (1 - 3y) / 2 in x >= 0.
      {2,
       {"2 * x + 3 * y == 1 & x >= 0", "4 * x + 6 * y == 2 & 3 * y <= 1"},
       " -1 + 2 * x + 3 * y== 0 &  -1 + 3 * y <= 0"},
      // Negative coefficients and constants: x = xp - 1, y = yp + 2xp - 2.
      {4,
       {"xp == x + 1 & yp == y - 2 * x & xp <= 5 & yp + y >= 0",
        "xp - x == 1 & yp + xp == y - x + 1 & x <= 4 & xp + yp >= 1"},
       " -1 -1 * x + 1 * x_PRIME== 0 &  -2 -1 * y + 2 * x_PRIME + 1 * y_PRIME== 0 &  -5 + 1 * "
       "x_PRIME <= 0 &  1 -1 * x_PRIME -1 * y_PRIME <= 0"},
      // An equality of one variable.
      {2, {"x == 5 & x + y <= 7", "x == 5 & y <= 2"}, " -5 + 1 * x== 0 &  -2 + 1 * y <= 0"},
      // A dependent equality and an inequality that the equalities make
      // trivial are dropped.
      {2,
       {"x + y == 1 & 2 * x + 2 * y == 2 & x + y <= 3", "y == 1 - x"},
       " -1 + 1 * x + 1 * y== 0"},
      // Coprime coefficients, the constant included; no equality: as it is.
      {2, {"2 * x + 4 * y <= 6", "x + 2 * y <= 3"}, " -3 + 1 * x + 2 * y <= 0"},
      {2, {"2 * x <= 3"}, " -3 + 2 * x <= 0"},
      {2,
       {"y - x == 0 & 2 * y <= 3", "2 * x - 2 * y == 0 & 2 * x <= 3"},
       " -1 * x + 1 * y== 0 &  -3 + 2 * y <= 0"},
      {2, {"true"}, "TRUE"},
      {0, {"true"}, "TRUE"},
  };
  for (const canonical_case& c : cases)
    for (const std::string& in : c.inputs) {
      SCOPED_TRACE(in);
      EXPECT_EQ(canonical(c.dim, in), c.out);
    }
}

}  // namespace
