// fenlow: eliminates variables from a conjunction of linear constraints.
//
//   fenlow FILE
//
// Reads the projection request FILE and prints a header line, "ANSWER:" and
// the projected conjunction on standard output. A request it cannot read is
// reported on standard error, with no answer, and the exit status is 1; so is
// an answer that could not be written to standard output.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "fenlow/answer.hpp"
#include "fenlow/request.hpp"
#include "formula/job_run.hpp"

namespace {

const char kUsage[] =
    "Usage: fenlow <request file>\n"
    "  -help  Display this list of options\n"
    "  --help  Display this list of options\n";

int usage_error(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputs(kUsage, stderr);
  return 2;
}

int run(int argc, char** argv) {
  const std::string prog = argc > 0 && argv[0] && argv[0][0] ? argv[0] : "fenlow";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-help" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!arg.empty() && arg[0] == '-')
      return usage_error(prog + ": unknown option `" + arg + "'.\n");
    files.push_back(arg);
  }
  if (files.size() != 1) {
    std::fputs((prog + ": expects exactly one request file.\n").c_str(), stderr);
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string& file = files.front();
  try {
    Fenlow::Answer answer = Fenlow::answer_request(Fenlow::read_request_file(file));
    for (const std::string& note : answer.warnings)
      std::fprintf(stderr, "%s: %s: warning: %s\n", prog.c_str(), file.c_str(), note.c_str());
    std::fputs(Fenlow::output_to_str(file, answer).c_str(), stdout);
    return 0;
  } catch (const Fenlow::Request_error& e) {
    std::fprintf(stderr, "%s: %s\n", prog.c_str(), e.what());
    return 1;
  }
}

// No exception reaches the user: anything unexpected is reported the way
// every program of the toolkit reports it.
int guarded(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "Fatal error: exception %s\n", e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "Fatal error: exception %s\n", "unknown");
  }
  return 2;
}

}  // namespace

// The job runs on a large stack, for deeply nested requests.
int main(int argc, char** argv) {
  int status = 2;
  JobRun::on_large_stack([&] { status = guarded(argc, argv); });
  return JobRun::status_after_output(status);
}
