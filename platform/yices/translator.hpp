#pragma once

#include <functional>
#include <string>

#include "yices/checker.hpp"

namespace vorn::yices {

// How a run of the commands ended.
enum class Outcome { Done, TimedOut };

struct SolveOptions {
  bool evidence = false;    // print a model after "sat" from the start
  unsigned timeout_ms = 0;  // 0: no limit; else for all checks together
};

// Decides the checked commands with Z3 in their order: every (check) emits
// "sat", "unsat" or "unknown" and a line end; a check cut short by the time
// limit emits nothing and ends the run (Outcome::TimedOut). Text goes out
// through `emit` as soon as it is known. Throws z3::exception on a failure
// of the solver itself.
//
// The evidence after "sat" (with (set-evidence! true) or opt.evidence) has
// one line per value of every name declared without a body, in the order of
// declaration:
//   (= x 5)                  a constant
//   (= (f a1 .. an) v)       a function at one point; a curried function
//                            lists the arguments of all its levels
//   (= c (mk-record f1::v1 .. fn::vn))   a record of first-order fields
//   (= (select c f) v)       a field of a record that also has function
//                            fields (those are not shown)
// A function over finite types (bool, scalar, subrange, records of them) and
// uninterpreted types is shown at every point (up to 4096); over int or real
// at the points where the query reads it and those the model lists.
// Values: integers in decimal ("-5" for a negative one), reals as "p/q",
// "true"/"false", scalar elements by name, and values of an uninterpreted
// type by their number from 1.
Outcome solve_program(const Program& prog, const SolveOptions& opt,
                      const std::function<void(const std::string&)>& emit);

}  // namespace vorn::yices
