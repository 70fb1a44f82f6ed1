// A liveness diagram for a small lock, read from its text form and checked
// with the installed solvers: a thread that waits eventually enters the
// critical section and leaves it, unless other threads take the lock ahead
// of it again and again or the holder never releases it. The thread's own
// take is fair wherever the lock is free and its release is fair, and a
// ranking that falls on every edge out of the waiting nodes except the
// overtaking one rules out any other way of waiting for ever. A ranking
// that does not fall, a missing edge and a node formula that does not hold
// are each not verified.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formula/global.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "vcgen/diagram_vc.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"
#include "vcgen/vcgen_fixtures.hpp"

namespace {

namespace D = Diagrams;

// Threads take a free lock in one atomic step and release it as their last
// step: a thread that holds the lock is the only one that can move while
// another waits for it.
const char* const lock_program = R"(
global
  int taken := 0
procedure main
begin
  :wait
  { await taken = 0; taken := 1; }
  :crit
  taken := 0;
end)";

// The parts of the diagram a wrong variant changes.
struct variant {
  std::string held_node = "@wait(i). /\\ taken = 1";
  std::string release_edge = "[2] -> [1] : { }";
  std::string ranking = "1 : 2 2 : 3 3 : 1 4 : 0";
};

// Thread i waits with the lock free (1) or held by another thread (2),
// holds it (3) and is done (4). Its take is fair at 1 and its release at 3.
// The self-loops also carry the steps of threads that wait on a held lock.
// The acceptance pair lets another thread take the lock ahead of i (1 -> 2)
// as often as it likes, keeps the ranking on the self-loops and lowers it on
// every other edge, so a run that is overtaken only finitely often ends on a
// self-loop: not at 1, where the take is fair, nor at 3, where the release
// is; at 2 only if the holder never releases (no transition of the diagram
// names the holder, so nothing demands its step).
std::string lock_diagram(const variant& v) {
  return "Diagram : entry\n"
         "Support : (@crit(i). /\\ @crit(j).) -> i = j\n"
         "Nodes : [1] : { @wait(i). /\\ taken = 0 }\n"
         "        [2] : { " +
         v.held_node +
         " }\n"
         "        [3] : { @crit(i). /\\ taken = 1 }\n"
         "        [4] : { @3(i). }\n"
         "Initial : { 1 }\n"
         "Boxes : { 1, 2, 3, 4 } : i\n"
         "Edges : [1] -> [1] : { } [2] -> [2] : { } [3] -> [3] : { } [4] -> [4] : { }\n"
         "        [1] -> [2] : { } " +
         v.release_edge +
         "\n"
         "        [1] -> [3] : { 1(i) } [3] -> [4] : { 2(i) }\n"
         "Acceptance : { [1] -> [1], [2] -> [2], [3] -> [3], [4] -> [4] } : { [1] -> [2] }\n"
         "  with begin " +
         v.ranking + " end\n";
}

class LivenessDiagram : public vorn_test::SolverTest {
 protected:
  void SetUp() override {
    vorn_test::SolverTest::SetUp();
    if (IsSkipped()) return;
    std::string dir = vorn_test::temp_template("liveness_diagram");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    out_ = dir_ + "/results";
  }
  void TearDown() override {
    vorn_test::SolverTest::TearDown();
    if (dir_.empty()) return;
    std::remove(out_.c_str());
    rmdir(dir_.c_str());
  }

  // check_pvd's answer for the diagram text, and what it printed.
  std::pair<bool, std::string> check(const std::string& text) {
    const System::system s = vf::load(lock_program);
    Exprsymtable::load_system(s);
    Global::reset_linenum();
    Exprlexer::lexbuf buf(text, "lock.pvd");
    auto [d, used] = Exprparser::param_diagram(Exprlexer::norm, buf);
    const Vcgen::solver_info info =
        Vcgen::new_solver_info(static_cast<int>(System::get_statements(s).size()) + 1, false, false,
                               1, out_, {}, false, false);
    D::load_pvd_formula_param(d, used, {});
    vorn_test::StdoutCapture capture;
    const bool answer = D::check_pvd(s, d, info);
    return {answer, capture.take()};
  }

  std::string dir_, out_;
};

TEST_F(LivenessDiagram, AWaitingThreadEventuallyEnters) {
  const auto [answer, out] = check(lock_diagram({}));
  EXPECT_TRUE(answer) << out;
  // The ranking was checked and holds on its own; only the steps of a
  // thread that releases while i holds the lock need the supporting formula.
  EXPECT_NE(out.find("Analyzing acceptance..."), std::string::npos) << out;
  EXPECT_EQ(out.find("Adding support for: Acceptance"), std::string::npos) << out;
  EXPECT_NE(out.find("Adding support for: Consecution"), std::string::npos) << out;
}

TEST_F(LivenessDiagram, WrongDiagramsAreNotVerified) {
  const struct {
    const char* what;
    variant v;
    const char* unproved;  // the kind of condition that fails
  } cases[] = {
      // The release takes the ranking from 1 up to 2.
      {"a ranking that does not decrease", {.ranking = "1 : 2 2 : 1 3 : 1 4 : 0"}, "Acceptance"},
      // The release must lower the ranking; staying equal is not enough.
      {"a ranking that stays equal", {.ranking = "1 : 2 2 : 2 3 : 1 4 : 0"}, "Acceptance"},
      {"a missing edge", {.release_edge = ""}, "Consecution"},
      {"a node formula that does not hold",
       {.held_node = "@wait(i). /\\ taken = 0"},
       "Consecution"},
  };
  for (const auto& c : cases) {
    const auto [answer, out] = check(lock_diagram(c.v));
    EXPECT_FALSE(answer) << c.what << "\n" << out;
    EXPECT_EQ(out.find("All VCs verified"), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find(std::string("Adding support for: ") + c.unproved), std::string::npos)
        << c.what << "\n"
        << out;
  }
}

}  // namespace
