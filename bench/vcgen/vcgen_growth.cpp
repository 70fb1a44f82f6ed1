// The growth of the invariance conditions with the program: for a loop of
// k read-increment pairs over a shared counter (2k + 2 positions), the
// number of conditions of pinv and of binv over closed systems of 1 to 3
// threads, the time to generate them, and the time of each stage of the
// numeric driver with the number of conditions the position stage settles
// without a call of the full procedure. Solver runs go to the installed
// yices.

#include "formula/expression.hpp"
#include "program/parser.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "program/system.hpp"
#include "vcgen/vc_table.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace E = Expression;

namespace {

std::string loop(int k) {
  std::string body;
  for (int i = 0; i < k; ++i) body += "    l := c;\n    { c := c + 1; }\n";
  return "global\n  int c := 0\nprocedure main\n  int l := 0\nbegin\n  while true do\n" + body +
         "    skip;\n  endwhile\nend\n";
}

System::system load(const std::string& text, int threads) {
  Stmparser::reset_state();
  Stmlexer::lexbuf buf(Parser::remove_comments_from_str(text));
  System::system s = System::set_threads(Stmparser::program(buf).first, threads);
  return System::del_global_var(s, System::heap_name);
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs f with standard output sent to /dev/null (the stages print progress).
template <class F>
auto quietly(F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  auto r = f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return r;
}

struct row {
  int vcs;
  double gen, pos, num;
  int pos_proved, num_proved, num_calls;
};

row measure(const std::vector<E::formula>& vcs, double gen, int positions) {
  const Vcgen::solver_info info =
      Vcgen::new_solver_info(positions + 1, false, false, 1, "", {}, false, false);
  Vcgen::vc_table table = Vcgen::formula_list_to_table(Vcgen::post_process(false, vcs));
  auto t0 = std::chrono::steady_clock::now();
  const auto [pp, pc] = quietly([&] { return Vcgen::use_pos_dp(table, info); });
  const double pos = since(t0);
  (void)pc;
  t0 = std::chrono::steady_clock::now();
  const auto [np, nc] = quietly([&] { return Vcgen::use_num_dp(table, info); });
  return {static_cast<int>(vcs.size()), gen, pos, since(t0), pp, np, nc};
}

void print(const char* what, int positions, int threads, const row& r) {
  std::printf("%-6s %9d %7d %6d %9.3f %9.3f %9.3f %8d %8d %8d\n", what, positions, threads, r.vcs,
              r.gen, r.pos, r.num, r.pos_proved, r.num_proved, r.num_calls);
}

}  // namespace

int main() {
  std::printf("%-6s %9s %7s %6s %9s %9s %9s %8s %8s %8s\n", "gen", "positions", "threads", "VCs",
              "gen_s", "pos_s", "num_s", "by_pos", "by_num", "num_runs");
  // l(i) <= c: a thread's read never runs ahead of the counter.
  const E::tid i = E::build_var_tid("i");
  const E::integer l{
      E::VarInt{E::build_var("l", E::sort::Int, false, i, std::string("main"), E::kind::Normal)}};
  const E::integer c{E::VarInt{
      E::build_var("c", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal)}};
  const E::formula inv = E::lesseq_form(l, c);
  for (int k : {1, 2, 4, 8, 16}) {
    const System::system s = load(loop(k), 2);
    const int positions = static_cast<int>(System::get_statements(s).size());
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<E::formula> vcs = Vcgen::pinv(false, false, s, inv, {});
    print("pinv", positions, 0, measure(vcs, since(t0), positions));
  }
  // The closed system: c >= 0 over n numbered threads. Generated only: the
  // numeric back end names threads by their variables, and a numbered
  // thread has none.
  const E::formula nonneg = E::greatereq_form(c, E::integer{E::IntVal{0}});
  for (int n : {1, 2, 3}) {
    const System::system s = load(loop(2), n);
    const int positions = static_cast<int>(System::get_statements(s).size());
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<E::formula> vcs = Vcgen::binv(false, false, s, nonneg, {});
    std::printf("%-6s %9d %7d %6zu %9.3f %9s %9s %8s %8s %8s\n", "binv", positions, n, vcs.size(),
                since(t0), "-", "-", "-", "-", "-");
  }
  return 0;
}
