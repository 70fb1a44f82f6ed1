/*
 * Runs the debug printer in child processes, so that its switch and its output stay apart from
 * this process, and compares what reached each stream.
 */
#include "support/vorn_debug.hpp"

#include <gtest/gtest.h>

#include "support/child_run.hpp"

namespace {

TEST(VornDebug, OffAtStartUpAndSilent) {
  EXPECT_FALSE(VornDebug::is_debug_enabled());
  const auto o = test_child::run([] {
    VornDebug::debug("partition %d of %s\n", 3, "x");
    VornDebug::flush();
    return 0;
  });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
}

TEST(VornDebug, FormatsOnStandardErrorWhileOn) {
  const auto o = test_child::run([] {
    VornDebug::enable_debug();
    VornDebug::debug("partition %d of %s\n", 3, "x");
    VornDebug::flush();
    VornDebug::disable_debug();
    VornDebug::debug("hidden\n");
    // The exit code carries the switch's final state to the parent.
    return VornDebug::is_debug_enabled() ? 1 : 0;
  });
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.err, "partition 3 of x\n");
  EXPECT_EQ(o.out, "");
}

}  // namespace
