#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_solver.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/yices.hpp"

namespace {

// A stand-in whose answer is chosen by the query itself: a query holding
// "mark FILE" creates FILE when its run starts; "wait N" sleeps N tenths of
// a second first; then "say WORD" prints WORD, "quiet S" prints nothing and
// exits with S.
const char kScript[] =
    "#!/bin/sh\n"
    "for f do case $f in *vorn_*) q=$f ;; esac; done\n"
    "m=$(sed -n 's/.*mark \\([^ ]*\\).*/\\1/p' \"$q\")\n"
    "[ -n \"$m\" ] && : >\"$m\"\n"
    "w=$(sed -n 's/.*wait \\([0-9]*\\).*/\\1/p' \"$q\")\n"
    "[ -n \"$w\" ] && sleep \"$(awk -v w=\"$w\" 'BEGIN { print w / 10 }')\"\n"
    "s=$(sed -n 's/.*quiet \\([0-9]*\\).*/\\1/p' \"$q\")\n"
    "[ -n \"$s\" ] && exit \"$s\"\n"
    "sed -n 's/.*say \\([a-z]*\\).*/\\1/p' \"$q\"\n";

class BatchRunTest : public fake_solver::FakeSolverTest {
 protected:
  void SetUp() override {
    FakeSolverTest::SetUp();
    fake_solver::write(bin_ + "/yices", kScript);
    chmod((bin_ + "/yices").c_str(), 0755);
  }

  // What one batch over the Yices back end gives: the verdicts handed
  // over (index and verdict, in the order they came), the run counter, the
  // text on standard error with the file names blanked, the query texts
  // written, and the message of the error raised, if any.
  struct outcome {
    std::vector<std::pair<std::size_t, bool>> verdicts;
    int calls = 0;
    std::string err;
    std::vector<std::string> texts;
    std::string error;
    bool operator==(const outcome&) const = default;
  };

  outcome batch(const std::vector<std::string>& queries, int width) {
    SolverRun::testing::set_parallel_runs(width);
    BackendSolvers::Yices().reset_calls();
    for (const auto& f : query_files()) std::filesystem::remove(f);
    outcome o;
    testing::internal::CaptureStderr();
    try {
      BackendSolvers::Yices().sat_each(
          queries.size(),
          [&](std::size_t i) {
            if (queries[i] == "cannot be made")
              throw std::runtime_error("query " + std::to_string(i));
            return queries[i];
          },
          [&](std::size_t i, bool sat) { o.verdicts.emplace_back(i, sat); });
    } catch (const std::exception& e) {
      o.error = blank_names(e.what());
    }
    o.err = blank_names(testing::internal::GetCapturedStderr());
    o.calls = BackendSolvers::Yices().calls_count();
    for (const auto& f : query_files()) o.texts.push_back(fake_solver::read(f));
    std::sort(o.texts.begin(), o.texts.end());
    return o;
  }

  static std::string blank_names(const std::string& text) {
    return std::regex_replace(text, std::regex("vorn_[A-Za-z0-9]{6}"), "vorn_XXXXXX");
  }
};

TEST_F(BatchRunTest, SideBySideGivesWhatOneAfterAnotherGives) {
  const std::vector<std::vector<std::string>> cases = {
      {"say sat", "say unsat wait 3", "say unknown", "say unsat", "say sat wait 2", "say unsat"},
      // A failure in the middle: the first one in order is raised, after
      // the verdicts before it; a later, faster failure does not win.
      {"say unsat", "wait 3 quiet 3", "say sat", "quiet 4", "say unsat"},
      {"wait 2 say sat", "say unsat", "cannot be made", "say sat"},
      {"say unsat", "quiet 5", "cannot be made"},
      {"cannot be made", "say sat"},
      {"say unsat"},
      {},
  };
  for (const auto& queries : cases) {
    const outcome one = batch(queries, 1);
    const outcome four = batch(queries, 4);
    EXPECT_EQ(one.verdicts, four.verdicts) << queries.size();
    EXPECT_EQ(one.calls, four.calls);
    EXPECT_EQ(one.err, four.err);
    EXPECT_EQ(one.error, four.error);
    // Side by side, the files of a batch that fails in a run are all
    // written before the runs start.
    if (four.error.empty() || four.error.find("query ") == 0) {
      EXPECT_EQ(one.texts, four.texts);
    }
  }
  const outcome o = batch({"say unsat", "wait 3 quiet 3", "say sat", "quiet 4"}, 4);
  EXPECT_EQ(o.verdicts, (std::vector<std::pair<std::size_t, bool>>{{0, false}}));
  EXPECT_EQ(o.calls, 1);
  EXPECT_NE(o.error.find("exited with status 3"), std::string::npos) << o.error;
  const outcome m = batch({"say unsat", "say sat", "cannot be made", "say sat"}, 4);
  EXPECT_EQ(m.verdicts, (std::vector<std::pair<std::size_t, bool>>{{0, false}, {1, true}}));
  EXPECT_EQ(m.error, "query 2");
  EXPECT_EQ(m.texts.size(), 2u);
}

TEST_F(BatchRunTest, RunsGoOnSideBySide) {
  const std::vector<std::string> queries(8, "wait 5 say unsat");
  const auto t0 = std::chrono::steady_clock::now();
  const outcome o = batch(queries, 8);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(o.calls, 8);
  EXPECT_EQ(o.verdicts.size(), 8u);
  // One after another they take 4 s.
  EXPECT_LT(secs, 2.5);
}

// A run starts as soon as its file is written, while the queries after it
// are still being made.
TEST_F(BatchRunTest, RunsStartWhileLaterQueriesAreMade) {
  const std::string mark = bin_ + "/started";
  std::filesystem::remove(mark);
  SolverRun::testing::set_parallel_runs(4);
  bool started_before_last = false;
  std::vector<std::pair<std::size_t, bool>> verdicts;
  BackendSolvers::Yices().sat_each(
      3,
      [&](std::size_t i) -> std::string {
        if (i == 0) return "mark " + mark + " say unsat";
        // The last query waits (at most 20 s) for the first run to start.
        if (i == 2) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          started_before_last = std::filesystem::exists(mark);
        }
        return "say sat";
      },
      [&](std::size_t i, bool sat) { verdicts.emplace_back(i, sat); });
  EXPECT_TRUE(started_before_last);
  EXPECT_EQ(verdicts,
            (std::vector<std::pair<std::size_t, bool>>{{0, false}, {1, true}, {2, true}}));
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 3);
}

TEST_F(BatchRunTest, EachRunKeepsItsTimeLimit) {
  SolverRun::testing::set_time_limit(1);
  const outcome o = batch({"say unsat", "wait 30 say unsat", "say sat"}, 4);
  EXPECT_EQ(o.verdicts.size(), 1u);
  EXPECT_NE(o.error.find("did not end within 1 seconds"), std::string::npos) << o.error;
}

TEST_F(BatchRunTest, DebugOutputKeepsTheOrderOfOneRunAfterAnother) {
  Debug::show_smt = true;
  testing::internal::CaptureStdout();
  batch({"say sat", "say unsat"}, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Invoking yices... \nsat\n\nInvoking yices... \nunsat\n\n");
}

// Two batches beside one another, each as wide as the limit, together have
// no more jobs going on at once than the limit.
TEST(SideBySideTest, BatchesBesideOneAnotherShareTheLimit) {
  std::atomic<int> going{0};
  std::atomic<int> most{0};
  auto job = [&](std::size_t) {
    const int now = ++going;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --going;
  };
  std::thread other([&] { SolverRun::each_side_by_side(48, SolverRun::kMaxParallelRuns, job); });
  SolverRun::each_side_by_side(48, SolverRun::kMaxParallelRuns, job);
  other.join();
  EXPECT_LE(most, SolverRun::kMaxParallelRuns);
  EXPECT_GT(most, 1);
}

TEST(ParallelRunsTest, AtLeastOneAndAtMostTheLimit) {
  const int n = SolverRun::parallel_runs();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, SolverRun::kMaxParallelRuns);
}

}  // namespace
