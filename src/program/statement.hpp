#pragma once

// The values a parsed program is made of: program variables, program terms
// of every sort, atoms and conditions, assignment values, lock commands and
// the twelve statement kinds with their ghost code and positions; their
// concrete text; their conversion into the formula language; the position
// queries and the enabling condition of a statement.
//
// The program-side types mirror the formula language's constructor by
// constructor (same names, other namespace) and add a few of their own
// (cell access through an address in the heap, allocation). Program
// variables have no primed flag and no thread parameter: a program is
// written from the point of view of one running thread.
//
// As in the formula language, every tagged union is a struct wrapping a
// std::variant whose alternatives stand in structural order, recursive
// components are shared Boxes and the defaulted comparisons give the
// structural order. The one mutable part is the position record st_info:
// a statement holds it through a shared handle (info_ref), so the statement
// table and the procedure body see the same record, and the parser may patch
// its next_pos after the statement is built.

#include "formula/box.hpp"
#include "formula/connectives.hpp"
#include "formula/expression.hpp"
#include "support/vorn_error.hpp"

#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Statement {

// ---------------------------------------------------------------------------
// Program variables

struct stm_variable {
  std::string id;
  Expression::sort sort = Expression::sort::Unknown;
  std::optional<std::string> proc;  // owning procedure; absent for a global
  Expression::kind kind = Expression::kind::Normal;
  VORN_ORDERED(stm_variable);
};

stm_variable build_var(const std::string& id, Expression::sort s,
                       const std::optional<std::string>& proc, Expression::kind k);
const std::string& var_id(const stm_variable& v);
Expression::sort var_sort(const stm_variable& v);
const std::optional<std::string>& var_proc(const stm_variable& v);
Expression::kind var_k(const stm_variable& v);
stm_variable var_replace_sort(const stm_variable& v, Expression::sort s);

struct stm_tid;
struct stm_elem;
struct stm_addr;
struct stm_cell;
struct stm_set;
struct stm_setth;
struct stm_setint;
struct stm_path;
struct stm_mem;
struct stm_integer;
struct stm_arrays;
struct stm_term;
struct stm_expr;
struct stm_literal;
struct stm_boolean;

// ---------------------------------------------------------------------------
// Program terms. An "array read" is an array and the thread at which it is
// read.

struct NoThid {
  VORN_LEAF(NoThid);
};
struct VarTh {
  Box<stm_variable> v;
  VORN_NODE(VarTh, v);
};
struct CellLockId {
  Box<stm_cell> c;
  VORN_NODE(CellLockId, c);
};
struct ThidArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(ThidArrayRd, a, thread_index(t));
};
struct PointerLockid {  // a->lockid: the lock owner of the cell at a in the heap
  Box<stm_addr> a;
  VORN_NODE(PointerLockid, a);
};
struct stm_tid {
  std::variant<NoThid, VarTh, CellLockId, ThidArrayRd, PointerLockid> v;
  VORN_ORDERED(stm_tid);
};

struct VarElem {
  Box<stm_variable> v;
  VORN_NODE(VarElem, v);
};
struct CellData {
  Box<stm_cell> c;
  VORN_NODE(CellData, c);
};
struct ElemArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(ElemArrayRd, a, thread_index(t));
};
struct PointerData {  // a->data
  Box<stm_addr> a;
  VORN_NODE(PointerData, a);
};
struct stm_elem {
  std::variant<VarElem, CellData, ElemArrayRd, PointerData> v;
  VORN_ORDERED(stm_elem);
};

struct Null {
  VORN_LEAF(Null);
};
struct VarAddr {
  Box<stm_variable> v;
  VORN_NODE(VarAddr, v);
};
struct Next {
  Box<stm_cell> c;
  VORN_NODE(Next, c);
};
struct FirstLocked {
  Box<stm_mem> m;
  Box<stm_path> p;
  VORN_NODE(FirstLocked, m, p);
};
struct AddrArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(AddrArrayRd, a, thread_index(t));
};
struct Malloc {  // a new cell with data, next address and lock owner
  Box<stm_elem> e;
  Box<stm_addr> a;
  Box<stm_tid> t;
  VORN_NODE(Malloc, e, a, t);
};
struct PointerNext {  // a->next
  Box<stm_addr> a;
  VORN_NODE(PointerNext, a);
};
struct stm_addr {
  std::variant<Null, VarAddr, Next, FirstLocked, AddrArrayRd, Malloc, PointerNext> v;
  VORN_ORDERED(stm_addr);
};

struct Error {
  VORN_LEAF(Error);
};
struct VarCell {
  Box<stm_variable> v;
  VORN_NODE(VarCell, v);
};
struct MkCell {
  Box<stm_elem> e;
  Box<stm_addr> a;
  Box<stm_tid> t;
  VORN_NODE(MkCell, e, a, t);
};
struct CellLock {
  Box<stm_cell> c;
  VORN_NODE(CellLock, c);
};
struct CellUnlock {
  Box<stm_cell> c;
  VORN_NODE(CellUnlock, c);
};
struct CellAt {
  Box<stm_mem> m;
  Box<stm_addr> a;
  VORN_NODE(CellAt, m, a);
};
struct CellArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(CellArrayRd, a, thread_index(t));
};
struct stm_cell {
  std::variant<Error, VarCell, MkCell, CellLock, CellUnlock, CellAt, CellArrayRd> v;
  VORN_ORDERED(stm_cell);
};

struct EmptySet {
  VORN_LEAF(EmptySet);
};
struct VarSet {
  Box<stm_variable> v;
  VORN_NODE(VarSet, v);
};
struct Singl {
  Box<stm_addr> a;
  VORN_NODE(Singl, a);
};
struct Union {
  Box<stm_set> x, y;
  VORN_NODE(Union, x, y);
};
struct Intr {
  Box<stm_set> x, y;
  VORN_NODE(Intr, x, y);
};
struct SetDiff {
  Box<stm_set> x, y;
  VORN_NODE(SetDiff, x, y);
};
struct PathToSet {
  Box<stm_path> p;
  VORN_NODE(PathToSet, p);
};
struct AddrToSet {
  Box<stm_mem> m;
  Box<stm_addr> a;
  VORN_NODE(AddrToSet, m, a);
};
struct SetArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(SetArrayRd, a, thread_index(t));
};
struct stm_set {
  std::variant<EmptySet, VarSet, Singl, Union, Intr, SetDiff, PathToSet, AddrToSet, SetArrayRd> v;
  VORN_ORDERED(stm_set);
};

struct EmptySetTh {
  VORN_LEAF(EmptySetTh);
};
struct VarSetTh {
  Box<stm_variable> v;
  VORN_NODE(VarSetTh, v);
};
struct SinglTh {
  Box<stm_tid> t;
  VORN_NODE(SinglTh, t);
};
struct UnionTh {
  Box<stm_setth> x, y;
  VORN_NODE(UnionTh, x, y);
};
struct IntrTh {
  Box<stm_setth> x, y;
  VORN_NODE(IntrTh, x, y);
};
struct SetDiffTh {
  Box<stm_setth> x, y;
  VORN_NODE(SetDiffTh, x, y);
};
struct SetThArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(SetThArrayRd, a, thread_index(t));
};
struct stm_setth {
  std::variant<EmptySetTh, VarSetTh, SinglTh, UnionTh, IntrTh, SetDiffTh, SetThArrayRd> v;
  VORN_ORDERED(stm_setth);
};

struct EmptySetInt {
  VORN_LEAF(EmptySetInt);
};
struct VarSetInt {
  Box<stm_variable> v;
  VORN_NODE(VarSetInt, v);
};
struct SinglInt {
  Box<stm_integer> i;
  VORN_NODE(SinglInt, i);
};
struct UnionInt {
  Box<stm_setint> x, y;
  VORN_NODE(UnionInt, x, y);
};
struct IntrInt {
  Box<stm_setint> x, y;
  VORN_NODE(IntrInt, x, y);
};
struct SetDiffInt {
  Box<stm_setint> x, y;
  VORN_NODE(SetDiffInt, x, y);
};
struct SetIntArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(SetIntArrayRd, a, thread_index(t));
};
struct stm_setint {
  std::variant<EmptySetInt, VarSetInt, SinglInt, UnionInt, IntrInt, SetDiffInt, SetIntArrayRd> v;
  VORN_ORDERED(stm_setint);
};

struct Epsilon {
  VORN_LEAF(Epsilon);
};
struct VarPath {
  Box<stm_variable> v;
  VORN_NODE(VarPath, v);
};
struct SimplePath {
  Box<stm_addr> a;
  VORN_NODE(SimplePath, a);
};
struct GetPath {
  Box<stm_mem> m;
  Box<stm_addr> from, to;
  VORN_NODE(GetPath, m, from, to);
};
struct PathArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(PathArrayRd, a, thread_index(t));
};
struct stm_path {
  std::variant<Epsilon, VarPath, SimplePath, GetPath, PathArrayRd> v;
  VORN_ORDERED(stm_path);
};

struct VarMem {
  Box<stm_variable> v;
  VORN_NODE(VarMem, v);
};
struct Update {
  Box<stm_mem> m;
  Box<stm_addr> a;
  Box<stm_cell> c;
  VORN_NODE(Update, m, a, c);
};
struct MemArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(MemArrayRd, a, thread_index(t));
};
struct stm_mem {
  std::variant<VarMem, Update, MemArrayRd> v;
  VORN_ORDERED(stm_mem);
};

struct IntVal {
  int n;
  VORN_NODE(IntVal, n);
};
struct VarInt {
  Box<stm_variable> v;
  VORN_NODE(VarInt, v);
};
struct IntNeg {
  Box<stm_integer> i;
  VORN_NODE(IntNeg, i);
};
struct IntAdd {
  Box<stm_integer> x, y;
  VORN_NODE(IntAdd, x, y);
};
struct IntSub {
  Box<stm_integer> x, y;
  VORN_NODE(IntSub, x, y);
};
struct IntMul {
  Box<stm_integer> x, y;
  VORN_NODE(IntMul, x, y);
};
struct IntDiv {
  Box<stm_integer> x, y;
  VORN_NODE(IntDiv, x, y);
};
struct IntArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(IntArrayRd, a, thread_index(t));
};
struct IntSetMin {
  Box<stm_setint> s;
  VORN_NODE(IntSetMin, s);
};
struct IntSetMax {
  Box<stm_setint> s;
  VORN_NODE(IntSetMax, s);
};
struct stm_integer {
  std::variant<IntVal, VarInt, IntNeg, IntAdd, IntSub, IntMul, IntDiv, IntArrayRd, IntSetMin,
               IntSetMax>
      v;
  VORN_ORDERED(stm_integer);
};

// Arrays indexed by thread identifiers.
struct VarArray {
  Box<stm_variable> v;
  VORN_NODE(VarArray, v);
};
struct ArrayUp {  // the array updated at a thread with a value
  Box<stm_arrays> a;
  Box<stm_tid> t;
  Box<stm_expr> e;
  VORN_NODE(ArrayUp, a, thread_index(t), e);
};
struct stm_arrays {
  std::variant<VarArray, ArrayUp> v;
  VORN_ORDERED(stm_arrays);
};

// A term of any sort. VarT holds a bare variable: one of sort bool or
// unknown, or a name whose sort the parser has not settled yet.
struct VarT {
  Box<stm_variable> v;
  VORN_NODE(VarT, v);
};
struct SetT {
  Box<stm_set> s;
  VORN_NODE(SetT, s);
};
struct ElemT {
  Box<stm_elem> e;
  VORN_NODE(ElemT, e);
};
struct TidT {
  Box<stm_tid> t;
  VORN_NODE(TidT, t);
};
struct AddrT {
  Box<stm_addr> a;
  VORN_NODE(AddrT, a);
};
struct CellT {
  Box<stm_cell> c;
  VORN_NODE(CellT, c);
};
struct SetThT {
  Box<stm_setth> s;
  VORN_NODE(SetThT, s);
};
struct SetIntT {
  Box<stm_setint> s;
  VORN_NODE(SetIntT, s);
};
struct PathT {
  Box<stm_path> p;
  VORN_NODE(PathT, p);
};
struct MemT {
  Box<stm_mem> m;
  VORN_NODE(MemT, m);
};
struct IntT {
  Box<stm_integer> i;
  VORN_NODE(IntT, i);
};
struct ArrayT {
  Box<stm_arrays> a;
  VORN_NODE(ArrayT, a);
};
struct stm_term {
  std::variant<VarT, SetT, ElemT, TidT, AddrT, CellT, SetThT, SetIntT, PathT, MemT, IntT, ArrayT> v;
  VORN_ORDERED(stm_term);
};

struct stm_eq {
  stm_term left, right;
  VORN_NODE(stm_eq, left, right);
};
struct stm_diseq {
  stm_term left, right;
  VORN_NODE(stm_diseq, left, right);
};

// The right-hand side of an assignment.
struct Term {
  Box<stm_term> t;
  VORN_NODE(Term, t);
};
struct Formula {
  Box<stm_boolean> f;
  VORN_NODE(Formula, f);
};
struct stm_expr {
  std::variant<Term, Formula> v;
  VORN_ORDERED(stm_expr);
};

// ---------------------------------------------------------------------------
// Atoms and conditions

struct Append {
  Box<stm_path> p, q, r;
  VORN_NODE(Append, p, q, r);
};
struct Reach {
  Box<stm_mem> m;
  Box<stm_addr> a, b;
  Box<stm_path> p;
  VORN_NODE(Reach, m, a, b, p);
};
struct In {
  Box<stm_addr> a;
  Box<stm_set> s;
  VORN_NODE(In, a, s);
};
struct SubsetEq {
  Box<stm_set> x, y;
  VORN_NODE(SubsetEq, x, y);
};
struct InTh {
  Box<stm_tid> t;
  Box<stm_setth> s;
  VORN_NODE(InTh, t, s);
};
struct SubsetEqTh {
  Box<stm_setth> x, y;
  VORN_NODE(SubsetEqTh, x, y);
};
struct InInt {
  Box<stm_integer> i;
  Box<stm_setint> s;
  VORN_NODE(InInt, i, s);
};
struct SubsetEqInt {
  Box<stm_setint> x, y;
  VORN_NODE(SubsetEqInt, x, y);
};
struct Less {
  Box<stm_integer> x, y;
  VORN_NODE(Less, x, y);
};
struct Greater {
  Box<stm_integer> x, y;
  VORN_NODE(Greater, x, y);
};
struct LessEq {
  Box<stm_integer> x, y;
  VORN_NODE(LessEq, x, y);
};
struct GreaterEq {
  Box<stm_integer> x, y;
  VORN_NODE(GreaterEq, x, y);
};
struct LessTid {
  Box<stm_tid> x, y;
  VORN_NODE(LessTid, x, y);
};
struct Eq {
  Box<stm_eq> e;
  VORN_NODE(Eq, e);
};
struct InEq {
  Box<stm_diseq> d;
  VORN_NODE(InEq, d);
};
struct BoolVar {
  Box<stm_variable> v;
  VORN_NODE(BoolVar, v);
};
struct BoolArrayRd {
  Box<stm_arrays> a;
  Box<stm_tid> t;
  VORN_NODE(BoolArrayRd, a, thread_index(t));
};
struct stm_literal {
  std::variant<Append, Reach, In, SubsetEq, InTh, SubsetEqTh, InInt, SubsetEqInt, Less, Greater,
               LessEq, GreaterEq, LessTid, Eq, InEq, BoolVar, BoolArrayRd>
      v;
  VORN_ORDERED(stm_literal);
};

using True = Connectives::True<stm_boolean>;
using False = Connectives::False<stm_boolean>;
using Literal = Connectives::Literal<stm_literal>;
using And = Connectives::And<stm_boolean>;
using Or = Connectives::Or<stm_boolean>;
using Not = Connectives::Not<stm_boolean>;
using Implies = Connectives::Implies<stm_boolean>;
using Iff = Connectives::Iff<stm_boolean>;
struct stm_boolean {
  std::variant<True, False, Literal, And, Or, Not, Implies, Iff> v;
  VORN_ORDERED(stm_boolean);
};

// ---------------------------------------------------------------------------
// Lock commands: lock or unlock the cell stored in the heap at an address.

struct Lock {
  Box<stm_addr> a;
  VORN_ORDERED(Lock);
};
struct Unlock {
  Box<stm_addr> a;
  VORN_ORDERED(Unlock);
};
struct unit_cmd {
  std::variant<Lock, Unlock> v;
  VORN_ORDERED(unit_cmd);
};

enum class unit_op { LockOp, UnlockOp };

// ---------------------------------------------------------------------------
// Statements

// The position record of a main statement. Only next_pos is ever changed
// after the statement is built (by the parser, while it closes an if, a while
// or a choice).
struct st_info {
  int pos = 0;                      // main statements are numbered from 1
  int next_pos = 0;                 // reached after the statement
  int else_pos = 0;                 // reached when an if or while condition is false
  std::vector<int> choice_targets;  // first positions of a choice's alternatives
  VORN_ORDERED(st_info);
};

// A shared handle to one st_info record; copies of the handle (and of the
// statements holding it) see the same record. Compared by the record's
// value.
class info_ref {
 public:
  explicit info_ref(st_info i) : p_(std::make_shared<st_info>(std::move(i))) {}
  st_info& operator*() const { return *p_; }
  st_info* operator->() const { return p_.get(); }
  // Both handles name the same record.
  bool same(const info_ref& o) const { return p_ == o.p_; }

  friend bool operator==(const info_ref& a, const info_ref& b) {
    return a.p_ == b.p_ || *a.p_ == *b.p_;
  }
  friend std::strong_ordering operator<=>(const info_ref& a, const info_ref& b) {
    if (a.p_ == b.p_) return std::strong_ordering::equal;
    return *a.p_ <=> *b.p_;
  }

 private:
  std::shared_ptr<st_info> p_;
};

// A new record {pos, next_pos, else_pos, choice_targets} behind a handle.
info_ref new_info(int pos, int next_pos, int else_pos, std::vector<int> choice_targets = {});

struct statement;
// Ghost code running together with a statement: as built by the parser, a
// StSeq of ghost statements.
using ghost_code = std::optional<Box<statement>>;
using info_opt = std::optional<info_ref>;

struct StSkip {
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StSkip);
};
struct StAssert {
  Box<stm_boolean> cond;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StAssert);
};
struct StAwait {
  Box<stm_boolean> cond;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StAwait);
};
struct StNonCritical {
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StNonCritical);
};
struct StCritical {
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StCritical);
};
struct StIf {
  Box<stm_boolean> cond;
  Box<statement> then_part;
  std::optional<Box<statement>> else_part;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StIf);
};
struct StWhile {
  Box<stm_boolean> cond;
  Box<statement> body;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StWhile);
};
struct StChoice {
  std::vector<Box<statement>> alternatives;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StChoice);
};
struct StAssign {
  Box<stm_term> target;
  Box<stm_expr> value;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StAssign);
};
struct StUnit {
  unit_cmd cmd;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StUnit);
};
struct StAtomic {
  std::vector<Box<statement>> body;
  ghost_code ghost;
  info_opt info;
  VORN_ORDERED(StAtomic);
};
struct StSeq {
  std::vector<Box<statement>> sts;
  VORN_ORDERED(StSeq);
};
struct statement {
  std::variant<StSkip, StAssert, StAwait, StNonCritical, StCritical, StIf, StWhile, StChoice,
               StAssign, StUnit, StAtomic, StSeq>
      v;
  VORN_ORDERED(statement);
};

// The executing thread, "me" of sort tid, global, Normal.
inline const stm_tid me{
    VarTh{stm_variable{"me", Expression::sort::Thid, std::nullopt, Expression::kind::Normal}}};

// ---------------------------------------------------------------------------
// Exceptions

// A cast met a term of another sort.
VORN_EXCEPTION(Invalid_argument, "Statement.Invalid_argument");
// A program term has no counterpart in the formula language; carries its text.
VORN_EXCEPTION(Not_supported_conversion, "Statement.Not_supported_conversion");
// A position was asked of an empty sequence.
VORN_EXCEPTION(Empty_sequence, "Statement.Empty_sequence");
// A statement has no position record.
VORN_EXCEPTION(Statement_info_unavailable, "Statement.Statement_info_unavailable");

// ---------------------------------------------------------------------------
// Concrete text (statement_print.cpp). With the procedure flag set a variable
// owned by a procedure prints as "proc::name"; otherwise as its name. No
// parentheses are added.

// "proc::name".
std::string localize_var_id(const std::string& name, const std::string& proc);
// localize_var_id for a given procedure (an empty one counts as none, as in
// the formula language); the bare name otherwise.
std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc);

std::string variable_to_str(bool proc, const stm_variable& v);
std::string tid_to_str(bool proc, const stm_tid& t);
std::string elem_to_str(bool proc, const stm_elem& e);
std::string addr_to_str(bool proc, const stm_addr& a);
std::string cell_to_str(bool proc, const stm_cell& c);
std::string set_to_str(bool proc, const stm_set& s);
std::string setth_to_str(bool proc, const stm_setth& s);
std::string setint_to_str(bool proc, const stm_setint& s);
std::string path_to_str(bool proc, const stm_path& p);
std::string mem_to_str(bool proc, const stm_mem& m);
std::string integer_to_str(bool proc, const stm_integer& i);
std::string arrays_to_str(bool proc, const stm_arrays& a);
std::string literal_to_str(bool proc, const stm_literal& l);
std::string eq_to_str(bool proc, const stm_eq& e);
std::string diseq_to_str(bool proc, const stm_diseq& d);
std::string term_to_str_aux(bool proc, const stm_term& t);
std::string boolean_to_str_aux(bool proc, const stm_boolean& b);
std::string expr_to_str_aux(bool proc, const stm_expr& e);

// The printers above with the flag set.
std::string term_to_str(const stm_term& t);
std::string boolean_to_str(const stm_boolean& b);
std::string expr_to_str(const stm_expr& e);
// boolean_to_str_aux with the flag clear.
std::string boolean_to_simp_str(const stm_boolean& b);

// The address (flag clear) followed by "->lock" or "->unlock".
std::string unit_cmd_to_str(const unit_cmd& c);

// The listing of a statement at indentation level n (one TAB per level),
// each main statement prefixed by its position and ":".
std::string statement_to_str(int n, const statement& s);
// One listing line: the indentation, the text and "\n", then the ghost text
// framed by "+-------" lines when it is not empty.
std::string pad(int n, const std::string& text, const std::string& ghost);

// ---------------------------------------------------------------------------
// Builders (statement.cpp)

// True for the empty list, else the left-nested And of the elements.
stm_boolean conj_list(const std::vector<stm_boolean>& bs);
unit_op get_unit_op(const unit_cmd& c);

// ---------------------------------------------------------------------------
// Casts and conversions into the formula language (statement_convert.cpp)

// Each prints its message box and raises Invalid_argument on a term of
// another sort.
stm_integer term_to_integer(const stm_term& t);
stm_set term_to_set(const stm_term& t);
stm_setth term_to_setth(const stm_term& t);
stm_setint term_to_setint(const stm_term& t);

// A variable becomes the unprimed formula variable without thread parameter;
// x->data, x->next and x->lockid read the cell at x in the heap. Malloc, and
// a thread-indexed read whose index cannot be a thread parameter, raise
// Not_supported_conversion.
Expression::variable variable_to_expr_var(const stm_variable& v);
// A thread in the place of a thread parameter (array index, LessTid).
Expression::tid tid_to_expr_th(const stm_tid& t);
Expression::tid tid_to_expr_tid(const stm_tid& t);
Expression::elem elem_to_expr_elem(const stm_elem& e);
Expression::addr addr_to_expr_addr(const stm_addr& a);
Expression::cell cell_to_expr_cell(const stm_cell& c);
Expression::set set_to_expr_set(const stm_set& s);
Expression::setth setth_to_expr_setth(const stm_setth& s);
Expression::setint setint_to_expr_setint(const stm_setint& s);
Expression::path path_to_expr_path(const stm_path& p);
Expression::mem mem_to_expr_mem(const stm_mem& m);
Expression::integer integer_to_expr_integer(const stm_integer& i);
Expression::arrays array_to_expr_array(const stm_arrays& a);
Expression::eq eq_to_expr_eq(const stm_eq& e);
Expression::diseq diseq_to_expr_diseq(const stm_diseq& d);
Expression::term term_to_expr_term(const stm_term& t);
Expression::expr expr_to_expr_expr(const stm_expr& e);
Expression::literal literal_to_expr_literal(const stm_literal& l);
Expression::formula boolean_to_expr_formula(const stm_boolean& b);

// The converted address that a lock or unlock touches.
Expression::addr addr_used_in_unit_op(const unit_cmd& c);

// The variable (id, sort, proc, kind) as a term of its sort: VarT for bool,
// unknown and setElem (which has no program term). Note the argument order.
stm_term construct_var_from_sort(const std::string& id, const std::optional<std::string>& proc,
                                 Expression::sort s, Expression::kind k);

// The distinct variables of kind k in e, each as the term of its occurrence
// (VarT for a bare or boolean variable), in ascending structural order. The
// index thread of a thread-indexed read is not searched.
std::vector<stm_term> var_kind(Expression::kind k, const stm_expr& e);

// ---------------------------------------------------------------------------
// Positions (statement_convert.cpp). A statement's own record is its info
// field; a StSeq's is its last statement's.

// The own record; prints its box and raises Statement_info_unavailable when
// there is none (VornLib::Empty_list for an empty StSeq).
info_ref get_st_info(const statement& s);
int get_st_pos(const statement& s);
int get_st_next_pos(const statement& s);
int get_st_else_pos(const statement& s);
// The same fields, or -1 without a record.
int get_forced_st_pos(const statement& s);
int get_forced_st_next_pos(const statement& s);
int get_forced_st_else_pos(const statement& s);
// The record of the statement that ends s: an if's else part (else its then
// part), a while's body, a sequence's last statement, recursively; any other
// kind's own record. Empty_sequence for an empty sequence.
info_ref get_last_st_info(const statement& s);
int get_last_st_pos(const statement& s);
// The position of the first statement (Empty_sequence for an empty sequence).
int get_fst_st_pos(const statement& s);

// One formula per way the thread th can take s: its guard (with th on the
// guard's local variables), its program-counter atom when it has a position
// record, the conditions of its ghost code, and for a lock, an unlock or an
// assignment of a locked or unlocked cell the lock owner it requires. The
// conditions inside the branches of an if, a while, a choice and an atomic
// block play no part. A sequence (such as ghost code, which runs whole in its
// statement's step) is one way: the conditions of its statements, taken
// without positions, a statement with several ways giving their disjunction.
std::vector<Expression::formula> enabling_condition(const std::optional<Expression::tid>& th,
                                                    const statement& s);

}  // namespace Statement
