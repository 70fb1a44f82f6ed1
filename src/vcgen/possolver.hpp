#pragma once

// Satisfiability and validity of program-position formulas through Z3 (when
// use_z3 is set) or Yices, over the positions 1 to lines. One solver run per
// call; the callers count the calls.

#include "solvers/backend_solver.hpp"
#include "theories/pos_expression.hpp"

#include <string>

namespace Possolver {

// The back end of the positions: Z3 when use_z3 is set, Yices otherwise.
const BackendSolvers::backend_solver& backend(bool use_z3);
// The query that is_sat hands the chosen back end, written after its number
// of program positions is set to lines (the count stays set).
std::string sat_query(int lines, bool use_z3, const PosExpression::expression& e);

bool is_sat(int lines, bool use_z3, const PosExpression::expression& e);
// is_sat of the negation is false.
bool is_valid(int lines, bool use_z3, const PosExpression::expression& e);

}  // namespace Possolver
