#include "vcgen/possolver.hpp"

#include "solvers/backend_solvers.hpp"
#include "support/job_run.hpp"

namespace Possolver {

namespace {

const BackendSolvers::backend_solver& chosen(bool use_z3) {
  return use_z3 ? BackendSolvers::Z3() : BackendSolvers::Yices();
}

}  // namespace

bool is_sat(int lines, bool use_z3, const PosExpression::expression& e) {
  return JobRun::with_large_stack([&] {
    const BackendSolvers::backend_solver& b = chosen(use_z3);
    // The position writer sizes the positions from the back end's count.
    b.set_prog_lines(lines);
    return b.sat(BackendSolvers::pos_of(b).expression(e));
  });
}

bool is_valid(int lines, bool use_z3, const PosExpression::expression& e) {
  return JobRun::with_large_stack(
      [&] { return !is_sat(lines, use_z3, PosExpression::expression{PosExpression::Not{e}}); });
}

}  // namespace Possolver
