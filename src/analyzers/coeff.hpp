#pragma once

// Exact rational coefficients over GMP, always in canonical form (numerator
// and denominator coprime, denominator positive). Every operation returns a
// new value and leaves its arguments unchanged.

#include <gmpxx.h>
#include <mpfr.h>

#include <string>

#include "analyzers/glbdefs.hpp"
#include "analyzers/tokstream.hpp"

namespace Coeff {

using coeff = mpq_class;

inline const coeff zero{0};
inline const coeff one{1};
inline const coeff minus_one{-1};

coeff of_int(int n);
// The exact value of a finite double; Invalid_argument for NaN and infinities.
coeff of_float(double d);
// The exact value of a finite MPFR number (significand times a power of two);
// Invalid_argument for NaN and infinities.
coeff of_mpfrf(mpfr_srcptr x);

// "n" when the denominator is 1, else "n/d"; a negative value starts with "-".
std::string to_string(const coeff& c);

// Negative, zero or positive as a < b, a = b, a > b (only the sign counts).
int compare(const coeff& a, const coeff& b);
bool is_zero(const coeff& a);
bool leq(const coeff& a, const coeff& b);
bool geq(const coeff& a, const coeff& b);
bool le(const coeff& a, const coeff& b);  // strict: a < b
bool ge(const coeff& a, const coeff& b);  // strict: a > b
bool eq(const coeff& a, const coeff& b);
bool neq(const coeff& a, const coeff& b);

coeff add(const coeff& a, const coeff& b);
coeff subtract(const coeff& a, const coeff& b);
coeff multiply(const coeff& a, const coeff& b);
coeff negate(const coeff& a);
coeff add_int(int n, const coeff& c);       // n + c
coeff multiply_int(int n, const coeff& c);  // n * c

// Reads one integer token: n/1. Tokstream::No_match, with nothing consumed,
// for any other token or the end of the stream.
coeff parse_coeff(Tokstream::stream& s);
// The text must hold exactly one integer token: No_match when it does not
// begin with one, Tokstream::Syntax_error("") for text after it.
coeff of_string(const std::string& text);

bool is_well_behaved(const coeff& c);

}  // namespace Coeff
