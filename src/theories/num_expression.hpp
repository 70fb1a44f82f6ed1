#pragma once

// The integer fragment of the formula language: formulas over integer
// variables, sets of integers, integer arrays indexed by threads, thread
// identifiers and program positions; their concrete text, variables, thread
// vocabulary and linearity; the conversions from and to general formulas;
// conjunctions of literals.
//
// Thread identifiers and array terms inside integer formulas are the general
// types of Expression, held as they are. As in Expression, every tagged union
// lists its alternatives in structural order, so the defaulted comparisons
// are the structural order; every component of a constructor that is a
// variable, term, thread identifier, array, atom, literal or formula is a
// shared Box, while numbers, flags and optional thread identifiers are held
// inline, and so are the fields of a variable.

#include "formula/box.hpp"
#include "formula/components.hpp"
#include "formula/connectives.hpp"
#include "formula/expression.hpp"
#include "support/vorn_error.hpp"

#include <compare>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace NumExpression {

// ---------------------------------------------------------------------------
// Sorts and variables

enum class int_sort { Int, SetInt, Thid };

// An integer variable. An absent and an empty procedure both mean a global
// variable. Identity in an IntVarSet is var_compare (the sort plays no part).
struct int_variable {
  std::string id;
  int_sort sort = int_sort::Int;
  bool primed = false;
  std::optional<Expression::tid> th;  // thread parameter
  std::optional<std::string> proc;    // owning procedure
  VORN_ORDERED(int_variable);
};

// Negative, zero or positive: compares (id, primed, th) structurally, then
// the procedures with an absent and an empty procedure equal.
int var_compare(const int_variable& a, const int_variable& b);

struct IntVarCompare {
  bool operator()(const int_variable& a, const int_variable& b) const {
    return var_compare(a, b) < 0;
  }
};

using IntVarSet = std::set<int_variable, IntVarCompare>;

// ---------------------------------------------------------------------------
// Terms

struct int_set;

struct IntVal {
  int n;
  VORN_NODE(IntVal, n);
};
struct VarInt {
  Box<int_variable> v;
  VORN_NODE(VarInt, v);
};
struct int_integer;
struct IntNeg {
  Box<int_integer> i;
  VORN_NODE(IntNeg, i);
};
struct IntAdd {
  Box<int_integer> x, y;
  VORN_NODE(IntAdd, x, y);
};
struct IntSub {
  Box<int_integer> x, y;
  VORN_NODE(IntSub, x, y);
};
struct IntMul {
  Box<int_integer> x, y;
  VORN_NODE(IntMul, x, y);
};
struct IntDiv {
  Box<int_integer> x, y;
  VORN_NODE(IntDiv, x, y);
};
struct IntArrayRd {  // read of a general array at a thread
  Box<Expression::arrays> a;
  Box<Expression::tid> t;
  VORN_NODE(IntArrayRd, a, thread_index(t));
};
struct IntSetMin {
  Box<int_set> s;
  VORN_NODE(IntSetMin, s);
};
struct IntSetMax {
  Box<int_set> s;
  VORN_NODE(IntSetMax, s);
};
struct int_integer {
  std::variant<IntVal, VarInt, IntNeg, IntAdd, IntSub, IntMul, IntDiv, IntArrayRd, IntSetMin,
               IntSetMax>
      v;
  VORN_ORDERED(int_integer);
};

struct EmptySetInt {
  VORN_LEAF(EmptySetInt);
};
struct VarSetInt {
  Box<int_variable> v;
  VORN_NODE(VarSetInt, v);
};
struct SinglInt {
  Box<int_integer> i;
  VORN_NODE(SinglInt, i);
};
struct UnionInt {
  Box<int_set> x, y;
  VORN_NODE(UnionInt, x, y);
};
struct IntrInt {
  Box<int_set> x, y;
  VORN_NODE(IntrInt, x, y);
};
struct SetDiffInt {
  Box<int_set> x, y;
  VORN_NODE(SetDiffInt, x, y);
};
struct int_set {
  std::variant<EmptySetInt, VarSetInt, SinglInt, UnionInt, IntrInt, SetDiffInt> v;
  VORN_ORDERED(int_set);
};

struct IntT {
  Box<int_integer> i;
  VORN_NODE(IntT, i);
};
struct SetIntT {
  Box<int_set> s;
  VORN_NODE(SetIntT, s);
};
struct int_term {
  std::variant<IntT, SetIntT> v;
  VORN_ORDERED(int_term);
};

// Arrays over threads.
struct funterm;
struct VarArray {
  Box<int_variable> v;
  VORN_NODE(VarArray, v);
};
struct ArrayUp {  // the array updated at a thread with a value
  Box<funterm> f;
  Box<Expression::tid> t;
  Box<int_term> e;
  VORN_NODE(ArrayUp, f, thread_index(t), e);
};
struct funterm {
  std::variant<VarArray, ArrayUp> v;
  VORN_ORDERED(funterm);
};

// ---------------------------------------------------------------------------
// Atoms, literals, formulas

struct Less {
  Box<int_integer> x, y;
  VORN_NODE(Less, x, y);
};
struct Greater {
  Box<int_integer> x, y;
  VORN_NODE(Greater, x, y);
};
struct LessEq {
  Box<int_integer> x, y;
  VORN_NODE(LessEq, x, y);
};
struct GreaterEq {
  Box<int_integer> x, y;
  VORN_NODE(GreaterEq, x, y);
};
struct LessTid {
  Box<Expression::tid> x, y;
  VORN_NODE(LessTid, x, y);
};
struct InInt {
  Box<int_integer> i;
  Box<int_set> s;
  VORN_NODE(InInt, i, s);
};
struct SubsetEqInt {
  Box<int_set> x, y;
  VORN_NODE(SubsetEqInt, x, y);
};
struct Eq {
  Box<int_term> x, y;
  VORN_NODE(Eq, x, y);
};
struct InEq {
  Box<int_term> x, y;
  VORN_NODE(InEq, x, y);
};
struct TidEq {
  Box<Expression::tid> x, y;
  VORN_NODE(TidEq, x, y);
};
struct TidInEq {
  Box<Expression::tid> x, y;
  VORN_NODE(TidInEq, x, y);
};
struct FunEq {
  Box<funterm> x, y;
  VORN_NODE(FunEq, x, y);
};
struct FunInEq {
  Box<funterm> x, y;
  VORN_NODE(FunInEq, x, y);
};
struct PC {  // the program counter (of th; of the next state when primed) is at pos
  int pos;
  std::optional<Expression::tid> th;
  bool primed;
  VORN_NODE(PC, pos, th, primed);
};
struct PCUpdate {  // the next program counter moves th to pos
  int pos;
  Box<Expression::tid> th;
  VORN_NODE(PCUpdate, pos, th);
};
struct PCRange {  // the program counter lies in [lo, hi]
  int lo, hi;
  std::optional<Expression::tid> th;
  bool primed;
  VORN_NODE(PCRange, lo, hi, th, primed);
};
struct int_atom {
  std::variant<Less, Greater, LessEq, GreaterEq, LessTid, InInt, SubsetEqInt, Eq, InEq, TidEq,
               TidInEq, FunEq, FunInEq, PC, PCUpdate, PCRange>
      v;
  VORN_ORDERED(int_atom);
};

struct Atom {
  Box<int_atom> a;
  VORN_NODE(Atom, a);
};
struct NegAtom {
  Box<int_atom> a;
  VORN_NODE(NegAtom, a);
};
struct int_literal {
  std::variant<Atom, NegAtom> v;
  VORN_ORDERED(int_literal);
};

struct int_formula;
using True = Connectives::True<int_formula>;
using False = Connectives::False<int_formula>;
using Literal = Connectives::Literal<int_literal>;
using And = Connectives::And<int_formula>;
using Or = Connectives::Or<int_formula>;
using Not = Connectives::Not<int_formula>;
using Implies = Connectives::Implies<int_formula>;
using Iff = Connectives::Iff<int_formula>;
struct int_formula {
  std::variant<True, False, Literal, And, Or, Not, Implies, Iff> v;
  VORN_ORDERED(int_formula);
};

// Here true comes before false, unlike the general conjunctive formulas.
struct TrueConj {
  VORN_LEAF(TrueConj);
};
struct FalseConj {
  VORN_LEAF(FalseConj);
};
struct Conj {
  std::vector<int_literal> ls;
  VORN_NODE(Conj, ls);
};
struct conjunctive_formula {
  std::variant<TrueConj, FalseConj, Conj> v;
  VORN_ORDERED(conjunctive_formula);
};

// ---------------------------------------------------------------------------
// Exceptions

// A general atom, term, integer set or array term with no integer
// counterpart; carries its general text.
VORN_EXCEPTION(NotAnIntExpression, "NumExpression.NotAnIntExpression");
// A general sort with no integer counterpart; carries its text.
VORN_EXCEPTION(NotIntSort, "NumExpression.NotIntSort");
// An equality or disequality between an integer and a set term; carries the
// atom's plain text.
VORN_EXCEPTION(MalformedExpression, "NumExpression.MalformedExpression");

// A formula that is not a conjunction of literals; carries the formula.
class NotConjunctiveExpr : public VornError {
 public:
  explicit NotConjunctiveExpr(int_formula f);
  const int_formula& f() const { return f_; }

 private:
  int_formula f_;
};

// ---------------------------------------------------------------------------
// Variables

int_variable build_var(const std::string& id, int_sort s, bool primed,
                       const std::optional<Expression::tid>& th,
                       const std::optional<std::string>& proc);
const std::string& get_id(const int_variable& v);
int_sort get_sort(const int_variable& v);
const std::optional<std::string>& get_proc(const int_variable& v);
const std::optional<Expression::tid>& get_th(const int_variable& v);
int_variable var_clear_param_info(const int_variable& v);
int_variable param_var(const int_variable& v, const Expression::tid& t);
// No procedure (absent or empty) and no thread parameter.
bool var_is_global(const int_variable& v);
std::string sort_to_string(int_sort s);

// ---------------------------------------------------------------------------
// Concrete text. Each generic printer applies the wrapping function to the
// text of every composite construct; constants, variables, the pc atoms and
// conjunctions of literals are never wrapped.

using wrapper = std::function<std::string(const std::string&)>;

std::string no_parenthesis(const std::string& s);
std::string add_parenthesis(const std::string& s);

std::string variable_to_string(const int_variable& v);
std::string generic_int_integer_to_string(const wrapper& w, const int_integer& i);
std::string generic_int_set_to_string(const wrapper& w, const int_set& s);
std::string generic_int_term_to_string(const wrapper& w, const int_term& t);
std::string generic_funterm_to_string(const wrapper& w, const funterm& f);
std::string generic_atom_to_string(const wrapper& w, const int_atom& a);
std::string generic_literal_to_string(const wrapper& w, const int_literal& l);
std::string generic_int_formula_to_string(const wrapper& w, const int_formula& f);
std::string conjlit_to_string(const wrapper& w, const conjunctive_formula& cf);

std::string int_integer_to_string(const int_integer& i);
std::string funterm_to_string(const funterm& f);
std::string int_atom_to_string(const int_atom& a);
std::string int_literal_to_string(const int_literal& l);
std::string int_formula_to_string(const int_formula& f);

std::string int_integer_to_par_string(const int_integer& i);
std::string funterm_to_par_string(const funterm& f);
std::string int_literal_to_par_string(const int_literal& l);
std::string int_formula_to_par_string(const int_formula& f);

// ---------------------------------------------------------------------------
// Variable occurrences. The walks call `visit` on every variable occurrence,
// from left to right: the variables of integer and set terms (the sets under
// a minimum or maximum included), of function terms (the value stored by an
// update included) and of both sides of every comparison. Array reads (of a
// general array) and thread identifiers hold no integer variables.

using var_visitor = std::function<void(const int_variable&)>;

void walk_vars(const var_visitor& visit, const int_integer& i);
void walk_vars(const var_visitor& visit, const int_set& s);
void walk_vars(const var_visitor& visit, const int_term& t);
void walk_vars(const var_visitor& visit, const funterm& f);
void walk_vars(const var_visitor& visit, const int_atom& a);
void walk_vars(const var_visitor& visit, const int_literal& l);
void walk_vars(const var_visitor& visit, const int_formula& f);
void walk_vars(const var_visitor& visit, const conjunctive_formula& cf);

// The generic traversal: starting from `empty`, the union of base(v) over
// every variable occurrence v, folded from the left.
template <class S, class Base, class Union, class T>
S generic_set_from(Base base, S empty, Union uni, const T& value) {
  S acc = std::move(empty);
  walk_vars([&](const int_variable& v) { acc = uni(std::move(acc), base(v)); }, value);
  return acc;
}
template <class S, class Base, class Union>
S generic_set_from_int_integer(Base base, S empty, Union uni, const int_integer& i) {
  return generic_set_from(base, std::move(empty), uni, i);
}
template <class S, class Base, class Union>
S generic_set_from_funterm(Base base, S empty, Union uni, const funterm& f) {
  return generic_set_from(base, std::move(empty), uni, f);
}
template <class S, class Base, class Union>
S generic_set_from_int_set(Base base, S empty, Union uni, const int_set& s) {
  return generic_set_from(base, std::move(empty), uni, s);
}
template <class S, class Base, class Union>
S generic_set_from_int_term(Base base, S empty, Union uni, const int_term& t) {
  return generic_set_from(base, std::move(empty), uni, t);
}
template <class S, class Base, class Union>
S generic_set_from_int_atom(Base base, S empty, Union uni, const int_atom& a) {
  return generic_set_from(base, std::move(empty), uni, a);
}
template <class S, class Base, class Union>
S generic_set_from_int_literal(Base base, S empty, Union uni, const int_literal& l) {
  return generic_set_from(base, std::move(empty), uni, l);
}
template <class S, class Base, class Union>
S generic_set_from_int_formula(Base base, S empty, Union uni, const int_formula& f) {
  return generic_set_from(base, std::move(empty), uni, f);
}
// Over the literals of a conjunction; empty for TrueConj and FalseConj.
template <class S, class Base, class Union>
S generic_set_from_conjlit(Base base, S empty, Union uni, const conjunctive_formula& cf) {
  return generic_set_from(base, std::move(empty), uni, cf);
}

// ---------------------------------------------------------------------------
// Variable collections

using Expression::VarIdSet;

// All names.
VarIdSet vset_from_int_integer(const int_integer& i);
VarIdSet vset_from_funterm(const funterm& f);
VarIdSet vset_from_int_literal(const int_literal& l);
VarIdSet vset_from_int_formula(const int_formula& f);
std::vector<std::string> vlist_from_int_formula(const int_formula& f);
std::vector<std::string> all_varid(const int_formula& f);
std::vector<std::string> all_varid_literal(const int_literal& l);

// Names of variables without procedure (an empty procedure counts as local).
VarIdSet global_vset_from_int_integer(const int_integer& i);
VarIdSet global_vset_from_funterm(const funterm& f);
VarIdSet global_vset_from_int_literal(const int_literal& l);
VarIdSet global_vset_from_int_formula(const int_formula& f);
std::vector<std::string> all_global_varid(const int_formula& f);

// Names of variables with a procedure (also an empty one).
VarIdSet local_vset_from_int_integer(const int_integer& i);
VarIdSet local_vset_from_funterm(const funterm& f);
VarIdSet local_vset_from_int_literal(const int_literal& l);
VarIdSet local_vset_from_int_formula(const int_formula& f);
std::vector<std::string> all_local_varid(const int_formula& f);

// Names of primed variables.
VarIdSet vset_primed_from_int_formula(const int_formula& f);

// All variables.
IntVarSet var_set_from_int_integer(const int_integer& i);
IntVarSet var_set_from_funterm(const funterm& f);
IntVarSet var_set_from_int_literal(const int_literal& l);
IntVarSet var_set_from_int_formula(const int_formula& f);
std::vector<int_variable> all_vars(const int_formula& f);
std::vector<int_variable> all_vars_literal(const int_literal& l);

// Variables without procedure or with an empty one (thread parameter or not).
IntVarSet var_global_set_from_int_integer(const int_integer& i);
IntVarSet var_global_set_from_funterm(const funterm& f);
IntVarSet var_global_set_from_int_literal(const int_literal& l);
IntVarSet var_global_set_from_int_formula(const int_formula& f);
std::vector<int_variable> all_global_vars(const int_formula& f);
std::vector<int_variable> all_global_vars_without_param(const int_formula& f);

// Variables with a non-empty procedure.
IntVarSet var_local_set_from_int_integer(const int_integer& i);
IntVarSet var_local_set_from_funterm(const funterm& f);
IntVarSet var_local_set_from_int_literal(const int_literal& l);
IntVarSet var_local_set_from_int_formula(const int_formula& f);
std::vector<int_variable> all_local_vars(const int_formula& f);
std::vector<int_variable> all_local_vars_without_param(const int_formula& f);

// The variables of the set with their thread parameters cleared, merged
// under var_compare, in set order.
std::vector<int_variable> filter_var_set(const IntVarSet& s);

// ---------------------------------------------------------------------------
// Thread vocabulary

using Expression::ThreadSet;

ThreadSet opt_th(const std::optional<Expression::tid>& th);
ThreadSet thset_from(const std::vector<Expression::tid>& ts);

ThreadSet voc_from_int_integer(const int_integer& i);
ThreadSet voc_from_funterm(const funterm& f);
ThreadSet voc_from_int_set(const int_set& s);
ThreadSet voc_from_int_term(const int_term& t);
ThreadSet voc_from_int_atom(const int_atom& a);
ThreadSet voc_from_int_literal(const int_literal& l);
ThreadSet voc_from_int_formula(const int_formula& f);
ThreadSet voc_from_conjlit(const conjunctive_formula& cf);
// The vocabulary as an ascending list.
std::vector<Expression::tid> voc(const int_formula& f);

// ---------------------------------------------------------------------------
// Linearity

bool has_variable(const int_integer& i);
bool term_is_linear(const int_integer& i);
bool atom_is_linear(const int_atom& a);
bool literal_is_linear(const int_literal& l);
bool formula_is_linear(const int_formula& f);

// ---------------------------------------------------------------------------
// Conversions from general values (num_expression_conv.cpp). They raise
// NotIntSort for a variable of a non-integer sort and NotAnIntExpression for
// the first construct without integer counterpart.

int_sort sort_to_int_sort(Expression::sort s);
Expression::sort int_sort_to_sort(int_sort s);
int_variable variable_to_int_variable(const Expression::variable& v);
// The kind of the general variable is Normal.
Expression::variable int_variable_to_variable(const int_variable& v);

int_formula formula_to_int_formula(const Expression::formula& f);
int_literal literal_to_int_literal(const Expression::literal& l);
int_atom atom_to_int_atom(const Expression::atom& a);
int_integer term_to_int_integer(const Expression::term& t);
int_integer integer_to_int_integer(const Expression::integer& i);
int_set set_to_int_set(const Expression::setint& s);
funterm array_to_funterm(const Expression::arrays& a);

// Conversions to general values; int_atom_to_atom raises MalformedExpression
// for an equality or disequality between an integer and a set term.
Expression::formula int_formula_to_formula(const int_formula& f);
Expression::literal int_literal_to_literal(const int_literal& l);
Expression::atom int_atom_to_atom(const int_atom& a);
Expression::integer int_integer_to_integer(const int_integer& i);
Expression::term int_integer_to_term(const int_integer& i);
Expression::setint int_set_to_set(const int_set& s);
Expression::arrays funterm_to_array(const funterm& f);

// Integer tests of general values (not the exact domain of the conversions).
bool is_int_expression(const Expression::expr& e);
bool is_int_integer(const Expression::term& t);
bool is_int_atom(const Expression::atom& a);
bool is_int_literal(const Expression::literal& l);
bool is_int_formula(const Expression::formula& f);

// ---------------------------------------------------------------------------
// Conjunctions of literals

// The literal 1 <= 0, which stands for false in a list of literals.
int_literal false_literal();

// True, False and literals, and And of two conjunctive formulas.
bool is_conjunctive(const int_formula& f);
// The literals of the conjunctive spine, left to right: True gives none, a
// literal itself, False the literal false_literal(), so that the list of a
// formula holding False denotes false. Or, Not, Implies or Iff on the spine
// print "Error: %s\n" with the general text of the whole formula on standard
// output and raise NotConjunctiveExpr.
std::vector<int_literal> formula_to_conj_literals(const int_formula& f);
// True for the empty list, else the left-nested conjunction of the literals.
int_formula list_literals_to_formula(const std::vector<int_literal>& ls);
int_formula conj_literals_to_formula(const conjunctive_formula& cf);

}  // namespace NumExpression
