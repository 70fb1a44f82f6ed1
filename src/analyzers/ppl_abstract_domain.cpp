#include "analyzers/ppl_abstract_domain.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "analyzers/ppl_internal.hpp"
#include "analyzers/pplized_system.hpp"
#include "support/module_state.hpp"

// The library's octagons keep their bounds in a matrix and know whether it
// is closed; neither is offered outside, but an octagon grants both to the
// octagons of every other coefficient type, of which this specialisation
// for a type of ours is one. Our closure and our meet with constraints that
// are not octagonal work on that matrix.
namespace PplAbstractDomain {
struct octagon_access_tag {};
}  // namespace PplAbstractDomain

template <>
class Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag> {
  using N = Octagon::N;

 public:
  // x, strongly closed and not empty, met with cs, as the tightest octagon
  // that holds the meet (strongly closed), or empty: the octagon that the
  // library takes, one linear program per bound, from the polyhedron of x
  // and cs, at a fraction of the cost.
  //
  // The variables of cs and those that x relates to them, directly or
  // through others, form a block S; every other bound of x that involves a
  // variable of S is what the unary bounds of its two variables give, so x
  // is the product of its projection on S (the submatrix, x being closed)
  // and its projection on the rest, and so is the meet, cs naming S only.
  // The linear programs therefore run over the projection on S alone; the
  // bounds within the rest stay, and those between S and the rest follow
  // from the new unary bounds.
  //
  // When the caller knows that the meet leaves the projection on the
  // dimensions below kept as it is (cs gives each dimension from kept on as
  // a function of those below), the bounds among those are not solved for.
  static void meet_tightest(Octagon& x, const Constraint_System& cs, dimension_type kept);

  // Closes x strongly, as the library's closure does, which any operation
  // that needs it would run next, and marks it so. The closure is shortest
  // paths followed by one strengthening step; its sums and halves are exact
  // in integers once the bounds are scaled by twice the lcm of their
  // denominators, so when the scaled bounds are small enough for a machine
  // word, it runs there, on a dense matrix, and the closed matrix (the
  // tightest bounds, which do not depend on the method) is written back.
  // Otherwise the library closes x over its rationals.
  static void close(const Octagon& x);

  // The image of a through a mirror relation's part over n + k dimensions
  // (a over the first n of them): the meet of both, closed, then projected
  // and renamed by to (dimension s of the meet becomes to[s], or goes when
  // to[s] is not_a_dimension()), all in scaled integers as in close, the
  // projection of a closed octagon being its submatrix. False, with result
  // unset, when the bounds do not fit a machine word.
  static bool mirror_image(const scaled_octagon& a, const scaled_octagon& part,
                           const std::vector<dimension_type>& to, Octagon& result);
  // The bounds of x, closed here first, as integers.
  static scaled_octagon scaled(const Octagon& x);

 private:
  // Twice the lcm of the denominators of the finite bounds of xs; false
  // when it does not fit a machine word.
  static bool scale_of(std::initializer_list<const Octagon*> xs, mpz_class& scale);
  // Meets d, a dense matrix of that many rows, with x's bounds scaled by
  // scale; false when one is too large for the closure's sums.
  static bool read_scaled(const Octagon& x, const mpz_class& scale, dimension_type rows,
                          std::vector<std::int64_t>& d);
  // Closes d strongly; false when no point satisfies it.
  static bool close_scaled(std::vector<std::int64_t>& d, dimension_type rows);
  // m := v / scale.
  static void set_scaled(N& m, std::int64_t v, const mpz_class& scale);

  // Whether the bound of x's entry (i, j), v_j - v_i <= m with v_2k = x_k and
  // v_2k+1 = -x_k, is tighter than the unary bounds of its variables make it
  // (x strongly closed: it is never looser).
  static bool says_more(const Octagon& x, dimension_type i, dimension_type j);
  // Entry (i, j) as the unary bounds of its two variables make it.
  static void set_from_unary(Octagon& x, dimension_type i, dimension_type j);
};

bool Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::says_more(
    const Octagon& x, dimension_type i, dimension_type j) {
  const N& m = x.matrix_at(i, j);
  if (is_plus_infinity(m)) return false;
  const N& lo = x.matrix_at(i, i ^ 1);  // -2 v_i <= lo
  const N& hi = x.matrix_at(j ^ 1, j);  // 2 v_j <= hi
  if (is_plus_infinity(lo) || is_plus_infinity(hi)) return true;
  return 2 * raw_value(m) < raw_value(lo) + raw_value(hi);
}

void Parma_Polyhedra_Library::Octagonal_Shape<
    PplAbstractDomain::octagon_access_tag>::set_from_unary(Octagon& x, dimension_type i,
                                                           dimension_type j) {
  const N& lo = x.matrix_at(i, i ^ 1);
  const N& hi = x.matrix_at(j ^ 1, j);
  N& m = x.matrix_at(i, j);
  if (is_plus_infinity(lo) || is_plus_infinity(hi)) {
    assign_r(m, PLUS_INFINITY, ROUND_NOT_NEEDED);
    return;
  }
  const mpq_class half = (raw_value(lo) + raw_value(hi)) / 2;
  assign_r(m, half, ROUND_NOT_NEEDED);
}

namespace {

// Scaled bounds: kInfinity stands for no bound. A shortest path has fewer
// than rows steps, a sum in the closure two paths: scaled bounds below
// 2^56 / rows keep every finite sum below 2^57, far under kInfinity, and
// every sum that takes an infinite step above kInfinity / 2.
constexpr std::int64_t kInfinity = std::int64_t{1} << 61;
constexpr std::int64_t kInfinite = kInfinity / 2;  // from here on, no bound

}  // namespace

bool Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::scale_of(
    std::initializer_list<const Octagon*> xs, mpz_class& scale) {
  mpz_class den = 1;
  for (const Octagon* x : xs)
    for (dimension_type i = 0; i < 2 * x->space_dim; ++i)
      for (dimension_type j = 0; j < x->matrix.row_size(i); ++j) {
        const N& m = x->matrix[i][j];
        if (i != j && !is_plus_infinity(m))
          mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), raw_value(m).get_den_mpz_t());
      }
  scale = 2 * den;
  return scale.fits_slong_p();
}

bool Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::read_scaled(
    const Octagon& x, const mpz_class& scale, dimension_type rows, std::vector<std::int64_t>& d) {
  const mpz_class bound = (mpz_class(1) << 56) / mpz_class(static_cast<unsigned long>(rows));
  mpz_class scaled;
  for (dimension_type i = 0; i < 2 * x.space_dim; ++i)
    for (dimension_type j = 0; j < x.matrix.row_size(i); ++j) {
      const N& m = x.matrix[i][j];
      if (i == j || is_plus_infinity(m)) continue;
      const mpq_class& q = raw_value(m);
      scaled = q.get_num() * (scale / q.get_den());
      if (abs(scaled) >= bound) return false;
      const std::int64_t v = scaled.get_si();
      // Entry (i, j) and its coherent one (j^1, i^1) are one bound.
      std::int64_t& e = d[i * rows + j];
      if (v < e) e = d[(j ^ 1) * rows + (i ^ 1)] = v;
    }
  return true;
}

bool Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::close_scaled(
    std::vector<std::int64_t>& d, dimension_type rows) {
  for (dimension_type i = 0; i < rows; ++i) d[i * rows + i] = 0;
  for (dimension_type k = 0; k < rows; ++k) {
    const std::int64_t* dk = &d[k * rows];
    for (dimension_type i = 0; i < rows; ++i) {
      std::int64_t* di = &d[i * rows];
      const std::int64_t a = di[k];
      if (a >= kInfinite) continue;
      for (dimension_type j = 0; j < rows; ++j) di[j] = std::min(di[j], a + dk[j]);
    }
    // A negative cycle: no point satisfies the bounds.
    for (dimension_type i = 0; i < rows; ++i)
      if (d[i * rows + i] < 0) return false;
  }
  // Strengthening: v_j - v_i <= (-2 v_i + 2 v_j) / 2. The unary bounds are
  // sums of scaled bounds, all even, so the halves are exact.
  for (dimension_type i = 0; i < rows; ++i) {
    const std::int64_t lo = d[i * rows + (i ^ 1)];
    if (lo >= kInfinite) continue;
    for (dimension_type j = 0; j < rows; ++j) {
      const std::int64_t hi = d[(j ^ 1) * rows + j];
      if (hi >= kInfinite) continue;
      d[i * rows + j] = std::min(d[i * rows + j], (lo + hi) / 2);
    }
  }
  return true;
}

void Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::set_scaled(
    N& m, std::int64_t v, const mpz_class& scale) {
  if (v >= kInfinite) {
    assign_r(m, PLUS_INFINITY, ROUND_NOT_NEEDED);
    return;
  }
  // In place: the entry's own numbers, no temporary to allocate.
  mpq_class& q = raw_value(m);
  q.get_num() = v;
  q.get_den() = scale;
  q.canonicalize();
}

void Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::close(
    const Octagon& cx) {
  if (cx.marked_empty() || cx.marked_strongly_closed() || cx.space_dim == 0) return;
  // The closure changes the representation, not the octagon, as the
  // library's own does on a value it is given as const.
  Octagon& x = const_cast<Octagon&>(cx);
  const dimension_type rows = 2 * x.space_dim;
  mpz_class scale;
  std::vector<std::int64_t> d(rows * rows, kInfinity);
  if (!scale_of({&x}, scale) || !read_scaled(x, scale, rows, d)) {
    x.strong_closure_assign();
    return;
  }
  const std::vector<std::int64_t> before = d;
  if (!close_scaled(d, rows)) {
    x.set_empty();
    return;
  }
  for (dimension_type i = 0; i < rows; ++i)
    for (dimension_type j = 0; j < x.matrix.row_size(i); ++j)
      if (i != j && d[i * rows + j] != before[i * rows + j])
        set_scaled(x.matrix[i][j], d[i * rows + j], scale);
  x.set_strongly_closed();
}

scaled_octagon Parma_Polyhedra_Library::Octagonal_Shape<
    PplAbstractDomain::octagon_access_tag>::scaled(const Octagon& x) {
  close(x);
  scaled_octagon r;
  if (x.marked_empty()) return r;
  r.rows = 2 * x.space_dim;
  r.d.assign(r.rows * r.rows, kInfinity);
  r.fits = scale_of({&x}, r.scale) && read_scaled(x, r.scale, r.rows, r.d);
  if (!r.fits) return r;
  for (std::int64_t v : r.d)
    if (v < kInfinite) r.largest = std::max(r.largest, v < 0 ? -v : v);
  return r;
}

bool Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::mirror_image(
    const scaled_octagon& a, const scaled_octagon& part, const std::vector<dimension_type>& to,
    Octagon& result) {
  if (!a.fits || !part.fits) return false;
  const dimension_type n = a.rows / 2, rows = part.rows;
  // Both scaled to the lcm of their scales.
  mpz_class scale;
  mpz_lcm(scale.get_mpz_t(), a.scale.get_mpz_t(), part.scale.get_mpz_t());
  if (!scale.fits_slong_p()) return false;
  const mpz_class fa = scale / a.scale, fp = scale / part.scale;
  const mpz_class bound = (mpz_class(1) << 56) / mpz_class(static_cast<unsigned long>(rows));
  if (fa * a.largest >= bound || fp * part.largest >= bound) return false;
  const std::int64_t ka = fa.get_si(), kp = fp.get_si();
  std::vector<std::int64_t> d(part.d);
  if (kp != 1)
    for (std::int64_t& v : d)
      if (v < kInfinite) v *= kp;
  for (dimension_type i = 0; i < a.rows; ++i)
    for (dimension_type j = 0; j < a.rows; ++j) {
      const std::int64_t v = a.d[i * a.rows + j];
      if (v < kInfinite) d[i * rows + j] = std::min(d[i * rows + j], v * ka);
    }
  if (!close_scaled(d, rows)) {
    result = Octagon(n, EMPTY);
    return true;
  }
  // The source dimension of each result dimension.
  std::vector<dimension_type> from(n, not_a_dimension());
  for (dimension_type s = 0; s < to.size(); ++s)
    if (to[s] != not_a_dimension()) from[to[s]] = s;
  result = Octagon(n, UNIVERSE);
  for (dimension_type i = 0; i < 2 * n; ++i) {
    const dimension_type si = 2 * from[i / 2] + (i & 1);
    for (dimension_type j = 0; j < result.matrix.row_size(i); ++j) {
      if (i == j) continue;
      const std::int64_t v = d[si * rows + 2 * from[j / 2] + (j & 1)];
      if (v < kInfinite) set_scaled(result.matrix[i][j], v, scale);
    }
  }
  result.set_strongly_closed();
  return true;
}

void Parma_Polyhedra_Library::Octagonal_Shape<PplAbstractDomain::octagon_access_tag>::meet_tightest(
    Octagon& x, const Constraint_System& cs, dimension_type kept) {
  const dimension_type n = x.space_dim;
  // The block: the variables of cs, then every variable related to one in it.
  std::vector<char> in(n, 0);
  std::vector<dimension_type> block;
  for (const Constraint& c : cs) {
    const auto e = c.expression();
    if (e.begin() == e.end() && c.is_inconsistent()) {
      x = Octagon(n, EMPTY);
      return;
    }
    for (auto it = e.begin(); it != e.end(); ++it) {
      const dimension_type v = it.variable().id();
      if (!in[v]) {
        in[v] = 2;  // a variable of cs
        block.push_back(v);
      }
    }
  }
  for (std::size_t q = 0; q < block.size(); ++q) {
    const dimension_type a = block[q];
    for (dimension_type r = 0; r < n; ++r) {
      if (in[r]) continue;
      if (says_more(x, 2 * a, 2 * r) || says_more(x, 2 * a, 2 * r + 1) ||
          says_more(x, 2 * a + 1, 2 * r) || says_more(x, 2 * a + 1, 2 * r + 1)) {
        in[r] = 1;
        block.push_back(r);
      }
    }
  }
  if (block.empty()) return;
  std::sort(block.begin(), block.end());
  // The variables of cs; with kept, the constraint that gives each new
  // dimension.
  std::vector<dimension_type> vars_of_cs;
  for (dimension_type v : block)
    if (in[v] == 2) vars_of_cs.push_back(v);
  std::vector<const Constraint*> giving(n, nullptr);
  if (kept > 0)
    for (const Constraint& c : cs) {
      const auto e = c.expression();
      for (auto it = e.begin(); it != e.end(); ++it)
        if (it.variable().id() >= kept) giving[it.variable().id()] = &c;
    }

  // A bound of the meet over a few variables u is the bound of the meet's
  // projection on them, which is the projection of x on them (the
  // submatrix, x being closed) met with the constraints of cs that name
  // them, when those name no other variable: with kept, the constraints
  // that give the new dimensions among u, over u; otherwise all of cs,
  // over its variables, which u then holds. So each linear program is over
  // a handful of variables, whatever the block's size. Entries already
  // tightened are bounds of the meet as well, and leave the programs' optima
  // as they are.
  std::vector<dimension_type> local(n, not_a_dimension());
  std::vector<dimension_type> u;
  std::vector<const Constraint*> extra;
  auto sign_var = [](dimension_type i) {
    const Variable var(i / 2);
    return (i & 1) ? Linear_Expression(-var) : Linear_Expression(var);
  };
  auto outer = [&](dimension_type li) { return 2 * u[li / 2] + (li & 1); };
  // The program over u, met with extra.
  auto program = [&]() {
    for (dimension_type t = 0; t < u.size(); ++t) local[u[t]] = t;
    MIP_Problem lp(u.size());
    lp.set_optimization_mode(MAXIMIZATION);
    PPL_DIRTY_TEMP_COEFFICIENT(num);
    PPL_DIRTY_TEMP_COEFFICIENT(den);
    for (dimension_type li = 0; li < 2 * u.size(); ++li)
      for (dimension_type lj = 0; lj <= (li | 1); ++lj) {
        if (li == lj) continue;
        const N& m = x.matrix_at(outer(li), outer(lj));
        if (is_plus_infinity(m)) continue;
        num = raw_value(m).get_num();
        den = raw_value(m).get_den();
        lp.add_constraint(den * (sign_var(lj) - sign_var(li)) <= num);
      }
    for (const Constraint* c : extra) {
      Linear_Expression e(c->inhomogeneous_term());
      const auto ce = c->expression();
      for (auto it = ce.begin(); it != ce.end(); ++it)
        add_mul_assign(e, *it, Variable(local[it.variable().id()]));
      lp.add_constraint(c->is_equality() ? Constraint(e == 0) : Constraint(e >= 0));
    }
    for (dimension_type v : u) local[v] = not_a_dimension();
    return lp;
  };
  if (kept == 0) {
    for (const Constraint& c : cs) extra.push_back(&c);
    u = vars_of_cs;
    if (!program().is_satisfiable()) {
      x = Octagon(n, EMPTY);
      return;
    }
  }
  PPL_DIRTY_TEMP_COEFFICIENT(num);
  PPL_DIRTY_TEMP_COEFFICIENT(den);
  mpq_class q;
  // One program for each pair of variables a >= b of the block, for the
  // bounds of +-a +-b (of +-a alone when a = b).
  for (std::size_t pa = 0; pa < block.size(); ++pa) {
    for (std::size_t pb = 0; pb <= pa; ++pb) {
      const dimension_type a = block[pa], b = block[pb];
      if (a < kept && b < kept) continue;
      u.clear();
      if (kept == 0) {
        u = vars_of_cs;
        u.push_back(a);
        u.push_back(b);
      } else {
        extra.clear();
        for (dimension_type w : {a, b}) {
          u.push_back(w);
          if (w < kept || !giving[w]) continue;
          if (std::find(extra.begin(), extra.end(), giving[w]) == extra.end())
            extra.push_back(giving[w]);
          const auto e = giving[w]->expression();
          for (auto it = e.begin(); it != e.end(); ++it) u.push_back(it.variable().id());
        }
      }
      std::sort(u.begin(), u.end());
      u.erase(std::unique(u.begin(), u.end()), u.end());
      MIP_Problem lp = program();
      const dimension_type la = 2 * static_cast<dimension_type>(
                                        std::lower_bound(u.begin(), u.end(), a) - u.begin()),
                           lb = 2 * static_cast<dimension_type>(
                                        std::lower_bound(u.begin(), u.end(), b) - u.begin());
      for (dimension_type li = la; li < la + 2; ++li)
        for (dimension_type lj = lb; lj < lb + 2; ++lj) {
          if (a == b && li == lj) continue;
          lp.set_objective_function(sign_var(lj) - sign_var(li));
          N& m = x.matrix_at(outer(li), outer(lj));
          if (lp.solve() != OPTIMIZED_MIP_PROBLEM) {
            assign_r(m, PLUS_INFINITY, ROUND_NOT_NEEDED);
            continue;
          }
          lp.optimal_value(num, den);
          q.get_num() = num;
          q.get_den() = den;
          q.canonicalize();
          assign_r(m, q, ROUND_NOT_NEEDED);
        }
    }
  }
  // The bounds between the block and the rest, from the new unary bounds.
  for (dimension_type a : block) {
    if (a < kept) continue;
    for (dimension_type r = 0; r < n; ++r) {
      if (in[r]) continue;
      for (dimension_type i = 2 * a; i < 2 * a + 2; ++i)
        for (dimension_type j = 2 * r; j < 2 * r + 2; ++j) set_from_unary(x, i, j);
    }
  }
  x.set_strongly_closed();
}

namespace PplAbstractDomain {

namespace {

using octagon_access = PPL::Octagonal_Shape<octagon_access_tag>;

using PPL::C_Polyhedron;
using PPL::Rational_Box;
using carray = PplUtils::constraint_array::rep;

// The library sets the processor's rounding mode to upward when it starts;
// its rational domains do not need it, and the rest of the program expects
// rounding to nearest.
[[maybe_unused]] const bool rounding_restored = (PPL::restore_pre_PPL_rounding(), true);

// Rounds of constraint propagation for a box met with constraints that are
// not interval constraints; propagation stops earlier once a round changes
// nothing. Each round is monotone, so the meet is too.
constexpr int kBoxPropagationRounds = 8;

// The homogeneous part a of a constraint a.x + b >= 0.
PPL::Linear_Expression homogeneous_part(const PPL::Constraint& c) {
  PPL::Linear_Expression a;
  const auto expr = c.expression();
  for (auto it = expr.begin(); it != expr.end(); ++it) PPL::add_mul_assign(a, *it, it.variable());
  return a;
}

// The affine hull of p: its equalities and those of its inequalities that
// every point of p satisfies with equality (a.x + b >= 0 with max a.x = -b),
// found by linear programming, so that no polyhedron with inequalities is
// ever converted into generators (a box in many dimensions has
// exponentially many vertices).
void affine_hull(C_Polyhedron& p) {
  const PPL::Constraint_System& cs = p.constraints();
  PPL::Constraint_System eqs;
  std::vector<const PPL::Constraint*> inequalities;
  for (const PPL::Constraint& c : cs) {
    if (c.is_equality())
      eqs.insert(c);
    else
      inequalities.push_back(&c);
  }
  if (inequalities.empty()) return;
  const PPL::dimension_type dim = p.space_dimension();
  PPL::MIP_Problem lp(dim, cs, PPL::Linear_Expression(0), PPL::MAXIMIZATION);
  if (!lp.is_satisfiable()) {
    p = C_Polyhedron(dim, PPL::EMPTY);
    return;
  }
  PPL::Coefficient num, den;
  for (const PPL::Constraint* c : inequalities) {
    const PPL::Linear_Expression a = homogeneous_part(*c);
    lp.set_objective_function(a);
    if (lp.solve() != PPL::OPTIMIZED_MIP_PROBLEM) continue;
    lp.optimal_value(num, den);
    // max a.x = num/den; tight when num/den = -b.
    if (num == -c->inhomogeneous_term() * den) eqs.insert(a + c->inhomogeneous_term() == 0);
  }
  C_Polyhedron hull(dim, PPL::UNIVERSE);
  hull.add_constraints(eqs);
  p = std::move(hull);
}

// Called on every result: the linear-equality domain keeps affine hulls only.
template <class T>
void normalise(Kind k, T& x) {
  if constexpr (std::is_same_v<T, C_Polyhedron>) {
    if (k == Kind::Equalities) affine_hull(x);
  } else {
    (void)k;
  }
}

// A stored polyhedron holds both of its forms minimised, so that every
// operation on it, each of which works on a copy, finds the form it needs
// up to date instead of converting again on every copy.
template <class T>
void keep_minimised(Kind k, T& x) {
  if constexpr (std::is_same_v<T, C_Polyhedron>) {
    if (k == Kind::Polyhedra) {
      (void)x.minimized_constraints();
      (void)x.minimized_generators();
    }
  } else {
    (void)k;
    (void)x;
  }
}

// The value of x, which is left in an unspecified state. The library's
// types have no move constructor, so x is swapped into place, not copied.
template <class T>
value make(Kind k, T& x) {
  normalise(k, x);
  keep_minimised(k, x);
  // Every operation on an octagon closes it first; a stored one is closed
  // once, here, by our closure rather than the library's.
  if constexpr (std::is_same_v<T, Octagon>) octagon_access::close(x);
  const int dim = static_cast<int>(x.space_dimension());
  // A box, or a polyhedron with its forms minimised, knows whether it is
  // empty at little cost; for octagons and affine hulls the test may need
  // the work it would do on demand anyway.
  value::emptiness e = value::emptiness::unknown;
  if constexpr (std::is_same_v<T, Rational_Box>)
    e = x.is_empty() ? value::emptiness::empty : value::emptiness::nonempty;
  if constexpr (std::is_same_v<T, C_Polyhedron>)
    if (k == Kind::Polyhedra)
      e = x.is_empty() ? value::emptiness::empty : value::emptiness::nonempty;
  auto r = std::make_shared<value::rep>();
  r->kind = k;
  r->v.template emplace<T>().m_swap(x);
  return value(std::shared_ptr<const value::rep>(std::move(r)), k, dim, e);
}

// The value of x computed from the operands ops, x left in an unspecified
// state. A box that comes out equal to an operand, or empty, is not stored
// again: its result is that operand's handle, or bot, the instance's shared
// bottom (when x has bot's dimensions: a relation has twice as many).
// Boxes compare at little cost, and the engines keep many results (one per
// location and mirror transition), most of them repeats.
template <class T>
value make_box_shared(Kind k, T& x, const value& bot, std::initializer_list<const value*> ops) {
  if constexpr (std::is_same_v<T, Rational_Box>) {
    const int dim = static_cast<int>(x.space_dimension());
    if (x.is_empty() && bot.dimension() == dim) return bot;
    for (const value* a : ops)
      if (a->dimension() == dim && a->known_emptiness() == value::emptiness::nonempty &&
          std::get<T>(a->get().v) == x)
        return *a;
  } else {
    (void)bot;
    (void)ops;
  }
  return make(k, x);
}

// The intervals of v, a box value known to be non-empty.
const std::vector<Rational_Box::interval_type>& box_intervals(const value& v) {
  const value::rep& r = v.get();
  if (!r.box_intervals) {
    const Rational_Box& b = std::get<Rational_Box>(r.v);
    auto iv = std::make_unique<std::vector<Rational_Box::interval_type>>();
    iv->reserve(b.space_dimension());
    for (PPL::dimension_type d = 0; d < b.space_dimension(); ++d)
      iv->push_back(b.get_interval(PPL::Variable(d)));
    r.box_intervals = std::move(iv);
  }
  return *r.box_intervals;
}

// Whether the box value a holds the box value b, both known to be non-empty
// and of the same dimension.
bool box_contains(const value& a, const value& b) {
  const auto& x = box_intervals(a);
  const auto& y = box_intervals(b);
  for (std::size_t d = 0; d < x.size(); ++d)
    if (!x[d].contains(y[d])) return false;
  return true;
}

template <class T>
value make_degenerate_as(Kind k, int dim, PPL::Degenerate_Element e) {
  T x(static_cast<PPL::dimension_type>(dim), e);
  return make(k, x);
}

value make_degenerate(Kind k, int dim, PPL::Degenerate_Element e) {
  switch (k) {
    case Kind::Polyhedra:
    case Kind::Equalities:
      return make_degenerate_as<C_Polyhedron>(k, dim, e);
    case Kind::Intervals:
      return make_degenerate_as<Rational_Box>(k, dim, e);
    case Kind::Octagons:
      break;
  }
  return make_degenerate_as<Octagon>(k, dim, e);
}

// Checks that c fits in x's dimensions; a FALSE c empties x. True when
// nothing more is to be met.
template <class T>
bool meet_false(T& x, const carray& c) {
  if (c.space_dim > x.space_dimension())
    throw Internal_error(Glbdefs::strprintf(
        "constraints over %zu dimensions met with a value over %zu",
        static_cast<size_t>(c.space_dim), static_cast<size_t>(x.space_dimension())));
  if (!c.is_false) return false;
  x = T(x.space_dimension(), PPL::EMPTY);
  return true;
}

// x met with the constraints c, in place.
void meet(C_Polyhedron& x, const carray& c) {
  if (meet_false(x, c)) return;
  x.add_constraints(c.intervals);
  x.add_constraints(c.others);
}

// Interval constraints are exact; the others refine the box by propagation.
void meet(Rational_Box& x, const carray& c) {
  if (meet_false(x, c)) return;
  x.refine_with_constraints(c.intervals);
  if (c.others.empty()) return;
  for (int round = 0; round < kBoxPropagationRounds && !x.is_empty(); ++round) {
    const Rational_Box before = x;
    x.refine_with_constraints(c.others);
    if (x == before) break;
  }
}

// Octagonal constraints are exact; any other one goes through a linear
// program for each bound it may change, so no relation is lost. The result
// is closed: our closure, O(n^3) in machine integers, costs about what the
// library's closure on one variable costs over rationals, and the
// library's own closure of x after constraints on one variable does not
// always reach the tightest bounds while marking x closed, which then
// loses bounds in every projection and prints a form that depends on the
// order of the constraints.
void meet(Octagon& x, const carray& c) {
  if (meet_false(x, c)) return;
  x.add_constraints(c.intervals);
  if (c.others_octagonal) {
    x.add_constraints(c.others);
    octagon_access::close(x);
    return;
  }
  octagon_access::close(x);
  if (x.is_empty()) return;
  octagon_access::meet_tightest(x, c.others, 0);
}

// x met with c; for equalities, then the affine hull, before any operation
// that would need the generators of a polyhedron with inequalities.
template <class T>
void meet_in(Kind k, T& x, const carray& c) {
  meet(x, c);
  normalise(k, x);
}

// The widening of old and w, where w includes old.
void widening(C_Polyhedron& w, const C_Polyhedron& old, bool equalities) {
  // Equalities form chains of finite height: their join is their widening.
  if (!equalities) w.H79_widening_assign(old);
}
void widening(Rational_Box& w, const Rational_Box& old, bool) {
  // No stop points: a bound that moved goes to infinity at once.
  const Rational_Box::interval_type::boundary_type* none = nullptr;
  w.CC76_widening_assign(old, none, none);
}
void widening(Octagon& w, const Octagon& old, bool) {
  w.BHMZ05_widening_assign(old);
}

PPL::Variables_Set dimensions_below(int n) {
  PPL::Variables_Set vs;
  for (int i = 0; i < n; ++i) vs.insert(PPL::Variable(static_cast<PPL::dimension_type>(i)));
  return vs;
}

void materialise(const value::rep& r);

// The library object of a, made first for a mirror relation held in image
// form.
const value::rep& ready(const value& a) {
  const value::rep& r = a.get();
  if (r.pending) materialise(r);
  return r;
}

template <class T>
const T& as(const value& a) {
  return std::get<T>(ready(a).v);
}

// Calls f with the library object of a (all values of one instance hold the
// same alternative).
template <class F>
decltype(auto) visit(const value& a, F&& f) {
  return std::visit(std::forward<F>(f), ready(a).v);
}

// The image form of a that an octagon mirror relation keeps, or null.
const octagon_mirror* mirror_form(const value& a) {
  return a.get().mirror.get();
}

// Both relations are octagon mirror relations of one transition, whose
// relations include each other as their parts do.
bool same_mirror_shape(const value& a, const value& b) {
  const octagon_mirror* x = mirror_form(a);
  const octagon_mirror* y = mirror_form(b);
  return x && y && x->transition == y->transition && a.dimension() == b.dimension();
}

// The dimension map that ends an image: every variable that the update
// leaves unmodified stays in place, the new dimension n + j becomes the
// modified variable modified[j], and the old values of the modified
// variables are projected away.
class image_map {
 public:
  static constexpr PPL::dimension_type kNone = static_cast<PPL::dimension_type>(-1);

  image_map(int n, const std::vector<int>& modified) : to_(n + modified.size(), kNone), n_(n) {
    for (int v = 0; v < n; ++v) to_[v] = static_cast<PPL::dimension_type>(v);
    for (size_t j = 0; j < modified.size(); ++j) {
      to_[modified[j]] = kNone;
      to_[n + j] = static_cast<PPL::dimension_type>(modified[j]);
    }
  }
  // The map to (kNone where a dimension goes) onto n dimensions.
  image_map(int n, std::vector<PPL::dimension_type> to) : to_(std::move(to)), n_(n) {}
  bool has_empty_codomain() const { return n_ == 0; }
  PPL::dimension_type max_in_codomain() const { return static_cast<PPL::dimension_type>(n_ - 1); }
  bool maps(PPL::dimension_type i, PPL::dimension_type& j) const {
    if (i >= to_.size() || to_[i] == kNone) return false;
    j = to_[i];
    return true;
  }

 private:
  std::vector<PPL::dimension_type> to_;
  int n_;
};

// The variables that f's update neither modifies nor preserves: any value.
template <class T>
void forget_havoc(T& x, const PplizedSystem::domain_form& f) {
  if (f.havoc.empty()) return;
  PPL::Variables_Set vs;
  for (int v : f.havoc) vs.insert(PPL::Variable(static_cast<PPL::dimension_type>(v)));
  x.unconstrain(vs);
}

// Every assignment is v := c or v := +-w + c, the form of which the
// library's octagon image is exact.
bool octagonal_assignments(const PplizedSystem::assignments& as) {
  for (const PplizedSystem::assignments::one& a : as.in_order) {
    int terms = 0;
    for (auto it = a.expr.begin(); it != a.expr.end(); ++it) {
      if (++terms > 1) return false;
      if (*it != a.den && *it != -a.den) return false;
    }
  }
  return true;
}

// x (over n dimensions) with a new dimension for each modified variable of
// f, met with f's image form. When that form is assignments, each new
// dimension n + j is a function of the old ones, so the meet keeps every
// bound of x among the old dimensions, and only the bounds that involve a
// new one are solved for (the tightest ones, as for any meet that is not
// octagonal).
void meet_image_form(Octagon& x, const PplizedSystem::domain_form& f, int n) {
  const size_t k = f.modified.size();
  if (!f.assigned || f.image.is_octagonal() || x.is_empty()) {
    if (k > 0) x.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(k));
    meet_in(Kind::Octagons, x, f.image.get());
    return;
  }
  PPL::Constraint_System cs;
  for (const PplizedSystem::assignments::one& a : f.assigned->in_order) {
    const auto at = std::find(f.modified.begin(), f.modified.end(), static_cast<int>(a.var.id()));
    const PPL::Variable primed(static_cast<PPL::dimension_type>(n + (at - f.modified.begin())));
    cs.insert(a.den * primed == a.expr);
  }
  // A closed x stays closed with unconstrained dimensions added.
  x.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(k));
  octagon_access::meet_tightest(x, cs, static_cast<PPL::dimension_type>(n));
}

// The image of x (over n dimensions) through the update of f: a new
// dimension for each modified variable, the meet with the image form of the
// update, the new dimensions in place of the old ones, and the variables
// that the update neither modifies nor preserves forgotten. The same as
// adding n primed dimensions, meeting the whole relation and removing the
// unprimed dimensions, without dimensions for the preserved variables.
template <class T>
void image(Kind kind, T& x, const PplizedSystem::domain_form& f, int n) {
  if constexpr (std::is_same_v<T, C_Polyhedron>) {
    // The same polyhedron by affine images: an invertible one maps both
    // forms of x as they are, where the projection would leave only
    // generators, to be converted again into constraints.
    if (kind == Kind::Polyhedra && f.assigned) {
      for (const PplizedSystem::assignments::one& a : f.assigned->in_order)
        x.affine_image(a.var, a.expr, a.den);
      forget_havoc(x, f);
      return;
    }
  }
  if constexpr (std::is_same_v<T, Octagon>) {
    octagon_access::close(x);
    // The same octagon by affine images when each is octagonal (v := c or
    // v := +-w + c): the library's image of those is exact, closes x once
    // over n dimensions and keeps it closed from one assignment to the
    // next, where the new dimensions would need a closure over n + k.
    if (f.assigned && octagonal_assignments(*f.assigned)) {
      for (const PplizedSystem::assignments::one& a : f.assigned->in_order)
        x.affine_image(a.var, a.expr, a.den);
      forget_havoc(x, f);
      return;
    }
  }
  const size_t k = f.modified.size();
  if constexpr (std::is_same_v<T, Octagon>) {
    meet_image_form(x, f, n);
  } else {
    if (k > 0) x.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(k));
    meet_in(kind, x, f.image.get());
  }
  if constexpr (std::is_same_v<T, Octagon>) octagon_access::close(x);
  if (k > 0) x.map_space_dimensions(image_map(n, f.modified));
  forget_havoc(x, f);
}

// The minimised constraints of a non-empty octagon. Its own minimal form
// may spell out a point as three inequalities; so its equalities (the bounds
// that meet in its closed form) are reduced to a basis, and its minimal
// inequalities follow, but for those that the equalities already imply. No
// polyhedron with inequalities is built: that would need its vertices.
PPL::Constraint_System octagon_constraints(const Octagon& x) {
  PPL::Constraint_System eqs;
  for (const PPL::Constraint& c : x.constraints())
    if (c.is_equality()) eqs.insert(c);
  C_Polyhedron hull(x.space_dimension(), PPL::UNIVERSE);
  hull.add_constraints(eqs);
  PPL::Constraint_System out = hull.minimized_constraints();
  for (const PPL::Constraint& c : x.minimized_constraints())
    if (!c.is_equality() && !hull.relation_with(c).implies(PPL::Poly_Con_Relation::is_included()))
      out.insert(c);
  return out;
}

// The minimised constraints of a non-empty x (for an octagon, one whose
// is_empty() has closed it).
template <class T>
PPL::Constraint_System minimal_constraints(const T& x) {
  if constexpr (std::is_same_v<T, Octagon>) {
    return octagon_constraints(x);
  } else {
    return x.minimized_constraints();
  }
}

}  // namespace

void AD::domain_init(int n) {
  if (n < 0) throw Internal_error(Glbdefs::strprintf("domain_init with %d dimensions", n));
  PPL::restore_pre_PPL_rounding();
  n_ = n;
  bot_ = make_degenerate(kind_, n_, PPL::EMPTY);
}

void AD::reset() {
  n_ = -1;
  bot_ = value();
}

void AD::fail_init() const {
  throw Internal_error("domain operation before domain_init");
}

void AD::fail_check(const value& a, int dim) const {
  check_init();
  if (!a.valid()) throw Internal_error("use of an unset domain value");
  if (a.kind() != kind_) throw Internal_error("domain value of another domain");
  throw Internal_error(Glbdefs::strprintf("domain value over %d dimensions where %d are expected",
                                          a.dimension(), dim));
}

value AD::bot() const {
  check_init();
  return bot_;
}

value AD::top() const {
  check_init();
  return make_degenerate(kind_, n_, PPL::UNIVERSE);
}

value AD::abstract(const Cpoly::cpoly& c) const {
  return abstract(PplUtils::to_constraint_system(c));
}

value AD::abstract(const PplUtils::constraint_array& c) const {
  return intersect(c, top());
}

Cpoly::cpoly AD::concrete(const value& a) const {
  check(a, -1);
  return visit(a, [this, &a](const auto& x) {
    if (x.is_empty()) return Cpoly::empty_poly(a.dimension());
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, C_Polyhedron>) {
      // The library's minimised form of a polyhedron that is not
      // full-dimensional depends on the operations that built it; the
      // printed form must not, so that the same invariant, reached by
      // another order of operations, prints the same text. An affine hull
      // (the equalities domain) is rebuilt from its equalities on every
      // result, and keeps the library's form.
      if (kind_ == Kind::Polyhedra)
        return PplUtils::of_ppl_constraints(
            a.dimension(),
            PplUtils::canonical_constraints(x.space_dimension(), x.minimized_constraints()));
    }
    return PplUtils::of_ppl_constraints(a.dimension(), minimal_constraints(x));
  });
}

int AD::size(const value& a) const {
  check(a, -1);
  return visit(a, [](const auto& x) {
    int k = 0;
    if (x.is_empty()) return k;  // the FALSE conjunction holds no constraint
    for (const PPL::Constraint& c : minimal_constraints(x)) {
      (void)c;
      ++k;
    }
    return k;
  });
}

value AD::join(const value& a, const value& b) const {
  check(a, -1);
  check(b, a.dimension());
  if (is_empty(b)) return a;
  if (is_empty(a)) return b;
  return visit(a, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Rational_Box>) {
      // The hull of two boxes is their least upper bound: when one holds
      // the other, it is the result, with no copy made.
      if (box_contains(a, b)) return a;
      if (box_contains(b, a)) return b;
    }
    T r = x;
    r.upper_bound_assign(as<T>(b));
    return make_box_shared(kind_, r, bot_, {&a, &b});
  });
}

value AD::join_all(const value& a, const std::vector<const value*>& bs) const {
  check(a, -1);
  for (const value* b : bs) check(*b, a.dimension());
  // Bottom operands leave the running result as it is, and a bottom result
  // gives way to the next operand, as join does.
  const value* acc = &a;
  size_t k = 0;
  for (; k < bs.size() && is_empty(*acc); ++k) acc = bs[k];
  for (; k < bs.size() && is_empty(*bs[k]); ++k) {
  }
  if (k == bs.size()) return *acc;
  if (kind_ == Kind::Intervals) {
    // Box hulls are least upper bounds, so their fold does not depend on
    // the order: operands that the running result holds are passed over,
    // and one that holds it takes its place, until one does neither.
    for (; k < bs.size(); ++k) {
      if (is_empty(*bs[k])) continue;
      if (box_contains(*acc, *bs[k])) continue;
      if (!box_contains(*bs[k], *acc)) break;
      acc = bs[k];
    }
    if (k == bs.size()) return *acc;
  }
  return visit(*acc, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    T r = x;
    for (; k < bs.size(); ++k) {
      if (is_empty(*bs[k])) continue;
      r.upper_bound_assign(as<T>(*bs[k]));
      normalise(kind_, r);
    }
    return make_box_shared(kind_, r, bot_, {acc});
  });
}

value AD::widen(const value& old, const value& nw) const {
  check(old, -1);
  check(nw, old.dimension());
  if (is_empty(old)) return nw;
  return visit(old, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    T r = x;
    if (!is_empty(nw)) {
      r.upper_bound_assign(as<T>(nw));
      normalise(kind_, r);
    }
    widening(r, x, kind_ == Kind::Equalities);
    return make_box_shared(kind_, r, bot_, {&old, &nw});
  });
}

value AD::narrow(const value& old, const value& nw) const {
  check(old, -1);
  check(nw, old.dimension());
  return nw;
}

value AD::forget(const std::vector<int>& dims, const value& a) const {
  check(a, -1);
  PPL::Variables_Set vs;
  for (int d : dims) {
    if (d < 0 || d >= a.dimension())
      throw Internal_error(
          Glbdefs::strprintf("forget of dimension %d of a value over %d", d, a.dimension()));
    vs.insert(PPL::Variable(static_cast<PPL::dimension_type>(d)));
  }
  return visit(a, [&](const auto& x) {
    std::decay_t<decltype(x)> r = x;
    r.unconstrain(vs);
    return make_box_shared(kind_, r, bot_, {&a});
  });
}

value AD::intersect(const Cpoly::cpoly& c, const value& a) const {
  return intersect(PplUtils::to_constraint_system(c), a);
}

value AD::intersect(const PplUtils::constraint_array& c, const value& a) const {
  check(a, -1);
  return visit(a, [&](const auto& x) {
    std::decay_t<decltype(x)> r = x;
    meet_in(kind_, r, c.get());
    return make_box_shared(kind_, r, bot_, {&a});
  });
}

value AD::transfer(const value&, const value&) const {
  throw Internal_error("transfer is not a domain operation");
}

value AD::transferUpdate(const Trs::transition& t, const value& a) const {
  check(a, n_);
  const PplizedSystem::domain_form& f = PplizedSystem::getTransition(t);
  return visit(a, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    T r = x;
    meet_in(kind_, r, f.guard.get());
    if constexpr (std::is_same_v<T, Octagon>) {
      // The emptiness test would close the octagon, and the image closes it
      // again: the image of an empty octagon is empty, so one closure, the
      // image's, does for both.
      if (!f.preserves_all) image(kind_, r, f, n_);
      octagon_access::close(r);
      if (r.is_empty()) return bot();
    } else {
      if (r.is_empty()) return bot();
      if (!f.preserves_all) image(kind_, r, f, n_);
    }
    return make_box_shared(kind_, r, bot_, {&a});
  });
}

value AD::transferMirrorUpdate(const Trs::transition& t, const value& a, const value& g) const {
  check(a, n_);
  check(g, n_);
  const PplizedSystem::domain_form& f = PplizedSystem::getTransition(t);
  return visit(a, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    T r = x;
    r.intersection_assign(as<T>(g));
    if (r.is_empty()) return bot();
    image(kind_, r, f, n_);
    return make_box_shared(kind_, r, bot_, {&a, &g});
  });
}

namespace {

// The locals and their primed copies, as a variable set.
PPL::Variables_Set local_dimensions() {
  PPL::Variables_Set locals;
  for (int d : PplizedSystem::getLocalDimensions())
    locals.insert(PPL::Variable(static_cast<PPL::dimension_type>(d)));
  return locals;
}

// The mirror relation of guard and update from r (over n dimensions), in
// place: r met with the guard and the update in the primed dimensions, every
// local forgotten in both copies, then l' = l for every local l.
template <class T>
void mirror_relation(Kind k, T& r, const carray& guard, const carray& update, int n) {
  meet_in(k, r, guard);
  r.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(n));
  meet_in(k, r, update);
  r.unconstrain(local_dimensions());
  meet_in(k, r, PplizedSystem::getLocalsPreserved().get());
}

void materialise(const value::rep& r) {
  const octagon_mirror& m = *r.mirror;
  Octagon x = std::get<Octagon>(ready(m.source).v);
  mirror_relation(Kind::Octagons, x, m.guard.get(), m.update.get(),
                  static_cast<int>(x.space_dimension()));
  r.v.emplace<Octagon>().m_swap(x);
  r.pending = false;
}

// The octagon mirror relation of f from x (over n dimensions) in image form
// (see octagon_mirror). Its part is the relation's projection on the
// unprimed dimensions and the primed modified globals, made over n + k
// dimensions: the update's image form is the update less x' = x for the
// preserved variables, so the meet gives the same bounds there as the
// relation's meet does over 2n (the octagon of a meet that is not
// octagonal is the tightest one either way), and the projection of a
// closed octagon keeps its bounds.
value octagon_mirror_of(const value& source, const Octagon& x, const PplizedSystem::domain_form& f,
                        int n) {
  auto m = std::make_unique<octagon_mirror>();
  m->transition = f.id;
  m->source = source;
  m->guard = f.guard;
  m->update = f.update;
  Octagon& part = m->part;
  part = x;
  meet_in(Kind::Octagons, part, f.guard.get());
  const size_t k = f.modified.size();
  meet_image_form(part, f, n);
  std::vector<bool> local(n, false);
  for (int d : PplizedSystem::getLocalDimensions())
    if (d < n) local[d] = true;
  PPL::Variables_Set forgotten;
  m->to_image.resize(n + k, image_map::kNone);
  for (int v = 0; v < n; ++v) {
    m->to_image[v] = static_cast<PPL::dimension_type>(v);
    if (local[v]) forgotten.insert(PPL::Variable(static_cast<PPL::dimension_type>(v)));
  }
  for (size_t j = 0; j < k; ++j) {
    const int v = f.modified[j];
    if (local[v]) {
      forgotten.insert(PPL::Variable(static_cast<PPL::dimension_type>(n + j)));
    } else {
      m->to_image[v] = image_map::kNone;
      m->to_image[n + j] = static_cast<PPL::dimension_type>(v);
    }
  }
  for (int v : f.havoc)
    if (!local[v]) m->havoc_globals.insert(PPL::Variable(static_cast<PPL::dimension_type>(v)));
  octagon_access::close(part);
  part.unconstrain(forgotten);
  // Closed here, once: every image and inclusion test then starts from it.
  const bool empty = part.is_empty();
  auto r = std::make_shared<value::rep>();
  r->kind = Kind::Octagons;
  r->mirror = std::move(m);
  r->pending = true;
  return value(std::shared_ptr<const value::rep>(std::move(r)), Kind::Octagons, 2 * n,
               empty ? value::emptiness::empty : value::emptiness::nonempty);
}

// The image of a (over n dimensions, not bottom) through the octagon mirror
// relation m: a with m's primed dimensions added, met with m's part, the
// primed modified globals in place of the old ones and the havoc globals
// forgotten; a's locals keep their values.
Octagon octagon_mirror_image(const value& av, const Octagon& a, const octagon_mirror& m, int n) {
  {
    const value::rep& ar = av.get();
    if (!ar.octagon_scaled)
      ar.octagon_scaled = std::make_unique<const scaled_octagon>(octagon_access::scaled(a));
    if (!m.part_scaled)
      m.part_scaled = std::make_unique<const scaled_octagon>(octagon_access::scaled(m.part));
    Octagon r;
    if (octagon_access::mirror_image(*ar.octagon_scaled, *m.part_scaled, m.to_image, r)) {
      r.unconstrain(m.havoc_globals);
      return r;
    }
  }
  Octagon r = a;
  const PPL::dimension_type k = m.part.space_dimension() - static_cast<PPL::dimension_type>(n);
  if (k > 0) r.add_space_dimensions_and_embed(k);
  r.intersection_assign(m.part);
  octagon_access::close(r);
  if (k > 0) r.map_space_dimensions(image_map(n, m.to_image));
  r.unconstrain(m.havoc_globals);
  return r;
}

}  // namespace

value AD::transferMirrorUpdateNew(const relation& rel, const value& a) const {
  check(a, n_);
  check(rel, 2 * n_);
  return visit(a, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Rational_Box>) {
      // The meet of a box over the unprimed dimensions with a box over all
      // is taken dimension by dimension: it is empty when a misses the
      // relation in one of the unprimed dimensions, else its primed part is
      // the relation's, whatever a is.
      if (is_empty(a) || is_empty(rel)) return bot_;
      const auto& xi = box_intervals(a);
      const auto& bi = box_intervals(rel);
      for (int j = 0; j < n_; ++j)
        if (xi[j].is_disjoint_from(bi[j])) return bot_;
      const value::rep& r = rel.get();
      if (!r.box_target) {
        const T& b = as<T>(rel);
        T target = b;
        target.remove_space_dimensions(dimensions_below(n_));
        r.box_target = std::make_unique<const value>(make_box_shared(kind_, target, bot_, {}));
      }
      return *r.box_target;
    }
    if constexpr (std::is_same_v<T, Octagon>) {
      if (const octagon_mirror* m = mirror_form(rel)) {
        if (is_empty(a) || is_empty(rel)) return make_degenerate(kind_, n_, PPL::EMPTY);
        T r = octagon_mirror_image(a, x, *m, n_);
        return make(kind_, r);
      }
    }
    T r = x;
    r.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(n_));
    if (kind_ == Kind::Polyhedra) {
      // A stored relation holds both of its forms minimised: the meet taken
      // on a copy of it adds a's few constraints to its generators, where
      // the meet taken on a copy of a would convert all of the relation's
      // constraints anew. The projection needs generators either way.
      T m = as<T>(rel);
      m.intersection_assign(r);
      r.m_swap(m);
    } else {
      r.intersection_assign(as<T>(rel));
    }
    r.remove_space_dimensions(dimensions_below(n_));
    return make_box_shared(kind_, r, bot_, {&a});
  });
}

AD::relation AD::buildMirrorTrs(const value& a, const Trs::transition& t) const {
  check(a, n_);
  const PplizedSystem::domain_form& f = PplizedSystem::getTransition(t);
  return visit(a, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Octagon>) {
      return octagon_mirror_of(a, x, f, n_);
    } else {
      T r = x;
      mirror_relation(kind_, r, f.guard.get(), f.update.get(), n_);
      return make(kind_, r);
    }
  });
}

bool AD::leq(const value& a, const value& b) const {
  check(a, -1);
  check(b, a.dimension());
  if (same_mirror_shape(a, b)) return mirror_form(b)->part.contains(mirror_form(a)->part);
  return visit(a, [&](const auto& x) { return as<std::decay_t<decltype(x)>>(b).contains(x); });
}

bool AD::eq(const value& a, const value& b) const {
  check(a, -1);
  check(b, a.dimension());
  if (same_mirror_shape(a, b)) return mirror_form(a)->part == mirror_form(b)->part;
  return visit(a, [&](const auto& x) { return x == as<std::decay_t<decltype(x)>>(b); });
}

bool AD::is_empty(const value& a) const {
  check(a, -1);
  if (a.known_emptiness() != value::emptiness::unknown)
    return a.known_emptiness() == value::emptiness::empty;
  return visit(a, [](const auto& x) { return x.is_empty(); });
}

AD& polyhedra() {
  static AD d(Kind::Polyhedra);
  return d;
}
AD& intervals() {
  static AD d(Kind::Intervals);
  return d;
}
AD& octagons() {
  static AD d(Kind::Octagons);
  return d;
}
AD& equalities() {
  static AD d(Kind::Equalities);
  return d;
}

namespace {
const ModuleState::Registration registered{[] {
  for (AD* d : {&polyhedra(), &intervals(), &octagons(), &equalities()}) d->reset();
}};
}  // namespace

}  // namespace PplAbstractDomain
