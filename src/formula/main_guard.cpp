#include "formula/main_guard.hpp"

#include <pthread.h>
#include <unistd.h>
#include <cstdio>
#include <exception>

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
  _exit(kFatalStatus);
}

// Formulas are trees that the printers, priming and normal forms walk
// recursively, and input files can nest them deeply: the job runs on a
// thread whose stack is large (address space only; pages are touched as
// the recursion needs them).
constexpr size_t kJobStackBytes = size_t{1} << 30;

struct JobRun {
  const std::function<int()>* job;
  int status = kFatalStatus;
};

void run_job(JobRun& run) {
  try {
    run.status = (*run.job)();
  } catch (...) {
    report(std::current_exception());
    run.status = kFatalStatus;
  }
}

void* job_thread(void* arg) {
  run_job(*static_cast<JobRun*>(arg));
  return nullptr;
}

}  // namespace

int main_guard(const std::function<int()>& job) {
  const std::terminate_handler previous = std::set_terminate(on_terminate);
  JobRun run{&job};
  pthread_attr_t attr;
  pthread_t thread;
  bool on_thread = pthread_attr_init(&attr) == 0;
  if (on_thread) {
    on_thread = pthread_attr_setstacksize(&attr, kJobStackBytes) == 0 &&
                pthread_create(&thread, &attr, job_thread, &run) == 0;
    pthread_attr_destroy(&attr);
  }
  if (on_thread) {
    pthread_join(thread, nullptr);
  } else {
    run_job(run);  // no thread could be made: run on this stack
  }
  std::set_terminate(previous);
  return run.status;
}
