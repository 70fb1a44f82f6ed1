// The stages of the verification layer decide their conditions as one batch
// whose solver runs go on side by side (real-solver tests): on programs
// with many conditions, through both back ends, the table's marks, the
// printed statistics and verdict lines, the results file, the stage counts
// and the back end's run counter are those of the conditions decided one
// after another; and while a debug switch is on no two solver runs go on
// at once.

#include "vcgen/check.hpp"

#include "formula/debug.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/real_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/process.hpp"
#include "support/reset_state.hpp"
#include "support/vorn_debug.hpp"
#include "test_env.hpp"
#include "vcgen/general_builders.hpp"
#include "vcgen/heap_programs.hpp"
#include "vcgen/vc_table.hpp"
#include "vcgen/vcgen_fixtures.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace E = Expression;
namespace G = general_builders;
using heap_programs::two_cells;
using vf::implies;
using vf::pc;
using vf::tv;

// Reads and increments of a shared counter: 2 * 3 + 2 positions.
const char* const counter = R"(
global
  int c := 0
procedure main
  int l := 0
begin
  while true do
    l := c;
    { c := c + 1; }
    l := c;
    { c := c + 1; }
    l := c;
    { c := c + 1; }
    skip;
  endwhile
end)";

// The lock of the cell is held by t while t is past taking it.
E::formula held(const char* cell, const std::vector<int>& ps, const E::tid& t) {
  return heap_programs::held(ps, G::ad(cell), t);
}

enum class gen { pinv, pinv_plus, spinv };

struct stage_case {
  const char* name;
  const char* program;
  gen generator;
  std::vector<E::formula> supports;
  E::formula inv;
  bool use_tll;
  int lines;
};

std::vector<stage_case> cases() {
  const E::formula held_c = vf::conj({held("c", {3, 4}, tv("i")), held("d", {6, 7}, tv("i"))});
  const E::formula held_c_j = vf::conj({held("c", {3, 4}, tv("j")), held("d", {6, 7}, tv("j"))});
  const E::integer l{E::VarInt{
      E::build_var("l", E::sort::Int, false, tv("i"), std::string("main"), E::kind::Normal)}};
  const E::formula behind = E::lesseq_form(l, vf::gint("c"));
  const E::formula ahead = E::lesseq_form(vf::gint("c"), l);
  return {
      {"both locks held by their thread, plus", two_cells, gen::pinv_plus, {}, held_c, true, 7},
      {"both locks held by their thread, supported",
       two_cells,
       gen::spinv,
       {held_c_j},
       held_c,
       true,
       7},
      // Not inductive alone: some conditions stay unverified.
      {"both locks held by their thread, alone", two_cells, gen::pinv, {}, held_c, true, 7},
      {"a read never runs ahead of the counter", counter, gen::pinv, {}, behind, false, 8},
      // Wrong after an increment: verdicts of both kinds.
      {"the counter never runs ahead of a read", counter, gen::pinv, {}, ahead, false, 8},
  };
}

std::string slurp(const std::string& name) {
  std::ifstream in(name);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// Everything a full driver shows of its work.
struct outcome {
  bool verified = false;
  std::vector<Vcgen::vc_status> marks;
  std::string out;      // standard output
  std::string results;  // the results file
  int calls = 0;        // the procedure's back end's counter afterwards
  std::string error;    // what the driver raised
  bool operator==(const outcome&) const = default;
};

class StagesSideBySide : public real_solvers::RealSolversTest {
 protected:
  void SetUp() override {
    RealSolversTest::SetUp();
    if (IsSkipped()) return;
    file_ = testing::TempDir() + "vcgen_side_by_side_" + std::to_string(getpid()) + ".txt";
  }
  void TearDown() override {
    if (!file_.empty()) Vcgen::clear_file(file_);
    vorn_test::reset_all_state();
    RealSolversTest::TearDown();
  }

  std::vector<E::formula> conditions(const stage_case& c, const Vcgen::solver_info& info) {
    System::system s = Vcgen::prepare_system(vf::load(c.program, 2), info);
    std::vector<E::formula> vcs;
    // The generators tell what they build on standard output.
    testing::internal::CaptureStdout();
    switch (c.generator) {
      case gen::pinv:
        vcs = Vcgen::pinv(false, false, s, c.inv, {});
        break;
      case gen::pinv_plus:
        vcs = Vcgen::pinv_plus(false, false, s, c.inv, {});
        break;
      case gen::spinv:
        vcs = Vcgen::spinv(false, false, s, c.supports, c.inv, {});
        break;
    }
    testing::internal::GetCapturedStdout();
    return vcs;
  }

  // The full driver of the case's procedure on its conditions, with `width`
  // solver runs at a time.
  // With `inserted`, that formula is put in the middle of the conditions.
  outcome drive(const stage_case& c, bool z3, int width,
                const std::optional<E::formula>& inserted = std::nullopt) {
    SolverRun::testing::set_parallel_runs(width);
    for (const auto* b : {&BackendSolvers::Z3(), &BackendSolvers::Yices()}) b->reset_calls();
    const Vcgen::solver_info info =
        Vcgen::new_solver_info(c.lines, c.use_tll, z3, 1, file_, {}, false, false);
    std::vector<E::formula> vcs = conditions(c, info);
    if (inserted) vcs.insert(vcs.begin() + static_cast<long>(vcs.size() / 2), *inserted);
    Vcgen::vc_table table = Vcgen::formula_list_to_table(vcs);
    outcome o;
    testing::internal::CaptureStdout();
    try {
      o.verified = c.use_tll ? Vcgen::use_full_tll_dp(table, info, "header\n")
                             : Vcgen::use_full_num_dp(table, info, "header\n");
    } catch (const std::exception& e) {
      o.error = e.what();
    }
    o.out = testing::internal::GetCapturedStdout();
    for (const auto& [n, e] : table) o.marks.push_back(e.status);
    o.results = slurp(file_);
    const BackendSolvers::backend_solver& b =
        c.use_tll && z3 ? BackendSolvers::Z3() : BackendSolvers::Yices();
    o.calls = b.calls_count();
    return o;
  }

  std::string file_;
};

TEST_F(StagesSideBySide, TableMarksCountsAndResultsFileAreThoseOfOneConditionAfterAnother) {
  for (const stage_case& c : cases()) {
    for (bool z3 : {false, true}) {
      SCOPED_TRACE(std::string(z3 ? "Z3, " : "Yices, ") + c.name);
      const outcome one = drive(c, z3, 1);
      ASSERT_GT(one.marks.size(), 8u) << "too few conditions to run side by side";
      // A verdict of each kind where the invariant fails.
      if (!one.verified) {
        EXPECT_NE(std::count(one.marks.begin(), one.marks.end(), Vcgen::vc_status::Unverified),
                  static_cast<long>(one.marks.size()))
            << one.results;
      }
      const outcome many = drive(c, z3, 6);
      EXPECT_EQ(many.verified, one.verified);
      EXPECT_EQ(many.marks, one.marks);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.results, one.results);
      EXPECT_EQ(many.calls, one.calls);
    }
  }
}

// A condition that the list-and-lock conversion rejects (an integer
// comparison) ends the stage with its error at its place: the conditions
// before it keep their marks, those after it are not decided, as one after
// another.
TEST_F(StagesSideBySide, AConditionThatCannotBeConvertedEndsTheStageWhereItStands) {
  const stage_case c = cases()[2];
  const E::formula integer = E::lesseq_form(vf::gint("x"), vf::num(1));
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "Z3" : "Yices");
    const outcome one = drive(c, z3, 1, integer);
    EXPECT_NE(one.error.find("UnsupportedTllExpr"), std::string::npos) << one.error;
    EXPECT_NE(one.out.find("VALID\n"), std::string::npos) << one.out;
    const outcome many = drive(c, z3, 6, integer);
    EXPECT_EQ(many, one);
  }
}

// A stand-in for yices that notes how many of its runs go on at once
// (each run holds a folder of its own for a while) and passes the query on
// to the real one.
class WidthCounted : public StagesSideBySide {
 protected:
  void SetUp() override {
    StagesSideBySide::SetUp();
    if (IsSkipped()) return;
    char name[] = "/tmp/vcgen_width_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    std::filesystem::create_directories(dir_ + "/bin");
    std::filesystem::create_directories(dir_ + "/runs");
    const std::string script = "#!/bin/sh\nd=" + Process::shell_quote(dir_) +
                               "\n"
                               "mkdir \"$d/runs/$$\"\n"
                               "ls \"$d/runs\" | wc -l >> \"$d/widths\"\n"
                               "sleep 0.05\n" +
                               Process::shell_quote(vorn_test::bin_dir() + "/yices") +
                               " \"$@\"\n"
                               "s=$?\n"
                               "rmdir \"$d/runs/$$\"\n"
                               "exit $s\n";
    std::ofstream(dir_ + "/bin/yices") << script;
    chmod((dir_ + "/bin/yices").c_str(), 0755);
    use_the_stand_in();
  }
  // reset_all_state() forgets the command prefix with the other settings of
  // the solver runs, so it is set again after each reset.
  void use_the_stand_in() {
    SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(dir_ + "/bin") +
                                           ":/usr/bin:/bin; ");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    StagesSideBySide::TearDown();
  }

  // The most runs that went on at once since the last call.
  int widest() {
    std::istringstream in(slurp(dir_ + "/widths"));
    int most = 0;
    for (int n = 0; in >> n;) most = std::max(most, n);
    std::filesystem::remove(dir_ + "/widths");
    return most;
  }

  std::string dir_;
};

TEST_F(WidthCounted, EveryDebugSwitchMakesTheStagesSequential) {
  const stage_case heap = cases()[2];
  const stage_case numeric = cases()[4];
  for (const stage_case* c : {&heap, &numeric}) {
    SCOPED_TRACE(c->name);
    const outcome one = drive(*c, false, 1);
    EXPECT_EQ(widest(), 1);
    const outcome many = drive(*c, false, 6);
    EXPECT_GT(widest(), 1) << "the runs did not go on side by side";
    EXPECT_EQ(many, one);
    const std::vector<std::pair<const char*, std::function<void()>>> switches = {
        {"--debug", [] { Debug::settings().debug = true; }},
        {"show_file_info", [] { Debug::settings().show_file_info = true; }},
        {"show_smt", [] { Debug::settings().show_smt = true; }},
        {"traces", [] { VornDebug::enable_debug(); }},
    };
    for (const auto& [name, turn_on] : switches) {
      SCOPED_TRACE(name);
      turn_on();
      testing::internal::CaptureStderr();
      const outcome traced = drive(*c, false, 6);
      testing::internal::GetCapturedStderr();
      vorn_test::reset_all_state();
      use_the_stand_in();
      EXPECT_EQ(widest(), 1);
      // The traces add to the output; the verdicts stay.
      EXPECT_EQ(traced.verified, one.verified);
      EXPECT_EQ(traced.marks, one.marks);
      EXPECT_EQ(traced.results, one.results);
      EXPECT_EQ(traced.calls, one.calls);
    }
  }
}

}  // namespace
