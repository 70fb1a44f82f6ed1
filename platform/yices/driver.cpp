#include "yices/driver.hpp"

#include <signal.h>
#include <unistd.h>
#include <z3++.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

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
    "  -h, --help    print this text\n";

constexpr unsigned kMaxTimeout = 10000000;  // seconds

char timeout_message[96];
size_t timeout_message_len = 0;

void on_alarm(int) {
  ssize_t r = write(STDERR_FILENO, timeout_message, timeout_message_len);
  (void)r;
  _exit(kExitTimeout);
}

bool read_file(const std::string& name, std::string& text, std::string& why) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return false;
  }
  text = buf.str();
  return true;
}

}  // namespace

int run_query(std::string_view text, const std::string& source, const SolveOptions& opt,
              const std::function<void(const std::string&)>& emit) {
  try {
    Program prog = check_program(parse_commands(read_sexprs(text)));
    return solve_program(prog, opt, emit) == Outcome::TimedOut ? kExitTimeout : kExitOk;
  } catch (const InputError& e) {
    emit("Error: " + source + ":" + std::to_string(e.pos().line) + ":" + std::to_string(e.pos().col) + ": " +
         e.what() + "\n");
    return kExitInput;
  } catch (const z3::exception& e) {
    emit(std::string("Error: solver failure: ") + e.msg() + "\n");
    return kExitSolver;
  } catch (const std::bad_alloc&) {
    emit("Error: out of memory\n");
    return kExitSolver;
  }
}

int yices_main(int argc, char** argv) {
  SolveOptions opt;
  unsigned timeout_s = 0;
  const char* file = nullptr;
  auto usage_error = [](const std::string& what) {
    std::printf("Error: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    std::fflush(stdout);
    return kExitUsage;
  };
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        options_done = true;
      } else if (a == "-tc") {
        // the input is always type-checked
      } else if (a == "-e" || a == "--evidence") {
        opt.evidence = true;
      } else if (a == "-h" || a == "--help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
      } else if (a.rfind("--timeout=", 0) == 0) {
        std::string n = a.substr(10);
        unsigned long v = 0;
        bool ok = !n.empty() && n.size() <= 8 && n.find_first_not_of("0123456789") == std::string::npos;
        if (ok) v = std::stoul(n);
        if (!ok || v > kMaxTimeout) return usage_error("wrong time limit `" + n + "' (seconds expected)");
        timeout_s = static_cast<unsigned>(v);
      } else {
        return usage_error("unknown option `" + a + "'");
      }
      continue;
    }
    if (file) return usage_error("more than one input file (`" + std::string(file) + "' and `" + a + "')");
    file = argv[i];
  }

  if (timeout_s > 0) {
    int n = std::snprintf(timeout_message, sizeof timeout_message, "yices: time-out after %u s\n", timeout_s);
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
  std::string source = file ? file : "stdin";
  if (file) {
    std::string why;
    if (!read_file(file, text, why)) {
      std::printf("Error: cannot read %s: %s\n", file, why.c_str());
      return kExitInput;
    }
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }

  int status = run_query(text, source, opt, [](const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  });
  if (status == kExitTimeout) {
    std::fwrite(timeout_message, 1, timeout_message_len, stderr);
  }
  return status;
}

}  // namespace vorn::yices
