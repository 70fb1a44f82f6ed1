#pragma once

// Yices input texts that decide integer formulas: the plain query of a
// formula, the query with program positions (thread type, position range,
// integer sets with minimum and maximum, legal values, auxiliary constants)
// and the widening query that asks whether a formula implies one literal;
// with the printers of declarations, formulas and literals they are made of.
//
// Every declaration written is recorded in the module's sort map; the two
// complete queries of a formula empty it first, so afterwards it describes
// exactly the names that query declared. Queries are written one at a time.

#include "solvers/generic_model.hpp"
#include "theories/num_expression.hpp"

#include <string>
#include <vector>

namespace YicesNumQuery {

// A construct that the Yices translation does not cover; carries its
// concrete text.
VORN_EXCEPTION(NotSupportedInYices, "YicesNumQuery.NotSupportedInYices");
VORN_EXCEPTION(Not_implemented, "YicesNumQuery.Not_implemented");

// ---- Names ------------------------------------------------------------------

// "NoThid", or the declared name of a thread variable.
std::string thread_text(const Expression::tid& t);
// Procedure prefix, identifier, "_" and the thread text of the parameter,
// "'" when primed: main_x_i'.
std::string declared_name(const NumExpression::int_variable& v);
// The text of the variable inside an expression; always begins with a blank:
// " main_x'" or " (main_x' i)".
std::string invocation(const NumExpression::int_variable& v);

// ---- Declarations (each records its name in the sort map) --------------------

// An integer constant, or for a variable of a procedure an integer function
// of a thread named after procedure and identifier.
std::string int_var_to_str(const NumExpression::int_variable& v);
// "(define NAME::SORT)\n" with the declared name and the variable's sort.
std::string var_to_str(const NumExpression::int_variable& v);
// "(define NAME::(-> thid SORT))\n".
std::string local_var_to_str(const NumExpression::int_variable& v);
// "(define T::thid)\n".
std::string thid_variable_to_str(const Expression::tid& t);

// ---- The numeric translator --------------------------------------------------

// The thread type and constants of the variables' thread parameters, then
// every variable (without its parameter) as an integer.
std::string int_varlist_to_str(const std::vector<NumExpression::int_variable>& vs);
std::string yices_string_of_formula(const NumExpression::int_formula& f);
std::string yices_string_of_literal(const NumExpression::int_literal& l);
// The complete plain query of the formula.
std::string int_formula_to_str(const NumExpression::int_formula& f);
// The complete query with `lines` program positions.
std::string int_formula_with_lines_to_str(const NumExpression::int_formula& f, int lines);
// A query that is unsatisfiable exactly when b implies l.
std::string standard_widening(const std::vector<NumExpression::int_variable>& vs,
                              const NumExpression::int_formula& b,
                              const NumExpression::int_literal& l);

// ---- The rest of the interface -----------------------------------------------

// A copy of the sort map.
GenericModel::sort_map get_sort_map();
// "(define-type thid (scalar ...))\n" of the threads.
std::string tid_decl_to_str(const std::vector<Expression::tid>& ts);
// The local_var_to_str declarations of the set's variables, in set order.
std::string int_locVarlist_to_str(const NumExpression::IntVarSet& vs);

}  // namespace YicesNumQuery
