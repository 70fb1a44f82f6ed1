/*
 * Checks how a transition is built from a guard, an update relation and a list of preserved
 * variables, and how it is then classed as guard-only or not. Over two variables, dimensions 0 and
 * 1 hold the values before the step and 2 and 3 those after it, so guards have 2 dimensions and
 * updates 4. Identifiers are counted up in shared state, which the fixture resets before each test
 * so that they start at 0.
 */
#include "analyzers/trs.hpp"

#include <gtest/gtest.h>

#include "analyzers/system.hpp"
#include "support/reset_state.hpp"

namespace {

using Cpoly::cpoly;

const std::vector<std::string> trs_names = {"a", "b"};

// a' = a + 1 over n = 2.
cpoly increment_a() {
  cpoly r = Cpoly::universal_poly(4);
  // Dimension 0 is a and dimension 2 is its primed copy; b, in 1 and 3, stays unconstrained.
  Cpoly::add_constraint(
      r, Cpoly::eq(Linexp::expr_of(Coeff::one, 2),
                   Linexp::add_constant(Coeff::one, Linexp::expr_of(Coeff::one, 0))));
  return r;
}

class TrsTest : public ::testing::Test {
 protected:
  void SetUp() override { vorn_test::reset_all_state(); }
};

TEST_F(TrsTest, ConstructAddsThePreservedEqualities) {
  const Trs::transition t =
      Trs::construct_trs(2, "t", 0, 1, Cpoly::universal_poly(2), increment_a(), {1});
  EXPECT_EQ(Trs::get_id(t), 0);
  EXPECT_EQ(Trs::get_name(t), "t");
  EXPECT_EQ(t.modified, std::vector<int>{0});
  EXPECT_EQ(t.preserved, Glbdefs::IntSet{1});
  EXPECT_EQ(Trs::to_string(trs_names, t),
            " Transition # 0 (t) 0 -> 1 {\n \t Guard: TRUE \n \t Update:  -1 * b + 1 * b_PRIME== 0 "
            "&  -1 -1 * a + 1 * a_PRIME== 0  Preserve: 1 \n}\n");
  EXPECT_EQ(
      Trs::construct_trs(2, "u", 0, 0, Cpoly::universal_poly(2), Cpoly::universal_poly(4), {}).id,
      1);
}

TEST_F(TrsTest, AnUnsatisfiableRelationStaysUnsatisfiable) {
  // Preserving both variables adds equalities to a relation that is already empty, so it stays
  // empty and neither variable counts as modified.
  const Trs::transition t =
      Trs::construct_trs(2, "t", 0, 1, Cpoly::universal_poly(2), Cpoly::empty_poly(4), {0, 1});
  EXPECT_EQ(Cpoly::to_string(trs_names, t.update), "FALSE");
  EXPECT_TRUE(t.modified.empty());
}

TEST_F(TrsTest, PreservingAModifiedVariableEndsTheRun) {
  testing::internal::CaptureStdout();
  EXPECT_THROW(Trs::construct_trs(2, "bad", 0, 1, Cpoly::universal_poly(2), increment_a(), {0}),
               Trs::Preserved_and_modified);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: transition bad preserves and modifies a variable simultaneously \n");
  // No identifier was taken.
  EXPECT_EQ(Trs::construct_trs(2, "t", 0, 1, Cpoly::universal_poly(2), increment_a(), {}).id, 0);
}

TEST_F(TrsTest, GuardOnly) {
  const Trs::transition loop =
      Trs::construct_trs(2, "l", 3, 3, Cpoly::universal_poly(2), Cpoly::universal_poly(4), {0, 1});
  EXPECT_TRUE(Trs::isGuardOnly(2, loop));
  EXPECT_TRUE(Trs::isGuardOnlySelfLoop(2, loop));
  const Trs::transition step =
      Trs::construct_trs(2, "s", 3, 4, Cpoly::universal_poly(2), Cpoly::universal_poly(4), {0, 1});
  EXPECT_TRUE(Trs::isGuardOnly(2, step));
  EXPECT_FALSE(Trs::isGuardOnlySelfLoop(2, step));
  // Asked about three variables, the same loop no longer qualifies, since it preserves just 0 and
  // 1.
  EXPECT_FALSE(Trs::isGuardOnlySelfLoop(3, loop));
}

}  // namespace
