#pragma once

// Satisfiability and validity of list-and-lock formulas through one of the
// back ends with a list-and-lock translator. Validity is the
// unsatisfiability of the negation.
//
// The layer carries the back end it decides with; the forms that take
// use_z3 choose it once (Z3, with SMT-LIB 2 queries, when set; Yices
// otherwise) and go on with it.
//
// Every operation that writes a query first stores `lines` as the back
// end's number of program positions, where its list-and-lock writer reads
// it; the count stays set afterwards. Nothing is caught: a failure of the
// writer or of the solver run reaches the caller.

#include "smp/smp_tll.hpp"
#include "solvers/backend_solver.hpp"
#include "theories/tll_expression.hpp"

#include <string>
#include <utility>

namespace Tllsolver {

using BackendSolvers::backend_solver;

// The chosen back end: Z3 when use_z3 is set, Yices otherwise.
const backend_solver& backend(bool use_z3);

// FalseConj and TrueConj are decided without a solver run.
bool is_sat_conj(int lines, const backend_solver& b, const TllExpression::conjunctive_formula& c);
bool is_sat_conj(int lines, bool use_z3, const TllExpression::conjunctive_formula& c);
// One query per disjunct of the normal form, up to the first satisfiable one.
bool is_sat_dnf(int lines, const backend_solver& b, const TllExpression::formula& f);
bool is_sat_dnf(int lines, bool use_z3, const TllExpression::formula& f);
// Every disjunct of the normal form of the negation is unsatisfiable (one
// query per disjunct up to the first satisfiable one).
bool is_valid_dnf(int lines, const backend_solver& b, const TllExpression::formula& f);
bool is_valid_dnf(int lines, bool use_z3, const TllExpression::formula& f);
// (is_valid_dnf, the runs the back end counted, its counter set to 0
// first).
std::pair<bool, int> is_valid_dnf_pus_info(int lines, const backend_solver& b,
                                           const TllExpression::formula& f);
std::pair<bool, int> is_valid_dnf_pus_info(int lines, bool use_z3, const TllExpression::formula& f);

// The one query of is_sat, written after the back end's number of program
// positions is set to lines.
std::string sat_query(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
                      const TllExpression::formula& f);
// One query for the whole formula, its domains bounded by the strategy.
bool is_sat(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
            const TllExpression::formula& f);
bool is_sat(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
            const TllExpression::formula& f);
bool is_valid(int lines, const backend_solver& b, SmpTll::cutoff_strategy strategy,
              const TllExpression::formula& f);
bool is_valid(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
              const TllExpression::formula& f);
// (is_valid, the runs the back end counted: 1 after a completed run).
std::pair<bool, int> is_valid_plus_info(int lines, const backend_solver& b,
                                        SmpTll::cutoff_strategy strategy,
                                        const TllExpression::formula& f);
std::pair<bool, int> is_valid_plus_info(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                                        const TllExpression::formula& f);

}  // namespace Tllsolver
