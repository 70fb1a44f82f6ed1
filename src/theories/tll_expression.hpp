#pragma once

// The list-and-lock fragment of the formula language: formulas over linked
// lists of cells with locks, their addresses, paths, memories, elements and
// thread identifiers; their concrete text, variable and term queries, normal
// forms, address equalities, required sorts, special operations and thread
// vocabulary.
//
// The fragment stands beside Expression and uses nothing of it. Every tagged
// union lists its constant constructors first and then those with
// components, each group in declaration order, so the defaulted comparisons
// are the structural order that every ordered set of the fragment uses.
// Recursive components are shared Boxes; numbers, flags, optional thread
// identifiers and the fields of a variable are held inline.

#include "formula/box.hpp"
#include "formula/components.hpp"
#include "support/vorn_error.hpp"

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace TllExpression {

// ---------------------------------------------------------------------------
// Sorts

enum class sort { Set, Elem, Thid, Addr, Cell, SetTh, SetElem, Path, Mem, Unknown };

struct variable;
struct cell;
struct mem;
struct path;

// ---------------------------------------------------------------------------
// Thread identifiers

struct NoThid {
  VORN_LEAF(NoThid);
};
struct VarTh {
  Box<variable> v;
  VORN_NODE(VarTh, v);
};
struct CellLockId {  // the thread that holds the cell's lock
  Box<cell> c;
  VORN_NODE(CellLockId, c);
};
struct tid {
  std::variant<NoThid, VarTh, CellLockId> v;
  VORN_ORDERED(tid);
};

// A variable. An absent procedure means a global; an empty procedure name is
// a name like any other. Variables compare by all five fields in order.
struct variable {
  std::string id;
  TllExpression::sort sort = TllExpression::sort::Unknown;
  bool primed = false;
  std::optional<tid> th;            // thread parameter
  std::optional<std::string> proc;  // owning procedure
  VORN_ORDERED(variable);
};

// ---------------------------------------------------------------------------
// Terms

struct HavocListElem {
  VORN_LEAF(HavocListElem);
};
struct LowestElem {
  VORN_LEAF(LowestElem);
};
struct HighestElem {
  VORN_LEAF(HighestElem);
};
struct VarElem {
  Box<variable> v;
  VORN_NODE(VarElem, v);
};
struct CellData {
  Box<cell> c;
  VORN_NODE(CellData, c);
};
struct elem {
  std::variant<HavocListElem, LowestElem, HighestElem, VarElem, CellData> v;
  VORN_ORDERED(elem);
};

struct Null {
  VORN_LEAF(Null);
};
struct VarAddr {
  Box<variable> v;
  VORN_NODE(VarAddr, v);
};
struct Next {
  Box<cell> c;
  VORN_NODE(Next, c);
};
struct FirstLocked {  // the first locked address along the path
  Box<mem> m;
  Box<path> p;
  VORN_NODE(FirstLocked, m, p);
};
struct addr {
  std::variant<Null, VarAddr, Next, FirstLocked> v;
  VORN_ORDERED(addr);
};

struct Error {
  VORN_LEAF(Error);
};
struct VarCell {
  Box<variable> v;
  VORN_NODE(VarCell, v);
};
struct MkCell {  // data, next address, lock owner
  Box<elem> e;
  Box<addr> a;
  Box<tid> t;
  VORN_NODE(MkCell, e, a, t);
};
struct CellLock {  // the cell locked by the thread
  Box<cell> c;
  Box<tid> t;
  VORN_NODE(CellLock, c, t);
};
struct CellUnlock {
  Box<cell> c;
  VORN_NODE(CellUnlock, c);
};
struct CellAt {  // the cell stored at the address
  Box<mem> m;
  Box<addr> a;
  VORN_NODE(CellAt, m, a);
};
struct cell {
  std::variant<Error, VarCell, MkCell, CellLock, CellUnlock, CellAt> v;
  VORN_ORDERED(cell);
};

struct set;
struct EmptySet {
  VORN_LEAF(EmptySet);
};
struct VarSet {
  Box<variable> v;
  VORN_NODE(VarSet, v);
};
struct Singl {
  Box<addr> a;
  VORN_NODE(Singl, a);
};
struct Union {
  Box<set> x, y;
  VORN_NODE(Union, x, y);
};
struct Intr {
  Box<set> x, y;
  VORN_NODE(Intr, x, y);
};
struct SetDiff {
  Box<set> x, y;
  VORN_NODE(SetDiff, x, y);
};
struct PathToSet {
  Box<path> p;
  VORN_NODE(PathToSet, p);
};
struct AddrToSet {  // the addresses reachable from the address
  Box<mem> m;
  Box<addr> a;
  VORN_NODE(AddrToSet, m, a);
};
struct set {
  std::variant<EmptySet, VarSet, Singl, Union, Intr, SetDiff, PathToSet, AddrToSet> v;
  VORN_ORDERED(set);
};

struct setth;
struct EmptySetTh {
  VORN_LEAF(EmptySetTh);
};
struct VarSetTh {
  Box<variable> v;
  VORN_NODE(VarSetTh, v);
};
struct SinglTh {
  Box<tid> t;
  VORN_NODE(SinglTh, t);
};
struct UnionTh {
  Box<setth> x, y;
  VORN_NODE(UnionTh, x, y);
};
struct IntrTh {
  Box<setth> x, y;
  VORN_NODE(IntrTh, x, y);
};
struct SetDiffTh {
  Box<setth> x, y;
  VORN_NODE(SetDiffTh, x, y);
};
struct setth {
  std::variant<EmptySetTh, VarSetTh, SinglTh, UnionTh, IntrTh, SetDiffTh> v;
  VORN_ORDERED(setth);
};

struct setelem;
struct EmptySetElem {
  VORN_LEAF(EmptySetElem);
};
struct VarSetElem {
  Box<variable> v;
  VORN_NODE(VarSetElem, v);
};
struct SinglElem {
  Box<elem> e;
  VORN_NODE(SinglElem, e);
};
struct UnionElem {
  Box<setelem> x, y;
  VORN_NODE(UnionElem, x, y);
};
struct IntrElem {
  Box<setelem> x, y;
  VORN_NODE(IntrElem, x, y);
};
struct SetToElems {  // the elements stored at the addresses
  Box<set> s;
  Box<mem> m;
  VORN_NODE(SetToElems, s, m);
};
struct SetDiffElem {
  Box<setelem> x, y;
  VORN_NODE(SetDiffElem, x, y);
};
// SetToElems comes before SetDiffElem here.
struct setelem {
  std::variant<EmptySetElem, VarSetElem, SinglElem, UnionElem, IntrElem, SetToElems, SetDiffElem> v;
  VORN_ORDERED(setelem);
};

struct Epsilon {
  VORN_LEAF(Epsilon);
};
struct VarPath {
  Box<variable> v;
  VORN_NODE(VarPath, v);
};
struct SimplePath {
  Box<addr> a;
  VORN_NODE(SimplePath, a);
};
struct GetPath {  // the path between the two addresses
  Box<mem> m;
  Box<addr> a1, a2;
  VORN_NODE(GetPath, m, a1, a2);
};
struct path {
  std::variant<Epsilon, VarPath, SimplePath, GetPath> v;
  VORN_ORDERED(path);
};

struct Emp {
  VORN_LEAF(Emp);
};
struct VarMem {
  Box<variable> v;
  VORN_NODE(VarMem, v);
};
struct Update {  // the memory with the cell stored at the address
  Box<mem> m;
  Box<addr> a;
  Box<cell> c;
  VORN_NODE(Update, m, a, c);
};
struct mem {
  std::variant<Emp, VarMem, Update> v;
  VORN_ORDERED(mem);
};

struct term;
struct VarT {
  Box<variable> v;
  VORN_NODE(VarT, v);
};
struct SetT {
  Box<set> s;
  VORN_NODE(SetT, s);
};
struct ElemT {
  Box<elem> e;
  VORN_NODE(ElemT, e);
};
struct TidT {
  Box<tid> t;
  VORN_NODE(TidT, t);
};
struct AddrT {
  Box<addr> a;
  VORN_NODE(AddrT, a);
};
struct CellT {
  Box<cell> c;
  VORN_NODE(CellT, c);
};
struct SetThT {
  Box<setth> s;
  VORN_NODE(SetThT, s);
};
struct SetElemT {
  Box<setelem> s;
  VORN_NODE(SetElemT, s);
};
struct PathT {
  Box<path> p;
  VORN_NODE(PathT, p);
};
struct MemT {
  Box<mem> m;
  VORN_NODE(MemT, m);
};
struct VarUpdate {  // the thread-indexed variable v updated at t with x
  Box<variable> v;
  Box<tid> t;
  Box<term> x;
  VORN_NODE(VarUpdate, v, t, x);
};
struct term {
  std::variant<VarT, SetT, ElemT, TidT, AddrT, CellT, SetThT, SetElemT, PathT, MemT, VarUpdate> v;
  VORN_ORDERED(term);
};

struct eq {
  Box<term> l, r;
  VORN_NODE(eq, l, r);
};
struct diseq {
  Box<term> l, r;
  VORN_NODE(diseq, l, r);
};

// ---------------------------------------------------------------------------
// Atoms, literals, formulas

struct Append {
  Box<path> p1, p2, p3;
  VORN_NODE(Append, p1, p2, p3);
};
struct Reach {
  Box<mem> m;
  Box<addr> a1, a2;
  Box<path> p;
  VORN_NODE(Reach, m, a1, a2, p);
};
struct OrderList {
  Box<mem> m;
  Box<addr> a1, a2;
  VORN_NODE(OrderList, m, a1, a2);
};
struct In {
  Box<addr> a;
  Box<set> s;
  VORN_NODE(In, a, s);
};
struct SubsetEq {
  Box<set> x, y;
  VORN_NODE(SubsetEq, x, y);
};
struct InTh {
  Box<tid> t;
  Box<setth> s;
  VORN_NODE(InTh, t, s);
};
struct SubsetEqTh {
  Box<setth> x, y;
  VORN_NODE(SubsetEqTh, x, y);
};
struct InElem {
  Box<elem> e;
  Box<setelem> s;
  VORN_NODE(InElem, e, s);
};
struct SubsetEqElem {
  Box<setelem> x, y;
  VORN_NODE(SubsetEqElem, x, y);
};
struct LessElem {
  Box<elem> x, y;
  VORN_NODE(LessElem, x, y);
};
struct GreaterElem {
  Box<elem> x, y;
  VORN_NODE(GreaterElem, x, y);
};
struct Eq {
  eq e;
  VORN_NODE(Eq, e);
};
struct InEq {
  diseq e;
  VORN_NODE(InEq, e);
};
struct PC {  // the program counter (of th; of the next state when primed) is at pos
  int pos;
  std::optional<tid> th;
  bool primed;
  VORN_NODE(PC, pos, th, primed);
};
struct PCUpdate {  // the next program counter moves th to pos
  int pos;
  Box<tid> th;
  VORN_NODE(PCUpdate, pos, th);
};
struct PCRange {  // the program counter lies in [lo, hi]
  int lo, hi;
  std::optional<tid> th;
  bool primed;
  VORN_NODE(PCRange, lo, hi, th, primed);
};
struct atom {
  std::variant<Append, Reach, OrderList, In, SubsetEq, InTh, SubsetEqTh, InElem, SubsetEqElem,
               LessElem, GreaterElem, Eq, InEq, PC, PCUpdate, PCRange>
      v;
  VORN_ORDERED(atom);
};

struct Atom {
  Box<atom> a;
  VORN_NODE(Atom, a);
};
struct NegAtom {
  Box<atom> a;
  VORN_NODE(NegAtom, a);
};
struct literal {
  std::variant<Atom, NegAtom> v;
  VORN_ORDERED(literal);
};

// Here false comes before true.
struct FalseConj {
  VORN_LEAF(FalseConj);
};
struct TrueConj {
  VORN_LEAF(TrueConj);
};
struct Conj {
  std::vector<literal> ls;
  VORN_NODE(Conj, ls);
};
struct conjunctive_formula {
  std::variant<FalseConj, TrueConj, Conj> v;
  VORN_ORDERED(conjunctive_formula);
};

struct formula;
struct True {
  VORN_LEAF(True);
};
struct False {
  VORN_LEAF(False);
};
struct Literal {
  Box<literal> l;
  VORN_NODE(Literal, l);
};
struct And {
  Box<formula> x, y;
  VORN_NODE(And, x, y);
};
struct Or {
  Box<formula> x, y;
  VORN_NODE(Or, x, y);
};
struct Not {
  Box<formula> f;
  VORN_NODE(Not, f);
};
struct Implies {
  Box<formula> x, y;
  VORN_NODE(Implies, x, y);
};
struct Iff {
  Box<formula> x, y;
  VORN_NODE(Iff, x, y);
};
struct formula {
  std::variant<True, False, Literal, And, Or, Not, Implies, Iff> v;
  VORN_ORDERED(formula);
};

// The ordered set of variables (the constructor VarSet is a set term).
using VariableSet = std::set<variable>;
using TermSet = std::set<term>;

// ---------------------------------------------------------------------------
// Variables

variable build_var(const std::string& id, sort s, bool primed, const std::optional<tid>& th,
                   const std::optional<std::string>& proc);
// The variable with its thread parameter set to t (an existing one replaced).
variable param_var(const variable& v, const tid& t);
// True when the procedure is absent (an empty procedure name is not global).
bool is_global_var(const variable& v);
sort get_sort(const variable& v);
const std::optional<tid>& var_th(const variable& v);
bool is_primed_var(const variable& v);
variable prime_var(const variable& v);
variable unprime_var(const variable& v);
// True only for a VarTh whose variable is primed.
bool is_primed_tid(const tid& t);
// "proc::name".
std::string localize_var_id(const std::string& name, const std::string& proc);

// ---------------------------------------------------------------------------
// Concrete text, for messages and debug output only: nothing parses it back.

std::string sort_to_str(sort s);
std::string variable_to_str(const variable& v);
std::string tid_to_str(const tid& t);
std::string elem_to_str(const elem& e);
std::string addr_to_str(const addr& a);
std::string cell_to_str(const cell& c);
std::string set_to_str(const set& s);
std::string setth_to_str(const setth& s);
std::string setelem_to_str(const setelem& s);
std::string path_to_str(const path& p);
std::string mem_to_str(const mem& m);
std::string term_to_str(const term& t);
std::string eq_to_str(const eq& e);
std::string diseq_to_str(const diseq& e);
std::string atom_to_str(const atom& a);
std::string literal_to_str(const literal& l);
std::string conjunctive_formula_to_str(const conjunctive_formula& c);
std::string formula_to_str(const formula& f);

// Each name followed by a newline, in list (or ascending) order.
std::string variable_list_to_str(const std::vector<std::string>& names);
std::string variable_set_to_str(const std::set<std::string>& names);
// One line "id: Sort" per variable; procedure, parameter and prime not shown.
std::string typed_variable_list_to_str(const std::vector<variable>& vs);
std::string typed_variable_set_to_str(const VariableSet& vs);

// Writes printer(x) on standard output, without newline.
template <class Printer, class T>
void generic_printer(Printer printer, const T& x);

void print_atom(const atom& a);
void print_formula(const formula& f);
void print_conjunctive_formula(const conjunctive_formula& c);
void print_literal(const literal& l);
void print_addr(const addr& a);
void print_cell(const cell& c);
void print_elem(const elem& e);
void print_tid(const tid& t);
void print_mem(const mem& m);
void print_path(const path& p);
void print_set(const set& s);
void print_setth(const setth& s);
void print_variable_list(const std::vector<std::string>& names);
void print_typed_variable_list(const std::vector<variable>& vs);
void print_variable_set(const std::set<std::string>& names);
void print_typed_variable_set(const VariableSet& vs);

// ---------------------------------------------------------------------------
// Variable and term queries

// Every variable occurrence as its whole record, together with the variable
// of its thread parameter when that is a VarTh.
VariableSet get_varset_from_formula(const formula& f);
VariableSet get_varset_from_conj(const conjunctive_formula& c);
VariableSet get_varset_literal(const literal& l);
VariableSet get_varset_atom(const atom& a);
VariableSet get_varset_term(const term& t);
VariableSet get_varset_tid(const tid& t);
VariableSet get_varset_elem(const elem& e);
VariableSet get_varset_addr(const addr& a);
VariableSet get_varset_cell(const cell& c);
VariableSet get_varset_set(const set& s);
VariableSet get_varset_setth(const setth& s);
VariableSet get_varset_setelem(const setelem& s);
VariableSet get_varset_path(const path& p);
VariableSet get_varset_mem(const mem& m);
// The variable of v's thread parameter when that is a VarTh, else nothing.
VariableSet get_varset_from_param(const variable& v);
VariableSet operator|(const VariableSet& a, const VariableSet& b);

// The variables of sort s, each without its thread parameter.
VariableSet varset_of_sort(const VariableSet& vs, sort s);
VariableSet get_varset_of_sort_from_conj(const conjunctive_formula& c, sort s);
std::vector<variable> get_varlist_from_conj(const conjunctive_formula& c);

// "proc_name" when a procedure is present (also an empty one), else "name".
std::string localize_with_underscore(const std::string& name,
                                     const std::optional<std::string>& proc);
// The names of the variables of sort s, in list order (repeats kept).
std::vector<std::string> varlist_of_sort(const std::vector<variable>& vs, sort s);
std::vector<std::string> get_varlist_of_sort_from_conj(const conjunctive_formula& c, sort s);

// The argument terms of the atoms, each wrapped in its sort's term
// constructor; subterms are not entered.
TermSet get_termset_from_formula(const formula& f);
TermSet get_termset_from_conjformula(const conjunctive_formula& c);
TermSet get_termset_literal(const literal& l);
TermSet get_termset_atom(const atom& a);
// The terms whose constructor is the wrapper of sort s (never VarT or
// VarUpdate).
TermSet termset_of_sort(const TermSet& ts, sort s);

bool is_set_var(const set& s);
bool is_elem_var(const elem& e);
bool is_tid_var(const tid& t);
bool is_addr_var(const addr& a);
bool is_cell_var(const cell& c);
bool is_setth_var(const setth& s);
bool is_setelem_var(const setelem& s);
bool is_path_var(const path& p);
bool is_mem_var(const mem& m);
// VarT, or a sort wrapper around that sort's variable constructor (the
// wrapper of sets of elements included).
bool is_term_var(const term& t);
// The sort of the wrapper; v's sort for VarUpdate; Unknown for VarT.
sort get_sort_from_term(const term& t);
bool terms_same_type(const term& a, const term& b);
bool is_eq_normalized(const term& a, const term& b);
bool is_ineq_normalized(const term& a, const term& b);

// A constant, a variable, or one constructor applied to variables only.
bool is_tid_flat(const tid& t);
bool is_elem_flat(const elem& e);
bool is_addr_flat(const addr& a);
bool is_cell_flat(const cell& c);
bool is_set_flat(const set& s);
bool is_setth_flat(const setth& s);
bool is_setelem_flat(const setelem& s);
bool is_path_flat(const path& p);
bool is_mem_flat(const mem& m);
bool is_term_flat(const term& t);
bool is_literal_flat(const literal& l);

// ---------------------------------------------------------------------------
// Normal forms and address equalities

// A formula left with a Not, Implies or Iff where a normal form was expected;
// arg() is the whole message.
VORN_EXCEPTION(ErrorInNNF, "TllExpression.ErrorInNNF");

// No Not, Implies or Iff left; operands keep their order, nothing simplified.
formula nnf(const formula& f);
// The disjunction, as a never empty list, of the negation normal form of f.
std::vector<conjunctive_formula> dnf(const formula& f);
// The top-level conjuncts, left to right.
std::vector<formula> split_conj(const formula& f);
// The literals of a conjunction without repeats, first occurrence kept.
conjunctive_formula cleanup_dup(const conjunctive_formula& c);

using addr_pair = std::pair<addr, addr>;
// Equalities first, disequalities second.
using addr_eqs = std::pair<std::vector<addr_pair>, std::vector<addr_pair>>;

// The address equalities and disequalities that f asserts on its conjunctive
// spine: only what holds in every model of f is gathered.
addr_eqs get_addrs_eqs(const formula& f);
addr_eqs get_addrs_eqs_conj(const conjunctive_formula& c);

// ---------------------------------------------------------------------------
// Required sorts, special operations, thread vocabulary

enum class special_op {
  Reachable,
  Addr2Set,
  Path2Set,
  FirstLock,
  Getp,
  Set2Elem,
  ElemOrder,
  OrderedList
};

// Each once, in declaration order.
std::vector<sort> required_sorts(const formula& f);
std::vector<special_op> special_ops(const formula& f);
// Left to right, repeats kept.
std::vector<tid> voc_term(const term& t);
// Each once, in structural order.
std::vector<tid> voc(const formula& f);
std::vector<tid> conjformula_voc(const conjunctive_formula& c);
std::vector<tid> unprimed_voc(const formula& f);

}  // namespace TllExpression

#include <cstdio>

template <class Printer, class T>
void TllExpression::generic_printer(Printer printer, const T& x) {
  std::printf("%s", printer(x).c_str());
}
