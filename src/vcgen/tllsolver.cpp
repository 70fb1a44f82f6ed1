/*
 * Decides satisfiability and validity of list-and-lock formulas in two ways. The dnf functions go
 * through the formula's disjuncts and put each conjunction to the solver as a query of its own,
 * while the functions with a cutoff strategy write the whole formula as one query. Both reduce
 * validity to the unsatisfiability of the negation, and the info forms add the number of runs. The
 * line count and the call counter live in the back end, so calls that use the same one share them.
 */
#include "vcgen/tllsolver.hpp"

#include "smp/disjuncts.hpp"
#include "solvers/backend_solvers.hpp"
#include "support/job_run.hpp"

namespace Tllsolver {

namespace T = TllExpression;

const backend_solver& backend(bool use_z3) {
  return use_z3 ? BackendSolvers::Z3() : BackendSolvers::Yices();
}

namespace {

// The back end with its program positions set for the next query.
const backend_solver& with_lines(int lines, const backend_solver& b) {
  // Changes the back end although the reference is const, and nothing here restores the old count.
  b.set_prog_lines(lines);
  return b;
}

T::formula negation(const T::formula& f) {
  return T::formula{T::Not{f}};
}

// (result, runs counted): the counter is set to 0 before the operation
// runs, so a failing operation leaves it counting only its own runs.
template <class Op>
std::pair<bool, int> counted(const backend_solver& b, Op op) {
  // This also discards any count the caller was keeping on the same back end.
  b.reset_calls();
  const bool result = op();
  return {result, b.calls_count()};
}

}  // namespace

bool is_sat_conj(int lines, const backend_solver& b, const T::conjunctive_formula& c) {
  return JobRun::with_large_stack([&] {
    // The constant conjunctions are answered without a query, so they add nothing to the run
    // count.
    return std::visit(overloaded{
                          [](const T::FalseConj&) { return false; },
                          [](const T::TrueConj&) { return true; },
                          [&](const T::Conj& x) {
                            const backend_solver& s = with_lines(lines, b);
                            return s.sat(BackendSolvers::tll_of(s).literal_list_to_str(x.ls));
                          },
                      },
                      c.v);
  });
}

bool is_sat_conj(int lines, bool use_z3, const T::conjunctive_formula& c) {
  return is_sat_conj(lines, backend(use_z3), c);
}

bool is_sat_dnf(int lines, const backend_solver& b, const T::formula& f) {
  return JobRun::with_large_stack([&] {
    return SmpTll::any_disjunct(
        f, [&](const T::conjunctive_formula& c) { return is_sat_conj(lines, b, c); });
  });
}

bool is_sat_dnf(int lines, bool use_z3, const T::formula& f) {
  return is_sat_dnf(lines, backend(use_z3), f);
}

bool is_valid_dnf(int lines, const backend_solver& b, const T::formula& f) {
  // The negation is what gets split. For f = a or b it is the single conjunction of not a and not
  // b; for f = a and b it has two disjuncts, and one satisfiable disjunct is enough to make f
  // invalid.
  return JobRun::with_large_stack([&] { return !is_sat_dnf(lines, b, negation(f)); });
}

bool is_valid_dnf(int lines, bool use_z3, const T::formula& f) {
  return is_valid_dnf(lines, backend(use_z3), f);
}

std::pair<bool, int> is_valid_dnf_pus_info(int lines, const backend_solver& b,
                                           const T::formula& f) {
  return JobRun::with_large_stack(
      [&] { return counted(b, [&] { return is_valid_dnf(lines, b, f); }); });
}

std::pair<bool, int> is_valid_dnf_pus_info(int lines, bool use_z3, const T::formula& f) {
  return is_valid_dnf_pus_info(lines, backend(use_z3), f);
}

std::string sat_query(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
                      const T::formula& f) {
  return JobRun::with_large_stack([&] {
    const backend_solver& s = with_lines(lines, b);
    const SmpTll::options_ref options = SmpTll::opt_empty();
    return BackendSolvers::tll_of(s).formula_to_str(false, strategy, *options, f);
  });
}

bool is_sat(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
            const T::formula& f) {
  // sat_query sets the line count while building the text, which is finished before sat is called.
  return JobRun::with_large_stack([&] { return b.sat(sat_query(lines, b, strategy, f)); });
}

bool is_sat(int lines, bool use_z3, SmpTll::cutoff_strategy strategy, const T::formula& f) {
  return is_sat(lines, backend(use_z3), strategy, f);
}

bool is_valid(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
              const T::formula& f) {
  return JobRun::with_large_stack([&] { return !is_sat(lines, b, strategy, negation(f)); });
}

bool is_valid(int lines, bool use_z3, SmpTll::cutoff_strategy strategy, const T::formula& f) {
  return is_valid(lines, backend(use_z3), strategy, f);
}

std::pair<bool, int> is_valid_plus_info(int lines, const backend_solver& b,
                                        SmpTll::cutoff_strategy strategy, const T::formula& f) {
  // The counter is reset inside counted, before is_valid starts, so the number covers this check
  // alone.
  return JobRun::with_large_stack(
      [&] { return counted(b, [&] { return is_valid(lines, b, strategy, f); }); });
}

std::pair<bool, int> is_valid_plus_info(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                                        const T::formula& f) {
  return is_valid_plus_info(lines, backend(use_z3), strategy, f);
}

}  // namespace Tllsolver
