// The verification layer's wall time on heap programs: the example that
// pushes cells on a locked stack, the tests' locked cells, and a
// lock-coupling traversal of a list, each checked through the list-and-lock
// procedure by our yices and by Z3. The stages' solver runs go on side by
// side on the processors this program may use, so run it under
// `taskset -c 0` and `taskset -c 0-7` (side_by_side.sh does both) to
// compare one core with eight. One line per check: the program, the
// generator, the back end, the conditions, what the driver printed last
// (remains unverified), and the wall and CPU seconds of this process.

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "solvers/solver_run.hpp"
#include "vcgen/check.hpp"
#include "vcgen/heap_programs.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace E = Expression;

namespace {

std::string slurp(const std::string& name) {
  std::ifstream in(name);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// The text with the first occurrence of each piece replaced.
std::string replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& pieces) {
  for (const auto& [from, to] : pieces)
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using heap_programs::coupling;
using heap_programs::held;
using heap_programs::locked_cell;
using heap_programs::two_cells;
using vf::load;
using vf::tv;

E::variable var(const std::string& id, E::sort s, std::optional<E::tid> th = {},
                std::optional<std::string> proc = {}) {
  return E::build_var(id, s, false, th, proc, E::kind::Normal);
}
E::addr global(const std::string& name) {
  return E::addr{E::VarAddr{var(name, E::sort::Addr)}};
}
E::addr local(const std::string& name, const E::tid& t) {
  return E::addr{E::VarAddr{var(name, E::sort::Addr, t, std::string("main"))}};
}

enum class gen { pinv, pinv_plus, spinv };

struct check {
  const char* program_name;
  std::string program;
  gen generator;
  std::vector<E::formula> supports;
  E::formula inv;
};

const char* gen_name(gen g) {
  switch (g) {
    case gen::pinv:
      return "pinv";
    case gen::pinv_plus:
      return "pinv_plus";
    case gen::spinv:
      return "spinv";
  }
  return "?";
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs f with standard output sent to `file` (the stages print progress).
template <class F>
auto into(const std::string& file, F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  close(out);
  auto r = f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return r;
}

// The last line of a text.
std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto at = t.rfind('\n');
  return at == std::string::npos ? t : t.substr(at + 1);
}

}  // namespace

int main() {
  SolverRun::testing::set_command_prefix("PATH='" + std::string(VORN_BIN_DIR) +
                                         "':/usr/bin:/bin; ");
  SolverRun::testing::set_exec_dir(std::string(VORN_BIN_DIR));
  char dir[] = "/tmp/vcgen_side_by_side_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string out = std::string(dir) + "/out", results = std::string(dir) + "/results";

  const E::tid i = tv("i"), j = tv("j");
  const E::formula cell_i = held({3, 4}, global("c"), i);
  const E::formula cells_i =
      E::conj_list({held({3, 4}, global("c"), i), held({6, 7}, global("d"), i)});
  const E::formula cells_j =
      E::conj_list({held({3, 4}, global("c"), j), held({6, 7}, global("d"), j)});
  // The thread holds the lock of its current cell, and of the one before
  // once it has taken it.
  auto coupled = [&](const E::tid& t) {
    return E::conj_list({held({4, 5, 6, 7, 10}, local("prev", t), t),
                         held({7}, local("curr", t), t), held({8}, local("prev", t), t),
                         held({9}, local("curr", t), t)});
  };
  // The pushing thread holds the lock of the top cell while it links its
  // new cell (not so: the lock may be gone by then).
  const E::formula top_held = held({5, 6}, global("top"), i);

  const std::vector<check> checks = {
      // Its ghost counter is an integer, outside the list-and-lock
      // fragment: the example is checked without it.
      {"push.prg",
       replaced(slurp(std::string(VORN_SOURCE_DIR) + "/examples/program/push.prg"),
                {{"ghost int pushes := 0", ""}, {"$ pushes := pushes + 1; $", ";"}}),
       gen::pinv_plus,
       {},
       top_held},
      {"locked_cell", locked_cell, gen::pinv_plus, {}, cell_i},
      {"two_cells", two_cells, gen::pinv_plus, {}, cells_i},
      {"two_cells", two_cells, gen::spinv, {cells_j}, cells_i},
      {"coupling", coupling, gen::pinv_plus, {}, coupled(i)},
      {"coupling", coupling, gen::spinv, {coupled(j)}, coupled(i)},
  };

  std::printf("%-12s %-9s %-5s %5s %-36s %8s %8s\n", "program", "gen", "back", "VCs", "last line",
              "wall_s", "cpu_s");
  double total_wall = 0, total_cpu = 0;
  for (const check& c : checks) {
    for (bool z3 : {false, true}) {
      const System::system s = load(c.program, 2);
      const Vcgen::solver_info info =
          Vcgen::new_solver_info(static_cast<int>(System::get_statements(s).size()) + 1, true, z3,
                                 1, results, {}, false, false);
      const auto w0 = std::chrono::steady_clock::now();
      const double c0 = cpu_seconds();
      // A check that fails with an error is shown with the error's kind.
      std::string failure;
      into(out, [&] {
        try {
          switch (c.generator) {
            case gen::pinv:
              return Vcgen::check_with_pinv(s, c.inv, info);
            case gen::pinv_plus:
              return Vcgen::check_with_pinv_plus(s, c.inv, info);
            case gen::spinv:
              return Vcgen::check_with_spinv(s, c.supports, c.inv, info);
          }
        } catch (const std::exception& e) {
          const std::string what = e.what();
          failure = "error " + what.substr(0, what.find('('));
        }
        return false;
      });
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      const double cpu = cpu_seconds() - c0;
      total_wall += wall;
      total_cpu += cpu;
      const std::string text = slurp(out);
      const std::string marked = slurp(results);
      int vcs = 0;
      for (auto at = marked.find("--- "); at != std::string::npos; at = marked.find("--- ", at + 1))
        ++vcs;
      std::printf("%-12s %-9s %-5s %5d %-36s %8.2f %8.2f\n", c.program_name, gen_name(c.generator),
                  z3 ? "z3" : "yices", vcs,
                  failure.empty() ? last_line(text).c_str() : failure.c_str(), wall, cpu);
      std::fflush(stdout);
    }
  }
  std::printf("%-12s %-9s %-5s %5s %-36s %8.2f %8.2f\n", "total", "", "", "", "", total_wall,
              total_cpu);
  std::remove(out.c_str());
  std::remove(results.c_str());
  rmdir(dir);
  return 0;
}
