/*
 * Decides position formulas by writing them as query text and running a solver on it. The use_z3
 * forms pick a back end and pass it on; is_valid negates and calls is_sat, which gets its text
 * from sat_query.
 */
#include "vcgen/possolver.hpp"

#include "solvers/backend_solvers.hpp"
#include "support/job_run.hpp"

namespace Possolver {

const backend_solver& backend(bool use_z3) {
  return use_z3 ? BackendSolvers::Z3() : BackendSolvers::Yices();
}

std::string sat_query(int lines, const backend_solver& b, const PosExpression::expression& e) {
  return JobRun::with_large_stack([&] {
    // The position writer sizes the positions from the back end's count.
    b.set_prog_lines(lines);
    return BackendSolvers::pos_of(b).expression(e);
  });
}

bool is_sat(int lines, const backend_solver& b, const PosExpression::expression& e) {
  // The argument is evaluated before sat runs, so sat_query has already set the line count when
  // the solver starts.
  return JobRun::with_large_stack([&] { return b.sat(sat_query(lines, b, e)); });
}

bool is_sat(int lines, bool use_z3, const PosExpression::expression& e) {
  return is_sat(lines, backend(use_z3), e);
}

bool is_valid(int lines, const backend_solver& b, const PosExpression::expression& e) {
  return JobRun::with_large_stack(
      [&] { return !is_sat(lines, b, PosExpression::expression{PosExpression::Not{e}}); });
}

bool is_valid(int lines, bool use_z3, const PosExpression::expression& e) {
  return is_valid(lines, backend(use_z3), e);
}

}  // namespace Possolver
