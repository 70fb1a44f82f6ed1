/*
 * Checks how a location is created, printed and strengthened, over the two variables x and y. Each
 * test constructs its own locations after the fixture has reset the global state, then compares
 * fields or exact text. Constraints print in the form expression <= 0.
 */
#include "analyzers/locs.hpp"

#include <gtest/gtest.h>

#include "analyzers/system.hpp"
#include "support/reset_state.hpp"

namespace {

const std::vector<std::string> locs_names = {"x", "y"};

// Starts from the unconstrained polyhedron and adds x <= k, which prints with the constant moved
// left: k = 3 gives -3 + 1 * x <= 0.
Cpoly::cpoly x_at_most(long k) {
  Cpoly::cpoly p = Cpoly::universal_poly(2);
  Cpoly::add_constraint(
      p, Cpoly::leq(Linexp::expr_of(Coeff::one, 0), Linexp::const_expr(Coeff::coeff(k))));
  return p;
}

class LocsTest : public ::testing::Test {
 protected:
  // Location numbers come from shared state, so without this reset the expected ids 0 and 1 would
  // depend on earlier tests.
  void SetUp() override { vorn_test::reset_all_state(); }
};

TEST_F(LocsTest, ConstructNumbersFromZero) {
  const Locs::location a = Locs::construct("A", Cpoly::empty_poly(2), std::nullopt, std::nullopt);
  const Locs::location b =
      Locs::construct("B", Cpoly::universal_poly(2), x_at_most(1), std::nullopt);
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(b.id, 1);
  EXPECT_TRUE(a.widen);
  EXPECT_TRUE(a.incoming.empty());
  EXPECT_TRUE(a.outgoing.empty());
}

TEST_F(LocsTest, TextForm) {
  Locs::location l = Locs::construct("A", Cpoly::empty_poly(2), std::nullopt, std::nullopt);
  // An invariant or assertion that was not given prints as TRUE, unlike the empty initial
  // polyhedron, which prints as FALSE.
  EXPECT_EQ(Locs::to_string(locs_names, l),
            "Location A [\n init: (FALSE) \n inv: (TRUE) \n assert: (TRUE) \n incoming: () \n "
            "outgoing: () \n  ]\n");
  l.init = Cpoly::universal_poly(2);
  l.inv = x_at_most(3);
  l.assert_ = Cpoly::empty_poly(2);
  Locs::add_incoming_transition(l, 4);
  // Added after 4 but printed before it: the newest transition comes first.
  Locs::add_incoming_transition(l, 7);
  Locs::add_outgoing_transition(l, 2);
  EXPECT_EQ(Locs::to_string(locs_names, l),
            "Location A [\n init: (TRUE) \n inv: ( -3 + 1 * x <= 0) \n assert: (FALSE) \n "
            "incoming: (7, 4) \n outgoing: (2) \n  ]\n");
}

TEST_F(LocsTest, StrengthenInvariant) {
  Locs::location l = Locs::construct("A", Cpoly::empty_poly(2), std::nullopt, std::nullopt);
  Locs::strengthen_invariant(l, x_at_most(5));
  ASSERT_TRUE(l.inv.has_value());
  EXPECT_EQ(Cpoly::to_string(locs_names, *l.inv), " -5 + 1 * x <= 0");
  // The new constraint goes in front and the weaker x <= 5 is kept, so strengthening conjoins
  // without simplifying.
  Locs::strengthen_invariant(l, x_at_most(2));
  EXPECT_EQ(Cpoly::to_string(locs_names, *l.inv), " -2 + 1 * x <= 0 &  -5 + 1 * x <= 0");
  Locs::strengthen_invariant(l, Cpoly::empty_poly(2));
  EXPECT_EQ(Cpoly::to_string(locs_names, *l.inv), "FALSE");
}

}  // namespace
