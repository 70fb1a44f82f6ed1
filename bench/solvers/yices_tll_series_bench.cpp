// Our yices against tools/z3 on the same list-and-lock conditions, as the
// program positions and the threads of the formula grow: the milliseconds of
// each back end to decide the condition (writing the query included) and
// their ratio (the counter yices_over_z3).
//
//   build/bench/yices_tll_series_bench
//   build/bench/yices_tll_series_bench --dump DIR   (writes the queries of
//       the series as DIR/tll_P_T.ys and DIR/tll_P_T.smt2 and ends)
//   build/bench/yices_tll_series_bench --conditions [DIR]   (the conditions
//       of the verification layer instead, see below; with DIR their
//       queries are kept there as NAME_N.ys and NAME_N.smt2)
//
// Arguments of each run: program positions, threads. The formula holds four
// pairwise distinct addresses kept apart by memberships of a list of one
// memory, the threads at program positions now and next, and two elements in
// increasing order; it is satisfiable.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "program/system.hpp"
#include "smp/smp_tll.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/z3.hpp"
#include "support/job_run.hpp"
#include "vcgen/check.hpp"
#include "vcgen/heap_programs.hpp"
#include "vcgen/tllinterface.hpp"
#include "vcgen/tllsolver.hpp"
#include "vcgen/vcgen_fixtures.hpp"
#include "vcgen/vcgen_inv.hpp"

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

// ---- conditions of the verification layer --------------------------------
//
// The invariance conditions that the verification layer hands to the
// list-and-lock procedure (Union cut-off), for programs growing in positions
// and invariants growing in threads. Programs: threads take the lock of the
// cell at c, make m updates of it and release it (m + 3 positions), and the
// hand-over-hand traversal of a list (10 positions). Invariant over threads
// t_1..t_n: each holds the lock while it is in its critical positions, and
// no two distinct ones are there at once. pinv adds a fresh thread, so the
// formulas name n + 1 threads. One line per condition: the milliseconds of
// each back end (query written and decided) and their ratio; a verdict that
// differs between the two is marked, and makes the exit status 1. A line per
// program and invariant sums the conditions both back ends decided.

namespace E = Expression;

std::string locked_updates(int m) {
  std::string text =
      "global\n  addr c\n  elem e\nprocedure main\nbegin\n  while true do\n"
      "    { await c->lockid = #; c->lockid := me; }\n";
  for (int k = 0; k < m; ++k) text += "    c->data := e;\n";
  return text + "    c->lockid := #;\n  endwhile\nend";
}

using heap_programs::at_any;
using heap_programs::coupling;
using heap_programs::held;

System::system load(const std::string& text) {
  return vf::load(text, 2);
}

E::variable evar(const std::string& id, E::sort s, std::optional<E::tid> th = {},
                 std::optional<std::string> proc = {}) {
  return E::build_var(id, s, false, th, proc, E::kind::Normal);
}

// Each of the n threads holds the lock of its cell (cell(t)) at its
// critical positions, and no two distinct ones are there together.
template <class Cell>
E::formula mutex(int n, const std::vector<int>& crit, Cell cell) {
  std::vector<E::tid> ts;
  for (int k = 0; k < n; ++k) ts.push_back(E::build_var_tid("t" + std::to_string(k + 1)));
  std::vector<E::formula> fs;
  for (const E::tid& t : ts) fs.push_back(held(crit, cell(t), t));
  for (size_t a = 0; a < ts.size(); ++a)
    for (size_t b = a + 1; b < ts.size(); ++b)
      fs.push_back(E::formula{E::Implies{
          E::ineq_tid(ts[a], ts[b]),
          E::formula{E::Not{E::formula{E::And{at_any(crit, ts[a]), at_any(crit, ts[b])}}}}}});
  return E::conj_list(fs);
}

struct condition_set {
  std::string name;
  std::string program;
  E::formula inv;
};

std::vector<condition_set> condition_sets() {
  const E::addr c{E::VarAddr{evar("c", E::sort::Addr)}};
  auto cell_c = [&](const E::tid&) { return c; };
  auto prev = [](const E::tid& t) {
    return E::addr{E::VarAddr{evar("prev", E::sort::Addr, t, std::string("main"))}};
  };
  std::vector<condition_set> out;
  for (int m : {1, 5, 13, 29, 61}) {
    std::vector<int> crit;
    for (int p = 3; p <= m + 3; ++p) crit.push_back(p);
    for (int n : {1, 2, 3}) {
      if (m > 29 && n > 2) continue;
      out.push_back({"cell_p" + std::to_string(m + 3) + "_t" + std::to_string(n + 1),
                     locked_updates(m), mutex(n, crit, cell_c)});
    }
  }
  for (int n : {1, 2, 3})
    out.push_back(
        {"coupling_p10_t" + std::to_string(n + 1), coupling, mutex(n, {4, 5, 6, 7, 10}, prev)});
  return out;
}

// Milliseconds to decide the query, and the verdict: "sat", "unsat", or
// "error" when the back end gave no answer.
std::pair<double, std::string> timed_sat(const BackendSolvers::backend_solver& b,
                                         const std::string& q) {
  const auto start = std::chrono::steady_clock::now();
  std::string verdict;
  try {
    verdict = b.sat(q) ? "sat" : "unsat";
  } catch (const std::exception&) {
    verdict = "error";
  }
  const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
  return {d.count(), verdict};
}

// The verdict column: the common verdict, "DIFFER" when the two differ, or
// which back end gave no answer.
std::string verdicts(const std::string& y, const std::string& z) {
  if (y == "error") return "yices-error";
  if (z == "error") return "z3-error";
  return y == z ? y : "DIFFER";
}

int conditions(const std::string& dir) {
  std::printf("%-18s %4s %11s %10s %10s %8s\n", "conditions", "vc", "verdict", "yices_ms", "z3_ms",
              "ratio");
  double all_y = 0, all_z = 0;
  int differ = 0;
  for (const condition_set& cs : condition_sets()) {
    const Vcgen::solver_info info = Vcgen::new_solver_info(0, true, false, 1, "", {}, false, false);
    const System::system s = Vcgen::prepare_system(load(cs.program), info);
    const int lines = Vcgen::covering(info, s).prog_lines;
    set_up(lines);
    const std::vector<E::formula> vcs = Vcgen::pinv(false, false, s, cs.inv, {});
    // Sums over the conditions both back ends decided, and the slowest.
    double sum_y = 0, sum_z = 0, max_y = 0, max_ratio = 0;
    for (size_t i = 0; i < vcs.size(); ++i) {
      const T::formula neg{T::Not{Tllinterface::formula_to_tll_formula(vcs[i])}};
      std::string qy, qz;
      JobRun::with_large_stack([&] {
        qy = Tllsolver::sat_query(lines, BackendSolvers::Yices(), SmpTll::cutoff_strategy::Union,
                                  neg);
        qz = Tllsolver::sat_query(lines, BackendSolvers::Z3(), SmpTll::cutoff_strategy::Union, neg);
        return 0;
      });
      if (!dir.empty()) {
        const std::string stem = dir + "/" + cs.name + "_" + std::to_string(i + 1);
        std::ofstream(stem + ".ys") << qy;
        std::ofstream(stem + ".smt2") << qz;
      }
      const auto [y_ms, y_verdict] = timed_sat(BackendSolvers::Yices(), qy);
      const auto [z_ms, z_verdict] = timed_sat(BackendSolvers::Z3(), qz);
      const std::string v = verdicts(y_verdict, z_verdict);
      if (v == "DIFFER") ++differ;
      if (v == "sat" || v == "unsat") {
        sum_y += y_ms;
        sum_z += z_ms;
        max_y = std::max(max_y, y_ms);
        if (z_ms > 0) max_ratio = std::max(max_ratio, y_ms / z_ms);
      }
      std::printf("%-18s %4zu %11s %10.1f %10.1f %8.2f\n", cs.name.c_str(), i + 1, v.c_str(), y_ms,
                  z_ms, z_ms > 0 ? y_ms / z_ms : 0);
      std::fflush(stdout);
    }
    std::printf("%-18s %4s %11s %10.1f %10.1f %8.2f   slowest yices %.1f ms, largest ratio %.2f\n",
                cs.name.c_str(), "all", "", sum_y, sum_z, sum_z > 0 ? sum_y / sum_z : 0, max_y,
                max_ratio);
    all_y += sum_y;
    all_z += sum_z;
  }
  std::printf("%-18s %4s %11s %10.1f %10.1f %8.2f\n", "total", "", "", all_y, all_z,
              all_z > 0 ? all_y / all_z : 0);
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return dump(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--conditions") == 0)
    return conditions(argc >= 3 ? argv[2] : "");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
