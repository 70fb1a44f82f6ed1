#pragma once

// The Yices back end: queries in the Yices input language, written to
// "vorn_XXXXXX.ys" files and decided by the outside solver "yices", found
// on the shell's default search path. It offers the position, list-and-lock
// and numeric translators. Its other operations are those of its interface.

#include "solvers/backend_solver.hpp"
#include "support/process.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace Yices {

// Its state, which every registry view of it shares.
const BackendSolvers::solver_state& state();

// Settings back to those of start-up: no program positions, command
// "yices", time limit 3600 s, no models. The run counter keeps its value.
void reset();
// Writes the query (after "(set-evidence! true)\n" while models are on) to
// a new query file and runs the solver on it.
bool sat(const std::string& query);
// sat on each of n queries, the runs side by side (SolverRun::run_and_count_each).
void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer);

// "yices", " -tc " while Debug::debug is on, " --timeout=3600 " and the
// quoted file name.
Process::Command command_line(const std::string& file);
// Runs the solver on a query file and reads its verdict (and, while models
// are on, the model after "sat").
bool run_yices(const std::string& file);

BackendSolvers::translator_set translators();
// The complete back end, made on first use.
const BackendSolvers::backend_solver& backend();

}  // namespace Yices
