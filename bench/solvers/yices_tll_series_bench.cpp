// Our yices against tools/z3 on the same list-and-lock conditions, as the
// program positions and the threads of the formula grow: the milliseconds of
// each back end to decide the condition (writing the query included) and
// their ratio (the counter yices_over_z3).
//
//   build/bench/yices_tll_series_bench
//   build/bench/yices_tll_series_bench --dump DIR   (writes the queries of
//       the series as DIR/tll_P_T.ys and DIR/tll_P_T.smt2 and ends)
//
// Arguments of each run: program positions, threads. The formula holds four
// pairwise distinct addresses kept apart by memberships of a list of one
// memory, the threads at program positions now and next, and two elements in
// increasing order; it is satisfiable.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "smp/smp_tll.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/z3.hpp"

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

// The literal: thread k's program counter (next one when primed) is at pos.
[[gnu::noinline]] T::formula pc_at(int pos, int k, bool primed) {
  std::optional<T::tid> t = T::tid{T::VarTh{var("t" + std::to_string(k), T::sort::Thid)}};
  return lit(T::atom{T::PC{pos, std::move(t), primed}});
}

T::formula condition(int addrs, int threads, int positions) {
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
    f = conj(f, pc_at(k % positions + 1, k, false));
    f = conj(f, pc_at((k + 1) % positions + 1, k, true));
  }
  auto el = [](int i) { return T::elem{T::VarElem{var("e" + std::to_string(i), T::sort::Elem)}}; };
  f = conj(f, lit(T::atom{T::LessElem{el(0), el(1)}}));
  return f;
}

void set_up(int positions) {
  static bool done = false;
  if (!done) {
    done = true;
    // tools/z3 from the executables' directory, and the yices built beside it.
    SolverRun::testing::set_command_prefix("PATH='" + std::string(VORN_BIN_DIR) +
                                           "':/usr/bin:/bin; ");
    SolverRun::testing::set_exec_dir(std::string(VORN_BIN_DIR));
    // An answer that is no verdict ends the run instead of being timed.
    SolverRun::set_other_answer_fails(true);
    Z3::reset();
  }
  BackendSolvers::Z3().set_prog_lines(positions);
  BackendSolvers::Yices().set_prog_lines(positions);
}

std::string query(const BackendSolvers::backend_solver& b, const T::formula& f) {
  SmpTll::cutoff_options o;
  return BackendSolvers::tll_of(b).formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f);
}

// Seconds that the back end takes to write and decide the formula.
double decide_seconds(const BackendSolvers::backend_solver& b, const T::formula& f,
                      benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  const bool sat = b.sat(query(b, f));
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  if (!sat) state.SkipWithError("a satisfiable formula was answered unsat");
  return d.count();
}

void BM_YicesOverZ3(benchmark::State& state) {
  const int positions = static_cast<int>(state.range(2));
  set_up(positions);
  const T::formula f =
      condition(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), positions);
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

struct Size {
  int addrs, threads, positions;
};

const std::vector<Size>& series() {
  static const std::vector<Size> s = {{4, 1, 8},  {8, 1, 8},  {16, 1, 8},  {32, 1, 8},
                                      {64, 1, 8}, {8, 1, 64}, {8, 1, 256}, {8, 2, 64},
                                      {8, 3, 64}, {8, 4, 64}, {16, 4, 64}};
  return s;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const Size& z : series()) b->Args({z.addrs, z.threads, z.positions});
}

BENCHMARK(BM_YicesOverZ3)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

int dump(const std::string& dir) {
  for (const Size& z : series()) {
    set_up(z.positions);
    const T::formula f = condition(z.addrs, z.threads, z.positions);
    const std::string stem = dir + "/tll_" + std::to_string(z.addrs) + "_" +
                             std::to_string(z.threads) + "_" + std::to_string(z.positions);
    std::ofstream(stem + ".ys") << query(BackendSolvers::Yices(), f);
    std::ofstream(stem + ".smt2") << query(BackendSolvers::Z3(), f);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return dump(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
