/*
 * Checks exact rational coefficients: printing, ordering, arithmetic, and conversion from doubles,
 * MPFR numbers and text. Results are mostly compared through Coeff::to_string, so a value that is
 * not reduced to lowest terms shows up as a failure. Conversions must either be exact or throw.
 */
#include "analyzers/coeff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Coeff::coeff;

// n/d in canonical form.
coeff q(long n, long d) {
  // Reduces the fraction and moves the sign to the numerator, so q(4, -6) is -2/3. Comparison and
  // printing rely on that form; d must not be 0.
  coeff c(n, d);
  c.canonicalize();
  return c;
}

TEST(Coeff, TextForm) {
  // Floating-point input keeps its exact binary value: 0.1 has no finite binary form, so the
  // nearest double appears, with denominator 2^55.
  const std::vector<std::pair<coeff, std::string>> cases = {
      {Coeff::zero, "0"},
      {Coeff::one, "1"},
      {Coeff::minus_one, "-1"},
      {Coeff::of_int(1073741823), "1073741823"},
      {q(2, 3), "2/3"},
      {q(-2, 3), "-2/3"},
      {q(4, -6), "-2/3"},
      {Coeff::of_float(0.5), "1/2"},
      {Coeff::of_float(-12.0), "-12"},
      {Coeff::of_float(0.1), "3602879701896397/36028797018963968"},
  };
  for (const auto& [c, text] : cases) EXPECT_EQ(Coeff::to_string(c), text);
}

TEST(Coeff, ComparisonsAndArithmetic) {
  // le and ge are the strict comparisons, leq and geq the ones that accept equality.
  EXPECT_FALSE(Coeff::le(Coeff::one, Coeff::one));
  EXPECT_TRUE(Coeff::leq(Coeff::one, Coeff::one));
  EXPECT_FALSE(Coeff::ge(Coeff::one, Coeff::one));
  EXPECT_TRUE(Coeff::geq(Coeff::one, Coeff::one));
  EXPECT_TRUE(Coeff::le(Coeff::minus_one, Coeff::zero));
  EXPECT_TRUE(Coeff::neq(q(1, 2), q(2, 3)));
  EXPECT_TRUE(Coeff::eq(q(2, 4), q(1, 2)));
  EXPECT_LT(Coeff::compare(q(1, 3), q(1, 2)), 0);
  EXPECT_GT(Coeff::compare(Coeff::one, Coeff::zero), 0);
  EXPECT_EQ(Coeff::compare(q(3, 6), q(1, 2)), 0);
  EXPECT_TRUE(Coeff::is_zero(Coeff::subtract(q(1, 3), q(2, 6))));
  EXPECT_EQ(Coeff::to_string(Coeff::add_int(2, q(1, 3))), "7/3");
  EXPECT_EQ(Coeff::to_string(Coeff::multiply_int(-3, q(1, 6))), "-1/2");
  EXPECT_EQ(Coeff::to_string(Coeff::add(q(1, 2), q(1, 3))), "5/6");
  EXPECT_EQ(Coeff::to_string(Coeff::multiply(q(2, 3), q(3, 4))), "1/2");
  EXPECT_EQ(Coeff::to_string(Coeff::negate(q(2, 3))), "-2/3");
}

TEST(Coeff, FromMpfrIsExact) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.375, "3/8"}, {12.0, "12"}, {-2.5, "-5/2"},
      {0.0, "0"},     {-0.0, "0"},  {0x1p70, "1180591620717411303424"}};
  for (const auto& [d, text] : cases) {
    mpfr_t x;
    // 64 bits of precision hold the 53-bit significand of a double, so mpfr_set_d does not round
    // and a difference in the text can only come from of_mpfrf.
    mpfr_init2(x, 64);
    mpfr_set_d(x, d, MPFR_RNDN);
    EXPECT_EQ(Coeff::to_string(Coeff::of_mpfrf(x)), text) << d;
    mpfr_clear(x);
  }
}

TEST(Coeff, NonFiniteNumbersAreRejected) {
  EXPECT_THROW(Coeff::of_float(1.0 / 0.0), Glbdefs::Invalid_argument);
  mpfr_t x;
  mpfr_init2(x, 64);
  mpfr_set_nan(x);
  EXPECT_THROW(Coeff::of_mpfrf(x), Glbdefs::Invalid_argument);
  mpfr_clear(x);
}

TEST(Coeff, OfString) {
  EXPECT_EQ(Coeff::to_string(Coeff::of_string("42")), "42");
  EXPECT_EQ(Coeff::to_string(Coeff::of_string("  007 ")), "7");
  EXPECT_EQ(Coeff::to_string(Coeff::of_string("-3")), "-3");
  EXPECT_EQ(Coeff::to_string(Coeff::of_string("123456789012345678901234567890")),
            "123456789012345678901234567890");
  // Text that does not start with a number raises No_match; a number followed by leftover input,
  // as in "4 5", raises Syntax_error.
  EXPECT_THROW(Coeff::of_string("x"), Tokstream::No_match);
  EXPECT_THROW(Coeff::of_string(""), Tokstream::No_match);
  EXPECT_THROW(Coeff::of_string("4 5"), Tokstream::Syntax_error);
}

TEST(Coeff, ParseCoeffConsumesNothingOnNoMatch) {
  // A caller can try another alternative after No_match because the offending token stays in the
  // stream: "+" is still there to peek at, and 5 parses once it is dropped.
  Tokstream::stream s({"+"}, "+ 5");
  EXPECT_THROW(Coeff::parse_coeff(s), Tokstream::No_match);
  ASSERT_NE(s.peek(), nullptr);
  EXPECT_EQ(s.peek()->text, "+");
  s.junk();
  EXPECT_EQ(Coeff::to_string(Coeff::parse_coeff(s)), "5");
  EXPECT_TRUE(s.at_end());
}

}  // namespace
