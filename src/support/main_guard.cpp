/*
 * Wraps a program's job in two nets: run_job catches what the job throws, on the thread that runs
 * it, and the terminate handler reports what never reaches that catch. Both go through report and
 * lead to kFatalStatus. The previous terminate handler returns once the job is done.
 */
#include "support/main_guard.hpp"

#include <unistd.h>
#include <cstdio>
#include <exception>

#include "support/job_run.hpp"
#include "support/process.hpp"
#include "support/tempfile.hpp"

namespace {

constexpr int kFatalStatus = 2;

// Allocates nothing, so that it also serves for std::bad_alloc.
void report(const std::exception_ptr& e) noexcept {
  static const char kFormat[] = "Fatal error: exception %s\n";
  std::fflush(stdout);
  if (e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      std::fprintf(stderr, kFormat, x.what());
      return;
    } catch (...) {
    }
  }
  std::fprintf(stderr, kFormat, "unknown");
}

[[noreturn]] void on_terminate() {
  report(std::current_exception());
  // _exit runs no exit handlers and flushes no streams, so report has to flush standard output
  // before this.
  _exit(kFatalStatus);
}

struct Job {
  const std::function<int()>* job;
  int status = kFatalStatus;
};

void run_job(Job& run) {
  try {
    run.status = (*run.job)();
  } catch (...) {
    report(std::current_exception());
    run.status = kFatalStatus;
  }
}

}  // namespace

int main_guard(const std::function<int()>& job) {
  const std::terminate_handler previous = std::set_terminate(on_terminate);
  Process::end_children_on_signals(TempFile::remove_run_dir_on_signal);
  Job run{&job};
  JobRun::on_large_stack([&run] { run_job(run); });
  std::set_terminate(previous);
  return JobRun::status_after_output(run.status);
}
