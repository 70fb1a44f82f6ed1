// fenlow: eliminates variables from a conjunction of linear constraints.
//
//   fenlow FILE
//
// Reads the projection request FILE and prints a header line, "ANSWER:" and
// the projected conjunction on standard output. A request it cannot read is
// reported on standard error, with no answer, and the exit status is 1; so is
// an answer that could not be written to standard output.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fenlow/answer.hpp"
#include "fenlow/request.hpp"
#include "support/command_line.hpp"
#include "support/main_guard.hpp"

namespace {

namespace CL = CommandLine;

int run(int argc, char** argv) {
  std::vector<std::string> files;
  const CL::Table table{"fenlow", "Usage: fenlow <request file>", {}, [&files](const CL::Value& v) {
                          files.push_back(v.text);
                          return CL::go_on;
                        }};
  if (std::optional<int> status = CL::parse(table, argc, argv)) return *status;
  const std::string prog = CL::program_name(table, {argc > 0 && argv[0] ? argv[0] : ""});
  if (files.size() != 1)
    return CL::usage_error(table, prog + ": expects exactly one request file.", 1);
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

}  // namespace

// The job runs in the toolkit's handler, on a large stack, for deeply
// nested requests.
int main(int argc, char** argv) {
  return main_guard([&] { return run(argc, argv); });
}
