#include "formula/config.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace Config {

namespace {

constexpr const char* kSelf = "/proc/self/exe";

// True when path is the file that this process runs.
bool names_running_program(const char* path) {
  struct stat named {};
  struct stat self {};
  if (stat(path, &named) != 0 || stat(kSelf, &self) != 0) return false;
  return named.st_dev == self.st_dev && named.st_ino == self.st_ino;
}

// The running program's own path, or "" when the system does not tell.
std::string self_path() {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink(kSelf, buf, PATH_MAX);
  if (n <= 0) return "";
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string find_exec_path() {
  const char* underscore = std::getenv("_");
  // The launcher's word for the program is kept when it is right, so a
  // program started through a link finds the tools next to the link.
  if (underscore != nullptr && *underscore != '\0' && names_running_program(underscore))
    return dir_part(underscore);
  const std::string self = self_path();
  if (!self.empty()) return dir_part(self);
  // No way to check: take the launcher's word, else the working directory.
  if (underscore != nullptr && *underscore != '\0') return dir_part(underscore);
  return ".";
}

}  // namespace

std::string dir_part(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  if (end == 0) return path.empty() ? "." : "/";
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  std::size_t dir_end = slash;
  while (dir_end > 0 && path[dir_end - 1] == '/') --dir_end;
  if (dir_end == 0) return "/";
  return path.substr(0, dir_end);
}

std::string get_exec_path() {
  // A local, so that back ends set up during static initialisation find it
  // ready.
  static std::string cache;
  if (cache.empty()) cache = find_exec_path();
  return cache;
}

}  // namespace Config
