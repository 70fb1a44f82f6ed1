#pragma once

// The numeric abstraction of a program and everything the invariant
// generator does with it: the problem record (locations, transitions of the
// composed threads, selfloops standing for the other threads, the branch
// table of one anonymous thread), its texts (trs problem, invariants file,
// projection request, statistics), the analyzer and projection calls and the
// invariant iteration.

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "support/vorn_error.hpp"
#include "theories/num_expression.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Numprog {

// ---------------------------------------------------------------------------
// Settings of a run

// The analyzers' domains, one row each, in the order of ostrel's help line:
// the enumerator, the word of ostrel's "-d", the analyzers' option that
// selects it, and whether the analyzers run it after the analysis of
// intervals (a table of its invariants that is not closed is then checked
// again with the interval invariants conjoined). The analyzers' table of
// analyses (PplAbstractDomain::kAnalyses) has a row for each option;
// tests/invgen/trs_connect_test.cpp runs both analyzers with each.
#define VORN_ABS_DOMAINS(ROW)                          \
  ROW(PolyDom, "poly", "-poly", false)                 \
  ROW(IntvlDom, "intvl", "-intvl", false)              \
  ROW(OctDom, "oct", "-oct", false)                    \
  ROW(IntvlPolyDom, "intvl+poly", "-intvl+poly", true) \
  ROW(EqDom, "eq", "-eq", false)

#define VORN_ABS_DOMAIN_ENUMERATOR(name, word, option, after_intervals) name,
enum class abs_domain { VORN_ABS_DOMAINS(VORN_ABS_DOMAIN_ENUMERATOR) };
#undef VORN_ABS_DOMAIN_ENUMERATOR

struct domain_row {
  abs_domain domain;
  const char* word;
  const char* option;
  bool after_intervals;
};

#define VORN_ABS_DOMAIN_ROW(name, word, option, after_intervals) \
  domain_row{abs_domain::name, word, option, after_intervals},
inline constexpr domain_row kDomains[] = {VORN_ABS_DOMAINS(VORN_ABS_DOMAIN_ROW)};
#undef VORN_ABS_DOMAIN_ROW
#undef VORN_ABS_DOMAINS

// The row of d.
constexpr const domain_row& domain_of(abs_domain d) {
  return kDomains[static_cast<std::size_t>(d)];
}

enum class abs_int_mode { Lazy, Interf, Eager, EagerPlus };
enum class round_tactic { Split, Focus };

// ---------------------------------------------------------------------------
// The problem

// One position per composed thread, in thread order.
using location = std::vector<int>;

struct trans_info {
  location sloc;
  location eloc;
  Expression::formula guard;
  Expression::formula relat;               // over unprimed and primed variables
  std::vector<Expression::variable> pres;  // preserved, in var_compare order
};

using num_location = std::pair<location, Expression::formula>;

// Where a transition comes from: the statement position, its next position
// and the moving thread ("k" for a selfloop).
struct trans_origin {
  int pos = 0;
  int next = 0;
  Expression::tid th;
};

struct num_transition {
  location from;
  location to;
  int branch = 0;
  int thread_index = 0;  // the composed thread a selfloop stands beside
  trans_origin origin;
  trans_info info;
};

// (position, next position, branch).
using trans_key = std::tuple<int, int, int>;
using trans_info_table = std::map<trans_key, trans_info>;

// Location -> formula. A location may have several entries: a lookup gives
// the one added last, a walk visits all in the order they were added.
class inv_table {
 public:
  void add(const location& l, Expression::formula f);
  const Expression::formula* find_opt(const location& l) const;
  // Raises No_invariant_for with the location's name when absent.
  const Expression::formula& find(const location& l) const;
  const std::vector<std::pair<location, Expression::formula>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

 private:
  std::vector<std::pair<location, Expression::formula>> entries_;
  std::map<location, std::size_t> latest_;
};

struct num_options {
  std::vector<Expression::tid> threads;
  std::optional<round_tactic> tactic;
  std::vector<location> visit_order;
  location initial_location;
  bool update_locations = false;
  abs_int_mode mode = abs_int_mode::Eager;
};

struct num_problem {
  std::string name;
  std::vector<Expression::variable> vars;
  std::vector<num_location> locations;
  std::vector<num_transition> transitions;
  std::vector<num_transition> selfloops;
  trans_info_table trans_infos;
  inv_table invariants;
  num_options options;
  int positions = 0;  // P + 1
  // The locations whose condition is not false, with that condition as
  // built: what every invariant table must contain, whatever the rounds do
  // to the conditions of `locations`.
  std::vector<num_location> initial_conditions;
};

// ---------------------------------------------------------------------------
// Exceptions

// A thread identifier that has no name in the problem texts.
VORN_EXCEPTION(No_numerical_expression, "Numprog.No_numerical_expression");
VORN_EXCEPTION(No_invariant_info, "Numprog.No_invariant_info");
// A table lookup of a location that the table does not hold.
VORN_EXCEPTION(No_invariant_for, "Numprog.No_invariant_for");
// A formula that the analyzers' problem language cannot express; carries
// what was being written and why.
VORN_EXCEPTION(Unreadable_formula, "Numprog.Unreadable_formula");
// A problem variable whose name the analyzers or the answer reader cannot
// take, or two variables with one name.
VORN_EXCEPTION(Bad_variable_name, "Numprog.Bad_variable_name");
// A problem too large to be built in the memory of the machine; carries its
// number of locations.
VORN_EXCEPTION(Problem_too_large, "Numprog.Problem_too_large");

// ---------------------------------------------------------------------------
// The numeric abstraction (numprog.cpp)

// The thread variable "k" of the selfloops.
const Expression::tid& k_thread();

num_problem new_num_problem(const std::string& name, bool with_selfloops, const System::system& s,
                            const std::vector<Expression::tid>& threads, bool use_labels,
                            const std::optional<round_tactic>& tactic, bool update_locations,
                            abs_int_mode mode);

// pres: the problem variables (of the last new_num_problem) that do not
// occur primed in relat.
trans_info new_trans_info(const location& sloc, const location& eloc,
                          const Expression::formula& guard, const Expression::formula& relat);
// As new_trans_info, with pres computed from `modifies` instead of relat:
// the variables that occur primed in `modifies` are not preserved.
trans_info new_trans_info_modifying(const location& sloc, const location& eloc,
                                    const Expression::formula& guard,
                                    const Expression::formula& relat,
                                    const Expression::formula& modifies);
trans_info update_param_trans_info(const trans_info& info, const location& from, const location& to,
                                   const Expression::tid& th);
inline location new_loc(const location& l) {
  return l;
}

// The formula with every occurrence of the thread identifier "me" (the
// identity of the thread the formula speaks for) given to thread th.
Expression::formula own_identity(const Expression::tid& th, const Expression::formula& f);

// The variables of the last new_num_problem, in var_compare order.
const Expression::VariableSet& problem_var_set();

// The problem's name for the analyzers: a letter, then letters, digits and
// "_", and no keyword of the problem language.
std::string trs_problem_name(const std::string& base);

// ---------------------------------------------------------------------------
// Texts (numprog_print.cpp)

std::string num_th_to_str(const std::optional<Expression::tid>& th);
std::string numvar_to_str(const std::string& id, bool primed,
                          const std::optional<Expression::tid>& th,
                          const std::optional<std::string>& proc);
std::string numvariable_to_str(const Expression::variable& v);
std::string loc_to_str(const location& l);
std::string new_tran_label(const location& from, const location& to, int branch);
std::string new_selfloop_label(const num_transition& t);

// Formula printers as the generator's debug texts show them: no parentheses,
// only the top conjunction cleared of "true".
Expression::formula clean_trues_in_ands(const Expression::formula& f);
std::string num_formula_to_str(const Expression::formula& f);
std::string spec_inv_formula_to_str(const Expression::formula& f);
std::string num_integer_to_str(const Expression::integer& i);

// A conjunction in the analyzers' condition language, equal in meaning to f:
// "true", "false", or linear comparisons joined by " & ". Atoms that the
// language reads as they stand are printed as the debug printer prints them;
// the others are rewritten into an equivalent linear form. Raises
// Unreadable_formula (with `what` in its text) when f has no such form:
// a disjunction, a negated equality, a non-linear term, a primed variable
// where primes are not allowed, a variable outside `declared` (when given).
std::string trs_formula_to_str(const Expression::formula& f, bool primes_allowed,
                               const std::string& what,
                               const Expression::VariableSet* declared = nullptr);

std::string num_location_to_str(const num_location& l);
std::string num_trans_info_to_str(const trans_info& info);
std::string num_problem_to_str(const num_problem& p);
// The invariant of a location in the invariants file's language, equal in
// meaning to f: "true", "false", or comparisons joined by " /\\ ", each
// once; a negated term that is not a constant is written 0 - e. Raises
// Unreadable_formula (naming `where`) when f is not a conjunction of
// comparisons of integers.
std::string inv_file_formula_to_str(const Expression::formula& f, const std::string& where);
// The invariants file: an entry per table entry, by ascending location.
std::string invs_for_spec(const inv_table& t);
std::string inv_table_to_str(const inv_table& t);
std::string exist_elimination_to_str(const std::vector<Expression::variable>& kept,
                                     const std::vector<Expression::variable>& eliminated,
                                     const Expression::formula& f);
std::string stat_info_str(const System::system& s, const num_problem& p);

// Checks that every variable of the problem has a name the problem language
// and the answer reader take, and that no two share one; raises
// Bad_variable_name after its box otherwise.
void check_variable_names(const std::vector<Expression::variable>& vars);

// ---------------------------------------------------------------------------
// The invariant iteration (numprog_iterate.cpp)

// The iteration's settings (from the command line) and its counts.
struct IterState {
  // The rounds left before widening starts (0: from the first).
  int widening_after = 0;
  // The widening delay handed to the analyzers.
  int trs_widening = 2;
  int iterations = 0;
  int widening_steps = 0;
  // Beyond the record: the first failing step of the last table that failed
  // the fixpoint check, for the message of a run that gives up.
  std::string last_failure;

  void reset() { *this = IterState{}; }
};
IterState& iter_state();

inv_table iterate(num_problem& p, abs_domain d);
inv_table find_invs(const std::optional<inv_table>& previous, num_problem& p, abs_domain d);
num_problem& make_round(num_problem& p, abs_domain d);
num_problem& make_round_split(num_problem& p, abs_domain d);
num_problem& make_round_focus(num_problem& p, abs_domain d);
num_problem& update_selfloops(num_problem& p, const inv_table& t);
inv_table gen_widening_for_invs(const inv_table& previous, const inv_table& next);
bool stop(const std::optional<inv_table>& previous, const inv_table& next);
bool compare_tables(const inv_table& previous, const inv_table& next);
bool check_one(const std::pair<location, Expression::formula>& entry, const inv_table& next);
// The index of the first pair (a, b) of which the solver does not prove "a
// implies b", or the number of pairs when it proves them all. What can be
// seen (the run counter, the solver's messages, the first failure raised)
// is what the implications one after another, up to that one, give; the
// runs may go on side by side, and those after it are made but not taken.
std::size_t first_not_implied(
    const std::vector<std::pair<Expression::formula, Expression::formula>>& implications);
// The same for formulas already in the solver's integer form: the index of
// the first that the solver does not prove valid, or their number.
std::size_t first_not_valid(const std::vector<NumExpression::int_formula>& fs);

// ---------------------------------------------------------------------------
// Analyzer and projection calls (trs_connect.cpp)

std::string domain_to_str(abs_domain d);
std::string absIntMode_to_str(abs_int_mode m);

inv_table call_trs(const num_problem& p, abs_domain d);
Expression::formula call_fenlow(const Expression::formula& f,
                                const std::vector<Expression::tid>& threads);
// call_fenlow on each formula, the results in order. What can be seen (the
// files, the messages, the first failure raised, after the projections
// before it) is what the calls one after another give; only the fenlow runs
// go on side by side, up to SolverRun::parallel_runs() at a time. While the
// debug output, the file information or the solver queries are shown, the
// calls follow one another.
std::vector<Expression::formula> call_fenlow_each(const std::vector<Expression::formula>& fs,
                                                  const std::vector<Expression::tid>& threads);

// call_fenlow_each in two steps, so that other work can go on while the
// fenlow runs do. The constructor makes the files, in order, and starts
// the runs: when `beside` > 0, in the background, for as long as other work
// with up to `beside` runs of its own at a time goes on; otherwise (or
// when the calls follow one another) it takes them as call_fenlow_each
// does. finish() waits for the runs and gives call_fenlow_each's results
// and failures. Everything the batch shows comes from finish() or before it
// on the calling thread; the background does nothing but the runs.
class projection_batch {
 public:
  projection_batch(std::vector<Expression::formula> fs, std::vector<Expression::tid> threads,
                   int beside);
  projection_batch(projection_batch&&) noexcept;
  projection_batch& operator=(projection_batch&&) noexcept;
  // Waits for the runs still going on.
  ~projection_batch();
  // Whether the runs go on in the background until finish().
  bool under_way() const;
  std::vector<Expression::formula> finish();

 private:
  struct runs;
  std::unique_ptr<runs> runs_;
};

}  // namespace Numprog
