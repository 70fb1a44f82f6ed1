// The wrappers under bin/tools/, run with the command lines the Z3 and
// Minisat back ends write and an empty environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "run_program.hpp"

namespace vorn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool(const char* name) {
  return shell_quote(bin_dir() + "/tools/" + name);
}

RunResult minisat(const std::string& cnf) {
  TempFile f(cnf, ".sat");
  return run_shell(tool("minisat") + " -verb=0 " + shell_quote(f.path()));
}

RunResult z3(const std::string& smt2, const std::string& timeout = "3600") {
  TempFile f(smt2, ".smt2");
  return run_shell(tool("z3") + " -m -t:" + timeout + " " + shell_quote(f.path()) +
                   " CASE_SPLIT=4 ");
}

TEST(MinisatWrapper, VerdictIsTheFirstLine) {
  RunResult r = minisat("c a comment\np cnf 2 2\n1 2 0\n-1 0\n");
  EXPECT_EQ(r.out, "SATISFIABLE\n");
  EXPECT_EQ(r.status, 10);
  r = minisat("p cnf 1 2\n1 0\n-1 0\n");
  EXPECT_EQ(r.out, "UNSATISFIABLE\n");
  EXPECT_EQ(r.status, 20);
}

TEST(MinisatWrapper, UnreadableInputGivesNoVerdict) {
  RunResult r = run_shell(tool("minisat") + " -verb=0 /nonexistent/query.sat");
  EXPECT_EQ(r.out, "ERROR! Could not open file: /nonexistent/query.sat\n");
  EXPECT_NE(r.status, 0);
}

TEST(MinisatWrapper, FileNamesAreQuoted) {
  TempFile f("p cnf 1 1\n1 0\n", " it's.sat");
  RunResult r = run_shell(tool("minisat") + " -verb=0 " + shell_quote(f.path()));
  EXPECT_EQ(r.out, "SATISFIABLE\n");
}

TEST(Z3Wrapper, SatisfiableWithModel) {
  RunResult r = z3("(declare-const x Int)\n(assert (> x 2))\n(assert (< x 4))\n(check-sat)\n");
  EXPECT_THAT(r.out, StartsWith("sat\n"));
  EXPECT_THAT(r.out, HasSubstr("(define-fun x () Int\n    3)"));
  EXPECT_EQ(r.status, 0);
}

TEST(Z3Wrapper, Unsatisfiable) {
  RunResult r = z3("(declare-const x Int)\n(assert (> x 2))\n(assert (< x 2))\n(check-sat)\n");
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
  q += "(assert (distinct" + all + "))\n(check-sat)\n";
  RunResult r = z3(q, "1");
  EXPECT_EQ(r.out, "timeout\n");
}

TEST(Z3Wrapper, FileNamesAreQuoted) {
  TempFile f("(check-sat)\n", " it's.smt2");
  RunResult r = run_shell(tool("z3") + " -m -t:3600 " + shell_quote(f.path()) + " CASE_SPLIT=4 ");
  EXPECT_THAT(r.out, StartsWith("sat\n"));
}

}  // namespace
}  // namespace vorn::testing
