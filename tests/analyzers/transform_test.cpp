/*
 * Pins the printed text and visiting order of a transform over a and b, first untouched, then with
 * both variables nondeterministic and one of them assigned.
 */
#include "analyzers/transform.hpp"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> ab = {"a", "b"};

TEST(Transform, IdentityListsTheHigherVariableFirst) {
  const Transform::transform t = Transform::identity(2);
  EXPECT_EQ(t.num_vars, 2);
  EXPECT_EQ(Transform::to_string(ab, t), "b' :=  1 * b,\na' :=  1 * a,\n");
}

TEST(Transform, NondeterministicVariablesComeFirst) {
  Transform::transform t = Transform::identity(2);
  t.nondet = {0, 1};
  // Assigning variable 1 also takes it out of nondet, so {0, 1} becomes {0}.
  Transform::add_expression(t, 1, Linexp::const_expr(Coeff::coeff(4)));
  EXPECT_EQ(t.nondet, Glbdefs::IntSet{0});
  EXPECT_EQ(Transform::to_string(ab, t), "a:= NONDET, \nb' :=  4,\na' :=  1 * a,\n");
  std::vector<int> seen;
  Transform::iterTransform([&](int v, const Linexp::linexp&) { seen.push_back(v); }, t);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(Transform::to_string(ab, Transform::identity(0)), "");
}

}  // namespace
