#pragma once

// Satisfiability and validity of list-and-lock formulas through one of two
// outside solvers, chosen per call: Z3 (SMT-LIB 2 queries) when use_z3 is
// set, Yices otherwise. Validity is the unsatisfiability of the negation.
//
// Every operation that writes a query first stores `lines` as the chosen
// back end's number of program positions, where its list-and-lock writer
// reads it; the count stays set afterwards. Nothing is caught: a failure of
// the writer or of the solver run reaches the caller.

#include "smp/smp_tll.hpp"
#include "solvers/backend_solver.hpp"
#include "theories/tll_expression.hpp"

#include <string>
#include <utility>

namespace Tllsolver {

// The chosen back end: Z3 when use_z3 is set, Yices otherwise.
const BackendSolvers::backend_solver& backend(bool use_z3);

// FalseConj and TrueConj are decided without a solver run.
bool is_sat_conj(int lines, bool use_z3, const TllExpression::conjunctive_formula& c);
// One query per disjunct of the normal form, up to the first satisfiable one.
bool is_sat_dnf(int lines, bool use_z3, const TllExpression::formula& f);
// Every disjunct of the normal form of the negation is unsatisfiable (one
// query per disjunct up to the first satisfiable one).
bool is_valid_dnf(int lines, bool use_z3, const TllExpression::formula& f);
// (is_valid_dnf, the runs the chosen back end counted, its counter set to 0
// first).
std::pair<bool, int> is_valid_dnf_pus_info(int lines, bool use_z3, const TllExpression::formula& f);

// The one query of is_sat, written after the chosen back end's number of
// program positions is set to lines.
std::string sat_query(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                      const TllExpression::formula& f);
// One query for the whole formula, its domains bounded by the strategy.
bool is_sat(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
            const TllExpression::formula& f);
bool is_valid(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
              const TllExpression::formula& f);
// (is_valid, the runs the chosen back end counted: 1 after a completed run).
std::pair<bool, int> is_valid_plus_info(int lines, bool use_z3, SmpTll::cutoff_strategy strategy,
                                        const TllExpression::formula& f);

}  // namespace Tllsolver
