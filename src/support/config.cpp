#include "support/config.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace Config {

namespace {

constexpr const char* kSelf = "/proc/self/exe";

// The running program's own path, or "" when the system does not tell.
std::string self_path() {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink(kSelf, buf, PATH_MAX);
  if (n <= 0) return "";
  return std::string(buf, static_cast<std::size_t>(n));
}

// True when both paths name the same file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string find_exec_path() {
  const char* underscore = std::getenv("_");
  const std::string self = self_path();
  // The directory of the program's real file, links resolved, so that a
  // program started through a link in another folder still finds what was
  // installed beside it. The launcher's spelling of that directory is kept
  // when it names the same one.
  if (!self.empty()) {
    const std::string dir = dir_part(self);
    if (underscore != nullptr && *underscore != '\0' && same_file(underscore, self) &&
        same_file(dir_part(underscore), dir))
      return dir_part(underscore);
    return dir;
  }
  // No way to tell: take the launcher's word, else the working directory.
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
  static const std::string cache = find_exec_path();
  return cache;
}

}  // namespace Config
