/*
 * Checks linear expressions by building small ones with lx() and comparing the results of
 * printing, arithmetic, comparison, projection and parsing with values worked out by hand. An
 * expression maps identifiers to exact coefficients: -1 holds the constant, and 0 upwards are
 * variables. The tests share only the name table and lx(), so they can run in any order. Because
 * most expected values also come from lx(), a fault in add_term could affect both sides of a
 * comparison; the literal texts in TextForm are an independent check.
 */
#include "analyzers/linexp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Coeff::coeff;
using Linexp::linexp;

// With three names, identifiers 0 to 2 print plainly and 3 to 5 print as the primed copies, so 3
// is x_PRIME.
const std::vector<std::string> lx_names = {"x", "y", "z"};

// An expression from (identifier, integer coefficient) pairs.
linexp lx(std::vector<std::pair<int, long>> entries) {
  // Folding through add_term lets zero entries vanish: {{-1, 0}, {1, 1}} builds the same value as
  // {{1, 1}}.
  linexp e;
  for (const auto& [v, c] : entries) e = Linexp::add_term(v, coeff(c), e);
  return e;
}

TEST(Linexp, TextForm) {
  coeff two_thirds(2, 3);
  const std::vector<std::pair<linexp, std::string>> cases = {
      {Linexp::empty, " 0 "},
      {lx({{-1, 5}, {0, 1}, {2, -2}}), " 5 + 1 * x -2 * z"},
      {lx({{0, -3}}), " -3 * x"},
      {lx({{0, -3}, {1, -1}}), " -3 * x -1 * y"},
      {lx({{-1, -7}}), " -7"},
      {lx({{-1, 0}, {1, 1}}), " 1 * y"},
      {Linexp::expr_of(two_thirds, 1), " 2/3 * y"},
      {Linexp::expr_of(-two_thirds, 1), " -2/3 * y"},
      {lx({{0, -1}, {3, 1}}), " -1 * x + 1 * x_PRIME"},
      {lx({{-1, 0}, {2, 0}}), " 0 "},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(Linexp::to_string(lx_names, e), text);
}

TEST(Linexp, TextOfAnIdentifierWithoutNameFails) {
  try {
    // 6 is the first identifier past both the plain and the primed names. FAIL() is reached only
    // if nothing is thrown.
    Linexp::to_string(lx_names, lx({{6, 1}}));
    FAIL();
  } catch (const Glbdefs::Failure& f) {
    EXPECT_EQ(f.msg(), "Glbdefs.getName: could not find a name for variable 6");
  }
}

TEST(Linexp, ZeroCoefficientsNeverStay) {
  const linexp x = lx({{0, 1}});
  // 1 + -1 = 0 must remove the entry, since equality and is_zero rely on no zero being stored.
  EXPECT_TRUE(Linexp::is_zero(Linexp::add_term(0, Coeff::minus_one, x)));
  EXPECT_EQ(Linexp::add_term(1, Coeff::zero, x), x);
  EXPECT_EQ(Linexp::add_term_t(1, Coeff::zero, x), x);
  EXPECT_TRUE(Linexp::is_zero(Linexp::expr_of(Coeff::zero, 0)));
  EXPECT_TRUE(Linexp::is_zero(Linexp::const_expr(Coeff::zero)));
  EXPECT_TRUE(Linexp::is_zero(Linexp::multiply_linexp(Coeff::zero, lx({{-1, 3}, {0, 2}}))));
  EXPECT_TRUE(Linexp::is_zero(Linexp::set_coefficient(0, Coeff::zero, x)));
  const linexp e = lx({{-1, 2}, {0, 1}, {1, 3}});
  EXPECT_EQ(Linexp::subtract_linexp(e, e), Linexp::empty);
  // Only the cancelled x entry goes; the constant 2 and 3 * y stay as they were.
  EXPECT_EQ(Linexp::add_linexp(e, lx({{0, -1}})), lx({{-1, 2}, {1, 3}}));
}

TEST(Linexp, CoefficientsAndCombinators) {
  const linexp e = lx({{-1, 4}, {0, 2}, {2, -1}});
  EXPECT_EQ(Linexp::get_coefficient(0, e), coeff(2));
  EXPECT_EQ(Linexp::get_coefficient(1, e), Coeff::zero);
  EXPECT_EQ(Linexp::get_constant(e), coeff(4));
  EXPECT_EQ(Linexp::get_constant(lx({{0, 1}})), Coeff::zero);
  // The new entry for 1 lands between 0 and 2, so setting an absent coefficient keeps identifier
  // order.
  EXPECT_EQ(Linexp::set_coefficient(1, coeff(5), e), lx({{-1, 4}, {0, 2}, {1, 5}, {2, -1}}));
  EXPECT_EQ(Linexp::subtract_term(0, coeff(2), e), lx({{-1, 4}, {2, -1}}));
  EXPECT_EQ(Linexp::add_constant(coeff(-4), e), lx({{0, 2}, {2, -1}}));
  EXPECT_EQ(Linexp::multiply_linexp(coeff(-3), e), lx({{-1, -12}, {0, -6}, {2, 3}}));
  const linexp f = lx({{-1, 1}, {1, 1}, {2, 1}});
  // The direct sum and difference must agree with folding the single-term operation over the
  // second operand.
  EXPECT_EQ(Linexp::add_linexp(e, f), Linexp::binop_linexp(Linexp::add_term, e, f));
  EXPECT_EQ(Linexp::subtract_linexp(e, f), Linexp::binop_linexp(Linexp::subtract_term, e, f));
  // By identifier: 4 - 1 = 3, 2 - 0 = 2, 0 - 1 = -1 and -1 - 1 = -2. A missing entry counts as
  // zero.
  EXPECT_EQ(Linexp::subtract_linexp(e, f), lx({{-1, 3}, {0, 2}, {1, -1}, {2, -2}}));
}

TEST(Linexp, VariablesAndConstants) {
  EXPECT_TRUE(Linexp::is_constant(Linexp::empty));
  EXPECT_TRUE(Linexp::is_constant(lx({{-1, 3}})));
  EXPECT_FALSE(Linexp::is_constant(lx({{-1, 3}, {2, 1}})));
  const linexp e = lx({{-1, 3}, {0, 1}, {2, 1}});
  // The variable set leaves out the constant, whereas collect_variables lists its identifier -1
  // when a constant is present.
  EXPECT_EQ(Linexp::get_variable_set(e), (Glbdefs::IntSet{0, 2}));
  EXPECT_EQ(Linexp::collect_variables(e), (std::vector<int>{-1, 0, 2}));
  EXPECT_EQ(Linexp::collect_variables(lx({{1, 1}})), (std::vector<int>{1}));
  EXPECT_EQ(Linexp::map_list([](int v, const coeff&) { return v; }, e),
            (std::vector<int>{-1, 0, 2}));
  EXPECT_EQ(Linexp::strip_constant(e), lx({{0, 1}, {2, 1}}));
}

TEST(Linexp, Compare) {
  const linexp x = lx({{0, 1}}), x1 = lx({{-1, 1}, {0, 1}});
  EXPECT_NE(Linexp::compare(x, x1), 0);
  // The strip variants ignore the constant, so x and x + 1 count as equal here although compare
  // tells them apart.
  EXPECT_TRUE(Linexp::strip_eq(x, x1));
  EXPECT_EQ(Linexp::strip_compare(x, x1), 0);
  EXPECT_EQ(Linexp::compare(x, lx({{0, 1}})), 0);
  EXPECT_LT(Linexp::compare(x, lx({{0, 1}, {1, 1}})), 0);  // ends first
  EXPECT_GT(Linexp::compare(lx({{0, 1}, {1, 1}}), x), 0);
  EXPECT_LT(Linexp::compare(lx({{0, 1}}), lx({{0, 2}})), 0);
  EXPECT_EQ(Linexp::compare(lx({{0, 1}}), lx({{3, 1}})), -3);  // identifiers differ
  EXPECT_LT(Linexp::compare(Linexp::empty, x), 0);
}

TEST(Linexp, DotProductAndApply) {
  // The variable part is 2 * 5 = 10, with the unmatched 7 adding nothing. The constants are
  // multiplied separately: 3 * 4 = 12.
  const auto [vars, consts] =
      Linexp::dot_product(lx({{-1, 3}, {0, 2}}), lx({{-1, 4}, {0, 5}, {1, 7}}));
  EXPECT_EQ(vars, coeff(10));
  EXPECT_EQ(consts, coeff(12));
  // 2 * 3 + 1 * -1 + 4 = 9: the constant of the second expression is added, and the 100 in the
  // first is ignored.
  EXPECT_EQ(Linexp::apply(lx({{-1, 100}, {0, 2}, {1, 1}}), lx({{-1, 4}, {0, 3}, {1, -1}})),
            coeff(9));
}

TEST(Linexp, SelectCropAndTransform) {
  const linexp e = lx({{-1, 1}, {0, 2}, {2, 3}, {3, 4}, {5, 5}});
  // Identifiers from 3 up move down by 3 (3 to 0, 5 to 2) and the constant is dropped; cropVars
  // keeps those below 3, constant included.
  EXPECT_EQ(Linexp::selectVars(3, e), lx({{0, 4}, {2, 5}}));
  EXPECT_EQ(Linexp::cropVars(3, e), lx({{-1, 1}, {0, 2}, {2, 3}}));
  // In C++ -1 % 3 is -1, so the constant stays in place. 0 and 3 collide and add to 2 + 4 = 6, 2
  // and 5 to 3 + 5 = 8.
  auto shift = [](int v, const coeff& c) { return std::pair<int, coeff>(v % 3, c); };
  EXPECT_EQ(Linexp::transform(shift, e), lx({{-1, 1}, {0, 6}, {2, 8}}));
  auto cancel = [](int, const coeff& c) { return std::pair<int, coeff>(0, c); };
  EXPECT_EQ(Linexp::transform(cancel, lx({{0, 1}, {1, -1}})), Linexp::empty);
}

TEST(Linexp, ReaderValues) {
  const Linexp::assoc_list names = {{"x", 0}, {"y", 1}, {"z", 2}};
  // Terms side by side are summed, so "2 x" is 2 + x and a product needs "*". Subtraction groups
  // to the left.
  const std::vector<std::pair<std::string, linexp>> cases = {
      {"2 x", lx({{-1, 2}, {0, 1}})},
      {"x -1", lx({{-1, -1}, {0, 1}})},
      {"x - 1", lx({{-1, -1}, {0, 1}})},
      {"- x - y", lx({{0, -1}, {1, -1}})},
      {"-x-y", lx({{0, -1}, {1, -1}})},
      {"3 * y + 2 - z", lx({{-1, 2}, {1, 3}, {2, -1}})},
      {"x - y - z", lx({{0, 1}, {1, -1}, {2, -1}})},
      {"-(x - y) + 4", lx({{-1, 4}, {0, -1}, {1, 1}})},
      {"((x))", lx({{0, 1}})},
      {"x - x", Linexp::empty},
      {"007", lx({{-1, 7}})},
  };
  for (const auto& [text, e] : cases) EXPECT_EQ(Linexp::of_string(names, text), e) << text;
}

TEST(Linexp, ReaderFailures) {
  const Linexp::assoc_list names = {{"x", 0}};
  // These fail after the reader has accepted a first token; the No_match texts below cannot even
  // begin an expression.
  const std::vector<std::string> syntax = {"3/4", "x +", "3 *", "3 * 4", "(x",
                                           "(",   "x )", "- +", "x * x", "2 x ("};
  for (const std::string& text : syntax)
    EXPECT_THROW(Linexp::of_string(names, text), Tokstream::Syntax_error) << text;
  for (const std::string text : {"", "+ x", ")", "*"})
    EXPECT_THROW(Linexp::of_string(names, text), Tokstream::No_match) << text;
  EXPECT_THROW(Linexp::of_string(names, "x + q"), Glbdefs::Not_found);
  EXPECT_THROW(Linexp::of_string(names, "x ; 1"), Tokstream::Syntax_error);
  // Nesting depth is bounded: 5000 levels must end in an ordinary exception, while 500 must still
  // parse.
  EXPECT_THROW(Linexp::of_string(names, std::string(5000, '(') + "x" + std::string(5000, ')')),
               Tokstream::Syntax_error);
  EXPECT_EQ(Linexp::of_string(names, std::string(500, '(') + "x" + std::string(500, ')')),
            lx({{0, 1}}));
}

TEST(Linexp, ReaderTakesLongSums) {
  std::string text;
  // A flat sum must not count against the nesting bound; the 100000 terms collapse into one
  // coefficient.
  for (int i = 0; i < 100000; ++i) text += "x + ";
  text += "1";
  EXPECT_EQ(Linexp::of_string({{"x", 0}}, text), lx({{-1, 1}, {0, 100000}}));
}

}  // namespace
