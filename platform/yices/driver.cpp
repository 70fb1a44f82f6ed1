#include "yices/driver.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <z3++.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "support/command_line.hpp"
#include "yices/ast.hpp"
#include "yices/checker.hpp"
#include "yices/sexpr.hpp"

namespace vorn::yices {

namespace {

constexpr const char* kUsage =
    "Usage: yices [-tc] [-e] [--timeout=N] [FILE]\n"
    "Reads a query in the Yices input language from FILE (or standard input)\n"
    "and prints \"sat\", \"unsat\" or \"unknown\" for every (check).\n"
    "  -tc           type-check the input (always done)\n"
    "  -e            print the evidence after \"sat\" (as (set-evidence! true))\n"
    "  --timeout=N   give up after N seconds (0: no limit); prints no verdict then\n"
    "  -h, -help, --help  print this text\n";

constexpr unsigned kMaxTimeout = 10000000;  // seconds

// Reading, checking and translating follow the nesting of the query
// recursively (at most kMaxDepth levels, and chains of definitions), so a
// query is decided on a thread with a large stack: 4 GiB, or 1 GiB where
// that much cannot be had. It is address space only: pages are touched as
// the walks need them.
constexpr size_t kStackBytes[] = {size_t{4} << 30, size_t{1} << 30};

char timeout_message[96];
size_t timeout_message_len = 0;

void on_alarm(int) {
  ssize_t r = write(STDERR_FILENO, timeout_message, timeout_message_len);
  (void)r;
  _exit(kExitTimeout);
}

struct Job {
  const std::function<int()>* run;
  int status = kExitSolver;
};

void* job_thread(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  job.status = (*job.run)();
  return nullptr;
}

// Runs `run` (which must not throw) on a thread with the first stack size
// of kStackBytes that can be had, or on this thread when none can.
int on_large_stack(const std::function<int()>& run) {
  Job job{&run};
  for (size_t bytes : kStackBytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) break;
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                   pthread_create(&thread, &attr, job_thread, &job) == 0;
    pthread_attr_destroy(&attr);
    if (started) {
      pthread_join(thread, nullptr);
      return job.status;
    }
  }
  return run();
}

// The whole content of an open descriptor; false with the reason in `why`
// when it cannot be read (a directory, a read error, a closed descriptor).
bool read_fd(int fd, std::string& text, std::string& why) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
}

bool read_file(const char* name, std::string& text, std::string& why) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = read_fd(fd, text, why);
  close(fd);
  return ok;
}

// Standard output, remembering whether every write reached it.
class Output {
 public:
  void put(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0) {
      if (!failed_) error_ = errno;
      failed_ = true;
    }
  }
  // The status to exit with: `status`, or kExitOutput (with a line on
  // standard error) when some output was lost.
  int finish(int status) {
    if (std::fflush(stdout) != 0 && !failed_) {
      error_ = errno;
      failed_ = true;
    }
    if (!failed_) return status;
    std::fprintf(stderr, "yices: cannot write the standard output: %s\n", std::strerror(error_));
    return kExitOutput;
  }

 private:
  bool failed_ = false;
  int error_ = 0;
};

// The seconds of "--timeout=N"; false with the error line when N is no
// number from 0 to kMaxTimeout.
bool parse_timeout(const std::string& n, unsigned& seconds, std::string& error) {
  if (n.empty()) {
    error = "option `--timeout' needs a number of seconds (--timeout=N)";
    return false;
  }
  bool digits = n.size() <= 8 && n.find_first_not_of("0123456789") == std::string::npos;
  unsigned long v = digits ? std::stoul(n) : 0;
  if (!digits || v > kMaxTimeout) {
    error = "wrong argument `" + n + "' of option `--timeout' (a number of seconds from 0 to " +
            std::to_string(kMaxTimeout) + " expected)";
    return false;
  }
  seconds = static_cast<unsigned>(v);
  return true;
}

}  // namespace

int out_of_memory(const std::function<void(const std::string&)>& emit) noexcept {
  static const char kLine[] = "Error: out of memory\n";
  try {
    emit(kLine);
  } catch (...) {
    // Even the line could not be made: it goes out as it stands.
    ssize_t r = write(STDOUT_FILENO, kLine, sizeof kLine - 1);
    (void)r;
  }
  return kExitSolver;
}

int run_query(std::string_view text, const std::string& source, const SolveOptions& opt,
              const std::function<void(const std::string&)>& emit) {
  return on_large_stack([&]() -> int {
    // The outer handler takes the memory that runs out while an error line
    // is made.
    try {
      try {
        Program prog = check_program(parse_commands(read_sexprs(text)));
        return solve_program(prog, opt, emit) == Outcome::TimedOut ? kExitTimeout : kExitOk;
      } catch (const InputError& e) {
        emit("Error: " + source + ":" + std::to_string(e.pos().line) + ":" +
             std::to_string(e.pos().col) + ": " + e.what() + "\n");
        return kExitInput;
      } catch (const z3::exception& e) {
        emit(std::string("Error: solver failure: ") + e.msg() + "\n");
        return kExitSolver;
      } catch (const std::bad_alloc&) {
        return out_of_memory(emit);
      } catch (const std::exception& e) {
        emit(std::string("Error: solver failure: ") + e.what() + "\n");
        return kExitSolver;
      }
    } catch (const std::bad_alloc&) {
      return out_of_memory(emit);
    }
  });
}

// Most of a small query's run is the solver's start-up, and most of that is
// the kernel handing out the pages that the solver's context fills at once
// (some 17 MB of tables). Served as 4 KiB pages that is one fault per page;
// from a heap marked for transparent huge pages it is one per 2 MiB, which
// about halves the run. So the heap is made the one place the memory comes
// from (one arena, blocks up to 32 MiB from the heap and not from mappings
// of their own, nothing given back before the end), it is grown once by a
// generous margin, and that part is marked. Where the kernel or the
// allocator do not play along (no huge pages, another allocator), nothing is
// marked and the run is as before.
void prepare_heap() {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  constexpr int kMargin = 64 << 20;
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, kMargin);
  void* const first = sbrk(0);
  void* volatile block = std::malloc(1 << 20);  // grows the heap by the margin
  std::free(block);
  void* const last = sbrk(0);
  if (first == reinterpret_cast<void*>(-1) || last == reinterpret_cast<void*>(-1)) return;
  const auto before = reinterpret_cast<uintptr_t>(first);
  const auto after = reinterpret_cast<uintptr_t>(last);
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (after > start + kHugePage)
    madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
}

int yices_main(int argc, char** argv) {
  prepare_heap();
  namespace CL = CommandLine;
  Output out;
  SolveOptions opt;
  unsigned timeout_s = 0;
  std::optional<std::string> file;
  // The error line on standard output, the usage text on standard error.
  auto usage_error = [&](const std::string& what) {
    out.put("Error: " + what + "\n");
    std::fputs(kUsage, stderr);
    return out.finish(kExitUsage);
  };
  auto needs_seconds = [&](const CL::Value&) -> std::optional<int> {
    return usage_error("option `--timeout' needs a number of seconds (--timeout=N)");
  };
  CL::Table table{
      "yices",
      kUsage,
      {
          // The input is always type-checked.
          CL::flag("-tc", "", [](const CL::Value&) { return CL::go_on; }),
          CL::flag("-e", "", opt.evidence),
          CL::flag("--evidence", "", opt.evidence),
          CL::attached("--timeout", "",
                       [&](const CL::Value& v) -> std::optional<int> {
                         std::string error;
                         if (!parse_timeout(v.text, timeout_s, error)) return usage_error(error);
                         return CL::go_on;
                       }),
          CL::flag("--timeout", "", needs_seconds),
      },
      [&](const CL::Value& v) -> std::optional<int> {
        if (file)
          return usage_error("more than one input file (`" + *file + "' and `" + v.text + "')");
        file = v.text;
        return CL::go_on;
      }};
  table.conventions.help_words = {"-h", "-help", "--help"};
  table.conventions.help = [&] {
    out.put(kUsage);
    return out.finish(kExitOk);
  };
  table.conventions.unknown = [&](const std::string& word) {
    return usage_error("unknown option `" + word + "'");
  };
  table.conventions.double_dash_ends_options = true;
  table.conventions.lone_dash_is_file = true;
  if (std::optional<int> status = CL::parse(table, argc, argv)) return *status;

  if (timeout_s > 0) {
    int n = std::snprintf(timeout_message, sizeof timeout_message, "yices: time-out after %u s\n",
                          timeout_s);
    timeout_message_len = n > 0 ? static_cast<size_t>(n) : 0;
    opt.timeout_ms = timeout_s * 1000u;
    // A last resort when the solver does not stop by itself in time.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm;
    sigaction(SIGALRM, &sa, nullptr);
    alarm(timeout_s + 2);
  }

  std::string text;
  std::string source = file ? *file : "stdin";
  std::string why;
  bool read = false;
  try {
    read = file ? read_file(file->c_str(), text, why) : read_fd(STDIN_FILENO, text, why);
  } catch (const std::bad_alloc&) {
    // An endless input (/dev/zero) or one larger than the memory.
    std::string().swap(text);
    return out.finish(out_of_memory([&](const std::string& s) { out.put(s); }));
  }
  if (!read) {
    out.put("Error: cannot read " + source + ": " + why + "\n");
    return out.finish(kExitInput);
  }

  int status = run_query(text, source, opt, [&](const std::string& s) { out.put(s); });
  if (status == kExitTimeout) {
    std::fwrite(timeout_message, 1, timeout_message_len, stderr);
  }
  return out.finish(status);
}

}  // namespace vorn::yices
