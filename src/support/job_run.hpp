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
#include <functional>

namespace JobRun {

// Input files can nest formulas and expressions deeply, and the readers,
// printers and normal forms walk them recursively: the job runs on a thread
// whose stack is this large (address space only; pages are touched as the
// recursion needs them).
inline constexpr std::size_t kJobStackBytes = std::size_t{1} << 30;

namespace detail {
inline void* run_job(void* job) {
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
