#include "invgen/ostrel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/debug.hpp"
#include "formula/global.hpp"
#include "invgen/fixpoint_check.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trs_connect.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "solvers/fake_solver.hpp"
#include "solvers/solver_run.hpp"
#include "support/reset_state.hpp"
#include "test_env.hpp"

namespace {

namespace E = Expression;

class OstrelArgs : public testing::Test {
 protected:
  void SetUp() override { vorn_test::reset_all_state(); }
  void TearDown() override { vorn_test::reset_all_state(); }
  std::optional<int> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "ostrel");
    return Ostrel::parse_args(words);
  }
};

// "-d" takes the word of every domain of the table and selects that domain.
TEST_F(OstrelArgs, EveryDomainWord) {
  for (const Numprog::domain_row& d : Numprog::kDomains) {
    EXPECT_EQ(parse({"-d", d.word, "p.prog"}), std::nullopt) << d.word;
    EXPECT_EQ(Ostrel::settings().domain, d.domain) << d.word;
  }
}

TEST_F(OstrelArgs, ComposeAndDomains) {
  EXPECT_EQ(parse({"--compose", "3", "-d", "intvl+poly", "-m", "lazy", "p.prog", "-t", "focus"}),
            std::nullopt);
  EXPECT_EQ(Ostrel::settings().threads,
            (std::vector<E::tid>{E::build_var_tid("i1"), E::build_var_tid("i2"),
                                 E::build_var_tid("i3")}));
  EXPECT_EQ(Ostrel::settings().domain, Numprog::abs_domain::IntvlPolyDom);
  EXPECT_EQ(Ostrel::settings().mode, Numprog::abs_int_mode::Lazy);
  EXPECT_EQ(Ostrel::settings().tactic,
            std::optional<Numprog::round_tactic>(Numprog::round_tactic::Focus));
  EXPECT_EQ(Ostrel::settings().input_file, "p.prog");
  // The option takes 1 to 64 threads (tested below); the setter itself
  // gives no thread for a count below 1.
  Ostrel::set_compose_threads(0);
  EXPECT_TRUE(Ostrel::settings().threads.empty());
}

TEST_F(OstrelArgs, WideningValues) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--widening_after", "1", "--unknown"}), std::optional<int>(1));
  EXPECT_EQ(parse({"--trs_widening", "0"}), std::optional<int>(1));
  EXPECT_EQ(parse({"--widening_after", "x"}), std::optional<int>(2));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(parse({"--widening_after", "2", "--trs_widening", "1"}), std::nullopt);
  EXPECT_EQ(Numprog::iter_state().widening_after, 2);
  EXPECT_EQ(Numprog::iter_state().trs_widening, 1);
}

TEST_F(OstrelArgs, SecondInputFile) {
  EXPECT_THROW(parse({"a.prog", "b.prog"}), Ostrel::MoreThanOneInputFile);
}

// A second command line read in the same process starts from the initial
// settings: its one input file is no second one, and nothing of the first
// stays.
TEST_F(OstrelArgs, ASecondCommandLineStartsAfresh) {
  EXPECT_EQ(parse({"--iterate", "-d", "oct", "--compose", "2", "--widening_after", "3", "a.prog"}),
            std::nullopt);
  EXPECT_EQ(parse({"b.prog"}), std::nullopt);
  EXPECT_EQ(Ostrel::settings().input_file, "b.prog");
  EXPECT_FALSE(Ostrel::settings().iterate);
  EXPECT_EQ(Ostrel::settings().domain, Numprog::abs_domain::PolyDom);
  EXPECT_EQ(Ostrel::settings().threads, (std::vector<E::tid>{E::build_var_tid("i1")}));
  EXPECT_EQ(Numprog::iter_state().widening_after, 0);
}

TEST(Ostrel, ProblemName) {
  EXPECT_EQ(Ostrel::problem_name("some/dir/prog.a.txt"), "prog");
  EXPECT_EQ(Ostrel::problem_name("d.x/.hidden.x"), "hidden");
  EXPECT_EQ(Ostrel::problem_name("plain"), "plain");
}

TEST(Ostrel, UsageLines) {
  std::string u = Ostrel::usage_text();
  EXPECT_EQ(u.rfind("Generates a transition system for numeric program.\n", 0), 0u);
  EXPECT_NE(u.find("\n  -d {poly|intvl|oct|intvl+poly|eq}sets the abst-int domain\n"),
            std::string::npos);
  EXPECT_NE(u.find("\n  --debug debug level\n  -help  Display this list of options\n"
                   "  --help  Display this list of options\n"),
            std::string::npos);
}

TEST_F(OstrelArgs, ComposeBeyondWhatCanBeBuiltIsRejected) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--compose", "2147483647", "p.prog"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ostrel: wrong argument `2147483647'; option `--compose' expects an integer "
                      "from 1 to 64.\n",
                      0),
            0u)
      << err;
  // Without a composed thread the invariants would say that no thread moves.
  for (const char* few : {"0", "-1"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"--compose", few, "p.prog"}), 2) << few;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("expects an integer from 1 to 64."),
              std::string::npos)
        << few;
  }
  EXPECT_EQ(parse({"--compose", "64"}), std::nullopt);
  EXPECT_EQ(Ostrel::settings().threads.size(), 64u);
}

// ostrel over stand-in solvers, with the built analyzers.
class OstrelRun : public fake_solver::FakeSolverTest {
 protected:
  void SetUp() override {
    FakeSolverTest::SetUp();
    TrsConnect::settings().tool_dir = vorn_test::bin_dir();
    fake_solver::write(dir_ + "/p.prog",
                       "global\n  int x := 0\n\nprocedure main\nbegin\n  while true do\n"
                       "    x := x + 1;\n  endwhile\nend\n");
  }
  void TearDown() override {
    vorn_test::reset_all_state();
    FakeSolverTest::TearDown();
  }
};

TEST_F(OstrelRun, LazyIterationEndsWhenTheSolverFails) {
  ASSERT_EQ(Ostrel::parse_args({"ostrel", "--iterate", "-m", "lazy", dir_ + "/p.prog"}),
            std::nullopt);
  // Without a verdict no stable table can ever be found.
  answer("Error: cannot read the query\n", 1);
  testing::internal::CaptureStdout();
  EXPECT_THROW(Ostrel::run(), BackendSolvers::No_answer);
  testing::internal::GetCapturedStdout();
}

// ostrel counts an answer that is no verdict as a failure (its main turns
// this on): a solver that keeps answering "unknown" would otherwise keep the
// lazy iteration going forever.
TEST_F(OstrelRun, LazyIterationEndsWhenTheSolverGivesNoVerdict) {
  ASSERT_EQ(Ostrel::parse_args({"ostrel", "--iterate", "-m", "lazy", dir_ + "/p.prog"}),
            std::nullopt);
  answer("unknown\n", 0);
  SolverRun::set_other_answer_fails(true);
  testing::internal::CaptureStdout();
  EXPECT_THROW(Ostrel::run(), BackendSolvers::No_answer);
  testing::internal::GetCapturedStdout();
}

}  // namespace

// One call puts every record of the generator's modules back: what a run
// leaves in the settings, the parser's tables, the lexer state and the
// counts.
TEST(ModuleState, ResetAllStateRestoresEveryRecord) {
  vorn_test::reset_all_state();
  ASSERT_EQ(Ostrel::parse_args({"ostrel", "--iterate", "--show_smt", "--debug", "3",
                                "--widening_after", "4", "p.prog"}),
            std::nullopt);
  TrsConnect::settings().tool_dir = "/opt/tools";
  Numprog::iter_state().iterations = 7;
  Numprog::iter_state().last_failure = "the step of t";
  Numprog::fixpoint_stats().fixpoint_checks = 2;
  Stmlexer::lexbuf buf("global int x\nprocedure main begin\n:l skip; end\n");
  Stmparser::program(buf);
  ASSERT_EQ(Stmparser::state().position_counter, 2);

  vorn_test::reset_all_state();
  EXPECT_FALSE(Ostrel::settings().iterate);
  EXPECT_FALSE(Ostrel::settings().input_given);
  EXPECT_EQ(Ostrel::settings().input_file, "");
  EXPECT_FALSE(Debug::settings().show_smt);
  EXPECT_FALSE(Debug::settings().debug);
  EXPECT_EQ(Debug::settings().level, 0);
  EXPECT_EQ(TrsConnect::settings().tool_dir, "");
  EXPECT_EQ(Numprog::iter_state().widening_after, 0);
  EXPECT_EQ(Numprog::iter_state().iterations, 0);
  EXPECT_EQ(Numprog::iter_state().last_failure, "");
  EXPECT_EQ(Numprog::fixpoint_stats().fixpoint_checks, 0);
  EXPECT_EQ(Stmparser::state().position_counter, 1);
  EXPECT_FALSE(System::mem_var(Stmparser::state().global_vars, "x"));
  EXPECT_TRUE(System::get_lable_pos(Stmparser::state().parsed_labels, "l").empty());
  EXPECT_EQ(Global::get_linenum(), 1);
  EXPECT_EQ(Global::get_last(), "INIT");
}
