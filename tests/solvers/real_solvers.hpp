#pragma once

// A fixture for the tests that decide queries with the installed solvers:
// tools/z3 and tools/minisat from the executables' directory, our yices from
// the path. It skips without them, and leaves nothing behind for the next
// test: the back ends, the runner's settings, every module's state and the
// run's private folder of query files are put back as they were.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/process.hpp"
#include "support/reset_state.hpp"
#include "support/tempfile.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"

namespace real_solvers {

class RealSolversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = vorn_test::bin_dir();
    for (const char* tool : {"/tools/z3", "/tools/minisat", "/yices"})
      if (access((bin + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "no " << bin << tool;
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/z3";
    vorn_test::reset_all_state();
    SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(bin) +
                                           ":/usr/bin:/bin; ");
    // A first line that is no verdict raises, so that it is never taken
    // for a verdict.
    SolverRun::set_other_answer_fails(true);
    // Small formulas are decided in a few seconds at most, also on a machine
    // whose every core is busy with other tests; a run that outlives this
    // gives no verdict.
    SolverRun::testing::set_time_limit(60);
    vorn_test::use_tools_under(bin);
  }
  void TearDown() override {
    // Also ends the run's folder, made in the TMPDIR of this test; the next
    // test may have one of its own.
    vorn_test::reset_all_state();
  }
};

}  // namespace real_solvers
