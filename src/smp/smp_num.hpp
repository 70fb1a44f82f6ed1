#pragma once

// The cut-off of integer formulas: how many auxiliary integer constants a
// numeric query with program positions declares for a formula.

#include "theories/num_expression.hpp"

namespace SmpNum {

// 1 plus one for every set minimum or maximum, set inclusion, disequality of
// two integer sets and disequality of set-valued arrays in the formula; at
// least 1.
int cut_off(const NumExpression::int_formula& f);

}  // namespace SmpNum
