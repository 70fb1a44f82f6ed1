#pragma once

// The conversion of general formulas into the list-and-lock fragment.
//
// The conversion is structural: every constructor with a counterpart in the
// fragment is copied with its converted components; a read of an array
// variable at a thread becomes the plain variable with that thread as its
// parameter. Everything else (integers, integer sets, booleans, general
// arrays, and the set-of-elements constructs, which the list-and-lock
// decision procedure does not take from here) is rejected with an exception
// that carries the concrete text of the rejected construct. The first
// rejected construct, from the left, is the one reported; no partial result
// is returned and nothing is printed.
//
// A variable of the empty procedure is a global of the general language, so
// it converts as a global (no procedure); the fragment would read "" as the
// name of a procedure.

#include "formula/expression.hpp"
#include "support/vorn_error.hpp"
#include "theories/tll_expression.hpp"

namespace Tllinterface {

// A term, atom or thread identifier outside the fragment; carries its text.
VORN_EXCEPTION(UnsupportedTllExpr, "Tllinterface.UnsupportedTllExpr");
// A variable whose sort has no counterpart; carries the sort's name.
VORN_EXCEPTION(UnsupportedSort, "Tllinterface.UnsupportedSort");

TllExpression::formula formula_to_tll_formula(const Expression::formula& f);

// The converters of the other types, for tests and for callers that hold a
// piece of a formula.
TllExpression::sort sort_to_tll_sort(Expression::sort s);
TllExpression::variable variable_to_tll_var(const Expression::variable& v);
TllExpression::tid tid_to_tll_thid(const Expression::tid& t);
TllExpression::term term_to_tll_term(const Expression::term& t);
TllExpression::atom atom_to_tll_atom(const Expression::atom& a);
TllExpression::literal literal_to_tll_literal(const Expression::literal& l);

}  // namespace Tllinterface
