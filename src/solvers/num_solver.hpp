#pragma once

// Decisions on integer formulas through a solver back end that offers a
// numeric translator: satisfiability, validity (with and without program
// positions), implication, equivalence, and the widening of a conjunction
// of literals. Every decision is one satisfiability run of the back end
// (a widening one run per literal); the run counter, settings and query
// files are the back end's, so records made over the same back end share
// them.
//
// A run that does not answer "unsat" proves nothing: it makes `is_sat` true
// and `is_valid` false, and keeps no literal in a widening.

#include "formula/expression.hpp"
#include "solvers/backend_solver.hpp"
#include "theories/num_expression.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace NumSolver {

struct num_solver {
  // The general formulas of implies, equivalent and the two comparisons.
  using formula = Expression::formula;
  // The integer formulas of every other operation.
  using int_formula = NumExpression::int_formula;
  using int_literal = NumExpression::int_literal;

  std::function<bool(const int_formula&)> is_sat;
  std::function<bool(const int_formula&)> is_valid;
  // (verdict, runs it took), the back end's counter set to 0 first.
  std::function<std::pair<bool, int>(const int_formula&)> is_valid_plus_info;
  // is_valid on each formula, each verdict handed to the callback in order
  // with the effects of is_valid one formula after another (the first
  // failure in order is the one raised, after the verdicts before it); the
  // solver runs may go on side by side.
  std::function<void(const std::vector<int_formula>&,
                     const std::function<void(std::size_t, bool)>&)>
      valid_each;
  // With the number of program positions first.
  std::function<bool(int, const int_formula&)> is_sat_with_lines;
  std::function<bool(int, const int_formula&)> is_valid_with_lines;
  std::function<std::pair<bool, int>(int, const int_formula&)> is_valid_with_lines_plus_info;
  // a implies b; a iff b; b implies a; a iff b.
  std::function<bool(const int_formula&, const int_formula&)> int_implies;
  std::function<bool(const int_formula&, const int_formula&)> int_equivalent;
  std::function<bool(const int_formula&, const int_formula&)> compare_int_formulas;
  std::function<bool(const int_formula&, const int_formula&)> compare_eq_int_formulas;
  // The same on general formulas, converted to integer formulas (a first).
  std::function<bool(const formula&, const formula&)> implies;
  std::function<bool(const formula&, const formula&)> equivalent;
  std::function<bool(const formula&, const formula&)> compare_formulas;
  std::function<bool(const formula&, const formula&)> compare_eq_formulas;
  // The conjunction of the literals of a (a conjunction of literals) that b
  // implies.
  std::function<int_formula(const int_formula&, const int_formula&)> standard_widening;
  // The literals of la that the conjunction of lb implies.
  std::function<std::vector<int_literal>(const std::vector<int_literal>&,
                                         const std::vector<int_literal>&)>
      standard_widening_conj;
};

// The decisions over a back end; BackendSolvers::No_translator when the view
// has no numeric translator.
num_solver Make(const BackendSolvers::backend_solver& backend);

// The decisions over the numeric back end entered under the name, or over
// the default one (Yices) when there is none.
num_solver choose(const std::string& name);

}  // namespace NumSolver
