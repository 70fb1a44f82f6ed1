#include "support/main_guard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <thread>

#include "formula/global.hpp"
#include "formula/vorn_lib.hpp"
#include "support/child_run.hpp"
#include "support/job_run.hpp"
#include "support/process.hpp"
#include "support/std_errors.hpp"
#include "support/tempfile.hpp"

namespace {

using test_child::gone;
using test_child::text_of;

// Runs main_guard(job) as a program would, standard error merged into
// standard output so that their order shows.
test_child::Outcome as_main(const std::function<int()>& job) {
  return test_child::run([&] { return main_guard(job); }, /*merge=*/true);
}

TEST(MainGuard, ReturnsTheJobsStatus) {
  EXPECT_EQ(as_main([] { return 0; }).exit_code, 0);
  const auto o = as_main([] {
    std::printf("fine");
    return 5;
  });
  EXPECT_EQ(o.exit_code, 5);
  EXPECT_EQ(o.out, "fine");
}

TEST(MainGuard, ReportsTheToolkitsErrorsAfterTheOutput) {
  const auto o = as_main([]() -> int {
    std::printf("partial output");  // still in the stdio buffer
    VornLib::lastElem(std::vector<int>{});
    return 0;
  });
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(o.out, "partial outputFatal error: exception VornLib.Empty_list\n");
}

TEST(MainGuard, ReportTexts) {
  struct Case {
    const char* name;
    std::function<int()> job;
    const char* text;
  };
  const Case cases[] = {
      {"parser error", []() -> int { throw Global::ParserError("Error at line 2:\nx"); },
       "Fatal error: exception Global.ParserError(\"Error at line 2:\nx\")\n"},
      {"failure", []() -> int { throw Sys::Failure("tl"); },
       "Fatal error: exception Failure(\"tl\")\n"},
      {"standard", []() -> int { throw std::out_of_range("vector index"); },
       "Fatal error: exception vector index\n"},
      {"bad_alloc", []() -> int { throw std::bad_alloc(); },
       "Fatal error: exception std::bad_alloc\n"},
      {"int", []() -> int { throw 42; }, "Fatal error: exception unknown\n"},
  };
  for (const Case& c : cases) {
    const auto o = as_main(c.job);
    EXPECT_EQ(o.exit_code, 2) << c.name;
    EXPECT_EQ(o.out, c.text) << c.name;
  }
}

void throw_from_destructor() {
  throw std::runtime_error("escaped a destructor");
}
void (*volatile raiser)() = throw_from_destructor;
void raise_through_noexcept() noexcept {
  raiser();
}

TEST(MainGuard, TerminationInsideTheJobIsReportedToo) {
  const auto o = as_main([] {
    std::printf("before ");
    raise_through_noexcept();
    return 0;
  });
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(o.out, "before Fatal error: exception escaped a destructor\n");
}

}  // namespace

namespace {
// Recursion with a frame the optimiser cannot drop.
int deep(int n) {
  volatile char frame[256];
  frame[0] = static_cast<char>(n);
  return n == 0 ? frame[0] : deep(n - 1) + (frame[0] & 1);
}
}  // namespace

TEST(MainGuard, TheJobHasRoomForDeepRecursion) {
  // 400,000 frames of over 256 bytes need far more than the usual 8 MiB stack.
  EXPECT_EQ(main_guard([] { return deep(400000) >= 0 ? 0 : 1; }), 0);
}

namespace {

TEST(JobRun, TheLargeStackServesProgramsWithoutTheGuardToo) {
  int result = -1;
  JobRun::on_large_stack([&] { result = deep(400000) >= 0 ? 0 : 1; });
  EXPECT_EQ(result, 0);
}

TEST(JobRun, OutputThatCannotBeWrittenIsAFailure) {
  // Whether the failed write happens inside the job or at the final flush.
  for (bool flush_inside : {false, true}) {
    SCOPED_TRACE(flush_inside);
    const auto o = test_child::run([&] {
      if (!std::freopen("/dev/full", "w", stdout)) return 9;
      return main_guard([&] {
        std::printf("All Specs are proved.\n");
        if (flush_inside) std::fflush(stdout);
        return 0;
      });
    });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err.rfind("Error writing the standard output", 0), 0u) << o.err;
  }
  // A failure status of the job stays as it was.
  const auto o = test_child::run([] {
    if (!std::freopen("/dev/full", "w", stdout)) return 9;
    std::printf("text");
    return JobRun::status_after_output(2);
  });
  EXPECT_EQ(o.exit_code, 2);
  // Output that was written changes nothing.
  EXPECT_EQ(as_main([] {
              std::printf("fine\n");
              return 0;
            }).exit_code,
            0);
}

// An interrupted program, as `timeout` interrupts it (one SIGTERM to the
// program and another to its group, here both to the program): its children
// are ended, one that ignores SIGTERM too, no thread reports on them or
// makes a file once the signal has come, the run's directory goes, and the
// program ends by the signal with nothing printed.
TEST(MainGuard, AnInterruptionEndsTheChildrenRemovesTheRunsFilesAndReportsNothingElse) {
  test_child::ScratchDir tmp, pids;
  const std::string obeys = pids / "obeys", ignores = pids / "ignores";
  const auto o = test_child::run(
      [&] {
        setenv("TMPDIR", tmp.path().c_str(), 1);
        return main_guard([&] {
          TempFile::write_new("vorn_", ".ys", "q");
          auto child = [](const Process::Command& cmd) {
            return std::thread([cmd] {
              const Process::Result r = Process::run_read(cmd);
              std::printf("reported: %s\n", r.status.describe().c_str());
              std::fflush(stdout);
            });
          };
          std::thread a =
              child(Process::Command("echo $$ > ").quoted(obeys).fixed("; exec sleep 60"));
          std::thread b = child(Process::Command("trap '' TERM; echo $$ > ")
                                    .quoted(ignores)
                                    .fixed("; exec sleep 60"));
          std::thread writer([] {
            for (;;) {
              TempFile::write_new("w_", "", "x");
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          });
          while (text_of(obeys).empty() || text_of(ignores).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          kill(getpid(), SIGTERM);
          kill(getpid(), SIGTERM);
          std::this_thread::sleep_for(std::chrono::seconds(10));
          std::printf("went on\n");
          a.detach();
          b.detach();
          writer.detach();
          return 0;
        });
      },
      /*merge=*/true);
  EXPECT_EQ(o.signal, SIGTERM) << o.out;
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  for (const std::string& file : {obeys, ignores}) {
    const pid_t pid = static_cast<pid_t>(std::atoi(text_of(file).c_str()));
    ASSERT_GT(pid, 0) << file;
    EXPECT_TRUE(gone(pid)) << file;
  }
}

}  // namespace
