#include "support/tempfile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/config.hpp"
#include "support/module_state.hpp"
#include "support/process.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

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

// Creates DIR/PREFIXhhhhhhSUFFIX exclusively (never through a link) and
// returns its name with the open descriptor in fd.
std::string make_in(std::string dir, std::string_view prefix, std::string_view suffix, mode_t mode,
                    const std::function<std::string()>& next_digits, int& fd) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  constexpr int kTries = 1000;
  std::string name;
  for (int i = 0; i < kTries; ++i) {
    name = dir;
    name += prefix;
    name += next_digits();
    name += suffix;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return name;
    // Only a name that is taken is worth another try; a missing or
    // unwritable directory fails at once.
    if (errno != EEXIST) Sys::throw_errno(name, errno);
  }
  Sys::throw_errno(name, EEXIST);
}

// Writes the whole text to fd and closes it; raises under the file's name.
void write_and_close(int fd, const std::string& name, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Sys::throw_errno(name, err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) Sys::throw_errno(name, errno);
}

struct run_state {
  std::string dir;  // empty until run_dir() makes it
  bool keep = false;
  bool registered = false;
};

run_state& state() {
  static run_state s;
  return s;
}

// What the signal handler needs of the run's directory, made ready when it
// is made: its path and an open descriptor of it.
char signal_dir_path[PATH_MAX];
std::atomic<int> signal_dir_fd{-1};
std::atomic<bool> signal_keep{false};

// The threads that are making the run's directory or a file in it. Once an
// interrupting signal is being handled no thread begins, and the handler
// waits for those under way before it removes the directory, so that no
// file (nor the directory itself) is made after the removal.
std::atomic<int> writers{0};

class writing {
 public:
  writing() {
    ++writers;
    if (Process::interrupted()) {
      --writers;
      Process::wait_for_the_end();
    }
  }
  ~writing() { --writers; }
  writing(const writing&) = delete;
  writing& operator=(const writing&) = delete;
};

void forget_for_signals() {
  const int fd = signal_dir_fd.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void end_run_at_exit() {
  end_run();
}

// The folder under which the run's directory is made, with every link in its
// path resolved, once it is known that no other user can change it. Whoever
// can rename an entry of a folder on that path (its owner, and anyone who
// may write to it when it has no sticky bit) could move the run's directory
// away between two steps of the run and put a folder of their own in its
// place, so that the later files of the run would be written to and read
// from their folder. So every folder from the root down must belong to root
// or to this user, and one that others may write to must be sticky. A
// folder that cannot be resolved is left to the making of the directory,
// which reports what is wrong with it.
std::string private_parent() {
  const std::string dir = temp_dir();
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return dir;
  const std::string resolved = real;
  std::free(real);
  const uid_t me = ::geteuid();
  auto check = [&](const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) Sys::throw_errno(folder, errno);
    const char* why = nullptr;
    if (st.st_uid != 0 && st.st_uid != me)
      why = "belongs to another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
      why = "may be written by other users and has no sticky bit";
    if (why == nullptr) return;
    throw Sys::Error(strprintf(
        "unsafe folder for temporary files %s: %s %s, so another user could put a folder of "
        "their own in place of the run's private folder; set TMPDIR to a folder that only you "
        "and root can change",
        dir.c_str(), folder.c_str(), why));
  };
  check("/");
  // "/a/b": "/a", then "/a/b".
  for (std::size_t at = 0; at != std::string::npos && resolved.size() > 1;) {
    at = resolved.find('/', at + 1);
    check(resolved.substr(0, at));
  }
  return resolved;
}

}  // namespace

std::string make(std::string_view prefix, std::string_view suffix) {
  return detail::make_with(prefix, suffix, random_digits);
}

std::string detail::make_with(std::string_view prefix, std::string_view suffix,
                              const std::function<std::string()>& next_digits) {
  int fd = -1;
  std::string name = make_in(temp_dir(), prefix, suffix, 0600, next_digits, fd);
  ::close(fd);
  return name;
}

namespace {

std::string make_run_dir() {
  run_state& s = state();
  if (!s.dir.empty()) return s.dir;
  std::string pattern = private_parent();
  if (pattern.back() != '/') pattern += '/';
  pattern += "vorn_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Sys::throw_errno(pattern, errno);
  s.dir = pattern;
  if (s.dir.size() < sizeof signal_dir_path) {
    s.dir.copy(signal_dir_path, s.dir.size());
    signal_dir_path[s.dir.size()] = '\0';
    signal_dir_fd.store(::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!s.registered) {
    std::atexit(end_run_at_exit);
    s.registered = true;
  }
  return s.dir;
}

}  // namespace

std::string run_dir() {
  const writing w;
  return make_run_dir();
}

std::string write_new(std::string_view prefix, std::string_view suffix, std::string_view text) {
  const writing w;
  int fd = -1;
  const std::string name = make_in(make_run_dir(), prefix, suffix, 0600, random_digits, fd);
  write_and_close(fd, name, text);
  return name;
}

void keep_run_dir(bool keep) {
  state().keep = keep;
  signal_keep.store(keep);
}

void end_run() {
  run_state& s = state();
  if (s.dir.empty()) return;
  forget_for_signals();
  if (s.keep) {
    std::fflush(stdout);
    std::fprintf(stderr, "Temporary files kept in %s\n", s.dir.c_str());
    std::fflush(stderr);
  } else {
    std::error_code ignored;  // nothing more can be done about a file that stays
    std::filesystem::remove_all(s.dir, ignored);
  }
  s.dir.clear();
}

namespace {
// Back to the state at start-up: the run's directory removed, and the next
// one not kept. The exit handler, once installed, stays.
const ModuleState::Registration registered{[] {
  keep_run_dir(false);
  end_run();
}};
}  // namespace

void remove_run_dir_on_signal() noexcept {
  for (int i = 0; i < 200 && writers.load() != 0; ++i) {
    const timespec pause{0, 10 * 1000 * 1000L};
    nanosleep(&pause, nullptr);
  }
  const int fd = signal_dir_fd.exchange(-1);
  if (fd < 0) return;
  if (!signal_keep.load()) {
    // The directory holds only the files of this run, no subdirectories.
    // The raw system call reads it without allocating.
    alignas(8) char buf[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        struct entry {
          ino64_t ino;
          off64_t off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const auto* e = reinterpret_cast<const entry*>(buf + at);
        const bool dot =
            e->name[0] == '.' && (e->name[1] == '\0' || (e->name[1] == '.' && e->name[2] == '\0'));
        if (!dot) ::unlinkat(fd, e->name, 0);
        at += e->reclen;
      }
    }
    ::rmdir(signal_dir_path);
  }
  ::close(fd);
}

void replace_file(const std::string& name, std::string_view text) {
  const std::string dir = Config::dir_part(name);
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  int fd = -1;
  // Mode 0666 lets the umask decide, as for any new file.
  const std::string temp = make_in(dir, "." + base + ".", "", 0666, random_digits, fd);
  try {
    write_and_close(fd, temp, text);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (::rename(temp.c_str(), name.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Sys::throw_errno(name, err);
  }
}

}  // namespace TempFile
