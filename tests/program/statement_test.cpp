// Program values: their text, the listing of statements and the builders.

#include "program/statement.hpp"

#include "program_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pf;

namespace {

// Each got is computed while the table is being built, before the first comparison, so an
// exception in one row ends the test with no row checked. want is a plain literal; comparing it
// with a std::string compares characters, not pointers.
struct Text {
  std::string got;
  const char* want;
};

// Uses EXPECT_EQ, so a wrong row does not hide the ones after it. A failure is reported at the
// line of this helper, which leaves the zero-based index as the way to find the row: case 3 of the
// first table is the global "g" printed with the flag set. Inserting a row shifts the numbers
// after it.
void expect_texts(const std::vector<Text>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// Owner of the local variables in these tests. A variable built without it is global and gets no
// prefix.
const proc_opt stm_p = std::string("p");

}  // namespace

// The flag adds the owner's prefix only where the variable has an owner, so a local x gives "p::x"
// or "x" while the global g gives "g" both ways. term_to_str gives the same text as the aux form
// with the flag set.
TEST(StatementText, VariablesFollowTheProcedureFlag) {
  const S::stm_term local = it(ivar("x", stm_p));
  const S::stm_term global = it(ivar("g"));
  // An array read is the array's text followed directly by the index's text, with no brackets.
  // With the flag set "p::a" and "p::t" join to "p::ap::t"; with it clear "a" and "t" join to
  // "at".
  expect_texts({
      {S::term_to_str_aux(true, local), "p::x"},
      {S::term_to_str_aux(false, local), "x"},
      {S::term_to_str(local), "p::x"},
      {S::term_to_str_aux(true, global), "g"},
      {S::term_to_str_aux(false, global), "g"},
      {S::variable_to_str(true, var("x", E::sort::Int, stm_p)), "p::x"},
      // One flag governs the whole text, down to the index of an array read.
      {S::integer_to_str(true, S::stm_integer{S::IntArrayRd{arr("a", stm_p), tvar("t", stm_p)}}),
       "p::ap::t"},
      {S::integer_to_str(false, S::stm_integer{S::IntArrayRd{arr("a", stm_p), tvar("t", stm_p)}}),
       "at"},
      {S::localize_var_id("x", "p"), "p::x"},
      {S::loc_var_option("x", stm_p), "p::x"},
      {S::loc_var_option("x", std::nullopt), "x"},
  });
}

// All variables here are global, so passing true adds no prefix and the rows show the
// constructors' own wording alone.
TEST(StatementText, EveryTermConstructor) {
  const S::stm_mem m = mvar("m");
  const S::stm_addr a = avar("a");
  const S::stm_addr b = avar("b");
  const S::stm_cell c = cvar("c");
  const S::stm_tid t = tvar("t");
  const S::stm_elem e = evar("e");
  // The two operands of each kind have different names, so a printer that swapped them would fail,
  // for example with "r SetDiff s" in place of "s SetDiff r".
  const S::stm_set s1 = svar("s"), s2 = svar("r");
  const S::stm_setth h1 = stvar("h"), h2 = stvar("k");
  const S::stm_setint i1 = sivar("i"), i2 = sivar("j");
  const S::stm_arrays ar = arr("ar");
  const S::stm_integer x = ivar("x"), y = ivar("y");
  // Different terms may share a text. Array reads of each sort print as "art" ("ar" followed by
  // "t"), and the literal -5 prints just like the negation of 5. A row therefore checks wording
  // only and cannot tell which constructor was used; the index printed on failure separates such
  // rows.
  expect_texts({
      {S::tid_to_str(true, S::stm_tid{S::NoThid{}}), "#"},
      {S::tid_to_str(true, t), "t"},
      {S::tid_to_str(true, S::stm_tid{S::CellLockId{c}}), "c.lockid"},
      {S::tid_to_str(true, S::stm_tid{S::ThidArrayRd{ar, t}}), "art"},
      {S::tid_to_str(true, S::stm_tid{S::PointerLockid{a}}), "a->lockid"},
      {S::elem_to_str(true, e), "e"},
      {S::elem_to_str(true, S::stm_elem{S::CellData{c}}), "c.data"},
      {S::elem_to_str(true, S::stm_elem{S::ElemArrayRd{ar, t}}), "art"},
      {S::elem_to_str(true, S::stm_elem{S::PointerData{a}}), "a->data"},
      {S::addr_to_str(true, S::stm_addr{S::Null{}}), "null"},
      {S::addr_to_str(true, S::stm_addr{S::Next{c}}), "c.next"},
      {S::addr_to_str(true, S::stm_addr{S::FirstLocked{m, pvar("p")}}), "firstlocked(m,p)"},
      {S::addr_to_str(true, S::stm_addr{S::AddrArrayRd{ar, t}}), "art"},
      {S::addr_to_str(true, S::stm_addr{S::Malloc{e, a, t}}), "malloc(e,a,t)"},
      {S::addr_to_str(true, S::stm_addr{S::PointerNext{a}}), "a->next"},
      {S::cell_to_str(true, S::stm_cell{S::Error{}}), "Error"},
      {S::cell_to_str(true, S::stm_cell{S::MkCell{e, a, t}}), "mkcell(e,a,t)"},
      {S::cell_to_str(true, S::stm_cell{S::CellLock{c}}), "c.lock"},
      {S::cell_to_str(true, S::stm_cell{S::CellUnlock{c}}), "c.unlock"},
      {S::cell_to_str(true, S::stm_cell{S::CellAt{m, a}}), "rd(m,a)"},
      {S::cell_to_str(true, S::stm_cell{S::CellArrayRd{ar, t}}), "art"},
      {S::set_to_str(true, S::stm_set{S::EmptySet{}}), "EmptySet"},
      {S::set_to_str(true, S::stm_set{S::Singl{a}}), "{ a }"},
      {S::set_to_str(true, S::stm_set{S::Union{s1, s2}}), "s Union r"},
      {S::set_to_str(true, S::stm_set{S::Intr{s1, s2}}), "s Intr r"},
      {S::set_to_str(true, S::stm_set{S::SetDiff{s1, s2}}), "s SetDiff r"},
      {S::set_to_str(true, S::stm_set{S::PathToSet{pvar("p")}}), "path2set(p)"},
      {S::set_to_str(true, S::stm_set{S::AddrToSet{m, a}}), "addr2set(m,a)"},
      {S::set_to_str(true, S::stm_set{S::SetArrayRd{ar, t}}), "art"},
      {S::setth_to_str(true, S::stm_setth{S::EmptySetTh{}}), "EmptySetTh"},
      {S::setth_to_str(true, S::stm_setth{S::SinglTh{t}}), "SinglTh(t)"},
      {S::setth_to_str(true, S::stm_setth{S::UnionTh{h1, h2}}), "h UnionTh k"},
      {S::setth_to_str(true, S::stm_setth{S::IntrTh{h1, h2}}), "h IntrTh k"},
      {S::setth_to_str(true, S::stm_setth{S::SetDiffTh{h1, h2}}), "h SetDiffTh k"},
      {S::setth_to_str(true, S::stm_setth{S::SetThArrayRd{ar, t}}), "art"},
      {S::setint_to_str(true, S::stm_setint{S::EmptySetInt{}}), "EmptySetInt"},
      {S::setint_to_str(true, S::stm_setint{S::SinglInt{x}}), "SinglInt(x)"},
      {S::setint_to_str(true, S::stm_setint{S::UnionInt{i1, i2}}), "i UnionInt j"},
      {S::setint_to_str(true, S::stm_setint{S::IntrInt{i1, i2}}), "i IntrInt j"},
      {S::setint_to_str(true, S::stm_setint{S::SetDiffInt{i1, i2}}), "i SetDiffInt j"},
      {S::setint_to_str(true, S::stm_setint{S::SetIntArrayRd{ar, t}}), "art"},
      {S::path_to_str(true, S::stm_path{S::Epsilon{}}), "epsilon"},
      {S::path_to_str(true, S::stm_path{S::SimplePath{a}}), "[ a ]"},
      {S::path_to_str(true, S::stm_path{S::GetPath{m, a, b}}), "getp(m,a,b)"},
      {S::path_to_str(true, S::stm_path{S::PathArrayRd{ar, t}}), "art"},
      {S::mem_to_str(true, S::stm_mem{S::Update{m, a, c}}), "upd(m,a,c)"},
      {S::mem_to_str(true, S::stm_mem{S::MemArrayRd{ar, t}}), "art"},
      {S::integer_to_str(true, ival(7)), "7"},
      {S::integer_to_str(true, ival(-5)), "-5"},
      {S::integer_to_str(true, S::stm_integer{S::IntNeg{ival(5)}}), "-5"},
      {S::integer_to_str(true, S::stm_integer{S::IntAdd{x, y}}), "x + y"},
      {S::integer_to_str(true, S::stm_integer{S::IntSub{x, y}}), "x - y"},
      {S::integer_to_str(true, S::stm_integer{S::IntMul{x, y}}), "x * y"},
      {S::integer_to_str(true, S::stm_integer{S::IntDiv{x, y}}), "x / y"},
      {S::integer_to_str(true, S::stm_integer{S::IntSetMin{i1}}), "setIntMin(i)"},
      {S::integer_to_str(true, S::stm_integer{S::IntSetMax{i1}}), "setIntMax(i)"},
      {S::arrays_to_str(true, S::stm_arrays{S::ArrayUp{ar, t, term(it(x))}}), "ar{t<-x}"},
      {S::term_to_str(S::stm_term{S::VarT{var("b", E::sort::Bool)}}), "b"},
      {S::term_to_str(S::stm_term{S::SetT{s1}}), "s"},
      {S::term_to_str(S::stm_term{S::PathT{S::stm_path{S::Epsilon{}}}}), "epsilon"},
      {S::term_to_str(S::stm_term{S::ArrayT{ar}}), "ar"},
      {S::eq_to_str(true, S::stm_eq{it(x), it(y)}), "x = y"},
      {S::diseq_to_str(true, S::stm_diseq{it(x), it(y)}), "x != y"},
      {S::expr_to_str(S::stm_expr{S::Formula{S::stm_boolean{S::True{}}}}), "true"},
  });
}

TEST(StatementText, EveryAtomAndConnective) {
  const S::stm_integer x = ivar("x"), y = ivar("y");
  const S::stm_tid t = tvar("t"), u = tvar("u");
  const S::stm_path p = pvar("p");
  const S::stm_boolean bx = bvar("bx"), by = bvar("by");
  // Fixes the flag at true and lets each row give only the braced atom, which converts to a
  // literal at the call. The BoolVar row, "p::b", is the one whose variable has an owner and so
  // shows the flag at work.
  const auto l = [](S::stm_literal a) { return S::literal_to_str(true, a); };
  expect_texts({
      {l({S::Append{p, p, p}}), "append(p,p,p)"},
      {l({S::Reach{mvar("m"), avar("a"), avar("b"), p}}), "reach(m,a,b,p)"},
      {l({S::In{avar("a"), svar("s")}}), "a in s "},
      {l({S::SubsetEq{svar("s"), svar("r")}}), "s subseteq r"},
      {l({S::InTh{t, stvar("h")}}), "t inTh h"},
      {l({S::SubsetEqTh{stvar("h"), stvar("k")}}), "h subseteqTh k"},
      {l({S::InInt{x, sivar("i")}}), "x inInt i"},
      {l({S::SubsetEqInt{sivar("i"), sivar("j")}}), "i subseteqInt j"},
      {l({S::Less{x, y}}), "x < y"},
      {l({S::Greater{x, y}}), "x > y"},
      {l({S::LessEq{x, y}}), "x <= y"},
      {l({S::GreaterEq{x, y}}), "x >= y"},
      {l({S::LessTid{t, u}}), "t < u"},
      {l({S::Eq{S::stm_eq{tt(t), tt(u)}}}), "t = u"},
      {l({S::InEq{S::stm_diseq{tt(t), tt(u)}}}), "t != u"},
      {l({S::BoolVar{var("b", E::sort::Bool, stm_p)}}), "p::b"},
      {l({S::BoolArrayRd{arr("ar"), t}}), "art"},
      {S::boolean_to_str(S::stm_boolean{S::True{}}), "true"},
      {S::boolean_to_str(S::stm_boolean{S::False{}}), "false"},
      {S::boolean_to_str(S::stm_boolean{S::And{bx, by}}), "bx /\\ by"},
      {S::boolean_to_str(S::stm_boolean{S::Or{bx, by}}), "bx \\/ by"},
      {S::boolean_to_str(S::stm_boolean{S::Not{bx}}), "~ bx"},
      {S::boolean_to_str(S::stm_boolean{S::Implies{bx, by}}), "bx -> by"},
      {S::boolean_to_str(S::stm_boolean{S::Iff{bx, by}}), "bx <-> by"},
      // No parentheses are added.
      {S::boolean_to_str(S::stm_boolean{S::Not{S::stm_boolean{S::And{bx, by}}}}), "~ bx /\\ by"},
      {S::boolean_to_simp_str(bvar("b", stm_p)), "b"},
      {S::boolean_to_str(bvar("b", stm_p)), "p::b"},
  });
}

TEST(StatementText, LockCommands) {
  // The address has an owner on purpose: "a->lock" rather than "p::a->lock" is what shows that
  // commands print without prefixes.
  const S::unit_cmd lock{S::Lock{avar("a", stm_p)}};
  // The command is a suffix on the address text, whatever that address is: "a->next" plus
  // "->unlock".
  const S::unit_cmd unlock{S::Unlock{S::stm_addr{S::PointerNext{avar("a")}}}};
  EXPECT_EQ(S::unit_cmd_to_str(lock), "a->lock");  // printed with the flag clear
  EXPECT_EQ(S::unit_cmd_to_str(unlock), "a->next->unlock");
  // The operation depends on the kind of command alone; the address plays no part in it.
  EXPECT_EQ(S::get_unit_op(lock), S::unit_op::LockOp);
  EXPECT_EQ(S::get_unit_op(unlock), S::unit_op::UnlockOp);
}

// The first argument is the depth, printed as that many tabs. A position goes in front of the tabs
// as a number and a colon; without one nothing takes its place, so depth 0 gives a bare "skip".
TEST(StatementListing, SimpleStatementsWithAndWithoutPositions) {
  EXPECT_EQ(S::statement_to_str(1, skip(at_pos(3))), "3:\tskip\n");
  EXPECT_EQ(S::statement_to_str(1, skip()), "\tskip\n");
  EXPECT_EQ(S::statement_to_str(0, skip()), "skip\n");
  // The frame and the ghost statement are indented to the depth of the statement they belong to,
  // here 2. Only the main line has "4:", since the ghost assignment was built without a position.
  EXPECT_EQ(S::statement_to_str(
                2, assign_int("x", ival(1), at_pos(4), ghost({assign_int("g", ival(2))}))),
            "4:\t\tx := 1\n\t\t+-------\n\t\tg := 2\n\t\t+-------\n");
  // Ghost code that prints as nothing adds no frame.
  EXPECT_EQ(S::statement_to_str(1, skip(at_pos(2), ghost({}))), "2:\tskip\n");
  // The variable belongs to p but prints as "x": the listing leaves owners out of conditions.
  EXPECT_EQ(S::statement_to_str(1, S::statement{S::StAssert{less(ivar("x", stm_p), ival(1)),
                                                            std::nullopt, at_pos(5)}}),
            "5:\tassert (x < 1)\n");
  EXPECT_EQ(S::statement_to_str(1, S::statement{S::StUnit{S::unit_cmd{S::Lock{avar("a")}},
                                                          std::nullopt, at_pos(6)}}),
            "6:\ta->lock\n");
  // pad adds the tabs and the final newline itself. Empty ghost text means no frame.
  EXPECT_EQ(S::pad(2, "x", ""), "\t\tx\n");
  // Ghost text goes between the frame lines unchanged, so it must already carry its own
  // indentation and final newline, as "g\n" does here.
  EXPECT_EQ(S::pad(0, "x", "g\n"), "x\n+-------\ng\n+-------\n");
}

// The position stands on the opening line alone; the closing line has only tabs. Inner statements
// are printed one level deeper than the opening line and show their own positions.
TEST(StatementListing, CompoundStatements) {
  const S::stm_boolean c = bvar("c");
  // An if without else has no else line.
  S::statement if_only{S::StIf{c, seq({skip(at_pos(2))}), std::nullopt, std::nullopt, at_pos(1)}};
  // At depth 1 the header has one tab and the body two. The body's "2:" comes from its own record,
  // not from the if.
  EXPECT_EQ(S::statement_to_str(1, if_only), "1:\tif (c) then\n2:\t\tskip\n\tend if\n");
  // One alternative: no "or" line; no alternative: the two frame lines only.
  S::statement one{S::StChoice{{seq({skip(at_pos(2))})}, std::nullopt, at_pos(1)}};
  EXPECT_EQ(S::statement_to_str(1, one), "1:\tchoose\n2:\t\tskip\n\tend choose\n");
  S::statement none{S::StChoice{{}, std::nullopt, at_pos(1)}};
  EXPECT_EQ(S::statement_to_str(1, none), "1:\tchoose\n\tend choose\n");
  // The ghost code of an atomic block follows its closing brace.
  S::statement block{S::StAtomic{
      {assign_int("x", ival(1)), skip()}, ghost({assign_int("g", ival(1))}), at_pos(7)}};
  // The body goes to depth 2, while the ghost frame returns to depth 1, the level of the braces.
  // The inner statements have no positions, so their lines start with tabs.
  EXPECT_EQ(S::statement_to_str(1, block),
            "7:\t{\n\t\tx := 1\n\t\tskip\n\t}\n\t+-------\n\tg := 1\n\t+-------\n");
  // A sequence adds nothing of its own.
  EXPECT_EQ(S::statement_to_str(1, seq({skip(at_pos(1)), skip(at_pos(2))})),
            "1:\tskip\n2:\tskip\n");
}

// No conjuncts give True, the neutral value of "and", and a single one comes back unwrapped.
TEST(StatementBuilders, ConjList) {
  const S::stm_boolean a = bvar("a"), b = bvar("b"), c = bvar("c");
  EXPECT_EQ(S::conj_list({}), S::stm_boolean{S::True{}});
  EXPECT_EQ(S::conj_list({a}), a);
  // Conjuncts nest to the left: a with b first, then that with c. The values are compared rather
  // than their texts, as the missing parentheses would make both nestings print alike. The extra
  // parentheses keep the preprocessor from splitting the macro argument at the commas inside the
  // braces.
  EXPECT_EQ(S::conj_list({a, b, c}), (S::stm_boolean{S::And{S::stm_boolean{S::And{a, b}}, c}}));
}

TEST(StatementBuilders, VariablesAndInfo) {
  const S::stm_variable v = S::build_var("x", E::sort::Int, stm_p, E::kind::Ghost);
  EXPECT_EQ(S::var_id(v), "x");
  EXPECT_EQ(S::var_sort(v), E::sort::Int);
  EXPECT_EQ(S::var_proc(v), stm_p);
  EXPECT_EQ(S::var_k(v), E::kind::Ghost);
  // The replacement is returned as a new variable, since v is const; the next check shows that the
  // name carries over.
  EXPECT_EQ(S::var_sort(S::var_replace_sort(v, E::sort::Addr)), E::sort::Addr);
  EXPECT_EQ(S::var_id(S::var_replace_sort(v, E::sort::Addr)), "x");
  // The constant equals a freshly built thread variable named "me" that has no owner.
  EXPECT_EQ(S::me, tvar("me"));

  // The position record is shared: a change through one holder is seen
  // through every copy of the statement.
  const S::info_ref i = S::new_info(3, 4, 4);
  const S::statement s = skip(i);
  // Built before the write, so seeing the new value through it proves sharing and not a late copy.
  const S::statement copy = seq({s});
  // Compiles although s is const, because constness covers the handle and not the record behind
  // it. Whoever changes a position this way changes it for all holders.
  S::get_st_info(s)->next_pos = 9;
  EXPECT_EQ(S::get_st_next_pos(copy), 9);
  // Tests that it is the very same record, not merely one with equal contents. A sequence of one
  // statement answers with the record of that statement.
  EXPECT_TRUE(S::get_st_info(copy).same(i));
}
