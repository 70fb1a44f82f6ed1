/*
 * Reads and writes whole files through raw descriptors, drains a child's output channel and prints
 * boxed messages on standard error. File work goes from open_retrying into an Fd, whose destructor
 * closes the descriptor when an error is thrown. Opens, reads and writes interrupted by a signal
 * are repeated; other failures go to Sys::throw_errno with the file name.
 */
#include "formula/interface.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

namespace Interface {

namespace {

// Closes the descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error of a failed close.
  int close() {
    const int r = ::close(fd_);
    // Cleared even when the close failed, so that the destructor does not close the same number a
    // second time.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

int open_retrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// One write of the whole text, so that the box is not split between calls.
void put_stderr(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
}

}  // namespace

std::string readFile(const std::string& name) {
  Fd fd(open_retrying(name.c_str(), O_RDONLY));
  if (fd.get() < 0) Sys::throw_errno(name, errno);
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      Sys::throw_errno(name, errno);
    }
  }
}

void writeFile(const std::string& name, const std::string& text) {
  Fd fd(open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (fd.get() < 0) Sys::throw_errno(name, errno);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Sys::throw_errno(name, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A delayed write error may show up only at close, so the result is checked here and not left to
  // the destructor.
  if (fd.close() != 0 && errno != EINTR) Sys::throw_errno(name, errno);
}

std::string readChannel(Process::Channel& channel) {
  std::string text = channel.read_all();
  // Ends an unfinished last line: "a\nb" becomes "a\nb\n", while empty output stays empty.
  if (!text.empty() && text.back() != '\n') text += '\n';
  channel.close();
  return text;
}

std::string readChannel(Process::Channel&& channel) {
  // The named parameter is an lvalue, so this picks the overload above and does not call itself.
  return readChannel(channel);
}

void msg(const std::string& title, const std::string& text) {
  put_stderr(strprintf("\n**** %s ****\n\n%s\n\n", title.c_str(), text.c_str()));
}

void smsg(const std::string& first, const std::string& second) {
  put_stderr(strprintf("**** %s: %s ****\n", first.c_str(), second.c_str()));
}

}  // namespace Interface
