#pragma once

#include <string>
#include <vector>

namespace vorn::testing {

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal
};

// Runs `/bin/sh -c COMMAND` the way the solver back ends do: with an empty
// environment unless `keep_env` is set, standard input from /dev/null.
RunResult run_shell(const std::string& command, bool keep_env = false);

// A new file in the temporary directory holding `text`; removed by the
// destructor.
class TempFile {
 public:
  explicit TempFile(const std::string& text, const std::string& suffix = ".ys");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The directory of the built programs (VORN_BIN_DIR).
std::string bin_dir();

// The text quoted for /bin/sh.
std::string shell_quote(const std::string& s);

// The lines of s, without their line ends.
std::vector<std::string> lines_of(const std::string& s);

}  // namespace vorn::testing
