#pragma once

// The general many-sorted formula language: sorts, variables, one term type
// per sort, atoms, literals, conjunctive formulas and formulas, with their
// ordered sets, builders, concrete text and priming.
//
// Every tagged union is a struct wrapping a std::variant whose alternatives
// stand in structural order (constant constructors first, then the others in
// declaration order), so the defaulted comparisons are the structural order.
// Every component of a constructor that is a value of these types
// (variable, term, pair of terms, atom, literal, formula) is a shared Box;
// numbers, flags, lists and optional thread identifiers are held inline, and
// so are the fields of the records (variable, eq, diseq, var_info, var_entry).
// Values are never changed after construction.

#include "formula/box.hpp"
#include "formula/components.hpp"
#include "formula/connectives.hpp"
#include "support/vorn_error.hpp"

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Expression {

// ---------------------------------------------------------------------------
// Sorts and kinds

enum class sort {
  Set,      // set of addresses
  Elem,     // data element
  Thid,     // thread identifier
  Addr,     // address
  Cell,     // heap cell (element, next address, lock owner)
  SetTh,    // set of thread identifiers
  SetInt,   // set of integers
  SetElem,  // set of elements
  Path,     // sequence of addresses
  Mem,      // memory (heap)
  Bool,
  Int,
  Array,  // array indexed by thread identifiers
  Unknown
};

enum class kind { Normal, Ghost };

struct tid;
struct elem;
struct addr;
struct cell;
struct set;
struct setth;
struct setint;
struct setelem;
struct path;
struct mem;
struct integer;
struct arrays;
struct term;
struct expr;
struct eq;
struct diseq;
struct atom;
struct literal;
struct formula;
struct variable;

// ---------------------------------------------------------------------------
// Term types

// Thread identifiers.
struct NoThid {
  VORN_LEAF(NoThid);
};
struct VarTh {  // a numeric name denotes a concrete thread
  Box<variable> v;
  VORN_NODE(VarTh, v);
};
struct CellLockId {  // the holder of a cell's lock
  Box<cell> c;
  VORN_NODE(CellLockId, c);
};
struct ThidArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(ThidArrayRd, a, thread_index(t));
};
struct tid {
  std::variant<NoThid, VarTh, CellLockId, ThidArrayRd> v;
  VORN_ORDERED(tid);
};

// ---------------------------------------------------------------------------
// Variables (their thread parameter is a thread identifier)

// A variable. An absent and an empty procedure both mean a global variable.
// Identity of variables is var_compare (sort and kind play no part); the
// defaulted comparisons are the structural order over all six fields.
struct variable {
  std::string id;
  Expression::sort sort = Expression::sort::Unknown;
  bool primed = false;
  std::optional<tid> th;            // thread parameter
  std::optional<std::string> proc;  // owning procedure
  Expression::kind kind = Expression::kind::Normal;
  VORN_ORDERED(variable);
};

// ---------------------------------------------------------------------------
// Term types, continued

// Data elements.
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
struct ElemArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(ElemArrayRd, a, thread_index(t));
};
struct elem {
  std::variant<HavocListElem, LowestElem, HighestElem, VarElem, CellData, ElemArrayRd> v;
  VORN_ORDERED(elem);
};

// Addresses.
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
struct FirstLocked {  // first locked address along a path in a memory
  Box<mem> m;
  Box<path> p;
  VORN_NODE(FirstLocked, m, p);
};
struct AddrArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(AddrArrayRd, a, thread_index(t));
};
struct addr {
  std::variant<Null, VarAddr, Next, FirstLocked, AddrArrayRd> v;
  VORN_ORDERED(addr);
};

// Heap cells.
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
struct CellLock {
  Box<cell> c;
  VORN_NODE(CellLock, c);
};
struct CellUnlock {
  Box<cell> c;
  VORN_NODE(CellUnlock, c);
};
struct CellAt {  // the cell stored in a memory at an address
  Box<mem> m;
  Box<addr> a;
  VORN_NODE(CellAt, m, a);
};
struct CellArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(CellArrayRd, a, thread_index(t));
};
struct cell {
  std::variant<Error, VarCell, MkCell, CellLock, CellUnlock, CellAt, CellArrayRd> v;
  VORN_ORDERED(cell);
};

// Sets of addresses.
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
struct AddrToSet {
  Box<mem> m;
  Box<addr> a;
  VORN_NODE(AddrToSet, m, a);
};
struct SetArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(SetArrayRd, a, thread_index(t));
};
struct set {
  std::variant<EmptySet, VarSet, Singl, Union, Intr, SetDiff, PathToSet, AddrToSet, SetArrayRd> v;
  VORN_ORDERED(set);
};

// Sets of thread identifiers.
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
struct SetThArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(SetThArrayRd, a, thread_index(t));
};
struct setth {
  std::variant<EmptySetTh, VarSetTh, SinglTh, UnionTh, IntrTh, SetDiffTh, SetThArrayRd> v;
  VORN_ORDERED(setth);
};

// Sets of integers.
struct EmptySetInt {
  VORN_LEAF(EmptySetInt);
};
struct VarSetInt {
  Box<variable> v;
  VORN_NODE(VarSetInt, v);
};
struct SinglInt {
  Box<integer> i;
  VORN_NODE(SinglInt, i);
};
struct UnionInt {
  Box<setint> x, y;
  VORN_NODE(UnionInt, x, y);
};
struct IntrInt {
  Box<setint> x, y;
  VORN_NODE(IntrInt, x, y);
};
struct SetDiffInt {
  Box<setint> x, y;
  VORN_NODE(SetDiffInt, x, y);
};
struct SetIntArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(SetIntArrayRd, a, thread_index(t));
};
struct setint {
  std::variant<EmptySetInt, VarSetInt, SinglInt, UnionInt, IntrInt, SetDiffInt, SetIntArrayRd> v;
  VORN_ORDERED(setint);
};

// Sets of elements.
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
struct SetDiffElem {
  Box<setelem> x, y;
  VORN_NODE(SetDiffElem, x, y);
};
struct SetToElems {  // the elements stored at a set of addresses
  Box<set> s;
  Box<mem> m;
  VORN_NODE(SetToElems, s, m);
};
struct SetElemArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(SetElemArrayRd, a, thread_index(t));
};
struct setelem {
  std::variant<EmptySetElem, VarSetElem, SinglElem, UnionElem, IntrElem, SetDiffElem, SetToElems,
               SetElemArrayRd>
      v;
  VORN_ORDERED(setelem);
};

// Paths.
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
struct GetPath {  // the path between two addresses in a memory
  Box<mem> m;
  Box<addr> from, to;
  VORN_NODE(GetPath, m, from, to);
};
struct PathArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(PathArrayRd, a, thread_index(t));
};
struct path {
  std::variant<Epsilon, VarPath, SimplePath, GetPath, PathArrayRd> v;
  VORN_ORDERED(path);
};

// Memories.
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
struct MemArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(MemArrayRd, a, thread_index(t));
};
struct mem {
  std::variant<VarMem, Update, MemArrayRd> v;
  VORN_ORDERED(mem);
};

// Integers.
struct IntVal {
  int n;
  VORN_NODE(IntVal, n);
};
struct VarInt {
  Box<variable> v;
  VORN_NODE(VarInt, v);
};
struct IntNeg {
  Box<integer> i;
  VORN_NODE(IntNeg, i);
};
struct IntAdd {
  Box<integer> x, y;
  VORN_NODE(IntAdd, x, y);
};
struct IntSub {
  Box<integer> x, y;
  VORN_NODE(IntSub, x, y);
};
struct IntMul {
  Box<integer> x, y;
  VORN_NODE(IntMul, x, y);
};
struct IntDiv {
  Box<integer> x, y;
  VORN_NODE(IntDiv, x, y);
};
struct IntArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(IntArrayRd, a, thread_index(t));
};
struct IntSetMin {
  Box<setint> s;
  VORN_NODE(IntSetMin, s);
};
struct IntSetMax {
  Box<setint> s;
  VORN_NODE(IntSetMax, s);
};
struct integer {
  std::variant<IntVal, VarInt, IntNeg, IntAdd, IntSub, IntMul, IntDiv, IntArrayRd, IntSetMin,
               IntSetMax>
      v;
  VORN_ORDERED(integer);
};

// Arrays indexed by thread identifiers. The sort field of an array variable
// is set by whoever makes it.
struct VarArray {
  Box<variable> v;
  VORN_NODE(VarArray, v);
};
struct ArrayUp {  // the array updated at a thread with a new value
  Box<arrays> a;
  Box<tid> t;
  Box<expr> e;
  VORN_NODE(ArrayUp, a, thread_index(t), e);
};
struct arrays {
  std::variant<VarArray, ArrayUp> v;
  VORN_ORDERED(arrays);
};

// ---------------------------------------------------------------------------
// Terms and expressions

struct VarT {  // a variable as a term (sorts Bool and Unknown)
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
struct SetIntT {
  Box<setint> s;
  VORN_NODE(SetIntT, s);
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
struct IntT {
  Box<integer> i;
  VORN_NODE(IntT, i);
};
struct ArrayT {
  Box<arrays> a;
  VORN_NODE(ArrayT, a);
};
struct term {
  std::variant<VarT, SetT, ElemT, TidT, AddrT, CellT, SetThT, SetIntT, SetElemT, PathT, MemT, IntT,
               ArrayT>
      v;
  VORN_ORDERED(term);
};

struct Term {
  Box<term> t;
  VORN_NODE(Term, t);
};
struct Formula {
  Box<formula> f;
  VORN_NODE(Formula, f);
};
struct expr {
  std::variant<Term, Formula> v;
  VORN_ORDERED(expr);
};

// The two sides of an equality and of a disequality.
struct eq {
  term left, right;
  VORN_NODE(eq, left, right);
};
struct diseq {
  term left, right;
  VORN_NODE(diseq, left, right);
};

// ---------------------------------------------------------------------------
// Atoms, literals, formulas

struct Append {  // r is p followed by q
  Box<path> p, q, r;
  VORN_NODE(Append, p, q, r);
};
struct Reach {  // p is the non-empty path from a to b in m
  Box<mem> m;
  Box<addr> a, b;
  Box<path> p;
  VORN_NODE(Reach, m, a, b, p);
};
struct OrderList {  // the list from a to b in m is ordered
  Box<mem> m;
  Box<addr> a, b;
  VORN_NODE(OrderList, m, a, b);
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
struct InInt {
  Box<integer> i;
  Box<setint> s;
  VORN_NODE(InInt, i, s);
};
struct SubsetEqInt {
  Box<setint> x, y;
  VORN_NODE(SubsetEqInt, x, y);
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
struct Less {
  Box<integer> x, y;
  VORN_NODE(Less, x, y);
};
struct Greater {
  Box<integer> x, y;
  VORN_NODE(Greater, x, y);
};
struct LessEq {
  Box<integer> x, y;
  VORN_NODE(LessEq, x, y);
};
struct GreaterEq {
  Box<integer> x, y;
  VORN_NODE(GreaterEq, x, y);
};
struct LessTid {
  Box<tid> x, y;
  VORN_NODE(LessTid, x, y);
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
  Box<eq> e;
  VORN_NODE(Eq, e);
};
struct InEq {
  Box<diseq> d;
  VORN_NODE(InEq, d);
};
struct BoolVar {
  Box<variable> v;
  VORN_NODE(BoolVar, v);
};
struct BoolArrayRd {
  Box<arrays> a;
  Box<tid> t;
  VORN_NODE(BoolArrayRd, a, thread_index(t));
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
  std::variant<Append, Reach, OrderList, In, SubsetEq, InTh, SubsetEqTh, InInt, SubsetEqInt, InElem,
               SubsetEqElem, Less, Greater, LessEq, GreaterEq, LessTid, LessElem, GreaterElem, Eq,
               InEq, BoolVar, BoolArrayRd, PC, PCUpdate, PCRange>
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

using True = Connectives::True<formula>;
using False = Connectives::False<formula>;
using Literal = Connectives::Literal<literal>;
using And = Connectives::And<formula>;
using Or = Connectives::Or<formula>;
using Not = Connectives::Not<formula>;
using Implies = Connectives::Implies<formula>;
using Iff = Connectives::Iff<formula>;
struct formula {
  std::variant<True, False, Literal, And, Or, Not, Implies, Iff> v;
  VORN_ORDERED(formula);
};

// ---------------------------------------------------------------------------
// Variable facts

// The variable under a term; the default (empty name, unprimed, no thread,
// no procedure, Normal) stands for a term with no variable under it.
struct var_info {
  std::string id;
  bool primed = false;
  std::optional<tid> th;
  std::optional<std::string> proc;
  Expression::kind kind = Expression::kind::Normal;
  VORN_ORDERED(var_info);
};

// The declaration record of a program variable: Term t as initial value
// means the variable starts equal to t, Formula f is a condition its initial
// value satisfies.
struct var_entry {
  Expression::sort sort = Expression::sort::Unknown;
  std::optional<expr> initial;
  std::optional<tid> th;
  Expression::kind kind = Expression::kind::Normal;
  VORN_ORDERED(var_entry);
};

// ---------------------------------------------------------------------------
// Ordered sets

// Negative, zero or positive: compares name, primed flag and thread
// parameter structurally, then the procedures with an absent and an empty
// procedure equal. Sort and kind play no part.
int var_compare(const variable& a, const variable& b);

struct VarCompare {
  bool operator()(const variable& a, const variable& b) const { return var_compare(a, b) < 0; }
};

using TermSet = std::set<term>;
using VarIdSet = std::set<std::string>;
using VariableSet = std::set<variable, VarCompare>;
using ThreadSet = std::set<tid>;
using PositionSet = std::set<int>;
// For the formula library's own use.
using SortSet = std::set<sort>;
using FormulaSet = std::set<formula>;

// ---------------------------------------------------------------------------
// Numbering tables

// Gives each new key the number of keys seen before it; numbers are never
// reused or removed.
class Pool {
 public:
  int tag(const term& key);
  std::size_t size() const { return numbers_.size(); }

 private:
  std::map<term, int> numbers_;
};

// The number of the key in the table, adding it when new.
int tag(Pool& table, const term& key);

// The process-wide numbering table; reset to empty with the other modules'
// records.
inline Pool TermPool;

// ---------------------------------------------------------------------------
// Named values

inline const std::string pc_name = "pc";
inline const std::string fresh_cell_name = "freshcell";
inline const std::string fresh_addr_name = "freshaddr";
inline const std::string count_prefix = "N";
inline const integer count_var{VarInt{variable{"N", sort::Int, false, {}, {}, kind::Normal}}};
inline const mem heap{VarMem{variable{"heap", sort::Mem, false, {}, {}, kind::Normal}}};
inline const mem fresh_mem{VarMem{variable{"freshmem", sort::Mem, false, {}, {}, kind::Normal}}};
inline const cell fresh_cell{
    VarCell{variable{"freshcell", sort::Cell, false, {}, {}, kind::Normal}}};

// ---------------------------------------------------------------------------
// Exceptions

VORN_EXCEPTION(Invalid_argument, "Expression.Invalid_argument");
VORN_EXCEPTION(Not_implemented, "Expression.Not_implemented");
// A failure of the integer reader (a name that is not numeric).
VORN_EXCEPTION(Failure, "Failure");

class No_variable_term : public VornError {
 public:
  explicit No_variable_term(term t);
  const term& t() const { return t_; }

 private:
  term t_;
};

class Incompatible_assignment : public VornError {
 public:
  Incompatible_assignment(term t, expr e);
  const term& t() const { return t_; }
  const expr& e() const { return e_; }

 private:
  term t_;
  expr e_;
};

class No_numeric_variable : public VornError {
 public:
  No_numeric_variable(std::string name, Expression::sort s);
  const std::string& name() const { return name_; }
  Expression::sort s() const { return s_; }

 private:
  std::string name_;
  Expression::sort s_;
};

// ---------------------------------------------------------------------------
// Variables

variable build_var(const std::string& id, sort s, bool primed, const std::optional<tid>& th,
                   const std::optional<std::string>& proc, kind k);
const std::string& var_id(const variable& v);
sort var_sort(const variable& v);
bool var_pr(const variable& v);
const std::optional<tid>& var_th(const variable& v);
const std::optional<std::string>& var_proc(const variable& v);
kind var_k(const variable& v);
const variable& var_full_info(const variable& v);

variable var_clear_param_info(const variable& v);
variable clean_var_th(const variable& v);
variable inject_var_sort(const variable& v, sort s);
variable set_var_pr(const variable& v, bool b);
variable set_var_th(const variable& v, const std::optional<tid>& th);

bool is_local_var(const variable& v);
bool is_global_var(const variable& v);
bool same_var(const variable& a, const variable& b);

// The value of a name read by the integer reader: an optional "-", an
// optional base prefix "0x", "0o" or "0b", then digits of that base, "_"
// ignored after the first digit; absent when the text is not such a number
// or out of the range of int.
std::optional<int> read_int(const std::string& text);
// The name of v read by the integer reader; raises Failure when not numeric.
int var_val(const variable& v);

tid build_num_tid(int i);
tid build_var_tid(const std::string& name);

// ---------------------------------------------------------------------------
// Terms and sorts

term var_to_term(const variable& v);
// Raises No_variable_term for a term that is not a variable term.
variable term_to_var(const term& t);
sort term_sort(const term& t);
std::vector<int> build_pc_range(int a, int b);

// ---------------------------------------------------------------------------
// Formula builders: each gives the formula Literal (Atom a) of its atom.

formula eq_set(const set& x, const set& y);
formula eq_elem(const elem& x, const elem& y);
formula eq_tid(const tid& x, const tid& y);
formula eq_addr(const addr& x, const addr& y);
formula eq_cell(const cell& x, const cell& y);
formula eq_setth(const setth& x, const setth& y);
formula eq_setint(const setint& x, const setint& y);
formula eq_setelem(const setelem& x, const setelem& y);
formula eq_path(const path& x, const path& y);
formula eq_int(const integer& x, const integer& y);
formula eq_mem(const mem& x, const mem& y);
formula eq_array(const arrays& x, const arrays& y);
formula eq_term(const term& x, const term& y);
formula ineq_addr(const addr& x, const addr& y);
formula ineq_elem(const elem& x, const elem& y);
formula ineq_tid(const tid& x, const tid& y);
formula atom_form(const atom& a);
formula pc_form(int pos, const std::optional<tid>& th, bool primed);
formula pcupd_form(int pos, const tid& th);
formula less_form(const integer& x, const integer& y);
formula lesseq_form(const integer& x, const integer& y);
formula greater_form(const integer& x, const integer& y);
formula greatereq_form(const integer& x, const integer& y);
formula subset_form(const set& x, const set& y);
formula subsetth_form(const setth& x, const setth& y);
formula subsetint_form(const setint& x, const setint& y);
formula in_form(const addr& x, const set& s);
formula inth_form(const tid& x, const setth& s);
formula inint_form(const integer& x, const setint& s);
formula boolvar(const variable& v);

// ---------------------------------------------------------------------------
// Sets

VarIdSet construct_varid_set(const std::vector<std::string>& names);
VariableSet construct_var_set(const std::vector<variable>& vars);
TermSet construct_term_set(const std::vector<term>& terms);
// Takes each term out of the set in list order; taking one field of a cell
// out of a set holding the whole cell leaves the other two fields in it.
TermSet filter_term_set(const std::vector<term>& terms, const TermSet& s);

// ---------------------------------------------------------------------------
// Thread identifiers

bool is_tid_var(const tid& t);
bool is_tid_val(const tid& t);
bool is_tid_lockid(const tid& t);
std::vector<tid> gen_thread_list(int a, int b);
std::vector<tid> gen_thread_list_except(int a, int b, const tid& t);
tid gen_fresh_thread(const std::vector<tid>& tids);
std::vector<tid> gen_fresh_thread_list(const std::vector<tid>& tids, int n);

// ---------------------------------------------------------------------------
// Variable facts

sort var_info_sort(const var_entry& e);
const std::optional<expr>& var_info_expr(const var_entry& e);
const std::optional<tid>& var_info_tid(const var_entry& e);
kind var_info_kind(const var_entry& e);

var_info get_var_info(const term& t);
const std::string& get_var_id(const var_info& i);
bool get_var_primed(const var_info& i);
const std::optional<tid>& get_var_thread(const var_info& i);
const std::optional<std::string>& get_var_owner(const var_info& i);
kind get_var_kind(const var_info& i);

// ---------------------------------------------------------------------------
// Conversions into one sort: each prints its message box and raises
// Invalid_argument on a value of another shape.

expr get_initVal_restriction(const expr& e);
integer term_to_integer(const term& t);
set term_to_set(const term& t);
setth term_to_setth(const term& t);
setint term_to_setint(const term& t);

// ---------------------------------------------------------------------------
// Concrete text (expression_print.cpp). The printers are total and add no
// parentheses.

std::string formula_to_str(const formula& f);
std::string conjunctive_formula_to_str(const conjunctive_formula& cf);
std::string literal_to_str(const literal& l);
std::string atom_to_str(const atom& a);
std::string eq_to_str(const eq& e);
std::string diseq_to_str(const diseq& d);
std::string expr_to_str(const expr& e);
std::string term_to_str(const term& t);
std::string tid_to_str(const tid& t);
std::string elem_to_str(const elem& e);
std::string addr_to_str(const addr& a);
std::string cell_to_str(const cell& c);
std::string set_to_str(const set& s);
std::string setth_to_str(const setth& s);
std::string setint_to_str(const setint& s);
std::string setelem_to_str(const setelem& s);
std::string path_to_str(const path& p);
std::string mem_to_str(const mem& m);
std::string integer_to_str(const integer& i);
std::string arrays_to_str(const arrays& a);
std::string variable_to_str(const variable& v);
// The thread-parameter forms: "(#)", "[%i]" for a numeric thread name,
// "(%s)" otherwise; nothing for an absent thread.
std::string param_tid_to_str(const tid& t);
std::string tid_option_to_str(const std::optional<tid>& t);
std::string sort_to_str(sort s);
std::string pc_to_str(int pos);

// ===========================================================================
// Variable collection and thread vocabulary (expression_vars.cpp)
//
// Three walkers over every type: the variables of a value filtered by a
// selector, the thread vocabulary of a value, and the variable terms of one
// kind. Each gives a list in traversal order, with repetitions: components
// in declaration order, except that a conjunction lists its last literal's
// results first. The index thread of an array read or update is never
// entered. The queries turn the lists into ordered sets.

// Called at every variable occurrence; gives [v] or the empty list.
using var_selector = std::function<std::vector<variable>(const variable&)>;

std::vector<variable> get_vars_formula(const formula& f, const var_selector& s);
std::vector<variable> get_vars_conjunctive_formula(const conjunctive_formula& cf,
                                                   const var_selector& s);
std::vector<variable> get_vars_literal(const literal& l, const var_selector& s);
std::vector<variable> get_vars_atom(const atom& a, const var_selector& s);
std::vector<variable> get_vars_eq(const eq& e, const var_selector& s);
std::vector<variable> get_vars_ineq(const diseq& d, const var_selector& s);
std::vector<variable> get_vars_expr(const expr& e, const var_selector& s);
std::vector<variable> get_vars_term(const term& t, const var_selector& s);
std::vector<variable> get_vars_array(const arrays& a, const var_selector& s);
std::vector<variable> get_vars_set(const set& x, const var_selector& s);
std::vector<variable> get_vars_setth(const setth& x, const var_selector& s);
std::vector<variable> get_vars_setint(const setint& x, const var_selector& s);
std::vector<variable> get_vars_setelem(const setelem& x, const var_selector& s);
std::vector<variable> get_vars_tid(const tid& t, const var_selector& s);
std::vector<variable> get_vars_elem(const elem& e, const var_selector& s);
std::vector<variable> get_vars_addr(const addr& a, const var_selector& s);
std::vector<variable> get_vars_cell(const cell& c, const var_selector& s);
std::vector<variable> get_vars_path(const path& p, const var_selector& s);
std::vector<variable> get_vars_mem(const mem& m, const var_selector& s);
std::vector<variable> get_vars_int(const integer& i, const var_selector& s);

// The vocabulary: thread variables standing as thread identifiers (and
// variable terms of sort tid), the thread parameters of variables and the
// threads of the program-counter atoms, each taken as it is.
std::vector<tid> voc_formula(const formula& f);
std::vector<tid> voc_conjunctive_formula(const conjunctive_formula& cf);
std::vector<tid> voc_literal(const literal& l);
std::vector<tid> voc_atom(const atom& a);
std::vector<tid> voc_eq(const eq& e);
std::vector<tid> voc_ineq(const diseq& d);
std::vector<tid> voc_expr(const expr& e);
std::vector<tid> voc_term(const term& t);
std::vector<tid> voc_array(const arrays& a);
std::vector<tid> voc_set(const set& s);
std::vector<tid> voc_setth(const setth& s);
std::vector<tid> voc_setint(const setint& s);
std::vector<tid> voc_setelem(const setelem& s);
std::vector<tid> voc_tid(const tid& t);
std::vector<tid> voc_elem(const elem& e);
std::vector<tid> voc_addr(const addr& a);
std::vector<tid> voc_cell(const cell& c);
std::vector<tid> voc_path(const path& p);
std::vector<tid> voc_mem(const mem& m);
std::vector<tid> voc_int(const integer& i);

// The variable occurrences of kind k, each wrapped in the term constructor
// of its occurrence (BoolVar v gives VarT v); thread parameters are not
// entered.
std::vector<term> var_kind_formula(kind k, const formula& f);
std::vector<term> var_kind_conjunctive_formula(kind k, const conjunctive_formula& cf);
std::vector<term> var_kind_literal(kind k, const literal& l);
std::vector<term> var_kind_atom(kind k, const atom& a);
std::vector<term> var_kind_eq(kind k, const eq& e);
std::vector<term> var_kind_ineq(kind k, const diseq& d);
std::vector<term> var_kind_expr(kind k, const expr& e);
std::vector<term> var_kind_term(kind k, const term& t);
std::vector<term> var_kind_array(kind k, const arrays& a);
std::vector<term> var_kind_set(kind k, const set& s);
std::vector<term> var_kind_setth(kind k, const setth& s);
std::vector<term> var_kind_setint(kind k, const setint& s);
std::vector<term> var_kind_setelem(kind k, const setelem& s);
std::vector<term> var_kind_tid(kind k, const tid& t);
std::vector<term> var_kind_elem(kind k, const elem& e);
std::vector<term> var_kind_addr(kind k, const addr& a);
std::vector<term> var_kind_cell(kind k, const cell& c);
std::vector<term> var_kind_path(kind k, const path& p);
std::vector<term> var_kind_mem(kind k, const mem& m);
std::vector<term> var_kind_int(kind k, const integer& i);

// The selected variables, unprimed, in a VariableSet: of several equal
// occurrences (under var_compare) the first in traversal order stays.
VariableSet get_vars_as_set(const formula& f, const var_selector& s);
std::vector<variable> get_vars(const formula& f, const var_selector& s);
VariableSet all_vars_as_set(const formula& f);
std::vector<variable> all_vars(const formula& f);
// The variables with at least one primed occurrence, unprimed.
std::vector<variable> primed_vars(const formula& f);
std::vector<variable> all_local_vars(const formula& f);
std::vector<variable> all_local_owned_vars(const formula& f);
std::vector<variable> all_global_vars(const formula& f);

// f (or t) with every variable that occurs primed in r without a thread
// parameter primed, with any thread parameter.
formula prime_modified(const formula& r, const formula& f);
term prime_modified_term(const formula& r, const term& t);

ThreadSet all_voc(const formula& f);
std::vector<tid> voc(const formula& f);
std::vector<tid> unprimed_voc(const formula& f);

// The distinct variable terms of kind k, in TermSet order.
std::vector<term> var_kind(kind k, const expr& e);

// The procedure of the variable of a variable term ("" for a global one);
// absent for a term that term_to_var does not take.
std::optional<std::string> get_term_scope(const term& t);
bool is_global(const term& t);
bool is_local(const term& t);

// The unprimed variable as a term of its sort (VarT for bool and unknown).
term construct_var_from_sort(const std::string& name, const std::optional<tid>& th,
                             const std::optional<std::string>& proc, sort s, kind k);
term convert_var_to_term(const std::optional<std::string>& proc, const std::string& name,
                         const var_entry& entry);

// The variable that stands for a variable term or for a field of a cell
// variable, primed when the flag is set or it already is. Any other term
// prints its message box and raises Invalid_argument.
std::optional<variable> array_var_from_term(const term& t, bool flag);

// The initial condition of a variable held as the array a, read at the
// thread k: none without initial value; for a Term t, the read of a (as a
// term of sort s) equals t; for a Formula, the condition moved onto the
// array read. A Term for the sorts setElem, bool, array and unknown prints
// its message box and raises Invalid_argument.
std::vector<formula> cons_arrayRd_eq_from_var(sort s, const tid& k, const arrays& a,
                                              const std::optional<expr>& init);

// ===========================================================================
// Thread parameters and substitutions of thread identifiers
// (expression_subst.cpp)
//
// Parametrisation gives every procedure-local variable a thread parameter,
// takes it from every global variable and places the program-counter atoms
// PC and PCRange in that thread; array indices and PCUpdate stay as they are.

// The parameter a variable occurrence receives (nullopt: the thread of a
// program-counter atom).
using param_rule = std::function<std::optional<tid>(const std::optional<variable>&)>;

// th for an absent or a local variable, nothing for a global one.
std::optional<tid> param_local_only(const std::optional<tid>& th, const std::optional<variable>& v);

formula param(const std::optional<tid>& th, const formula& f);
term param_term(const std::optional<tid>& th, const term& t);
expr param_expr(const std::optional<tid>& th, const expr& e);
cell param_cell(const std::optional<tid>& th, const cell& c);
elem param_elem(const std::optional<tid>& th, const elem& e);
addr param_addr(const std::optional<tid>& th, const addr& a);
tid param_th(const std::optional<tid>& th, const tid& t);
variable param_variable(const std::optional<tid>& th, const variable& v);

formula param_formula(const param_rule& r, const formula& f);
conjunctive_formula param_conjunctive_formula(const param_rule& r, const conjunctive_formula& cf);
literal param_literal(const param_rule& r, const literal& l);
atom param_atom(const param_rule& r, const atom& a);
eq param_eq(const param_rule& r, const eq& e);
diseq param_ineq(const param_rule& r, const diseq& d);
term param_a_term(const param_rule& r, const term& t);
expr param_expr_aux(const param_rule& r, const expr& e);
arrays param_arrays(const param_rule& r, const arrays& a);
tid param_tid_aux(const param_rule& r, const tid& t);
elem param_elem_aux(const param_rule& r, const elem& e);
addr param_addr_aux(const param_rule& r, const addr& a);
cell param_cell_aux(const param_rule& r, const cell& c);
set param_set(const param_rule& r, const set& s);
setth param_setth(const param_rule& r, const setth& s);
setint param_setint(const param_rule& r, const setint& s);
setelem param_setelem(const param_rule& r, const setelem& s);
path param_path(const param_rule& r, const path& p);
mem param_mem(const param_rule& r, const mem& m);
integer param_int(const param_rule& r, const integer& i);

// A substitution of thread identifiers: (from, to) pairs in order. Of
// several pairs with the same from, the first is used. Applying one is
// simultaneous: each identifier of the input is looked up once, as it
// stands in the input.
using tid_subst = std::vector<std::pair<tid, tid>>;

tid_subst new_tid_subst(const std::vector<std::pair<tid, tid>>& pairs);
// One substitution per list of thss, pairing ths with it position by
// position, the last list's first. Every list must have the length of ths
// (asserted).
std::vector<tid_subst> new_multiple_tid_subst(const std::vector<tid>& ths,
                                              const std::vector<std::vector<tid>>& thss);
// Every partial and total assignment of domain members to range members:
// by size of the assigned sublist, sublists in choose order, values in comb
// order. (m + 1)^n - 1 substitutions for n domain and m range members.
std::vector<tid_subst> new_comb_subst(const std::vector<tid>& domain,
                                      const std::vector<tid>& range);

ThreadSet subst_domain(const tid_subst& s);
ThreadSet subst_codomain(const tid_subst& s);
bool subst_domain_in(const std::vector<tid>& l, const tid_subst& s);
bool subst_codomain_in(const std::vector<tid>& l, const tid_subst& s);
// Every member of l is the from of some pair.
bool subst_full_assign(const std::vector<tid>& l, const tid_subst& s);
// "{to<-from, ...}".
std::string subst_to_str(const tid_subst& s);

// Every thread identifier in a thread position and every present thread
// parameter of a variable that is not a thread variable is looked up; the
// index of an array read of any sort but tid, and of an array update, stays.
formula subst_tid(const tid_subst& s, const formula& f);
conjunctive_formula subst_tid_conjunctive_formula(const tid_subst& s,
                                                  const conjunctive_formula& cf);
literal subst_tid_literal(const tid_subst& s, const literal& l);
atom subst_tid_atom(const tid_subst& s, const atom& a);
eq subst_tid_eq(const tid_subst& s, const eq& e);
diseq subst_tid_ineq(const tid_subst& s, const diseq& d);
term subst_tid_term(const tid_subst& s, const term& t);
expr subst_tid_expr(const tid_subst& s, const expr& e);
arrays subst_tid_array(const tid_subst& s, const arrays& a);
// The lookup: the to of the first pair whose from equals t; otherwise a
// lock owner or an array read of a thread is rebuilt from its substituted
// components, and NoThid or a thread variable stays (its own thread
// parameter is not looked up).
tid subst_tid_th(const tid_subst& s, const tid& t);
elem subst_tid_elem(const tid_subst& s, const elem& e);
addr subst_tid_addr(const tid_subst& s, const addr& a);
cell subst_tid_cell(const tid_subst& s, const cell& c);
set subst_tid_set(const tid_subst& s, const set& x);
setth subst_tid_setth(const tid_subst& s, const setth& x);
setint subst_tid_setint(const tid_subst& s, const setint& x);
setelem subst_tid_setelem(const tid_subst& s, const setelem& x);
path subst_tid_path(const tid_subst& s, const path& p);
mem subst_tid_mem(const tid_subst& s, const mem& m);
integer subst_tid_int(const tid_subst& s, const integer& i);

// ===========================================================================

// ---------------------------------------------------------------------------
// Localisation and priming (expression_prime.cpp)

// "proc::name", with no test for an empty procedure.
std::string localize_var_id(const std::string& name, const std::string& proc);
// localize_var_id for a present, non-empty procedure; the bare name otherwise.
std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc);
std::string prime_var_name(const std::string& name);

bool is_primed(const variable& v);
bool is_primed_array(const arrays& a);
bool is_primed_tid(const tid& t);

variable prime_variable(const variable& v);
variable unprime_variable(const variable& v);

// The priming maps set the primed flag of every variable occurrence to
// `flag`. With a restriction `only` (nullptr: every variable), a variable is
// touched only when `only` holds it without its thread parameter, under
// var_compare. Thread parameters of variables and the threads of the
// program-counter atoms are left as they are; PC and PCRange get `flag` as
// their primed field whatever the restriction.
variable priming_variable(bool flag, const VariableSet* only, const variable& v);
std::optional<tid> priming_option_tid(bool flag, const VariableSet* only,
                                      const std::optional<tid>& th);
std::optional<tid> prime_option_tid(const std::optional<tid>& th);
std::optional<tid> unprime_option_tid(const std::optional<tid>& th);

formula priming_formula(bool flag, const VariableSet* only, const formula& f);
conjunctive_formula priming_conjunctive_formula(bool flag, const VariableSet* only,
                                                const conjunctive_formula& cf);
literal priming_literal(bool flag, const VariableSet* only, const literal& l);
atom priming_atom(bool flag, const VariableSet* only, const atom& a);
eq priming_eq(bool flag, const VariableSet* only, const eq& e);
diseq priming_ineq(bool flag, const VariableSet* only, const diseq& d);
term priming_term(bool flag, const VariableSet* only, const term& t);
expr priming_expr(bool flag, const VariableSet* only, const expr& e);
tid priming_tid(bool flag, const VariableSet* only, const tid& t);
elem priming_elem(bool flag, const VariableSet* only, const elem& e);
addr priming_addr(bool flag, const VariableSet* only, const addr& a);
cell priming_cell(bool flag, const VariableSet* only, const cell& c);
set priming_set(bool flag, const VariableSet* only, const set& s);
setth priming_setth(bool flag, const VariableSet* only, const setth& s);
setint priming_setint(bool flag, const VariableSet* only, const setint& s);
setelem priming_setelem(bool flag, const VariableSet* only, const setelem& s);
path priming_path(bool flag, const VariableSet* only, const path& p);
mem priming_mem(bool flag, const VariableSet* only, const mem& m);
integer priming_int(bool flag, const VariableSet* only, const integer& i);
arrays priming_array(bool flag, const VariableSet* only, const arrays& a);

formula prime(const formula& f);
formula unprime(const formula& f);
formula prime_only(const VariableSet& s, const formula& f);
formula unprime_only(const VariableSet& s, const formula& f);
atom prime_atom(const atom& a);
atom unprime_atom(const atom& a);
term prime_term(const term& t);
term unprime_term(const term& t);
term prime_term_only(const VariableSet& s, const term& t);
term unprime_term_only(const VariableSet& s, const term& t);
tid prime_tid(const tid& t);
tid unprime_tid(const tid& t);
elem prime_elem(const elem& e);
elem unprime_elem(const elem& e);
addr prime_addr(const addr& a);
addr unprime_addr(const addr& a);
cell prime_cell(const cell& c);
cell unprime_cell(const cell& c);
mem prime_mem(const mem& m);
mem unprime_mem(const mem& m);
integer prime_int(const integer& i);
integer unprime_int(const integer& i);

// ===========================================================================
// Normal forms and transition-system form (expression_nf.cpp)
// ===========================================================================

// A formula with its primed form, its thread vocabulary (ascending) and its
// variables (ascending under var_compare).
struct formula_info {
  Expression::formula formula;
  Expression::formula primed_formula;
  std::vector<tid> voc;
  std::vector<variable> vars;
  VORN_ORDERED(formula_info);
};

// A disjunction of conjunctions (dnf) or a conjunction of clauses (cnf).
// The inner elements are True, False, Literal l and Not over one of these.
using normal_form = std::vector<std::vector<formula>>;

// Left-nested joins: conj_list [f1; f2; f3] is And (And (f1, f2), f3).
// The empty list gives True (conjunctions) or False (disjunctions).
formula conj_list(const std::vector<formula>& fs);
formula disj_list(const std::vector<formula>& fs);
formula conj_literals(const std::vector<literal>& ls);
formula disj_literals(const std::vector<literal>& ls);
// The conjuncts of nested And, left to right; any other formula is one
// conjunct.
std::vector<formula> to_conj_list(const formula& f);

// (count, width): count is the length of dnf(f), computed without building
// it; width is 1.0.
std::pair<double, double> dnf_count(const formula& f);
normal_form dnf(const formula& f);
normal_form cnf(const formula& f);

// Negations pushed to the atoms, strict integer comparisons made non-strict,
// integer disequalities split into two comparisons and the thread order read
// as an integer order. Raises Not_implemented when an operand of the thread
// order is not a thread variable.
formula to_trs(const formula& f);

// One top-down pass that drops True conjuncts and False disjuncts.
formula cleanup(const formula& f);
// Each formula rebuilt from its conjuncts not seen in it or in an earlier
// formula of the list; a formula left with none becomes True.
std::vector<formula> cleanup_dup(const std::vector<formula>& fs);

formula_info new_formula_info(const formula& f);

// The sorts that the formula needs, without repetition, in declaration
// order.
std::vector<sort> required_sorts(const formula& f);

// ===========================================================================
// Assignment relations and counting abstraction (expression_assign.cpp)
// ===========================================================================

// The terms an assignment changes, and the relation between next-state and
// current-state values.
using assignment = std::pair<std::vector<term>, formula>;

// The initial-value formulas of a declared variable: none, the condition, or
// the equation between the variable and its initial term.
std::vector<formula> assign_var(const std::optional<std::string>& proc, const std::string& name,
                                const var_entry& entry);

// Absent when the variable under the term is global, else th.
std::optional<tid> pres_th_param(const term& t, const std::optional<tid>& th);

// The relation of the assignment of e to t by thread th. Prints its box and
// raises Incompatible_assignment for a term that cannot be assigned or a
// formula value for a term other than a variable term.
assignment construct_term_eq(const term& t, const std::optional<tid>& th, const expr& e);
// The formula saying that t keeps its value.
formula construct_pres_term(const term& t, const std::optional<tid>& th);
// As construct_term_eq, but a procedure variable is an array indexed by
// thread, updated at th. Prints its box and raises Invalid_argument for a
// procedure variable without a thread.
assignment construct_term_eq_as_array(const term& t, const std::optional<tid>& th, const expr& e);

// Counters of the counting abstraction: the prefix followed by a position or
// a label, global, unprimed, without thread parameter.
std::string new_num_pos_var_id(const std::string& prefix, int pos);
std::string new_label_pos_var_id(const std::string& prefix, const std::string& label);
integer new_num_pos_var(const std::string& prefix, int pos);
integer new_label_pos_var(const std::string& prefix, const std::string& label);
// The counter of a position as a bare variable (no procedure).
variable countAbs_var(int pos);

formula someone_at(int pos);
formula someone_at_labels(const std::vector<std::string>& labels);
// x' = e.
formula build_assign(const integer& x, const integer& e);
formula build_pos_change(int from, int to);
formula build_label_change(const std::vector<std::string>& from_labels,
                           const std::vector<std::string>& to_labels);
// b when a is True, a when b is True, else And (a, b).
formula expr_and_removing_true(const formula& a, const formula& b);

// Accepts the sorts tid and int; prints its box and raises
// No_numeric_variable for any other.
void check_numeric(const std::string& name, const var_entry& entry);

// The focus positions (all of 0..n when none is given) without the ignored
// ones, ascending and without repetition.
std::vector<int> gen_focus_list(int n, const std::vector<int>& focus,
                                const std::vector<int>& ignore);

}  // namespace Expression
