/*
 * Checks the conversion of general formulas (Expression) into formulas of the list-and-lock theory
 * (TllExpression), without running a solver. Inputs are built with the general builders and
 * expected results by hand with the list-and-lock builders, so the conversion is never compared
 * with itself. One table holds inputs that convert and the exact tree each must give; a second
 * holds inputs that must be refused, with the kind of exception and the text it carries. A last
 * test fixes the full message of both exceptions. The tests share only small helpers and no state,
 * so they can run in any order.
 */
#include "vcgen/tllinterface.hpp"

#include "theories/tll_builders.hpp"
#include "vcgen/general_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace E = Expression;
namespace T = TllExpression;
namespace G = general_builders;
namespace L = tll_builders;

using G::and_;
using G::ff;
using G::iff;
using G::imp;
using G::lit;
using G::neg;
using G::or_;
using G::tt;
using Tllinterface::formula_to_tll_formula;

// Lifts an address to a general term, because the equalities in the tables are between terms and
// not between bare addresses. On the expected side L::tt plays this part.
E::term gterm(const E::addr& a) {
  return E::term{E::AddrT{a}};
}
// An equality between two general terms, not an ordering: the first letter marks the general side,
// as in gterm, gk and gh.
E::formula geq(const E::term& l, const E::term& r) {
  return E::eq_term(l, r);
}
// The list-and-lock counterpart of geq, again an equality and not "less or equal". L::eq gives
// only an atom here, so L::lit has to wrap it before it can stand as a formula; E::eq_term already
// returns one.
T::formula leq(const T::term& l, const T::term& r) {
  return L::lit(L::eq(l, r));
}

// ---- The rules that copy or reshape ----------------------------------------

TEST(TllinterfaceTest, ConversionRules) {
  // Each row is compared as a whole formula, so where a row joins several constructs with
  // conjunctions, the expected side must nest them in the same order and to the same depth as the
  // input. A new construct can be added to such a row only by changing both trees together.
  struct Case {
    const char* what;
    E::formula in;
    // Written out by hand; deriving it from the input through the conversion would make the row
    // pass whatever the conversion does.
    T::formula out;
  };
  // The same thread k in both languages. It tells apart the two ways an array's own thread is
  // treated: array a declared at j and read at k becomes the variable a at k, so j is gone, while
  // the same array used as a whole term stays the variable a at j.
  const E::tid gk = G::th("k");
  const T::tid lk = L::th("k");
  // The heap before a step. The row on heap atoms equates an update of it with the primed heap, so
  // a conversion that lost the prime would make both sides speak of one heap and fail the
  // comparison.
  const E::mem gh = G::me("heap");
  const T::mem lh = L::me("heap");
  const T::variable lx = L::var("x", T::sort::Addr);
  // Array rows depend on where the array stands and on its sort. Read at a thread, it becomes a
  // variable of the sort that the read yields. As a whole term its declared sort picks the
  // wrapper: Addr gives an address term, Mem a memory term, and Unknown a plain variable term. An
  // update of an array variable becomes a VarUpdate that keeps the thread and converts the stored
  // term.
  const std::vector<Case> cases = {
      {"address variables and null", geq(gterm(G::ad("x")), gterm(E::addr{E::Null{}})),
       leq(L::tt(L::ad("x")), L::tt(T::addr{T::Null{}}))},
      {"a local of a procedure at a thread keeps both",
       geq(gterm(E::addr{E::VarAddr{G::var("p", E::sort::Addr, gk, "main")}}), gterm(G::ad("x"))),
       leq(L::tt(L::ad(L::var("p", T::sort::Addr, false, lk, "main"))), L::tt(L::ad("x")))},
      {"a variable of the procedure \"\" is a global",
       geq(gterm(E::addr{E::VarAddr{G::var("g", E::sort::Addr, {}, "")}}), gterm(G::ad("x"))),
       leq(L::tt(L::ad(L::var("g", T::sort::Addr))), L::tt(L::ad("x")))},
      {"the kind is dropped, the prime kept",
       geq(gterm(E::addr{E::VarAddr{G::var("y", E::sort::Addr, {}, {}, true, E::kind::Ghost)}}),
           gterm(G::ad("x"))),
       leq(L::tt(L::ad(L::var("y", T::sort::Addr, true))), L::tt(L::ad("x")))},
      {"a general lock is a lock by no thread",
       geq(E::term{E::CellT{E::cell{E::CellLock{G::ce("c")}}}},
           E::term{E::CellT{E::cell{E::CellUnlock{G::ce("d")}}}}),
       leq(L::tt(T::cell{T::CellLock{L::ce("c"), T::tid{T::NoThid{}}}}),
           L::tt(T::cell{T::CellUnlock{L::ce("d")}}))},
      {"a read of an address array at k is the variable at k",
       geq(gterm(E::addr{E::AddrArrayRd{G::arr("a", E::sort::Addr, G::th("j")), gk}}),
           gterm(G::ad("x"))),
       leq(L::tt(L::ad(L::var("a", T::sort::Addr, false, lk))), L::tt(L::ad("x")))},
      {"reads of the other array kinds",
       G::and_(geq(E::term{E::CellT{E::cell{E::CellArrayRd{G::arr("c", E::sort::Cell), gk}}}},
                   E::term{E::CellT{G::ce("d")}}),
               G::and_(E::in_form(G::ad("x"), E::set{E::SetArrayRd{G::arr("r", E::sort::Set), gk}}),
                       G::and_(E::inth_form(
                                   gk, E::setth{E::SetThArrayRd{G::arr("s", E::sort::SetTh), gk}}),
                               G::and_(geq(E::term{E::ElemT{E::elem{
                                               E::ElemArrayRd{G::arr("e", E::sort::Elem), gk}}}},
                                           E::term{E::ElemT{G::el("f")}}),
                                       geq(E::term{E::MemT{E::mem{
                                               E::MemArrayRd{G::arr("m", E::sort::Mem), gk}}}},
                                           E::term{E::MemT{gh}}))))),
       L::f_and(
           leq(L::tt(T::cell{T::VarCell{L::var("c", T::sort::Cell, false, lk)}}),
               L::tt(L::ce("d"))),
           L::f_and(L::lit(T::atom{T::In{
                        L::ad("x"), T::set{T::VarSet{L::var("r", T::sort::Set, false, lk)}}}}),
                    L::f_and(L::lit(T::atom{T::InTh{lk, T::setth{T::VarSetTh{L::var(
                                                            "s", T::sort::SetTh, false, lk)}}}}),
                             L::f_and(leq(T::term{T::ElemT{T::elem{
                                              T::VarElem{L::var("e", T::sort::Elem, false, lk)}}}},
                                          T::term{T::ElemT{L::el("f")}}),
                                      leq(T::term{T::MemT{T::mem{
                                              T::VarMem{L::var("m", T::sort::Mem, false, lk)}}}},
                                          T::term{T::MemT{lh}})))))},
      {"an address array as a whole term keeps its own thread",
       geq(E::term{E::ArrayT{G::arr("a", E::sort::Addr, G::th("j"))}}, gterm(G::ad("x"))),
       leq(L::tt(L::ad(L::var("a", T::sort::Addr, false, L::th("j")))), L::tt(L::ad("x")))},
      {"an array of unknown sort as a whole term is a variable term",
       geq(E::term{E::ArrayT{G::arr("u", E::sort::Unknown)}},
           E::term{E::ArrayT{G::arr("w", E::sort::Mem)}}),
       leq(T::term{T::VarT{L::var("u", T::sort::Unknown)}}, T::term{T::MemT{L::me("w")}})},
      {"an array variable updated at k with a term",
       geq(E::term{E::ArrayT{G::arr("a", E::sort::Addr)}},
           E::term{E::ArrayT{E::arrays{
               E::ArrayUp{G::arr("b", E::sort::Addr), gk, E::expr{E::Term{gterm(G::ad("x"))}}}}}}),
       leq(L::tt(L::ad(L::var("a", T::sort::Addr))),
           T::term{T::VarUpdate{L::var("b", T::sort::Addr), lk, L::tt(L::ad("x"))}})},
      {"program counters keep position and prime, threads convert",
       G::and_(G::pc(3, "k", true), G::and_(E::pc_form(2, std::nullopt, false),
                                            E::pcupd_form(4, E::tid{E::CellLockId{G::ce("c")}}))),
       L::f_and(L::lit(T::atom{T::PC{3, lk, true}}),
                L::f_and(L::lit(T::atom{T::PC{2, std::nullopt, false}}),
                         L::lit(T::atom{T::PCUpdate{4, T::tid{T::CellLockId{L::ce("c")}}}})))},
      {"heap atoms and their terms",
       G::and_(
           lit(E::atom{E::Reach{gh, G::ad("x"), E::addr{E::Null{}},
                                E::path{E::GetPath{gh, G::ad("x"), E::addr{E::Null{}}}}}}),
           G::and_(
               lit(E::atom{E::Append{
                   G::pa("p"), E::path{E::SimplePath{G::ad("x")}}, E::path{E::Epsilon{}}}}),
               G::and_(E::subset_form(
                           E::set{E::Union{E::set{E::PathToSet{G::pa("p")}},
                                           E::set{E::Singl{G::ad("x")}}}},
                           E::set{E::SetDiff{E::set{E::AddrToSet{gh, G::ad("y")}},
                                             E::set{E::Intr{G::se("r"), E::set{E::EmptySet{}}}}}}),
                       G::and_(E::subsetth_form(
                                   E::setth{E::UnionTh{E::setth{E::SinglTh{gk}},
                                                       E::setth{E::EmptySetTh{}}}},
                                   E::setth{E::SetDiffTh{
                                       E::setth{E::IntrTh{G::st("s"), G::st("s")}}, G::st("s")}}),
                               geq(E::term{E::MemT{E::mem{E::Update{
                                       gh, E::addr{E::FirstLocked{gh, G::pa("p")}},
                                       E::cell{E::MkCell{E::elem{E::CellData{E::cell{E::CellAt{
                                                             gh, E::addr{E::Next{G::ce("c")}}}}}},
                                                         G::ad("x"), E::tid{E::NoThid{}}}}}}}},
                                   E::term{E::MemT{G::me("heap", true)}}))))),
       L::f_and(
           L::lit(T::atom{T::Reach{lh, L::ad("x"), T::addr{T::Null{}},
                                   T::path{T::GetPath{lh, L::ad("x"), T::addr{T::Null{}}}}}}),
           L::f_and(
               L::lit(T::atom{T::Append{L::pa("p"), T::path{T::SimplePath{L::ad("x")}},
                                        T::path{T::Epsilon{}}}}),
               L::f_and(
                   L::lit(T::atom{T::SubsetEq{
                       T::set{T::Union{T::set{T::PathToSet{L::pa("p")}},
                                       T::set{T::Singl{L::ad("x")}}}},
                       T::set{T::SetDiff{T::set{T::AddrToSet{lh, L::ad("y")}},
                                         T::set{T::Intr{L::se("r"), T::set{T::EmptySet{}}}}}}}}),
                   L::f_and(L::lit(T::atom{T::SubsetEqTh{
                                T::setth{T::UnionTh{T::setth{T::SinglTh{lk}},
                                                    T::setth{T::EmptySetTh{}}}},
                                T::setth{T::SetDiffTh{T::setth{T::IntrTh{L::st("s"), L::st("s")}},
                                                      L::st("s")}}}}),
                            leq(T::term{T::MemT{T::mem{T::Update{
                                    lh, T::addr{T::FirstLocked{lh, L::pa("p")}},
                                    T::cell{T::MkCell{T::elem{T::CellData{T::cell{T::CellAt{
                                                          lh, T::addr{T::Next{L::ce("c")}}}}}},
                                                      L::ad("x"), T::tid{T::NoThid{}}}}}}}},
                                T::term{T::MemT{L::me("heap", true)}})))))},
      {"connectives, negated atoms and the constants",
       G::iff(imp(neg(tt()), or_(ff(), E::formula{E::Literal{E::literal{E::NegAtom{E::atom{E::InEq{
                                           E::diseq{gterm(G::ad("x")), gterm(G::ad("y"))}}}}}}})),
              G::tt()),
       L::f_iff(L::f_imp(L::f_not(L::f_true()),
                         L::f_or(L::f_false(),
                                 L::lit(L::neg(L::ineq(L::tt(L::ad("x")), L::tt(L::ad("y"))))))),
                L::f_true())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The streamed text is evaluated only when the comparison fails, so a passing row converts its
    // input once. Printing both sides in the same notation lets a difference deep in a nested row
    // be found by eye.
    EXPECT_EQ(formula_to_tll_formula(c.in), c.out)
        << T::formula_to_str(formula_to_tll_formula(c.in)) << "\nexpected\n"
        << T::formula_to_str(c.out);
  }
}

// ---- The rejections ----------------------------------------------------------

enum class rejection { Expr, Sort };

// A refusal must name the construct that caused it, not merely happen. For unsupported expressions
// the wanted text comes from the general printers, so a change of notation there does not break
// the rows; for unsupported sorts it is the bare sort name.
TEST(TllinterfaceTest, RejectionsCarryTheRejectedConstruct) {
  struct Case {
    const char* what;
    E::formula in;
    // Kept apart from the text because both exceptions offer arg(): the right text in the wrong
    // exception must still fail.
    rejection kind;
    // Exactly what arg() has to return, without the exception name and quotes that what() puts
    // around it.
    std::string text;
  };
  const E::tid gk = G::th("k");
  // Stands on the left in the first row, where it is reported rather than the 3 on the right. In
  // the second row it is on the right of a variable term of sort int, and the sort error is
  // expected: the left operand has to be converted first.
  const E::term ix{E::IntT{G::in("x")}};
  // Array a already updated at k with x. Reading from it is refused with the whole read as text.
  // Updating it again with y is refused with y, the value of the outer update, and not with the
  // inner x.
  const E::arrays updated{
      E::ArrayUp{G::arr("a", E::sort::Addr), gk, E::expr{E::Term{gterm(G::ad("x"))}}}};
  // Used alone, beside a true disjunct and before a second bad conjunct. The disjunction must
  // still be refused, so the conversion may not simplify "true or f" before it has looked at f.
  const E::atom less{E::Less{G::in("x"), G::in("y")}};
  // Refused on its own, and placed after the comparison in the last row, where the comparison must
  // be the one reported.
  const E::formula bool_value = E::boolvar(G::var("b", E::sort::Bool));
  // Reads of thread and path arrays are refused here, whereas reads of address, cell, set, thread
  // set, element and memory arrays convert in the table of rules above. Adding support for a
  // construct means moving its row from this table to that one.
  const std::vector<Case> cases = {
      {"an equality of integers reports an integer term", geq(ix, E::term{E::IntT{G::iv(3)}}),
       rejection::Expr, E::term_to_str(ix)},
      {"a variable term of sort int", geq(E::term{E::VarT{G::var("n", E::sort::Int)}}, ix),
       rejection::Sort, "int"},
      {"an integer comparison reports the atom", lit(less), rejection::Expr, E::atom_to_str(less)},
      {"a variable of sort setInt",
       E::in_form(G::ad("x"), E::set{E::VarSet{G::var("s", E::sort::SetInt)}}), rejection::Sort,
       "setInt"},
      {"an array of sort int as a whole term",
       geq(E::term{E::ArrayT{G::arr("a", E::sort::Int)}},
           E::term{E::ArrayT{G::arr("b", E::sort::Int)}}),
       rejection::Sort, "int"},
      {"a read of an updated array reports the whole read",
       geq(gterm(E::addr{E::AddrArrayRd{updated, gk}}), gterm(G::ad("x"))), rejection::Expr,
       E::addr_to_str(E::addr{E::AddrArrayRd{updated, gk}})},
      {"a thread read from an array",
       E::eq_tid(E::tid{E::ThidArrayRd{G::arr("t", E::sort::Thid), gk}}, gk), rejection::Expr,
       E::tid_to_str(E::tid{E::ThidArrayRd{G::arr("t", E::sort::Thid), gk}})},
      {"a path read from an array",
       G::lit(E::atom{E::Append{E::path{E::PathArrayRd{G::arr("p", E::sort::Path), gk}}, G::pa("q"),
                                G::pa("r")}}),
       rejection::Expr, E::path_to_str(E::path{E::PathArrayRd{G::arr("p", E::sort::Path), gk}})},
      {"a nested update reports the stored value",
       geq(E::term{E::ArrayT{
               E::arrays{E::ArrayUp{updated, gk, E::expr{E::Term{gterm(G::ad("y"))}}}}}},
           E::term{E::ArrayT{G::arr("b", E::sort::Addr)}}),
       rejection::Expr, E::expr_to_str(E::expr{E::Term{gterm(G::ad("y"))}})},
      {"an update with a formula value reports the value",
       geq(E::term{E::ArrayT{
               E::arrays{E::ArrayUp{G::arr("a", E::sort::Bool), gk, E::expr{E::Formula{tt()}}}}}},
           E::term{E::ArrayT{G::arr("b", E::sort::Bool)}}),
       rejection::Expr, E::expr_to_str(E::expr{E::Formula{tt()}})},
      {"a boolean variable", bool_value, rejection::Expr, E::formula_to_str(bool_value)},
      {"an element constant",
       geq(E::term{E::ElemT{E::elem{E::LowestElem{}}}}, E::term{E::ElemT{G::el("e")}}),
       rejection::Expr, E::elem_to_str(E::elem{E::LowestElem{}})},
      {"a position range",
       E::formula{E::Literal{E::literal{E::Atom{E::atom{E::PCRange{1, 3, gk, false}}}}}},
       rejection::Expr, E::atom_to_str(E::atom{E::PCRange{1, 3, gk, false}})},
      {"an ordered list", lit(E::atom{E::OrderList{G::me("heap"), G::ad("x"), G::ad("y")}}),
       rejection::Expr,
       E::atom_to_str(E::atom{E::OrderList{G::me("heap"), G::ad("x"), G::ad("y")}})},
      {"a rejected construct in a disjunct that does not matter", or_(tt(), lit(less)),
       rejection::Expr, E::atom_to_str(less)},
      {"the leftmost rejected construct is reported", and_(lit(less), bool_value), rejection::Expr,
       E::atom_to_str(less)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The result is dropped on purpose: reaching the next statement at all means that the input
      // was accepted.
      formula_to_tll_formula(c.in);
      // Records a failure without leaving the loop, so the remaining rows are still tried.
      ADD_FAILURE() << "converted";
    } catch (const Tllinterface::UnsupportedTllExpr& e) {
      // The handler that runs already tells which exception came; comparing it with the row's kind
      // turns a mix-up of the two into a failure.
      EXPECT_EQ(c.kind, rejection::Expr);
      EXPECT_EQ(e.arg(), c.text);
    } catch (const Tllinterface::UnsupportedSort& e) {
      EXPECT_EQ(c.kind, rejection::Sort);
      EXPECT_EQ(e.arg(), c.text);
    }
  }
}

// Both exceptions are caught as VornError, so the test also needs them to derive from it;
// otherwise they would escape the handler and fail the test. The message is the qualified
// exception name with the argument in quotes and parentheses.
TEST(TllinterfaceTest, ExceptionTexts) {
  try {
    // The integer constant on the right could not be converted either, but the variable on the
    // left is met first, which is why the sort error is the one expected.
    formula_to_tll_formula(
        geq(E::term{E::VarT{G::var("n", E::sort::Int)}}, E::term{E::IntT{G::iv(1)}}));
    ADD_FAILURE() << "converted";
  } catch (const VornError& e) {
    // Compares the characters; a plain equality check on two C strings would compare their
    // addresses.
    EXPECT_STREQ(e.what(), "Tllinterface.UnsupportedSort(\"int\")");
  }
  try {
    formula_to_tll_formula(lit(E::atom{E::Less{G::in("x"), G::in("y")}}));
    ADD_FAILURE() << "converted";
  } catch (const VornError& e) {
    // The printed atom goes between the quotes just as the general printer gives it. Making a
    // std::string of what() compares contents with the concatenated text.
    EXPECT_EQ(std::string(e.what()), "Tllinterface.UnsupportedTllExpr(\"" +
                                         E::atom_to_str(E::atom{E::Less{G::in("x"), G::in("y")}}) +
                                         "\")");
  }
}

}  // namespace
