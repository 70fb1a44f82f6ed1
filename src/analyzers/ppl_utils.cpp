#include "analyzers/ppl_utils.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "analyzers/ppl_internal.hpp"

namespace PplUtils {

namespace {

const std::shared_ptr<const constraint_array::rep>& no_constraints() {
  static const auto r = std::make_shared<const constraint_array::rep>();
  return r;
}

// The number of variable entries of e (the constant excluded).
std::size_t num_variable_terms(const Linexp::linexp& e) {
  std::size_t k = 0;
  for (const Linexp::term& t : e)
    if (t.first != -1) ++k;
  return k;
}

// +-a x +-a y: two variables whose coefficients have the same magnitude.
bool octagonal_pair(const Linexp::linexp& e) {
  const mpq_class* first = nullptr;
  for (const Linexp::term& t : e) {
    if (t.first == -1) continue;
    if (!first) {
      first = &t.second;
    } else {
      return abs(*first) == abs(t.second);
    }
  }
  return true;
}

// The order in which a conjunction read back from a domain lists its
// constraints: equalities first; then by the identifiers of the variables,
// lexicographically (a shorter prefix first); then by the coefficients,
// the larger first; then by the constant.
bool listed_before(const Cpoly::lin_constraint& a, const Cpoly::lin_constraint& b) {
  const bool ia = Cpoly::is_inequality(a), ib = Cpoly::is_inequality(b);
  if (ia != ib) return !ia;
  const Linexp::linexp& ea = Cpoly::expression(a);
  const Linexp::linexp& eb = Cpoly::expression(b);
  auto vars = [](const Linexp::linexp& e) {
    std::vector<const Linexp::term*> out;
    for (const Linexp::term& t : e)
      if (t.first != -1) out.push_back(&t);
    return out;
  };
  const auto va = vars(ea), vb = vars(eb);
  const std::size_t m = std::min(va.size(), vb.size());
  for (std::size_t i = 0; i < m; ++i)
    if (va[i]->first != vb[i]->first) return va[i]->first < vb[i]->first;
  if (va.size() != vb.size()) return va.size() < vb.size();
  for (std::size_t i = 0; i < m; ++i)
    if (va[i]->second != vb[i]->second) return va[i]->second > vb[i]->second;
  return Linexp::get_constant(ea) < Linexp::get_constant(eb);
}

// A constraint a.x + b (= 0 or >= 0) over n dimensions with rational
// coefficients: a_0 .. a_{n-1}, then b.
using rational_row = std::vector<mpq_class>;

rational_row row_of(PPL::dimension_type n, const PPL::Constraint& c) {
  rational_row r(n + 1);
  const auto expr = c.expression();
  for (auto it = expr.begin(); it != expr.end(); ++it) r[it.variable().id()] = mpq_class(*it);
  r[n] = mpq_class(c.inhomogeneous_term());
  return r;
}

// r -= k * p (k a copy: it is often an entry of r)
void subtract_multiple(rational_row& r, const mpq_class k, const rational_row& p) {
  for (std::size_t i = 0; i < r.size(); ++i)
    if (p[i] != 0) r[i] -= k * p[i];
}

// The constraint of r scaled by a positive factor to coprime integers;
// none when every coefficient of a variable is zero.
bool scaled_expression(const rational_row& r, PPL::Linear_Expression& le) {
  mpz_class lcm = 1, gcd = 0;
  bool any_variable = false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] == 0) continue;
    if (i + 1 < r.size()) any_variable = true;
    mpz_lcm(lcm.get_mpz_t(), lcm.get_mpz_t(), r[i].get_den_mpz_t());
  }
  if (!any_variable) return false;
  for (const mpq_class& q : r) {
    if (q == 0) continue;
    const mpz_class k = q.get_num() * (lcm / q.get_den());
    mpz_gcd(gcd.get_mpz_t(), gcd.get_mpz_t(), k.get_mpz_t());
  }
  le = PPL::Linear_Expression();
  const std::size_t n = r.size() - 1;
  for (std::size_t i = 0; i <= n; ++i) {
    if (r[i] == 0) continue;
    const mpz_class k = r[i].get_num() * (lcm / r[i].get_den()) / gcd;
    if (i == n)
      le += PPL::Coefficient(k);
    else
      PPL::add_mul_assign(le, PPL::Coefficient(k), PPL::Variable(i));
  }
  return true;
}

}  // namespace

PPL::Constraint_System canonical_constraints(PPL::dimension_type n,
                                             const PPL::Constraint_System& cs) {
  std::vector<rational_row> eqs, ineqs;
  for (const PPL::Constraint& c : cs) (c.is_equality() ? eqs : ineqs).push_back(row_of(n, c));
  // Gauss-Jordan elimination, the pivots taken from the lowest variable up:
  // the reduced echelon form of a set of equalities is the same for every
  // basis of them. Each pivot is the lowest variable of its equality and is
  // eliminated from every other constraint.
  std::size_t rank = 0;
  for (PPL::dimension_type v = 0; v < n && rank < eqs.size(); ++v) {
    std::size_t r = rank;
    while (r < eqs.size() && eqs[r][v] == 0) ++r;
    if (r == eqs.size()) continue;
    std::swap(eqs[rank], eqs[r]);
    rational_row& p = eqs[rank];
    const mpq_class k = p[v];
    for (mpq_class& q : p) q /= k;
    for (std::size_t i = 0; i < eqs.size(); ++i)
      if (i != rank && eqs[i][v] != 0) subtract_multiple(eqs[i], eqs[i][v], p);
    for (rational_row& q : ineqs)
      if (q[v] != 0) subtract_multiple(q, q[v], p);
    ++rank;
  }
  // Listed by pivot, ascending; rows past the rank were dependent.
  PPL::Constraint_System out;
  PPL::Linear_Expression le;
  for (std::size_t i = 0; i < rank; ++i)
    if (scaled_expression(eqs[i], le)) out.insert(le == 0);
  for (const rational_row& q : ineqs)
    if (scaled_expression(q, le)) out.insert(le >= 0);
  return out;
}

constraint_array::constraint_array() : rep_(no_constraints()) {}
constraint_array::constraint_array(std::shared_ptr<const rep> r) : rep_(std::move(r)) {}

int constraint_array::num_variables() const {
  return rep_->num_variables;
}
bool constraint_array::is_false() const {
  return rep_->is_false;
}
std::size_t constraint_array::size() const {
  return rep_->count;
}
bool constraint_array::is_interval() const {
  return rep_->others.empty();
}
bool constraint_array::is_octagonal() const {
  return rep_->others_octagonal;
}

PPL::Linear_Expression to_linear_expression(const Linexp::linexp& e, bool negate) {
  mpz_class scale = 1;
  for (const Linexp::term& t : e)
    mpz_lcm(scale.get_mpz_t(), scale.get_mpz_t(), t.second.get_den_mpz_t());
  PPL::Linear_Expression le;
  for (const Linexp::term& t : e) {
    mpz_class k = t.second.get_num() * (scale / t.second.get_den());
    if (negate) k = -k;
    if (t.first == -1)
      le += PPL::Coefficient(k);
    else
      PPL::add_mul_assign(le, PPL::Coefficient(k),
                          PPL::Variable(static_cast<PPL::dimension_type>(t.first)));
  }
  return le;
}

Linexp::linexp of_linear_expression(const PPL::Constraint& c) {
  std::vector<Linexp::term> entries;
  const PPL::Coefficient& k = c.inhomogeneous_term();
  if (k != 0) entries.emplace_back(-1, mpq_class(k));
  const auto expr = c.expression();
  for (auto it = expr.begin(); it != expr.end(); ++it)
    entries.emplace_back(static_cast<int>(it.variable().id()), mpq_class(*it));
  return Linexp::linexp(std::move(entries));
}

Cpoly::lin_constraint of_ppl_constraint(const PPL::Constraint& c) {
  Linexp::linexp e = of_linear_expression(c);
  if (c.is_equality()) {
    // The sign that reads as a definition of the highest variable.
    if (e.size() > 0 && (e.end() - 1)->first != -1 && (e.end() - 1)->second < 0)
      e = Linexp::multiply_linexp(Coeff::minus_one, e);
    return Cpoly::lin_constraint{Cpoly::EqZero{std::move(e)}};
  }
  return Cpoly::lin_constraint{Cpoly::LeqZero{Linexp::multiply_linexp(Coeff::minus_one, e)}};
}

Cpoly::cpoly of_ppl_constraints(int n, const PPL::Constraint_System& cs) {
  std::vector<Cpoly::lin_constraint> list;
  for (const PPL::Constraint& c : cs) list.push_back(of_ppl_constraint(c));
  std::stable_sort(list.begin(), list.end(), listed_before);
  // A conjunction lists its newest constraint first.
  Cpoly::cpoly p = Cpoly::universal_poly(n);
  for (auto it = list.rbegin(); it != list.rend(); ++it) Cpoly::add_constraint(p, *it);
  return p;
}

constraint_array to_constraint_system(const Cpoly::cpoly& c) {
  auto r = std::make_shared<constraint_array::rep>();
  r->num_variables = c.num_variables;
  if (c.empty) {
    r->is_false = true;
    r->count = 1;
    r->intervals.insert(PPL::Constraint::zero_dim_false());
    return constraint_array(std::move(r));
  }
  Cpoly::iterConstraints(
      [&r](bool inequality, const Linexp::linexp& e) {
        const PPL::Linear_Expression le = to_linear_expression(e, true);
        PPL::Constraint pc = inequality ? PPL::Constraint(le >= 0) : PPL::Constraint(le == 0);
        r->space_dim = std::max(r->space_dim, pc.space_dimension());
        ++r->count;
        const std::size_t vars = num_variable_terms(e);
        if (vars <= 1) {
          r->intervals.insert(std::move(pc));
        } else {
          if (vars > 2 || !octagonal_pair(e)) r->others_octagonal = false;
          r->others.insert(std::move(pc));
        }
      },
      c);
  return constraint_array(std::move(r));
}

Cpoly::cpoly of_constraint_system(int n, const constraint_array& arr) {
  const constraint_array::rep& r = arr.get();
  if (r.is_false) return Cpoly::empty_poly(n);
  PPL::Constraint_System all = r.intervals;
  for (const PPL::Constraint& c : r.others) all.insert(c);
  return of_ppl_constraints(n, all);
}

constraint_array getPreservedConstraints(int n, const Glbdefs::IntSet& s) {
  Cpoly::cpoly p = Cpoly::universal_poly(2 * n);
  for (int v : s) {
    const Linexp::linexp e =
        Linexp::add_term(v + n, Coeff::minus_one, Linexp::expr_of(Coeff::one, v));
    Cpoly::add_constraint(p, Cpoly::lin_constraint{Cpoly::EqZero{e}});
  }
  return to_constraint_system(p);
}

}  // namespace PplUtils
