#pragma once

// A loaded program as one system value: the global variables, the optional
// assumption, the procedures with their parameters, locals and bodies, the
// statements by position and the labels; the lookups, views and changes the
// parser, the invariant generator and the verification-condition layer use;
// the numeric check and the printer.
//
// Tables are shared handles (table.hpp): the system record and every copy of
// it hold the same tables, so a change made through one is seen through all.
// The operations that return a system copy the record only.

#include "formula/expression.hpp"
#include "program/statement.hpp"
#include "program/table.hpp"
#include "support/vorn_error.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace System {

// ---------------------------------------------------------------------------
// Tables and records

// Variable name (without procedure prefix) to its declaration.
using var_table = Table<std::string, Expression::var_entry>;

struct proc_info {
  var_table inputs;  // parameters
  var_table locals;
  int first_line = 0;  // position of the first statement of the body; 0 without body
  int last_line = 0;   // position of its last statement; 0 without body
  std::optional<Statement::statement> prog;  // the body, a StSeq
};

using proc_table = Table<std::string, proc_info>;
// Position (from 1) to (procedure name, statement): one entry per main
// statement; the statement is the same value as in the procedure body.
using statement_table = Table<int, std::pair<std::string, Statement::statement>>;
// Label name to the positions it marks (one, or an ascending range).
using label_table = Table<std::string, std::vector<int>>;
// Position to formulas; only its printer reads it.
using trans_table = Table<int, std::vector<Expression::formula>>;
// The fairness conditions of a system; always empty.
using fairness = std::vector<Expression::formula>;

struct system {
  var_table global;
  std::optional<Statement::stm_boolean> assume;
  proc_table procs;
  trans_table transitions;
  fairness fair;
  int threads = 1;
  statement_table statements;
  label_table labels;
};

// ---------------------------------------------------------------------------
// Module values

inline constexpr std::size_t initial_var_table_size = 40;
inline constexpr std::size_t initial_proc_table_size = 10;
inline constexpr std::size_t initial_trans_table_size = 200;
inline constexpr std::size_t initial_label_table_size = 20;

inline const std::string main_name = "main";
inline const std::string heap_name = "heap";
inline const std::string me_name = "me";
inline const Expression::variable me_var{"me",         Expression::sort::Thid,  false, std::nullopt,
                                         std::nullopt, Expression::kind::Normal};
inline const Expression::tid me_tid{Expression::VarTh{me_var}};

// An empty scope for the formula parser of the verification-condition layer.
inline const var_table empty_var_table{1};
// Six empty tables, no assumption, no fairness, threads 0.
system make_empty_system();
inline const system empty_system = make_empty_system();
// The counting variables the verification-condition layer adds to a
// system's globals.
inline const var_table count_var_table{initial_var_table_size};
// The transition table that the parser stores into every system.
inline const trans_table module_trans_table{initial_trans_table_size};

// ---------------------------------------------------------------------------
// Exceptions

class Duplicated_var : public VornError {
 public:
  Duplicated_var(std::string name, Expression::sort new_sort, Expression::sort old_sort);
  const std::string& name() const { return name_; }
  Expression::sort new_sort() const { return new_sort_; }
  Expression::sort old_sort() const { return old_sort_; }

 private:
  std::string name_;
  Expression::sort new_sort_, old_sort_;
};

VORN_EXCEPTION(Duplicated_procedure, "System.Duplicated_procedure");
VORN_EXCEPTION(Unknown_procedure, "System.Unknown_procedure");
VORN_EXCEPTION(Undefined_variable, "System.Undefined_variable");

class Not_position : public VornError {
 public:
  explicit Not_position(int pos);
  int pos() const { return pos_; }

 private:
  int pos_;
};

class Duplicated_label : public VornError {
 public:
  Duplicated_label(std::string label, int pos, std::vector<int> stored);
  const std::string& label() const { return label_; }
  int pos() const { return pos_; }
  const std::vector<int>& stored() const { return stored_; }

 private:
  std::string label_;
  int pos_;
  std::vector<int> stored_;
};

class Undefined_label : public VornError {
 public:
  Undefined_label(std::string label, int pos);
  const std::string& label() const { return label_; }
  int pos() const { return pos_; }

 private:
  std::string label_;
  int pos_;
};

// A label closed at a position before the one it was opened at.
class Empty_label_range : public VornError {
 public:
  Empty_label_range(std::string label, int open_pos, int close_pos);
  const std::string& label() const { return label_; }
  int open_pos() const { return open_pos_; }
  int close_pos() const { return close_pos_; }

 private:
  std::string label_;
  int open_pos_, close_pos_;
};

// ---------------------------------------------------------------------------
// Variable tables

var_table copy_var_table(const var_table& t);
// Stores every entry of b into a, replacing a's entry of the same name.
void join_var_table(var_table& a, const var_table& b);
// Prints its box and raises Duplicated_var when the name is already there;
// the table is then unchanged.
void add_var(var_table& t, const std::string& name, Expression::sort s,
             const std::optional<Expression::expr>& init, const std::optional<Expression::tid>& th,
             Expression::kind k);
var_table& del_var(var_table& t, const std::string& name);
bool mem_var(const var_table& t, const std::string& name);
// Each raises Not_found for an absent name, without a message.
Expression::sort find_var_type(const var_table& t, const std::string& name);
std::optional<Expression::expr> find_var_expr(const var_table& t, const std::string& name);
std::optional<Expression::tid> find_var_tid(const var_table& t, const std::string& name);
Expression::kind find_var_kind(const var_table& t, const std::string& name);
std::vector<std::string> get_var_id_list(const var_table& t);
// Per entry: (name, sort, unprimed, the entry's thread parameter, no
// procedure, Normal).
std::vector<Expression::variable> get_variable_list(const var_table& t);
// Per entry: (name, sort, unprimed, no thread parameter, proc, Normal).
std::vector<Expression::variable> get_var_list(const var_table& t,
                                               const std::optional<std::string>& proc);
void clear_table(var_table& t);
void filter_table(var_table& t, const std::vector<std::string>& names);
int num_of_vars(const var_table& t);
// Every name must be in the table; else prints its box and raises
// Undefined_variable with the first missing name.
void undeftids_in_formula_decl(const std::vector<std::string>& names, const var_table& t);
std::string var_table_to_str(const var_table& t);

// ---------------------------------------------------------------------------
// Labels

label_table copy_label_table(const label_table& t);
// Prints its box and raises Duplicated_label when the label is present.
void check_undefined_label(const label_table& t, const std::string& label, int pos);
// Prints its box and raises Undefined_label when the label is absent.
void check_defined_label(const label_table& t, const std::string& label, int pos);
void add_single_label(label_table& t, const std::string& label, int pos);
void add_open_label(label_table& t, const std::string& label, int pos);
// The label then marks every position from its first one to pos. A position
// below the first one prints its box and raises Empty_label_range; the table
// is then unchanged.
void add_close_label(label_table& t, const std::string& label, int pos);
// The empty list for an absent label.
std::vector<int> get_lable_pos(const label_table& t, const std::string& label);
std::vector<std::pair<std::string, std::vector<int>>> get_labels_list(const label_table& t);
std::vector<std::string> get_labels_for_pos(const label_table& t, int pos);

// ---------------------------------------------------------------------------
// The system

system new_system(const var_table& global, const std::optional<Statement::stm_boolean>& assume,
                  const proc_table& procs, const trans_table& transitions, const fairness& fair,
                  const statement_table& statements, const label_table& labels);
const var_table& get_global(const system& s);
const std::optional<Statement::stm_boolean>& get_assume(const system& s);
const proc_table& get_procs(const system& s);
const trans_table& get_trans(const system& s);
const fairness& get_fair(const system& s);
int get_threads(const system& s);
const statement_table& get_statements(const system& s);
const label_table& get_labels(const system& s);

system set_threads(const system& s, int n);
// Every entry of t is stored into the global table, in place.
system add_global_vars(const system& s, const var_table& t);
system del_global_var(const system& s, const std::string& name);
// Removes every global whose whole name the regular expression (ECMAScript
// syntax) matches; raises Sys::Invalid_argument for a malformed pattern.
system del_global_var_regexp(const system& s, const std::string& pattern);
// Whether name is a counter of the counting abstraction: "N", "N" followed
// by decimal digits, or "N" followed by a label of the table.
bool is_counter_name(const label_table& labels, const std::string& name);
// Removes every global that is a counter of the counting abstraction
// (is_counter_name over the system's labels), in place.
system del_counter_vars(const system& s);
int get_trans_num(const system& s);
// Every global, then every parameter and local under its localized name,
// through Expression::check_numeric.
void check_is_numeric(const system& s);
std::string procedure_to_str(const system& s, const std::string& proc);
std::string system_to_str(const system& s);

// ---------------------------------------------------------------------------
// Procedures and statements

proc_info new_proc_info(const var_table& inputs, const var_table& locals, int first_line,
                        int last_line, const std::optional<Statement::statement>& prog);
const var_table& proc_info_get_input(const proc_info& p);
const var_table& proc_info_get_local(const proc_info& p);
int proc_init_line(const proc_info& p);
// Filled in list order; a name met twice prints its box and raises
// Duplicated_procedure.
proc_table new_proc_table_from_list(const std::vector<std::pair<std::string, proc_info>>& procs);
std::string proc_table_vars_to_str(const proc_table& t);
bool is_proc(const system& s, const std::string& name);
// Prints its box and raises Unknown_procedure when absent.
const proc_info& get_proc_by_name(const system& s, const std::string& name);
const var_table& get_input_by_name(const system& s, const std::string& name);
const var_table& get_local_by_name(const system& s, const std::string& name);
int get_fLine_by_name(const system& s, const std::string& name);
int get_lLine_by_name(const system& s, const std::string& name);
const std::optional<Statement::statement>& get_prog_by_name(const system& s,
                                                            const std::string& name);
int proc_sort_func(const system& s, const std::string& a, const std::string& b);
// Unsorted: the reverse of the table's visiting order; sorted: by first_line.
std::vector<std::string> get_proc_name_list(const system& s, bool sorted);
// Prints its box and raises Not_position for a position without statement.
const std::pair<std::string, Statement::statement>& get_statement_at(const system& s, int pos);

// ---------------------------------------------------------------------------
// Variables as formula variables and terms

// (copy of the globals without the procedure's parameter names, copy of the
// parameters with the locals stored into it).
std::pair<var_table, var_table> get_accvars_by_name(const system& s, const std::string& proc);
std::vector<std::tuple<std::string, var_table, var_table>> get_accvars(const system& s);
std::vector<std::pair<std::string, std::vector<Expression::variable>>> get_all_local_vars(
    const system& s);
std::vector<std::string> get_all_vars_id(const system& s);
std::vector<Expression::term> gen_all_vars_as_terms(const system& s);
std::vector<Expression::term> gen_all_vars_as_array_terms(const system& s);
Expression::TermSet gen_global_vars_as_terms(const system& s);
std::vector<std::pair<std::string, Expression::TermSet>> gen_local_vars_as_terms(const system& s);
std::vector<std::pair<std::string, Expression::TermSet>> gen_local_vars_as_array_terms(
    const system& s);
std::pair<var_table, std::vector<std::tuple<std::string, var_table, var_table>>> get_sys_var_tables(
    const system& s);
// The sort under which the first of the four tables holds the name; tid
// when none does.
Expression::sort get_sort_from_variable(const var_table& t1, const var_table& t2,
                                        const var_table& t3, const var_table& t4,
                                        const std::string& name);
// A bare variable's sort by its name (get_sort_from_variable); any other
// term's sort by its constructor.
Expression::sort get_sort_from_term(const var_table& t1, const var_table& t2, const var_table& t3,
                                    const var_table& t4, const Expression::term& t);

// ---------------------------------------------------------------------------
// Transition tables

void add_trans(trans_table& t, int pos, const std::vector<Expression::formula>& fs);
std::vector<Expression::formula> get_tran(const trans_table& t, int pos);
std::string tran_table_to_str(const trans_table& t);

}  // namespace System
