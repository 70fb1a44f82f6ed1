#pragma once

// A test fixture that puts a stand-in solver in place of yices, tools/z3 and
// tools/minisat: a shell script that records its arguments, its environment
// and the query file it was given, prints a chosen answer and exits with a
// chosen status. Query files go to a directory of the fixture's own (inside
// it, to the run's private directory).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "formula/debug.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/minisat.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/yices.hpp"
#include "solvers/z3.hpp"
#include "support/process.hpp"
#include "support/reset_state.hpp"
#include "support/tempfile.hpp"
#include "test_fixtures.hpp"

namespace fake_solver {

inline std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The files in a directory and in the directories below it.
inline std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

class FakeSolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/solvers_test_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    tmp_ = dir_ + "/tmp";
    bin_ = dir_ + "/bin";
    state_ = dir_ + "/state";
    for (const auto& d : {tmp_, bin_, bin_ + "/tools", state_})
      std::filesystem::create_directories(d);
    const std::string script =
        "#!/bin/sh\n"
        "d=" +
        Process::shell_quote(state_) +
        "\n"
        "printf '%s\\n' \"$0\" \"$@\" > \"$d/args\"\n"
        "env > \"$d/env\"\n"
        "for f do case $f in *vorn_*) cat \"$f\" > \"$d/query\" ;; esac; done\n"
        "[ -f \"$d/answer\" ] && cat \"$d/answer\"\n"
        "s=$(cat \"$d/status\")\n"
        // The SAT solver ends normally with 10 or 20, not 0.
        "case $0 in *minisat) [ \"$s\" = 0 ] && s=10 &&\n"
        "  [ \"$(head -n 1 \"$d/answer\" 2>/dev/null)\" = UNSATISFIABLE ] && s=20 ;; esac\n"
        "exit $s\n";
    for (const auto& f : {bin_ + "/yices", bin_ + "/tools/z3", bin_ + "/tools/minisat"}) {
      write(f, script);
      chmod(f.c_str(), 0755);
    }
    answer("");
    const char* old = std::getenv("TMPDIR");
    if (old) old_tmpdir_ = old;
    setenv("TMPDIR", tmp_.c_str(), 1);
    vorn_test::reset_all_state();
    SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(bin_) +
                                           ":/usr/bin:/bin; ");
    vorn_test::use_tools_under(bin_);
  }

  void TearDown() override {
    // Also ends the run's folder, made in this test's TMPDIR.
    vorn_test::reset_all_state();
    if (old_tmpdir_)
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::filesystem::remove_all(dir_);
  }

  // What the stand-in prints on standard output, and its exit status (0
  // stands for a normal end, which for the SAT solver is 20 after
  // UNSATISFIABLE and 10 otherwise).
  void answer(const std::string& out, int status = 0) {
    write(state_ + "/answer", out);
    write(state_ + "/status", std::to_string(status));
  }
  // The stand-in prints nothing at all.
  void silent(int status) {
    std::filesystem::remove(state_ + "/answer");
    write(state_ + "/status", std::to_string(status));
  }
  // The stand-in's path and arguments, one a line.
  std::string args() const { return read(state_ + "/args"); }
  std::string env() const { return read(state_ + "/env"); }
  // The query file the stand-in read.
  std::string query() const { return read(state_ + "/query"); }
  std::vector<std::string> query_files() const { return files_in(tmp_); }

  std::string dir_, tmp_, bin_, state_;
  std::optional<std::string> old_tmpdir_;
};

}  // namespace fake_solver
