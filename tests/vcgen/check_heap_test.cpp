// The checking entries on a small heap program, decided through the
// list-and-lock procedure by the installed solvers (real-solver tests):
// positions and lists by Z3, or by MiniSat and our yices, under each
// cut-off strategy. A heap invariant that holds is proved and every
// condition of the results file is marked proved; one that does not hold
// leaves a condition unverified.

#include "vcgen/check.hpp"

#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "vcgen/general_builders.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace E = Expression;
namespace G = general_builders;
using vf::implies;
using vf::pc;
using vf::tv;

// Threads take the lock of the cell at c once it is free, update the
// cell's data and release the lock. Positions: 1 while, 2 take the lock,
// 3 update, 4 release.
const char* const locked_cell = R"(
global
  addr c
  elem e
procedure main
begin
  while true do
    { await c->lockid = #; c->lockid := me; }
    c->data := e;
    c->lockid := #;
  endwhile
end)";

// The holder of the lock of the cell at c.
E::tid holder() {
  return E::tid{E::CellLockId{E::cell{E::CellAt{G::me("heap"), G::ad("c")}}}};
}
E::tid no_thread() {
  return E::tid{E::NoThid{}};
}
E::formula holding(const E::tid& t) {
  return E::formula{E::Or{pc(3, t), pc(4, t)}};
}

enum class gen { pinv, pinv_plus, spinv };

struct heap_case {
  const char* name;
  gen generator;
  std::vector<E::formula> supports;
  E::formula inv;
  bool holds;
  // The cut-off strategies tried (< 1 DNF, 1 Union, > 1 Pruning). Each run
  // starts a solver per condition, so only one true and one false
  // invariant go through all three. The supported conditions fall into
  // many disjuncts, one solver run each under DNF: too slow for this test.
  std::vector<int> cutoffs = {1};
};

std::string slurp(const std::string& name) {
  std::ifstream in(name);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

int marks(const std::string& text, const std::string& mark) {
  int n = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
  return n;
}

class HeapCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = vorn_test::bin_dir();
    if (access((bin + "/tools/z3").c_str(), X_OK) != 0 || access("/usr/bin/z3", X_OK) != 0 ||
        access("/usr/local/bin/yices", X_OK) != 0)
      GTEST_SKIP() << "no z3 wrapper under " << bin << "/tools or no /usr/local/bin/yices";
    SolverRun::testing::set_exec_dir(bin);
    file_ = testing::TempDir() + "vcgen_heap_results_" + std::to_string(getpid()) + ".txt";
  }
  void TearDown() override {
    SolverRun::testing::set_exec_dir(std::nullopt);
    if (!file_.empty()) Vcgen::clear_file(file_);
  }
  std::string file_;
};

TEST_F(HeapCheck, LockHeldOnlyByItsThreadThroughBothListAndLockBackEnds) {
  const E::formula held = implies(holding(tv("i")), E::eq_tid(holder(), tv("i")));
  const E::formula held_j = implies(holding(tv("j")), E::eq_tid(holder(), tv("j")));
  const heap_case cases[] = {
      // Another thread's release is ruled out only by its own instance.
      {"held by its thread, plus", gen::pinv_plus, {}, held, true, {0, 1, 2}},
      {"held by its thread, supported by itself", gen::spinv, {held_j}, held, true},
      // Wrong: the lock is taken, so a thread gets to hold it.
      {"nobody holds it", gen::pinv_plus, {}, E::formula{E::Not{holding(tv("i"))}}, false},
      // Alone it is not inductive: a release by another thread is allowed.
      {"held by its thread, alone", gen::pinv, {}, held, false},
      // Wrong: the thread about to release the lock holds it.
      {"free at the release",
       gen::pinv_plus,
       {},
       implies(pc(4, tv("i")), E::eq_tid(holder(), no_thread())),
       false,
       {0, 1, 2}},
      // Wrong: the thread waiting for the lock does not hold it yet.
      {"held while waiting",
       gen::pinv_plus,
       {},
       implies(pc(2, tv("i")), E::eq_tid(holder(), tv("i"))),
       false},
  };
  const System::system s = vf::load(locked_cell, 2);
  for (bool z3 : {false, true}) {
    for (const heap_case& c : cases) {
      for (int cutoff : c.cutoffs) {
        SCOPED_TRACE(std::string(z3 ? "Z3, " : "Yices, ") + "cutoff " + std::to_string(cutoff) +
                     ": " + c.name);
        const Vcgen::solver_info info =
            Vcgen::new_solver_info(4, true, z3, cutoff, file_, {}, false, false);
        testing::internal::CaptureStdout();
        bool r = false;
        try {
          switch (c.generator) {
            case gen::pinv:
              r = Vcgen::check_with_pinv(s, c.inv, info);
              break;
            case gen::pinv_plus:
              r = Vcgen::check_with_pinv_plus(s, c.inv, info);
              break;
            case gen::spinv:
              r = Vcgen::check_with_spinv(s, c.supports, c.inv, info);
              break;
          }
        } catch (...) {
          testing::internal::GetCapturedStdout();
          throw;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string results = slurp(file_);
        EXPECT_EQ(r, c.holds) << out << results;
        EXPECT_NE(out.find("Checking validity using tll3 dp ...\n"), std::string::npos) << out;
        const int total = marks(results, "--- ");
        EXPECT_GT(total, 0);
        // What the statistics say remains is what the file marks unproved.
        EXPECT_NE(out.find("Remains unverified           : " +
                           std::to_string(marks(results, "[   X   ]")) + "\n"),
                  std::string::npos)
            << out << results;
        if (c.holds)
          EXPECT_EQ(marks(results, "[ OK(L) ]") + marks(results, "[  CHK  ]"), total) << results;
        else
          EXPECT_GE(marks(results, "[   X   ]"), 1) << results;
      }
    }
  }
}

}  // namespace
