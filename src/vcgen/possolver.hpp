#pragma once

// Satisfiability and validity of program-position formulas through Z3 (when
// use_z3 is set) or Yices, over the positions 1 to lines. One solver run per
// call; the callers count the calls.

#include "theories/pos_expression.hpp"

namespace Possolver {

bool is_sat(int lines, bool use_z3, const PosExpression::expression& e);
// is_sat of the negation is false.
bool is_valid(int lines, bool use_z3, const PosExpression::expression& e);

}  // namespace Possolver
