#include "checker/wendle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "checker/spec_lexer.hpp"
#include "formula/debug.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/command_line.hpp"
#include "support/module_state.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"
#include "theories/num_expression.hpp"

namespace Wendle {

State& state() {
  static State& s = *new State;
  return s;
}

const ModuleState::Registration registered{[] { state().reset(); }};

void State::reset() {
  close_input();
  *this = State{};
}

namespace {

namespace CL = CommandLine;

// Runs for a word that is not an option.
std::optional<int> unrecognized(const CL::Value& v);

const CL::Table& table() {
  static const CL::Table t{
      "wendle",
      "Generates a transition system for numeric program.",
      {
          CL::flag("-v", "verbose", state().options.verbose),
          CL::string("--invs", "file with invariants",
                     [](const CL::Value& v) {
                       state().options.invs_file = v.text;
                       state().options.invs_given = true;
                       return CL::go_on;
                     }),
          CL::string("--spec", "file with spec",
                     [](const CL::Value& v) {
                       state().options.spec_file = v.text;
                       state().options.spec_given = true;
                       return CL::go_on;
                     }),
          CL::flag("--show_stats", "displays statistic information", state().options.show_stats),
          CL::integer("--debug", "debug level",
                      [](const CL::Value& v) {
                        Debug::settings().debug = true;
                        Debug::settings().level = v.number;
                        return CL::go_on;
                      }),
      },
      unrecognized};
  return t;
}

// The checker's own errors: the message, a newline and the option lines;
// the status 1.
int usage_report(const std::string& message) {
  std::fflush(stdout);
  std::fputs((message + "\n" + CL::option_lines(table())).c_str(), stderr);
  return 1;
}

std::optional<int> unrecognized(const CL::Value& v) {
  return usage_report("Unrecognized arg: \"" + v.text + "\"\n");
}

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
  // An answer that is no verdict ends the run with the solver's failure, so
  // that an unproved pair is always one that the solver showed to fail.
  SolverRun::set_other_answer_fails(true);
  state().solver = NumSolver::choose("default");
}

void parse_args(int argc, char** argv) {
  if (std::optional<int> status = CL::parse(table(), argc, argv)) throw Exit{*status};
}

std::pair<FILE*, FILE*> open_files() {
  if (!state().options.invs_given && !state().options.spec_given)
    throw Exit{usage_report("must specify invariants file and spec file.")};
  if (!state().options.invs_given) throw Exit{usage_report("must specify invariants file.")};
  if (!state().options.spec_given) throw Exit{usage_report("must specify spec file.")};
  state().invs_channel = open_input(state().options.invs_file);
  try {
    state().spec_channel = open_input(state().options.spec_file);
  } catch (...) {
    close_input();
    throw;
  }
  return {state().invs_channel, state().spec_channel};
}

void close_input() {
  for (FILE** channel : {&state().invs_channel, &state().spec_channel}) {
    if (*channel != nullptr) std::fclose(*channel);
    *channel = nullptr;
  }
}

std::pair<Specparser::invariants, Specparser::specs> read_input_files() {
  auto [invs_in, spec_in] = open_files();
  try {
    Specparser::invariants invs;
    {
      Speclexer::lexbuf buf(invs_in, state().options.invs_file);
      invs = Specparser::invariant_list(Speclexer::norm, buf);
    }
    Specparser::specs specs;
    {
      Speclexer::lexbuf buf(spec_in, state().options.spec_file);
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
  const bool valid = state().solver->is_valid(implication);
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
  state().solver->valid_each(implications, [&](std::size_t pair, bool valid) {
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
  if (state().solver->valid_each && !invs.empty()) {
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
