#pragma once

// Satisfiability and validity of program-position formulas through one back
// end, over the positions 1 to lines. One solver run per call; the callers
// count the calls.
//
// The layer carries the back end it decides with; the forms that take
// use_z3 choose it once (Z3 when set, Yices otherwise) and go on with it.

#include "solvers/backend_solver.hpp"
#include "theories/pos_expression.hpp"

#include <string>

namespace Possolver {

using BackendSolvers::backend_solver;

// The back end of the positions: Z3 when use_z3 is set, Yices otherwise.
const backend_solver& backend(bool use_z3);
// The query that is_sat hands the back end, written after its number of
// program positions is set to lines (the count stays set).
std::string sat_query(int lines, const backend_solver& b, const PosExpression::expression& e);

bool is_sat(int lines, const backend_solver& b, const PosExpression::expression& e);
bool is_sat(int lines, bool use_z3, const PosExpression::expression& e);
// is_sat of the negation is false.
bool is_valid(int lines, const backend_solver& b, const PosExpression::expression& e);
bool is_valid(int lines, bool use_z3, const PosExpression::expression& e);

}  // namespace Possolver
