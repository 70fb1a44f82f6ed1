#pragma once

// The MiniSat back end: DIMACS CNF queries, written to "vorn_XXXXXX.sat"
// files and decided by the executable "tools/minisat" under the program's
// directory. It offers the position translator only and never reads a
// model: its current model stays the empty one made at start-up. Its other
// operations are those of its interface.

#include "solvers/backend_solver.hpp"
#include "support/process.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace Minisat {

const BackendSolvers::solver_state& state();

// Everything back to start-up: run counter 0, no program positions, command
// "tools/minisat -verb=0 " under the program's directory, no models.
void reset();
// Writes the query to a new query file and runs the solver on it.
bool sat(const std::string& query);
// sat on each of n queries, the runs side by side (SolverRun::run_and_count_each).
void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer);

// The command head and the quoted file name.
Process::Command command_line(const std::string& file);
bool run_minisat(const std::string& file);

BackendSolvers::translator_set translators();
// The complete back end, made on first use.
const BackendSolvers::backend_solver& backend();

}  // namespace Minisat
