#pragma once

// The reader of formula and diagram files: one grammar with an entry per
// kind of text (an invariant, a diagram formula, a formula, a closed and a
// parametrized diagram), and the typing helpers its actions use. Names are
// typed against the system stored in Exprsymtable and against the parameter
// table, which holds the names declared after "param".
//
// Every entry reads its input to its end and stops at the first error. What
// an error prints and raises:
//   a token the grammar does not allow    Parse_error (file, line, token)
//   an operand of the wrong sort, "=" or "!=" between different sorts, an
//   unknown label                         Global::ParserError
//                                         ("Error at line %i:\n...")
//   a boolean variable where another sort is needed
//                                         box "Mismatch variable type",
//                                         Sort_mismatch
//   an unknown sort word                  box "Unrecognized sort",
//                                         Not_sort_name
//   an unknown procedure, or a variable it does not declare
//                                         box, Unknown_procedure or
//                                         Variable_not_in_procedure
//   a name declared twice after "param"   box, System::Duplicated_var
//   a bad character, a number too large   Exprlexer::LexerError,
//                                         Sys::Failure
//   a node given two ranking terms        box "Node labeled twice",
//                                         Duplicated_ranking_function
//   ranking terms of different sorts      box "Unmatched sort in ranking
//                                         function",
//                                         Ranking_function_unmatched_sort
//   a diagram that does not hold together the builders' boxes and failures
//                                         (vcgen/diagram.hpp)
// Boxes go to standard error before the failure is raised.

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "support/vorn_error.hpp"
#include "vcgen/diagram.hpp"
#include "vcgen/expr_lexer.hpp"

namespace Exprparser {

// ---------------------------------------------------------------------------
// Failures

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

VORN_EXCEPTION(Not_sort_name, "Exprparser.Not_sort_name");
VORN_EXCEPTION(Unknown_procedure, "Exprparser.Unknown_procedure");
VORN_EXCEPTION(Unexpected_statement, "Exprparser.Unexpected_statement");

class Variable_not_in_procedure : public VornError {
 public:
  Variable_not_in_procedure(std::string var, std::string proc);
  const std::string& var() const { return var_; }
  const std::string& proc() const { return proc_; }

 private:
  std::string var_, proc_;
};

// A ranking function that gives a node a second term: the node, the new
// term and the term it already has.
class Duplicated_ranking_function : public VornError {
 public:
  Duplicated_ranking_function(Diagrams::node_id node, Expression::term new_term,
                              Expression::term held);
  Diagrams::node_id node() const { return node_; }
  const Expression::term& new_term() const { return new_term_; }
  const Expression::term& held() const { return held_; }

 private:
  Diagrams::node_id node_;
  Expression::term new_term_, held_;
};

// A ranking term whose sort is not that of the first term of its function:
// the function's sort, the term, its sort.
class Ranking_function_unmatched_sort : public VornError {
 public:
  Ranking_function_unmatched_sort(Expression::sort expected, Expression::term t,
                                  Expression::sort found);
  Expression::sort expected() const { return expected_; }
  const Expression::term& term() const { return term_; }
  Expression::sort found() const { return found_; }

 private:
  Expression::sort expected_;
  Expression::term term_;
  Expression::sort found_;
};

// A term that a conversion does not take; caught by parser_check_type.
class WrongType : public VornError {
 public:
  explicit WrongType(Expression::term t);
  const Expression::term& term() const { return term_; }

 private:
  Expression::term term_;
};

// A token that the grammar does not allow where it stands, or an input that
// ends early. Carries the input's name, its line and the offending token.
VORN_EXCEPTION(Parse_error, "Exprparser.Parse_error");

// ---------------------------------------------------------------------------
// Identifiers and the parameter table

// An identifier as the lexer gives it: its text and the line it was read at.
struct ident {
  std::string text;
  int line = 0;
};
const std::string& get_name(const ident& id);
int get_line(const ident& id);

// What the reader keeps from one parse to the next: the parameter table of
// the invariant being read and the number of the last diagram box. Reset
// with the other modules' records.
struct State {
  // The variables declared after "param" in the invariant being read. Each
  // entry empties it when it ends, whether the parse succeeds or fails.
  System::var_table params{System::initial_var_table_size};
  // One count for the whole program, so that the boxes of a later parse
  // continue it.
  int boxes = 0;

  void reset() { *this = State(); }
};
State& state();

// state().params.
System::var_table& param_table();

// Declares a name in the parameter table (no thread parameter, Normal);
// System::add_var's box and Duplicated_var for a name already there.
void decl_inv_var(const std::string& name, Expression::sort s,
                  const std::optional<Expression::expr>& init);

// ---------------------------------------------------------------------------
// Typing helpers

// The text of the whole expression being built, made only when an error is
// reported.
using text_fn = std::function<std::string()>;

// The sort of a term: a bare variable by its name, looked up (for a
// procedure variable) in its procedure's parameters and locals, then in the
// globals, then in the parameter table; a name found nowhere is a thread
// identifier. Any other term has the sort of its constructor.
Expression::sort get_sort(const Expression::term& t);

// A bare variable becomes the typed term of its sort (bool and unknown stay
// bare variables, with the sort set); other terms are returned unchanged.
Expression::term inject_sort(const Expression::term& t);

// The conversions to the per-sort terms. A bare variable is given the
// conversion's sort and checked with check_sort_var; any other term of
// another sort raises WrongType.
Expression::integer check_type_int(const Expression::term& t);
Expression::set check_type_set(const Expression::term& t);
Expression::elem check_type_elem(const Expression::term& t);
Expression::tid check_type_thid(const Expression::term& t);
Expression::addr check_type_addr(const Expression::term& t);
Expression::cell check_type_cell(const Expression::term& t);
Expression::setth check_type_setth(const Expression::term& t);
Expression::setint check_type_setint(const Expression::term& t);
Expression::path check_type_path(const Expression::term& t);
Expression::mem check_type_mem(const Expression::term& t);

// The converted value, or the typing error for the expected sort.
template <class Conv>
auto parser_check_type(Conv conv, const Expression::term& t, Expression::sort expected,
                       const text_fn& text) -> decltype(conv(t));

// Raises Global::ParserError with "Error at line %i:\n%s" (the shared line
// counter, the message).
[[noreturn]] void parser_error(const std::string& message);
[[noreturn]] void parser_typing_error(const Expression::term& t, Expression::sort expected,
                                      const text_fn& text);
[[noreturn]] void parser_types_incompatible(const Expression::term& a, const Expression::term& b,
                                            const text_fn& text);
// Nothing when both terms have the same sort; else the incompatibility
// error.
void parser_check_compatibility(const Expression::term& a, const Expression::term& b,
                                const text_fn& text);

enum class comparison {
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
// The pair of sorts that the comparison requires (equal sorts for the four
// order comparisons); any other pair gives the incompatibility error.
void parser_check_compatibility_with_op_cond(const Expression::term& a, const Expression::term& b,
                                             const text_fn& text, comparison c);
// A boolean variable term becomes its formula; any other term gives the
// typing error with expected sort bool.
Expression::formula parser_check_boolean_type(const Expression::term& t, const text_fn& text);
// Prints the box "Wrong type" and returns.
void wrong_sort_msg_for(const Expression::term& t, Expression::sort s);

// Nothing when the sort written on the variable is the sort its name has;
// else the box "Mismatch variable type" and Sort_mismatch.
void check_sort_var(const Expression::variable& v);
// The sort of a declaration word ("int", "addrSet", ...); else the box
// "Unrecognized sort" and Not_sort_name.
Expression::sort check_and_get_sort(const std::string& word);
// Nothing when the loaded system has the procedure; else the box "Unknown
// procedure" and Unknown_procedure.
void check_is_procedure(const std::string& proc);
// Nothing when the name is a parameter or a local of the procedure; else the
// box "Variable not declared in procedure" and Variable_not_in_procedure.
void check_var_belongs_to_procedure(const std::string& var, const std::string& proc);
// Prints the box "Unexpected statement" and raises Unexpected_statement.
[[noreturn]] void unexpected_statement(const std::string& text);

// ---------------------------------------------------------------------------
// Entries

using lexer_fn = Exprlexer::token (*)(Exprlexer::lexbuf&);

// (copy of the parameter table, optional tag, formula).
using invariant_result =
    std::tuple<System::var_table, std::optional<std::string>, Expression::formula>;

// "param" ":" declarations "invariant" [tag] ":" formula.
invariant_result invariant(lexer_fn lexer, Exprlexer::lexbuf& buf);
// "param" ":" declarations "formula" [tag] ":" formula.
invariant_result vd_formula(lexer_fn lexer, Exprlexer::lexbuf& buf);
// One formula.
Expression::formula formula(lexer_fn lexer, Exprlexer::lexbuf& buf);

// "Diagram" ":" name "Threads" ":" n, then the nodes, the initial nodes, the
// edges and the acceptance pairs; the diagram as Diagrams::new_diagram
// builds it.
Diagrams::vd diagram(lexer_fn lexer, Exprlexer::lexbuf& buf);
// "Diagram" ":" name, optional supporting formulas, the nodes, the initial
// nodes, the boxes, the edges and the acceptance pairs; what
// Diagrams::new_param_diagram returns for them. Boxes are numbered by one
// counter that every parse continues.
std::pair<Diagrams::pvd, std::vector<Expression::tid>> param_diagram(lexer_fn lexer,
                                                                     Exprlexer::lexbuf& buf);

// The nodes a ranking entry is given for.
struct node_range {
  enum class kind { DefaultNode, SingleNode, NodeInterval } k;
  int low = 0;   // SingleNode: the node
  int high = 0;  // NodeInterval: low..high (no node when high < low)
};
struct ranking_entry {
  std::vector<node_range> domain;
  Expression::term t;
};

// Fills a ranking table from its entries in text order; the first term
// gives the function its sort, which every later term must have.
void check_and_add_delta(Diagrams::ranking_table& delta, const std::vector<ranking_entry>& entries);
// Warns (box "Wrong ranking function sort") about a ranking sort other than
// set, setTh, setInt and int, and returns.
void check_delta_sort(Expression::sort s);

// ---------------------------------------------------------------------------

template <class Conv>
auto parser_check_type(Conv conv, const Expression::term& t, Expression::sort expected,
                       const text_fn& text) -> decltype(conv(t)) {
  try {
    return conv(t);
  } catch (const WrongType& e) {
    parser_typing_error(e.term(), expected, text);
  }
}

}  // namespace Exprparser
