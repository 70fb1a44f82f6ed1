#pragma once

// The parser of program description files: its entry, its state, and the
// declarations, sort lookups and checks that the grammar actions call.
//
// The parser keeps its state in one record (State): the variable tables it
// fills, the procedures read so far, the undeclared names met, the position
// counter, the statement table and the label table. Every parse starts from
// an empty record and from line 1, so a second parse in the same process
// sees nothing of the first; the systems already built keep their own
// tables.
//
// Syntax errors end the parse with Parse_error; typing errors raise
// Global::ParserError with "Error at line %i:\n%s"; every other check prints
// its message box on standard error and raises its own exception.

#include "formula/expression.hpp"
#include "program/statement.hpp"
#include "program/stmlexer.hpp"
#include "program/system.hpp"
#include "support/vorn_error.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Stmparser {

// ---------------------------------------------------------------------------
// Entry

// The system read from the lexer buffer, and the names the program uses
// without declaring them (the formula parameters), newest first. The parse
// starts with reset_state().
using result = std::pair<System::system, std::vector<std::string>>;

result system(const Stmlexer::lexer& lex, Stmlexer::lexbuf& buf);
// system(Stmlexer::norm, buf): the parser entry that the file loader takes.
result program(Stmlexer::lexbuf& buf);

// ---------------------------------------------------------------------------
// State

struct State {
  // Global variables (the system receives a copy).
  System::var_table global_vars{System::initial_var_table_size};
  // Parameters and locals of the procedure being read.
  System::var_table input_vars{System::initial_var_table_size};
  System::var_table local_vars{System::initial_var_table_size};
  // The procedure being read; empty outside procedures.
  std::string current_procedure;
  // The procedures read so far, newest first.
  std::vector<std::pair<std::string, System::proc_info>> parsed_procs;
  // The undeclared names met so far, newest first.
  std::vector<std::string> formula_params;
  // The next free program position (from 1).
  int position_counter = 1;
  System::statement_table stmt_table{400};
  // The system receives this very table.
  System::label_table parsed_labels{System::initial_label_table_size};

  // Empties every table and cell; the position counter goes back to 1. The
  // tables are replaced, not emptied, so no system built before sees the
  // change.
  void reset();
};
State& state();

// Resets the record, and sets Global's line counter back to 1 and its last
// token back to "INIT".
void reset_state();

// ---------------------------------------------------------------------------
// Exceptions

// A syntax error: no production accepts the next token. The lexer state
// (Global) tells the token and the line.
VORN_EXCEPTION(Parse_error, "Stmparser.Parse_error");

// A sort check met a term of another kind.
class WrongType : public VornError {
 public:
  explicit WrongType(Statement::stm_term t);
  const Statement::stm_term& term() const { return t_; }

 private:
  Statement::stm_term t_;
};

// A variable's declared sort differs from the one its use requires.
class Sort_mismatch : public VornError {
 public:
  Sort_mismatch(std::string name, Expression::sort found, Expression::sort expected);
  const std::string& name() const { return name_; }
  Expression::sort found() const { return found_; }
  Expression::sort expected() const { return expected_; }

 private:
  std::string name_;
  Expression::sort found_, expected_;
};

VORN_EXCEPTION(Not_sort_name, "Stmparser.Not_sort_name");

class Duplicated_local_var : public VornError {
 public:
  Duplicated_local_var(std::string name, Expression::sort s);
  const std::string& name() const { return name_; }
  Expression::sort sort() const { return sort_; }

 private:
  std::string name_;
  Expression::sort sort_;
};

VORN_EXCEPTION(No_main, "Stmparser.No_main");
VORN_EXCEPTION(Unknown_procedure, "Stmparser.Unknown_procedure");

class Variable_not_in_procedure : public VornError {
 public:
  Variable_not_in_procedure(std::string var, std::string proc);
  const std::string& var() const { return var_; }
  const std::string& proc() const { return proc_; }

 private:
  std::string var_, proc_;
};

class Wrong_assignment : public VornError {
 public:
  explicit Wrong_assignment(Statement::stm_term t);
  const Statement::stm_term& term() const { return t_; }

 private:
  Statement::stm_term t_;
};

class Atomic_double_assignment : public VornError {
 public:
  explicit Atomic_double_assignment(Statement::stm_expr e);
  const Statement::stm_expr& expr() const { return e_; }

 private:
  Statement::stm_expr e_;
};

// Carries the statement's text.
VORN_EXCEPTION(Unexpected_statement, "Stmparser.Unexpected_statement");

// A normal declaration whose initial value uses ghost variables.
class Ghost_var_in_decl : public VornError {
 public:
  Ghost_var_in_decl(const char* qualified, std::string name, Expression::sort s,
                    std::optional<Expression::expr> init, Expression::kind k);
  const std::string& name() const { return name_; }
  Expression::sort sort() const { return sort_; }
  const std::optional<Expression::expr>& init() const { return init_; }
  Expression::kind kind() const { return kind_; }

 private:
  std::string name_;
  Expression::sort sort_;
  std::optional<Expression::expr> init_;
  Expression::kind kind_;
};

class Ghost_var_in_global_decl : public Ghost_var_in_decl {
 public:
  Ghost_var_in_global_decl(std::string name, Expression::sort s,
                           std::optional<Expression::expr> init, Expression::kind k)
      : Ghost_var_in_decl("Stmparser.Ghost_var_in_global_decl", std::move(name), s, std::move(init),
                          k) {}
};

class Ghost_var_in_local_decl : public Ghost_var_in_decl {
 public:
  Ghost_var_in_local_decl(std::string name, Expression::sort s,
                          std::optional<Expression::expr> init, Expression::kind k)
      : Ghost_var_in_decl("Stmparser.Ghost_var_in_local_decl", std::move(name), s, std::move(init),
                          k) {}
};

// Variables of the wrong kind in an assignment.
class Wrong_kind_vars : public VornError {
 public:
  Wrong_kind_vars(const char* qualified, std::vector<Statement::stm_term> vars);
  const std::vector<Statement::stm_term>& vars() const { return vars_; }

 private:
  std::vector<Statement::stm_term> vars_;
};

class Ghost_vars_in_assignment : public Wrong_kind_vars {
 public:
  explicit Ghost_vars_in_assignment(std::vector<Statement::stm_term> vars)
      : Wrong_kind_vars("Stmparser.Ghost_vars_in_assignment", std::move(vars)) {}
};

class Normal_vars_in_ghost_assignment : public Wrong_kind_vars {
 public:
  explicit Normal_vars_in_ghost_assignment(std::vector<Statement::stm_term> vars)
      : Wrong_kind_vars("Stmparser.Normal_vars_in_ghost_assignment", std::move(vars)) {}
};

// ---------------------------------------------------------------------------
// Declarations and lookup

// The text of the construct being checked, computed only for a message.
using text_fn = std::function<std::string()>;

void decl_global_var(const std::string& name, Expression::sort s,
                     const std::optional<Expression::expr>& init, Expression::kind k);
void decl_local_var(const std::string& name, Expression::sort s,
                    const std::optional<Expression::expr>& init, Expression::kind k);
void decl_input_var(const std::string& name, Expression::sort s,
                    const std::optional<Expression::expr>& init);

// The kind of the name in the locals, the parameters or the globals, looked
// up in that order. A name found in none is declared as a global thread
// identifier and becomes a formula parameter.
Expression::kind get_var_kind(const std::string& name);
Expression::kind get_term_kind(const Expression::term& t);

// The sort of a program term: that of its constructor, or for a bare
// variable that of its name in the globals, the parameters and the locals
// (tid for a name held by none).
Expression::sort get_sort(const Statement::stm_term& t);
// A bare variable as the typed term of its sort (bool stays bare).
Statement::stm_term inject_sort(const Statement::stm_term& t);

// The sort named by a declaration's sort word; prints its box and raises
// Not_sort_name for any other word.
Expression::sort check_and_get_sort(const std::string& word);

const std::string& get_name(const Stmlexer::ident& i);
int get_line(const Stmlexer::ident& i);

// ---------------------------------------------------------------------------
// Typing

// Raises Global::ParserError with "Error at line %i:\n" and the message.
[[noreturn]] void parser_error(const std::string& message);
[[noreturn]] void parser_typing_error(const Statement::stm_term& t, Expression::sort expected,
                                      const text_fn& text);
[[noreturn]] void parser_types_incompatible(const Statement::stm_term& t1,
                                            const Statement::stm_term& t2, const text_fn& text);
void parser_check_compatibility(const Statement::stm_term& t1, const Statement::stm_term& t2,
                                const text_fn& text);

// The operators of the initial conditions of global declarations.
enum class cond_op {
  Less,
  Greater,
  LessEq,
  GreaterEq,
  In,
  SubsetEq,
  InTh,
  SubsetEqTh,
  InInt,
  SubsetEqInt
};
// "<", ">", "<=", ">=", "in", "subseteq", "inTh", "subseteqTh", "inInt",
// "subseteqInt".
const char* cond_op_word(cond_op op);

void parser_check_compatibility_with_op_cond(const Statement::stm_term& t1,
                                             const Statement::stm_term& t2, const text_fn& text,
                                             cond_op op);

// The sort checks: the term of the check's sort held by t; a bare variable
// (after check_sort_var) as the variable of that sort; WrongType otherwise.
Statement::stm_set check_type_set(const Statement::stm_term& t);
Statement::stm_elem check_type_elem(const Statement::stm_term& t);
Statement::stm_tid check_type_thid(const Statement::stm_term& t);
Statement::stm_addr check_type_addr(const Statement::stm_term& t);
Statement::stm_cell check_type_cell(const Statement::stm_term& t);
Statement::stm_setth check_type_setth(const Statement::stm_term& t);
Statement::stm_setint check_type_setint(const Statement::stm_term& t);
Statement::stm_path check_type_path(const Statement::stm_term& t);
Statement::stm_mem check_type_mem(const Statement::stm_term& t);
Statement::stm_integer check_type_int(const Statement::stm_term& t);

// check(t), with WrongType turned into parser_typing_error.
template <class Check>
auto parser_check_type(Check check, const Statement::stm_term& t, Expression::sort expected,
                       const text_fn& text) -> decltype(check(t)) {
  try {
    return check(t);
  } catch (const WrongType&) {
    parser_typing_error(t, expected, text);
  }
}

// Prints "Mismatch variable type" and raises Sort_mismatch when the declared
// sort of the name differs from the expected one.
void check_sort_var(const std::string& name, const std::optional<std::string>& proc,
                    Expression::sort expected, Expression::kind k);
// Prints "Unexpected sort" and raises Sort_mismatch when the two differ.
void parser_check_var_assign(const std::string& name, Expression::sort s, Expression::sort expected,
                             const text_fn& text);
Statement::stm_term parser_check_boolean_type(const Statement::stm_term& t, const text_fn& text);
// Prints "Wrong type"; raises nothing.
void wrong_sort_msg_for(const Statement::stm_term& t, Expression::sort expected);

// ---------------------------------------------------------------------------
// Assignments and blocks

// Accepts variables, the data and next fields of a cell variable and the
// fields reached through an address.
void check_assignment_term(const Statement::stm_term& target, const text_fn& text);
// No ghost variable in an ordinary assignment.
void check_assignment_kind(const Statement::stm_term& target, const Statement::stm_expr& value,
                           const std::string& text);
// No normal variable in the target of a ghost assignment.
void check_ghost_assignment_kind(const Statement::stm_term& target, const std::string& text);
// No new target among the seen ones; the result is the new targets in
// reverse order followed by the seen ones.
std::vector<Statement::stm_expr> check_no_double_assignment(
    const std::vector<Statement::stm_expr>& fresh, const std::vector<Statement::stm_expr>& seen,
    const text_fn& text);
[[noreturn]] void unexpected_statement(const std::string& text);
void check_is_procedure(const std::string& name);
void check_var_belongs_to_procedure(const std::string& var, const std::string& proc);

// ---------------------------------------------------------------------------
// Initial conditions

// Declares the global with the condition (variable, operator, term), then
// checks the sorts of both sides.
void global_decl_cond(Expression::kind k, const std::string& sort_word, const std::string& name,
                      cond_op op, const Statement::stm_term& t);

}  // namespace Stmparser
