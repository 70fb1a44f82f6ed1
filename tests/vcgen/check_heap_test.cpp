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
#include "test_fixtures.hpp"
#include "vcgen/general_builders.hpp"
#include "vcgen/heap_programs.hpp"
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
using heap_programs::locked_cell;
using vf::implies;
using vf::pc;
using vf::tv;

// The holder of the lock of the cell at c.
E::tid holder() {
  return heap_programs::holder(G::ad("c"));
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

class HeapCheck : public vorn_test::SolverTest {
 protected:
  void SetUp() override {
    vorn_test::SolverTest::SetUp();
    if (IsSkipped()) return;
    file_ = testing::TempDir() + "vcgen_heap_results_" + std::to_string(getpid()) + ".txt";
  }
  void TearDown() override {
    vorn_test::SolverTest::TearDown();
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
        vorn_test::StdoutCapture capture;
        bool r = false;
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
        const std::string out = capture.take();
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

// Threads make a cell of their own with malloc, link it in front of top
// and make it the top: heap updates at a thread's local address. Positions:
// 1 while, 2 malloc, 3 link, 4 new top.
const char* const push_cell = R"(
global
  addr top := null
  elem value
procedure main
  addr fresh
begin
  while true do
    fresh := malloc(value, null, #);
    fresh->next := top;
    top := fresh;
  endwhile
end)";

TEST_F(HeapCheck, UpdatesAtALocalAddressThroughBothListAndLockBackEnds) {
  const E::addr null{E::Null{}};
  const E::formula null_ends =
      E::eq_addr(E::addr{E::Next{E::cell{E::CellAt{G::me("heap"), null}}}}, null);
  const heap_case cases[] = {
      // Null's successor is null in every memory the threads make.
      {"null ends every list", gen::pinv, {}, null_ends, true},
      // Wrong: the thread that linked its cell goes on to make it the top.
      {"never about to make the top", gen::pinv, {}, E::formula{E::Not{pc(4, tv("i"))}}, false},
  };
  const System::system s = vf::load(push_cell, 2);
  for (bool z3 : {false, true}) {
    for (const heap_case& c : cases) {
      SCOPED_TRACE(std::string(z3 ? "Z3: " : "Yices: ") + c.name);
      const Vcgen::solver_info info =
          Vcgen::new_solver_info(4, true, z3, 1, file_, {}, false, false);
      vorn_test::StdoutCapture capture;
      const bool r = Vcgen::check_with_pinv(s, c.inv, info);
      const std::string out = capture.take();
      const std::string results = slurp(file_);
      EXPECT_EQ(r, c.holds) << out << results;
      const int total = marks(results, "--- ");
      EXPECT_GT(total, 0);
      if (c.holds)
        EXPECT_EQ(marks(results, "[ OK(L) ]") + marks(results, "[  CHK  ]"), total) << results;
      else
        EXPECT_GE(marks(results, "[   X   ]"), 1) << results;
    }
  }
}

}  // namespace
