/*
 * Converts integer terms to linear forms and back, over exact 64-bit rationals. linear and
 * linear_term hand a term to Linearizer, which recurses bottom-up and sums chains of + and - in an
 * accumulator; to_integer goes the other way, once a caller has cleared the denominators, for
 * which common_denominator and scale serve. Failures take two routes: a term that is not linear
 * gives nullopt and a reason through why, while a number out of range throws Overflow.
 * negations_as_differences stands apart and rewrites a formula without building linear forms.
 */
#include "invgen/linear_form.hpp"

#include "formula/box.hpp"
#include "formula/traversal.hpp"

#include <map>
#include <numeric>
#include <variant>

namespace LinearForm {

namespace E = Expression;

namespace {

// Signed overflow is undefined in C++, so the builtin detects it and the caller gets an exception
// instead of a wrong coefficient.
std::int64_t checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) throw Overflow();
  return r;
}
std::int64_t checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw Overflow();
  return r;
}
std::int64_t checked_neg(std::int64_t a) {
  // INT64_MIN has no positive counterpart in 64 bits.
  if (a == INT64_MIN) throw Overflow();
  return -a;
}

}  // namespace

// Moves the sign to the numerator and reduces: 6/-4 becomes -3/2. Zero becomes 0/1, since gcd(0,
// d) is d; the memberwise == and is_integral rely on this single form. A zero denominator also
// raises Overflow.
rational make_rational(std::int64_t n, std::int64_t d) {
  if (d == 0) throw Overflow();
  if (d < 0) {
    n = checked_neg(n);
    d = checked_neg(d);
  }
  std::int64_t g = std::gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  return rational{n, d};
}

// Works over the least common denominator, which keeps the intermediate products small: for 1/6 +
// 1/4, g is 2, l is 12, and the sum is 2/12 + 3/12 = 5/12.
rational add(const rational& a, const rational& b) {
  std::int64_t g = std::gcd(a.d, b.d);
  std::int64_t l = checked_mul(a.d / g, b.d);
  return make_rational(checked_add(checked_mul(a.n, l / a.d), checked_mul(b.n, l / b.d)), l);
}
rational neg(const rational& a) {
  return rational{checked_neg(a.n), a.d};
}
rational sub(const rational& a, const rational& b) {
  return add(a, neg(b));
}
// Cancels crosswise before multiplying, so that a product that fits is less likely to overflow on
// the way: 2/3 * 9/4 has g1 = 2 and g2 = 3 and multiplies out as 3/2.
rational mul(const rational& a, const rational& b) {
  std::int64_t g1 = std::gcd(a.n, b.d);
  std::int64_t g2 = std::gcd(b.n, a.d);
  if (g1 == 0) g1 = 1;
  if (g2 == 0) g2 = 1;
  return make_rational(checked_mul(a.n / g1, b.n / g2), checked_mul(a.d / g2, b.d / g1));
}
// The reciprocal goes through make_rational because a negative b would otherwise leave a negative
// denominator; a zero b ends in Overflow there.
rational div(const rational& a, const rational& b) {
  return mul(a, make_rational(b.d, b.n));
}
bool is_integral(const rational& a) {
  return a.d == 1;
}

namespace {

bool is_zero(const rational& q) {
  return q.n == 0;
}

// A linear form being summed up in place. A variable keeps the slot of its
// first occurrence; when its coefficient cancels to zero the slot is dead and
// a later occurrence takes a new slot at the end, so the order is that of
// adding the operands one by one. Each term costs one lookup, which keeps
// long sums linear.
class accumulator {
 public:
  // The first form must name each variable once, since emplace would keep just the first slot of a
  // repeated one.
  explicit accumulator(linexp first) : e_(std::move(first)) {
    for (std::size_t k = 0; k < e_.terms.size(); ++k) live_.emplace(e_.terms[k].first, k);
  }

  // Adds b, or its negation when subtract is set. For x + y - x + x the slot of x dies at the
  // third operand and the fourth opens a new one, giving y + x.
  void add_form(const linexp& b, bool subtract) {
    for (const auto& [v, q] : b.terms) {
      const rational d = subtract ? neg(q) : q;
      if (is_zero(d)) continue;
      auto it = live_.find(v);
      if (it == live_.end()) {
        live_.emplace(v, e_.terms.size());
        e_.terms.emplace_back(v, d);
        continue;
      }
      rational& c = e_.terms[it->second].second;
      c = add(c, d);
      // Only the lookup entry goes. Erasing the slot itself would shift the later ones and
      // invalidate the indexes held in live_.
      if (is_zero(c)) live_.erase(it);
    }
    e_.constant = subtract ? sub(e_.constant, b.constant) : add(e_.constant, b.constant);
  }

  linexp finish() && {
    // Drops the dead slots, as a linexp may hold no zero coefficient; the order of the others is
    // kept.
    std::erase_if(e_.terms, [](const auto& t) { return is_zero(t.second); });
    return std::move(e_);
  }

 private:
  linexp e_;
  std::map<E::variable, std::size_t, E::VarCompare> live_;
};

linexp constant(const rational& q) {
  linexp e;
  e.constant = q;
  return e;
}

linexp variable_form(const E::variable& v) {
  linexp e;
  e.terms.emplace_back(v, rational{1, 1});
  return e;
}

// A numbered thread whose id does not read as an integer falls through and is treated as a
// variable.
std::optional<linexp> tid_form(const E::tid& t, std::string* why) {
  if (const auto* x = std::get_if<E::VarTh>(&t.v)) {
    if (E::is_tid_val(t)) {
      if (std::optional<int> n = E::read_int(x->v->id)) return constant(rational{*n, 1});
    }
    return variable_form(*x->v);
  }
  if (why) *why = "the thread identifier " + E::tid_to_str(t) + " has no integer value";
  return std::nullopt;
}

struct Linearizer {
  division rule;
  std::string* why;

  // The reason is put before the printed term to form one clause; a null why means that the caller
  // wants no explanation.
  std::optional<linexp> fail(const std::string& reason, const E::integer& i) const {
    if (why) *why = reason + " " + E::integer_to_str(i) + " is not linear";
    return std::nullopt;
  }

  std::optional<linexp> operator()(const E::integer& i) const {
    return std::visit(
        overloaded{
            [&](const E::IntVal& x) -> std::optional<linexp> {
              return constant(rational{x.n, 1});
            },
            [&](const E::VarInt& x) -> std::optional<linexp> { return variable_form(*x.v); },
            [&](const E::IntNeg& x) -> std::optional<linexp> {
              auto a = (*this)(*x.i);
              if (!a) return a;
              return scale(*a, rational{-1, 1});
            },
            [&](const E::IntAdd&) -> std::optional<linexp> { return sum_chain(i); },
            [&](const E::IntSub&) -> std::optional<linexp> { return sum_chain(i); },
            [&](const E::IntMul& x) -> std::optional<linexp> {
              auto a = (*this)(*x.x);
              if (!a) return a;
              auto b = (*this)(*x.y);
              if (!b) return b;
              // Constancy is judged on the computed forms, not on the syntax, so (x - x) * y is
              // accepted and gives 0.
              if (a->terms.empty()) return scale(*b, a->constant);
              if (b->terms.empty()) return scale(*a, b->constant);
              return fail("the product of two variable terms", i);
            },
            [&](const E::IntDiv& x) -> std::optional<linexp> {
              auto a = (*this)(*x.x);
              if (!a) return a;
              auto b = (*this)(*x.y);
              if (!b) return b;
              // Testing for zero here makes division by zero a "not linear" answer rather than an
              // Overflow from div.
              if (!b->terms.empty() || is_zero(b->constant)) return fail("the division", i);
              if (!a->terms.empty()) {
                // With exact_only a dividend with variables is refused even when its coefficients
                // divide evenly: (4 * x) / 2 fails here, but gives 2 * x under rational_quotient.
                if (rule == division::exact_only) return fail("the integer division", i);
                return scale(*a, div(rational{1, 1}, b->constant));
              }
              // 6 / 2 gives 3 under both rules; 7 / 2 gives the rational 7/2 or, with exact_only,
              // a failure.
              rational q = div(a->constant, b->constant);
              if (rule == division::exact_only && !is_integral(q))
                return fail("the integer division", i);
              return constant(q);
            },
            [&](const auto&) -> std::optional<linexp> { return fail("the non-numeric term", i); },
        },
        i.v);
  }

  // A sum or difference: the left spine of + and - (as long as the sum in
  // the input) is walked in a loop, the operands from left to right.
  std::optional<linexp> sum_chain(const E::integer& i) const {
    // Right operands, outermost first, with true for a subtracted one. For a - b + c this collects
    // c, then b marked true, and cur ends at a; the reverse walk below restores the written order.
    // The loop keeps recursion depth from growing with the length of the sum.
    std::vector<std::pair<const E::integer*, bool>> rights;
    const E::integer* cur = &i;
    for (;;) {
      if (const auto* a = std::get_if<E::IntAdd>(&cur->v)) {
        rights.emplace_back(&*a->y, false);
        cur = &*a->x;
      } else if (const auto* d = std::get_if<E::IntSub>(&cur->v)) {
        rights.emplace_back(&*d->y, true);
        cur = &*d->x;
      } else {
        break;
      }
    }
    auto first = (*this)(*cur);
    if (!first) return first;
    accumulator acc(std::move(*first));
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
      auto b = (*this)(*it->first);
      if (!b) return b;
      acc.add_form(*b, it->second);
    }
    return std::move(acc).finish();
  }
};

}  // namespace

linexp scale(const linexp& e, const rational& q) {
  linexp r;
  // Returning the zero form early keeps zero coefficients out of the terms.
  if (is_zero(q)) return r;
  for (const auto& [v, c] : e.terms) r.terms.emplace_back(v, mul(c, q));
  r.constant = mul(e.constant, q);
  return r;
}

std::optional<linexp> linear(const E::integer& i, division div_rule, std::string* why) {
  return Linearizer{div_rule, why}(i);
}

std::optional<linexp> linear_term(const E::term& t, division div_rule, std::string* why) {
  if (const auto* x = std::get_if<E::IntT>(&t.v)) return linear(*x->i, div_rule, why);
  if (const auto* x = std::get_if<E::TidT>(&t.v)) return tid_form(*x->t, why);
  if (why) *why = "the non-numeric term " + E::term_to_str(t) + " is not linear";
  return std::nullopt;
}

// Folds the denominators into a running multiple: 2, 3 and 4 take l from 1 to 2, 6 and 12.
// Dividing by the gcd first keeps the product no larger than the result.
std::int64_t common_denominator(const linexp& a, const linexp& b) {
  std::int64_t l = 1;
  auto take = [&](const rational& q) { l = checked_mul(l / std::gcd(l, q.d), q.d); };
  for (const linexp* e : {&a, &b}) {
    for (const auto& t : e->terms) take(t.second);
    take(e->constant);
  }
  return l;
}

// Reads numerators alone, so a form must be scaled to integers beforehand: x/2 would come out as
// x.
E::integer to_integer(const linexp& e) {
  std::optional<E::integer> acc;
  auto int_of = [](std::int64_t n) {
    // IntVal holds an int, so a number that fits 64 bits but not 32 raises Overflow here.
    if (n < INT32_MIN || n > INT32_MAX) throw Overflow();
    return E::integer{E::IntVal{static_cast<int>(n)}};
  };
  for (const auto& [v, q] : e.terms) {
    E::integer var{E::VarInt{v}};
    std::int64_t c = q.n;
    bool negative = c < 0;
    std::int64_t a = negative ? checked_neg(c) : c;
    // The first term carries its sign in its coefficient, as there is nothing to subtract it from;
    // later ones carry it in the operator. So -3x - 2y + 1 becomes ((-3 * x) - (2 * y)) + 1.
    if (!acc) {
      if (c == 1)
        acc = var;
      else if (c == -1)
        acc = E::integer{E::IntNeg{var}};
      else
        acc = E::integer{E::IntMul{int_of(c), var}};
      continue;
    }
    E::integer t = a == 1 ? var : E::integer{E::IntMul{int_of(a), var}};
    acc = negative ? E::integer{E::IntSub{*acc, t}} : E::integer{E::IntAdd{*acc, t}};
  }
  std::int64_t k = e.constant.n;
  // A form without terms is its constant, 0 included; after terms a zero constant is left out.
  if (!acc) return int_of(k);
  if (k > 0) return E::integer{E::IntAdd{*acc, int_of(k)}};
  if (k < 0) return E::integer{E::IntSub{*acc, int_of(checked_neg(k))}};
  return *acc;
}

namespace {

// Only the negations change; everything else is rebuilt as it stands.
struct NegationAsDifference : traversal::Rewrite<NegationAsDifference> {
  using traversal::Rewrite<NegationAsDifference>::operator();
  E::variable operator()(const E::variable& v) const { return v; }
  E::tid index(const E::tid& t) const { return (*this)(t); }

  E::integer operator()(const E::integer& i) const {
    // The operand is rewritten as well, so - (- x) becomes 0 - (0 - x), while a negated literal
    // goes to rebuild and stays a negation.
    if (const auto* x = std::get_if<E::IntNeg>(&i.v)) {
      if (!std::holds_alternative<E::IntVal>(x->i->v))
        return E::integer{E::IntSub{E::integer{E::IntVal{0}}, (*this)(*x->i)}};
    }
    return traversal::rebuild(*this, i);
  }
};

}  // namespace

E::formula negations_as_differences(const E::formula& f) {
  return NegationAsDifference{}(f);
}

}  // namespace LinearForm
