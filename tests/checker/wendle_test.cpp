/*
 * Tests the checker that asks, for each spec and each location's invariant, whether the invariant
 * implies the spec. The first half replaces the decision procedure with a table of answers, so
 * that tests see the exact questions and their order; it also covers the command line. The second
 * half drives main_flow over files on disk and a fake yices program whose replies the tests
 * choose. Options and the solver live in process-wide state, so both fixtures reset it before and
 * after each test.
 */
#include "checker/wendle.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "checker/spec_lexer.hpp"
#include "checker/spec_parser.hpp"
#include "checker/spec_text.hpp"
#include "formula/debug.hpp"
#include "solvers/backend_solver.hpp"
#include "solvers/fake_solver.hpp"
#include "solvers/solver_run.hpp"
#include "support/reset_state.hpp"
#include "theories/num_expression.hpp"

namespace {

namespace NE = NumExpression;
using spec_text::read_invs;
using spec_text::read_specs;

// A decision procedure that answers from a table of implication texts
// (invalid when absent) and records every question.
struct FakeSolver {
  // Keyed by the printed implication, for example "false -> x >= 0"; the spacing must match the
  // printer's exactly.
  std::map<std::string, bool> answers;
  // The questions in the order they were asked, repeats included.
  std::vector<std::string> asked;

  void install() {
    NumSolver::num_solver s;
    // The closure keeps a pointer to this object, so the object must not move or die while the
    // solver is in use. As a fixture member it lasts as long as the test.
    s.is_valid = [this](const NE::int_formula& f) {
      const std::string text = NE::int_formula_to_string(f);
      asked.push_back(text);
      auto it = answers.find(text);
      return it != answers.end() && it->second;
    };
    Wendle::state().solver = std::move(s);
  }
};

struct Output {
  std::string out, err;
};

template <class F>
Output captured(F f) {
  // f has to deal with its own exceptions: one that escaped would skip the reads below and leave
  // both captures open. Callers therefore put their try blocks and EXPECT_THROW inside the lambda.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  std::fflush(stdout);
  std::fflush(stderr);
  Output o;
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

class WendleTest : public testing::Test {
 protected:
  void SetUp() override { vorn_test::reset_all_state(); }
  void TearDown() override { vorn_test::reset_all_state(); }
  FakeSolver fake;
};

TEST_F(WendleTest, ForallAppliesThePredicateToEveryElement) {
  std::vector<int> seen;
  // forall does not stop at the first failure: the 2 in second place already decides the result,
  // yet 3 and the last 2 are still visited. The checker needs this to report each failing location
  // and not just the first.
  const bool all = Wendle::forall<int>(
      [&](const int& x) {
        seen.push_back(x);
        return x != 2;
      },
      {1, 2, 3, 2});
  EXPECT_FALSE(all);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2}));
  // On an empty list the answer is true.
  EXPECT_TRUE(Wendle::forall<int>([](const int&) { return true; }, {}));
}

TEST_F(WendleTest, EveryPairIsAskedAsAnImplicationFromTheInvariant) {
  fake.install();
  const auto invs = read_invs("l1: x >= 0 /\\ y = 1 l2: false l3: true");
  const auto specs = read_specs("s: x >= 0");
  // The implication from "true" is missing from the table and so counts as invalid, which makes
  // the spec fail at l3.
  fake.answers = {{"x >= 0 /\\ y = 1 -> x >= 0", true}, {"false -> x >= 0", true}};
  const Output o = captured([&] { EXPECT_FALSE(Wendle::prove_all_specs(invs, specs)); });
  // The invariant "false" gets no shortcut, although it implies anything; it is put to the solver
  // like the others.
  EXPECT_EQ(fake.asked, (std::vector<std::string>{"x >= 0 /\\ y = 1 -> x >= 0", "false -> x >= 0",
                                                  "true -> x >= 0"}));
  EXPECT_EQ(o.err, "\"s\" fails at location \"l3\".\n");
  // One failing location is enough to keep a spec out of the count of those proved fully.
  EXPECT_EQ(o.out, "Total specs: 1. Proved fully: 0 \n");
}

TEST_F(WendleTest, FailuresInFileOrderAndEveryPairChecked) {
  fake.install();
  const auto invs = read_invs("a: x = 1 b: x = 2 c: x = 3");
  const auto specs = read_specs("odd: x = 1 or x = 3 all: true dup: false dup: true");
  // The spec "all" and the second "dup" are both the formula true, so these three entries answer
  // for both of them.
  for (const char* inv : {"x = 1", "x = 2", "x = 3"}) {
    fake.answers[std::string(inv) + " -> true"] = true;
  }
  fake.answers["x = 1 -> x = 1 \\/ x = 3"] = true;
  fake.answers["x = 3 -> x = 1 \\/ x = 3"] = true;
  int proved = 0;
  const Output o = captured([&] {
    EXPECT_FALSE(Wendle::prove_all_specs(invs, specs));
    // specs[1] is "all", which holds at all three locations, so the call raises proved from 0 to
    // 1.
    EXPECT_TRUE(Wendle::prove_one_spec(invs, proved, specs[1]));
  });
  EXPECT_EQ(proved, 1);
  // Four specs at three locations make 12 questions, and the single spec afterwards makes 3 more,
  // even though the same ones were asked before.
  EXPECT_EQ(fake.asked.size(), 4u * 3u + 3u);
  EXPECT_EQ(o.err,
            "\"odd\" fails at location \"b\".\n"
            "\"dup\" fails at location \"a\".\n"
            "\"dup\" fails at location \"b\".\n"
            "\"dup\" fails at location \"c\".\n");
  // "all" and the second "dup" are proved. The two entries named "dup" are judged separately, so
  // the failure of one does not touch the other.
  EXPECT_EQ(o.out, "Total specs: 4. Proved fully: 2 \n");
}

TEST_F(WendleTest, AllProved) {
  fake.install();
  fake.answers = {{"x = 1 -> x >= 0", true}};
  const Output o = captured([&] {
    EXPECT_TRUE(Wendle::prove_all_specs(read_invs("l: x = 1"), read_specs("s: x >= 0")));
  });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "Total specs: 1. Proved fully: 1 \n");
}

// Runs parse_args on the words; the exit status when it ends the run.
std::optional<int> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "wendle");
  // argv points into the strings of words, so the program name has to be inserted first: an
  // insertion may move the strings.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    Wendle::parse_args(static_cast<int>(words.size()), argv.data());
  } catch (const Wendle::Exit& e) {
    return e.status;
  }
  return std::nullopt;
}

TEST_F(WendleTest, OptionsAreRecorded) {
  // An option that needs an argument takes the next word even when it begins with a dash, so "-b"
  // is a file name and -3 a negative level. The second --invs replaces the first.
  EXPECT_EQ(
      parse({"-v", "--invs", "a", "--spec", "-b", "--invs", "c", "--show_stats", "--debug", "-3"}),
      std::nullopt);
  EXPECT_TRUE(Wendle::state().options.verbose);
  EXPECT_TRUE(Wendle::state().options.show_stats);
  EXPECT_TRUE(Wendle::state().options.invs_given);
  EXPECT_EQ(Wendle::state().options.invs_file, "c");
  EXPECT_TRUE(Wendle::state().options.spec_given);
  EXPECT_EQ(Wendle::state().options.spec_file, "-b");
  EXPECT_TRUE(Debug::debug);
  EXPECT_EQ(Debug::level, -3);
}

TEST_F(WendleTest, CommandLineStatuses) {
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  // Words are handled from left to right and the first that ends the run sets the status: "--help"
  // before "stray" gives 0, "stray" before "-help" gives 1. An unknown option, a missing argument,
  // and a number that is malformed, too large or empty give 2.
  const std::vector<Case> cases = {
      {{"-help"}, 0},
      {{"--invs", "a", "--help", "stray"}, 0},
      {{"--invs", "a", "stray", "-help"}, 1},
      {{"-x"}, 2},
      {{"--spec"}, 2},
      {{"--debug", "1x"}, 2},
      {{"--debug", "99999999999"}, 2},
      {{"--debug", ""}, 2},
  };
  for (const Case& c : cases) {
    // Without this the options recorded in one case would still be set in the next.
    vorn_test::reset_all_state();
    std::optional<int> status;
    captured([&] { status = parse(c.words); });
    EXPECT_EQ(status, c.status) << c.words.front();
  }
}

TEST_F(WendleTest, MissingFilesAreUsageErrors) {
  struct Case {
    std::vector<std::string> words;
    const char* first_line;
  };
  const std::vector<Case> cases = {
      {{}, "must specify invariants file and spec file.\n"},
      {{"--spec", "s"}, "must specify invariants file.\n"},
      {{"--invs", "i"}, "must specify spec file.\n"},
  };
  for (const Case& c : cases) {
    vorn_test::reset_all_state();
    // Parsing accepts a command line without the files; it is open_files that complains.
    ASSERT_EQ(parse(c.words), std::nullopt);
    std::optional<int> status;
    const Output o = captured([&] {
      try {
        Wendle::open_files();
      } catch (const Wendle::Exit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.first_line);
    // The usage text follows the message. Its first 14 characters, up to the indent of the second
    // option, are enough to recognize it.
    EXPECT_EQ(o.err.substr(o.err.find('\n') + 1, 14), "  -v verbose\n ");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole runs over the Yices back end, with a stand-in solver.

namespace {

class WendleRunTest : public fake_solver::FakeSolverTest {
 protected:
  void SetUp() override {
    vorn_test::reset_all_state();
    FakeSolverTest::SetUp();
    Wendle::start_up();
    // One spec at two locations, so a run makes two queries unless a test writes other files.
    fake_solver::write(dir_ + "/i.invs", "l1: x >= 1\n\nl2: x >= 2\n\n");
    fake_solver::write(dir_ + "/s.spec", "s: x >= 1\n");
  }
  void TearDown() override {
    vorn_test::reset_all_state();
    FakeSolverTest::TearDown();
  }

  // main_flow on the two files with the extra words first; its status.
  int run(std::vector<std::string> words = {}) {
    words.insert(words.begin(), "wendle");
    for (const char* w : {"--invs", "i.invs", "--spec", "s.spec"}) words.push_back(w);
    // Full paths replace the bare names: of the last four words, size - 3 follows --invs and size
    // - 1 follows --spec. Any extra words stand before these, so the positions hold for any number
    // of them.
    words[words.size() - 3] = dir_ + "/i.invs";
    words[words.size() - 1] = dir_ + "/s.spec";
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return Wendle::main_flow(static_cast<int>(words.size()), argv.data());
  }
};

TEST_F(WendleRunTest, UnsatisfiableNegationsProve) {
  // The query asserts the negated implication, so "unsat" means that the implication is valid.
  answer("unsat\n");
  int status = -1;
  const Output o = captured([&] { status = run(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "Total specs: 1. Proved fully: 1 \nAll Specs are proved.\n");
  ASSERT_EQ(query_files().size(), 2u);
  // The two runs may overlap, so the stand-in's last query may be either:
  // both query files are read instead.
  std::string both;
  for (const auto& f : query_files()) both += fake_solver::read(f);
  EXPECT_NE(both.find("(assert+  (not  (=>  (>=  x 2) (>=  x 1))))"), std::string::npos);
  EXPECT_NE(both.find("(assert+  (not  (=>  (>=  x 1) (>=  x 1))))"), std::string::npos);
}

TEST_F(WendleRunTest, AnAnswerThatIsNoVerdictEndsTheRun) {
  // The fixture's directory name holds only letters, digits, "_" and "/".
  const std::regex query_file(tmp_ + "/vorn_[0-9A-Za-z]{6}/vorn_[0-9a-f]{6}\\.ys");
  for (const std::string reply : {"unknown", "Error: something", ""}) {
    answer(reply + "\n");
    std::string what;
    const Output o = captured([&] {
      try {
        run();
        ADD_FAILURE() << "no failure after " << reply;
      } catch (const BackendSolvers::No_answer& e) {
        // An answer that is neither "sat" nor "unsat" must end the run; counting it as a failed
        // proof would report something the solver never said.
        what = e.arg();
      }
    });
    EXPECT_EQ(
        std::regex_replace(what, query_file, "FILE"),
        "Yices: the solver answered \"" + reply + "\" to the query in FILE, which proves nothing")
        << reply;
    // No verdict is given, and no pair is reported as failing.
    EXPECT_EQ(o.out, "") << reply;
    EXPECT_EQ(o.err, "") << reply;
  }
  answer("sat\n");
  // "sat" is a verdict: the negation has a model, so the implication fails at both locations. The
  // status remains 0, because an unproved spec is a result and not an error of the run.
  const Output o = captured([&] { EXPECT_EQ(run(), 0); });
  EXPECT_EQ(o.out, "Total specs: 1. Proved fully: 0 \nSome specs unproved.\n");
  EXPECT_EQ(o.err, "\"s\" fails at location \"l1\".\n\"s\" fails at location \"l2\".\n");
}

TEST_F(WendleRunTest, NoAnswerEndsTheRun) {
  silent(1);
  captured([&] { EXPECT_THROW(run(), BackendSolvers::No_answer); });
}

TEST_F(WendleRunTest, PairsCheckedSideBySidePrintWhatOneAfterAnotherPrints) {
  // Queries about y are slow and satisfiable, the others quick and
  // unsatisfiable, so side by side the later pairs finish first.
  fake_solver::write(bin_ + "/yices",
                     "#!/bin/sh\n"
                     "for f do case $f in *vorn_*) q=$f ;; esac; done\n"
                     "if grep -q y \"$q\"; then sleep 0.3; echo sat; else echo unsat; fi\n");
  // Four specs at three locations make 12 pairs. The script looks just for the letter y, so b and
  // d are answered "sat" everywhere, even though d follows from x >= 1.
  fake_solver::write(dir_ + "/i.invs", "l1: x >= 1\n\nl2: x >= 2\n\nl3: x >= 3 /\\ z = 0\n\n");
  fake_solver::write(dir_ + "/s.spec", "a: x >= 1\nb: y >= 1\nc: x >= 0\nd: y = 0 or x >= 1\n");
  for (const int width : {1, 4}) {
    SolverRun::testing::set_parallel_runs(width);
    // Clears the call count, so that the 12 expected below belongs to this round alone.
    BackendSolvers::Yices().reset_calls();
    int status = -1;
    const Output o = captured([&] { status = run(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(o.out, "Total specs: 4. Proved fully: 2 \nSome specs unproved.\n") << width;
    // Failures are listed by spec and then by location, in file order, whichever query finishes
    // first.
    EXPECT_EQ(o.err,
              "\"b\" fails at location \"l1\".\n\"b\" fails at location \"l2\".\n"
              "\"b\" fails at location \"l3\".\n\"d\" fails at location \"l1\".\n"
              "\"d\" fails at location \"l2\".\n\"d\" fails at location \"l3\".\n")
        << width;
    // 4 * 3 pairs: none is dropped once its spec has failed, and none is asked twice, at either
    // width.
    EXPECT_EQ(BackendSolvers::Yices().calls_count(), 12) << width;
  }
}

TEST_F(WendleRunTest, DebugLevelAddsTypeChecking) {
  answer("unsat\n");
  // Level 0 already counts as debugging and makes the solver's arguments include "-tc".
  captured([&] { EXPECT_EQ(run({"--debug", "0"}), 0); });
  EXPECT_NE(args().find("-tc\n"), std::string::npos);
}

}  // namespace
