#include "checker/wendle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "checker/spec_lexer.hpp"
#include "formula/debug.hpp"
#include "formula/std_errors.hpp"
#include "formula/strprintf.hpp"
#include "solvers/backend_solvers.hpp"
#include "theories/num_expression.hpp"

namespace Wendle {

std::optional<NumSolver::num_solver> solver;
settings options;

namespace {

const char kUsageHeader[] = "Generates a transition system for numeric program.";

enum class takes { nothing, file, integer };

struct option {
  const char* name;
  takes value;
  const char* help;
};

// In the order of the help lines.
const option kOptions[] = {
    {"-v", takes::nothing, "verbose"},
    {"--invs", takes::file, "file with invariants"},
    {"--spec", takes::file, "file with spec"},
    {"--show_stats", takes::nothing, "displays statistic information"},
    {"--debug", takes::integer, "debug level"},
};

// One line per option, then "-help" and "--help".
std::string option_lines() {
  std::string text;
  for (const option& o : kOptions) text += strprintf("  %s %s\n", o.name, o.help);
  text += "  -help  Display this list of options\n";
  text += "  --help  Display this list of options\n";
  return text;
}

std::string usage_text() {
  return std::string(kUsageHeader) + "\n" + option_lines();
}

// A rejected command line: the message, then the usage text.
[[noreturn]] void command_line_error(const std::string& message) {
  std::fflush(stdout);
  std::fputs((message + "\n" + usage_text()).c_str(), stderr);
  throw Exit{2};
}

// The checker's own errors: the message, a newline and the option lines.
[[noreturn]] void usage_report(const std::string& message) {
  std::fflush(stdout);
  std::fputs((message + "\n" + option_lines()).c_str(), stderr);
  throw Exit{1};
}

// A decimal integer with an optional sign that fits an int.
bool parse_int(const std::string& text, int& out) {
  const char* s = text.c_str();
  const char* digits = s + (*s == '-' || *s == '+');
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

void set_option(const option& o, const std::string& value) {
  const std::string name = o.name;
  if (name == "-v") {
    options.verbose = true;
  } else if (name == "--invs") {
    options.invs_file = value;
    options.invs_given = true;
  } else if (name == "--spec") {
    options.spec_file = value;
    options.spec_given = true;
  } else if (name == "--show_stats") {
    options.show_stats = true;
  }
}

// The two open files, from open_files to close_input.
FILE* invs_channel = nullptr;
FILE* spec_channel = nullptr;

// Opens a file read-only and wraps its descriptor in a buffered channel.
FILE* open_input(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) Sys::throw_errno(name, errno);
  FILE* channel = ::fdopen(fd, "r");
  if (channel == nullptr) {
    const int err = errno;
    ::close(fd);
    Sys::throw_errno(name, err);
  }
  return channel;
}

}  // namespace

void start_up() {
  BackendSolvers::set_up();
  solver = NumSolver::choose("default");
}

void parse_args(int argc, char** argv) {
  const std::string prog = argc > 0 && argv[0] != nullptr && argv[0][0] ? argv[0] : "wendle";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-help" || arg == "--help") {
      std::fputs(usage_text().c_str(), stdout);
      std::fflush(stdout);
      throw Exit{0};
    }
    if (arg.empty() || arg[0] != '-') usage_report("Unrecognized arg: \"" + arg + "\"\n");
    const option* found = nullptr;
    for (const option& o : kOptions)
      if (arg == o.name) found = &o;
    if (found == nullptr) command_line_error(prog + ": unknown option `" + arg + "'.");
    if (found->value == takes::nothing) {
      set_option(*found, "");
      continue;
    }
    if (i + 1 >= argc) command_line_error(prog + ": option `" + arg + "' needs an argument.");
    const std::string value = argv[++i];
    if (found->value == takes::integer) {
      int level = 0;
      if (!parse_int(value, level))
        command_line_error(prog + ": wrong argument `" + value + "'; option `" + arg +
                           "' expects an integer.");
      Debug::debug = true;
      Debug::level = level;
    } else {
      set_option(*found, value);
    }
  }
}

std::pair<FILE*, FILE*> open_files() {
  if (!options.invs_given && !options.spec_given)
    usage_report("must specify invariants file and spec file.");
  if (!options.invs_given) usage_report("must specify invariants file.");
  if (!options.spec_given) usage_report("must specify spec file.");
  invs_channel = open_input(options.invs_file);
  try {
    spec_channel = open_input(options.spec_file);
  } catch (...) {
    close_input();
    throw;
  }
  return {invs_channel, spec_channel};
}

void close_input() {
  for (FILE** channel : {&invs_channel, &spec_channel}) {
    if (*channel != nullptr) std::fclose(*channel);
    *channel = nullptr;
  }
}

std::pair<Specparser::invariants, Specparser::specs> read_input_files() {
  auto [invs_in, spec_in] = open_files();
  try {
    Specparser::invariants invs;
    {
      Speclexer::lexbuf buf(invs_in, options.invs_file);
      invs = Specparser::invariant_list(Speclexer::norm, buf);
    }
    Specparser::specs specs;
    {
      Speclexer::lexbuf buf(spec_in, options.spec_file);
      specs = Specparser::specification(Speclexer::norm, buf);
    }
    close_input();
    return {std::move(invs), std::move(specs)};
  } catch (...) {
    close_input();
    throw;
  }
}

namespace {

// The failure line of a pair whose implication does not hold.
void report_failure(const spec_entry& spec, const location_entry& loc) {
  std::fputs(strprintf("\"%s\" fails at location \"%s\".\n", spec.first.c_str(), loc.first.c_str())
                 .c_str(),
             stderr);
}

}  // namespace

bool prove_at_one_location(const spec_entry& spec, const location_entry& loc) {
  namespace NE = NumExpression;
  const NE::int_formula implication{
      NE::Implies{NE::conj_literals_to_formula(loc.second), spec.second}};
  const bool valid = solver->is_valid(implication);
  if (!valid) report_failure(spec, loc);
  return valid;
}

bool prove_one_spec(const Specparser::invariants& invs, int& proved, const spec_entry& spec) {
  const bool all = forall<location_entry>(
      [&](const location_entry& loc) { return prove_at_one_location(spec, loc); }, invs);
  if (all) ++proved;
  return all;
}

namespace {

// The checks of every pair as one batch of independent validity tests, whose
// solver runs go on side by side: the verdicts come back in the order of
// the pairs (specs in order, each at every location in order), and each
// failure line is printed as its verdict comes, so the output is that of
// the pairs checked one after another. Returns the specs proved at every
// location.
std::vector<bool> prove_pairs_together(const Specparser::invariants& invs,
                                       const Specparser::specs& specs) {
  namespace NE = NumExpression;
  std::vector<NE::int_formula> implications;
  implications.reserve(specs.size() * invs.size());
  for (const spec_entry& spec : specs)
    for (const location_entry& loc : invs)
      implications.push_back(
          NE::int_formula{NE::Implies{NE::conj_literals_to_formula(loc.second), spec.second}});
  std::vector<bool> holds(specs.size(), true);
  solver->valid_each(implications, [&](std::size_t pair, bool valid) {
    const std::size_t s = pair / invs.size();
    if (valid) return;
    report_failure(specs[s], invs[pair % invs.size()]);
    holds[s] = false;
  });
  return holds;
}

}  // namespace

bool prove_all_specs(const Specparser::invariants& invs, const Specparser::specs& specs) {
  int proved = 0;
  bool all = true;
  if (solver->valid_each && !invs.empty()) {
    for (const bool holds : prove_pairs_together(invs, specs)) {
      if (holds) ++proved;
      all = holds && all;
    }
  } else {
    all = forall<spec_entry>(
        [&](const spec_entry& spec) { return prove_one_spec(invs, proved, spec); }, specs);
  }
  std::printf("Total specs: %d. Proved fully: %d \n", static_cast<int>(specs.size()), proved);
  return all;
}

int main_flow(int argc, char** argv) {
  try {
    parse_args(argc, argv);
    const auto [invs, specs] = read_input_files();
    const bool all = prove_all_specs(invs, specs);
    std::fputs(all ? "All Specs are proved.\n" : "Some specs unproved.\n", stdout);
    std::fflush(stdout);
    return 0;
  } catch (const Exit& e) {
    std::fflush(stdout);
    return e.status;
  }
}

}  // namespace Wendle
