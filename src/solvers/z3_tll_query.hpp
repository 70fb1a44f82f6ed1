#pragma once

// SMT-LIB 2 queries of list-and-lock formulas, for z3: a finite model of
// addresses, threads and elements sized by the small-model bound (SmpTll),
// the theory's definitions unrolled over that model, the formula's
// variables, an optional case split over the partitions of its address
// terms, the assertion and "(check-sat)".
//
// Every name a query uses is declared by it: a definition is written when
// the formula's sorts or operations need it or when another written
// definition calls it, so the texts stay valid for every bound, also 0 and
// 1 addresses. Names that are not simple symbols are quoted in bars.
//
// Module state: the number of program positions (prog_lines), read by the
// forms that are not handed a number of their own, and the sort map of the
// last query; queries are written one at a time.

#include "smp/smp_tll.hpp"
#include "solvers/generic_model.hpp"
#include "theories/tll_expression.hpp"

#include <string>
#include <vector>

namespace Z3TllQuery {

// The number of program positions that bounds every program counter; the
// Z3 back end's set_prog_lines writes it.
int& prog_lines();

// ---- Preamble and definitions ---------------------------------------------

// The SMT-LIB 2 name of a sort ("Address" for Addr, "Heap" for Mem, ...).
std::string sort_str(TllExpression::sort s);

// The sorts and finite domains for a formula that needs the sorts `req`
// (membership only), over A addresses, T threads and E elements. The
// sorts that the needed ones are built from are declared with them, and
// the thread sort always (the program counters range over it).
void z3_preamble(std::string& buf, int A, int T, int E,
                 const std::vector<TllExpression::sort>& req);
// The theory definitions for a formula with the sorts `req` and the
// operations `ops`, after z3_preamble with the same arguments.
void z3_defs(std::string& buf, int A, int T, int E, const std::vector<TllExpression::sort>& req,
             const std::vector<TllExpression::special_op>& ops);

// The single declarations and definitions, for the tests of their texts.
void z3_addr_preamble(std::string& buf, int A);
void z3_tid_preamble(std::string& buf, int T);
void z3_element_preamble(std::string& buf, int E);
void z3_path_preamble(std::string& buf, int A);
void z3_ispath_def(std::string& buf, int A);
void z3_pos_preamble(std::string& buf);
void z3_elemorder_def(std::string& buf, int E);
// next0 is written when A is at least 2 or `with_next0` (the path
// unrolling starts from it).
void z3_nextiter_def(std::string& buf, int A, bool with_next0 = false);
void z3_reachable_def(std::string& buf, int A);
void z3_address2set_def(std::string& buf, int A);
void z3_orderlist_def(std::string& buf, int A);
void z3_settoelems_def(std::string& buf, int A);
void z3_firstlock_def(std::string& buf, int A);
void z3_rev_def(std::string& buf, int A);
void z3_is_append_def(std::string& buf, int A);
void z3_getp_def(std::string& buf, int A);

// Decimal texts of positions, range addresses and path lengths, and
// "rg_tid_" with the decimal text.
std::string linenum_to_str(int i);
std::string range_addr_to_str(int i);
std::string path_len_to_str(int i);
std::string range_tid_to_str(int i);

// ---- Formulas ------------------------------------------------------------------

// How a variable occurs in a term: a blank, then its solver name (procedure
// and "_", name, "_prime"), or " (select NAME THREAD)" for a local with a
// thread parameter. A global ignores its thread parameter: it has one value
// for every thread.
std::string variable_invocation_to_str(const TllExpression::variable& v);
std::string term_to_str(const TllExpression::term& t);
std::string atom_to_str(const TllExpression::atom& a);
std::string literal_to_str(const TllExpression::literal& l);
// The formula's text alone.
std::string formula_to_str(const TllExpression::formula& f);
// Appends the literal's text.
void literal_to_z3(std::string& buf, const TllExpression::literal& l);

// ---- Queries ----------------------------------------------------------------

// The whole query for phi, sized by the strategy's bound under the options;
// with co_opt, phi is also split over the partitions of its address terms.
// The counters range over prog_lines positions, and the options become
// SmpTll's current ones.
std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::options_ref& options, const TllExpression::formula& phi);
// The same query written from its arguments alone: the options bound it
// and the counters range over `positions`; no module cell takes part, so
// no earlier call changes the text (the back end's translator writes this
// form, with the number its set_prog_lines gave).
std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::cutoff_options& options, const TllExpression::formula& phi,
                           int positions);
// The whole query for phi in a model of the given size, whatever bound phi
// has: for comparing verdicts across sizes (over prog_lines positions, or
// `positions`; with co_opt also split over the address partitions).
std::string formula_to_str_sized(const TllExpression::formula& phi, const SmpTll::model_size& size);
std::string formula_to_str_sized(const TllExpression::formula& phi, const SmpTll::model_size& size,
                                 int positions, bool co_opt = false);
// The whole query for the conjunction of the literals ("true" when there
// are none), sized by SmpTll's current options over prog_lines positions,
// or by the options given over the positions given.
std::string literal_list_to_str(const std::vector<TllExpression::literal>& ls);
std::string literal_list_to_str(const std::vector<TllExpression::literal>& ls,
                                const SmpTll::cutoff_options& options, int positions);
// "(assert false)\n(check-sat)", "(assert true)\n(check-sat)", or the
// query of the literals.
std::string conjformula_to_str(const TllExpression::conjunctive_formula& cf);
std::string conjformula_to_str(const TllExpression::conjunctive_formula& cf,
                               const SmpTll::cutoff_options& options, int positions);

// A copy of the declarations of the last query.
GenericModel::sort_map get_sort_map();

}  // namespace Z3TllQuery
