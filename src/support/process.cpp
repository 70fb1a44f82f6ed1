#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

extern char** environ;

namespace Process {

std::string shell_quote(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '\'';
  for (char c : name) {
    if (c == '\0') throw Sys::Invalid_argument("a name holds a NUL byte");
    if (c == '\'')
      out += "'\\''";  // close the quote, an escaped quote, reopen
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string Status::describe() const {
  switch (kind) {
    case Kind::NotStarted:
      return strprintf("could not be started (%s)", std::strerror(code));
    case Kind::Exited:
      return strprintf("exited with status %d", code);
    case Kind::Signaled:
      return strprintf("killed by signal %d (%s)", code, strsignal(code));
    case Kind::TimedOut:
      return strprintf("did not end within %d seconds and was stopped", code);
  }
  return "";
}

namespace {

// The process groups of the running children, for the signal handler: a
// slot holds a child's pid (its group's id) or 0.
constexpr int kChildSlots = 16;
std::atomic<pid_t> live_children[kChildSlots];

void register_child(pid_t pid) noexcept {
  for (auto& slot : live_children) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, pid)) return;
  }
}

void unregister_child(pid_t pid) noexcept {
  for (auto& slot : live_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

std::atomic<void (*)() noexcept> signal_cleanup{nullptr};

// Set when an interrupting signal begins to be handled.
std::atomic<bool> interrupting{false};

void pause_ms(int ms) noexcept {
  const timespec pause{ms / 1000, (ms % 1000) * 1000 * 1000L};
  nanosleep(&pause, nullptr);
}

void signal_children(int sig) noexcept {
  for (auto& slot : live_children) {
    const pid_t pid = slot.load();
    if (pid > 0) {
      kill(-pid, sig);
      kill(pid, sig);
    }
  }
}

// Waits until every registered child has ended (a zombie, or already
// reaped by the thread that runs it), at most `ms` milliseconds.
void wait_children(int ms) noexcept {
  for (int waited = 0;; waited += 10) {
    bool all_ended = true;
    for (auto& slot : live_children) {
      const pid_t pid = slot.load();
      if (pid <= 0) continue;
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == 0)
        all_ended = false;
    }
    if (all_ended || waited >= ms) return;
    pause_ms(10);
  }
}

extern "C" void end_children_and_die(int sig) {
  // Another signal while one is handled (as `timeout` sends one to the
  // program and another to its group) changes nothing: the first handler
  // ends the program.
  if (interrupting.exchange(true)) return;
  signal_children(SIGTERM);
  wait_children(kGraceMilliseconds);
  signal_children(SIGKILL);
  wait_children(kGraceMilliseconds);
  if (auto cleanup = signal_cleanup.load()) cleanup();
  signal(sig, SIG_DFL);
  raise(sig);
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// "/bin/sh -c" runs its command as a child of its own and reports a command
// killed by signal n as exit status 128 + n: that is read back as the
// signal, so that the report names what happened to the command itself.
Status status_of(int ws) {
  if (WIFSIGNALED(ws)) return {Status::Kind::Signaled, WTERMSIG(ws)};
  const int code = WEXITSTATUS(ws);
  if (code > 128 && code < 128 + NSIG) return {Status::Kind::Signaled, code - 128};
  return {Status::Kind::Exited, code};
}

// Waits until the child has ended or `timeout_ms` has passed, without
// reaping it. A child has closed its pipes just before it ends, so the wait
// is mostly short: a descriptor of the process wakes the caller the moment
// it ends, where a fixed pause would cost every run its whole length. Where
// the kernel gives no such descriptor, a short pause.
void wait_for_end(pid_t pid, int timeout_ms) noexcept {
#ifdef SYS_pidfd_open
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return;
  }
#endif
  const timespec pause{0, std::min(timeout_ms, 10) * 1000 * 1000L};
  nanosleep(&pause, nullptr);
}

void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Moves a close-on-exec descriptor above the three standard ones, so that
// the child's dup2 onto 0, 1 and 2 never meets one of its own pipe ends.
int above_std(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

bool make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fds[0] = above_std(fds[0]);
  fds[1] = above_std(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    const int err = errno;
    close_fd(fds[0]);
    close_fd(fds[1]);
    errno = err;
    return false;
  }
  return true;
}

// Reads once from fd into out (keeping at most limit bytes of it); returns
// false at the end of the input.
bool read_some(int fd, std::string& out, std::size_t limit) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      const std::size_t got = static_cast<std::size_t>(n);
      if (out.size() < limit) out.append(buf, std::min(got, limit - out.size()));
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    Sys::throw_errno("reading the output of a child process", errno);
  }
}

// What the child does between vfork and exec, all of it given beforehand:
// it may only make system calls, since it shares this program's memory.
struct spawn_plan {
  int in_fd, out_fd, err_fd;
  const char* const* argv;
  char* const* envp;
  pid_t parent;
  volatile int error;  // set by the child when it cannot exec the shell
};

// The child's side: the default action for every signal that this program
// handles (and for SIGPIPE and the interrupting ones, even when ignored), a
// new process group, death with the thread that started it, the pipe ends
// as its standard streams, no signal blocked; then the shell.
[[noreturn]] void child_side(spawn_plan& plan) noexcept {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &old) != 0) continue;
    const bool reset = sig == SIGPIPE || sig == SIGINT || sig == SIGTERM || sig == SIGHUP ||
                       sig == SIGQUIT || (old.sa_flags & SA_SIGINFO) != 0 ||
                       (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    if (reset) sigaction(sig, &dfl, nullptr);
  }
  if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || dup2(plan.in_fd, 0) < 0 ||
      dup2(plan.out_fd, 1) < 0 || dup2(plan.err_fd, 2) < 0) {
    plan.error = errno;
    _exit(127);
  }
  // The starting thread waits for this exec, so only this program's death
  // (by SIGKILL) can have come before the death signal was set.
  if (getppid() != plan.parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve("/bin/sh", const_cast<char* const*>(plan.argv), plan.envp);
  plan.error = errno;
  _exit(127);
}

// vfork: the parent's thread waits until the child has exec'd or exited.
// Every signal is blocked meanwhile, so that no handler of this program
// runs in the child on the shared memory.
pid_t spawn(spawn_plan& plan) noexcept {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t child = vfork();
  if (child == 0) child_side(plan);
  const int err = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return child;
}

// The common start of both forms: fills in the pid and the two pipes to
// read, or the NotStarted status.
//
// The child is made with vfork, which shares this program's memory until
// the exec instead of copying it: a copy would have to mark every page of
// this (possibly many-threaded) program copy-on-write and flush the other
// threads' mappings, so that children started side by side from several
// threads would wait on each other. (posix_spawn shares memory the same
// way but cannot ask for a signal at the death of the parent.) Every
// descriptor of this program is close-on-exec.
void start_child(const Command& cmd, bool isolated, pid_t& pid, int& out_fd, int& err_fd,
                 Status& status) {
  if (interrupting.load()) wait_for_the_end();
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto fail = [&](int e) {
    for (int* p : {in, out, err}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
    status = {Status::Kind::NotStarted, e};
  };
  if (isolated) {
    if (!make_pipe(in)) return fail(errno);
  } else {
    in[0] = above_std(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (in[0] < 0) return fail(errno);
  }
  if (!make_pipe(out) || !make_pipe(err)) return fail(errno);

  const std::string line = cmd.shell_text();
  const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
  char* no_env[] = {nullptr};
  spawn_plan plan{in[0], out[1], err[1], argv, isolated ? no_env : environ, getpid(), 0};
  const pid_t child = spawn(plan);
  if (child < 0) return fail(errno);
  if (plan.error != 0) {
    int ws;
    while (waitpid(child, &ws, 0) < 0 && errno == EINTR) {
    }
    return fail(plan.error);
  }
  register_child(child);

  close_fd(in[0]);
  close_fd(in[1]);  // the child's standard input reads as ended at once
  close_fd(out[1]);
  close_fd(err[1]);
  pid = child;
  out_fd = out[0];
  err_fd = err[0];
}

}  // namespace

Channel open_read(const Command& cmd) {
  Channel ch;
  start_child(cmd, false, ch.pid_, ch.out_fd_, ch.err_fd_, ch.status_);
  return ch;
}

Channel open_isolated(const Command& cmd, int limit_seconds) {
  Channel ch;
  start_child(cmd, true, ch.pid_, ch.out_fd_, ch.err_fd_, ch.status_);
  if (limit_seconds > 0 && ch.pid_ > 0) {
    ch.limit_seconds_ = limit_seconds;
    ch.deadline_ms_ = now_ms() + static_cast<long long>(limit_seconds) * 1000;
  }
  return ch;
}

bool interrupted() noexcept {
  return interrupting.load();
}

void wait_for_the_end() noexcept {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) pause();
}

void end_children_on_signals(void (*cleanup)() noexcept) {
  signal_cleanup.store(cleanup);
  struct sigaction sa {};
  sa.sa_handler = end_children_and_die;
  // The handler is not interrupted by another of the four.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    // A signal ignored by whoever started this program stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

Channel::Channel(Channel&& other) noexcept
    : pid_(other.pid_),
      out_fd_(other.out_fd_),
      err_fd_(other.err_fd_),
      err_(std::move(other.err_)),
      status_(other.status_),
      closed_(other.closed_),
      limit_seconds_(other.limit_seconds_),
      deadline_ms_(other.deadline_ms_),
      timed_out_(other.timed_out_) {
  other.pid_ = -1;
  other.out_fd_ = other.err_fd_ = -1;
  other.closed_ = true;
}

Channel& Channel::operator=(Channel&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = other.pid_;
    out_fd_ = other.out_fd_;
    err_fd_ = other.err_fd_;
    err_ = std::move(other.err_);
    status_ = other.status_;
    closed_ = other.closed_;
    limit_seconds_ = other.limit_seconds_;
    deadline_ms_ = other.deadline_ms_;
    timed_out_ = other.timed_out_;
    other.pid_ = -1;
    other.out_fd_ = other.err_fd_ = -1;
    other.closed_ = true;
  }
  return *this;
}

Channel::~Channel() {
  release();
}

void Channel::release() noexcept {
  if (closed_) return;
  try {
    close();
  } catch (...) {
    // close() only raises on a failed read of the standard error; the child
    // is still waited for below.
    close_fd(out_fd_);
    close_fd(err_fd_);
    if (pid_ > 0) {
      int ws;
      while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
      }
      unregister_child(pid_);
      pid_ = -1;
    }
    closed_ = true;
  }
}

int Channel::poll_timeout() const {
  if (deadline_ms_ < 0) return -1;
  const long long left = deadline_ms_ - now_ms();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, 1000LL * 60 * 60));
}

void Channel::stop_child() noexcept {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  timed_out_ = true;
  // A grandchild that left the group may still hold the pipes: they are
  // not read any further.
  close_fd(out_fd_);
  close_fd(err_fd_);
}

std::string Channel::read_all() {
  std::string out;
  while (out_fd_ >= 0) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const nfds_t count = err_fd_ >= 0 ? 2 : 1;
    const int ready = poll(fds, count, poll_timeout());
    if (ready < 0) {
      if (errno == EINTR) continue;
      Sys::throw_errno("waiting for the output of a child process", errno);
    }
    if (ready == 0) {
      if (poll_timeout() == 0) stop_child();
      continue;
    }
    if (count == 2 && fds[1].revents != 0 && !read_some(err_fd_, err_, kMaxErrorText))
      close_fd(err_fd_);
    if (fds[0].revents != 0 && !read_some(out_fd_, out, std::string::npos)) close_fd(out_fd_);
  }
  return out;
}

Status Channel::close() {
  if (closed_) return status_;
  // Closing the output first lets a child that still writes there end with a
  // broken pipe instead of blocking.
  close_fd(out_fd_);
  while (err_fd_ >= 0) {
    pollfd fd = {err_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, poll_timeout());
    if (ready < 0) {
      if (errno == EINTR) continue;
      Sys::throw_errno("waiting for the output of a child process", errno);
    }
    if (ready == 0) {
      if (poll_timeout() == 0) stop_child();
      continue;
    }
    if (!read_some(err_fd_, err_, kMaxErrorText)) close_fd(err_fd_);
  }
  if (pid_ > 0) {
    int ws = 0;
    pid_t r = 0;
    // A child that closed its pipes may still run: its time limit holds
    // until it has ended.
    while (deadline_ms_ >= 0 && !timed_out_) {
      r = waitpid(pid_, &ws, WNOHANG);
      if (r > 0 || (r < 0 && errno != EINTR)) break;
      if (poll_timeout() == 0) {
        stop_child();
        break;
      }
      wait_for_end(pid_, poll_timeout());
      r = 0;
    }
    while (r <= 0) {
      r = waitpid(pid_, &ws, 0);
      if (r < 0 && errno != EINTR) break;
    }
    if (r < 0)
      status_ = {Status::Kind::NotStarted, errno};
    else if (timed_out_)
      status_ = {Status::Kind::TimedOut, limit_seconds_};
    else
      status_ = status_of(ws);
    unregister_child(pid_);
    pid_ = -1;
    // A child that an interruption ended is not reported on.
    if (interrupting.load()) wait_for_the_end();
  }
  closed_ = true;
  return status_;
}

namespace {
Result finish(Channel ch) {
  Result r;
  r.out = ch.read_all();
  r.status = ch.close();
  r.err = ch.err();
  return r;
}
}  // namespace

Result run_read(const Command& cmd) {
  return finish(open_read(cmd));
}
Result run_isolated(const Command& cmd, int limit_seconds) {
  return finish(open_isolated(cmd, limit_seconds));
}

}  // namespace Process
