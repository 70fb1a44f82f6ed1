#pragma once

// Position formulas: where threads stand in the program. Program-counter
// atoms of threads, equalities and disequalities of thread identifiers and
// named opaque propositions, joined by the usual connectives; their concrete
// text, the collection of propositions, threads and positions, the expansion
// of position ranges, the clause form, and keep_locations, which abstracts a
// general formula into a position formula.
//
// Every tagged union is a struct wrapping a std::variant whose alternatives
// stand in structural order (constant constructors first), so the defaulted
// comparisons are the structural order. Values are never changed after
// construction and are shared freely. Each constructor declares its
// components (formula/components.hpp); the operations below are policies on
// them, and the variable is a leaf that every operation treats itself.

#include "formula/box.hpp"
#include "formula/components.hpp"
#include "formula/connectives.hpp"
#include "formula/expression.hpp"

#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace PosExpression {

struct variable;

// ---------------------------------------------------------------------------
// Thread identifiers

struct NoThid {  // no thread
  VORN_LEAF(NoThid);
};
struct VarTh {  // a thread variable; a numeric name denotes a concrete thread
  Box<variable> v;
  VORN_NODE(VarTh, v);
};
struct CellLockId {  // the owner of the lock of the cell held in the variable
  Box<variable> v;
  VORN_NODE(CellLockId, v);
};
struct tid {
  std::variant<NoThid, VarTh, CellLockId> v;
  VORN_ORDERED(tid);
};

// A variable of the position language: no sort and no kind. An absent and an
// empty procedure are different values here (and print differently).
struct variable {
  std::string id;
  bool primed = false;
  std::optional<tid> th;            // thread parameter
  std::optional<std::string> proc;  // owning procedure
  VORN_ORDERED(variable);
};

// ---------------------------------------------------------------------------
// Expressions

struct expression;

using True = Connectives::True<expression>;
using False = Connectives::False<expression>;
struct TidEq {
  tid x, y;
  VORN_NODE(TidEq, x, y);
};
struct TidInEq {
  tid x, y;
  VORN_NODE(TidInEq, x, y);
};
struct Pred {  // an opaque proposition
  std::string name;
  VORN_NODE(Pred, name);
};
struct PC {  // the thread stands at pos (in the next state when primed)
  int pos;
  std::optional<tid> th;
  bool primed;
  VORN_NODE(PC, pos, th, primed);
};
struct PCUpdate {  // the next program counter is the current one with th moved to pos
  int pos;
  tid th;
  VORN_NODE(PCUpdate, pos, th);
};
struct PCRange {  // the thread stands at a position from lo to hi
  int lo, hi;
  std::optional<tid> th;
  bool primed;
  VORN_NODE(PCRange, lo, hi, th, primed);
};
using And = Connectives::And<expression>;
using Or = Connectives::Or<expression>;
struct Not {  // its operand is x (the solvers' writers read it so)
  Box<expression> x;
  VORN_NODE(Not, x);
};
using Implies = Connectives::Implies<expression>;
using Iff = Connectives::Iff<expression>;
struct expression {
  std::variant<True, False, TidEq, TidInEq, Pred, PC, PCUpdate, PCRange, And, Or, Not, Implies, Iff>
      v;
  VORN_ORDERED(expression);
};

// Clause form: the conjunction of its clauses; a clause is the disjunction of
// its literals, each an atom, True, False, or Not of one of these.
using clause = std::vector<expression>;
using clause_list = std::vector<clause>;

// ---------------------------------------------------------------------------
// Concrete text

// The name alone without a procedure; "proc::name" with one, also with the
// empty procedure.
std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc);
std::string variable_to_str(const variable& v);
// "#", the variable's text, or the variable's text followed by ".lockid".
std::string tid_to_str(const tid& t);
// The thread-parameter form: "(#)", "[%i]" for a numeric thread name,
// "(%s)" otherwise.
std::string param_tido_str(const tid& t);
// The parameter form of a present thread; nothing for an absent one.
std::string th_option_to_str(const std::optional<tid>& t);
std::string expr_to_str(const expression& e);

// ---------------------------------------------------------------------------
// Priming

// The variable with its primed flag set to `flag`; its thread parameter
// stays as it is.
variable prime_variable(bool flag, const variable& v);
// The same applied to the variable of a VarTh or CellLockId; NoThid and an
// absent thread stay as they are.
tid priming_tid(bool flag, const tid& t);
std::optional<tid> priming_option_tid(bool flag, const std::optional<tid>& t);

// ---------------------------------------------------------------------------
// Lists and collections

// [x1, ..., xn] gives And(xn, ... And(x3, And(x2, x1))); True when empty.
expression conj_list(const std::vector<expression>& xs);
// [x1, ..., xn] gives Or(xn, ... Or(x3, Or(x2, x1))); False when empty.
expression disj_list(const std::vector<expression>& xs);

// The names of the Pred atoms, each once, in byte order.
std::vector<std::string> all_preds(const expression& e);
// The thread identifiers (as written), each once, in structural order.
std::vector<tid> voc(const expression& e);
// The program positions, each once, ascending; a range contributes every
// position from its low to its high one (none when high is below low).
std::vector<int> pos(const expression& e);

// ---------------------------------------------------------------------------
// Normal forms

// Every PCRange(lo, hi, th, primed) becomes the left-nested disjunction
// Or(...Or(PC(lo), PC(lo+1))..., PC(hi)) of PC atoms with the range's thread
// and flag: PC(lo) alone when hi = lo, False when hi < lo (no position).
expression expand_pc_range(const expression& e);

// The clause form. No clause or literal is removed or simplified.
clause_list cnf(const expression& e);

// ---------------------------------------------------------------------------
// Abstraction of general formulas

// Thread identifiers and variables of general formulas in the position
// language. A lock owner and a thread-array read become fresh thread
// variables numbered by the process-wide term pool, so the same general term
// becomes the same variable throughout the run.
tid conv_th(const Expression::tid& t);
variable conv_variable(const Expression::variable& v);
// "abs_cell_lock_<n>" for the lock owner of c.
variable build_fresh_lockid_var(const Expression::cell& c);
// "abs_tid_array_<n>" for the read of a at t.
variable build_fresh_tid_array_var(const Expression::arrays& a, const Expression::tid& t);

// The position abstraction of f: program-counter atoms and equalities and
// disequalities of thread identifiers stay, every other literal becomes a
// proposition "pred<n>" (equal literals share one name). Also gives the
// names created, in the order of their numbers.
std::pair<expression, std::vector<std::string>> keep_locations(const Expression::formula& f);

}  // namespace PosExpression
