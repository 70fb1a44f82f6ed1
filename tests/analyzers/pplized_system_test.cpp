/*
 * Checks the per-transition domain forms that PplizedSystem builds from the shared System tables.
 * A test declares variables, adds locations and transitions, links them with
 * fill_up_missing_fields and then calls pplizeSystem; from then on a form is looked up through its
 * transition. Declaration order matters: a variable's identifier is its dimension, and its primed
 * copy lies num_variables higher, which the expected texts and dimension lists rely on.
 */
#include "analyzers/pplized_system.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/system.hpp"
#include "analyzers/system_builders.hpp"
#include "support/reset_state.hpp"

namespace {

class PplizedSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset also puts the dialect back, so the dialect is chosen after it.
    vorn_test::reset_all_state();
    System::set_dialect(System::Dialect::SharedLocal);
  }
  void TearDown() override { vorn_test::reset_all_state(); }

  static std::string text(int dim, const PplUtils::constraint_array& a) {
    return Cpoly::to_string(System::get_variable_name_list(),
                            PplUtils::of_constraint_system(dim, a));
  }
};

TEST_F(PplizedSystemTest, EveryTransitionGetsItsDomainForm) {
  System::declare_global_variable("g");
  System::declare_local_variable("a");
  System::declare_global_variable("h");
  System::declare_local_variable("b");
  const int p = test_text::add_location("P"), q = test_text::add_location("Q");
  // The identifiers are g = 0, a = 1, h = 2 and b = 3, so {1, 2, 3} preserves everything but g,
  // the one variable the update assigns.
  const int t0 = test_text::add_transition(p, q, "g >= 1", "gp == g + a", {1, 2, 3});
  const int t1 = test_text::add_transition(q, p, "false", "hp == 0", {});
  const int t2 =
      test_text::add_transition(q, q, "a <= 0", "true", {0, 1, 2, 3});  // dropped: guard only
  const int t3 = test_text::add_transition(p, p, "true", "true", {0, 1, 2, 3});  // dropped as well
  const int t4 = test_text::add_transition(p, q, "true", "true", {0, 1, 2, 3});  // kept: P to Q
  System::fill_up_missing_fields();
  // Linking alone builds no forms; -1 is the count before pplizeSystem has run.
  EXPECT_EQ(PplizedSystem::num_variables(), -1);
  PplizedSystem::pplizeSystem();
  EXPECT_EQ(PplizedSystem::num_variables(), 4);

  const PplizedSystem::domain_form& f0 =
      PplizedSystem::getTransition(System::getTransitionByName(t0));
  EXPECT_EQ(f0.id, t0);
  EXPECT_FALSE(f0.preserves_all);
  EXPECT_EQ(f0.guard.num_variables(), 4);
  EXPECT_EQ(f0.update.num_variables(), 8);
  EXPECT_EQ(text(4, f0.guard), " 1 -1 * g <= 0");
  // The relation holds the equalities of the preserved variables.
  EXPECT_EQ(text(8, f0.update),
            " -1 * g -1 * a + 1 * g_PRIME== 0 &  -1 * a + 1 * a_PRIME== 0 &  -1 * h + 1 * "
            "h_PRIME== 0 &  -1 * b + 1 * b_PRIME== 0");

  // The image form: a new dimension (4) for g only.
  EXPECT_EQ(f0.modified, std::vector<int>{0});
  EXPECT_EQ(f0.havoc, std::vector<int>{});
  EXPECT_EQ(f0.image.num_variables(), 5);
  // Dimension 4 prints as g_PRIME because, with four variables, names past the list are primed
  // copies, and 4 is 4 + 0, the copy of g.
  EXPECT_EQ(text(5, f0.image), " -1 * g -1 * a + 1 * g_PRIME== 0");

  const PplizedSystem::domain_form& f1 =
      PplizedSystem::getTransition(System::getTransitionByName(t1));
  EXPECT_TRUE(f1.guard.is_false());
  // h is modified, the others are neither modified nor preserved.
  EXPECT_EQ(f1.modified, std::vector<int>{2});
  // t1 has an empty preserved set and its update mentions only h', so g, a and b may take any new
  // value.
  EXPECT_EQ(f1.havoc, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(f1.image.size(), 1u);
  EXPECT_TRUE(PplizedSystem::getTransition(System::getTransitionByName(t4)).preserves_all);
  EXPECT_FALSE(System::transitionExists(t2));
  EXPECT_FALSE(System::transitionExists(t3));

  // The locals a (1) and b (3): descending, then their primed copies.
  EXPECT_EQ(PplizedSystem::getLocalDimensions(), (std::vector<int>{3, 1, 7, 5}));
  EXPECT_EQ(text(8, PplizedSystem::getLocalsPreserved()),
            " -1 * a + 1 * a_PRIME== 0 &  -1 * b + 1 * b_PRIME== 0");
}

TEST_F(PplizedSystemTest, MissingTransitionsAndClearing) {
  System::declare_global_variable("x");
  const int p = test_text::add_location("P"), q = test_text::add_location("Q");
  const int t = test_text::add_transition(p, q, "true", "xp == x + 1", {});
  System::fill_up_missing_fields();
  const Trs::transition& tr = System::getTransitionByName(t);
  // Linked but not yet pplized: the lookup throws instead of returning an empty form.
  EXPECT_THROW(PplizedSystem::getTransition(tr), PplizedSystem::Internal_error);
  PplizedSystem::pplizeSystem();
  EXPECT_NO_THROW(PplizedSystem::getTransition(tr));
  EXPECT_EQ(PplizedSystem::getLocalDimensions(), std::vector<int>{});
  EXPECT_EQ(PplizedSystem::getLocalsPreserved().size(), 0u);
  // Clearing drops the forms while the transition stays in System, so tr can still be passed to
  // the lookup.
  PplizedSystem::clear();
  EXPECT_THROW(PplizedSystem::getTransition(tr), PplizedSystem::Internal_error);
  EXPECT_EQ(PplizedSystem::num_variables(), -1);
}

}  // namespace
