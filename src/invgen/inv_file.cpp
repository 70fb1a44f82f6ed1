#include "invgen/inv_file.hpp"

#include "support/std_errors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

namespace InvFile {

namespace {

[[noreturn]] void refuse(const std::string& name, const std::string& why) {
  throw Sys::Error(name + ": " + why + "; only a regular file that may be written is replaced");
}

std::string kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// What stands at name (not followed when it is a link), or nothing when
// nothing does; refused when it may not be replaced.
std::optional<struct stat> replaceable(const std::string& name) {
  if (name.empty()) refuse("\"\"", "no file name");
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) return std::nullopt;
    Sys::throw_errno(name, err);
  }
  if (!S_ISREG(st.st_mode)) refuse(name, "is " + kind_of(st.st_mode));
  // The superuser may write any file; one that grants writing to no one is
  // still read-only to the user.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) refuse(name, "is read-only");
  if (::access(name.c_str(), W_OK) != 0) {
    const int err = errno;
    if (err == EACCES || err == EROFS) refuse(name, "is read-only");
    Sys::throw_errno(name, err);
  }
  return st;
}

void write_all(int fd, const std::string& name, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Sys::throw_errno(name, errno);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A new file beside name, made exclusively with mode 0666 less the umask;
// its name and descriptor.
std::pair<std::string, int> new_file_beside(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::random_device seed;
  std::mt19937_64 random(seed());
  static const char kDigits[] = "0123456789abcdef";
  for (int tries = 0; tries < 1000; ++tries) {
    std::string temp = dir + "." + base + ".";
    for (int k = 0; k < 6; ++k) temp += kDigits[random() % 16];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return {temp, fd};
    if (errno != EEXIST) Sys::throw_errno(name, errno);
  }
  Sys::throw_errno(name, EEXIST);
}

}  // namespace

void check_replaceable(const std::string& name) {
  replaceable(name);
}

void write(const std::string& name, std::string_view text) {
  const std::optional<struct stat> before = replaceable(name);
  auto [temp, fd] = new_file_beside(name);
  try {
    if (before && ::fchmod(fd, before->st_mode & 07777) != 0) Sys::throw_errno(name, errno);
    write_all(fd, name, text);
    if (::fsync(fd) != 0) Sys::throw_errno(name, errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) Sys::throw_errno(name, errno);
    // What stands there now is what was checked: a file put in its place
    // meanwhile is not replaced.
    const std::optional<struct stat> now = replaceable(name);
    if (before.has_value() != now.has_value() ||
        (before && (before->st_dev != now->st_dev || before->st_ino != now->st_ino)))
      refuse(name, "was replaced while the invariants were written");
    if (::rename(temp.c_str(), name.c_str()) != 0) Sys::throw_errno(name, errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace InvFile
