#pragma once

// Fixtures the test binaries share: standard output captured for as long as
// a guard lives, and the tests that run the installed solvers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/reset_state.hpp"
#include "test_env.hpp"

namespace vorn_test {

// Captures standard output from its making to take() or, when a test throws
// or fails an assertion first, to its end, so that a later test can capture
// again in the same process.
class StdoutCapture {
 public:
  StdoutCapture() { ::testing::internal::CaptureStdout(); }
  ~StdoutCapture() {
    if (!taken_) ::testing::internal::GetCapturedStdout();
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // What was printed since the capture began; ends the capture.
  std::string take() {
    taken_ = true;
    return ::testing::internal::GetCapturedStdout();
  }

 private:
  bool taken_ = false;
};

inline bool runnable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// Why the installed solvers cannot be run (the z3 wrapper under the build's
// tools folder, /usr/bin/z3, /usr/local/bin/yices), or empty when they can.
inline std::string missing_solvers() {
  const std::string bin = bin_dir();
  for (const std::string& p :
       {bin + "/tools/z3", std::string("/usr/bin/z3"), std::string("/usr/local/bin/yices")}) {
    if (!runnable(p)) return "no " + p;
  }
  return "";
}

// Runs the solvers' tools from under dir (its "tools" folder) for the rest
// of the test: a back end whose command lies under the program's directory
// makes it again when it is reset, so every back end is reset here.
inline void use_tools_under(const std::string& dir) {
  SolverRun::testing::set_exec_dir(dir);
  for (const auto* r : {&BackendSolvers::pos_backends(), &BackendSolvers::tll_backends(),
                        &BackendSolvers::num_backends()})
    for (const auto& entry : *r) entry.second.reset();
}

// A test that runs the installed solvers: skipped when one is missing,
// with the solvers found through the build's tools folder while it runs.
class SolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = missing_solvers(); !why.empty()) GTEST_SKIP() << why;
    use_tools_under(bin_dir());
  }
  void TearDown() override { reset_all_state(); }
};

}  // namespace vorn_test
