#pragma once

// Linear forms of integer terms: a sum of rational multiples of variables
// plus a rational constant. The answer reader uses them to turn rational
// coefficients into integer ones, and the problem writer to put a
// comparison into the form the analyzers read.

#include "formula/expression.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LinearForm {

// A rational number n/d in lowest terms, d > 0. Arithmetic that leaves the
// 64-bit range raises Overflow.
struct rational {
  std::int64_t n = 0;
  std::int64_t d = 1;
  bool operator==(const rational&) const = default;
};

class Overflow : public VornError {
 public:
  Overflow() : VornError("LinearForm.Overflow") {}
};

rational make_rational(std::int64_t n, std::int64_t d);
rational add(const rational& a, const rational& b);
rational sub(const rational& a, const rational& b);
rational mul(const rational& a, const rational& b);
rational div(const rational& a, const rational& b);  // b != 0
rational neg(const rational& a);
bool is_integral(const rational& a);

// The variables in order of first occurrence (primed and unprimed forms of a
// name are different variables); no coefficient is zero.
struct linexp {
  std::vector<std::pair<Expression::variable, rational>> terms;
  rational constant;
};

// How a division is read: a quotient of two constants as the rational
// number (answers of the analyzers print rational coefficients this way), or
// only where it is exact (integer division in program text).
enum class division { rational_quotient, exact_only };

// The linear form of i, or nothing (with the reason, a clause such as "the
// product of two variable terms x * y is not linear", in *why) when i is not
// linear: a product of two non-constant terms, a division other than the one
// `div_rule` accepts, an array read or a set bound. A thread variable read as
// an integer is a variable; a numbered thread is its number.
std::optional<linexp> linear(const Expression::integer& i, division div_rule, std::string* why);
// The same for a term: an integer term, or a thread variable or numbered
// thread.
std::optional<linexp> linear_term(const Expression::term& t, division div_rule, std::string* why);

linexp scale(const linexp& e, const rational& q);
// The least common multiple of the denominators of both forms (Overflow when
// it leaves the 64-bit range).
std::int64_t common_denominator(const linexp& a, const linexp& b);

// The integer term of a form with integer coefficients: the terms in order,
// each c * x (x alone for 1, the negation of x for -1), joined by + and -
// from the left, then the constant.
Expression::integer to_integer(const linexp& e);

// The formula with every negation of a term that is not a constant, - e,
// written as the difference 0 - e, which means the same. The numeric
// decision procedure's query language negates only constants, and how a
// user wrote a minus sign must not decide whether a formula can be checked.
Expression::formula negations_as_differences(const Expression::formula& f);

}  // namespace LinearForm
