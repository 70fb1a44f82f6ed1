/*
 * Checks how initial values, assignments and counter changes become formulas that relate one state
 * to the next, where a prime marks the value after the step. An assignment yields a pair: the
 * terms it modifies, and the relation between old and new values. Assignments are tested in two
 * forms: one writes an owned variable at its thread, as p::x(k), the other updates a whole array
 * at position k. Many cases compare printed text, and some also compare the built tree. Failure
 * cases check the exception and the message on standard error.
 */
#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace nfx;

namespace {

// The owner given to local variables. An owned x prints as p::x, and as p::x(k) once a thread is
// attached.
const std::string P = "p";
const E::tid k = th("k");

std::string terms_str(const std::vector<E::term>& ts) {
  // No terms give "[]", and two give "[a; b]": the separator is put before each term but the
  // first.
  std::string r = "[";
  for (std::size_t i = 0; i < ts.size(); ++i) r += (i ? "; " : "") + E::term_to_str(ts[i]);
  return r + "]";
}

// "[modified] relation".
std::string assign_str(const E::assignment& a) {
  return terms_str(a.first) + " " + str(a.second);
}

// Local and global variables of the tests.
const E::integer px = ivar("x", P), gx = ivar("x"), g = ivar("g");
// The same name b stands for a global and for an owned variable, so the owner alone decides
// whether a thread is attached.
const E::term bool_b = E::term{E::VarT{var("b", E::sort::Bool)}};
const E::term bool_pb = E::term{E::VarT{var("b", E::sort::Bool, P)}};
const E::term bool_pc = E::term{E::VarT{var("c", E::sort::Bool, P)}};
// The owned cell here and bool_pc above share the name p::c and differ only in sort.
const E::cell c = cvar("c"), pc = cvar("c", P);
const E::elem d = evar("d"), pd = evar("d", P);
const E::addr null{E::Null{}};
// Built without a thread. The expected texts show p::y(k), so the thread must be added while the
// relation is constructed.
const E::formula py_lt_3 = lit(less(ivar("y", P), ival(3)));
const E::tid local_t{E::VarTh{var("t", E::sort::Thid, P)}};

// ---------------------------------------------------------------------------
// Initial values

TEST(AssignVar, Table) {
  // Fills the entry in field order: sort, initial value, thread parameter, kind. The variable's
  // name and owner are not in it and go to assign_var separately.
  auto entry = [](E::sort s, std::optional<E::expr> init, OptTid t = {}) {
    return E::var_entry{s, std::move(init), std::move(t), E::kind::Normal};
  };
  // A variable with no initial value puts no constraint on the first state, so the list is empty,
  // not a list holding "true".
  EXPECT_EQ(E::assign_var(P, "x", entry(E::sort::Int, std::nullopt)), std::vector<E::formula>{});
  EXPECT_EQ(list_to_str(E::assign_var(P, "x", entry(E::sort::Int, ex(it(ival(0)))))), "[p::x = 0]");
  EXPECT_EQ(E::assign_var(P, "x", entry(E::sort::Int, ex(it(ival(0))))),
            (std::vector<E::formula>{E::eq_int(px, ival(0))}));
  EXPECT_EQ(list_to_str(E::assign_var(std::nullopt, "x", entry(E::sort::Int, ex(it(ival(0)))))),
            "[x = 0]");
  // The entry's own thread becomes the parameter of the variable on the left, which gives me(k)
  // and not me.
  EXPECT_EQ(list_to_str(E::assign_var(std::nullopt, "me", entry(E::sort::Thid, ex(tt(k)), k))),
            "[me(k) = k]");
  // An initial value that is a formula is returned as the constraint itself. The variable's name
  // plays no part: b starts with q and the result is just q, with no equation for b.
  EXPECT_EQ(list_to_str(E::assign_var(P, "b", entry(E::sort::Bool, ex(b("q"))))), "[q]");
  // The same holds for an integer: x may start from a condition such as p::x >= 1, which allows
  // many first values instead of fixing one.
  const E::formula cond = lit(greatereq(ivar("x", P), ival(1)));
  EXPECT_EQ(E::assign_var(P, "x", entry(E::sort::Int, ex(cond))), (std::vector<E::formula>{cond}));
}

// ---------------------------------------------------------------------------
// Assignment relations

TEST(PresThParam, OnlyOwnedVariablesTakeTheThread) {
  EXPECT_EQ(E::pres_th_param(it(px), k), k);
  EXPECT_EQ(E::pres_th_param(it(gx), k), std::nullopt);
  // An empty owner string counts as no owner, the same as an absent one.
  EXPECT_EQ(E::pres_th_param(it(ivar("x", std::string())), k), std::nullopt);
  // The owner is looked up inside the field access: the data of p::c belongs to p because the cell
  // does.
  EXPECT_EQ(E::pres_th_param(et(E::elem{E::CellData{pc}}), k), k);
  EXPECT_EQ(E::pres_th_param(at(null), k), std::nullopt);
}

// One row for both assignment tables: the target, the thread that runs the assignment, the value,
// and the expected text in the form made by assign_str.
struct AssignCase {
  const char* name;
  E::term t;
  OptTid th;
  E::expr e;
  const char* text;
};

// Found by the test library through the argument's type, so a parameter is shown as an assignment
// and not as raw bytes.
void PrintTo(const AssignCase& c, std::ostream* os) {
  *os << E::term_to_str(c.t) << " := " << E::expr_to_str(c.e);
}

class TermEqTable : public testing::TestWithParam<AssignCase> {};

TEST_P(TermEqTable, ModifiedAndRelation) {
  const AssignCase& c = GetParam();
  // An accepted assignment must also be silent. The capture is ended before the checks, since only
  // one capture of standard error may be active at a time.
  testing::internal::CaptureStderr();
  const std::string got = assign_str(E::construct_term_eq(c.t, c.th, c.e));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got, c.text);
}

// The heap is itself a variable that a step can change, so a write through a pointer is an
// assignment to the whole heap.
const E::mem heap = E::heap;
const E::addr a = advar("a"), pn = advar("n", P);

// With a thread given, owned variables on both sides take it and globals do not: p::x := p::x + 1
// run by k gives p::x(k)' = p::x(k) + 1. A parameter already present, such as j, is replaced by k.
// A lock rebuilds the target cell from its own data and next with k as lock id, or # when there is
// no thread, and reports only the lock id as modified. In LockLocalCell the fields come from the
// target p::c, although the locked cell is e. Unlock gets no such expansion. A boolean uses <->
// for a formula and = for a term.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermEqTable,
    testing::Values(
        AssignCase{"LocalInt", it(px), k, ex(it(add(px, ival(1)))),
                   "[p::x] p::x(k)' = p::x(k) + 1"},
        AssignCase{"GlobalInt", it(gx), k, ex(it(add(gx, ival(1)))), "[x] x' = x + 1"},
        AssignCase{"LocalIntNoThread", it(px), std::nullopt, ex(it(add(px, g))),
                   "[p::x] p::x' = p::x + g"},
        AssignCase{"AlreadyParametrised", it(ivar("x", P, th("j"), true)), k, ex(it(ival(0))),
                   "[p::x] p::x(k)' = 0"},
        AssignCase{"BoolFromFormula", bool_b, k, ex(lit(less(gx, ival(3)))), "[b] b' <-> x < 3"},
        AssignCase{"LocalBoolFromFormula", bool_pb, k, ex(py_lt_3),
                   "[p::b] p::b(k)' <-> p::y(k) < 3"},
        AssignCase{"LocalBoolFromTerm", bool_pb, k, ex(bool_pc), "[p::b] p::b(k)' = p::c(k)"},
        AssignCase{"CellData", et(E::elem{E::CellData{c}}), k, ex(et(pd)),
                   "[c.data] c'.data = p::d(k)"},
        AssignCase{"CellNext", at(E::addr{E::Next{c}}), std::nullopt, ex(at(null)),
                   "[c.next] c'.next = null"},
        AssignCase{"CellLockId", tt(E::tid{E::CellLockId{c}}), k, ex(tt(k)),
                   "[c.lockid] c'.lockid = k"},
        AssignCase{"LockGlobalCell", ct(c), k, ex(ct(E::cell{E::CellLock{c}})),
                   "[c.lockid] c' = mkcell(c.data,c.next,k)"},
        AssignCase{"LockGlobalCellNoThread", ct(c), std::nullopt, ex(ct(E::cell{E::CellLock{c}})),
                   "[c.lockid] c' = mkcell(c.data,c.next,#)"},
        AssignCase{"LockLocalCell", ct(pc), k, ex(ct(E::cell{E::CellLock{cvar("e")}})),
                   "[p::c.lockid] p::c(k)' = mkcell(p::c(k).data,p::c(k).next,k)"},
        AssignCase{"UnlockIsPlainAssignment", ct(c), k, ex(ct(E::cell{E::CellUnlock{c}})),
                   "[c] c' = c.unlock"},
        AssignCase{"HeapUpdate", E::term{E::MemT{heap}}, k,
                   ex(E::term{E::MemT{E::mem{E::Update{heap, pn, pc}}}}),
                   "[heap] heap' = upd(heap,p::n(k),p::c(k))"},
        AssignCase{"LocalPointerFollowsHeap", at(pn), k,
                   ex(at(E::addr{E::Next{E::cell{E::CellAt{heap, pn}}}})),
                   "[p::n] p::n(k)' = rd(heap,p::n(k)).next"},
        AssignCase{"Set", E::term{E::SetT{E::set{E::VarSet{var("r", E::sort::Set)}}}}, k,
                   ex(E::term{E::SetT{E::set{
                       E::Union{E::set{E::VarSet{var("r", E::sort::Set)}}, E::set{E::Singl{a}}}}}}),
                   "[r] r' = r Union { a }"},
        AssignCase{"Array", E::term{E::ArrayT{avar("arr")}}, k,
                   ex(E::term{E::ArrayT{E::arrays{E::ArrayUp{avar("arr"), k, ex(it(ival(1)))}}}}),
                   "[arr] arr' = arr{k<-1}"},
        AssignCase{"Thread", tt(E::tid{E::VarTh{var("t", E::sort::Thid, P)}}), k, ex(tt(k)),
                   "[p::t] p::t(k)' = k"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row for a refused assignment; box holds the body of the expected message, without the heading
// and the blank lines that the test adds around it.
struct FailCase {
  const char* name;
  E::term t;
  E::expr e;
  const char* box;
};

void PrintTo(const FailCase& c, std::ostream* os) {
  *os << E::term_to_str(c.t) << " := " << E::expr_to_str(c.e);
}

class TermEqFailures : public testing::TestWithParam<FailCase> {};

TEST_P(TermEqFailures, BoxThenException) {
  const FailCase& c = GetParam();
  // The refusal must not depend on the thread, so each row runs once without one and once with k.
  for (const OptTid& t : {OptTid{}, OptTid{k}}) {
    testing::internal::CaptureStderr();
    try {
      E::construct_term_eq(c.t, t, c.e);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "accepted";
    } catch (const E::Incompatible_assignment& x) {
      // The exception carries the term and expression that were passed in, so a caller can report
      // them.
      EXPECT_EQ(x.t(), c.t);
      EXPECT_EQ(x.e(), c.e);
    }
    // Read after the catch, so the capture ends whether or not the call threw, and the next round
    // can start a new one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("\n**** Unexpected assignment ****\n\n") + c.box + "\n\n");
  }
}

// The refused targets are values or results and not variables: null, 3, a union, an array read, a
// field of a cell read from the heap, a first locked address. A neighbouring form can be accepted:
// c.data may be assigned while rd(heap,a).data may not, and a whole array may be assigned while
// arr(k) may not. The last two rows have valid targets but pair a formula with a target that is
// not boolean, and the message then says "formula expression".
INSTANTIATE_TEST_SUITE_P(
    Cases, TermEqFailures,
    testing::Values(
        FailCase{"Null", at(null), ex(at(a)),
                 "When construction transition relation for assignment between term \"null\" "
                 "and expression \"a\"."},
        FailCase{"Constant", it(ival(3)), ex(it(gx)),
                 "When construction transition relation for assignment between term \"3\" and "
                 "expression \"x\"."},
        FailCase{"SetUnion",
                 E::term{E::SetT{E::set{E::Union{E::set{E::EmptySet{}}, E::set{E::EmptySet{}}}}}},
                 ex(E::term{E::SetT{E::set{E::EmptySet{}}}}),
                 "When construction transition relation for assignment between term \"EmptySet "
                 "Union EmptySet\" and expression \"EmptySet\"."},
        FailCase{"ArrayRead", it(E::integer{E::IntArrayRd{avar("arr"), k}}), ex(it(ival(1))),
                 "When construction transition relation for assignment between term \"arr(k)\" "
                 "and expression \"1\"."},
        FailCase{"FieldOfHeapCell", et(E::elem{E::CellData{E::cell{E::CellAt{heap, a}}}}),
                 ex(et(d)),
                 "When construction transition relation for assignment between term "
                 "\"rd(heap,a).data\" and expression \"d\"."},
        FailCase{"FirstLocked", at(E::addr{E::FirstLocked{heap, E::path{E::Epsilon{}}}}),
                 ex(at(null)),
                 "When construction transition relation for assignment between term "
                 "\"firstlocked(heap,epsilon)\" and expression \"null\"."},
        FailCase{"FormulaToInt", it(gx), ex(b("q")),
                 "When construction transition relation for assignment between term \"x\" and "
                 "formula expression \"q\"."},
        FailCase{"FormulaToCell", ct(c), ex(T()),
                 "When construction transition relation for assignment between term \"c\" and "
                 "formula expression \"true\"."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConstructPresTerm, Table) {
  // States that a term keeps its value through a step: the same term stands on both sides, primed
  // on the left only. The thread is attached to both sides by the same rule as in assignments.
  EXPECT_EQ(str(E::construct_pres_term(it(px), k)), "p::x(k)' = p::x(k)");
  EXPECT_EQ(str(E::construct_pres_term(it(gx), k)), "x' = x");
  EXPECT_EQ(str(E::construct_pres_term(it(px), std::nullopt)), "p::x' = p::x");
  // A boolean is kept with <->, the form that formula values get, and not with the = used for
  // assignment from a boolean term.
  EXPECT_EQ(str(E::construct_pres_term(bool_b, k)), "b' <-> b");
  EXPECT_EQ(str(E::construct_pres_term(bool_pb, k)), "p::b(k)' <-> p::b(k)");
  EXPECT_EQ(str(E::construct_pres_term(et(E::elem{E::CellData{pc}}), k)),
            "p::c(k)'.data = p::c(k).data");
  EXPECT_EQ(str(E::construct_pres_term(E::term{E::MemT{heap}}, std::nullopt)), "heap' = heap");
  // Compares the tree too, since equal text alone does not prove that the same formula was built.
  EXPECT_EQ(E::construct_pres_term(it(gx), std::nullopt), E::eq_int(E::prime_int(gx), gx));
  testing::internal::CaptureStderr();
  // A term that cannot be assigned cannot be kept either: null fails with the same exception and
  // heading as in the assignment table.
  EXPECT_THROW(E::construct_pres_term(at(null), k), E::Incompatible_assignment);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected assignment"),
            std::string::npos);
}

// The same kind of rows as TermEqTable, with owned variables seen as arrays indexed by thread. A
// step by k then changes one position, and the relation also says that the other positions keep
// their values.
class TermEqAsArrayTable : public testing::TestWithParam<AssignCase> {};

TEST_P(TermEqAsArrayTable, ModifiedAndRelation) {
  const AssignCase& c = GetParam();
  EXPECT_EQ(assign_str(E::construct_term_eq_as_array(c.t, c.th, c.e)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermEqAsArrayTable,
    testing::Values(
        AssignCase{"GlobalAsPlain", it(gx), k, ex(it(add(gx, ival(1)))), "[x] x' = x + 1"},
        AssignCase{"GlobalLock", ct(c), k, ex(ct(E::cell{E::CellLock{c}})),
                   "[c.lockid] c' = mkcell(c.data,c.next,k)"},
        AssignCase{"LocalInt", it(px), k, ex(it(add(px, g))),
                   "[p::x] p::x' = p::x{k<-p::x(k) + g}"},
        AssignCase{"LocalBoolFormula", bool_pb, k, ex(py_lt_3),
                   "[p::b] p::b' = p::b{k<-p::y(k) < 3}"},
        AssignCase{"CellDataGlobalValue", et(E::elem{E::CellData{pc}}), k, ex(et(d)),
                   "[p::c] p::c' = p::c{k<-mkcell(d,p::c(k).next,p::c(k).lockid)}"},
        AssignCase{"CellDataLocalValue", et(E::elem{E::CellData{pc}}), k, ex(et(pd)),
                   "[p::c] p::c' = p::c{k<-mkcell(p::d(k),p::c(k).next,p::c(k).lockid)}"},
        AssignCase{"CellLockId", tt(E::tid{E::CellLockId{pc}}), k, ex(tt(local_t)),
                   "[p::c] p::c' = p::c{k<-mkcell(p::c(k).data,p::c(k).next,p::t(k))}"},
        AssignCase{"CellNext", at(E::addr{E::Next{pc}}), k, ex(at(pn)),
                   "[p::c] p::c' = p::c{k<-mkcell(p::c(k).data,p::n(k),p::c(k).lockid)}"},
        AssignCase{"LockLocalCell", ct(pc), k, ex(ct(E::cell{E::CellLock{pc}})),
                   "[p::c] p::c' = p::c{k<-mkcell(p::c(k).data,p::c(k).next,k)}"},
        AssignCase{"LockOtherCell", ct(pc), th("j"), ex(ct(E::cell{E::CellLock{c}})),
                   "[p::c] p::c' = p::c{j<-mkcell(c.data,c.next,j)}"},
        AssignCase{"LocalCellFromHeap", ct(pc), k, ex(ct(E::cell{E::CellAt{heap, pn}})),
                   "[p::c] p::c' = p::c{k<-rd(heap,p::n(k))}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConstructTermEqAsArray, Structure) {
  const auto [modified, rel] =
      E::construct_term_eq_as_array(et(E::elem{E::CellData{pc}}), k, ex(et(d)));
  // The array keeps the name, sort and owner of the cell variable but has no thread, which has
  // moved into the index. The primed array differs only in its last flag.
  const E::arrays arr{E::VarArray{var("c", E::sort::Cell, P)}};
  const E::arrays arr_primed{E::VarArray{var("c", E::sort::Cell, P, {}, true)}};
  // The old cell at position k, which supplies the two fields that the assignment leaves alone.
  const E::cell r{E::CellArrayRd{arr, k}};
  EXPECT_EQ(modified, (std::vector<E::term>{E::term{E::ArrayT{arr}}}));
  EXPECT_EQ(
      rel, E::eq_array(
               arr_primed,
               E::arrays{E::ArrayUp{
                   arr, k,
                   ex(ct(E::cell{E::MkCell{d, E::addr{E::Next{r}}, E::tid{E::CellLockId{r}}}}))}}));
}

TEST(ConstructTermEqAsArray, LocalWithoutThreadFails) {
  testing::internal::CaptureStderr();
  // The plain form accepts a local variable without a thread and gives p::x' = p::x + g. The array
  // form cannot, because no index says which position changes.
  EXPECT_THROW(E::construct_term_eq_as_array(it(px), std::nullopt, ex(it(add(px, ival(1))))),
               E::Invalid_argument);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n**** Invalid argument ****\n\nWhen trying to construct a local array assignment "
            "for term \"p::x\" with expression \"p::x + 1\", no thread identifier to denote the "
            "array position to be modified was provided.\n\n");
}

TEST(ConstructTermEqAsArray, OtherFailures) {
  // A global term that cannot be assigned fails as a plain assignment.
  testing::internal::CaptureStderr();
  // null has no owner, so it takes the plain path and fails with that path's exception, even
  // though a thread is given.
  EXPECT_THROW(E::construct_term_eq_as_array(at(null), k, ex(at(a))), E::Incompatible_assignment);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("**** Unexpected assignment ****"),
            std::string::npos);
  // A locked local cell is no variable that an array can stand for.
  testing::internal::CaptureStderr();
  EXPECT_THROW(E::construct_term_eq_as_array(ct(E::cell{E::CellLock{pc}}), k, ex(ct(pc))),
               E::Invalid_argument);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("array_var_from_term"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Counters

TEST(Counters, Names) {
  // The number is appended as it is, with no range check: -1 gives N-1.
  EXPECT_EQ(E::new_num_pos_var_id("N", 12), "N12");
  EXPECT_EQ(E::new_num_pos_var_id("N", -1), "N-1");
  EXPECT_EQ(E::new_label_pos_var_id("N", "crit"), "Ncrit");
  EXPECT_EQ(E::integer_to_str(E::new_num_pos_var("N", 3)), "N3");
  EXPECT_EQ(E::integer_to_str(E::new_label_pos_var("M", "crit")), "Mcrit");
}

TEST(Counters, VariablesAreGlobalUnprimedWithoutThread) {
  // The integer term holds its variable behind a pointer, hence the extra dereference to compare
  // it by value.
  const E::variable v = *std::get<E::VarInt>(E::new_num_pos_var("N", 3).v).v;
  EXPECT_EQ(v,
            E::build_var("N3", E::sort::Int, false, std::nullopt, std::string(), E::kind::Normal));
  EXPECT_TRUE(E::is_global_var(v));
  // This counter has no owner at all, while the one above has an empty owner string. same_var must
  // treat them as one variable, or formulas built through the two functions would speak of
  // different counters.
  const E::variable bare = E::countAbs_var(3);
  EXPECT_EQ(bare,
            E::build_var("N3", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal));
  EXPECT_TRUE(E::same_var(v, bare));
  EXPECT_EQ(E::variable_to_str(bare), "N3");
}

// The counter formulas of a program with three positions: 1 -> 2 -> 3, and
// a loop from 3 back to 1 next to a branch that stays at 3.
TEST(Counters, ThreePositionProgram) {
  EXPECT_EQ(str(E::someone_at(1)), "N1 >= 1");
  EXPECT_EQ(str(E::someone_at(2)), "N2 >= 1");
  EXPECT_EQ(str(E::someone_at(3)), "N3 >= 1");
  EXPECT_EQ(E::someone_at(3), E::greatereq_form(E::new_num_pos_var("N", 3), ival(1)));

  // One thread moves, so the sum is kept: N1 = 2 and N2 = 0 become N1' = 1 and N2' = 1.
  EXPECT_EQ(str(E::build_pos_change(1, 2)), "N1' = N1 - 1 /\\ N2' = N2 + 1");
  EXPECT_EQ(str(E::build_pos_change(2, 3)), "N2' = N2 - 1 /\\ N3' = N3 + 1");
  EXPECT_EQ(str(E::build_pos_change(3, 1)), "N3' = N3 - 1 /\\ N1' = N1 + 1");
  // A move to the same position uses 0 as the amount. With 1, the two parts would demand N3' = N3
  // - 1 and N3' = N3 + 1 at once, and no step could satisfy them.
  EXPECT_EQ(str(E::build_pos_change(3, 3)), "N3' = N3 - 0 /\\ N3' = N3 + 0");

  const E::integer n1 = E::new_num_pos_var("N", 1);
  const E::integer n2 = E::new_num_pos_var("N", 2);
  EXPECT_EQ(E::build_pos_change(1, 2),
            And(E::eq_int(E::prime_int(n1), E::integer{E::IntSub{n1, ival(1)}}),
                E::eq_int(E::prime_int(n2), E::integer{E::IntAdd{n2, ival(1)}})));

  // The guard of one transition: a disjunct of the guard joined to the
  // presence at the statement's position.
  const E::formula guard = E::to_trs(lit(less(ivar("x"), ival(5))));
  // to_trs has turned x < 5 into x + 1 <= 5, which is the same over the integers: 4 gives 5 <= 5
  // and holds, 5 gives 6 <= 5 and fails. The guard has a single disjunct, so one text is expected.
  std::vector<std::string> guards;
  for (const auto& d : E::dnf(guard))
    guards.push_back(str(E::expr_and_removing_true(E::conj_list(d), E::someone_at(2))));
  EXPECT_EQ(guards, (std::vector<std::string>{"x + 1 <= 5 /\\ N2 >= 1"}));
  // A guard that is just true leaves only the presence condition, with no "true /\\" in front.
  EXPECT_EQ(str(E::expr_and_removing_true(T(), E::someone_at(1))), "N1 >= 1");
}

TEST(Counters, Labels) {
  // No labels ask for no presence, so the result is true, the neutral value of a conjunction.
  EXPECT_EQ(E::someone_at_labels({}), T());
  EXPECT_EQ(str(E::someone_at_labels({"a"})), "Na >= 1");
  EXPECT_EQ(str(E::someone_at_labels({"a", "crit"})), "Na >= 1 /\\ Ncrit >= 1");

  struct Case {
    std::vector<std::string> from, to;
    const char* text;
  };
  // Labels only in from lose one, labels only in to gain one, and labels in both are stated as
  // unchanged, in that order of groups. From {x, a, y} to {z, a}: x and y go down, z goes up, a is
  // kept. Shared labels follow the order of from, as the row with b before a shows.
  const std::vector<Case> cases = {
      {{"a", "b"}, {"b", "c"}, "Na' = Na - 1 /\\ Nc' = Nc + 1 /\\ Nb' = Nb"},
      {{}, {}, "true"},
      {{"a"}, {}, "Na' = Na - 1"},
      {{}, {"a", "b"}, "Na' = Na + 1 /\\ Nb' = Nb + 1"},
      {{"b", "a"}, {"a", "b"}, "Nb' = Nb /\\ Na' = Na"},
      {{"x", "a", "y"}, {"z", "a"}, "Nx' = Nx - 1 /\\ Ny' = Ny - 1 /\\ Nz' = Nz + 1 /\\ Na' = Na"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(E::build_label_change(c.from, c.to)), c.text);
}

TEST(Counters, BuildAssign) {
  const E::integer x = ivar("x", std::string("p"), th("k"));
  // Only the left side is primed; the thread is already part of the variable, so none is passed.
  EXPECT_EQ(str(E::build_assign(x, add(x, ival(1)))), "p::x(k)' = p::x(k) + 1");
  EXPECT_EQ(str(E::build_assign(ivar("y"), ival(0))), "y' = 0");
}

TEST(ExprAndRemovingTrue, Table) {
  const E::formula p = b("p"), q = b("q");
  EXPECT_EQ(E::expr_and_removing_true(T(), T()), T());
  EXPECT_EQ(E::expr_and_removing_true(T(), p), p);
  EXPECT_EQ(E::expr_and_removing_true(p, T()), p);
  // Only true is dropped. A false operand stays in the conjunction and is not reduced to false.
  EXPECT_EQ(E::expr_and_removing_true(F(), p), And(F(), p));
  EXPECT_EQ(E::expr_and_removing_true(p, q), And(p, q));
}

// ---------------------------------------------------------------------------
// Numeric check and focus lists

TEST(CheckNumeric, AcceptsTidAndInt) {
  // Thread identifiers count as numeric along with integers, and acceptance prints nothing.
  for (E::sort s : {E::sort::Thid, E::sort::Int}) {
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(
        E::check_numeric("x", E::var_entry{s, std::nullopt, std::nullopt, E::kind::Normal}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(CheckNumeric, RejectsEveryOtherSort) {
  // SetInt is among the rejected sorts: a set of integers is not itself a number.
  const std::vector<E::sort> others = {E::sort::Set,     E::sort::Elem,  E::sort::Addr,
                                       E::sort::Cell,    E::sort::SetTh, E::sort::SetInt,
                                       E::sort::SetElem, E::sort::Path,  E::sort::Mem,
                                       E::sort::Bool,    E::sort::Array, E::sort::Unknown};
  for (E::sort s : others) {
    testing::internal::CaptureStderr();
    try {
      E::check_numeric("main::v", E::var_entry{s, std::nullopt, std::nullopt, E::kind::Normal});
      ADD_FAILURE() << "accepted " << E::sort_to_str(s);
    } catch (const E::No_numeric_variable& e) {
      // The name comes back exactly as passed, including its main:: prefix.
      EXPECT_EQ(e.name(), "main::v");
      EXPECT_EQ(e.s(), s);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n**** Non-numeric variable ****\n\nVariables are expected to be numeric, but "
              "variable main::v has sort " +
                  E::sort_to_str(s) + ".\n\n");
  }
}

TEST(GenFocusList, Table) {
  struct Case {
    int n;
    std::vector<int> focus, ignore, out;
  };
  // An empty focus means the full range from 0 to n, both ends included, so n = 3 gives four
  // values and n = -1 gives none. A given focus is sorted and stripped of duplicates, and n does
  // not limit it: {5, 1, 5} with n = 3 gives {1, 5}. Ignored values are removed last, so focus {1}
  // with ignore {1} stays empty and does not fall back to the full range. Ignoring a value that is
  // not present, such as 7, has no effect.
  const std::vector<Case> cases = {
      {3, {}, {2}, {0, 1, 3}}, {3, {5, 1, 5}, {}, {1, 5}}, {3, {}, {}, {0, 1, 2, 3}},
      {2, {1}, {1}, {}},       {-1, {}, {}, {}},           {4, {4, 2, 9}, {9, 7}, {2, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(E::gen_focus_list(c.n, c.focus, c.ignore), c.out);
}

}  // namespace
