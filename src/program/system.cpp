// Systems: variable tables, labels, procedures, statements by position,
// variable views, removals and the numeric check.

#include "program/system.hpp"

#include "formula/interface.hpp"
#include "formula/vorn_lib.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

#include <algorithm>
#include <regex>

namespace System {

namespace E = Expression;

// ---------------------------------------------------------------------------
// Exceptions

namespace {

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Elements are separated by "; ", written before each element except the first, so {3, 4, 5}
// becomes "[3; 4; 5]" and an empty list becomes "[]".
std::string int_list(const std::vector<int>& l) {
  std::string out = "[";
  for (std::size_t i = 0; i < l.size(); ++i) out += (i ? "; " : "") + std::to_string(l[i]);
  return out + "]";
}

}  // namespace

// The base class is initialised before the members, so the message is built from name while it
// still holds its text; the move into name_ comes afterwards. The label exceptions below rely on
// the same order.
Duplicated_var::Duplicated_var(std::string name, E::sort new_sort, E::sort old_sort)
    : VornError("System.Duplicated_var(" + quoted(name) + ", " + quoted(E::sort_to_str(new_sort)) +
                ", " + quoted(E::sort_to_str(old_sort)) + ")"),
      name_(std::move(name)),
      new_sort_(new_sort),
      old_sort_(old_sort) {}

Not_position::Not_position(int pos)
    : VornError("System.Not_position(" + std::to_string(pos) + ")"), pos_(pos) {}

Duplicated_label::Duplicated_label(std::string label, int pos, std::vector<int> stored)
    : VornError("System.Duplicated_label(" + quoted(label) + ", " + std::to_string(pos) + ", " +
                int_list(stored) + ")"),
      label_(std::move(label)),
      pos_(pos),
      stored_(std::move(stored)) {}

Undefined_label::Undefined_label(std::string label, int pos)
    : VornError("System.Undefined_label(" + quoted(label) + ", " + std::to_string(pos) + ")"),
      label_(std::move(label)),
      pos_(pos) {}

Empty_label_range::Empty_label_range(std::string label, int open_pos, int close_pos)
    : VornError("System.Empty_label_range(" + quoted(label) + ", " + std::to_string(open_pos) +
                ", " + std::to_string(close_pos) + ")"),
      label_(std::move(label)),
      open_pos_(open_pos),
      close_pos_(close_pos) {}

// The values are matched to the fields of system by position, here and in new_system, so adding or
// reordering a field means changing both places.
system make_empty_system() {
  return system{var_table(1),       std::nullopt,  proc_table(1), trans_table(1), {}, 0,
                statement_table(1), label_table(1)};
}

// ---------------------------------------------------------------------------
// Variable tables

var_table copy_var_table(const var_table& t) {
  // Plain assignment of a var_table would give a second handle to the same table. Going through
  // copy() is what lets the caller change the result without touching t.
  return t.copy();
}

void join_var_table(var_table& a, const var_table& b) {
  // Two handles can name one table. Joining it with itself would change nothing, yet the loop
  // would write to the table it is walking, so that case ends here.
  if (a.same(b)) return;
  for (const auto& [name, entry] : b.entries()) a.replace(name, entry);
}

void add_var(var_table& t, const std::string& name, E::sort s, const std::optional<E::expr>& init,
             const std::optional<E::tid>& th, E::kind k) {
  // The lookup comes before the write because replace would silently overwrite an existing
  // declaration. The old sort is kept for both the message and the exception.
  if (const E::var_entry* old = t.find_opt(name)) {
    Interface::msg(
        "Variable already defined",
        strprintf("Variable \"%s\" of sort %s has already been defined previously "
                  "with sort %s.",
                  name.c_str(), E::sort_to_str(s).c_str(), E::sort_to_str(old->sort).c_str()));
    throw Duplicated_var(name, s, old->sort);
  }
  t.replace(name, E::var_entry{s, init, th, k});
}

// The table is changed in place and handed back by reference, so the result is t itself and calls
// can be chained.
var_table& del_var(var_table& t, const std::string& name) {
  t.remove(name);
  return t;
}

bool mem_var(const var_table& t, const std::string& name) {
  return t.mem(name);
}

E::sort find_var_type(const var_table& t, const std::string& name) {
  return E::var_info_sort(t.find(name));
}

std::optional<E::expr> find_var_expr(const var_table& t, const std::string& name) {
  return E::var_info_expr(t.find(name));
}

std::optional<E::tid> find_var_tid(const var_table& t, const std::string& name) {
  return E::var_info_tid(t.find(name));
}

E::kind find_var_kind(const var_table& t, const std::string& name) {
  return E::var_info_kind(t.find(name));
}

std::vector<std::string> get_var_id_list(const var_table& t) {
  std::vector<std::string> out;
  for (const auto& kv : t.entries()) out.push_back(kv.first);
  return out;
}

// The kind stored in the entry is not carried over: the result is Normal whatever e.kind says. The
// term builders further down (var_term, array_term) do pass e.kind on.
std::vector<E::variable> get_variable_list(const var_table& t) {
  std::vector<E::variable> out;
  for (const auto& [name, e] : t.entries())
    out.push_back(E::build_var(name, e.sort, false, e.th, std::nullopt, E::kind::Normal));
  return out;
}

std::vector<E::variable> get_var_list(const var_table& t, const std::optional<std::string>& proc) {
  std::vector<E::variable> out;
  for (const auto& [name, e] : t.entries())
    out.push_back(E::build_var(name, e.sort, false, std::nullopt, proc, E::kind::Normal));
  return out;
}

// Tables are shared, so this empties the table for every holder of the handle, including a system
// that contains it. Work on a copy_var_table result to keep the original.
void clear_table(var_table& t) {
  t.clear();
}

// The listed names are the ones taken out, not the ones kept: filtering {x, y, z} with [x, z]
// leaves {y}.
void filter_table(var_table& t, const std::vector<std::string>& names) {
  for (const auto& n : names) t.remove(n);
}

int num_of_vars(const var_table& t) {
  return static_cast<int>(t.size());
}

void undeftids_in_formula_decl(const std::vector<std::string>& names, const var_table& t) {
  for (const auto& n : names) {
    if (t.mem(n)) continue;
    Interface::msg("Undefined variable",
                   strprintf("Variable %s was used in the program and assumed to be a parameter "
                             "of the formula to be verified. However, such variable is not "
                             "declared as a formula parameter.",
                             n.c_str()));
    throw Undefined_variable(n);
  }
}

// ---------------------------------------------------------------------------
// Labels

label_table copy_label_table(const label_table& t) {
  return t.copy();
}

// Passes when the label is still free and throws when it is taken; check_defined_label is the
// opposite test. Both leave the table alone, so callers can run them before any change.
void check_undefined_label(const label_table& t, const std::string& label, int pos) {
  const std::vector<int>* stored = t.find_opt(label);
  if (!stored) return;
  // A stored list may be empty after a direct change of the table, and front() on an empty vector
  // is undefined, so the message then shows an empty position.
  const std::string first = stored->empty() ? std::string() : E::pc_to_str(stored->front());
  Interface::msg("Duplicated label",
                 strprintf("Trying to label line %i with tag \"%s\", but this tag has already "
                           "been used to label line %s",
                           pos, label.c_str(), first.c_str()));
  // The message names just the first marked line, while the exception carries the full list of
  // positions.
  throw Duplicated_label(label, pos, *stored);
}

void check_defined_label(const label_table& t, const std::string& label, int pos) {
  if (t.mem(label)) return;
  Interface::msg("Undefined label",
                 strprintf("Trying to close label \"%s\" at line %i, but no opening tag for this "
                           "label was found.",
                           label.c_str(), pos));
  throw Undefined_label(label, pos);
}

void add_single_label(label_table& t, const std::string& label, int pos) {
  // The check throws for a label already in use, so the replace below can never overwrite an
  // earlier marking.
  check_undefined_label(t, label, pos);
  t.replace(label, {pos});
}

// An opened label is stored exactly like a single one, as a list with one position. Nothing
// records that it awaits a close, so a label never closed keeps marking its opening line, and
// add_close_label accepts a label made by add_single_label too.
void add_open_label(label_table& t, const std::string& label, int pos) {
  add_single_label(t, label, pos);
}

// Must follow add_open_label for the same label. Opening at 3 and closing at 6 stores 3, 4, 5, 6.
// The start is read from the front of the stored list, so a second close at 8 gives 3 to 8, and
// one at 4 would shorten the range to 3, 4.
void add_close_label(label_table& t, const std::string& label, int pos) {
  check_defined_label(t, label, pos);
  // This reference points at the stored list that the final replace overwrites, so what is needed
  // from it is copied into first beforehand and stored is not read after that.
  const std::vector<int>& stored = t.find(label);
  // Every stored list starts with the opening position; a list emptied by a
  // direct change of the table counts as opened here.
  const int first = stored.empty() ? pos : stored.front();
  if (pos < first) {
    Interface::msg("Invalid label range",
                   strprintf("Trying to close label \"%s\" at line %i, but this label was "
                             "opened at line %i, after its closing position.",
                             label.c_str(), pos, first));
    throw Empty_label_range(label, first, pos);
  }
  t.replace(label, VornLib::rangeList(first, pos));
}

std::vector<int> get_lable_pos(const label_table& t, const std::string& label) {
  const std::vector<int>* stored = t.find_opt(label);
  return stored ? *stored : std::vector<int>{};
}

std::vector<std::pair<std::string, std::vector<int>>> get_labels_list(const label_table& t) {
  return t.entries();
}

// Scans the position list of each label, since the table is keyed by label and not by position.
// With a marking 3 to 6 and b marking 5, position 5 yields both, in the table's visiting order; a
// position without labels yields an empty list.
std::vector<std::string> get_labels_for_pos(const label_table& t, int pos) {
  std::vector<std::string> out;
  for (const auto& [label, ps] : t.entries())
    if (std::find(ps.begin(), ps.end(), pos) != ps.end()) out.push_back(label);
  return out;
}

// ---------------------------------------------------------------------------
// The system

system new_system(const var_table& global, const std::optional<Statement::stm_boolean>& assume,
                  const proc_table& procs, const trans_table& transitions, const fairness& fair,
                  const statement_table& statements, const label_table& labels) {
  // The thread count starts at 1 here, unlike the 0 of make_empty_system, and set_threads is the
  // way to get another one. The tables passed in stay shared with the caller.
  return system{global, assume, procs, transitions, fair, 1, statements, labels};
}

// This getter and those down to get_labels, except get_threads, return references into s. They are
// valid only while that record lives, so do not keep one taken from a temporary such as the result
// of set_threads.
const var_table& get_global(const system& s) {
  return s.global;
}
const std::optional<Statement::stm_boolean>& get_assume(const system& s) {
  return s.assume;
}
const proc_table& get_procs(const system& s) {
  return s.procs;
}
const trans_table& get_trans(const system& s) {
  return s.transitions;
}
const fairness& get_fair(const system& s) {
  return s.fair;
}
int get_threads(const system& s) {
  return s.threads;
}
const statement_table& get_statements(const system& s) {
  return s.statements;
}
const label_table& get_labels(const system& s) {
  return s.labels;
}

// The count is a plain integer in the record, so only the returned system has the new value and s
// keeps its own. The tables of the two remain shared.
system set_threads(const system& s, int n) {
  system r = s;
  r.threads = n;
  return r;
}

// The changes of the global table below are made in place: the copy of the
// system holds the same table handles as s, so s sees them too.

system add_global_vars(const system& s, const var_table& t) {
  system r = s;
  join_var_table(r.global, t);
  return r;
}

system del_global_var(const system& s, const std::string& name) {
  system r = s;
  r.global.remove(name);
  return r;
}

system del_global_var_regexp(const system& s, const std::string& pattern) {
  std::regex re;
  try {
    // The pattern is compiled before the table is touched, so a malformed one leaves the globals
    // as they were. The standard library's exception is turned into the program's own type.
    re = std::regex(pattern);
  } catch (const std::regex_error&) {
    throw Sys::Invalid_argument("del_global_var_regexp: " + pattern);
  }
  system r = s;
  // regex_match has to cover the whole name: the pattern "x" removes x but leaves x1, while "x.*"
  // removes both.
  r.global.remove_if(
      [&](const std::string& name, const E::var_entry&) { return std::regex_match(name, re); });
  return r;
}

// With the prefix "N", the name "N12" is a counter whatever the labels are, "Nloop" is one only if
// the table holds the label loop, and "loop" is rejected at once.
bool is_counter_name(const label_table& labels, const std::string& name) {
  const std::string& prefix = E::count_prefix;
  // A name shorter than the prefix, even an empty one, is handled here: compare then looks at
  // fewer characters and reports a difference, so the substr below never starts past the end.
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  // all_of is true for an empty range, which is how the bare prefix is accepted without a case of
  // its own.
  if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;  // "N" alone, or "N" and a position
  return labels.mem(rest);
}

// Counters named after a label are recognised through the label table, so that table must still
// hold the labels when this runs; the counter of a label already removed would stay among the
// globals.
system del_counter_vars(const system& s) {
  system r = s;
  r.global.remove_if([&](const std::string& name, const E::var_entry&) {
    return is_counter_name(s.labels, name);
  });
  return r;
}

// The count comes from the statement table, one per position, and not from the transition table,
// whose contents play no part here.
int get_trans_num(const system& s) {
  return static_cast<int>(s.statements.size());
}

void check_is_numeric(const system& s) {
  for (const auto& [name, e] : s.global.entries()) E::check_numeric(name, e);
  // Procedures are visited by first line, so the order of the checks follows the program text and
  // not the table's internal order.
  for (const auto& p : get_proc_name_list(s, true)) {
    const proc_info& info = s.procs.find(p);
    // Parameters and locals are walked as two separate tables and not merged as in own_vars, so a
    // parameter hidden by a local of the same name is checked as well.
    for (const var_table* t : {&info.inputs, &info.locals})
      for (const auto& [name, e] : t->entries()) E::check_numeric(E::localize_var_id(name, p), e);
  }
}

// ---------------------------------------------------------------------------
// Procedures and statements

proc_info new_proc_info(const var_table& inputs, const var_table& locals, int first_line,
                        int last_line, const std::optional<Statement::statement>& prog) {
  return proc_info{inputs, locals, first_line, last_line, prog};
}

const var_table& proc_info_get_input(const proc_info& p) {
  return p.inputs;
}
const var_table& proc_info_get_local(const proc_info& p) {
  return p.locals;
}
int proc_init_line(const proc_info& p) {
  return p.first_line;
}

proc_table new_proc_table_from_list(const std::vector<std::pair<std::string, proc_info>>& procs) {
  proc_table t(initial_proc_table_size);
  for (const auto& [name, info] : procs) {
    if (t.mem(name)) {
      Interface::msg(
          "Procedure already defined",
          strprintf("A procedure with name \"%s\"has already been defined", name.c_str()));
      throw Duplicated_procedure(name);
    }
    t.replace(name, info);
  }
  return t;
}

bool is_proc(const system& s, const std::string& name) {
  return s.procs.mem(name);
}

// The by-name accessors below go through this function, so an unknown name gives the same message
// and exception in each of them. The result refers to the stored entry, not to a copy.
const proc_info& get_proc_by_name(const system& s, const std::string& name) {
  if (const proc_info* p = s.procs.find_opt(name)) return *p;
  Interface::msg("Process name not found",
                 strprintf("A process with name %s could not be found", name.c_str()));
  throw Unknown_procedure(name);
}

const var_table& get_input_by_name(const system& s, const std::string& name) {
  return get_proc_by_name(s, name).inputs;
}
const var_table& get_local_by_name(const system& s, const std::string& name) {
  return get_proc_by_name(s, name).locals;
}
int get_fLine_by_name(const system& s, const std::string& name) {
  return get_proc_by_name(s, name).first_line;
}
int get_lLine_by_name(const system& s, const std::string& name) {
  return get_proc_by_name(s, name).last_line;
}
const std::optional<Statement::statement>& get_prog_by_name(const system& s,
                                                            const std::string& name) {
  return get_proc_by_name(s, name).prog;
}

int proc_sort_func(const system& s, const std::string& a, const std::string& b) {
  return get_fLine_by_name(s, a) - get_fLine_by_name(s, b);
}

std::vector<std::string> get_proc_name_list(const system& s, bool sorted) {
  std::vector<std::string> names;
  const auto& entries = s.procs.entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) names.push_back(it->first);
  if (sorted) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return proc_sort_func(s, a, b) < 0;
    });
  }
  return names;
}

const std::pair<std::string, Statement::statement>& get_statement_at(const system& s, int pos) {
  if (const auto* entry = s.statements.find_opt(pos)) return *entry;
  Interface::msg("Not a system position",
                 strprintf("Position %i does not corresponds to a valid statement position "
                           "within the declared system.",
                           pos));
  throw Not_position(pos);
}

// ---------------------------------------------------------------------------
// Variables as formula variables and terms

std::pair<var_table, var_table> get_accvars_by_name(const system& s, const std::string& proc) {
  const proc_info& p = get_proc_by_name(s, proc);
  // The copy is essential: removing names through the shared handle would delete them from the
  // system's own globals. The parameter table is copied below for the same reason, before the
  // locals are joined into it.
  var_table globals = s.global.copy();
  // Parameter names alone are taken out here. With globals {x, y}, parameter x and local y, the
  // first table is {y} and the second {x, y}, so y appears in both.
  for (const auto& kv : p.inputs.entries()) globals.remove(kv.first);
  var_table own = p.inputs.copy();
  join_var_table(own, p.locals);
  return {globals, own};
}

std::vector<std::tuple<std::string, var_table, var_table>> get_accvars(const system& s) {
  std::vector<std::tuple<std::string, var_table, var_table>> out;
  for (const auto& p : get_proc_name_list(s, false)) {
    auto [globals, own] = get_accvars_by_name(s, p);
    out.emplace_back(p, globals, own);
  }
  return out;
}

// Covers the locals alone, without parameters; get_all_vars_id below includes both.
std::vector<std::pair<std::string, std::vector<E::variable>>> get_all_local_vars(const system& s) {
  std::vector<std::pair<std::string, std::vector<E::variable>>> out;
  for (const auto& p : get_proc_name_list(s, false))
    out.emplace_back(p, get_var_list(s.procs.find(p).locals, p));
  return out;
}

std::vector<std::string> get_all_vars_id(const system& s) {
  std::vector<std::string> out = get_var_id_list(s.global);
  for (const auto& p : get_proc_name_list(s, false)) {
    // The merged table holds a name once even if it is both parameter and local, so its localized
    // name is listed once per procedure. Keeping the table in a named variable keeps it alive
    // while its entries are walked.
    const var_table own = get_accvars_by_name(s, p).second;
    for (const auto& kv : own.entries()) out.push_back(E::localize_var_id(kv.first, p));
  }
  return out;
}

namespace {

// The term of a declared variable with the given thread parameter and
// procedure.
E::term var_term(const std::string& name, const E::var_entry& e, const std::optional<E::tid>& th,
                 const std::optional<std::string>& proc) {
  return E::construct_var_from_sort(name, th, proc, e.sort, e.kind);
}

// The variable as a thread-indexed array.
E::term array_term(const std::string& name, const E::var_entry& e,
                   const std::optional<std::string>& proc) {
  return E::term{E::ArrayT{
      E::arrays{E::VarArray{E::build_var(name, e.sort, false, std::nullopt, proc, e.kind)}}}};
}

// The parameters and locals of a procedure (a local replaces a parameter of
// the same name).
var_table own_vars(const system& s, const std::string& proc) {
  return get_accvars_by_name(s, proc).second;
}

}  // namespace

// Globals come once, then the own variables of the procedures are repeated for each thread, with
// the thread as the outer loop. Two globals, one procedure with three variables and two threads
// give 2 + 2 * 3 = 8 terms.
std::vector<E::term> gen_all_vars_as_terms(const system& s) {
  std::vector<E::term> out;
  for (const auto& [name, e] : s.global.entries())
    out.push_back(var_term(name, e, e.th, std::nullopt));
  const std::vector<std::string> procs = get_proc_name_list(s, false);
  for (const E::tid& k : E::gen_thread_list(1, s.threads)) {
    for (const auto& p : procs) {
      const var_table own = own_vars(s, p);
      for (const auto& [name, e] : own.entries()) out.push_back(var_term(name, e, k, p));
    }
  }
  return out;
}

// An array term already stands for the variable across threads, so there is no thread loop and the
// thread count has no effect: one term per global and one per own variable of each procedure. The
// thread parameter of a global is not used either.
std::vector<E::term> gen_all_vars_as_array_terms(const system& s) {
  std::vector<E::term> out;
  for (const auto& [name, e] : s.global.entries()) out.push_back(array_term(name, e, std::nullopt));
  for (const auto& p : get_proc_name_list(s, false)) {
    const var_table own = own_vars(s, p);
    for (const auto& [name, e] : own.entries()) out.push_back(array_term(name, e, p));
  }
  return out;
}

E::TermSet gen_global_vars_as_terms(const system& s) {
  E::TermSet out;
  for (const auto& [name, e] : s.global.entries())
    out.insert(var_term(name, e, e.th, std::nullopt));
  return out;
}

namespace {

// One pair per procedure, the last procedure of the unsorted name list first.
template <class F>
std::vector<std::pair<std::string, E::TermSet>> per_procedure_terms(const system& s, F term_of) {
  std::vector<std::pair<std::string, E::TermSet>> out;
  for (const auto& p : get_proc_name_list(s, false)) {
    E::TermSet terms;
    const var_table own = own_vars(s, p);
    for (const auto& [name, e] : own.entries()) terms.insert(term_of(name, e, p));
    // Inserting at the front undoes the reversal made by get_proc_name_list. A table visited as p,
    // q, r is listed as r, q, p, and the result is p, q, r again.
    out.emplace(out.begin(), p, std::move(terms));
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, E::TermSet>> gen_local_vars_as_terms(const system& s) {
  return per_procedure_terms(
      s, [](const std::string& name, const E::var_entry& e, const std::string& p) {
        // No thread is attached, so there is one term per variable, whereas gen_all_vars_as_terms
        // makes one for each thread.
        return var_term(name, e, std::nullopt, p);
      });
}

std::vector<std::pair<std::string, E::TermSet>> gen_local_vars_as_array_terms(const system& s) {
  return per_procedure_terms(s, [](const std::string& name, const E::var_entry& e,
                                   const std::string& p) { return array_term(name, e, p); });
}

std::pair<var_table, std::vector<std::tuple<std::string, var_table, var_table>>> get_sys_var_tables(
    const system& s) {
  std::vector<std::tuple<std::string, var_table, var_table>> procs;
  for (const auto& p : get_proc_name_list(s, false)) {
    const proc_info& info = s.procs.find(p);
    // Front insertion restores the table's visiting order, as in per_procedure_terms. Unlike
    // get_accvars, this hands out the system's own table handles, unmerged and uncopied, so a
    // change made through the result reaches the system.
    procs.emplace(procs.begin(), p, info.inputs, info.locals);
  }
  return {s.global, procs};
}

E::sort get_sort_from_variable(const var_table& t1, const var_table& t2, const var_table& t3,
                               const var_table& t4, const std::string& name) {
  for (const var_table* t : {&t1, &t2, &t3, &t4})
    if (const E::var_entry* e = t->find_opt(name)) return e->sort;
  // An undeclared name is not reported here, in contrast to find_var_type, which raises Not_found;
  // a caller that must tell the two cases apart has to test membership first.
  return E::sort::Thid;
}

E::sort get_sort_from_term(const var_table& t1, const var_table& t2, const var_table& t3,
                           const var_table& t4, const E::term& t) {
  using S = E::sort;
  // A bare variable is looked up by its id alone, ignoring its procedure, its thread and the sort
  // it carries, so the order of the tables decides between equal names. The other constructors fix
  // the sort by themselves. There is no catch-all case, so a new kind of term needs its own line
  // here to compile.
  return std::visit(
      overloaded{
          [&](const E::VarT& x) { return get_sort_from_variable(t1, t2, t3, t4, x.v->id); },
          [](const E::SetT&) { return S::Set; },
          [](const E::ElemT&) { return S::Elem; },
          [](const E::TidT&) { return S::Thid; },
          [](const E::AddrT&) { return S::Addr; },
          [](const E::CellT&) { return S::Cell; },
          [](const E::SetThT&) { return S::SetTh; },
          [](const E::SetIntT&) { return S::SetInt; },
          [](const E::SetElemT&) { return S::SetElem; },
          [](const E::PathT&) { return S::Path; },
          [](const E::MemT&) { return S::Mem; },
          [](const E::IntT&) { return S::Int; },
          [](const E::ArrayT&) { return S::Array; },
      },
      t.v);
}

// ---------------------------------------------------------------------------
// Transition tables

void add_trans(trans_table& t, int pos, const std::vector<E::formula>& fs) {
  // A second call for the same position replaces the earlier formulas and does not append to them.
  t.replace(pos, fs);
}

std::vector<E::formula> get_tran(const trans_table& t, int pos) {
  // A position without an entry and one stored with no formulas both give an empty list, so the
  // result cannot tell them apart.
  const std::vector<E::formula>* fs = t.find_opt(pos);
  return fs ? *fs : std::vector<E::formula>{};
}

}  // namespace System
