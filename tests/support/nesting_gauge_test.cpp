#include <gtest/gtest.h>

#include <string>

#include "support/input_limits.hpp"

namespace {

// The gauge after a run of tokens, one character each: '(' and ')'
// brackets, '~' a prefix operator, '-' a minus, 'a' an operand, '&' and '|'
// chain operators of ranks 0 and 1, '+' an operator that is not counted,
// ';' any other token.
int depth_after(const std::string& tokens) {
  InputLimits::NestingGauge g;
  for (char c : tokens) {
    switch (c) {
      case '(':
        g.open();
        break;
      case ')':
        g.close();
        break;
      case '~':
        g.prefix();
        break;
      case '-':
        g.minus();
        break;
      case 'a':
        g.operand();
        break;
      case '&':
        g.chain_operator(0);
        break;
      case '|':
        g.chain_operator(1);
        break;
      case '+':
        g.binary_operator();
        break;
      default:
        g.other();
        break;
    }
  }
  return g.depth();
}

}  // namespace

// The gauge is a lower bound of the depth of what is being read: it counts
// only nodes that are certain to enclose the next token.
TEST(NestingGauge, CountsOnlyTheLevelsThatEncloseTheNextToken) {
  struct Case {
    const char* tokens;
    int depth;
  };
  const Case cases[] = {
      {"((((a", 4},  {"((a))", 0},      {")))(a", 1},        {"~~~", 3},    {"~~~a", 0},
      {"~(~(", 4},   {"~(a)", 0},       {"a--", 1},          {"a-a-a", 0},  {"a+a+a+", 0},
      {"a&a&a&", 3}, {"a&a&a&a", 3},    {"a|a|a&", 1},       {"a&a|a|", 3}, {"a&a;a&", 1},
      {"a&aa&", 1},  {"a&(a&a&(a&", 6}, {"a&(a&a&(a&a)", 4}, {"(a&a)&", 1}, {"a&a(a&", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(depth_after(c.tokens), c.depth) << c.tokens;
}

TEST(NestingGauge, IsTooDeepPastTheLimit) {
  InputLimits::NestingGauge g;
  for (int k = 0; k < InputLimits::max_nesting; ++k) g.open();
  EXPECT_FALSE(g.too_deep());
  g.prefix();
  EXPECT_TRUE(g.too_deep());
}
