// Casts, conversions into the formula language, variables of a kind,
// positions and enabling conditions.

#include "program/statement.hpp"

#include "program_fixtures.hpp"

#include "formula/vorn_lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pf;

namespace {

// Marks a variable as local to a procedure. Locals print with the prefix p::, so the expected
// texts below also show whether the procedure survived a conversion.
const proc_opt conv_p = std::string("p");

// The formula variable a program variable converts to.
E::variable fvar(const std::string& id, E::sort s = E::sort::Int,
                 const proc_opt& proc = std::nullopt, E::kind k = E::kind::Normal) {
  // The thread parameter is left empty because converting a program variable adds none. Threads
  // come in later, when enabling_condition is given one.
  return E::build_var(id, s, false, std::nullopt, proc, k);
}
E::tid fth(const std::string& id, const proc_opt& proc = std::nullopt) {
  return E::tid{E::VarTh{fvar(id, E::sort::Thid, proc)}};
}
E::addr fad(const std::string& id) {
  return E::addr{E::VarAddr{fvar(id, E::sort::Addr)}};
}
// The cell that a pointer access goes through: a->data in a program becomes the data field of this
// cell.
E::cell heap_at(const E::addr& a) {
  return E::cell{E::CellAt{E::heap, a}};
}
// The expected program counter atom. Without a thread it prints as pc=3, with thread t as pc(t)=3.
E::formula pc(int pos, const std::optional<E::tid>& th) {
  return E::atom_form(E::atom{E::PC{pos, th, false}});
}

// Brackets set the formulas apart, so two alternatives cannot pass for one long formula. The order
// of the list is part of the text, and an empty list gives an empty string.
std::string texts(const std::vector<E::formula>& fs) {
  std::string out;
  for (const auto& f : fs) out += "[" + E::formula_to_str(f) + "]";
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Casts

TEST(StatementCasts, AcceptTheirSortAndRejectOthersWithABox) {
  // An accepted cast hands back the value inside the term wrapper, equal to the one that was
  // wrapped.
  EXPECT_EQ(S::term_to_integer(it(ivar("x"))), ivar("x"));
  EXPECT_EQ(S::term_to_set(S::stm_term{S::SetT{svar("s")}}), svar("s"));
  EXPECT_EQ(S::term_to_setth(S::stm_term{S::SetThT{stvar("h")}}), stvar("h"));
  EXPECT_EQ(S::term_to_setint(S::stm_term{S::SetIntT{sivar("i")}}), sivar("i"));

  testing::internal::CaptureStderr();
  // A wrong sort is reported twice, as an exception and as a boxed message. The message prints the
  // term as the program would, with its procedure prefix.
  EXPECT_THROW(S::term_to_set(it(ivar("x", conv_p))), S::Invalid_argument);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n**** Not a set term ****\n\nImpossible to convert to set a non set term. A set "
            "term was expected, but \"p::x\" was received.\n\n");

  struct Case {
    std::function<void()> cast;
    const char* title;
  };
  // One address term is the wrong sort for all three casts in the table. The lambdas hold it by
  // reference, so it has to outlive the loop.
  const S::stm_term a = at(avar("a"));
  for (const Case& c : std::vector<Case>{
           {[&] { S::term_to_integer(a); }, "Not an integer term"},
           {[&] { S::term_to_setth(a); }, "Not a set of thread identifiers term"},
           {[&] { S::term_to_setint(a); }, "Not a set of integers term"},
       }) {
    // Each case has its own capture, ended before the next begins, because the test library allows
    // one capture of a stream at a time.
    testing::internal::CaptureStderr();
    EXPECT_THROW(c.cast(), S::Invalid_argument);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("**** ") + c.title + " ****"), std::string::npos) << err;
    EXPECT_NE(err.find("but \"a\" was received."), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(StatementConversion, VariablesKeepNameSortProcedureAndKind) {
  const S::stm_variable v = var("x", E::sort::Addr, conv_p, E::kind::Ghost);
  const E::variable f = S::variable_to_expr_var(v);
  EXPECT_EQ(f, E::build_var("x", E::sort::Addr, false, std::nullopt, conv_p, E::kind::Ghost));
  // A boolean has no term wrapper of its own and stays a bare VarT on both sides of the
  // conversion.
  EXPECT_EQ(S::term_to_expr_term(S::stm_term{S::VarT{var("b", E::sort::Bool)}}),
            (E::term{E::VarT{fvar("b", E::sort::Bool)}}));
}

TEST(StatementConversion, TheFormulaOfEveryTermKind) {
  const S::stm_mem m = mvar("m");
  const S::stm_addr a = avar("a"), b = avar("b");
  const S::stm_cell c = cvar("c");
  const S::stm_tid t = tvar("t");
  const S::stm_elem e = evar("e");
  const S::stm_set s1 = svar("s"), s2 = svar("r");
  const S::stm_setth h1 = stvar("h"), h2 = stvar("k");
  const S::stm_setint i1 = sivar("i"), i2 = sivar("j");
  const S::stm_arrays ar = arr("ar");
  const S::stm_integer x = ivar("x"), y = ivar("y");
  const S::stm_path p = pvar("p");
  struct Case {
    S::stm_term t;
    const char* want;
  };
  // Each term is converted and then printed, which checks the operands and their order. The text
  // does not show everything: array reads of all element sorts print as ar(t), and a pointer
  // access prints like a read of the cell in the heap, so the tests that follow compare whole
  // values.
  const std::vector<Case> cases{
      {tt(S::stm_tid{S::NoThid{}}), "#"},
      {tt(t), "t"},
      {tt(S::stm_tid{S::CellLockId{c}}), "c.lockid"},
      {tt(S::stm_tid{S::ThidArrayRd{ar, t}}), "ar(t)"},
      {tt(S::stm_tid{S::PointerLockid{a}}), "rd(heap,a).lockid"},
      {et(e), "e"},
      {et(S::stm_elem{S::CellData{c}}), "c.data"},
      {et(S::stm_elem{S::ElemArrayRd{ar, t}}), "ar(t)"},
      {et(S::stm_elem{S::PointerData{a}}), "rd(heap,a).data"},
      {at(S::stm_addr{S::Null{}}), "null"},
      {at(a), "a"},
      {at(S::stm_addr{S::Next{c}}), "c.next"},
      {at(S::stm_addr{S::FirstLocked{m, p}}), "firstlocked(m,p)"},
      {at(S::stm_addr{S::AddrArrayRd{ar, t}}), "ar(t)"},
      {at(S::stm_addr{S::PointerNext{a}}), "rd(heap,a).next"},
      {ct(S::stm_cell{S::Error{}}), "Error"},
      {ct(c), "c"},
      {ct(S::stm_cell{S::MkCell{e, a, t}}), "mkcell(e,a,t)"},
      {ct(S::stm_cell{S::CellLock{c}}), "c.lock"},
      {ct(S::stm_cell{S::CellUnlock{c}}), "c.unlock"},
      {ct(S::stm_cell{S::CellAt{m, a}}), "rd(m,a)"},
      {ct(S::stm_cell{S::CellArrayRd{ar, t}}), "ar(t)"},
      {S::stm_term{S::SetT{S::stm_set{S::EmptySet{}}}}, "EmptySet"},
      {S::stm_term{S::SetT{S::stm_set{S::Singl{a}}}}, "{ a }"},
      {S::stm_term{S::SetT{S::stm_set{S::Union{s1, s2}}}}, "s Union r"},
      {S::stm_term{S::SetT{S::stm_set{S::Intr{s1, s2}}}}, "s Intr r"},
      {S::stm_term{S::SetT{S::stm_set{S::SetDiff{s1, s2}}}}, "s SetDiff r"},
      {S::stm_term{S::SetT{S::stm_set{S::PathToSet{p}}}}, "path2set(p)"},
      {S::stm_term{S::SetT{S::stm_set{S::AddrToSet{m, a}}}}, "addr2set(m,a)"},
      {S::stm_term{S::SetT{S::stm_set{S::SetArrayRd{ar, t}}}}, "ar(t)"},
      {S::stm_term{S::SetThT{S::stm_setth{S::EmptySetTh{}}}}, "EmptySetTh"},
      {S::stm_term{S::SetThT{S::stm_setth{S::SinglTh{t}}}}, "SinglTh(t)"},
      {S::stm_term{S::SetThT{S::stm_setth{S::UnionTh{h1, h2}}}}, "h UnionTh k"},
      {S::stm_term{S::SetThT{S::stm_setth{S::IntrTh{h1, h2}}}}, "h IntrTh k"},
      {S::stm_term{S::SetThT{S::stm_setth{S::SetDiffTh{h1, h2}}}}, "h SetDiffTh k"},
      {S::stm_term{S::SetThT{S::stm_setth{S::SetThArrayRd{ar, t}}}}, "ar(t)"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::EmptySetInt{}}}}, "EmptySetInt"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::SinglInt{x}}}}, "SinglInt(x)"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::UnionInt{i1, i2}}}}, "i UnionInt j"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::IntrInt{i1, i2}}}}, "i IntrInt j"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::SetDiffInt{i1, i2}}}}, "i SetDiffInt j"},
      {S::stm_term{S::SetIntT{S::stm_setint{S::SetIntArrayRd{ar, t}}}}, "ar(t)"},
      {S::stm_term{S::PathT{S::stm_path{S::Epsilon{}}}}, "epsilon"},
      {S::stm_term{S::PathT{S::stm_path{S::SimplePath{a}}}}, "[ a ]"},
      {S::stm_term{S::PathT{S::stm_path{S::GetPath{m, a, b}}}}, "getp(m,a,b)"},
      {S::stm_term{S::PathT{S::stm_path{S::PathArrayRd{ar, t}}}}, "ar(t)"},
      {S::stm_term{S::MemT{m}}, "m"},
      {S::stm_term{S::MemT{S::stm_mem{S::Update{m, a, c}}}}, "upd(m,a,c)"},
      {S::stm_term{S::MemT{S::stm_mem{S::MemArrayRd{ar, t}}}}, "ar(t)"},
      {it(ival(-3)), "-3"},
      {it(S::stm_integer{S::IntNeg{x}}), "-x"},
      {it(S::stm_integer{S::IntAdd{x, y}}), "x + y"},
      {it(S::stm_integer{S::IntSub{x, y}}), "x - y"},
      {it(S::stm_integer{S::IntMul{x, y}}), "x * y"},
      {it(S::stm_integer{S::IntDiv{x, y}}), "x / y"},
      {it(S::stm_integer{S::IntArrayRd{ar, t}}), "ar(t)"},
      {it(S::stm_integer{S::IntSetMin{i1}}), "setIntMin(i)"},
      {it(S::stm_integer{S::IntSetMax{i1}}), "setIntMax(i)"},
      {S::stm_term{S::ArrayT{ar}}, "ar"},
      {S::stm_term{S::ArrayT{S::stm_arrays{S::ArrayUp{ar, t, term(it(x))}}}}, "ar{t<-x}"},
  };
  // Several cases expect the same text, so a failure names the index of its case.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(E::term_to_str(S::term_to_expr_term(cases[i].t)), cases[i].want) << "case " << i;
}

// Formulas have no node for a pointer access. The conversion spells it out as a field of the cell
// found at that address in the global heap, so a->next and the next field of rd(heap,a) are one
// and the same formula.
TEST(StatementConversion, PointerAccessesReadTheHeap) {
  const S::stm_addr x = avar("x");
  EXPECT_EQ(S::elem_to_expr_elem(S::stm_elem{S::PointerData{x}}),
            (E::elem{E::CellData{heap_at(fad("x"))}}));
  EXPECT_EQ(S::addr_to_expr_addr(S::stm_addr{S::PointerNext{x}}),
            (E::addr{E::Next{heap_at(fad("x"))}}));
  EXPECT_EQ(S::tid_to_expr_tid(S::stm_tid{S::PointerLockid{x}}),
            (E::tid{E::CellLockId{heap_at(fad("x"))}}));
  // Here the result is the bare address of the command, without the heap read around it; the
  // caller has to add that.
  EXPECT_EQ(S::addr_used_in_unit_op(S::unit_cmd{S::Unlock{x}}), fad("x"));
}

// Thread identifiers convert in two ways. The narrow way, used for array indices and for
// comparisons such as LessTid, takes variables and lock owners of cells but refuses array reads
// and pointer lock owners. The full way, tid_to_expr_tid, takes those as well.
TEST(StatementConversion, ArrayIndicesAreThreadParameters) {
  const S::stm_arrays ar = arr("ar");
  // A thread variable, the no-thread identifier and a lock owner can index.
  EXPECT_EQ(S::integer_to_expr_integer(S::stm_integer{S::IntArrayRd{ar, tvar("t", conv_p)}}),
            (E::integer{E::IntArrayRd{E::arrays{E::VarArray{fvar("ar", E::sort::Array)}},
                                      fth("t", conv_p)}}));
  EXPECT_EQ(S::tid_to_expr_th(S::stm_tid{S::CellLockId{cvar("c")}}),
            (E::tid{E::CellLockId{E::cell{E::VarCell{fvar("c", E::sort::Cell)}}}}));
  // An array read or a pointer's lock owner cannot.
  const S::stm_tid nested{S::ThidArrayRd{arr("b"), tvar("k", conv_p)}};
  // The exception is caught by hand because its argument, the text of the refused part, is checked
  // too.
  try {
    S::integer_to_expr_integer(S::stm_integer{S::IntArrayRd{ar, nested}});
    FAIL();
  } catch (const S::Not_supported_conversion& e) {
    EXPECT_EQ(e.arg(), "p::k");  // the index of the nested read
  }
  // The same limit holds outside array indices: the right side of a LessTid is refused, and this
  // time the argument is the whole identifier as the program writes it.
  const S::stm_tid owner{S::PointerLockid{avar("a", conv_p)}};
  try {
    S::boolean_to_expr_formula(lit(S::stm_literal{S::LessTid{tvar("t"), owner}}));
    FAIL();
  } catch (const S::Not_supported_conversion& e) {
    EXPECT_EQ(e.arg(), "p::a->lockid");
  }
  // Elsewhere both convert in full.
  EXPECT_EQ(S::tid_to_expr_tid(nested),
            (E::tid{E::ThidArrayRd{E::arrays{E::VarArray{fvar("b", E::sort::Array)}},
                                   fth("k", conv_p)}}));
  // A set of threads uses the full conversion, so the identifier refused above is accepted as its
  // element.
  EXPECT_NO_THROW(S::setth_to_expr_setth(S::stm_setth{S::SinglTh{owner}}));
}

// Allocation changes the heap and has no value that a formula could name, so a malloc must be
// dealt with before its statement is converted.
TEST(StatementConversion, MallocHasNoFormula) {
  const S::stm_addr m{S::Malloc{evar("e"), avar("a", conv_p), tvar("t")}};
  // Puts the malloc two levels down, under a membership test and then a negation, to show that the
  // refusal comes through the enclosing conversions.
  const S::stm_boolean deep = lit(S::stm_literal{S::In{m, svar("s")}});
  for (const auto& convert : std::vector<std::function<void()>>{
           [&] { S::addr_to_expr_addr(m); },
           [&] { S::boolean_to_expr_formula(S::stm_boolean{S::Not{deep}}); },
           [&] {
             S::expr_to_expr_expr(term(ct(S::stm_cell{S::MkCell{evar("e"), m, tvar("t")}})));
           },
       }) {
    try {
      convert();
      FAIL();
    } catch (const S::Not_supported_conversion& e) {
      // The argument names the malloc alone, however deep it stood, and not the cell or condition
      // around it.
      EXPECT_EQ(e.arg(), "malloc(e,p::a,t)");
    }
  }
}

TEST(StatementConversion, ConditionsKeepTheirShape) {
  const S::stm_boolean b = bvar("b"), c = less(ivar("x", conv_p), ival(2));
  // Uses each connective and both constants once or more: b implies not c, on the left of an
  // equivalence whose right side is true or (b and false). The printed form has no parentheses, so
  // it relies on the binding strength of the connectives.
  const S::stm_boolean f{
      S::Iff{S::stm_boolean{S::Implies{b, S::stm_boolean{S::Not{c}}}},
             S::stm_boolean{S::Or{S::stm_boolean{S::True{}},
                                  S::stm_boolean{S::And{b, S::stm_boolean{S::False{}}}}}}}};
  EXPECT_EQ(E::formula_to_str(S::boolean_to_expr_formula(f)),
            "b -> ~ p::x < 2 <-> true \\/ b /\\ false");
  const E::formula bf = S::boolean_to_expr_formula(b);
  // A boolean variable must become the same formula that boolvar builds, since code that compares
  // formulas would otherwise see two forms of one condition.
  EXPECT_EQ(bf, E::boolvar(fvar("b", E::sort::Bool)));
  EXPECT_EQ(
      S::literal_to_expr_literal(S::stm_literal{S::Eq{S::stm_eq{it(ivar("x")), it(ival(1))}}}),
      (E::literal{E::Atom{E::atom{E::Eq{E::eq{E::term{E::IntT{E::integer{E::VarInt{fvar("x")}}}},
                                              E::term{E::IntT{E::integer{E::IntVal{1}}}}}}}}}));
  // An expression made from a condition stays a formula and is not turned into a term.
  EXPECT_EQ(S::expr_to_expr_expr(S::stm_expr{S::Formula{b}}), (E::expr{E::Formula{bf}}));
}

TEST(StatementConversion, TypedVariableTerms) {
  struct Case {
    E::sort s;
    S::stm_term want;
  };
  // Gives the variable the sort of its case, so the wrapper and the sort inside it are checked
  // together.
  const auto v = [](E::sort s) { return var("v", s, conv_p, E::kind::Ghost); };
  for (const Case& c : std::vector<Case>{
           {E::sort::Set, S::stm_term{S::SetT{S::stm_set{S::VarSet{v(E::sort::Set)}}}}},
           {E::sort::Elem, S::stm_term{S::ElemT{S::stm_elem{S::VarElem{v(E::sort::Elem)}}}}},
           {E::sort::Thid, S::stm_term{S::TidT{S::stm_tid{S::VarTh{v(E::sort::Thid)}}}}},
           {E::sort::Addr, S::stm_term{S::AddrT{S::stm_addr{S::VarAddr{v(E::sort::Addr)}}}}},
           {E::sort::Cell, S::stm_term{S::CellT{S::stm_cell{S::VarCell{v(E::sort::Cell)}}}}},
           {E::sort::SetTh, S::stm_term{S::SetThT{S::stm_setth{S::VarSetTh{v(E::sort::SetTh)}}}}},
           {E::sort::SetInt,
            S::stm_term{S::SetIntT{S::stm_setint{S::VarSetInt{v(E::sort::SetInt)}}}}},
           {E::sort::Path, S::stm_term{S::PathT{S::stm_path{S::VarPath{v(E::sort::Path)}}}}},
           {E::sort::Mem, S::stm_term{S::MemT{S::stm_mem{S::VarMem{v(E::sort::Mem)}}}}},
           {E::sort::Int, S::stm_term{S::IntT{S::stm_integer{S::VarInt{v(E::sort::Int)}}}}},
           {E::sort::Array, S::stm_term{S::ArrayT{S::stm_arrays{S::VarArray{v(E::sort::Array)}}}}},
           {E::sort::Bool, S::stm_term{S::VarT{v(E::sort::Bool)}}},
           {E::sort::Unknown, S::stm_term{S::VarT{v(E::sort::Unknown)}}},
           {E::sort::SetElem, S::stm_term{S::VarT{v(E::sort::SetElem)}}},
       }) {
    // Eleven sorts have a wrapper of their own. Bool, Unknown and SetElem have none and fall back
    // to VarT, so code that takes the result apart must be ready for that form.
    EXPECT_EQ(S::construct_var_from_sort("v", conv_p, c.s, E::kind::Ghost), c.want)
        << E::sort_to_str(c.s);
  }
}

// ---------------------------------------------------------------------------
// Variables of a kind

TEST(StatementVarKind, DistinctVariablesOfTheKindInTermOrder) {
  const E::kind G = E::kind::Ghost;
  const S::stm_integer gx = ivar("x", std::nullopt, G);
  const S::stm_addr ga = avar("a", std::nullopt, G);
  const S::stm_tid gt = tvar("t", std::nullopt, G);
  // x + a->... : a ghost address, a ghost integer twice, a normal integer,
  // a ghost boolean, a ghost array read at a ghost thread.
  const S::stm_boolean f{S::And{
      S::stm_boolean{S::And{less(add(gx, ivar("n")), gx), bvar("gb", std::nullopt, G)}},
      S::stm_boolean{S::And{eq(et(S::stm_elem{S::PointerData{ga}}), et(evar("e"))),
                            lit(S::stm_literal{S::BoolArrayRd{arr("ar", std::nullopt, G), gt}})}}}};
  // The result follows the order of terms, not of appearance: x comes first in the condition but
  // third in the result. It also stands there twice and is reported once.
  const std::vector<S::stm_term> got = S::var_kind(G, S::stm_expr{S::Formula{f}});
  const std::vector<S::stm_term> want{
      S::stm_term{S::VarT{var("gb", E::sort::Bool, std::nullopt, G)}},
      at(ga),
      it(gx),
      S::stm_term{S::ArrayT{arr("ar", std::nullopt, G)}},
  };
  EXPECT_EQ(got, want);  // gt is only an index: not reported
  // The variable is of another kind and the number is no variable, so nothing is left; an empty
  // result is not an error.
  EXPECT_TRUE(S::var_kind(G, term(it(add(ivar("n"), ival(1))))).empty());
  // The sum is written n + m, yet m comes first, again by term order.
  EXPECT_EQ(S::var_kind(E::kind::Normal, term(it(add(ivar("n"), ivar("m"))))),
            (std::vector<S::stm_term>{it(ivar("m")), it(ivar("n"))}));
  // An array update's value is searched, its index is not.
  const S::stm_arrays up{S::ArrayUp{arr("ar"), gt, term(it(gx))}};
  EXPECT_EQ(S::var_kind(G, term(S::stm_term{S::ArrayT{up}})), std::vector<S::stm_term>{it(gx)});
  // A malloc's thread is an ordinary argument.
  EXPECT_EQ(S::var_kind(G, term(at(S::stm_addr{S::Malloc{evar("e"), avar("b"), gt}}))),
            std::vector<S::stm_term>{tt(gt)});
}

// ---------------------------------------------------------------------------
// Positions

TEST(StatementPositions, OwnAndForcedQueries) {
  // Three different numbers, so that a query returning the wrong field would show. With a record
  // present, the plain and the forced queries agree.
  const S::statement s = S::statement{S::StAwait{bvar("b"), std::nullopt, S::new_info(3, 4, 5)}};
  EXPECT_EQ(S::get_st_pos(s), 3);
  EXPECT_EQ(S::get_st_next_pos(s), 4);
  EXPECT_EQ(S::get_st_else_pos(s), 5);
  EXPECT_EQ(S::get_forced_st_pos(s), 3);
  EXPECT_EQ(S::get_forced_st_next_pos(s), 4);
  EXPECT_EQ(S::get_forced_st_else_pos(s), 5);
  // A sequence answers with its last statement.
  EXPECT_EQ(S::get_st_pos(seq({skip(at_pos(1)), s})), 3);

  // An inner statement of an atomic block has no record.
  const S::statement inner = assign_int("x", ival(1));
  // A forced query answers -1 when there is no record, so callers must not take the result for a
  // real position without a check. The plain query raises instead.
  EXPECT_EQ(S::get_forced_st_pos(inner), -1);
  EXPECT_EQ(S::get_forced_st_next_pos(inner), -1);
  EXPECT_EQ(S::get_forced_st_else_pos(inner), -1);
  testing::internal::CaptureStderr();
  // The printed message contains the statement itself, since without a record there is no position
  // to name it by.
  EXPECT_THROW(S::get_st_pos(inner), S::Statement_info_unavailable);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n**** Information unavailable ****\n\nInformation for statement\n\tx := 1\n\n "
            "could not be found\n\n");

  // An empty sequence has no last statement, and even a forced query raises instead of answering
  // -1. The exception depends on the query: the position queries raise the list library's
  // Empty_list, the other two Empty_sequence, so a handler for one does not catch the other.
  EXPECT_THROW(S::get_forced_st_pos(seq({})), VornLib::Empty_list);
  EXPECT_THROW(S::get_st_pos(seq({})), VornLib::Empty_list);
  EXPECT_THROW(S::get_last_st_info(seq({})), S::Empty_sequence);
  EXPECT_THROW(S::get_fst_st_pos(seq({})), S::Empty_sequence);
}

TEST(StatementPositions, FirstAndLastStatements) {
  // if (c) then skip; while (d) do skip; skip; endwhile endif
  const S::statement body = seq({skip(at_pos(3)), skip(at_pos(4))});
  // Positions follow the order of the program: if at 0, first skip at 1, while at 2, its body at 3
  // and 4.
  const S::statement loop{S::StWhile{bvar("d"), body, std::nullopt, at_pos(2)}};
  const S::statement then_part = seq({skip(at_pos(1)), loop});
  const S::statement if_only{S::StIf{bvar("c"), then_part, std::nullopt, std::nullopt, at_pos(0)}};
  // The search goes down through the last statements: the then part ends in the loop, and the loop
  // ends in its body, whose last skip is at 4.
  EXPECT_EQ(S::get_last_st_pos(if_only), 4);
  EXPECT_EQ(S::get_fst_st_pos(then_part), 1);
  // Going forward there is no such descent: a loop begins with its own test at 2, not with its
  // body at 3.
  EXPECT_EQ(S::get_fst_st_pos(loop), 2);
  // With an else part, its last statement.
  const S::statement with_else{
      S::StIf{bvar("c"), then_part, seq({skip(at_pos(7))}), std::nullopt, at_pos(0)}};
  // The else part is chosen when there is one, though the then part still ends at 4.
  EXPECT_EQ(S::get_last_st_pos(with_else), 7);
  // A choice and an atomic block end with themselves.
  const S::statement choice{S::StChoice{{seq({skip(at_pos(6))})}, std::nullopt, at_pos(5)}};
  EXPECT_EQ(S::get_last_st_pos(choice), 5);
  EXPECT_EQ(S::get_last_st_pos(seq({skip(at_pos(1)), choice})), 5);
  // The inner skip has no record, so the block's own position, 8, is the only one to be had.
  const S::statement block{S::StAtomic{{skip()}, std::nullopt, at_pos(8)}};
  EXPECT_EQ(S::get_last_st_pos(block), 8);
  // The record returned is the statement's own: changing it changes the
  // statement.
  S::get_last_st_info(if_only)->next_pos = 2;
  // The record was reached through the if statement and is read back here through body. Copying
  // body into the larger statements therefore left them with a common record: the next position
  // was 5 and is now 2, the head of the loop, in both. Code that changes the positions of a copy
  // changes the original too.
  EXPECT_EQ(S::get_st_next_pos(*std::get<S::StSeq>(body.v).sts.back()), 2);
}

// ---------------------------------------------------------------------------
// Enabling conditions

TEST(StatementEnabling, EveryStatementKind) {
  const E::tid t = fth("t");
  // A local of p, so it takes the thread as its parameter and prints as p::y(t). The address a
  // below is global and stays as it is.
  const S::stm_boolean c = less(ivar("y", conv_p), ival(10));
  const S::stm_addr a = avar("a");
  const S::ghost_code none = std::nullopt;
  struct Case {
    S::statement s;
    std::optional<E::tid> th;
    const char* want;
  };
  // Each bracket in an expected text is one way the statement can go on. An if or a while has two,
  // guard true and guard false; the others have one. The statement's own requirement comes first
  // and the program counter atom after it. Taking a lock needs a free cell, lockid = #, and
  // releasing it needs the thread to be the owner, lockid = t.
  const std::vector<Case> cases{
      {skip(at_pos(1)), t, "[pc(t)=1]"},
      {S::statement{S::StNonCritical{none, at_pos(2)}}, t, "[pc(t)=2]"},
      {S::statement{S::StCritical{none, at_pos(3)}}, std::nullopt, "[pc=3]"},
      {S::statement{S::StAssert{c, none, at_pos(4)}}, t, "[p::y(t) < 10 /\\ pc(t)=4]"},
      {S::statement{S::StAwait{c, none, at_pos(4)}}, t, "[p::y(t) < 10 /\\ pc(t)=4]"},
      {S::statement{S::StIf{c, seq({skip(at_pos(6))}), std::nullopt, none, at_pos(5)}}, t,
       "[p::y(t) < 10 /\\ pc(t)=5][~ p::y(t) < 10 /\\ pc(t)=5]"},
      {S::statement{S::StWhile{c, seq({skip(at_pos(6))}), none, at_pos(5)}}, t,
       "[p::y(t) < 10 /\\ pc(t)=5][~ p::y(t) < 10 /\\ pc(t)=5]"},
      // The alternatives and the body play no part.
      {S::statement{
           S::StChoice{{seq({S::statement{S::StAwait{c, none, at_pos(8)}}})}, none, at_pos(7)}},
       t, "[pc(t)=7]"},
      {S::statement{
           S::StAtomic{{S::statement{S::StAwait{c, none, std::nullopt}}}, none, at_pos(9)}},
       t, "[pc(t)=9]"},
      {assign_int("y", ival(1), at_pos(10), none, conv_p), t, "[pc(t)=10]"},
      {S::statement{S::StUnit{S::unit_cmd{S::Lock{a}}, none, at_pos(11)}}, t,
       "[rd(heap,a).lockid = # /\\ pc(t)=11]"},
      {S::statement{S::StUnit{S::unit_cmd{S::Unlock{a}}, none, at_pos(12)}}, t,
       "[rd(heap,a).lockid = t /\\ pc(t)=12]"},
      // Without a thread, an unlock needs the cell held by some thread.
      {S::statement{S::StUnit{S::unit_cmd{S::Unlock{a}}, none, at_pos(12)}}, std::nullopt,
       "[rd(heap,a).lockid != # /\\ pc=12]"},
      {assign(ct(cvar("c")), term(ct(S::stm_cell{S::CellLock{cvar("d")}})), at_pos(13)), t,
       "[d.lockid = # /\\ pc(t)=13]"},
      {assign(ct(cvar("c")), term(ct(S::stm_cell{S::CellUnlock{cvar("d")}})), at_pos(14)), t,
       "[d.lockid = t /\\ pc(t)=14]"},
      {assign(ct(cvar("c")), term(ct(S::stm_cell{S::CellUnlock{cvar("d")}})), at_pos(14)),
       std::nullopt, "[d.lockid != # /\\ pc=14]"},
      // Without a record: no pc atom, and a skip is enabled always.
      {skip(), t, "[true]"},
      {S::statement{S::StAwait{c, none, std::nullopt}}, t, "[p::y(t) < 10]"},
  };
  // The comparison is on text, so it covers the order of the alternatives and the order of the
  // parts within each.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(texts(S::enabling_condition(cases[i].th, cases[i].s)), cases[i].want) << "case " << i;
}

TEST(StatementEnabling, WhileBranchesAreStructurallyExact) {
  // while (y < 10) at position 5 for thread t: the guard with its locals
  // given t, and the negated guard, each with pc of t at 5.
  const E::tid t = fth("t");
  // The guard before conversion: its local y has no thread yet, and gets t when the condition is
  // built.
  const S::stm_boolean c = less(ivar("y", conv_p), ival(10));
  const S::statement loop{S::StWhile{c, seq({skip(at_pos(6))}), std::nullopt, at_pos(5)}};
  // Built by hand because fvar leaves the thread empty, while here y must carry t. The check is on
  // values, so a y without its thread or of another kind would not pass.
  const E::formula g = E::less_form(
      E::integer{E::VarInt{E::build_var("y", E::sort::Int, false, t, conv_p, E::kind::Normal)}},
      E::integer{E::IntVal{10}});
  // The way into the loop comes first, the way past it second. The second is the negation of the
  // guard as it stands, not rewritten as y >= 10, and in both the guard is the left part of the
  // conjunction.
  const std::vector<E::formula> want{E::formula{E::And{g, pc(5, t)}},
                                     E::formula{E::And{E::formula{E::Not{g}}, pc(5, t)}}};
  EXPECT_EQ(S::enabling_condition(t, loop), want);
}

TEST(StatementEnabling, GhostCodeAddsItsConditionsWithoutPositions) {
  const E::tid t = fth("t");
  const S::stm_cell d = cvar("d");
  // x := 1 $ c := d.lock; g := 2; $ : the ghost lock requirement follows the
  // pc atom.
  const S::statement s =
      assign_int("x", ival(1), at_pos(3),
                 ghost({assign(ct(cvar("c")), term(ct(S::stm_cell{S::CellLock{d}}))),
                        assign_int("g", ival(2))}));
  // The lock read in ghost code has to be free before the main assignment may run, as both happen
  // in one step. The assignment to g requires nothing, and no position appears for the ghost
  // statements because they have none.
  EXPECT_EQ(texts(S::enabling_condition(t, s)), "[pc(t)=3 /\\ d.lockid = #]");
  // An if in ghost code may go either way: it never blocks its statement.
  const S::statement ghost_if = skip(
      at_pos(4), ghost({S::statement{S::StIf{bvar("b", conv_p), seq({assign_int("g", ival(1))}),
                                             std::nullopt, std::nullopt, std::nullopt}}}));
  // A main if would give two formulas. In ghost code its two ways are joined by a disjunction
  // inside the one formula of the skip, so the number of alternatives still depends on the main
  // statement alone.
  EXPECT_EQ(texts(S::enabling_condition(t, ghost_if)), "[pc(t)=4 /\\ p::b(t) \\/ ~ p::b(t)]");
  // Ghost code of skips and plain assignments adds nothing.
  EXPECT_EQ(
      texts(S::enabling_condition(t, skip(at_pos(5), ghost({skip(), assign_int("g", ival(3))})))),
      "[pc(t)=5]");
  // A sequence on its own is one way, its statements taken without positions.
  const S::stm_boolean c = less(ivar("y", conv_p), ival(10));
  // The await and the skip do have positions, 8 and 9, but a sequence leaves them out, and what
  // remains is the await's condition.
  EXPECT_EQ(texts(S::enabling_condition(
                t, seq({S::statement{S::StAwait{c, std::nullopt, at_pos(8)}}, skip(at_pos(9))}))),
            "[p::y(t) < 10]");
  // With nothing to require, the result is one formula, true, and not an empty list: an empty list
  // would mean that there is no way to go on.
  EXPECT_EQ(texts(S::enabling_condition(t, seq({}))), "[true]");
  // Ghost code with a condition on every branch of an if statement.
  const S::statement guarded{
      S::StIf{less(ivar("y"), ival(0)), seq({skip(at_pos(7))}), std::nullopt,
              ghost({assign(ct(cvar("c")), term(ct(S::stm_cell{S::CellLock{d}})))}), at_pos(6)}};
  // The ghost requirement is added to both alternatives, since the ghost code runs whichever
  // branch is taken. Here y is global and no thread is given, so neither y nor pc has a parameter.
  EXPECT_EQ(texts(S::enabling_condition(std::nullopt, guarded)),
            "[y < 0 /\\ pc=6 /\\ d.lockid = #][~ y < 0 /\\ pc=6 /\\ d.lockid = #]");
}
