#pragma once

// Tables of verification conditions (VCs) and the drivers that discharge
// them: every VC is tried first with the position reasoning (only
// program-counter facts and thread-identifier equalities count), then, when
// that fails, with a full decision procedure (the numeric one for integer
// programs, the list-and-lock one for heap programs). Each VC ends with a
// status mark; a report appends the marks and the formulas to the results
// file and prints the statistics on standard output.
//
// A VC counts as proved only on an "unsatisfiable" answer to its negation:
// an answer that is no verdict leaves it unverified. The drivers' result,
// and their count of what remains unverified, are the entries not verified
// at the end.

#include "formula/expression.hpp"
#include "smp/smp_tll.hpp"
#include "theories/pos_expression.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vcgen {

// The settings of one check.
struct solver_info {
  int prog_lines = 0;      // program positions handed to every solver query
  bool use_tll = false;    // list-and-lock procedure (keeps "heap"); else numeric
  bool use_z3 = false;     // Z3 rather than Yices for positions and lists
  int cutoff = 0;          // list-and-lock bound: < 1 DNF, 1 Union, > 1 Pruning
  std::string out_file;    // the results file; "" for none
  std::vector<int> lines;  // positions whose transitions enter the VCs; empty: all
  bool no_frame = false;   // VC generators: no frame equations
  bool count_abs = false;  // VC generators: counting abstraction
};

solver_info new_solver_info(int prog_lines, bool use_tll, bool use_z3, int cutoff,
                            const std::string& out_file, const std::vector<int>& lines,
                            bool no_frame, bool count_abs);

// The list-and-lock cut-off strategy that `cutoff` selects.
SmpTll::cutoff_strategy tll_strategy(int cutoff);

enum class vc_status { NotAnalyzed, Unverified, VerifiedByLocations, VerifiedByDp };

// "[   ?   ]", "[   X   ]", "[ OK(L) ]", "[  CHK  ]".
std::string valid_to_str(vc_status s);

struct vc_entry {
  Expression::formula formula;
  // keep_locations of the formula: its position abstraction and the names
  // of the predicates that stand for its other literals.
  PosExpression::expression pos_formula;
  std::vector<std::string> abs_table;
  vc_status status = vc_status::NotAnalyzed;
};

// VC number (from 1) to entry, iterated by increasing number. Entries are
// replaced, never removed.
using vc_table = std::map<int, vc_entry>;

// The entry of a new VC: its position parts computed once, NotAnalyzed.
vc_entry new_vc_entry(const Expression::formula& f);

vc_table formula_list_to_table(const std::vector<Expression::formula>& vcs);

// Under the numeric procedure (use_tll false) every positive equality of two
// memory terms becomes True; the list-and-lock procedure keeps them.
Expression::formula clean_formula(bool use_tll, const Expression::formula& f);
std::vector<Expression::formula> post_process(bool use_tll,
                                              const std::vector<Expression::formula>& fs);

// The highest program position a formula names (a program-counter atom, a
// move of the program counter or the upper end of a range); 0 for none.
int highest_position(const Expression::formula& f);

// The program positions the queries about the table use: info.prog_lines,
// raised to the highest position one of its formulas names. A step to a
// position beyond the count has no model, so a condition about it would
// hold vacuously; every stage and driver takes this count, whatever its
// caller passes.
int covered_lines(const vc_table& table, const solver_info& info);

// The stages: each visits the entries it may change and returns (proved,
// solver calls). Positions take the NotAnalyzed entries; the procedures
// take the NotAnalyzed and Unverified ones. A conversion or solver failure
// ends a stage with that error; the statuses set so far stay.
std::pair<int, int> use_pos_dp(vc_table& table, const solver_info& info);
std::pair<int, int> use_num_dp(vc_table& table, const solver_info& info);
std::pair<int, int> use_tll_dp(vc_table& table, const solver_info& info);

// Appends the header and one block per entry to the results file (none when
// `file` is ""), then prints the statistics.
void show_verification_report(const vc_table& table, int total, int analyzed, int pos_proved,
                              int pos_calls, int dp_proved, int dp_calls, const std::string& file,
                              const std::string& header);

// The entries of the table whose status is not one of the two verified ones.
int unverified_count(const vc_table& table);

// Positions, then the procedure, then the report; true when every entry of
// the table is verified.
bool use_full_num_dp(vc_table& table, const solver_info& info, const std::string& header);
bool use_full_tll_dp(vc_table& table, const solver_info& info, const std::string& header);

}  // namespace Vcgen
