// Cost of one trivial query: our `yices` on a Yices text against the
// installed z3 on the same query in SMT-LIB 2. Each run is a whole process,
// started and waited for as the back ends do.
//
//   build/bench/yices_startup_bench
//
// The counter yices_over_z3 of BM_Ratio is the mean time of our run divided
// by the mean time of the z3 run, measured alternately.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kYicesQuery = "(define x::int)\n(assert+  (>  (+  x 1) 2))\n(check)\n";
const char* kSmtQuery = "(declare-const x Int)\n(assert (> (+ x 1) 2))\n(check-sat)\n";

std::string write_temp(const char* text, const char* suffix) {
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                     "/vorn_bench_XXXXXX" + suffix;
  int fd = mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
  if (fd < 0 || write(fd, text, std::string(text).size()) < 0) std::abort();
  close(fd);
  return path;
}

const std::string& yices_file() {
  static const std::string f = write_temp(kYicesQuery, ".ys");
  return f;
}
const std::string& smt_file() {
  static const std::string f = write_temp(kSmtQuery, ".smt2");
  return f;
}

// Runs the program with the file, output to /dev/null, empty environment.
void run(const char* prog, const std::string& file) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(prog), const_cast<char*>(file.c_str()), nullptr};
  char* env[] = {nullptr};
  pid_t pid;
  if (posix_spawn(&pid, prog, &fa, nullptr, argv, env) != 0) std::abort();
  int st;
  waitpid(pid, &st, 0);
  posix_spawn_file_actions_destroy(&fa);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) std::abort();
}

void BM_Yices(benchmark::State& state) {
  for (auto _ : state) run(VORN_YICES_PATH, yices_file());
}
BENCHMARK(BM_Yices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Z3(benchmark::State& state) {
  for (auto _ : state) run("/usr/bin/z3", smt_file());
}
BENCHMARK(BM_Z3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ratio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    run(VORN_YICES_PATH, yices_file());
    auto t1 = Clock::now();
    run("/usr/bin/z3", smt_file());
    ours += t1 - t0;
    theirs += Clock::now() - t1;
  }
  state.counters["yices_over_z3"] =
      static_cast<double>(ours.count()) / static_cast<double>(theirs.count());
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
