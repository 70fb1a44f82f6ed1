/*
 * Converts machine numbers, MPFR numbers and integer tokens to exact rationals, and wraps GMP's
 * arithmetic and comparisons on them. Conversions from floating point reject non-finite input
 * first, as a rational cannot hold it.
 */
#include "analyzers/coeff.hpp"

#include <cmath>

namespace Coeff {

coeff of_int(int n) {
  return coeff(n);
}

coeff of_float(double d) {
  if (!std::isfinite(d)) throw Glbdefs::Invalid_argument("Coeff.of_float");
  coeff c;
  // Takes the binary value without rounding, so 0.1 becomes 3602879701896397/36028797018963968 and
  // not 1/10.
  mpq_set_d(c.get_mpq_t(), d);
  return c;
}

coeff of_mpfrf(mpfr_srcptr x) {
  if (mpfr_nan_p(x) || mpfr_inf_p(x)) throw Glbdefs::Invalid_argument("Coeff.of_mpfrf");
  // Zero reports the smallest exponent; scaling by it would only build a
  // huge denominator for the value 0.
  if (mpfr_zero_p(x)) return coeff(0);
  mpz_class z;
  // Now x = z * 2^e exactly. For 0.75 at 53 bits, z is 3 * 2^51 and e is -53, so the else branch
  // builds 3 * 2^51 / 2^53.
  const mpfr_exp_t e = mpfr_get_z_2exp(z.get_mpz_t(), x);
  coeff c;
  if (e >= 0) {
    mpz_class num;
    mpz_mul_2exp(num.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(e));
    mpq_set_num(c.get_mpq_t(), num.get_mpz_t());
  } else {
    mpz_class den;
    mpz_class base(1);
    mpz_mul_2exp(den.get_mpz_t(), base.get_mpz_t(), static_cast<mp_bitcnt_t>(-e));
    mpq_set_num(c.get_mpq_t(), z.get_mpz_t());
    mpq_set_den(c.get_mpq_t(), den.get_mpz_t());
  }
  // Setting the parts directly does not reduce them, and GMP's rational operations need canonical
  // operands. Here 3 * 2^51 / 2^53 becomes 3/4.
  mpq_canonicalize(c.get_mpq_t());
  return c;
}

std::string to_string(const coeff& c) {
  return c.get_str(10);
}

int compare(const coeff& a, const coeff& b) {
  return mpq_cmp(a.get_mpq_t(), b.get_mpq_t());
}
bool is_zero(const coeff& a) {
  return sgn(a) == 0;
}
bool leq(const coeff& a, const coeff& b) {
  return a <= b;
}
bool geq(const coeff& a, const coeff& b) {
  return a >= b;
}
bool le(const coeff& a, const coeff& b) {
  return a < b;
}
bool ge(const coeff& a, const coeff& b) {
  return a > b;
}
bool eq(const coeff& a, const coeff& b) {
  return a == b;
}
bool neq(const coeff& a, const coeff& b) {
  return a != b;
}

coeff add(const coeff& a, const coeff& b) {
  return a + b;
}
coeff subtract(const coeff& a, const coeff& b) {
  return a - b;
}
coeff multiply(const coeff& a, const coeff& b) {
  return a * b;
}
coeff negate(const coeff& a) {
  return -a;
}
coeff add_int(int n, const coeff& c) {
  return coeff(n) + c;
}
coeff multiply_int(int n, const coeff& c) {
  return coeff(n) * c;
}

coeff parse_coeff(Tokstream::stream& s) {
  const Tokstream::token* t = s.peek();
  // peek leaves the token in place and junk runs only after a match, so a caller can try another
  // reading after No_match.
  if (t == nullptr || t->k != Tokstream::token::kind::Int) throw Tokstream::No_match();
  coeff c(mpz_class(t->text, 10));
  s.junk();
  return c;
}

coeff of_string(const std::string& text) {
  Tokstream::stream s({}, text);
  coeff c = parse_coeff(s);
  if (!s.at_end()) throw Tokstream::Syntax_error("");
  return c;
}

bool is_well_behaved(const coeff&) {
  return true;
}

}  // namespace Coeff
