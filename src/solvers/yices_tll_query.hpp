#pragma once

// Yices queries of list-and-lock formulas: finite scalar domains of
// addresses, threads and elements sized by the small-model bound, cells and
// paths as records, heaps and sets as functions, the theory definitions the
// formula needs, its variables, one assertion and one check.
//
// Every query records its declarations in the module's sort map, which it
// empties first; the forms that are not handed a number of program
// positions read the module's. Queries are written one at a time.
//
// Every name a query uses is declared, once, before its first use: the
// domains that a definition or declaration rests on are written with it
// (cells with heaps, elements with element sets, threads with thread-local
// variables and program counters), and the successor and path definitions
// with the operations that are built on them.

#include "smp/smp_tll.hpp"
#include "solvers/generic_model.hpp"
#include "theories/tll_expression.hpp"

#include <string>
#include <vector>

namespace YicesTllQuery {

// The number of program positions: the counters range over 1..prog_lines.
int& prog_lines();

// The Yices type name of a sort.
std::string sort_str(TllExpression::sort s);

// The type and finite-domain declarations for A addresses, T threads and E
// elements, for the sorts listed (membership only), always with the
// position type, and with the program counters when threads are declared.
// (A query declares the counters only when its formula reads them: over no
// position they have no value, and would make any formula unsatisfiable.)
void yices_preamble(std::string& out, int A, int T, int E,
                    const std::vector<TllExpression::sort>& sorts);
// The theory definitions for the sorts and operations listed.
void yices_defs(std::string& out, int A, int T, int E,
                const std::vector<TllExpression::sort>& sorts,
                const std::vector<TllExpression::special_op>& ops);

// The query for f, sized by SmpTll::cut_off under the strategy and options
// (which become SmpTll's current ones), over prog_lines positions. The
// address-partition switch takes no part in this language.
std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::options_ref& options, const TllExpression::formula& f);
// The same query written from its arguments alone, over `positions`: no
// module cell takes part, so no earlier call changes the text (the back
// end's translator writes this form, with the number its set_prog_lines
// gave).
std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::cutoff_options& options, const TllExpression::formula& f,
                           int positions);
// The query for f in a model of the given size, whatever bound f has: for
// comparing verdicts across sizes.
std::string formula_to_str_sized(const TllExpression::formula& f, const SmpTll::model_size& size,
                                 int positions);
// The query for the conjunction of the literals, sized by
// SmpTll::cut_off_normalized under the current options over prog_lines
// positions, or under the options given over the positions given.
std::string literal_list_to_str(const std::vector<TllExpression::literal>& ls);
std::string literal_list_to_str(const std::vector<TllExpression::literal>& ls,
                                const SmpTll::cutoff_options& options, int positions);
// "(assert+ false)\n(check)", "(assert+ true)\n(check)" (sort map left as
// it was), or the query of the literals.
std::string conjformula_to_str(const TllExpression::conjunctive_formula& c);
std::string conjformula_to_str(const TllExpression::conjunctive_formula& c,
                               const SmpTll::cutoff_options& options, int positions);

// A copy of the sort map of the last query.
GenericModel::sort_map get_sort_map();

}  // namespace YicesTllQuery
