#include "formula/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "formula/std_errors.hpp"
#include "formula/strprintf.hpp"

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
  }
  return "";
}

namespace {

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

// The common start of both forms: fills in the pid and the two pipes to
// read, or the NotStarted status.
void start_child(const Command& cmd, bool isolated, pid_t& pid, int& out_fd, int& err_fd,
                 Status& status) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  auto fail = [&](int e) {
    for (int* p : {in, out, err, report}) {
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
  if (!make_pipe(out) || !make_pipe(err) || !make_pipe(report)) return fail(errno);

  // Everything the child needs is made before the fork: after it, the
  // child only calls async-signal-safe functions.
  const char* argv[] = {"sh", "-c", cmd.text().c_str(), nullptr};
  char* no_env[] = {nullptr};
  char** envp = isolated ? no_env : environ;

  const pid_t child = fork();
  if (child < 0) return fail(errno);
  if (child == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(in[0], 0) >= 0 && dup2(out[1], 1) >= 0 && dup2(err[1], 2) >= 0)
      execve("/bin/sh", const_cast<char* const*>(argv), envp);
    const int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }

  close_fd(in[0]);
  close_fd(in[1]);  // the child's standard input reads as ended at once
  close_fd(out[1]);
  close_fd(err[1]);
  close_fd(report[1]);
  // The report pipe closes on a successful exec; otherwise it carries the
  // child's error number.
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close_fd(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    int ws;
    while (waitpid(child, &ws, 0) < 0 && errno == EINTR) {
    }
    return fail(child_errno);
  }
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

Channel open_isolated(const Command& cmd) {
  Channel ch;
  start_child(cmd, true, ch.pid_, ch.out_fd_, ch.err_fd_, ch.status_);
  return ch;
}

Channel::Channel(Channel&& other) noexcept
    : pid_(other.pid_),
      out_fd_(other.out_fd_),
      err_fd_(other.err_fd_),
      err_(std::move(other.err_)),
      status_(other.status_),
      closed_(other.closed_) {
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
      pid_ = -1;
    }
    closed_ = true;
  }
}

std::string Channel::read_all() {
  std::string out;
  while (out_fd_ >= 0) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const nfds_t count = err_fd_ >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      Sys::throw_errno("waiting for the output of a child process", errno);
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
    if (!read_some(err_fd_, err_, kMaxErrorText)) close_fd(err_fd_);
  }
  if (pid_ > 0) {
    int ws = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &ws, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
      status_ = {Status::Kind::NotStarted, errno};
    else if (WIFSIGNALED(ws))
      status_ = {Status::Kind::Signaled, WTERMSIG(ws)};
    else
      status_ = {Status::Kind::Exited, WEXITSTATUS(ws)};
    pid_ = -1;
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
Result run_isolated(const Command& cmd) {
  return finish(open_isolated(cmd));
}

}  // namespace Process
