#include "vcgen/tllsolver.hpp"

#include "smp/disjuncts.hpp"
#include "solvers/backend_solvers.hpp"
#include "support/job_run.hpp"

namespace Tllsolver {

namespace T = TllExpression;

const BackendSolvers::backend_solver& backend(bool use_z3) {
  return use_z3 ? BackendSolvers::Z3() : BackendSolvers::Yices();
}

namespace {

// The chosen back end with its program positions set for the next query.
const BackendSolvers::backend_solver& chosen(int lines, bool use_z3) {
  const BackendSolvers::backend_solver& b = backend(use_z3);
  b.set_prog_lines(lines);
  return b;
}

T::formula negation(const T::formula& f) {
  return T::formula{T::Not{f}};
}

// (result, runs counted): the counter is set to 0 before the operation
// runs, so a failing operation leaves it counting only its own runs.
template <class Op>
std::pair<bool, int> counted(bool use_z3, Op op) {
  const BackendSolvers::backend_solver& b = backend(use_z3);
  b.reset_calls();
  const bool result = op();
  return {result, b.calls_count()};
}

}  // namespace

bool is_sat_conj(int lines, bool use_z3, const T::conjunctive_formula& c) {
  return JobRun::with_large_stack([&] {
    return std::visit(overloaded{
                          [](const T::FalseConj&) { return false; },
                          [](const T::TrueConj&) { return true; },
                          [&](const T::Conj& x) {
                            const BackendSolvers::backend_solver& b = chosen(lines, use_z3);
                            return b.sat(BackendSolvers::tll_of(b).literal_list_to_str(x.ls));
                          },
                      },
                      c.v);
  });
}

bool is_sat_dnf(int lines, bool use_z3, const T::formula& f) {
  return JobRun::with_large_stack([&] {
    return SmpTll::any_disjunct(
        f, [&](const T::conjunctive_formula& c) { return is_sat_conj(lines, use_z3, c); });
  });
}

bool is_valid_dnf(int lines, bool use_z3, const T::formula& f) {
  return JobRun::with_large_stack([&] { return !is_sat_dnf(lines, use_z3, negation(f)); });
}

std::pair<bool, int> is_valid_dnf_pus_info(int lines, bool use_z3, const T::formula& f) {
  return JobRun::with_large_stack(
      [&] { return counted(use_z3, [&] { return is_valid_dnf(lines, use_z3, f); }); });
}

std::string sat_query(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                      const T::formula& f) {
  return JobRun::with_large_stack([&] {
    const BackendSolvers::backend_solver& b = chosen(lines, use_z3);
    const SmpTll::options_ref options = SmpTll::opt_empty();
    return BackendSolvers::tll_of(b).formula_to_str(false, strategy, *options, f);
  });
}

bool is_sat(int lines, bool use_z3, SmpTll::cutoff_strategy strategy, const T::formula& f) {
  return JobRun::with_large_stack(
      [&] { return backend(use_z3).sat(sat_query(lines, use_z3, strategy, f)); });
}

bool is_valid(int lines, bool use_z3, SmpTll::cutoff_strategy strategy, const T::formula& f) {
  return JobRun::with_large_stack([&] { return !is_sat(lines, use_z3, strategy, negation(f)); });
}

std::pair<bool, int> is_valid_plus_info(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                                        const T::formula& f) {
  return JobRun::with_large_stack(
      [&] { return counted(use_z3, [&] { return is_valid(lines, use_z3, strategy, f); }); });
}

}  // namespace Tllsolver
