// The SMT-LIB 2 list-and-lock queries as the formulas grow: the size of the
// query text, the time to write it, and the time the Z3 back end takes to
// decide it through tools/z3, as the numbers of addresses, threads and
// elements grow; and the time our yices takes on the same formula, through
// the Yices back end, over the time of Z3 (the counter yices_over_z3).
//
//   build/bench/z3_tll_bench
//
// Arguments of each run: addresses, threads, elements. The formula holds
// that many pairwise distinct addresses kept apart by memberships of a list
// of one memory, that many threads at program positions, and that many
// elements in increasing order; it is satisfiable.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "smp/smp_tll.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/z3.hpp"
#include "solvers/z3_tll_query.hpp"

namespace {

namespace T = TllExpression;

T::variable var(const std::string& id, T::sort s) {
  return T::build_var(id, s, false, std::nullopt, std::nullopt);
}
T::formula lit(const T::atom& a, bool positive = true) {
  return T::formula{T::Literal{positive ? T::literal{T::Atom{a}} : T::literal{T::NegAtom{a}}}};
}
T::formula conj(const T::formula& a, const T::formula& b) {
  return T::formula{T::And{a, b}};
}

T::formula family(int addrs, int threads, int elems) {
  const T::mem h{T::VarMem{var("h", T::sort::Mem)}};
  auto addr = [](int i) {
    return T::addr{T::VarAddr{var("x" + std::to_string(i), T::sort::Addr)}};
  };
  auto set = [](int i) { return T::set{T::VarSet{var("s" + std::to_string(i), T::sort::Set)}}; };
  T::formula f = lit(T::atom{T::In{addr(0), T::set{T::AddrToSet{h, addr(0)}}}});
  for (int i = 1; i < addrs; ++i) {
    f = conj(f, lit(T::atom{T::In{addr(i), set(i)}}));
    f = conj(f, lit(T::atom{T::In{addr(i - 1), set(i)}}, false));
  }
  for (int k = 0; k < threads; ++k) {
    const T::tid t{T::VarTh{var("t" + std::to_string(k), T::sort::Thid)}};
    f = conj(f, lit(T::atom{T::PC{k + 1, t, false}}));
  }
  for (int e = 1; e < elems; ++e) {
    auto el = [](int i) {
      return T::elem{T::VarElem{var("e" + std::to_string(i), T::sort::Elem)}};
    };
    f = conj(f, lit(T::atom{T::LessElem{el(e - 1), el(e)}}));
  }
  return f;
}

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  // tools/z3 from the executables' directory, and the yices built beside it.
  SolverRun::testing::set_command_prefix("PATH='" + std::string(VORN_BIN_DIR) +
                                         "':/usr/bin:/bin; ");
  SolverRun::testing::set_exec_dir(std::string(VORN_BIN_DIR));
  // An answer that is no verdict ends the run instead of being timed.
  SolverRun::set_other_answer_fails(true);
  Z3::reset();
  BackendSolvers::Z3().set_prog_lines(64);
  BackendSolvers::Yices().set_prog_lines(64);
}

void BM_Write(benchmark::State& state) {
  set_up();
  const T::formula f = family(state.range(0), state.range(1), state.range(2));
  const auto o = SmpTll::opt_empty();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string q = Z3TllQuery::formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f);
    size = q.size();
    benchmark::DoNotOptimize(q.data());
  }
  state.counters["query_bytes"] = static_cast<double>(size);
}

void BM_WriteAndDecide(benchmark::State& state) {
  set_up();
  const T::formula f = family(state.range(0), state.range(1), state.range(2));
  const auto o = SmpTll::opt_empty();
  const auto& z3 = BackendSolvers::Z3();
  for (auto _ : state) {
    const bool sat = z3.sat(Z3TllQuery::formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f));
    if (!sat) state.SkipWithError("a satisfiable formula was answered unsat");
  }
}

// Seconds that the back end takes to write and decide the formula.
double decide_seconds(const BackendSolvers::backend_solver& b, const T::formula& f,
                      benchmark::State& state) {
  SmpTll::cutoff_options o;
  const auto start = std::chrono::steady_clock::now();
  const bool sat =
      b.sat(BackendSolvers::tll_of(b).formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f));
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  if (!sat) state.SkipWithError("a satisfiable formula was answered unsat");
  return d.count();
}

// Both back ends on the same formula, one after the other in each
// iteration; the ratio is of the totals.
void BM_YicesOverZ3(benchmark::State& state) {
  set_up();
  const T::formula f = family(state.range(0), state.range(1), state.range(2));
  double z3 = 0, yices = 0;
  for (auto _ : state) {
    z3 += decide_seconds(BackendSolvers::Z3(), f, state);
    yices += decide_seconds(BackendSolvers::Yices(), f, state);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["z3_ms"] = 1000 * z3 / n;
  state.counters["yices_ms"] = 1000 * yices / n;
  state.counters["yices_over_z3"] = z3 > 0 ? yices / z3 : 0;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int a : {1, 2, 4, 6}) b->Args({a, 1, 1});
  for (int t : {2, 4, 8}) b->Args({2, t, 1});
  for (int e : {2, 4, 8}) b->Args({2, 1, e});
}

BENCHMARK(BM_Write)->Apply(sizes);
BENCHMARK(BM_WriteAndDecide)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_YicesOverZ3)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
