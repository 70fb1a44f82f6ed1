#include "fenlow/projection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>

// The C interface of the polyhedra library: unlike the C++ header it builds
// with every compiler the toolkit is built with.
#include <ppl_c.h>

namespace Fenlow {

namespace {

using Row = Int_constraint;

// A disequality e != 0 over integers: e <= -1 or e >= 1.
struct Diseq {
  Row below;  // -e - 1 >= 0
  Row above;  //  e - 1 >= 0
};

// ---- rows --------------------------------------------------------------------

void normalize(Row& r) {
  mpz_class g = r.constant;
  for (const auto& [v, a] : r.terms) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), a.get_mpz_t());
  g = abs(g);
  if (g > 1) {
    for (auto& [v, a] : r.terms) mpz_divexact(a.get_mpz_t(), a.get_mpz_t(), g.get_mpz_t());
    mpz_divexact(r.constant.get_mpz_t(), r.constant.get_mpz_t(), g.get_mpz_t());
  }
  if (r.equality && !r.terms.empty() && r.terms.front().second < 0) {
    for (auto& [v, a] : r.terms) a = -a;
    r.constant = -r.constant;
  }
}

// SIGN * L * e + ADD, where L > 0 clears the denominators of e.
Row integer_row(const Linexp& e, int sign, int add, bool equality) {
  mpz_class l = e.constant.get_den();
  for (const auto& [v, q] : e.coeffs) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), q.get_den_mpz_t());
  Row r;
  r.equality = equality;
  for (const auto& [v, q] : e.coeffs)
    r.terms.emplace_back(v, sign * (l / q.get_den()) * q.get_num());
  r.constant = sign * (l / e.constant.get_den()) * e.constant.get_num() + add;
  normalize(r);
  return r;
}

// ---- the choice of equalities -------------------------------------------------

// A row with rational coefficients, for the elimination below.
struct Qrow {
  std::map<int, mpq_class> coeffs;
  mpq_class constant;
  bool equality;
};

Qrow rational_row(const Row& r) {
  Qrow q{{}, mpq_class(r.constant), r.equality};
  for (const auto& [v, a] : r.terms) q.coeffs[v] = mpq_class(a);
  return q;
}

Row integer_row(const Qrow& q) {
  Linexp e{q.coeffs, q.constant};
  std::erase_if(e.coeffs, [](const auto& t) { return t.second == 0; });
  return integer_row(e, 1, 0, q.equality);
}

// row -= factor * pivot
void subtract(Qrow& row, const Qrow& pivot, const mpq_class& factor) {
  for (const auto& [v, a] : pivot.coeffs) row.coeffs[v] -= factor * a;
  row.constant -= factor * pivot.constant;
}

// The equalities of a result span a space that many systems describe. This
// one chooses, by Gauss-Jordan elimination, one pivot variable per equality:
// primed variables first, then the others, each group in variable order. A
// pivot occurs in its own equality only, so the relation of a step reads as
// x' == x + 1 and a sum as N == N1 + N2, and the inequalities are written
// without the pivots. The polyhedron and the minimality stay as they are.
void choose_equalities(std::vector<Row>& rows, const std::vector<std::string>& names) {
  std::vector<Qrow> q;
  for (const Row& r : rows) q.push_back(rational_row(r));
  std::vector<int> order;
  for (const Qrow& r : q)
    if (r.equality)
      for (const auto& [v, a] : r.coeffs) order.push_back(v);
  auto primed = [&](int v) { return names[v].back() == '\''; };
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return primed(a) != primed(b) ? primed(a) : a < b; });
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::vector<bool> pivoted(q.size(), false);
  for (int v : order) {
    size_t p = 0;
    while (p < q.size() && (pivoted[p] || !q[p].equality || q[p].coeffs[v] == 0)) ++p;
    if (p == q.size()) continue;
    pivoted[p] = true;
    for (size_t i = 0; i < q.size(); ++i)
      if (i != p && q[i].coeffs[v] != 0) subtract(q[i], q[p], q[i].coeffs[v] / q[p].coeffs[v]);
  }
  rows.clear();
  for (const Qrow& r : q) rows.push_back(integer_row(r));
}

bool row_less(const Row& a, const Row& b) {
  int fa = a.terms.empty() ? -1 : a.terms.front().first;
  int fb = b.terms.empty() ? -1 : b.terms.front().first;
  if (fa != fb) return fa < fb;
  if (a.equality != b.equality) return a.equality;
  if (a.terms != b.terms) return a.terms < b.terms;
  return a.constant < b.constant;
}

// ---- eliminations before the polyhedra library -------------------------------

// The coefficient of V in R, or null.
const mpz_class* coefficient_of(const Row& r, int v) {
  auto it = std::lower_bound(r.terms.begin(), r.terms.end(), v,
                             [](const auto& t, int w) { return t.first < w; });
  return it != r.terms.end() && it->first == v ? &it->second : nullptr;
}

// A * R + B * S, normalised, an equality when R is one.
Row combine(const mpz_class& a, const Row& r, const mpz_class& b, const Row& s) {
  Row out;
  out.equality = r.equality;
  auto i = r.terms.begin();
  auto j = s.terms.begin();
  while (i != r.terms.end() || j != s.terms.end()) {
    int v;
    mpz_class c;
    if (j == s.terms.end() || (i != r.terms.end() && i->first < j->first)) {
      v = i->first;
      c = a * i->second;
      ++i;
    } else if (i == r.terms.end() || j->first < i->first) {
      v = j->first;
      c = b * j->second;
      ++j;
    } else {
      v = i->first;
      c = a * i->second + b * j->second;
      ++i;
      ++j;
    }
    if (c != 0) out.terms.emplace_back(v, std::move(c));
  }
  out.constant = a * r.constant + b * s.constant;
  normalize(out);
  return out;
}

// Whether a row without variables holds.
bool holds(const Row& r) {
  return r.equality ? r.constant == 0 : r.constant >= 0;
}

// R with X replaced by its value -e/a from the equality E, a*x + e = 0:
// |a| * R - sign(a) * b * E, where b is X's coefficient in R (both factors
// divided by their gcd). R is multiplied by a positive number only, so an
// inequality keeps its direction and the rational meaning is kept.
Row substitute(const Row& r, int x, const Row& e, const mpz_class& a) {
  const mpz_class* b = coefficient_of(r, x);
  if (!b) return r;
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b->get_mpz_t());
  mpz_class ra = abs(a) / g;
  mpz_class rb = *b / g;
  if (a > 0) rb = -rb;
  return combine(ra, r, rb, e);
}

// Fourier-Motzkin steps are taken while they add at most this many rows
// each, and while the system stays within twice its first size plus this.
constexpr size_t kFmGrowth = 8;
constexpr size_t kFmSlack = 64;

// Eliminates, without the polyhedra library, the eliminated variables whose
// projection is plain, and leaves the others to it:
// - a variable that an equality a*x + e = 0 fixes is replaced, in every other
//   row and in both sides of every disequality, by its value -e/a;
// - a variable that occurs only in inequalities, all of them bounding it on
//   the same side, goes with those inequalities: any values of the other
//   variables extend to a value of it far enough on that side;
// - a variable that occurs only in inequalities, bounded on both sides, is
//   eliminated by Fourier-Motzkin when that stays small (kFmGrowth), or,
//   when it is the last one and no disequality is left, when it pairs at
//   most LAST_PAIRS bounds.
// Each step is exact over the rationals. A dropped or combined variable is
// in no disequality, and a substituted one is an affine function of the
// others on the whole polyhedron, so each step commutes with the hulls that
// the disequalities contribute: the polyhedra library then makes of the rest
// the same polyhedron as of the whole system. False when the system is found
// unsatisfiable.
bool eliminate_directly(std::vector<Row>& rows, std::vector<Diseq>& diseqs,
                        const std::vector<bool>& eliminated, size_t last_pairs) {
  struct Occurrences {
    size_t lower = 0;
    size_t upper = 0;
    size_t equalities = 0;
    bool in_diseq = false;
  };
  const size_t row_limit = 2 * rows.size() + kFmSlack;
  auto drop_constant_rows = [&] {
    bool ok = true;
    std::erase_if(rows, [&](const Row& r) {
      if (!r.terms.empty()) return false;
      ok = ok && holds(r);
      return true;
    });
    std::erase_if(diseqs, [&](const Diseq& d) {
      if (!d.below.terms.empty()) return false;
      ok = ok && (holds(d.below) || holds(d.above));
      return true;
    });
    return ok;
  };
  while (true) {
    std::vector<Occurrences> occ(eliminated.size());
    for (const Row& r : rows)
      for (const auto& [v, a] : r.terms) {
        if (!eliminated[v]) continue;
        if (r.equality)
          ++occ[v].equalities;
        else if (a > 0)
          ++occ[v].lower;
        else
          ++occ[v].upper;
      }
    for (const Diseq& d : diseqs)
      for (const auto& [v, a] : d.below.terms) occ[v].in_diseq = true;

    // An equality fixes a variable: the one with the smallest coefficient,
    // then the shortest equality.
    size_t pivot_row = rows.size();
    int pivot_var = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].equality) continue;
      for (const auto& [v, a] : rows[i].terms) {
        if (!eliminated[v]) continue;
        if (pivot_var >= 0) {
          const mpz_class& best = *coefficient_of(rows[pivot_row], pivot_var);
          int by_coefficient = mpz_cmpabs(a.get_mpz_t(), best.get_mpz_t());
          if (by_coefficient > 0 ||
              (by_coefficient == 0 && rows[i].terms.size() >= rows[pivot_row].terms.size()))
            continue;
        }
        pivot_row = i;
        pivot_var = v;
      }
    }
    if (pivot_var >= 0) {
      Row e = std::move(rows[pivot_row]);
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(pivot_row));
      const mpz_class a = *coefficient_of(e, pivot_var);
      for (Row& r : rows) r = substitute(r, pivot_var, e, a);
      for (Diseq& d : diseqs) {
        d.below = substitute(d.below, pivot_var, e, a);
        d.above = substitute(d.above, pivot_var, e, a);
      }
      if (!drop_constant_rows()) return false;
      continue;
    }

    // Variables bounded on one side only go with their bounds.
    std::vector<bool> one_sided(eliminated.size(), false);
    bool any_one_sided = false;
    for (size_t v = 0; v < occ.size(); ++v) {
      const Occurrences& o = occ[v];
      if (o.in_diseq || (o.lower == 0) == (o.upper == 0)) continue;
      one_sided[v] = true;
      any_one_sided = true;
    }
    if (any_one_sided) {
      std::erase_if(rows, [&](const Row& r) {
        return std::any_of(r.terms.begin(), r.terms.end(),
                           [&](const auto& t) { return one_sided[t.first]; });
      });
      continue;
    }

    // Fourier-Motzkin on the variable that adds the fewest rows.
    int fm_var = -1;
    size_t fm_growth = 0;
    for (size_t v = 0; v < occ.size(); ++v) {
      const Occurrences& o = occ[v];
      if (o.in_diseq || o.lower == 0 || o.upper == 0) continue;
      size_t made = o.lower * o.upper;
      size_t gone = o.lower + o.upper;
      size_t growth = made > gone ? made - gone : 0;
      if (growth > kFmGrowth || rows.size() + growth > row_limit) continue;
      if (fm_var < 0 || growth < fm_growth) {
        fm_var = static_cast<int>(v);
        fm_growth = growth;
      }
    }
    // The last eliminated variable may make many more rows: nothing is
    // eliminated after it, so the rows go to a minimisation that grows with
    // its result, not with them.
    if (fm_var < 0 && diseqs.empty()) {
      size_t left = 0;
      for (size_t v = 0; v < occ.size(); ++v) {
        const Occurrences& o = occ[v];
        if (o.lower + o.upper + o.equalities == 0) continue;
        ++left;
        if (o.lower * o.upper <= last_pairs) fm_var = static_cast<int>(v);
      }
      if (left != 1) fm_var = -1;
    }
    if (fm_var < 0) return true;
    std::vector<Row> lower, upper, rest;
    for (Row& r : rows) {
      const mpz_class* c = coefficient_of(r, fm_var);
      (c == nullptr ? rest : *c > 0 ? lower : upper).push_back(std::move(r));
    }
    for (const Row& l : lower)
      for (const Row& u : upper) {
        const mpz_class& a = *coefficient_of(l, fm_var);
        const mpz_class b = -*coefficient_of(u, fm_var);
        mpz_class g;
        mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        rest.push_back(combine(b / g, l, a / g, u));
      }
    std::sort(rest.begin(), rest.end(), row_less);
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    rows = std::move(rest);
    if (!drop_constant_rows()) return false;
  }
}

// ---- the polyhedra library -------------------------------------------------

void check(int rc) {
  if (rc >= 0) return;
  const char* what = "failure";
  switch (rc) {
    case PPL_ERROR_OUT_OF_MEMORY:
      what = "out of memory";
      break;
    case PPL_ERROR_INVALID_ARGUMENT:
      what = "invalid argument";
      break;
    case PPL_ERROR_DOMAIN_ERROR:
      what = "domain error";
      break;
    case PPL_ERROR_LENGTH_ERROR:
      what = "length error";
      break;
    case PPL_ERROR_INTERNAL_ERROR:
      what = "internal error";
      break;
    default:
      break;
  }
  throw std::runtime_error(std::string("Fenlow.Polyhedra_error(\"") + what + "\")");
}

void ensure_initialized() {
  static const bool done = [] {
    check(ppl_initialize());
    return true;
  }();
  (void)done;
}

// Owns one object of the library and deletes it at the end of its scope.
template <class H, auto Delete>
class Owned {
 public:
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (h_) Delete(h_);
  }
  H* out() { return &h_; }
  H get() const { return h_; }

 private:
  H h_ = nullptr;
};

using Coefficient = Owned<ppl_Coefficient_t, &ppl_delete_Coefficient>;
using Lin_expr = Owned<ppl_Linear_Expression_t, &ppl_delete_Linear_Expression>;
using Ppl_constraint = Owned<ppl_Constraint_t, &ppl_delete_Constraint>;
using Cs_iterator =
    Owned<ppl_Constraint_System_const_iterator_t, &ppl_delete_Constraint_System_const_iterator>;

// A closed polyhedron over the dimensions 0 .. dim-1.
class Polyhedron {
 public:
  explicit Polyhedron(size_t dim) {
    check(ppl_new_C_Polyhedron_from_space_dimension(ph_.out(), dim, 0));
  }
  Polyhedron(const Polyhedron& other) {
    check(ppl_new_C_Polyhedron_from_C_Polyhedron(ph_.out(), other.ph_.get()));
  }

  // Adds the row, its variables renamed by LOCAL.
  void add(const Row& r, const std::vector<int>& local) {
    size_t dim = 0;
    check(ppl_Polyhedron_space_dimension(ph_.get(), &dim));
    Lin_expr le;
    check(ppl_new_Linear_Expression_with_dimension(le.out(), dim));
    Coefficient c;
    check(ppl_new_Coefficient(c.out()));
    mpz_class z;
    for (const auto& [v, a] : r.terms) {
      z = a;
      check(ppl_assign_Coefficient_from_mpz_t(c.get(), z.get_mpz_t()));
      check(ppl_Linear_Expression_add_to_coefficient(le.get(), local[v], c.get()));
    }
    z = r.constant;
    check(ppl_assign_Coefficient_from_mpz_t(c.get(), z.get_mpz_t()));
    check(ppl_Linear_Expression_add_to_inhomogeneous(le.get(), c.get()));
    Ppl_constraint con;
    check(ppl_new_Constraint(
        con.out(), le.get(),
        r.equality ? PPL_CONSTRAINT_TYPE_EQUAL : PPL_CONSTRAINT_TYPE_GREATER_OR_EQUAL));
    check(ppl_Polyhedron_add_constraint(ph_.get(), con.get()));
  }

  bool is_empty() const {
    int rc = ppl_Polyhedron_is_empty(ph_.get());
    check(rc);
    return rc > 0;
  }

  // This polyhedron becomes the convex hull of itself and OTHER.
  void hull_with(const Polyhedron& other) {
    check(ppl_Polyhedron_poly_hull_assign(ph_.get(), other.ph_.get()));
  }

  void remove_dimensions(std::vector<ppl_dimension_type> dims) {
    if (dims.empty()) return;
    check(ppl_Polyhedron_remove_space_dimensions(ph_.get(), dims.data(), dims.size()));
  }

  // The minimal constraint system, its dimensions renamed back by GLOBAL.
  std::vector<Row> constraints(const std::vector<int>& global) const {
    ppl_const_Constraint_System_t cs = nullptr;
    check(ppl_Polyhedron_get_minimized_constraints(ph_.get(), &cs));
    Cs_iterator it, end;
    check(ppl_new_Constraint_System_const_iterator(it.out()));
    check(ppl_new_Constraint_System_const_iterator(end.out()));
    check(ppl_Constraint_System_begin(cs, it.get()));
    check(ppl_Constraint_System_end(cs, end.get()));
    Coefficient c;
    check(ppl_new_Coefficient(c.out()));
    mpz_class z;
    std::vector<Row> rows;
    while (true) {
      int at_end = ppl_Constraint_System_const_iterator_equal_test(it.get(), end.get());
      check(at_end);
      if (at_end) break;
      ppl_const_Constraint_t con = nullptr;
      check(ppl_Constraint_System_const_iterator_dereference(it.get(), &con));
      int type = ppl_Constraint_type(con);
      check(type);
      if (type != PPL_CONSTRAINT_TYPE_EQUAL && type != PPL_CONSTRAINT_TYPE_GREATER_OR_EQUAL)
        throw std::runtime_error("Fenlow.Polyhedra_error(\"strict constraint\")");
      Row r;
      r.equality = type == PPL_CONSTRAINT_TYPE_EQUAL;
      size_t dim = 0;
      check(ppl_Constraint_space_dimension(con, &dim));
      for (size_t d = 0; d < dim; ++d) {
        check(ppl_Constraint_coefficient(con, d, c.get()));
        check(ppl_Coefficient_to_mpz_t(c.get(), z.get_mpz_t()));
        if (z != 0) r.terms.emplace_back(global.at(d), z);
      }
      check(ppl_Constraint_inhomogeneous_term(con, c.get()));
      check(ppl_Coefficient_to_mpz_t(c.get(), z.get_mpz_t()));
      r.constant = z;
      rows.push_back(std::move(r));
      check(ppl_Constraint_System_const_iterator_increment(it.get()));
    }
    return rows;
  }

 private:
  Owned<ppl_Polyhedron_t, &ppl_delete_Polyhedron> ph_;
};

// ---- minimal form by linear programs -----------------------------------------

// An inequality a.x + b >= 0 over dense dimensions, with its numbers also
// as doubles, which only guide the choice of pivots.
struct Dense {
  std::vector<mpz_class> a;
  mpz_class b;
  std::vector<double> fa;
  double fb = 0;

  void set_doubles() {
    fa.resize(a.size());
    for (size_t d = 0; d < a.size(); ++d) fa[d] = a[d].get_d();
    fb = b.get_d();
  }
};

// DIVISOR * (the row's value at POINT / DIVISOR).
mpz_class scaled_value(const Dense& r, const std::vector<mpz_class>& point,
                       const mpz_class& divisor) {
  mpz_class v = r.b * divisor;
  for (size_t d = 0; d < r.a.size(); ++d)
    if (r.a[d] != 0) mpz_addmul(v.get_mpz_t(), r.a[d].get_mpz_t(), point[d].get_mpz_t());
  return v;
}

// Solves the square system M v = RHS exactly; false when M is singular.
bool solve_exactly(std::vector<std::vector<mpq_class>> m, std::vector<mpq_class> rhs,
                   std::vector<mpq_class>& v) {
  const size_t d = rhs.size();
  for (size_t c = 0; c < d; ++c) {
    size_t p = c;
    while (p < d && m[p][c] == 0) ++p;
    if (p == d) return false;
    std::swap(m[p], m[c]);
    std::swap(rhs[p], rhs[c]);
    for (size_t r = 0; r < d; ++r) {
      if (r == c || m[r][c] == 0) continue;
      const mpq_class f = m[r][c] / m[c][c];
      for (size_t k = c; k < d; ++k)
        if (m[c][k] != 0) m[r][k] -= f * m[c][k];
      rhs[r] -= f * rhs[c];
    }
  }
  v.resize(d);
  for (size_t c = 0; c < d; ++c) v[c] = rhs[c] / m[c][c];
  return true;
}

// The simplex method of minimize_row below in doubles: a basis (row indices,
// -1 - k for the unit column e_k) that is likely optimal, or none when the
// doubles lose their way. It only proposes; the basis is checked exactly.
bool float_basis(const std::vector<const Dense*>& rows, size_t objective,
                 std::vector<long>& basis) {
  const size_t d = rows[objective]->a.size();
  const std::vector<double>& o = rows[objective]->fa;
  size_t p = 0;
  while (rows[objective]->a[p] == 0) ++p;
  basis.assign(d, 0);
  for (size_t k = 0; k < d; ++k) basis[k] = -1 - static_cast<long>(k);
  basis[p] = static_cast<long>(objective);
  std::vector<std::vector<double>> inv(d, std::vector<double>(d, 0));
  for (size_t k = 0; k < d; ++k) inv[k][k] = 1;
  for (size_t k = 0; k < d; ++k) inv[p][k] = 0;
  inv[p][p] = 1 / o[p];
  for (size_t k = 0; k < d; ++k)
    if (k != p) inv[k][p] = -o[k] / o[p];
  std::vector<double> y(d, 0), pi(d), w(d);
  y[p] = 1;
  constexpr double eps = 1e-9;
  const size_t bland_after = 20 * d + 50;
  const size_t give_up = 200 * d + 500;
  for (size_t iteration = 0; iteration < give_up; ++iteration) {
    for (size_t i = 0; i < d; ++i) pi[i] = 0;
    for (size_t k = 0; k < d; ++k) {
      if (basis[k] < 0) continue;
      const double cost = rows[basis[k]]->fb;
      for (size_t i = 0; i < d; ++i) pi[i] += cost * inv[k][i];
    }
    size_t entering = rows.size();
    double best = 0;
    for (size_t j = 0; j < rows.size(); ++j) {
      const Dense& row = *rows[j];
      double r = row.fb, scale = std::abs(row.fb);
      for (size_t i = 0; i < d; ++i) {
        r -= pi[i] * row.fa[i];
        scale += std::abs(pi[i] * row.fa[i]);
      }
      if (r >= -eps * (1 + scale)) continue;
      if (iteration >= bland_after) {
        entering = j;
        break;
      }
      if (r < best) {
        best = r;
        entering = j;
      }
    }
    if (entering == rows.size()) return true;
    const Dense& col = *rows[entering];
    double wscale = 0;
    for (size_t k = 0; k < d; ++k) {
      w[k] = 0;
      for (size_t i = 0; i < d; ++i) w[k] += inv[k][i] * col.fa[i];
      wscale = std::max(wscale, std::abs(w[k]));
    }
    const double wtol = eps * (1 + wscale);
    size_t leaving = d;
    double ratio = 0;
    for (size_t k = 0; k < d; ++k) {
      if (basis[k] < 0) {
        if (std::abs(w[k]) <= wtol) continue;
        if (leaving == d || basis[leaving] >= 0) {
          leaving = k;
          ratio = 0;
        }
        continue;
      }
      if (leaving < d && basis[leaving] < 0) continue;
      if (w[k] <= wtol) continue;
      const double t = std::max(y[k], 0.0) / w[k];
      if (leaving == d || t < ratio || (t == ratio && basis[k] < basis[leaving])) {
        leaving = k;
        ratio = t;
      }
    }
    if (leaving == d) return false;
    for (size_t k = 0; k < d; ++k)
      if (k != leaving) y[k] -= ratio * w[k];
    y[leaving] = ratio;
    const double wl = w[leaving];
    for (size_t i = 0; i < d; ++i) inv[leaving][i] /= wl;
    for (size_t k = 0; k < d; ++k) {
      if (k == leaving || w[k] == 0) continue;
      const double f = w[k];
      for (size_t i = 0; i < d; ++i) inv[k][i] -= f * inv[leaving][i];
    }
    basis[leaving] = static_cast<long>(entering);
  }
  return false;
}

// Whether BASIS is an optimal basis of the program of minimize_row, checked
// exactly; then its minimum point is written as POINT / DIVISOR. The basic
// values y (B y = a_o) must be nonnegative, zero on the unit columns, and
// the multipliers pi (pi B = the basic costs) must leave every reduced cost
// b_j - pi.a_j nonnegative: -pi is then a point of every row where the
// objective is as small as the dual's value.
bool optimal_basis(const std::vector<const Dense*>& rows, size_t objective,
                   const std::vector<long>& basis, std::vector<mpz_class>& point,
                   mpz_class& divisor, std::vector<size_t>* positive) {
  const size_t d = basis.size();
  std::vector<std::vector<mpq_class>> columns(d, std::vector<mpq_class>(d, 0));  // B^T
  std::vector<mpq_class> costs(d, 0);
  for (size_t k = 0; k < d; ++k) {
    if (basis[k] < 0) {
      columns[k][-1 - basis[k]] = 1;
      continue;
    }
    const Dense& row = *rows[basis[k]];
    for (size_t i = 0; i < d; ++i) columns[k][i] = row.a[i];
    costs[k] = row.b;
  }
  std::vector<mpq_class> pi, y;
  if (!solve_exactly(columns, costs, pi)) return false;
  std::vector<std::vector<mpq_class>> b(d, std::vector<mpq_class>(d));
  for (size_t i = 0; i < d; ++i)
    for (size_t k = 0; k < d; ++k) b[i][k] = columns[k][i];
  std::vector<mpq_class> o(d);
  for (size_t i = 0; i < d; ++i) o[i] = rows[objective]->a[i];
  if (!solve_exactly(b, o, y)) return false;
  for (size_t k = 0; k < d; ++k)
    if (basis[k] < 0 ? y[k] != 0 : y[k] < 0) return false;
  divisor = 1;
  for (size_t i = 0; i < d; ++i)
    mpz_lcm(divisor.get_mpz_t(), divisor.get_mpz_t(), pi[i].get_den_mpz_t());
  point.resize(d);
  for (size_t i = 0; i < d; ++i) point[i] = -pi[i].get_num() * (divisor / pi[i].get_den());
  for (const Dense* row : rows)
    if (scaled_value(*row, point, divisor) < 0) return false;
  if (positive) {
    positive->clear();
    for (size_t k = 0; k < d; ++k)
      if (basis[k] >= 0 && y[k] > 0) positive->push_back(static_cast<size_t>(basis[k]));
  }
  return true;
}

// Minimises the linear part of ROWS[OBJECTIVE] over the points where every
// row of ROWS holds, and writes a minimum point as POINT / DIVISOR (DIVISOR
// > 0). The objective being one of the rows makes the program bounded.
//
// The program has few dimensions and many rows, so it is solved as its dual
// by the revised simplex method, exactly: maximise -b.y subject to
// sum y_j a_j = a_o and y >= 0, whose basis is a square matrix of the
// dimension's size. y = e_o is a feasible start; the basis is completed by
// unit columns held at zero, which leave it at the first pivot that would
// move them and never come back, so no first phase is needed. Pricing takes
// the most negative reduced cost, and after a while, against cycling on
// degenerate steps, the first negative one (Bland's rule). At the end the
// simplex multipliers, negated, are a minimum point. With GUIDED, the same
// method in doubles first proposes a basis; when it is optimal exactly, its
// point is the answer, and exact pivots are made only when it is not.
//
// With POSITIVE, the rows whose dual values are positive at the end are
// written to it: the objective is the sum of those rows with these factors,
// plus a constant.
//
// False when the rows have no common point (the dual is unbounded).
bool minimize_row(const std::vector<const Dense*>& rows, size_t objective, bool guided,
                  std::vector<mpz_class>& point, mpz_class& divisor,
                  std::vector<size_t>* positive = nullptr) {
  std::vector<long> proposed;
  if (guided && float_basis(rows, objective, proposed) &&
      optimal_basis(rows, objective, proposed, point, divisor, positive))
    return true;
  const size_t d = rows[objective]->a.size();
  const std::vector<mpz_class>& o = rows[objective]->a;
  // basis[k] is a row index, or -1 - k for the unit column e_k.
  std::vector<long> basis(d);
  size_t p = 0;
  while (o[p] == 0) ++p;
  for (size_t k = 0; k < d; ++k) basis[k] = -1 - static_cast<long>(k);
  basis[p] = static_cast<long>(objective);
  // inverse of the basis matrix: the identity with column p replaced by o.
  std::vector<std::vector<mpq_class>> inv(d, std::vector<mpq_class>(d, 0));
  for (size_t k = 0; k < d; ++k) inv[k][k] = 1;
  for (size_t k = 0; k < d; ++k) inv[p][k] = 0;
  inv[p][p] = mpq_class(1) / mpq_class(o[p]);
  for (size_t k = 0; k < d; ++k)
    if (k != p) inv[k][p] = -mpq_class(o[k]) / mpq_class(o[p]);
  std::vector<mpq_class> y(d, 0);  // basic values
  y[p] = 1;

  std::vector<mpq_class> pi(d), w(d);
  std::vector<mpz_class> pz(d);
  std::vector<double> fpi(d);
  mpz_class den, r, best;
  const size_t bland_after = 20 * d + 50;
  for (size_t iteration = 0;; ++iteration) {
    // pi = c_B inv, the costs of the basic columns being b (0 for units).
    for (size_t i = 0; i < d; ++i) pi[i] = 0;
    for (size_t k = 0; k < d; ++k) {
      if (basis[k] < 0) continue;
      const mpz_class& cost = rows[basis[k]]->b;
      if (cost == 0) continue;
      for (size_t i = 0; i < d; ++i)
        if (inv[k][i] != 0) pi[i] += cost * inv[k][i];
    }
    den = 1;
    for (size_t i = 0; i < d; ++i) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), pi[i].get_den_mpz_t());
    for (size_t i = 0; i < d; ++i) pz[i] = pi[i].get_num() * (den / pi[i].get_den());
    // Entering column: reduced cost b_j - pi.a_j < 0, scaled by den. The
    // most negative one by doubles, if it is negative exactly; else the
    // exact choice.
    auto reduced_cost = [&](const Dense& row) {
      r = row.b * den;
      for (size_t i = 0; i < d; ++i)
        if (row.a[i] != 0 && pz[i] != 0)
          mpz_submul(r.get_mpz_t(), pz[i].get_mpz_t(), row.a[i].get_mpz_t());
    };
    size_t entering = rows.size();
    if (iteration < bland_after) {
      for (size_t i = 0; i < d; ++i) fpi[i] = pi[i].get_d();
      double fbest = 0;
      for (size_t j = 0; j < rows.size(); ++j) {
        const Dense& row = *rows[j];
        double fr = row.fb;
        for (size_t i = 0; i < d; ++i) fr -= fpi[i] * row.fa[i];
        if (fr < fbest) {
          fbest = fr;
          entering = j;
        }
      }
      if (entering < rows.size()) {
        reduced_cost(*rows[entering]);
        if (r >= 0) entering = rows.size();
      }
    }
    if (entering == rows.size()) {
      for (size_t j = 0; j < rows.size(); ++j) {
        reduced_cost(*rows[j]);
        if (r >= 0) continue;
        if (entering == rows.size() || (iteration < bland_after && r < best)) {
          entering = j;
          best = r;
          if (iteration >= bland_after) break;
        }
      }
    }
    if (entering == rows.size()) {
      point.resize(d);
      for (size_t i = 0; i < d; ++i) point[i] = -pz[i];
      divisor = den;
      if (positive) {
        positive->clear();
        for (size_t k = 0; k < d; ++k)
          if (basis[k] >= 0 && y[k] > 0) positive->push_back(static_cast<size_t>(basis[k]));
      }
      return true;
    }
    const Dense& col = *rows[entering];
    for (size_t k = 0; k < d; ++k) {
      w[k] = 0;
      for (size_t i = 0; i < d; ++i)
        if (col.a[i] != 0 && inv[k][i] != 0) w[k] += inv[k][i] * col.a[i];
    }
    // Leaving position: a unit column that would move, else the smallest
    // ratio, ties to the smallest row index.
    size_t leaving = d;
    mpq_class ratio;
    for (size_t k = 0; k < d; ++k) {
      if (basis[k] < 0) {
        if (w[k] == 0) continue;
        if (leaving == d || basis[leaving] >= 0 || basis[k] > basis[leaving]) {
          leaving = k;
          ratio = 0;
        }
        continue;
      }
      if (leaving < d && basis[leaving] < 0) continue;
      if (w[k] <= 0) continue;
      mpq_class t = y[k] / w[k];
      if (leaving == d || t < ratio || (t == ratio && basis[k] < basis[leaving])) {
        leaving = k;
        ratio = t;
      }
    }
    if (leaving == d) return false;
    // Pivot.
    for (size_t k = 0; k < d; ++k)
      if (k != leaving && w[k] != 0) y[k] -= ratio * w[k];
    y[leaving] = ratio;
    const mpq_class wl = w[leaving];
    for (size_t i = 0; i < d; ++i) inv[leaving][i] /= wl;
    for (size_t k = 0; k < d; ++k) {
      if (k == leaving || w[k] == 0) continue;
      const mpq_class f = w[k];
      for (size_t i = 0; i < d; ++i)
        if (inv[leaving][i] != 0) inv[k][i] -= f * inv[leaving][i];
    }
    basis[leaving] = static_cast<long>(entering);
  }
}

// Whether the rows of PROGRAM, the last of which is ROW relaxed by 1, imply
// ROW; if not, a point where ROW fails is written as POINT / DIVISOR. The
// basis that the doubles propose is checked first, by halves: its dual
// values y (B y = a) nonnegative prove ROW implied when b minus the sum of
// y times the rows' constants is not negative; otherwise its point may
// already break ROW and keep to the others. Only when neither holds is the
// program solved exactly.
bool implied_by(const std::vector<const Dense*>& program, const Dense& row, bool guided,
                std::vector<mpz_class>& point, mpz_class& divisor) {
  const size_t o = program.size() - 1;
  const size_t d = row.a.size();
  std::vector<long> basis;
  if (guided && float_basis(program, o, basis)) {
    std::vector<std::vector<mpq_class>> b(d, std::vector<mpq_class>(d, 0));  // B
    for (size_t k = 0; k < d; ++k) {
      if (basis[k] < 0) {
        b[-1 - basis[k]][k] = 1;
        continue;
      }
      for (size_t i = 0; i < d; ++i) b[i][k] = program[basis[k]]->a[i];
    }
    std::vector<mpq_class> a(d), y;
    for (size_t i = 0; i < d; ++i) a[i] = row.a[i];
    if (solve_exactly(b, a, y)) {
      bool dual_feasible = true;
      mpq_class bound = row.b;
      for (size_t k = 0; k < d && dual_feasible; ++k) {
        if (basis[k] < 0)
          dual_feasible = y[k] == 0;
        else if (y[k] < 0)
          dual_feasible = false;
        else
          bound -= y[k] * program[basis[k]]->b;
      }
      if (dual_feasible && bound >= 0) return true;
      // The basis's point: pi B = the basic costs, the point -pi.
      std::vector<std::vector<mpq_class>> bt(d, std::vector<mpq_class>(d));
      std::vector<mpq_class> costs(d, 0), pi;
      for (size_t k = 0; k < d; ++k) {
        for (size_t i = 0; i < d; ++i) bt[k][i] = b[i][k];
        if (basis[k] >= 0) costs[k] = program[basis[k]]->b;
      }
      if (solve_exactly(bt, costs, pi)) {
        divisor = 1;
        for (size_t i = 0; i < d; ++i)
          mpz_lcm(divisor.get_mpz_t(), divisor.get_mpz_t(), pi[i].get_den_mpz_t());
        point.resize(d);
        for (size_t i = 0; i < d; ++i) point[i] = -pi[i].get_num() * (divisor / pi[i].get_den());
        // The point must keep to the other rows: the segment to it must
        // cross none of the facets found.
        bool keeps = scaled_value(row, point, divisor) < 0;
        for (size_t k = 0; k < o && keeps; ++k)
          keeps = scaled_value(*program[k], point, divisor) >= 0;
        if (keeps) return false;
      }
    }
  }
  if (!minimize_row(program, o, false, point, divisor))
    throw std::runtime_error("Fenlow.Polyhedra_error(\"no point\")");
  return scaled_value(row, point, divisor) >= 0;
}

enum class Minimized { done, empty };

// What a caller of minimize_by_programs may learn beyond the minimal form.
struct Provenance {
  bool stop_if_flat = false;   // at an implied equality, stop and say so
  bool interior_only = false;  // stop once an interior point is found
  bool flat = false;
  std::vector<size_t> implied;  // when flat: rows given that are implied equalities
  // For each facet written, after the equalities: the indices of the rows
  // given that, rewritten without the pivots, are that very facet.
  std::vector<std::vector<size_t>> origins;
};

// The minimal form of a conjunction of rows without generators, by linear
// programs: the equalities reduced to independent ones, the inequalities
// rewritten without their pivot variables, the tightest of parallel ones,
// and of these the facets, found by Clarkson's method: an inequality that
// the facets found so far imply goes; otherwise the program's point that
// violates it lies outside, and the first inequality that the segment from
// an interior point to it crosses is a facet. The linear programs are over
// the facets found and one more row, so their size is the result's, not the
// input's. The inequalities are read over the rationals, like the
// generators read them; the result is the same polyhedron in the same form
// up to the choice of equalities, which the caller makes.
//
// Implied equalities are found by the linear program that looks for an
// interior point. `empty` when there is no rational solution.
Minimized minimize_by_programs(const std::vector<const Row*>& rows, bool guided,
                               std::vector<Row>& out, Provenance* provenance = nullptr) {
  const size_t out_start = out.size();
  // Equalities, by Gauss-Jordan elimination: each pivot occurs in its own
  // row only, with the coefficient 1.
  std::vector<std::pair<int, Qrow>> pivots;
  auto drop_zeros = [](Qrow& q) {
    std::erase_if(q.coeffs, [](const auto& t) { return t.second == 0; });
  };
  auto reduce = [&](Qrow& q) {
    for (const auto& [p, pr] : pivots) {
      auto it = q.coeffs.find(p);
      if (it == q.coeffs.end() || it->second == 0) continue;
      const mpq_class factor = it->second;
      subtract(q, pr, factor);
    }
    drop_zeros(q);
  };
  for (const Row* r : rows) {
    if (!r->equality) continue;
    Qrow q = rational_row(*r);
    reduce(q);
    if (q.coeffs.empty()) {
      if (q.constant != 0) return Minimized::empty;
      continue;
    }
    const int p = q.coeffs.begin()->first;
    const mpq_class a = q.coeffs.begin()->second;
    for (auto& [v, c] : q.coeffs) c /= a;
    q.constant /= a;
    for (auto& [other, pr] : pivots) {
      auto it = pr.coeffs.find(p);
      if (it == pr.coeffs.end() || it->second == 0) continue;
      const mpq_class factor = it->second;
      subtract(pr, q, factor);
      drop_zeros(pr);
    }
    pivots.emplace_back(p, std::move(q));
  }
  // The pivots' rows with integers, to substitute into the inequalities
  // (each multiplied by a positive number only).
  std::vector<std::pair<int, Row>> integer_pivots;
  for (const auto& [p, pr] : pivots) integer_pivots.emplace_back(p, integer_row(pr));

  // Inequalities without the pivots; of parallel ones (the same terms up to
  // a positive factor) the tightest.
  struct Candidate {
    Row row;
    std::vector<std::pair<int, mpz_class>> direction;  // the terms over their gcd
    mpq_class bound;                                   // the constant over it
    std::vector<size_t> origins;
  };
  std::vector<Candidate> cands;
  for (size_t index = 0; index < rows.size(); ++index) {
    const Row* r = rows[index];
    if (r->equality) continue;
    Row ir = *r;
    for (const auto& [p, e] : integer_pivots)
      if (coefficient_of(ir, p)) ir = substitute(ir, p, e, *coefficient_of(e, p));
    if (ir.terms.empty()) {
      if (ir.constant < 0) return Minimized::empty;
      continue;
    }
    mpz_class g = 0;
    for (const auto& [v, a] : ir.terms) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), a.get_mpz_t());
    Candidate c{ir, ir.terms, mpq_class(ir.constant, g), {index}};
    c.bound.canonicalize();
    for (auto& [v, a] : c.direction) mpz_divexact(a.get_mpz_t(), a.get_mpz_t(), g.get_mpz_t());
    cands.push_back(std::move(c));
  }
  std::sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    return a.direction != b.direction ? a.direction < b.direction : a.bound < b.bound;
  });
  {
    std::vector<Candidate> tightest;
    for (Candidate& c : cands) {
      if (!tightest.empty() && tightest.back().direction == c.direction) {
        if (tightest.back().bound == c.bound)
          tightest.back().origins.insert(tightest.back().origins.end(), c.origins.begin(),
                                         c.origins.end());
        continue;
      }
      tightest.push_back(std::move(c));
    }
    cands = std::move(tightest);
  }

  for (const auto& [p, pr] : pivots) out.push_back(integer_row(pr));
  if (cands.empty()) return Minimized::done;

  // The inequalities over dense local dimensions.
  std::vector<int> global;
  for (const Candidate& c : cands)
    for (const auto& [v, a] : c.row.terms) global.push_back(v);
  std::sort(global.begin(), global.end());
  global.erase(std::unique(global.begin(), global.end()), global.end());
  const size_t dim = global.size();
  std::vector<Row> ineqs;
  for (const Candidate& c : cands) {
    Row r = c.row;
    for (auto& [v, a] : r.terms)
      v = static_cast<int>(std::lower_bound(global.begin(), global.end(), v) - global.begin());
    ineqs.push_back(std::move(r));
  }
  const size_t n = ineqs.size();

  // An interior point: the largest t <= 1 with every row at least t there.
  // None with t > 0 means an implied equality, or nothing when t < 0.
  std::vector<Dense> dense(n);
  for (size_t i = 0; i < n; ++i) {
    dense[i].a.assign(dim, 0);
    for (const auto& [v, a] : ineqs[i].terms) dense[i].a[v] = a;
    dense[i].b = ineqs[i].constant;
    dense[i].set_doubles();
  }
  std::vector<mpz_class> z;
  mpz_class zd;
  {
    std::vector<Dense> with_t(n + 1);
    std::vector<const Dense*> all;
    for (size_t i = 0; i < n; ++i) {
      with_t[i] = dense[i];
      with_t[i].a.push_back(-1);
      with_t[i].set_doubles();
      all.push_back(&with_t[i]);
    }
    with_t[n].a.assign(dim + 1, 0);
    with_t[n].a[dim] = -1;
    with_t[n].b = 1;
    with_t[n].set_doubles();
    all.push_back(&with_t[n]);
    std::vector<size_t> tight;
    if (!minimize_row(all, n, guided, z, zd, &tight))
      throw std::runtime_error("Fenlow.Polyhedra_error(\"no interior point\")");
    if (z[dim] < 0) return Minimized::empty;
    if (z[dim] == 0) {
      // At t = 0 the rows with positive dual values sum, with them as
      // factors, to a constant, which is 0 since they all hold somewhere:
      // each of them is 0 wherever all hold, an implied equality. With them
      // as equalities the rest is minimised again; each round adds at least
      // one equality, so the rounds end.
      if (provenance && provenance->stop_if_flat) {
        provenance->flat = true;
        for (size_t j : tight)
          if (j < n)
            provenance->implied.insert(provenance->implied.end(), cands[j].origins.begin(),
                                       cands[j].origins.end());
        out.resize(out_start);
        return Minimized::done;
      }
      std::vector<Row> next(out.begin() + static_cast<std::ptrdiff_t>(out_start), out.end());
      const size_t equalities = next.size();
      out.resize(out_start);
      std::vector<bool> promoted(n, false);
      for (size_t j : tight)
        if (j < n) promoted[j] = true;
      for (size_t i = 0; i < n; ++i) {
        next.push_back(cands[i].row);
        next.back().equality = promoted[i];
      }
      std::vector<const Row*> pointers;
      for (const Row& r : next) pointers.push_back(&r);
      if (!provenance) return minimize_by_programs(pointers, guided, out);
      Provenance inner;
      const Minimized m = minimize_by_programs(pointers, guided, out, &inner);
      for (const std::vector<size_t>& o : inner.origins) {
        provenance->origins.emplace_back();
        for (size_t k : o)
          for (size_t origin : cands[k - equalities].origins)
            provenance->origins.back().push_back(origin);
      }
      return m;
    }
    z.pop_back();
  }
  if (provenance && provenance->interior_only) return Minimized::done;
  std::vector<mpz_class> u(n);  // zd * the rows at the interior point, all positive
  for (size_t i = 0; i < n; ++i) u[i] = scaled_value(dense[i], z, zd);

  enum State : char { open, facet, implied };
  std::vector<State> state(n, open);
  std::vector<const Dense*> program;  // the facets found, then the relaxed row
  std::vector<mpz_class> x, c(n);
  mpz_class xd;
  for (size_t h = 0; h < n;) {
    if (state[h] != open) {
      ++h;
      continue;
    }
    Dense relaxed = dense[h];
    relaxed.b += 1;
    relaxed.fb += 1;
    program.push_back(&relaxed);
    const bool is_implied = implied_by(program, dense[h], guided, x, xd);
    program.pop_back();
    if (is_implied) {
      state[h] = implied;
      ++h;
      continue;
    }
    // The first row that the segment from z to x crosses. Ties are broken as
    // for z moved by an infinitely small step along the first dimension,
    // then the second, ...: the values at z of two rows only tie on all of
    // them when the rows are the same, and the rows are all different.
    size_t first = n;
    for (size_t i = 0; i < n; ++i) {
      if (state[i] == implied) continue;
      c[i] = scaled_value(dense[i], x, xd);
      if (c[i] >= 0) continue;
      if (first == n) {
        first = i;
        continue;
      }
      // i before first when u[i] * c[first] > u[first] * c[i].
      int cmp = ::cmp(u[i] * c[first], u[first] * c[i]);
      for (size_t k = 0; cmp == 0 && k < dim; ++k)
        cmp = ::cmp(dense[i].a[k] * c[first], dense[first].a[k] * c[i]);
      if (cmp > 0) first = i;
    }
    // The point keeps to the facets found and breaks h, so the row crossed
    // first is a new one; anything else would be a fault of the programs,
    // which must not turn into an endless loop.
    if (first == n || state[first] != open)
      throw std::runtime_error("Fenlow.Polyhedra_error(\"no new facet\")");
    state[first] = facet;
    program.push_back(&dense[first]);
    if (first == h) ++h;
  }

  for (size_t i = 0; i < n; ++i) {
    if (state[i] != facet) continue;
    if (provenance) provenance->origins.push_back(cands[i].origins);
    Row r = std::move(ineqs[i]);
    for (auto& [v, a] : r.terms) v = global[v];
    out.push_back(std::move(r));
  }
  return Minimized::done;
}

enum class Ridges { done, empty, flat };

// Eliminates X, the one eliminated variable left, when it has too many
// lower and upper bounds to pair them all. A facet of the projection is
// either a row without X or the pair of a lower and an upper bound whose
// facets meet in a ridge (a face of one dimension less): such a ridge is a
// facet of the face where the upper bound is tight. So for each upper bound
// the face is minimised, and each lower bound that is a facet of it is
// paired with it; the rows without X and these pairs, all implied by the
// rows, make the projection. That needs the polyhedron to have an interior
// point within its equalities (else two facets could lie in one
// hyperplane): `flat` when it has none, with ROWS as they were and IMPLIED
// the indices of rows that are implied equalities; `empty` when the rows
// have no common point.

Ridges eliminate_by_ridges(std::vector<Row>& rows, int x, bool guided,
                           std::vector<size_t>& implied) {
  std::vector<const Row*> all;
  for (const Row& r : rows) all.push_back(&r);
  {
    std::vector<Row> scratch;
    Provenance p;
    p.stop_if_flat = true;
    p.interior_only = true;
    if (minimize_by_programs(all, guided, scratch, &p) == Minimized::empty) return Ridges::empty;
    if (p.flat) {
      implied = std::move(p.implied);
      return Ridges::flat;
    }
  }
  std::vector<Row> result;
  for (const Row& r : rows)
    if (!coefficient_of(r, x)) result.push_back(r);
  for (size_t j = 0; j < rows.size(); ++j) {
    const mpz_class* uj = coefficient_of(rows[j], x);
    if (!uj || *uj > 0) continue;
    Row tight = rows[j];
    tight.equality = true;
    all[j] = &tight;
    std::vector<Row> scratch;
    Provenance p;
    p.stop_if_flat = true;
    const Minimized m = minimize_by_programs(all, guided, scratch, &p);
    all[j] = &rows[j];
    if (m == Minimized::empty || p.flat) continue;  // not a facet
    for (const std::vector<size_t>& origins : p.origins)
      for (size_t i : origins) {
        const mpz_class* li = coefficient_of(rows[i], x);
        if (!li || *li < 0) continue;
        const mpz_class b = -*uj;
        mpz_class g;
        mpz_gcd(g.get_mpz_t(), li->get_mpz_t(), b.get_mpz_t());
        result.push_back(combine(b / g, rows[i], *li / g, rows[j]));
      }
  }
  std::sort(result.begin(), result.end(), row_less);
  result.erase(std::unique(result.begin(), result.end()), result.end());
  rows = std::move(result);
  return Ridges::done;
}

// ---- independent blocks ------------------------------------------------------

// Constraints that share no variable, directly or through others, are
// projected one block at a time: the polyhedron is the product of the
// blocks', and a block stays small when the formula has many unrelated
// variables (a box over n variables would otherwise have 2^n vertices).
struct Block {
  std::vector<int> vars;  // ascending
  std::vector<const Row*> rows;
  std::vector<const Diseq*> diseqs;
};

class Union_find {
 public:
  explicit Union_find(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int find(int v) {
    while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
    return v;
  }
  void unite(int a, int b) { parent_[find(a)] = find(b); }

 private:
  std::vector<int> parent_;
};

// Projects one block; false when it is unsatisfiable. LOCAL is scratch space
// with one entry per variable.
bool project_block(const Block& b, const std::vector<bool>& eliminated, std::vector<int>& local,
                   const Tuning& tuning, std::vector<Row>& out) {
  if (b.diseqs.empty() && b.rows.size() >= tuning.programs_from &&
      std::none_of(b.vars.begin(), b.vars.end(), [&](int v) { return eliminated[v]; })) {
    std::vector<Row> rows;
    switch (minimize_by_programs(b.rows, tuning.guided, rows)) {
      case Minimized::empty:
        return false;
      case Minimized::done:
        for (Row& r : rows) {
          normalize(r);
          out.push_back(std::move(r));
        }
        return true;
    }
  }
  for (size_t i = 0; i < b.vars.size(); ++i) local[b.vars[i]] = static_cast<int>(i);
  Polyhedron p(b.vars.size());
  for (const Row* r : b.rows) p.add(*r, local);
  for (const Diseq* d : b.diseqs) {
    Polyhedron above(p);
    p.add(d->below, local);
    above.add(d->above, local);
    p.hull_with(above);
  }
  if (p.is_empty()) return false;
  std::vector<ppl_dimension_type> gone;
  std::vector<int> global;
  for (size_t i = 0; i < b.vars.size(); ++i) {
    if (eliminated[b.vars[i]])
      gone.push_back(i);
    else
      global.push_back(b.vars[i]);
  }
  p.remove_dimensions(gone);
  for (Row& r : p.constraints(global)) {
    normalize(r);
    out.push_back(std::move(r));
  }
  return true;
}

// ---- the whole projection ---------------------------------------------------

struct System {
  std::vector<Row> rows;
  std::vector<Diseq> diseqs;
};

// The request's constraints as integer rows; false when a constant one fails.
bool to_system(const Request& request, System& s) {
  for (const Constraint& c : request.constraints) {
    if (c.expr.is_constant()) {  // decided at once
      const mpq_class& k = c.expr.constant;
      bool holds = c.rel == Relation::Eq     ? k == 0
                   : c.rel == Relation::Leq  ? k <= 0
                   : c.rel == Relation::Less ? k < 0
                                             : k != 0;
      if (!holds) return false;
      continue;
    }
    switch (c.rel) {
      case Relation::Eq:
        s.rows.push_back(integer_row(c.expr, 1, 0, true));
        break;
      case Relation::Leq:
        s.rows.push_back(integer_row(c.expr, -1, 0, false));
        break;
      case Relation::Less:
        s.rows.push_back(integer_row(c.expr, -1, -1, false));
        break;
      case Relation::Neq:
        s.diseqs.push_back({integer_row(c.expr, -1, -1, false), integer_row(c.expr, 1, -1, false)});
        break;
    }
  }
  return true;
}

// The projection of the system through the polyhedra library, one block of
// related variables at a time, in its canonical form: the minimal
// constraints, the equalities chosen as above, sorted.
Projection by_generators(const System& s, const Request& request, const Tuning& tuning) {
  const Projection unsat{true, {}};
  const size_t n = request.names.size();
  Union_find uf(n);
  auto unite_terms = [&](const Row& r) {
    for (const auto& [v, a] : r.terms) uf.unite(r.terms.front().first, v);
  };
  std::vector<bool> used(n, false);
  for (const Row& r : s.rows) unite_terms(r);
  for (const Diseq& d : s.diseqs) unite_terms(d.below);
  for (const Row& r : s.rows)
    for (const auto& [v, a] : r.terms) used[v] = true;
  for (const Diseq& d : s.diseqs)
    for (const auto& [v, a] : d.below.terms) used[v] = true;

  std::vector<int> block_of(n, -1);
  std::vector<Block> blocks;
  for (size_t v = 0; v < n; ++v) {
    if (!used[v]) continue;
    int root = uf.find(static_cast<int>(v));
    if (block_of[root] < 0) {
      block_of[root] = static_cast<int>(blocks.size());
      blocks.emplace_back();
    }
    blocks[block_of[root]].vars.push_back(static_cast<int>(v));
  }
  for (const Row& r : s.rows) blocks[block_of[uf.find(r.terms.front().first)]].rows.push_back(&r);
  for (const Diseq& d : s.diseqs)
    blocks[block_of[uf.find(d.below.terms.front().first)]].diseqs.push_back(&d);

  ensure_initialized();
  Projection result;
  std::vector<int> local(n);
  for (const Block& b : blocks)
    if (!project_block(b, request.eliminated, local, tuning, result.constraints)) return unsat;
  choose_equalities(result.constraints, request.names);
  std::sort(result.constraints.begin(), result.constraints.end(), row_less);
  return result;
}

}  // namespace

Projection project(const Request& request, const Tuning& tuning) {
  System s;
  if (!to_system(request, s) ||
      !eliminate_directly(s.rows, s.diseqs, request.eliminated, tuning.last_pairs))
    return {true, {}};
  // One variable left, with too many bounds to pair: by the ridges. Implied
  // equalities found on the way are written as such and the plain steps
  // taken again (they may fix the variable); each such round makes at least
  // one more equality.
  for (size_t round = 0; s.diseqs.empty() && s.rows.size() >= tuning.programs_from; ++round) {
    std::vector<int> left;
    for (const Row& r : s.rows)
      for (const auto& [v, a] : r.terms)
        if (request.eliminated[v]) left.push_back(v);
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    if (left.size() != 1 || round > s.rows.size()) break;
    std::vector<size_t> implied;
    const Ridges r = eliminate_by_ridges(s.rows, left.front(), tuning.guided, implied);
    if (r == Ridges::empty) return {true, {}};
    if (r == Ridges::done || implied.empty()) break;
    for (size_t i : implied) {
      s.rows[i].equality = true;
      normalize(s.rows[i]);
    }
    if (!eliminate_directly(s.rows, s.diseqs, request.eliminated, tuning.last_pairs))
      return {true, {}};
  }
  return by_generators(s, request, tuning);
}

Projection project_by_generators(const Request& request) {
  System s;
  if (!to_system(request, s)) return {true, {}};
  Tuning generators_only;
  generators_only.programs_from = std::numeric_limits<size_t>::max();
  return by_generators(s, request, generators_only);
}

}  // namespace Fenlow
