// Invariants and diagrams read from their text form and checked with the
// installed solvers: an invariant or a diagram that holds is verified, and a
// false invariant or a wrong diagram (a missing edge, a node formula that
// does not hold) is not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "vcgen/diagram_vc.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"
#include "vcgen/vc_table.hpp"
#include "vcgen/vcgen_fixtures.hpp"
#include "vcgen/vcgen_inv.hpp"

namespace {

namespace D = Diagrams;

// One thread steps over two labelled positions to the end of the program.
const char* const program = R"(
global
  int x := 0
procedure main
begin
  :start
  x := x + 1;
  :done
  skip;
end)";

// The nodes of the diagram by the labels and the position after the end;
// the ranking falls along the steps and stays on the self-loops.
std::string diagram_text(const std::string& second_node, const std::string& step_edge) {
  return "Diagram : steps\n"
         "Nodes : [1] : { @start(i). }\n"
         "        [2] : { " +
         second_node +
         " }\n"
         "        [3] : { @3(i). }\n"
         "Initial : { 1 }\n"
         "Boxes : { 1, 2, 3 } : i\n"
         "Edges : [1] -> [1] : { } [2] -> [2] : { } [3] -> [3] : { }\n"
         "        " +
         step_edge +
         " [2] -> [3] : { 2(i) }\n"
         "Acceptance : { [1] -> [1], [2] -> [2], [3] -> [3] } : { }\n"
         "  with begin 1 : 2 2 : 1 3 : 0 end\n";
}

// Threads take a lock in one atomic step once it is free, and release it.
const char* const mutex = R"(
global
  int taken := 0
procedure main
begin
  :wait
  { await taken = 0; taken := 1; }
  :crit
  taken := 0;
  :out
  skip;
end)";

class FormulaFiles : public vorn_test::SolverTest {
 protected:
  void SetUp() override {
    vorn_test::SolverTest::SetUp();
    if (IsSkipped()) return;
    std::string dir = vorn_test::temp_template("diagram_file");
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
  std::pair<bool, std::string> check(const std::string& text, const char* prog = program) {
    const System::system s = vf::load(prog);
    Exprsymtable::load_system(s);
    Global::reset_linenum();
    Exprlexer::lexbuf buf(text, "steps.pvd");
    auto [d, used] = Exprparser::param_diagram(Exprlexer::norm, buf);
    const Vcgen::solver_info info =
        Vcgen::new_solver_info(static_cast<int>(System::get_statements(s).size()) + 1, false, false,
                               1, out_, {}, false, false);
    vorn_test::StdoutCapture capture;
    const bool answer = D::check_pvd(s, D::load_pvd_formula_param(d, used, {}), info);
    return {answer, capture.take()};
  }

  // Whether every condition of the invariant text holds, and what the
  // check printed.
  std::pair<bool, std::string> check_invariant(const std::string& text) {
    const System::system s = vf::load(program);
    Exprsymtable::load_system(s);
    Global::reset_linenum();
    Exprlexer::lexbuf buf(text, "counter.inv");
    const auto [params, tag, f] = Exprparser::invariant(Exprlexer::norm, buf);
    Vcgen::vc_table table = Vcgen::formula_list_to_table(Vcgen::pinv(false, false, s, f, {}));
    const Vcgen::solver_info info =
        Vcgen::new_solver_info(static_cast<int>(System::get_statements(s).size()) + 1, false, false,
                               1, out_, {}, false, false);
    vorn_test::StdoutCapture capture;
    const bool answer = Vcgen::use_full_num_dp(table, info, "Invariant");
    return {answer, capture.take()};
  }

  std::string dir_, out_;
};

TEST_F(FormulaFiles, InvariantsFromAFormulaFile) {
  const struct {
    const char* text;
    bool holds;
  } cases[] = {
      {"param: invariant [nonneg]: x >= 0", true},
      {"param: tid k invariant: @start(k). \\/ @done(k). \\/ @3(k).", true},
      {"param: invariant: x = 0", false},
      {"param: tid k invariant: @done(k). -> x = 1", false},
  };
  for (const auto& c : cases) {
    const auto [answer, out] = check_invariant(c.text);
    EXPECT_EQ(answer, c.holds) << c.text << "\n" << out;
  }
}

TEST_F(FormulaFiles, ADiagramThatHoldsIsVerified) {
  const auto [answer, out] = check(diagram_text("@done(i).", "[1] -> [2] : { 1(i) }"));
  EXPECT_TRUE(answer) << out;
  EXPECT_NE(out.find("All VCs verified"), std::string::npos) << out;
}

TEST_F(FormulaFiles, WrongDiagramsAreNotVerified) {
  const struct {
    const char* what;
    const char* second_node;
    const char* step_edge;
  } cases[] = {
      {"a missing edge", "@done(i).", ""},
      {"a node formula that does not hold", "@3(i).", "[1] -> [2] : { 1(i) }"},
  };
  for (const auto& c : cases) {
    const auto [answer, out] = check(diagram_text(c.second_node, c.step_edge));
    EXPECT_FALSE(answer) << c.what << "\n" << out;
    EXPECT_EQ(out.find("All VCs verified"), std::string::npos) << c.what << "\n" << out;
  }
}

// Thread i waits with the lock free or taken by another thread, takes it
// when free (its step is enabled there, as fairness needs), and holds it in
// the critical section. The supporting formula says no two threads are
// there at once (bracketed: conjunction binds looser than implication).
std::string mutex_diagram(const std::string& crit_node, const std::string& take_edge) {
  return "Diagram : mutex\n"
         "Support : (@crit(i). /\\ @crit(j).) -> i = j\n"
         "Nodes : [1] : { @wait(i). /\\ taken = 0 }\n"
         "        [2] : { @wait(i). /\\ taken = 1 }\n"
         "        [3] : { " +
         crit_node +
         " }\n"
         "        [4] : { @out(i). \\/ @4(i). }\n"
         "Initial : { 1 }\n"
         "Boxes : { 1, 2, 3, 4 } : i\n"
         "Edges : [1] -> [1] : { } [2] -> [2] : { } [3] -> [3] : { } [4] -> [4] : { }\n"
         "        [1] -> [2] : { } [2] -> [1] : { }\n"
         "        " +
         take_edge +
         " [3] -> [4] : { 2(i) }\n"
         "Acceptance :\n";
}

TEST_F(FormulaFiles, MutualExclusionDiagram) {
  const struct {
    const char* what;
    const char* crit_node;
    const char* take_edge;
    bool holds;
  } cases[] = {
      {"the diagram", "@crit(i). /\\ taken = 1", "[1] -> [3] : { 1(i) }", true},
      {"a missing edge", "@crit(i). /\\ taken = 1", "", false},
      {"a node formula that does not hold", "@crit(i). /\\ taken = 0", "[1] -> [3] : { 1(i) }",
       false},
  };
  for (const auto& c : cases) {
    const auto [answer, out] = check(mutex_diagram(c.crit_node, c.take_edge), mutex);
    EXPECT_EQ(answer, c.holds) << c.what << "\n" << out;
    if (!c.holds) {
      EXPECT_EQ(out.find("All VCs verified"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
