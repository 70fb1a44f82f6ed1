#pragma once

// Yices queries of position formulas: a script in the Yices input language,
// with the program counters as functions from threads to the positions
// 1..prog_lines of the program.
//
// Every query records its declarations in the module's sort map, which it
// empties first; queries are written one at a time.

#include "solvers/generic_model.hpp"
#include "theories/pos_expression.hpp"

#include <string>

namespace YicesPosQuery {

// The whole query: satisfiable exactly when some choice of positions in
// 1..prog_lines for the threads of e (now and next) and of truth values for
// its propositions makes e true.
std::string pos_expression_to_str(const PosExpression::expression& e, int prog_lines);

// A copy of the sort map of the last query.
GenericModel::sort_map get_sort_map();

}  // namespace YicesPosQuery
