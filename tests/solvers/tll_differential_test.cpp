// The two list-and-lock writers and the three position writers decide the
// same small formulas alike: random formulas from fixed seeds, each written
// by every back end that takes it and decided by its solver, must get one
// verdict from all. Position formulas are also checked against every
// assignment of their threads' positions and their propositions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "smp/smp_tll.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/real_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/process.hpp"
#include "test_env.hpp"
#include "theories/tll_builders.hpp"

namespace {

using namespace tll_builders;
namespace P = PosExpression;

// A small generator of its own, so that a seed gives the same formula on
// every library.
class Rng {
 public:
  // Multiplication and addition wrap modulo 2^64. The added 1 keeps seed 0 from giving a zero
  // state, on which the shifts in below() would yield 0 forever.
  explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Advances the state by three shift-and-xor steps and reduces it to 0..n-1. n must be positive:
  // 0 would divide by zero, and a negative n would turn into a huge unsigned one. Each call moves
  // the state, so adding, dropping or reordering a draw changes the rest of the formula a seed
  // gives.
  int below(int n) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<int>(s_ % static_cast<std::uint64_t>(n));
  }
  // xs must not be empty, since its size becomes the divisor in below(). The result refers into xs
  // and lives no longer than it.
  template <class X>
  const X& pick(const std::vector<X>& xs) {
    return xs[below(static_cast<int>(xs.size()))];
  }

 private:
  std::uint64_t s_;
};

// ---- Random list-and-lock formulas ----------------------------------------------

class TllGen {
 public:
  explicit TllGen(std::uint64_t seed) : r_(seed) {}

  // Depth bounds the connectives: a formula of depth 2 holds at most four atoms. Above depth 0 a
  // draw still ends in a single literal one time in three, so small formulas occur at any depth.
  T::formula formula(int depth) {
    if (depth == 0 || r_.below(3) == 0) return lit(atom());
    // The first operand is drawn ahead of the connective, and the negation case uses it alone.
    // Conjunction takes two of the five draws, each other connective one.
    const T::formula x = formula(depth - 1);
    switch (r_.below(5)) {
      case 0:
        return f_not(x);
      case 1:
        return f_or(x, formula(depth - 1));
      case 2:
        return f_imp(x, formula(depth - 1));
      default:
        return f_and(x, formula(depth - 1));
    }
  }

 private:
  T::mem mem() { return r_.below(4) == 0 ? me("k") : me("h"); }
  T::addr addr() {
    switch (r_.below(7)) {
      case 0:
        return T::addr{T::Null{}};
      case 1:
        // The cell is read at a plain name and not at another addr(), so successor terms nest no
        // deeper than one step.
        return T::addr{T::Next{T::cell{T::CellAt{mem(), ad(r_.pick(names_))}}}};
      default:
        return ad(r_.pick(names_));
    }
  }
  // Only intersection and difference call set() again, once each, so a further level follows in
  // two draws of nine. No depth limits this; it ends by chance. The address and path cases cannot
  // lead back here, as addr() and path() draw no sets.
  T::set set() {
    switch (r_.below(9)) {
      case 0:
        return T::set{T::EmptySet{}};
      case 1:
        return T::set{T::Singl{addr()}};
      case 2:
        return T::set{T::Union{se("s"), se("r")}};
      case 3:
        return T::set{T::Intr{se("s"), set()}};
      case 4:
        return T::set{T::SetDiff{set(), se("r")}};
      case 5:
        return T::set{T::AddrToSet{mem(), addr()}};
      case 6:
        return T::set{T::PathToSet{path()}};
      default:
        return r_.below(2) ? se("s") : se("r");
    }
  }
  T::path path() {
    switch (r_.below(5)) {
      case 0:
        return T::path{T::SimplePath{addr()}};
      case 1:
        return T::path{T::GetPath{mem(), addr(), addr()}};
      case 2:
        return T::path{T::Epsilon{}};
      default:
        return r_.below(2) ? pa("p") : pa("q");
    }
  }
  T::elem elem() {
    switch (r_.below(5)) {
      case 0:
        return T::elem{T::CellData{T::cell{T::CellAt{mem(), addr()}}}};
      case 1:
        return r_.below(2) ? T::elem{T::LowestElem{}} : T::elem{T::HighestElem{}};
      default:
        return r_.below(2) ? el("e") : el("d");
    }
  }
  T::tid tid() {
    switch (r_.below(4)) {
      case 0:
        return T::tid{T::NoThid{}};
      case 1:
        return T::tid{T::CellLockId{T::cell{T::CellAt{mem(), addr()}}}};
      default:
        return r_.below(2) ? th("t") : th("u");
    }
  }
  // The variable y occurs only inside the union; a bare thread-set variable is x.
  T::setth setth() {
    switch (r_.below(3)) {
      case 0:
        return T::setth{T::SinglTh{tid()}};
      case 1:
        return T::setth{T::UnionTh{st("x"), st("y")}};
      default:
        return st("x");
    }
  }
  T::setelem setelem() {
    switch (r_.below(3)) {
      case 0:
        return T::setelem{T::SetToElems{set(), mem()}};
      case 1:
        return T::setelem{T::SinglElem{elem()}};
      default:
        return sel("z");
    }
  }
  template <class A>
  T::atom eq_or_not(T::term x, T::term y) {
    // Equation and disequation are equally likely. Both terms must be of one sort, which the
    // callers see to by drawing them from the same method.
    return r_.below(2) ? eq(std::move(x), std::move(y)) : ineq(std::move(x), std::move(y));
  }
  // Equations between addresses and set membership have two of the eighteen draws each, the other
  // kinds one.
  T::atom atom() {
    switch (r_.below(18)) {
      case 0:
      case 1:
        return eq_or_not<T::addr>(tt(addr()), tt(addr()));
      case 2:
      case 3:
        return T::atom{T::In{addr(), set()}};
      case 4:
        return T::atom{T::SubsetEq{set(), set()}};
      case 5:
        return eq_or_not<T::set>(tt(set()), tt(set()));
      case 6:
        return T::atom{T::Reach{mem(), addr(), addr(), path()}};
      case 7:
        return T::atom{T::OrderList{mem(), addr(), addr()}};
      case 8:
        return T::atom{T::LessElem{elem(), elem()}};
      case 9:
        return eq_or_not<T::elem>(T::term{T::ElemT{elem()}}, T::term{T::ElemT{elem()}});
      case 10:
        return eq_or_not<T::tid>(T::term{T::TidT{tid()}}, T::term{T::TidT{tid()}});
      case 11:
        return eq(tt(T::addr{T::FirstLocked{mem(), path()}}), tt(addr()));
      case 12:
        return T::atom{T::InTh{tid(), setth()}};
      case 13:
        return eq_or_not<T::path>(tt(path()), tt(path()));
      case 14:
        return T::atom{T::InElem{elem(), setelem()}};
      case 15:
        // Positions run from 1 to 3, the number of program lines the list-and-lock test sets in
        // both back ends. Raising one means raising the other. One counter in three is read in the
        // next state.
        return T::atom{T::PC{1 + r_.below(3), th(r_.below(2) ? "t" : "u"), r_.below(3) == 0}};
      case 16:
        // Ties the two memories together: k is h with one cell overwritten, so atoms over k and
        // atoms over h constrain each other.
        return eq(T::term{T::MemT{me("k")}},
                  T::term{T::MemT{T::mem{
                      T::Update{me("h"), addr(), T::cell{T::MkCell{elem(), addr(), tid()}}}}}});
      default:
        return T::atom{T::Append{path(), path(), pa("q")}};
    }
  }

  Rng r_;
  // With just three names, atoms often share an address and so bear on one another.
  const std::vector<std::string> names_{"a", "b", "c"};
};

// ---- Random position formulas -----------------------------------------------------

class PosGen {
 public:
  PosGen(std::uint64_t seed, int positions) : r_(seed), n_(positions) {}

  // Works as TllGen::formula does, with equivalence added and the five connectives equally likely.
  // Depth 3, as used below, gives at most eight atoms.
  P::expression expr(int depth) {
    if (depth == 0 || r_.below(3) == 0) return atom();
    const P::expression x = expr(depth - 1);
    switch (r_.below(5)) {
      case 0:
        return P::expression{P::Not{x}};
      case 1:
        return P::expression{P::Or{x, expr(depth - 1)}};
      case 2:
        return P::expression{P::Implies{x, expr(depth - 1)}};
      case 3:
        return P::expression{P::Iff{x, expr(depth - 1)}};
      default:
        return P::expression{P::And{x, expr(depth - 1)}};
    }
  }

 private:
  P::tid thread() { return P::tid{P::VarTh{P::variable{r_.below(2) ? "t" : "u", false, {}, {}}}}; }
  // With n_ = 3 this gives 1 to 4. No thread can stand at 4, so an atom that asks for it must come
  // out false in every writer.
  int position() { return 1 + r_.below(n_ + 1); }  // one past the last now and then
  P::expression atom() {
    switch (r_.below(7)) {
      case 0:
        return P::expression{P::Pred{r_.below(2) ? "p" : "q"}};
      case 1: {
        const int lo = position();
        // The upper end is lo - 1, lo or lo + 1. For lo = 2 the ranges are 2..1, 2..2 and 2..3;
        // the first is empty and holds for no thread.
        return P::expression{P::PCRange{lo, lo + r_.below(3) - 1, thread(), r_.below(2) == 0}};
      }
      case 2:
        return P::expression{P::PCUpdate{position(), thread()}};
      case 3:
        return r_.below(4) == 0 ? P::expression{P::True{}} : P::expression{P::False{}};
      default:
        return P::expression{P::PC{position(), thread(), r_.below(2) == 0}};
    }
  }

  Rng r_;
  int n_;
};

// Whether e holds for some choice of positions 1..n of its threads, now and
// next, and of truth values of its propositions. Threads are the distinct
// thread variables of e, each with positions of its own.
bool satisfiable_by_enumeration(const P::expression& e, int n) {
  const std::vector<P::tid> threads = P::voc(e);
  const std::vector<std::string> preds = P::all_preds(e);
  // The evaluator reads these maps with operator[], which silently inserts 0 or false for a
  // missing key. That does no harm as long as voc and all_preds list every thread and proposition
  // of e, because some() then fills each entry before ev runs.
  std::map<P::tid, int> now, next;
  std::map<std::string, bool> val;
  // A std::function, so that the lambda can call itself on subformulas. It reads the current
  // assignment through the captured maps.
  std::function<bool(const P::expression&)> ev = [&](const P::expression& x) -> bool {
    return std::visit(
        [&](const auto& a) -> bool {
          using X = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<X, P::True>) return true;
          if constexpr (std::is_same_v<X, P::Pred>) return val[a.name];
          if constexpr (std::is_same_v<X, P::PC>) return (a.primed ? next : now)[*a.th] == a.pos;
          if constexpr (std::is_same_v<X, P::PCRange>) {
            const int p = (a.primed ? next : now)[*a.th];
            return a.lo <= p && p <= a.hi;
          }
          if constexpr (std::is_same_v<X, P::PCUpdate>) {
            // An update fixes the next position of every thread, not only of the one that moves.
            // With t at 1 and u at 2, an update of t to 3 holds only if next is 3 for t and still
            // 2 for u.
            for (const P::tid& t : threads)
              if (next[t] != (t == a.th ? a.pos : now[t])) return false;
            return true;
          }
          if constexpr (std::is_same_v<X, P::And>) return ev(*a.x) && ev(*a.y);
          if constexpr (std::is_same_v<X, P::Or>) return ev(*a.x) || ev(*a.y);
          if constexpr (std::is_same_v<X, P::Not>) return !ev(*a.x);
          if constexpr (std::is_same_v<X, P::Implies>) return !ev(*a.x) || ev(*a.y);
          if constexpr (std::is_same_v<X, P::Iff>) return ev(*a.x) == ev(*a.y);
          // A kind without a branch above also ends here as false, so one newly added to PosGen
          // needs its own branch, or the expected verdicts go wrong.
          return false;  // False; the generator makes no other kind
        },
        x.v);
  };
  // Depth-first search over one index: k first runs through the threads, then through the
  // propositions, and at the end e is evaluated. It stops at the first assignment that satisfies
  // e. With three positions, two threads and two propositions it tries at most 9 * 9 * 4 = 324
  // assignments.
  std::function<bool(std::size_t)> some = [&](std::size_t k) -> bool {
    if (k < threads.size()) {
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
          now[threads[k]] = a, next[threads[k]] = b;
          if (some(k + 1)) return true;
        }
      return false;
    }
    if (k < threads.size() + preds.size()) {
      for (bool v : {false, true}) {
        val[preds[k - threads.size()]] = v;
        if (some(k + 1)) return true;
      }
      return false;
    }
    return ev(e);
  };
  return some(0);
}

// ---- Deciding -------------------------------------------------------------------

// A verdict: "sat", "unsat", or "none" where the solver gave no verdict.
using verdict = std::string;

// Decides every query through the back end, side by side. A query on which
// the solver gives no verdict is decided again alone, so that it marks only
// itself.
std::vector<verdict> decide_all(const BackendSolvers::backend_solver& b,
                                const std::vector<std::string>& queries) {
  std::vector<verdict> out(queries.size(), "none");
  try {
    // An exception leaves the batch with some entries filled and others still "none", so out is
    // returned here only when the whole batch went through.
    b.sat_each(
        queries.size(), [&](std::size_t i) { return queries[i]; },
        [&](std::size_t i, bool sat) { out[i] = sat ? "sat" : "unsat"; });
    return out;
  } catch (const std::exception&) {
  }
  // Starts again from the first query, including those the batch had already answered.
  for (std::size_t i = 0; i < queries.size(); ++i) {
    try {
      out[i] = b.sat(queries[i]) ? "sat" : "unsat";
    } catch (const std::exception&) {
      // Needed although out started as "none": the abandoned batch may have left a verdict in this
      // entry.
      out[i] = "none";
    }
  }
  return out;
}

// The installed solvers; nothing is left behind for the next test.
class SolversAgree : public real_solvers::RealSolversTest {};

TEST_F(SolversAgree, RandomListAndLockFormulas) {
  const auto& z3 = BackendSolvers::Z3();
  const auto& yices = BackendSolvers::Yices();
  // Set before any query is written, as the writers need the number of positions for the counter
  // atoms.
  z3.set_prog_lines(3);
  yices.set_prog_lines(3);
  const SmpTll::cutoff_strategy strategies[] = {SmpTll::cutoff_strategy::DNF,
                                                SmpTll::cutoff_strategy::Union,
                                                SmpTll::cutoff_strategy::Pruning};
  std::vector<T::formula> formulas;
  std::vector<std::string> zq, yq;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    TllGen g(seed);
    // Odd seeds get depth 2, even ones depth 1. The strategy follows the seed modulo 3, and the
    // case split is on for multiples of 4, which are even, so it meets formulas of depth 1 only.
    const T::formula phi = g.formula(1 + static_cast<int>(seed % 2));
    const SmpTll::cutoff_strategy s = strategies[seed % 3];
    // Each writer gets options of its own, so that nothing can pass from one translation to the
    // other through them.
    SmpTll::cutoff_options oz, oy;
    const bool split = seed % 4 == 0;
    formulas.push_back(phi);
    zq.push_back(BackendSolvers::tll_of(z3).formula_to_str(split, s, oz, phi));
    yq.push_back(BackendSolvers::tll_of(yices).formula_to_str(split, s, oy, phi));
  }
  const std::vector<verdict> zv = decide_all(z3, zq);
  const std::vector<verdict> yv = decide_all(yices, yq);
  int decided = 0;
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    // Seeds start at 1 and indices at 0, hence the added 1; the seed named here rebuilds the
    // formula.
    const std::string what =
        "seed " + std::to_string(i + 1) + ": " + TllExpression::formula_to_str(formulas[i]);
    EXPECT_EQ(zv[i], yv[i]) << what;
    EXPECT_TRUE(zv[i] != "none" || yv[i] == "none") << what;
    // Two silent solvers also count as equal above, so verdicts are counted apart. At most five of
    // the 60 formulas may stay without one.
    if (zv[i] != "none") ++decided;
  }
  // Most formulas are decided: the agreement is not one of silence.
  EXPECT_GE(decided, 55);
}

TEST_F(SolversAgree, RandomPositionFormulas) {
  const std::vector<const BackendSolvers::backend_solver*> backends = {
      &BackendSolvers::Z3(), &BackendSolvers::Yices(), &BackendSolvers::Minisat()};
  for (int n : {1, 2, 3}) {
    // The same n must reach the back ends, the generator and the enumeration; otherwise they would
    // decide over different ranges of positions.
    for (const auto* b : backends) b->set_prog_lines(n);
    std::vector<P::expression> es;
    // seed * 7 + n differs for every pair used here, so no generator seed is shared between the
    // three sizes: n = 1 starts at 8, n = 2 at 9, n = 3 at 10.
    for (std::uint64_t seed = 1; seed <= 25; ++seed) es.push_back(PosGen(seed * 7 + n, n).expr(3));
    std::vector<std::vector<verdict>> vs;
    for (const auto* b : backends) {
      std::vector<std::string> qs;
      // The DIMACS writer also prints its formula on standard output.
      testing::internal::CaptureStdout();
      for (const P::expression& e : es) qs.push_back(BackendSolvers::pos_of(*b).expression(e));
      testing::internal::GetCapturedStdout();
      // Verdicts are stored in the order of backends, which the fixed indices 0, 1 and 2 below
      // rely on.
      vs.push_back(decide_all(*b, qs));
    }
    for (std::size_t i = 0; i < es.size(); ++i) {
      // The expected verdict is never "none", so here a solver that gives no verdict fails the
      // test, unlike in the list-and-lock comparison.
      const verdict want = satisfiable_by_enumeration(es[i], n) ? "sat" : "unsat";
      const std::string what = std::to_string(n) + " positions: " + P::expr_to_str(es[i]);
      EXPECT_EQ(vs[0][i], want) << "Z3, " << what;
      EXPECT_EQ(vs[1][i], want) << "Yices, " << what;
      EXPECT_EQ(vs[2][i], want) << "Minisat, " << what;
    }
  }
}

}  // namespace
