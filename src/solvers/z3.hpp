#pragma once

// The Z3 back end: SMT-LIB 2 queries, written to "vorn_XXXXXX.smt2" files
// and decided by the executable "tools/z3" under the program's directory.
// It offers the position and list-and-lock translators. Its other
// operations are those of its interface.

#include "solvers/backend_solver.hpp"
#include "support/process.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Z3 {

const BackendSolvers::solver_state& state();

// Everything back to start-up: run counter 0, no program positions, command
// "tools/z3 -m" under the program's directory (asked again), time limit
// 3600 s, no models.
void reset();
// Writes the query as it stands to a new query file and runs the solver on
// it; the command line's "-m" has z3 print a model after "sat" only, which
// is read while models are on.
bool sat(const std::string& query);
// sat on each of n queries, the runs side by side (SolverRun::run_and_count_each).
void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer);

// The command head, " -t:3600 ", the quoted file name and " CASE_SPLIT=4 ".
Process::Command command_line(const std::string& file);
bool run_z3(const std::string& file);
// The model text of the output lines after the verdict: each line without
// its ";;" comment, the lines joined with nothing between them.
std::string model_text(std::string_view rest);

BackendSolvers::translator_set translators();
// The complete back end, made on first use.
const BackendSolvers::backend_solver& backend();

}  // namespace Z3
