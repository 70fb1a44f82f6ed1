#pragma once

// The specification checker: reads an invariants file and a spec file and
// proves, for every spec and every location, that the location's invariant
// implies the spec. Every failing pair is reported on standard error, the
// totals and the verdict on standard output.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/spec_parser.hpp"
#include "solvers/num_solver.hpp"

namespace Wendle {

// The settings of the command line.
struct settings {
  std::string invs_file;
  bool invs_given = false;
  std::string spec_file;
  bool spec_given = false;
  bool verbose = false;     // "-v"; nothing reads it
  bool show_stats = false;  // "--show_stats"; nothing reads it
};

// The state of a run.
struct State {
  // The numeric decision procedure, made at start-up over the default back
  // end; a test may put another in its place.
  std::optional<NumSolver::num_solver> solver;
  settings options;
  // The two open files, from open_files to close_input.
  FILE* invs_channel = nullptr;
  FILE* spec_channel = nullptr;

  // Back to the initial values; closes the files still open.
  void reset();
};
State& state();

// Makes the numeric decision procedure over the default back end. A solver
// answer that is no verdict ("unknown", an error line) then ends the run
// with BackendSolvers::No_answer instead of counting as a failing pair.
void start_up();

// Ends the run with an exit status (after help or a rejected command line).
struct Exit {
  int status;
};

// Reads the command line into `options` (and the debug switches); raises
// Exit after the help text (0), a word that is not an option (1) or an
// unknown option, a missing or malformed value (2).
void parse_args(int argc, char** argv);

// Checks that both files are named (else Exit with status 1 after the usage
// report), then opens the invariants file and the spec file, in that order,
// read-only. Raises Sys::Error when one cannot be opened.
std::pair<FILE*, FILE*> open_files();
void close_input();

// Both files, read completely: the invariants file first.
std::pair<Specparser::invariants, Specparser::specs> read_input_files();

// Whether the predicate holds for every element; it is applied to every
// element in order, also after a false answer.
template <class T>
bool forall(const std::function<bool(const T&)>& pred, const std::vector<T>& list) {
  bool all = true;
  for (const T& x : list) all = pred(x) && all;
  return all;
}

using spec_entry = Specparser::specs::value_type;
using location_entry = Specparser::invariants::value_type;

// Whether the location's invariant implies the spec; prints the failure
// line on standard error when it does not.
bool prove_at_one_location(const spec_entry& spec, const location_entry& loc);
// Whether the spec holds at every location; adds 1 to the counter when so.
bool prove_one_spec(const Specparser::invariants& invs, int& proved, const spec_entry& spec);
// Whether every spec holds everywhere; prints the totals line.
bool prove_all_specs(const Specparser::invariants& invs, const Specparser::specs& specs);

// The whole run after start-up: command line, reading, checks, verdict.
// Returns the exit status.
int main_flow(int argc, char** argv);

}  // namespace Wendle
