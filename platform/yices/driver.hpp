#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "yices/translator.hpp"

namespace vorn::yices {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;       // every check answered
inline constexpr int kExitInput = 1;    // the query cannot be read or type-checked
inline constexpr int kExitUsage = 2;    // bad command line
inline constexpr int kExitTimeout = 3;  // the time limit ran out
inline constexpr int kExitSolver = 4;   // the solver failed
inline constexpr int kExitOutput = 5;   // the standard output cannot be written

// Reads, checks and decides one query text. Verdicts, evidence and the
// error line ("Error: SOURCE:LINE:COL: MESSAGE", or "Error: MESSAGE" for a
// solver failure) go out through `emit`; returns the exit status. The work
// runs on a thread of its own with a large stack; `emit` is called there.
int run_query(std::string_view text, const std::string& source, const SolveOptions& opt,
              const std::function<void(const std::string&)>& emit);

// Reports that memory ran out ("Error: out of memory" through `emit`, or
// written to standard output directly when even that line cannot be made)
// and returns the status of a solver failure.
int out_of_memory(const std::function<void(const std::string&)>& emit) noexcept;

// The whole program: yices [-tc] [-e] [--timeout=N] [FILE]. Exits with
// kExitOutput when its standard output cannot be written.
int yices_main(int argc, char** argv);

}  // namespace vorn::yices
