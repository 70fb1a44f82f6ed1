/*
 * Runs shell commands for the tests and collects their output and exit status. run_shell sends the
 * child's two output streams to fresh temporary files, waits for it to end, then reads and removes
 * the files. Using files instead of pipes means the child can't block on a full pipe while the
 * parent waits.
 */
#include "run_program.hpp"

#include "test_env.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vorn::testing {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string make_temp(const std::string& suffix) {
  // mkstemps replaces the six X, which must stand directly before the suffix, and writes into its
  // argument, hence the writable copy with a closing null.
  std::string templ = vorn_test::temp_dir() + "/vorn_test_XXXXXX" + suffix;
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  // Only the name is needed; the empty file stays and keeps it reserved.
  close(fd);
  return buf.data();
}

}  // namespace

TempFile::TempFile(const std::string& text, const std::string& suffix) : path_(make_temp(suffix)) {
  // The unnamed stream closes at the end of this statement, so the text is on disk before a
  // command reads it.
  std::ofstream(path_, std::ios::binary) << text;
}

TempFile::~TempFile() {
  unlink(path_.c_str());
}

std::string bin_dir() {
  return vorn_test::bin_dir();
}

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped apostrophe and reopens them: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

RunResult run_shell(const std::string& command, bool keep_env) {
  std::string out_path = make_temp(".out");
  std::string err_path = make_temp(".err");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command.c_str()), nullptr};
    char* empty[] = {nullptr};
    execve("/bin/sh", argv, keep_env ? environ : empty);
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  RunResult r;
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace vorn::testing
