/*
 * Drives the Yices, Z3 and Minisat back ends through their public calls, mostly with shell scripts
 * put in place of the real solvers. A test sets what the scripts print, makes a run, and then
 * checks the verdict together with what the run left behind: the query file, the arguments, the
 * environment, the error text and the call count. Each back end keeps its command, counter,
 * settings and model in state shared by the whole process, so tests compare counts before and
 * after a run or reset that state first. The remaining tests cover the reset functions, the
 * registry of views that share one back end, and the installed solvers when they are present.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "fake_solver.hpp"
#include "num_fixtures.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/minisat.hpp"
#include "solvers/yices.hpp"
#include "solvers/yices_num_query.hpp"
#include "solvers/yices_pos_query.hpp"
#include "solvers/yices_tll_query.hpp"
#include "solvers/z3.hpp"
#include "solvers/z3_pos_query.hpp"
#include "solvers/z3_tll_query.hpp"
#include "support/config.hpp"
#include "support/strprintf.hpp"
#include "test_env.hpp"
#include "theories/tll_builders.hpp"
#include "theories/tll_expression.hpp"

namespace BS = BackendSolvers;
namespace GM = GenericModel;
using fake_solver::FakeSolverTest;

namespace {

// Only the name matters here: the tests that use it compare command texts and start no solver.
const std::string kFile = "/tmp/vorn_a1b2c3.ys";

TEST(BackendCommandLineTest, YicesWithAndWithoutTheDebugSwitch) {
  vorn_test::reset_all_state();
  EXPECT_EQ(Yices::command_line(kFile).text(), "yices --timeout=3600 '/tmp/vorn_a1b2c3.ys'");
  Debug::debug = true;
  // The two spaces after -tc belong to the expected text. The shell drops the extra one, so the
  // solver still gets -tc and --timeout=3600 as separate arguments.
  EXPECT_EQ(Yices::command_line(kFile).text(), "yices -tc  --timeout=3600 '/tmp/vorn_a1b2c3.ys'");
  Debug::debug = false;
}

TEST(BackendCommandLineTest, ToolsUnderTheProgramDirectory) {
  // The directory has to be set before the two resets, because a reset is what builds the stored
  // command from it. The blank in the name shows that the tool's path is quoted as one word.
  SolverRun::testing::set_exec_dir("/opt/my tools");
  Z3::reset();
  Minisat::reset();
  EXPECT_EQ(Z3::command_line("/tmp/vorn_x.smt2").text(),
            "'/opt/my tools/tools/z3' -m -t:3600 '/tmp/vorn_x.smt2' CASE_SPLIT=4 ");
  EXPECT_EQ(Minisat::command_line("/tmp/vorn_x.sat").text(),
            "'/opt/my tools/tools/minisat' -verb=0 '/tmp/vorn_x.sat'");
  // Every module's state back to start-up: the test's directory is
  // forgotten before the commands are made again.
  vorn_test::reset_all_state();
  // The stored command is only the start of the line: the quoted program and its fixed switches.
  // The time limit, the file and Z3's CASE_SPLIT setting are added by command_line for each run.
  EXPECT_EQ(Z3::state().command,
            Process::shell_quote(Config::get_exec_path() + "/tools/z3") + " -m");
  EXPECT_EQ(Minisat::state().command,
            Process::shell_quote(Config::get_exec_path() + "/tools/minisat") + " -verb=0 ");
}

TEST(BackendCommandLineTest, FileNamesAreOneShellWord) {
  // A single quote cannot stand inside a single-quoted shell word, so the word is closed, an
  // escaped quote is added and the word is opened again: it's becomes 'it'\''s'. Inside the quotes
  // $(here) stays plain text and is not run as a command.
  EXPECT_EQ(Yices::command_line("/tmp/it's $(here).ys").text(),
            "yices --timeout=3600 '/tmp/it'\\''s $(here).ys'");
}

// ---- Runs through a stand-in solver -------------------------------------------

struct backend_case {
  // Must equal the name that the back end puts in front of its messages, since the tests search
  // for it there. It also selects the step that applies to Minisat alone.
  const char* name;
  // A function and not a reference, so setting up the table touches no back end; each use fetches
  // it through the call.
  const BS::backend_solver& (*get)();
  const char* yes;  // the solver's word for satisfiable
  // This word contains the one for satisfiable, as unsat contains sat. A reader of the output
  // therefore has to compare the whole line and cannot search for the shorter word.
  const char* no;
};

const backend_case kBackends[] = {
    {"Yices", BS::Yices, "sat", "unsat"},
    {"Z3", BS::Z3, "sat", "unsat"},
    {"Minisat", BS::Minisat, "SATISFIABLE", "UNSATISFIABLE"},
};

// Only the exact word for unsatisfiable on the first line gives a false result. Whatever else is
// printed counts as satisfiable, so an unclear answer never passes for a proof.
TEST_F(FakeSolverTest, VerdictTable) {
  for (const auto& b : kBackends) {
    SCOPED_TRACE(b.name);
    const struct {
      std::string out;
      bool sat;
      bool reported;  // an unexpected answer, reported on standard error
    } cases[] = {
        {std::string(b.yes) + "\n", true, false},
        {std::string(b.yes) + "\nmore output\n", true, false},
        {b.yes, true, false},  // no line end
        {std::string(b.no) + "\n", false, false},
        {"unknown\n", true, true},
        {"Error: /tmp/q.ys:1:2: undefined name x\n", true, true},
        {"\n", true, true},
        {std::string(b.yes) + " \n", true, true},
    };
    // The rows fix how the first line is read: later lines are ignored, a missing line end is
    // accepted, and one trailing blank already makes the answer unexpected.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.out);
      answer(c.out);
      // The counter goes on through all rows of a back end, so only the difference made by this
      // row is checked.
      const int before = b.get().calls_count();
      testing::internal::CaptureStderr();
      const bool sat = b.get().sat("(query)");
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(sat, c.sat);
      EXPECT_EQ(b.get().calls_count(), before + 1);
      if (c.reported) {
        // The report quotes the first line without its line end. For the row that holds a line end
        // alone this is the empty text, and the report must show an empty pair of quotes.
        const std::string line = c.out.substr(0, c.out.find('\n'));
        EXPECT_NE(err.find(std::string(b.name) + ": unexpected answer \"" + line + "\""),
                  std::string::npos)
            << err;
        // The report also has to name the query file, which stays on disk, so that the odd answer
        // can be traced to its query.
        EXPECT_NE(err.find(dir_ + "/tmp/vorn_"), std::string::npos) << err;
        EXPECT_NE(err.find("taken as satisfiable"), std::string::npos) << err;
      } else {
        EXPECT_EQ(err, "");
      }
      // Catches the second report of the same odd answer, which would otherwise clutter the test
      // output; its text was checked above.
      testing::internal::CaptureStderr();
      // unsat is the plain negation of sat, so for the answer unknown sat gives true and unsat
      // gives false. It starts the solver again, hence the count of two below.
      EXPECT_EQ(b.get().unsat("(query)"), !c.sat);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(b.get().calls_count(), before + 2);
    }
  }
}

// Each back end accepts its own two words only. The second half matters most: UNSATISFIABLE from
// Yices must not be read as unsat, so the result is still true.
TEST_F(FakeSolverTest, TheOtherSolversWordIsNoVerdict) {
  answer("sat\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Minisat::sat("p cnf 0 0\n"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Minisat: unexpected answer \"sat\""),
            std::string::npos);
  answer("UNSATISFIABLE\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Yices::sat("(check)\n"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Yices: unexpected answer"),
            std::string::npos);
}

TEST_F(FakeSolverTest, NoOutputIsAnErrorNamingTheCommand) {
  for (const auto& b : kBackends) {
    SCOPED_TRACE(b.name);
    // The scripts print nothing and end with status 3. Unlike an odd answer, this gives no verdict
    // at all, so the run raises No_answer.
    silent(3);
    const int before = b.get().calls_count();
    try {
      b.get().sat("(query)");
      // Records the failure without leaving the test, so the remaining back ends are still tried.
      ADD_FAILURE() << "no error";
    } catch (const BS::No_answer& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(std::string(b.name) + ": no answer from the solver; command: "),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("/tmp/vorn_"), std::string::npos) << text;
      EXPECT_NE(text.find("exited with status 3"), std::string::npos) << text;
    }
    // The counter moves only for a run that gave a verdict, so a failed run leaves it as it was.
    EXPECT_EQ(b.get().calls_count(), before);
  }
}

// The stand-ins of all three solvers run this script instead.
void replace_solvers(const std::string& bin, const std::string& body) {
  // Yices is found by name on the search path, directly under the directory, while the other two
  // are started by path from its tools directory.
  for (const auto& f : {bin + "/yices", bin + "/tools/z3", bin + "/tools/minisat"}) {
    fake_solver::write(f, "#!/bin/sh\n" + body);
    // The shell can start the script only if it has the execute right.
    chmod(f.c_str(), 0755);
  }
}

// The No_answer text of one run, or "" when the run gave a verdict.
std::string no_answer_text(const backend_case& b) {
  // Other exceptions pass through and fail the test, so they cannot be mistaken for a missing
  // answer.
  try {
    b.get().sat("(query)");
  } catch (const BS::No_answer& e) {
    return e.what();
  }
  return "";
}

TEST_F(FakeSolverTest, AVerdictCountsOnlyAfterANormalEnd) {
  // Kept because replace_solvers overwrites the scripts that answer() relies on; the end of the
  // loop writes this text back before the next back end calls answer().
  const std::string usual = fake_solver::read(bin_ + "/yices");
  for (const auto& b : kBackends) {
    SCOPED_TRACE(b.name);
    const int before = b.get().calls_count();
    for (int status : {1, 3, 127}) {
      // The script prints a correct verdict line and then ends with a failing status. The line
      // must not count, or a solver that broke down after printing it would seem to have proved
      // something.
      answer(std::string(b.no) + "\n", status);
      const std::string text = no_answer_text(b);
      EXPECT_NE(text.find(std::string(b.name) + ": no answer from the solver"), std::string::npos)
          << text;
      EXPECT_NE(text.find(strprintf("exited with status %d after printing \"%s\"", status, b.no)),
                std::string::npos)
          << text;
    }
    // The SAT solver's own normal statuses are 10 and 20; 0 is not one.
    if (std::string(b.name) == "Minisat") {
      replace_solvers(bin_, "echo UNSATISFIABLE\nexit 0\n");
      EXPECT_NE(no_answer_text(b).find("exited with status 0"), std::string::npos);
    }
    // Killed after its line: the shell's status 128 + 9 is read as the signal.
    replace_solvers(bin_, std::string("echo ") + b.no + "\nkill -KILL $$\n");
    const std::string killed = no_answer_text(b);
    EXPECT_NE(killed.find("killed by signal 9"), std::string::npos) << killed;
    // Taken against the value from before the first run of this back end: none of its failed runs,
    // whether ended by a status or by a signal, may have been counted.
    EXPECT_EQ(b.get().calls_count(), before);
    // The first line of the saved text, its #! line, is cut off because replace_solvers puts one
    // in front itself.
    replace_solvers(bin_, usual.substr(usual.find('\n') + 1));  // the usual stand-ins again
  }
}

TEST_F(FakeSolverTest, ASolverThatOutlivesItsLimitIsStopped) {
  // The limit on a run is the solver's own timeout plus a margin. Minisat has no timeout of its
  // own, so a default takes that place in the sum.
  EXPECT_EQ(SolverRun::time_limit(Yices::state()), 3600 + SolverRun::kLimitMargin);
  EXPECT_EQ(SolverRun::time_limit(Minisat::state()),
            SolverRun::kDefaultLimit + SolverRun::kLimitMargin);
  // The test value replaces the whole sum, margin included, which is why the message below speaks
  // of 1 second.
  SolverRun::testing::set_time_limit(1);
  for (const auto& b : kBackends) {
    SCOPED_TRACE(b.name);
    // Its verdict line alone is not enough: the solver has not ended.
    replace_solvers(bin_, std::string("echo ") + b.no + "\nexec sleep 60\n");
    const auto start = std::chrono::steady_clock::now();
    const std::string text = no_answer_text(b);
    // Twenty seconds leave room for a slow machine but lie far below the 60 seconds of the sleep,
    // so the check holds only if the run was really cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(text.find("did not end within 1 seconds and was stopped"), std::string::npos) << text;
  }
}

TEST_F(FakeSolverTest, ASolverThatIsNotThereIsAnError) {
  // Points the search path at a directory without a yices program. The shell then ends with status
  // 127 and prints its own message, and both have to reach the error text. Yices suits this test
  // because its command is a bare name that needs the search path.
  SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(dir_ + "/none") + "; ");
  try {
    Yices::sat("(check)\n");
    FAIL() << "no error";
  } catch (const BS::No_answer& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("yices --timeout=3600 '" + dir_ + "/tmp/vorn_"), std::string::npos) << text;
    EXPECT_NE(text.find("exited with status 127"), std::string::npos) << text;
    EXPECT_NE(text.find("not found"), std::string::npos) << text;
  }
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 0);
}

TEST_F(FakeSolverTest, CommandLinesAsTheSolverSeesThem) {
  // The file of a run: the only query file in place.
  const auto run = [&](const std::function<bool(const std::string&)>& sat) {
    // Removes the files of earlier runs, as runs leave theirs in place, so that the one file found
    // afterwards belongs to this run.
    for (const auto& f : query_files()) std::filesystem::remove(f);
    sat("(query)");
    const auto files = query_files();
    EXPECT_EQ(files.size(), 1u);
    // An ASSERT cannot be used in a function that returns a value, so an empty list is handled
    // here instead of being indexed.
    return files.empty() ? std::string() : files[0];
  };
  answer("sat\n");
  std::string f = run(Yices::sat);
  // The script records one argument per line, the program first. The file name appears without
  // quotes because the shell has already removed them.
  EXPECT_EQ(args(), bin_ + "/yices\n--timeout=3600\n" + f + "\n");
  Debug::debug = true;
  f = run(Yices::sat);
  EXPECT_EQ(args(), bin_ + "/yices\n-tc\n--timeout=3600\n" + f + "\n");
  Debug::debug = false;
  f = run(Z3::sat);
  EXPECT_EQ(args(), bin_ + "/tools/z3\n-m\n-t:3600\n" + f + "\nCASE_SPLIT=4\n");
  answer("SATISFIABLE\n");
  f = run(Minisat::sat);
  EXPECT_EQ(args(), bin_ + "/tools/minisat\n-verb=0\n" + f + "\n");
}

TEST_F(FakeSolverTest, SolversRunWithAnEmptyEnvironment) {
  // Set in the test's own process, which the solver would normally inherit from. Finding neither
  // this marker nor HOME nor TMPDIR shows that the environment is cleared.
  setenv("VORN_TEST_MARKER", "1", 1);
  answer("sat\n");
  Yices::sat("(check)\n");
  unsetenv("VORN_TEST_MARKER");
  EXPECT_EQ(env().find("VORN_TEST_MARKER"), std::string::npos) << env();
  EXPECT_EQ(env().find("HOME="), std::string::npos) << env();
  EXPECT_EQ(env().find("TMPDIR="), std::string::npos) << env();
}

TEST_F(FakeSolverTest, QueryFilesAreNewPrivateAndLeftInPlace) {
  answer("unsat\n");
  Yices::sat("(check)\n");
  BackendSolvers::Yices().unsat("(check)\n");
  Z3::sat("(check-sat)\n");
  answer("UNSATISFIABLE\n");
  Minisat::sat("p cnf 0 0\n");
  const auto files = query_files();
  // Four runs must leave four files: names are not reused, and unsat writes a query just as sat
  // does.
  ASSERT_EQ(files.size(), 4u);
  int ys = 0, smt2 = 0, sat = 0;
  for (const auto& f : files) {
    const std::string base = std::filesystem::path(f).filename().string();
    EXPECT_EQ(base.rfind("vorn_", 0), 0u) << base;
    // A name is vorn_ (5 characters), six lowercase hexadecimal digits and the extension, as in
    // vorn_a1b2c3.ys, so the digits start at position 5.
    const std::string rest = base.substr(5, 6);
    EXPECT_EQ(rest.find_first_not_of("0123456789abcdef"), std::string::npos) << base;
    struct stat sb {};
    ASSERT_EQ(stat(f.c_str(), &sb), 0);
    // The mask keeps the permission bits and drops the file type. 0600 lets only the owner read
    // and write the query.
    EXPECT_EQ(sb.st_mode & 0777, 0600u) << base;
    const std::string ext = std::filesystem::path(f).extension().string();
    // Each comparison adds 0 or 1. The sums 2, 1 and 1 make up all four files, so no file has
    // another extension.
    ys += ext == ".ys";
    smt2 += ext == ".smt2";
    sat += ext == ".sat";
  }
  EXPECT_EQ(ys, 2);
  EXPECT_EQ(smt2, 1);
  EXPECT_EQ(sat, 1);
}

TEST_F(FakeSolverTest, QueryTextsWithAndWithoutModels) {
  answer("unsat\n");
  Yices::sat("(check)\n");
  EXPECT_EQ(query(), "(check)\n");
  // For Yices the request for a model is part of the query, a line put in front of the text, while
  // the queries of Z3 and Minisat stay the same whether a model is wanted or not.
  BackendSolvers::Yices().compute_model(true);
  Yices::sat("(check)\n");
  EXPECT_EQ(query(), "(set-evidence! true)\n(check)\n");
  Z3::sat("(check-sat)");
  EXPECT_EQ(query(), "(check-sat)");
  // The model comes with the verdict ("-m" on the command line) after
  // "sat" only: the query asks for none, which z3 would refuse after
  // "unsat".
  BackendSolvers::Z3().compute_model(true);
  Z3::sat("(check-sat)");
  EXPECT_EQ(query(), "(check-sat)");
  BackendSolvers::Minisat().compute_model(true);
  answer("UNSATISFIABLE\n");
  Minisat::sat("p cnf 0 0\n");
  EXPECT_EQ(query(), "p cnf 0 0\n");
}

TEST_F(FakeSolverTest, AnUnsatisfiableRunEmptiesTheCurrentModelInPlace) {
  BackendSolvers::Yices().compute_model(true);
  const GM::model_ref m = BackendSolvers::Yices().get_model();
  // Stands for a value left by an earlier run. It must be gone after an unsatisfiable run, which
  // has no model to show.
  GM::decl_const(*m, "x", GM::value{GM::Single{"1"}});
  answer("unsat\n");
  EXPECT_FALSE(Yices::sat("(check)\n"));
  EXPECT_EQ(GM::model_to_str(*m), "");
  // The model is emptied and not replaced, so whoever holds the reference from before the run sees
  // the change.
  EXPECT_EQ(BackendSolvers::Yices().get_model(), m);
  // Without model retrieval the model is not touched.
  BackendSolvers::Yices().compute_model(false);
  GM::decl_const(*m, "x", GM::value{GM::Single{"1"}});
  Yices::sat("(check)\n");
  EXPECT_EQ(GM::model_to_str(*m), "x = 1\n");
}

// The answer unknown counts as satisfiable but brings no model. The old x = 1 has to go, or it
// would be shown as the model of this query.
TEST_F(FakeSolverTest, AnAnswerThatProvesNothingLeavesNoModel) {
  BackendSolvers::Z3().compute_model(true);
  const GM::model_ref m = BackendSolvers::Z3().get_model();
  GM::decl_const(*m, "x", GM::value{GM::Single{"1"}});
  answer("unknown\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Z3::sat("(check-sat)"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(GM::model_to_str(*m), "");
}

TEST_F(FakeSolverTest, ASatisfiableRunReadsTheModelThatFollows) {
  struct model_answer {
    const BS::backend_solver* backend;
    const char* output;
  };
  // Both outputs set x to -1 and f(2) to 3 in the solver's own syntax. Z3 writes the number as (-
  // 1) on a line of its own, so its definitions have to be joined before they are read.
  const model_answer answers[] = {
      {&BS::Yices(), "sat\n(= x -1)\n(= (f 2) 3)\n"},
      {&BS::Z3(),
       "sat\n(model \n;; a comment\n  (define-fun x () Int\n    (- 1))\n"
       "  (define-fun f ((x!0 Int)) Int (ite (= x!0 2) 3 3))\n)\n"},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.backend->identifier());
    a.backend->compute_model(true);
    answer(a.output);
    EXPECT_TRUE(a.backend->sat("(check)\n"));
    const std::string shown = GM::model_to_str(*a.backend->get_model());
    // Yices lists single points only. Z3 defines f by a case on its argument, so its model has the
    // value at 2 and also the value elsewhere, shown as f (_).
    EXPECT_EQ(shown,
              a.backend == &BS::Yices() ? "x = -1\nf (2) = 3\n" : "x = -1\nf (_) = 3\nf (2) = 3\n");
  }
}

TEST_F(FakeSolverTest, DebugOutputOfARun) {
  Debug::show_smt = true;
  Debug::show_file_info = true;
  answer("sat\n");
  testing::internal::CaptureStdout();
  Yices::sat("(check)\n");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string file = query_files().at(0);
  // The verdict appears twice: as a word after the solver's name and as the padded mark in
  // brackets at the end.
  EXPECT_EQ(out, "VC information in file " + file + "\nInvoking yices... \nsat\n\n[ SAT]\n");
  answer("UNSATISFIABLE\n");
  testing::internal::CaptureStdout();
  Minisat::sat("p cnf 0 0\n");
  const std::string out2 = testing::internal::GetCapturedStdout();
  EXPECT_NE(out2.find("SAT Formula information in file "), std::string::npos);
  // Minisat's own word UNSATISFIABLE is shown as unsat, in the same form as for the other solvers.
  EXPECT_NE(out2.find("\nInvoking minisat... \nunsat\n\n[UNSAT]\n"), std::string::npos) << out2;
  answer("unknown\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Z3::sat("(check-sat)");
  testing::internal::GetCapturedStderr();
  const std::string out3 = testing::internal::GetCapturedStdout();
  // After an unexpected answer no verdict word is printed, but the mark still says SAT because the
  // run counts as satisfiable.
  EXPECT_NE(out3.find("\nInvoking z3... \n[ SAT]\n"), std::string::npos) << out3;
}

// ---- Settings and counters ------------------------------------------------------

TEST_F(FakeSolverTest, ResetOfEachBackEnd) {
  answer("sat\n");
  Yices::sat("(check)\n");
  Z3::sat("(check-sat)");
  answer("SATISFIABLE\n");
  Minisat::sat("p cnf 0 0\n");
  // Gives each back end settings that differ from the start-up values, so that the checks after
  // the resets can fail.
  for (auto* b : {&BS::Yices(), &BS::Z3(), &BS::Minisat()}) {
    b->set_prog_lines(7);
    b->compute_model(true);
  }
  Yices::reset();
  Z3::reset();
  Minisat::reset();
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 1);  // Yices keeps its count
  EXPECT_EQ(BackendSolvers::Z3().calls_count(), 0);
  EXPECT_EQ(BackendSolvers::Minisat().calls_count(), 0);
  for (const auto* s : {&Yices::state(), &Z3::state(), &Minisat::state()}) {
    EXPECT_EQ(s->prog_lines, 0);
    EXPECT_FALSE(s->compute_model);
  }
  EXPECT_EQ(Yices::state().command, "yices");
  EXPECT_EQ(Yices::state().timeout, 3600);
  EXPECT_EQ(Z3::state().timeout, 3600);
  // No value at all, not zero: this is the case in which the default limit applies to a run.
  EXPECT_EQ(Minisat::state().timeout, std::nullopt);
  EXPECT_EQ(Minisat::state().command, Process::shell_quote(bin_ + "/tools/minisat") + " -verb=0 ");
  // The counter of Yices goes back to zero only by this separate call, since its reset leaves the
  // count alone.
  BackendSolvers::Yices().reset_calls();
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 0);
}

// One call puts every cell of the back ends, the query writers and the runs
// back to start-up, also the counter that a back end's own reset keeps, and
// the test settings before the commands that read them are made again.
TEST_F(FakeSolverTest, ResetAllStateRestoresEverySolverCell) {
  answer("sat\n");
  Yices::sat("(check)\n");
  Z3::sat("(check-sat)");
  answer("SATISFIABLE\n");
  Minisat::sat("p cnf 0 0\n");
  const BS::backend_solver* const backends[] = {&BS::Yices(), &BS::Z3(), &BS::Minisat()};
  std::vector<GM::model_ref> models;
  for (const auto* b : backends) {
    b->set_prog_lines(7);
    b->compute_model(true);
    // The old references are kept so that they can be compared with the models the back ends hold
    // after the reset.
    models.push_back(b->get_model());
  }
  // Each writer's sort map holds the names of its last query.
  const PosExpression::expression pos{PosExpression::True{}};
  (void)YicesPosQuery::pos_expression_to_str(pos, 3);
  (void)Z3PosQuery::pos_expression_to_str(pos, 3);
  (void)YicesNumQuery::int_formula_with_lines_to_str(num_fixtures::f_true(), 3);
  const std::vector<TllExpression::literal> x_is_y{
      tll_builders::pos(tll_builders::addr_eq("x", "y"))};
  (void)BS::tll_of(BS::Yices()).literal_list_to_str(x_is_y);
  (void)BS::tll_of(BS::Z3()).literal_list_to_str(x_is_y);
  using sort_map_of = GM::sort_map (*)();
  // Holds the functions and not their results, so the same table reads the maps before the reset
  // and again after it.
  const sort_map_of writers[] = {YicesPosQuery::get_sort_map, Z3PosQuery::get_sort_map,
                                 YicesNumQuery::get_sort_map, YicesTllQuery::get_sort_map,
                                 Z3TllQuery::get_sort_map};
  // Without a filled map in each writer, the check for empty maps after the reset would prove
  // nothing.
  for (std::size_t i = 0; i < std::size(writers); ++i)
    ASSERT_FALSE(GM::sm_dom(writers[i]()).empty()) << "writer " << i;
  const int usual_width = SolverRun::parallel_runs();
  // One more than the usual width is sure to differ from it, whatever the width is on this
  // machine.
  SolverRun::testing::set_parallel_runs(usual_width + 1);
  SolverRun::testing::set_time_limit(5);
  SolverRun::set_other_answer_fails(true);

  vorn_test::reset_all_state();

  for (std::size_t i = 0; i < models.size(); ++i) {
    const BS::backend_solver& b = *backends[i];
    SCOPED_TRACE(b.identifier());
    EXPECT_EQ(b.calls_count(), 0);
    EXPECT_EQ(b.prog_lines(), 0);
    EXPECT_NE(b.get_model(), models[i]);  // a new model cell, as at start-up
  }
  for (const auto* st : {&Yices::state(), &Z3::state(), &Minisat::state()})
    EXPECT_FALSE(st->compute_model);
  EXPECT_EQ(YicesTllQuery::prog_lines(), 0);
  EXPECT_EQ(Z3TllQuery::prog_lines(), 0);
  for (sort_map_of w : writers) EXPECT_TRUE(GM::sm_dom(w()).empty());
  EXPECT_EQ(Yices::state().command, "yices");
  EXPECT_EQ(Z3::state().command,
            Process::shell_quote(Config::get_exec_path() + "/tools/z3") + " -m");
  EXPECT_EQ(Minisat::state().command,
            Process::shell_quote(Config::get_exec_path() + "/tools/minisat") + " -verb=0 ");
  EXPECT_EQ(SolverRun::command_start().text(), "");
  EXPECT_EQ(SolverRun::time_limit(Yices::state()), 3600 + SolverRun::kLimitMargin);
  EXPECT_EQ(SolverRun::parallel_runs(), usual_width);

  // An answer that is no verdict is again taken as satisfiable, not raised.
  vorn_test::use_tools_under(bin_);
  // The reset also dropped the fixture's tool directory and search path, so both are set again
  // before the next run. The system directories are included so that the script can find ordinary
  // commands.
  SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(bin_) + ":/usr/bin:/bin; ");
  answer("unknown\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Yices::sat("(check)\n"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unexpected answer"), std::string::npos);
}

// A view made from a view works on the complete back end, which lives as
// long as the program, not on the view it was made from.
TEST(BackendViews, AViewOfAViewNamesTheCompleteBackEnd) {
  const BS::backend_view v(BS::defaultTll());
  EXPECT_EQ(&v.whole(), &BS::Yices());
  EXPECT_TRUE(v.translators().tll && !v.translators().num);
  // The second view takes its translators from Z3 but its back end from v. That whole() gives
  // Yices shows that translators and back end are chosen separately, and that the view does not
  // refer to the local v.
  const BS::backend_view w(v, BS::Z3().translators());
  EXPECT_EQ(&w.whole(), &BS::Yices());
  // A complete back end is its own whole, which is where a chain of views ends.
  EXPECT_EQ(&BS::Z3().whole(), &BS::Z3());
}

TEST_F(FakeSolverTest, RegistryViewsShareOneBackEnd) {
  answer("unsat\n");
  // Three views of one back end, each from another registry. A run, a setting or a reset made
  // through one of them must show in the others.
  const auto num = BS::lookup(BS::num_backends(), "Yices");
  const auto tll = BS::lookup(BS::tll_backends(), "Yices");
  const auto pos = BS::lookup(BS::pos_backends(), "Yices");
  ASSERT_TRUE(num && tll && pos);
  num->sat("(check)\n");
  EXPECT_EQ(tll->calls_count(), 1);
  EXPECT_EQ(BS::defaultPos().calls_count(), 1);
  pos->set_prog_lines(5);
  EXPECT_EQ(num->prog_lines(), 5);
  tll->reset_calls();
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 0);
  // The Z3 views share the Z3 state, not that of Yices.
  BS::lookup(BS::pos_backends(), "Z3")->sat("(check-sat)");
  EXPECT_EQ(BS::lookup(BS::tll_backends(), "Z3")->calls_count(), 1);
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 0);
}

TEST(BackendRegistryTest, EntriesAndTranslators) {
  // The sizes follow from the translators: all three back ends can write position queries, Yices
  // and Z3 can write list queries, and only Yices can write numeric ones.
  EXPECT_EQ(BS::pos_backends().size(), 3u);
  EXPECT_EQ(BS::tll_backends().size(), 2u);
  EXPECT_EQ(BS::num_backends().size(), 1u);
  for (const char* id : {"Yices", "Z3", "Minisat"}) {
    const auto v = BS::lookup(BS::pos_backends(), id);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->identifier(), id);
    EXPECT_TRUE(v->translators().pos && !v->translators().tll && !v->translators().num);
  }
  // An unknown name gives an empty result, also when another registry has a back end of that name.
  EXPECT_FALSE(BS::lookup(BS::tll_backends(), "Minisat"));
  EXPECT_FALSE(BS::lookup(BS::num_backends(), "Z3"));
  EXPECT_FALSE(BS::lookup(BS::num_backends(), "default"));
  const auto n = BS::defaultNum();
  EXPECT_EQ(n.identifier(), "Yices");
  EXPECT_TRUE(n.translators().num && !n.translators().pos && !n.translators().tll);
  EXPECT_TRUE(BS::defaultTll().translators().tll && !BS::defaultTll().translators().num);
  EXPECT_TRUE(BS::Yices().translators().pos && BS::Yices().translators().tll &&
              BS::Yices().translators().num);
  EXPECT_TRUE(BS::Z3().translators().pos && BS::Z3().translators().tll &&
              !BS::Z3().translators().num);
  EXPECT_TRUE(BS::Minisat().translators().pos && !BS::Minisat().translators().tll);
  // Asking a complete back end for a translator it lacks raises an error, so a caller gets no null
  // pointer from num_of.
  EXPECT_THROW(BS::num_of(BS::Z3()), BS::No_translator);
  EXPECT_EQ(BS::Minisat().get_model(), BS::Minisat().get_model());
}

TEST(BackendRegistryTest, TheZ3ListAndLockWriterIsBuilt) {
  EXPECT_EQ(BS::Z3().translators().tll->conjformula_to_str(
                TllExpression::conjunctive_formula{TllExpression::TrueConj{}}),
            "(assert true)\n(check-sat)");
}

TEST(BackendRegistryTest, PositionWritersUseTheBackEndsProgramPositions) {
  const PosExpression::expression t{PosExpression::True{}};
  BS::Yices().set_prog_lines(4);
  // The position writer takes the upper bound from the back end at the time of writing: 4 lines
  // give the range 1 to 4, and the 2 set for Z3 below gives its bound of 2.
  EXPECT_NE(BS::defaultPos().translators().pos->expression(t).find("(subrange 1 4)"),
            std::string::npos);
  BS::Z3().set_prog_lines(2);
  EXPECT_NE(BS::Z3().translators().pos->expression(t).find("(<= (select pc t) 2)"),
            std::string::npos);
}

TEST(Z3ModelTextTest, LinesJoinWithoutSeparatorAndLoseTheirComments) {
  // Words of different lines stay apart only through the blanks already in the text: Int and 5 are
  // separated by the indentation of the second line, while a and b below run together.
  EXPECT_EQ(Z3::model_text("(model \n;; a comment\n  (define-fun x () Int\n    5) ;; five\n)\n"),
            "(model   (define-fun x () Int    5) )");
  EXPECT_EQ(Z3::model_text(""), "");
  EXPECT_EQ(Z3::model_text("a\nb"), "ab");
}

// ---- The installed solvers ------------------------------------------------------

bool tool_runs(const std::string& path) {
  // False for a missing file as well as for one that may not be executed, so one test covers both
  // reasons to skip.
  return access(path.c_str(), X_OK) == 0;
}

TEST_F(FakeSolverTest, InstalledZ3AndMinisatWrappers) {
  const std::string bin = vorn_test::bin_dir();
  if (!tool_runs(bin + "/tools/z3") || !tool_runs("/usr/bin/z3") ||
      !tool_runs(bin + "/tools/minisat") || !tool_runs("/usr/bin/minisat"))
    GTEST_SKIP() << "the z3 and minisat wrappers under " << bin << "/tools or /usr/bin/z3 and "
                 << "/usr/bin/minisat are missing";
  SolverRun::testing::set_command_prefix("");
  vorn_test::use_tools_under(bin);
  EXPECT_TRUE(Z3::sat("(declare-const x Int)\n(assert (> x 2))\n(check-sat)\n"));
  EXPECT_FALSE(Z3::sat("(declare-const x Int)\n(assert (> x x))\n(check-sat)\n"));
  // The clauses say 1 or 2, and not 1, which holds with 2 true. The next query demands both 1 and
  // not 1, which nothing satisfies.
  EXPECT_TRUE(Minisat::sat("p cnf 2 2\n1 2 0\n-1 0\n"));
  EXPECT_TRUE(BackendSolvers::Minisat().unsat("p cnf 1 2\n1 0\n-1 0\n"));
  // Two runs each. For Minisat one was made by sat and one by unsat, and both count.
  EXPECT_EQ(BackendSolvers::Z3().calls_count(), 2);
  EXPECT_EQ(BackendSolvers::Minisat().calls_count(), 2);
}

}  // namespace
