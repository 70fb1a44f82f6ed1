#include "fenlow/projection.hpp"

#include <algorithm>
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
//   eliminated by Fourier-Motzkin when that stays small (kFmGrowth).
// Each step is exact over the rationals. A dropped or combined variable is
// in no disequality, and a substituted one is an affine function of the
// others on the whole polyhedron, so each step commutes with the hulls that
// the disequalities contribute: the polyhedra library then makes of the rest
// the same polyhedron as of the whole system. False when the system is found
// unsatisfiable.
bool eliminate_directly(std::vector<Row>& rows, std::vector<Diseq>& diseqs,
                        const std::vector<bool>& eliminated) {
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
                   std::vector<Row>& out) {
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
Projection by_generators(const System& s, const Request& request) {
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
    if (!project_block(b, request.eliminated, local, result.constraints)) return unsat;
  choose_equalities(result.constraints, request.names);
  std::sort(result.constraints.begin(), result.constraints.end(), row_less);
  return result;
}

}  // namespace

Projection project(const Request& request) {
  System s;
  if (!to_system(request, s) || !eliminate_directly(s.rows, s.diseqs, request.eliminated))
    return {true, {}};
  return by_generators(s, request);
}

Projection project_by_generators(const Request& request) {
  System s;
  if (!to_system(request, s)) return {true, {}};
  return by_generators(s, request);
}

}  // namespace Fenlow
