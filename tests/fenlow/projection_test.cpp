/*
 * Checks which constraints remain once the eliminated variables are gone, and in what normal form.
 * projected() runs request text through read_request, project and answer_of, so the table cases
 * compare printed text and depend on the printer as well. The last two tests look at the
 * Projection directly, for its stored coefficients and for its size on a large input. Strict
 * comparisons are read over the integers, and results carry integer coefficients with common
 * factors divided out.
 */
#include "fenlow/projection.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fenlow/answer.hpp"
#include "fenlow/request.hpp"
#include "fenlow/test_label.hpp"

namespace {

// Only the conjunction is returned, so a warning from answer_of would go unnoticed here. The names
// must come from the same request, since the projected constraints refer to variables by index.
std::string projected(const std::string& request) {
  Fenlow::Request r = Fenlow::read_request(request, "req");
  return Fenlow::answer_of(Fenlow::project(r), r.names).conjunction;
}

struct Case {
  // Becomes part of the GoogleTest name through the lambda at the end of the table, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  const char* request;
  const char* answer;
};

void PrintTo(const Case& c, std::ostream* os) {
  print_label(c.answer, os);
}

class FenlowProjection : public ::testing::TestWithParam<Case> {};

TEST_P(FenlowProjection, Eliminates) {
  EXPECT_EQ(projected(GetParam().request), GetParam().answer);
}

// The text must match exactly, including the order of the conjuncts. StrictOverIntegers: x < t < y
// means t >= x + 1 and t <= y - 1, hence y >= x + 2. RationalBound: t >= 2/3 gives x >= 3/4 * 2/3
// = 1/2, printed as 2 * x >= 1. DisequalityHull: x lies in -5..-1 or 1..5, which one conjunction
// cannot say, so the hull -5..5 is expected and 0 is back in it. Selfloop: x' = x + k with 0 <= k
// <= x gives x <= x' <= 2 * x.
INSTANTIATE_TEST_SUITE_P(
    All, FenlowProjection,
    ::testing::Values(
        // equalities
        Case{"Equalities", "vars x, y\nexists t\n\nx = t + 1 & y = 2 * t\n", "(2 * x == y + 2)"},
        Case{"EqualityChain", "vars x, y\nexists a, b\n\nx = a & a = b & b = y + 1\n",
             "(x == y + 1)"},
        Case{"EqualityBesideBounds",
             "vars x, y\nexists t\n\nx = t & t >= 0 & y = t + 5 & t <= 10\n",
             "(y == x + 5 & y <= 15 & y >= 5)"},
        Case{"ImpliedEquality", "vars x, y\nexists\n\nx <= y & y <= x\n", "(x == y)"},
        Case{"PrimedCopies", "vars x\nexists y\n\nx' = x + y & y' = y & y = 1\n", "(x' == x + 1)"},
        // inequalities
        Case{"CommonUpperBound", "vars x, y\nexists t\n\nx <= t & y <= t & t <= 10\n",
             "(x <= 10 & y <= 10)"},
        Case{"Transitivity", "vars x, y\nexists t\n\nx <= t & t <= y\n", "(x <= y)"},
        Case{"UnlistedVariableIsKept", "vars x\nexists t\n\nx <= t & t <= w\n", "(x <= w)"},
        Case{"StrictOverIntegers", "vars x, y\nexists t\n\nx < t & t < y\n", "(y >= x + 2)"},
        // nothing to eliminate: the formula back, normalised
        Case{"NothingToEliminate", "vars x, y\nexists\n\nx >= 0 & x >= 1 & 2 * x <= 4 & y = y\n",
             "(x <= 2 & x >= 1)"},
        Case{"EmptyExistsKeepsConstraints", "vars a, b\nexists\n\nb >= a & a >= 3\n",
             "(a <= b & a >= 3)"},
        // rational intermediate coefficients, integer output
        Case{"RationalChain", "vars x, y\nexists t\n\nx = t / 2 & t / 3 = y\n", "(2 * x == 3 * y)"},
        Case{"RationalNothingEliminated", "vars x, y\nexists\n\nx / 2 + y / 3 <= 1 / 6\n",
             "(3 * x + 2 * y <= 1)"},
        Case{"RationalBound", "vars x\nexists t\n\nx = 3 * t / 4 & t >= 2 / 3\n", "(2 * x >= 1)"},
        Case{"CommonFactorDivided", "vars x, y\nexists\n\n4 * x + 6 * y = 2\n",
             "(2 * x + 3 * y == 1)"},
        // disequalities: exact when one side is empty, else the hull of both
        Case{"DisequalityOneSide", "vars x\nexists\n\nx != 0 & x >= 0\n", "(x >= 1)"},
        Case{"DisequalityHull", "vars x\nexists t\n\nx != t & t = 0 & x >= -5 & x <= 5\n",
             "(x <= 5 & x + 5 >= 0)"},
        Case{"NegatedEqualityBothSidesEmpty", "vars x\nexists\n\n~ x = 2 & x >= 2 & x <= 2\n",
             "(FALSE)"},
        // unsatisfiable
        Case{"Unsatisfiable", "vars x\nexists t\n\nx >= t + 1 & t >= x\n", "(FALSE)"},
        Case{"FalseLiteral", "vars x\nexists\n\nx >= 0 & false\n", "(FALSE)"},
        Case{"FalseConstant", "vars x\nexists\n\nx >= 0 & 1 >= 2\n", "(FALSE)"},
        Case{"UnsatisfiableKeptPart", "vars x, y\nexists t\n\nt >= 0 & x >= 1 & x <= 0\n",
             "(FALSE)"},
        // eliminating every variable
        Case{"AllEliminatedSatisfiable", "vars\nexists a, b\n\na + b >= 3\n", "(TRUE)"},
        Case{"AllEliminatedUnsatisfiable", "vars\nexists a, b\n\na + b >= 3 & a <= 1 & b <= 1\n",
             "(FALSE)"},
        Case{"Tautology", "vars x\nexists\n\ntrue & x = x & 0 <= 1\n", "(TRUE)"},
        // the shape of the generator's selfloop requests: thread k's variables go
        Case{"Selfloop",
             "vars N, N1, N2, x, me, main_y__i1\nexists main_y__k\n\n"
             "N1 + N2 = N & N1 >= 1 & N2 >= 0 & main_y__k >= 0 & main_y__k <= x & N1 >= 1 & "
             "x' = x + main_y__k & N1' = N1 - 1 & N2' = N2 + 1 & main_y__k' = main_y__k\n",
             "(N == N1 + N2 & N1 == N1' + 1 & N1 >= 1 & N2' == N2 + 1 & N2 >= 0 & x' >= x & "
             "x' <= 2 * x)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The request says -4 * x - 6 * y - 2 = 0. Dividing by -2 removes the common factor and makes the
// first coefficient positive, which leaves 2 * x + 3 * y + 1 = 0.
TEST(FenlowProjection, ResultIsNormalised) {
  Fenlow::Request r = Fenlow::read_request("vars x, y\nexists\n\n-4 * x - 6 * y = 2\n", "req");
  Fenlow::Projection p = Fenlow::project(r);
  ASSERT_FALSE(p.unsatisfiable);
  // The size checks must stop the test on failure, because the lines after them index into the
  // vectors.
  ASSERT_EQ(p.constraints.size(), 1u);
  const Fenlow::Int_constraint& c = p.constraints[0];
  EXPECT_TRUE(c.equality);
  ASSERT_EQ(c.terms.size(), 2u);
  EXPECT_EQ(c.terms[0], std::make_pair(0, mpz_class(2)));  // x, first coefficient positive
  EXPECT_EQ(c.terms[1], std::make_pair(2, mpz_class(3)));  // y (x' is index 1)
  // The constant stands on the same side as the terms, so it is 1 here and not -1.
  EXPECT_EQ(c.constant, 1);
}

// Unrelated variables are projected apart: a box over 40 variables has 2^40
// vertices, so this only finishes when the blocks are kept apart.
TEST(FenlowProjection, ManyUnrelatedVariables) {
  // Block i is v_i >= 0, v_i <= t_i and t_i <= 1, and it shares no variable with another block.
  // The separators are written before each item but the first, since the request syntax does not
  // accept a trailing comma.
  std::string vars, formula;
  for (int i = 0; i < 40; ++i) {
    std::string v = "v" + std::to_string(i);
    vars += (i ? ", " : "") + v;
    formula += (i ? " & " : "") + v + " >= 0 & " + v + " <= t" + std::to_string(i) + " & t" +
               std::to_string(i) + " <= 1";
  }
  std::string exists;
  for (int i = 0; i < 40; ++i) exists += (i ? ", t" : "t") + std::to_string(i);
  Fenlow::Request r =
      Fenlow::read_request("vars " + vars + "\nexists " + exists + "\n\n" + formula + "\n", "req");
  Fenlow::Projection p = Fenlow::project(r);
  ASSERT_FALSE(p.unsatisfiable);
  // Eliminating t_i leaves 0 <= v_i <= 1, two constraints for each of the 40 variables. The primed
  // copies that the vars line also creates are unconstrained and add nothing.
  EXPECT_EQ(p.constraints.size(), 80u);
}

}  // namespace
