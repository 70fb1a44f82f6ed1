#pragma once

// The check that an invariant table really is an invariant of the whole
// problem before anything is written from it. The analyzers and the round
// tactics compute the table; this check does not trust them: every step of
// every thread is an implication decided by the numeric solver (the steps
// into one location together in one solver run).
//
// A table t is closed for a problem p when
//  - initiation: every initial condition implies the entry of its location;
//  - every transition of p: t(from) /\ guard /\ relation /\ (v' = v for the
//    preserved v) implies t(to) primed;
//  - in lazy mode, every selfloop computed from t itself, whether or not
//    the problem was built with selfloops (without them the iteration
//    follows the composed threads alone, but the other threads still move):
//    another thread k that stands where composed thread i stands in
//    L' = L[i := position], seen through t(L') with i renamed to k, takes a
//    branch; t(L) must be kept. The implication is made before the
//    projection of k's variables: they are free on its left side, which is
//    the same as projecting them away;
//  - in the modes with interference, every transition of a composed thread
//    that changes a shared variable, taken by another thread from any
//    location: the transition and its source entry with every local
//    variable renamed apart, the locals of this location preserved.
// A solver run that proves nothing counts as a failure.

#include "invgen/numprog.hpp"

#include <string>

namespace Numprog {

struct fixpoint_report {
  bool closed = true;
  int steps = 0;        // implications checked: one per step and location
  int solver_runs = 0;  // the steps into a location share one run
  std::string failure;  // the first step that leaves the table
};

// Stops at the first failing step.
fixpoint_report check_fixpoint(const num_problem& p, const inv_table& t);

// Running totals over all checks of the run, for the statistics.
struct FixpointStats {
  int fixpoint_checks = 0;
  int fixpoint_steps = 0;
  int fixpoint_solver_runs = 0;
  int fixpoint_failures = 0;
  double fixpoint_seconds = 0;

  void reset() { *this = FixpointStats{}; }
};
FixpointStats& fixpoint_stats();
std::string fixpoint_stat_str();

// The formula with every occurrence of the thread identifier "me" (the
// identity of the thread the formula speaks for) given to thread th.
Expression::formula own_identity(const Expression::tid& th, const Expression::formula& f);

// The solver's form of a formula: a next-state variable and a global given
// to a thread (another thread's identity, a composed thread's own one) each
// become a plain variable of a name that no program variable has. The
// numeric queries declare a global as one constant, so a global given to a
// thread has to be a variable of its own there. A negated term that is not a
// constant becomes a difference from 0, which the queries can write.
Expression::formula solver_form(const Expression::formula& f);

// A formula over solver names (such as a widening of solver forms) with each
// solver name given back the variable of `originals` it stands for.
Expression::formula from_solver_form(const Expression::formula& f,
                                     const std::vector<Expression::formula>& originals);

// A table could not be shown closed.
VORN_EXCEPTION(Not_closed, "Numprog.Not_closed");

}  // namespace Numprog
