#pragma once

// Sparse linear expressions over numbered variables: maps from variable
// identifier to a non-zero coefficient, identifier -1 holding the constant
// term, iterated in ascending identifier order (so the constant comes first).
// An expression is an immutable value; copies share their entries.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyzers/coeff.hpp"
#include "analyzers/glbdefs.hpp"
#include "analyzers/tokstream.hpp"

namespace Linexp {

// One entry: (identifier, coefficient).
using term = std::pair<int, Coeff::coeff>;

class linexp {
 public:
  using const_iterator = std::vector<term>::const_iterator;

  linexp() = default;  // the expression 0
  // The entries must be in strictly ascending identifier order and have
  // non-zero coefficients.
  explicit linexp(std::vector<term> entries);

  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  size_t size() const { return terms_ ? terms_->size() : 0; }
  // The coefficient of v, or nullptr when v has no entry.
  const Coeff::coeff* find(int v) const;

  friend bool operator==(const linexp& a, const linexp& b);

 private:
  const std::vector<term>& entries() const;
  std::shared_ptr<const std::vector<term>> terms_;
};

// The expression without entries, 0.
inline const linexp empty{};

linexp expr_of(const Coeff::coeff& c, int v);          // c * v; empty for c = 0
linexp const_expr(const Coeff::coeff& c);              // the constant c; empty for c = 0
Coeff::coeff get_coefficient(int v, const linexp& e);  // zero when absent
Coeff::coeff get_constant(const linexp& e);
linexp set_coefficient(int v, const Coeff::coeff& c, const linexp& e);  // c = 0 removes
linexp add_term(int v, const Coeff::coeff& c, const linexp& e);         // e + c * v
linexp add_term_t(int v, const Coeff::coeff& c, const linexp& e);       // same result
linexp subtract_term(int v, const Coeff::coeff& c, const linexp& e);    // e - c * v
linexp add_constant(const Coeff::coeff& c, const linexp& e);

// Starting with e1, acc := op(v, c, acc) for every entry (v, c) of e2 in
// ascending order.
template <class Op>
linexp binop_linexp(Op op, const linexp& e1, const linexp& e2) {
  linexp acc = e1;
  for (const term& t : e2) acc = op(t.first, t.second, acc);
  return acc;
}
linexp add_linexp(const linexp& e1, const linexp& e2);       // e1 + e2
linexp subtract_linexp(const linexp& e1, const linexp& e2);  // e1 - e2
linexp multiply_linexp(const Coeff::coeff& c, const linexp& e);

bool is_zero(const linexp& e);
bool is_constant(const linexp& e);                    // no variable entry
Glbdefs::IntSet get_variable_set(const linexp& e);    // -1 excluded
std::vector<int> collect_variables(const linexp& e);  // -1 included, ascending

template <class F>
auto map_list(F f, const linexp& e) {
  std::vector<decltype(f(0, Coeff::zero))> out;
  for (const term& t : e) out.push_back(f(t.first, t.second));
  return out;
}
template <class F>
void iter(F f, const linexp& e) {
  for (const term& t : e) f(t.first, t.second);
}

// Walks both entry sequences side by side: the first differing identifiers
// decide by their difference, equal identifiers with different coefficients
// by Coeff::compare; a sequence that ends first is smaller.
int compare(const linexp& e1, const linexp& e2);
linexp strip_constant(const linexp& e);
bool strip_eq(const linexp& e1, const linexp& e2);
int strip_compare(const linexp& e1, const linexp& e2);

// (sum over the variables v of e1 of e1[v] * e2[v], e1[-1] * e2[-1]).
std::pair<Coeff::coeff, Coeff::coeff> dot_product(const linexp& e1, const linexp& e2);
// The value of e at the point p (p maps variables to values; its constant is
// not used).
Coeff::coeff apply(const linexp& p, const linexp& e);

// The constant of e kept; every variable entry (v, c) replaced by f(v, c), a
// (v', c') pair, added with add_term in ascending order of v.
template <class F>
linexp transform(F f, const linexp& e) {
  linexp acc = const_expr(get_constant(e));
  for (const term& t : e) {
    if (t.first == -1) continue;
    const std::pair<int, Coeff::coeff> r = f(t.first, t.second);
    acc = add_term(r.first, r.second, acc);
  }
  return acc;
}

linexp selectVars(int n, const linexp& e);  // entries >= n, renumbered to id - n
linexp cropVars(int n, const linexp& e);    // entries < n

bool is_well_behaved(const linexp& e);

// The text form: " 0 " for the empty expression, else every entry in
// ascending order as a separator (" " first, then " + " for a coefficient
// >= 0 and " " for a negative one) and a body (the coefficient, and for a
// variable " * " and its name from Glbdefs::getName names).
std::string to_string(const std::vector<std::string>& names, const linexp& e);

// The text reader over the keywords + - * / ( ): failures Tokstream::No_match
// (nothing consumed), Tokstream::Syntax_error("") and Glbdefs::Not_found for
// a name missing from assoc.
using assoc_list = std::vector<std::pair<std::string, int>>;
linexp of_string(const assoc_list& assoc, const std::string& text);
linexp parse_linexp(const assoc_list& assoc, Tokstream::stream& s);
linexp parse_sum(const assoc_list& assoc, Tokstream::stream& s);
linexp parse_more_sum(const assoc_list& assoc, Tokstream::stream& s);
linexp parse_term(const assoc_list& assoc, Tokstream::stream& s);
linexp parse_term_rest(const assoc_list& assoc, Tokstream::stream& s, const Coeff::coeff& c);

}  // namespace Linexp
