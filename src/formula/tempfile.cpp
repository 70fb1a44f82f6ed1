#include "formula/tempfile.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "formula/std_errors.hpp"

namespace TempFile {

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') return "/tmp";
  return dir;
}

namespace {

// Six hexadecimal digits from the system's entropy source.
std::string random_digits() {
  static std::random_device source;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(source() & 0xffffffu));
  return buf;
}

}  // namespace

std::string make(std::string_view prefix, std::string_view suffix) {
  return detail::make_with(prefix, suffix, random_digits);
}

std::string detail::make_with(std::string_view prefix, std::string_view suffix,
                              const std::function<std::string()>& next_digits) {
  std::string dir = temp_dir();
  if (dir.back() != '/') dir += '/';
  constexpr int kTries = 1000;
  std::string name;
  for (int i = 0; i < kTries; ++i) {
    name = dir;
    name += prefix;
    name += next_digits();
    name += suffix;
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a name that is taken is worth another try; a missing or
    // unwritable directory fails at once.
    if (errno != EEXIST) Sys::throw_errno(name, errno);
  }
  Sys::throw_errno(name, EEXIST);
}

}  // namespace TempFile
