#pragma once

// Two steps that every program of the toolkit takes around its job, kept in
// one header so that the analyzers, which link nothing of the formula
// library, share them: the job runs on a large stack, and a job whose
// standard output could not be written does not end as a success.

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace JobRun {

// Input files can nest formulas and expressions deeply, and the readers,
// printers and normal forms walk them recursively: the job runs on a thread
// whose stack is this large (address space only; pages are touched as the
// recursion needs them).
inline constexpr std::size_t kJobStackBytes = std::size_t{1} << 30;

namespace detail {
// Set on the threads that on_large_stack makes.
inline bool& on_job_stack() {
  static thread_local bool set = false;
  return set;
}
inline void* run_job(void* job) {
  on_job_stack() = true;
  (*static_cast<const std::function<void()>*>(job))();
  return nullptr;
}
}  // namespace detail

// Runs the job on a thread with a stack of kJobStackBytes and waits for it;
// on this thread when no such thread can be made. The job must not let an
// exception out.
//
// The job's thread, and every thread it starts, blocks SIGINT, SIGTERM,
// SIGHUP and SIGQUIT: they are taken by this thread, which only waits, so
// that their handler never runs twice at once nor in the middle of the
// job's work.
inline void on_large_stack(const std::function<void()>& job) {
  sigset_t interrupting, old;
  sigemptyset(&interrupting);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupting, sig);
  pthread_attr_t attr;
  pthread_t thread;
  bool on_thread = pthread_attr_init(&attr) == 0;
  if (on_thread) {
    pthread_sigmask(SIG_BLOCK, &interrupting, &old);
    on_thread = pthread_attr_setstacksize(&attr, kJobStackBytes) == 0 &&
                pthread_create(&thread, &attr, detail::run_job,
                               const_cast<std::function<void()>*>(&job)) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
  }
  if (on_thread)
    pthread_join(thread, nullptr);
  else
    job();
}

// f() run on a stack of kJobStackBytes, its result returned and its
// exception raised again here: on this thread when it already runs on such
// a stack (the job of a program, or a caller that went through here), on a
// new thread otherwise. For the library's entries that walk deeply nested
// formulas whatever stack their caller has.
template <class F>
auto with_large_stack(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (detail::on_job_stack()) return f();
  std::exception_ptr error;
  if constexpr (std::is_void_v<R>) {
    on_large_stack([&] {
      try {
        f();
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<R> result;
    on_large_stack([&] {
      try {
        result.emplace(f());
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

// The exit status once standard output is flushed: a job that ended well
// but whose output could not all be written (a full device, a closed pipe)
// fails with status 1, after a message on standard error.
inline int status_after_output(int status) {
  const int err = std::fflush(stdout) != 0 ? errno : 0;
  if (err == 0 && !std::ferror(stdout)) return status;
  // An earlier write that failed leaves only the stream's error mark, not
  // its reason.
  if (err != 0)
    std::fprintf(stderr, "Error writing the standard output: %s\n", std::strerror(err));
  else
    std::fputs("Error writing the standard output\n", stderr);
  std::fflush(stderr);
  return status == 0 ? 1 : status;
}

}  // namespace JobRun
