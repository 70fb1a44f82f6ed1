#pragma once

#include <functional>
#include <string>

#include "yices/checker.hpp"

namespace vorn::yices {

// How a run of the commands ended.
enum class Outcome { Done, TimedOut };

struct SolveOptions {
  bool evidence = false;        // print a model after "sat" from the start
  unsigned timeout_ms = 0;      // 0: no limit; else for all checks together
};

// Decides the checked commands with Z3 in their order: every (check) emits
// "sat", "unsat" or "unknown" and a line end, and after "sat" with evidence
// on, one line "(= TERM VALUE)" per value of the declared names. Text goes
// out through `emit` as soon as it is known. Throws z3::exception on a
// failure of the solver itself.
Outcome solve_program(const Program& prog, const SolveOptions& opt,
                      const std::function<void(const std::string&)>& emit);

}  // namespace vorn::yices
