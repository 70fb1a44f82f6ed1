// The wrappers under bin/tools/, run with the command lines the Z3 and
// Minisat back ends write and an empty environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace vorn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The path comes back already quoted, ready to be joined into a command line.
std::string tool(const char* name) {
  return shell_quote(bin_dir() + "/tools/" + name);
}

// The query file exists until the return, and run_shell waits for the command, so the tool can
// read it throughout its run.
RunResult minisat(const std::string& cnf) {
  TempFile f(cnf, ".sat");
  return run_shell(tool("minisat") + " -verb=0 " + shell_quote(f.path()));
}

// The options stand before the file name and the CASE_SPLIT setting after it, an order the other
// Z3 tests repeat when they write the command themselves.
RunResult z3(const std::string& smt2, const std::string& timeout = "3600") {
  TempFile f(smt2, ".smt2");
  return run_shell(tool("z3") + " -m -t:" + timeout + " " + shell_quote(f.path()) +
                   " CASE_SPLIT=4 ");
}

TEST(MinisatWrapper, VerdictIsTheFirstLine) {
  // The second clause makes variable 1 false, so the first needs variable 2 to be true:
  // satisfiable. Exit status 10 stands for satisfiable and 20 for unsatisfiable, as is usual for
  // SAT solvers.
  RunResult r = minisat("c a comment\np cnf 2 2\n1 2 0\n-1 0\n");
  EXPECT_EQ(r.out, "SATISFIABLE\n");
  EXPECT_EQ(r.status, 10);
  r = minisat("p cnf 1 2\n1 0\n-1 0\n");
  EXPECT_EQ(r.out, "UNSATISFIABLE\n");
  EXPECT_EQ(r.status, 20);
}

TEST(MinisatWrapper, UnreadableInputGivesNoVerdict) {
  RunResult r = run_shell(tool("minisat") + " -verb=0 /nonexistent/query.sat");
  // The message arrives on standard output, where a verdict would be, so a reader has to compare
  // the line with the two verdict words and not just look for some output.
  EXPECT_EQ(r.out, "ERROR! Could not open file: /nonexistent/query.sat\n");
  EXPECT_NE(r.status, 0);
}

TEST(MinisatWrapper, FileNamesAreQuoted) {
  // The suffix puts a blank and an apostrophe into the name, the two characters that would split
  // or unbalance an unquoted command line.
  TempFile f("p cnf 1 1\n1 0\n", " it's.sat");
  RunResult r = run_shell(tool("minisat") + " -verb=0 " + shell_quote(f.path()));
  EXPECT_EQ(r.out, "SATISFIABLE\n");
}

TEST(Z3Wrapper, SatisfiableWithModel) {
  // Only 3 lies strictly between 2 and 4, so the value in the model is fixed and can be compared
  // as text.
  RunResult r = z3("(declare-const x Int)\n(assert (> x 2))\n(assert (< x 4))\n(check-sat)\n");
  EXPECT_THAT(r.out, StartsWith("sat\n"));
  EXPECT_THAT(r.out, HasSubstr("(define-fun x () Int\n    3)"));
  EXPECT_EQ(r.status, 0);
}

TEST(Z3Wrapper, Unsatisfiable) {
  RunResult r = z3("(declare-const x Int)\n(assert (> x 2))\n(assert (< x 2))\n(check-sat)\n");
  // The whole output is compared: after unsat there must be no model and no error about a missing
  // one.
  EXPECT_EQ(r.out, "unsat\n");
}

TEST(Z3Wrapper, TimeLimitIsInSeconds) {
  // Ten pigeons in nine holes: far beyond one second. A limit read as
  // milliseconds would end with "unknown" at once.
  std::string q = "(declare-fun p (Int) Int)\n";
  std::string all;
  for (int i = 0; i < 10; ++i) {
    q += "(assert (and (<= 1 (p " + std::to_string(i) + ")) (<= (p " + std::to_string(i) +
         ") 9)))\n";
    all += " (p " + std::to_string(i) + ")";
  }
  // Ten values from 1 to 9 can't all differ, so the query is unsatisfiable, but the limit of one
  // second ends the search before that is proved.
  q += "(assert (distinct" + all + "))\n(check-sat)\n";
  RunResult r = z3(q, "1");
  EXPECT_EQ(r.out, "timeout\n");
}

TEST(Z3Wrapper, FileNamesAreQuoted) {
  TempFile f("(check-sat)\n", " it's.smt2");
  RunResult r = run_shell(tool("z3") + " -m -t:3600 " + shell_quote(f.path()) + " CASE_SPLIT=4 ");
  EXPECT_THAT(r.out, StartsWith("sat\n"));
}

TEST(MinisatWrapper, AnOutputThatCannotBeWrittenIsAFailure) {
  TempFile f("p cnf 1 1\n1 0\n", ".sat");
  // Writing to /dev/full fails for lack of space, and >&- starts the tool with standard output
  // closed. The redirection applies inside the shell command, so standard error still reaches the
  // result.
  for (const char* redirect : {" >/dev/full", " >&-"}) {
    const RunResult r = run_shell(tool("minisat") + " -verb=0 " + shell_quote(f.path()) + redirect);
    EXPECT_NE(r.status, 0) << redirect;
    // A status of 10 or 20 would be taken for a verdict although none was written.
    EXPECT_NE(r.status, 10) << redirect;
    EXPECT_NE(r.status, 20) << redirect;
    EXPECT_THAT(r.err, HasSubstr("minisat: the output cannot be written")) << redirect;
  }
}

TEST(Z3Wrapper, AQueryFileThatCannotBeReadIsAFailure) {
  // mkdtemp fills in the X and creates a new empty directory, so missing.smt2 is certain not to
  // exist in it.
  char dir[] = "/tmp/wrappers_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct row {
    std::string file;
    std::string message;
  };
  // Besides the missing file, these paths exist but are not regular files. /dev/zero never ends,
  // so a wrapper that began to read it would not finish, and /dev/null would look like an empty
  // query.
  const std::vector<row> rows = {
      {std::string(dir) + "/missing.smt2", "no such file"},
      {dir, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const row& r : rows) {
    const RunResult out =
        run_shell(tool("z3") + " -m -t:3600 " + shell_quote(r.file) + " CASE_SPLIT=4 ");
    EXPECT_EQ(out.status, 1) << r.file;
    // Nothing may appear on standard output, where text could be mistaken for a verdict.
    EXPECT_EQ(out.out, "") << r.file;
    EXPECT_THAT(out.err, HasSubstr("z3: " + r.file + ": " + r.message)) << r.file;
  }
  // A file its reader may not read: only when the tests do not run as root,
  // who reads every file.
  if (geteuid() != 0) {
    const std::string locked = std::string(dir) + "/locked.smt2";
    { std::ofstream(locked) << "(check-sat)\n"; }
    // Mode 0 takes away read permission even from the owner. The file can still be deleted below,
    // since that depends on the rights of the directory.
    chmod(locked.c_str(), 0);
    const RunResult out =
        run_shell(tool("z3") + " -m -t:3600 " + shell_quote(locked) + " CASE_SPLIT=4 ");
    EXPECT_EQ(out.status, 1);
    EXPECT_THAT(out.err, HasSubstr(": cannot be read"));
    unlink(locked.c_str());
  } else {
    std::printf("running as root: the unreadable query file is not tried\n");
  }
  // rmdir removes only an empty directory, so files made in it have to be unlinked first.
  rmdir(dir);
}

TEST(Z3Wrapper, AnOutputThatCannotBeWrittenIsAFailure) {
  TempFile f("(declare-const x Int)\n(assert (> x 2))\n(check-sat)\n", ".smt2");
  for (const char* redirect : {" >/dev/full", " >&-"}) {
    const RunResult r = run_shell(tool("z3") + " -m -t:3600 " + shell_quote(f.path()) +
                                  " CASE_SPLIT=4 " + redirect);
    // Z3 reports its verdict as text and exits with 0 on success, so a single failure status is
    // enough here, unlike for minisat.
    EXPECT_EQ(r.status, 1) << redirect;
    EXPECT_THAT(r.err, HasSubstr("z3: the output cannot be written")) << redirect;
  }
}

TEST(Z3Wrapper, AnyFileNameIsTheQueryFile) {
  char dir[] = "/tmp/wrappers_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Names that look like an option, like a setting, or like the very arguments that the command
  // line also contains.
  for (const std::string name : {"-q.smt2", "a=b.smt2", "-t:5", "CASE_SPLIT=2", "-m", "--"}) {
    // No x is less than itself, so the answer unsat shows that this file was read; an empty query
    // or another file would not give it.
    const std::string path = std::string(dir) + "/" + name;
    { std::ofstream(path) << "(declare-const x Int)\n(assert (< x x))\n(check-sat)\n"; }
    // The file named as the back end writes it, and also relative to the
    // folder, where the name itself begins with "-" or holds "=".
    for (const std::string& given : {path, name}) {
      // After the cd the bare name refers to the new directory. The tool's path is resolved from
      // there too, so it has to be absolute.
      const RunResult r = run_shell("cd " + shell_quote(dir) + " && " + tool("z3") +
                                    " -m -t:3600 " + shell_quote(given) + " CASE_SPLIT=4 ");
      EXPECT_EQ(r.out, "unsat\n") << given;
      EXPECT_EQ(r.status, 0) << given;
    }
    // Removed before the next name, so that only one query file exists at a time and the directory
    // is empty at the end.
    unlink(path.c_str());
  }
  rmdir(dir);
}

}  // namespace
}  // namespace vorn::testing
