#pragma once

// Runs part of a test in a forked child, with its standard output and
// standard error captured, so that process-wide state (environment, working
// directory, caches, exit paths) stays out of the test process.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace test_child {

struct Outcome {
  int exit_code = -1;  // -1 when the child did not exit normally
  int signal = 0;
  std::string out;
  std::string err;  // empty when merged: both streams are in out
};

inline std::string slurp(int fd) {
  std::string s;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

inline int scratch_fd() {
  char name[] = "/tmp/child_run_XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  return fd;
}

// The child runs body; its result is the exit status (stdio is flushed). With merge, standard error
// goes to the same file as standard output, so their order can be checked.
inline Outcome run(const std::function<int()>& body, bool merge = false) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = scratch_fd();
  const int err = merge ? out : scratch_fd();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    const int code = body();
    std::fflush(nullptr);
    _exit(code);  // no exit handlers of the test process
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  Outcome o;
  if (WIFEXITED(ws)) o.exit_code = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) o.signal = WTERMSIG(ws);
  o.out = slurp(out);
  if (!merge) {
    o.err = slurp(err);
    close(err);
  }
  close(out);
  return o;
}

// A fresh directory under /tmp for one test, removed with its contents at
// the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/vorn_test_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The file's first line; empty while it does not exist.
inline std::string text_of(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

// The process has ended (and is no zombie either), waiting up to 5 seconds.
inline bool gone(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const auto close = text.rfind(')');
    if (close != std::string::npos && text.compare(close, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace test_child
