#pragma once

// The checking entries: a system and a formula in, the invariance
// conditions generated, discharged through the stages of the VC table and
// reported; true when every condition is proved. The system passed in is
// prepared in place (the global "heap" dropped for the numeric procedure,
// the counters of the counting abstraction added).

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "vcgen/vc_table.hpp"

#include <string>
#include <vector>

namespace Vcgen {

// Every Unverified entry A -> C becomes the strengthened implication with
// the supporting formulas, NotAnalyzed again; an entry of another shape
// keeps its status after a short message on standard error.
vc_table& support_formula_table(const std::vector<Expression::formula>& supports, vc_table& table);

// Removes the results file when it exists ("" names none); a removal that
// fails raises Sys::Error.
void clear_file(const std::string& name);
// Without the list-and-lock procedure the global "heap" goes.
System::system filter_system(bool use_tll, const System::system& s);
// clear_file(out_file), filter_system, and with count_abs the counters.
System::system prepare_system(const System::system& s, const solver_info& info);

// The settings with at least L+1 program positions for a system of L
// statements: the queries must be able to name every position a thread can
// reach, 1..L and L+1 where it stands once it has run past the last one.
// With fewer, a step to an unnamed position has no model, and a condition
// about such a step would hold vacuously.
solver_info covering(const solver_info& info, const System::system& s);

// The VCs numbered in a table and discharged by the full driver of the
// chosen procedure; true when every one is proved. Like the drivers, it
// counts every position the VCs name (covered_lines), whatever
// info.prog_lines says.
bool apply_dp(const std::vector<Expression::formula>& vcs, const solver_info& info);

bool check_with_pinv(const System::system& s, const Expression::formula& inv,
                     const solver_info& info);
bool check_with_pinv_plus(const System::system& s, const Expression::formula& inv,
                          const solver_info& info);
bool check_with_spinv(const System::system& s, const std::vector<Expression::formula>& supports,
                      const Expression::formula& inv, const solver_info& info);

}  // namespace Vcgen
