/*
 * Checks the exact text that the Expression printers give for variables, thread identifiers,
 * terms, atoms, literals, formulas, sorts and program positions. Most tests build small values
 * with the fixture helpers, print them while a table is being filled, and pass the table to
 * expect_texts, which compares each produced text with the wanted one. The comparison is character
 * by character, so blanks, primes and bracket shapes all count. The tests share no mutable state
 * and can run in any order.
 */
#include "formula/expression.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E = Expression;
using namespace fx;

namespace {

// One row of a table. The produced text is owned by the row, while the wanted text is a bare
// pointer, so it must outlive the row; the string literals used here do.
struct Text {
  std::string got;
  const char* want;
};

// EXPECT_EQ records a mismatch and goes on, so one run reports every wrong row. The number in the
// message counts from zero: "case 4" is the fifth row of the table. All rows are printed before
// the first comparison, so a printer that throws ends the test before any row is compared.
void expect_texts(const std::vector<Text>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

}  // namespace

// The arguments after the name are the sort, the primed flag, the thread parameter and the process
// name. The text puts them in another order: process, name, parameter, prime. So a primed x of
// main with parameter k gives main::x(k)', with the prime last. An empty process name prints like
// an absent one, without the "::".
TEST(ExpressionPrint, Variables) {
  // The shape of the brackets depends on the parameter: numbers go in square brackets, other
  // threads in round ones. A name that reads as a number is normalised on the way, so "007"
  // becomes [7].
  expect_texts({
      {E::variable_to_str(var("x")), "x"},
      {E::variable_to_str(var("x", E::sort::Int, false, std::nullopt, "")), "x"},
      {E::variable_to_str(var("x", E::sort::Int, false, th("k"), "main")), "main::x(k)"},
      {E::variable_to_str(var("x", E::sort::Int, true, th("k"), "main")), "main::x(k)'"},
      {E::variable_to_str(var("x", E::sort::Int, false, num(2), "main")), "main::x[2]"},
      {E::variable_to_str(var("x", E::sort::Int, true, th("007"))), "x[7]'"},
      {E::variable_to_str(var("x", E::sort::Int, false, nothid())), "x(#)"},
      // A thread parameter prints with its own full text.
      {E::variable_to_str(var("x", E::sort::Int, false,
                              E::tid{E::VarTh{var("k", E::sort::Thid, true, th("j"), "p")}})),
       "x(p::k(j)')"},
      {E::variable_to_str(var("x", E::sort::Int, true, std::nullopt, "p")), "p::x'"},
  });
}

// Two printers are compared on the same threads. The plain one keeps a name as it was written, so
// "007" stays 007. The parameter form adds the brackets and prints a numeric name by its value,
// giving [7]; "0x10" is read as hexadecimal and gives [16], and "-1" gives [-1]. An absent
// optional thread prints as empty text, which differs from the "(#)" of a thread that is present
// but is NoThid.
TEST(ExpressionPrint, ThreadIdentifiers) {
  // A numeric name with a prime: the parameter form prints only the value, [2], whereas the primed
  // k keeps its prime and gives (k').
  E::tid primed2{E::VarTh{var("2", E::sort::Thid, true)}};
  // The text of this thread already ends in brackets. As a parameter it gets a second pair around
  // the whole, (a(k)), not a merged one.
  E::tid rd{E::ThidArrayRd{avar("a"), th("k")}};
  E::tid lockid{E::CellLockId{cvar("c")}};
  expect_texts({
      {E::tid_to_str(nothid()), "#"},
      {E::tid_to_str(th("k")), "k"},
      {E::tid_to_str(num(3)), "3"},
      {E::tid_to_str(th("007")), "007"},
      {E::tid_to_str(lockid), "c.lockid"},
      {E::tid_to_str(rd), "a(k)"},
      {E::tid_to_str(E::tid{E::ThidArrayRd{avar("a"), num(2)}}), "a[2]"},
      {E::param_tid_to_str(nothid()), "(#)"},
      {E::param_tid_to_str(num(3)), "[3]"},
      {E::param_tid_to_str(th("007")), "[7]"},
      {E::param_tid_to_str(th("0x10")), "[16]"},
      {E::param_tid_to_str(th("-1")), "[-1]"},
      {E::param_tid_to_str(primed2), "[2]"},
      {E::param_tid_to_str(th("k")), "(k)"},
      {E::param_tid_to_str(E::tid{E::VarTh{var("k", E::sort::Thid, true)}}), "(k')"},
      {E::param_tid_to_str(lockid), "(c.lockid)"},
      {E::param_tid_to_str(rd), "(a(k))"},
      {E::tid_option_to_str(std::optional<E::tid>{}), ""},
      {E::tid_option_to_str(std::optional<E::tid>{th("k")}), "(k)"},
  });
}

// A thread prints in two ways inside a term. As the index of an array read it takes the parameter
// form, as in a[1], a(k) and a(#). As an ordinary argument or an update index it takes the plain
// form, as in mkcell(e,ad,2), SinglTh(2) and a{2<-1}.
TEST(ExpressionPrint, EveryTermConstructor) {
  // One array serves for the reads of every sort below. The constructor fixes the sort of a read,
  // and the text does not show it: SetArrayRd and PathArrayRd both give a(k).
  E::arrays a = avar("a");
  E::tid k = th("k");
  E::cell c = cvar("c");
  E::addr ad = advar("ad");
  E::elem e = evar("e");
  E::mem m = mvar("m");
  E::path p = pvar("p");
  E::set s = svar("s"), r = svar("r");
  E::setth st = stvar("st"), rt = stvar("rt");
  E::setint si = sivar("si"), ri = sivar("ri");
  E::setelem se = sevar("se"), re = sevar("re");
  // Negating the literal 3 and the literal -3 give the same text, "-3", although they are
  // different values.
  E::integer x = ivar("x"), y = ivar("y");
  // Nested array updates print from the inside out. The inner update at k comes first and the
  // outer one at # follows, so a{k<-true}{#<-x} reads in the order in which the updates were
  // applied. The stored value may be a term or a formula.
  expect_texts({
      // elem
      {E::elem_to_str(E::elem{E::HavocListElem{}}), "havocListElem()"},
      {E::elem_to_str(E::elem{E::LowestElem{}}), "lowestElem"},
      {E::elem_to_str(E::elem{E::HighestElem{}}), "highestElem"},
      {E::elem_to_str(e), "e"},
      {E::elem_to_str(E::elem{E::CellData{c}}), "c.data"},
      {E::elem_to_str(E::elem{E::ElemArrayRd{a, k}}), "a(k)"},
      // addr
      {E::addr_to_str(E::addr{E::Null{}}), "null"},
      {E::addr_to_str(ad), "ad"},
      {E::addr_to_str(E::addr{E::Next{c}}), "c.next"},
      {E::addr_to_str(E::addr{E::FirstLocked{m, p}}), "firstlocked(m,p)"},
      {E::addr_to_str(E::addr{E::AddrArrayRd{a, num(1)}}), "a[1]"},
      // cell
      {E::cell_to_str(E::cell{E::Error{}}), "Error"},
      {E::cell_to_str(c), "c"},
      {E::cell_to_str(E::cell{E::MkCell{e, ad, num(2)}}), "mkcell(e,ad,2)"},
      {E::cell_to_str(E::cell{E::CellLock{c}}), "c.lock"},
      {E::cell_to_str(E::cell{E::CellUnlock{c}}), "c.unlock"},
      {E::cell_to_str(E::cell{E::CellAt{m, ad}}), "rd(m,ad)"},
      {E::cell_to_str(E::cell{E::CellArrayRd{a, nothid()}}), "a(#)"},
      // set
      {E::set_to_str(E::set{E::EmptySet{}}), "EmptySet"},
      {E::set_to_str(s), "s"},
      {E::set_to_str(E::set{E::Singl{ad}}), "{ ad }"},
      {E::set_to_str(E::set{E::Union{s, r}}), "s Union r"},
      {E::set_to_str(E::set{E::Intr{s, r}}), "s Intr r"},
      {E::set_to_str(E::set{E::SetDiff{s, r}}), "s SetDiff r"},
      {E::set_to_str(E::set{E::PathToSet{p}}), "path2set(p)"},
      {E::set_to_str(E::set{E::AddrToSet{m, ad}}), "addr2set(m,ad)"},
      {E::set_to_str(E::set{E::SetArrayRd{a, k}}), "a(k)"},
      // setth
      {E::setth_to_str(E::setth{E::EmptySetTh{}}), "EmptySetTh"},
      {E::setth_to_str(st), "st"},
      {E::setth_to_str(E::setth{E::SinglTh{num(2)}}), "SinglTh(2)"},
      {E::setth_to_str(E::setth{E::UnionTh{st, rt}}), "st UnionTh rt"},
      {E::setth_to_str(E::setth{E::IntrTh{st, rt}}), "st IntrTh rt"},
      {E::setth_to_str(E::setth{E::SetDiffTh{st, rt}}), "st SetDiffTh rt"},
      {E::setth_to_str(E::setth{E::SetThArrayRd{a, k}}), "a(k)"},
      // setint
      {E::setint_to_str(E::setint{E::EmptySetInt{}}), "EmptySetInt"},
      {E::setint_to_str(si), "si"},
      {E::setint_to_str(E::setint{E::SinglInt{ival(4)}}), "SinglInt(4)"},
      {E::setint_to_str(E::setint{E::UnionInt{si, ri}}), "si UnionInt ri"},
      {E::setint_to_str(E::setint{E::IntrInt{si, ri}}), "si IntrInt ri"},
      {E::setint_to_str(E::setint{E::SetDiffInt{si, ri}}), "si SetDiffInt ri"},
      {E::setint_to_str(E::setint{E::SetIntArrayRd{a, k}}), "a(k)"},
      // setelem
      {E::setelem_to_str(E::setelem{E::EmptySetElem{}}), "EmptySetElem"},
      {E::setelem_to_str(se), "se"},
      {E::setelem_to_str(E::setelem{E::SinglElem{e}}), "SinglElem(e)"},
      {E::setelem_to_str(E::setelem{E::UnionElem{se, re}}), "se UnionElem re"},
      {E::setelem_to_str(E::setelem{E::IntrElem{se, re}}), "se IntrElem re"},
      {E::setelem_to_str(E::setelem{E::SetDiffElem{se, re}}), "se SetDiffElem re"},
      {E::setelem_to_str(E::setelem{E::SetToElems{s, m}}), "SetToElems (s,m)"},
      {E::setelem_to_str(E::setelem{E::SetElemArrayRd{a, k}}), "a(k)"},
      // path
      {E::path_to_str(E::path{E::Epsilon{}}), "epsilon"},
      {E::path_to_str(p), "p"},
      {E::path_to_str(E::path{E::SimplePath{ad}}), "[ ad ]"},
      {E::path_to_str(E::path{E::GetPath{m, ad, E::addr{E::Null{}}}}), "getp(m,ad,null)"},
      {E::path_to_str(E::path{E::PathArrayRd{a, k}}), "a(k)"},
      // mem
      {E::mem_to_str(m), "m"},
      {E::mem_to_str(E::mem{E::Update{m, ad, c}}), "upd(m,ad,c)"},
      {E::mem_to_str(E::mem{E::MemArrayRd{a, k}}), "a(k)"},
      // integer
      {E::integer_to_str(ival(42)), "42"},
      {E::integer_to_str(ival(-3)), "-3"},
      {E::integer_to_str(x), "x"},
      {E::integer_to_str(E::integer{E::IntNeg{ival(3)}}), "-3"},
      {E::integer_to_str(E::integer{E::IntAdd{x, y}}), "x + y"},
      {E::integer_to_str(E::integer{E::IntSub{x, y}}), "x - y"},
      {E::integer_to_str(E::integer{E::IntMul{x, y}}), "x * y"},
      {E::integer_to_str(E::integer{E::IntDiv{x, y}}), "x / y"},
      {E::integer_to_str(E::integer{E::IntArrayRd{a, num(2)}}), "a[2]"},
      {E::integer_to_str(E::integer{E::IntSetMin{si}}), "setIntMin(si)"},
      {E::integer_to_str(E::integer{E::IntSetMax{si}}), "setIntMax(si)"},
      // arrays
      {E::arrays_to_str(a), "a"},
      {E::arrays_to_str(E::arrays{E::ArrayUp{a, num(2), E::expr{E::Term{it(ival(1))}}}}),
       "a{2<-1}"},
      {E::arrays_to_str(E::arrays{
           E::ArrayUp{E::arrays{E::ArrayUp{a, k, E::expr{E::Formula{E::formula{E::True{}}}}}},
                      nothid(), E::expr{E::Term{it(x)}}}}),
       "a{k<-true}{#<-x}"},
  });
}

// Wrapping a value in a term or an expression adds nothing to its text: the wrappers hand over to
// the printer of what they hold, so the integer 7 prints as 7 at each level.
TEST(ExpressionPrint, TermsAndExpressions) {
  expect_texts({
      {E::term_to_str(E::term{E::VarT{var("b", E::sort::Bool, true)}}), "b'"},
      {E::term_to_str(E::term{E::SetT{svar("s")}}), "s"},
      {E::term_to_str(et(E::elem{E::LowestElem{}})), "lowestElem"},
      {E::term_to_str(tt(nothid())), "#"},
      {E::term_to_str(at(E::addr{E::Null{}})), "null"},
      {E::term_to_str(ct(E::cell{E::Error{}})), "Error"},
      {E::term_to_str(E::term{E::SetThT{E::setth{E::EmptySetTh{}}}}), "EmptySetTh"},
      {E::term_to_str(E::term{E::SetIntT{E::setint{E::EmptySetInt{}}}}), "EmptySetInt"},
      {E::term_to_str(E::term{E::SetElemT{E::setelem{E::EmptySetElem{}}}}), "EmptySetElem"},
      {E::term_to_str(E::term{E::PathT{E::path{E::Epsilon{}}}}), "epsilon"},
      {E::term_to_str(E::term{E::MemT{E::heap}}), "heap"},
      {E::term_to_str(it(ival(7))), "7"},
      {E::term_to_str(E::term{E::ArrayT{avar("a", true)}}), "a'"},
      {E::expr_to_str(E::expr{E::Term{it(ival(7))}}), "7"},
      {E::expr_to_str(E::expr{E::Formula{E::formula{E::False{}}}}), "false"},
      {E::eq_to_str(E::eq{it(ivar("x")), it(ival(1))}), "x = 1"},
      {E::diseq_to_str(E::diseq{tt(th("i")), tt(th("j"))}), "i != j"},
  });
}

// Program counter atoms place the prime directly after "pc" and before the thread, as in pc'[2]=5,
// while variables put it at the end. The update names the position first in its constructor but
// last in its text: PCUpdate{5, k} gives pc{k<-5}.
TEST(ExpressionPrint, EveryAtom) {
  E::path p = pvar("p"), q = pvar("q"), r = pvar("r");
  E::mem m = mvar("m");
  E::addr a = advar("a"), b = advar("b");
  E::integer x = ivar("x"), y = ivar("y");
  E::elem e = evar("e"), d = evar("d");
  E::tid k = th("k");
  // The blank at the end of "a in s " belongs to the compared text, so an editor that trims it
  // makes the row fail. The membership atoms of the other sorts end without one.
  expect_texts({
      {E::atom_to_str(E::atom{E::Append{p, q, r}}), "append(p,q,r)"},
      {E::atom_to_str(E::atom{E::Reach{m, a, b, p}}), "reach(m,a,b,p)"},
      {E::atom_to_str(E::atom{E::OrderList{m, a, b}}), "orderlist(m,a,b)"},
      {E::atom_to_str(E::atom{E::In{a, svar("s")}}), "a in s "},
      {E::atom_to_str(E::atom{E::SubsetEq{svar("s"), svar("t")}}), "s subseteq t"},
      {E::atom_to_str(E::atom{E::InTh{num(1), stvar("s")}}), "1 inTh s"},
      {E::atom_to_str(E::atom{E::SubsetEqTh{stvar("s"), stvar("t")}}), "s subseteqTh t"},
      {E::atom_to_str(E::atom{E::InInt{x, sivar("s")}}), "x inInt s"},
      {E::atom_to_str(E::atom{E::SubsetEqInt{sivar("s"), sivar("t")}}), "s subseteqInt t"},
      {E::atom_to_str(E::atom{E::InElem{e, sevar("s")}}), "e inElem s"},
      {E::atom_to_str(E::atom{E::SubsetEqElem{sevar("s"), sevar("t")}}), "s subseteqElem t"},
      {E::atom_to_str(E::atom{E::Less{x, y}}), "x < y"},
      {E::atom_to_str(E::atom{E::Greater{x, y}}), "x > y"},
      {E::atom_to_str(E::atom{E::LessEq{x, y}}), "x <= y"},
      {E::atom_to_str(E::atom{E::GreaterEq{x, y}}), "x >= y"},
      {E::atom_to_str(E::atom{E::LessTid{k, num(2)}}), "k < 2"},
      {E::atom_to_str(E::atom{E::LessElem{e, d}}), "e < d"},
      {E::atom_to_str(E::atom{E::GreaterElem{e, d}}), "e > d"},
      {E::atom_to_str(eq(it(x), it(y))), "x = y"},
      {E::atom_to_str(E::atom{E::InEq{E::diseq{it(x), it(y)}}}), "x != y"},
      {E::atom_to_str(E::atom{E::BoolVar{var("b", E::sort::Bool, false, k)}}), "b(k)"},
      {E::atom_to_str(E::atom{E::BoolArrayRd{avar("f"), num(2)}}), "f[2]"},
      {E::atom_to_str(E::atom{E::PC{3, std::nullopt, true}}), "pc'=3"},
      {E::atom_to_str(E::atom{E::PC{3, k, false}}), "pc(k)=3"},
      {E::atom_to_str(E::atom{E::PC{5, num(2), true}}), "pc'[2]=5"},
      {E::atom_to_str(E::atom{E::PC{1, std::nullopt, false}}), "pc=1"},
      {E::atom_to_str(E::atom{E::PCUpdate{5, k}}), "pc' = pc{k<-5}"},
      {E::atom_to_str(E::atom{E::PCUpdate{5, num(2)}}), "pc' = pc{2<-5}"},
      {E::atom_to_str(E::atom{E::PCRange{1, 4, num(2), false}}), "pc[2] = [1,4]"},
      {E::atom_to_str(E::atom{E::PCRange{1, 4, std::nullopt, true}}), "pc' = [1,4]"},
  });
}

// An empty Conj prints as empty text, while TrueConj prints "true", so the two can be told apart.
// A conjunction keeps its literals in order and keeps repeats, which is why la is listed twice in
// the last row.
TEST(ExpressionPrint, LiteralsAndFormulas) {
  E::formula a = lit(less(ivar("a"), ival(1)));
  E::formula b = lit(less(ivar("b"), ival(2)));
  E::formula c = lit(less(ivar("c"), ival(3)));
  E::literal la{E::Atom{less(ivar("a"), ival(1))}};
  // The tilde stands before the whole atom without brackets: "~ b < 2" negates the comparison, not
  // b.
  E::literal nb{E::NegAtom{less(ivar("b"), ival(2))}};
  expect_texts({
      {E::literal_to_str(la), "a < 1"},
      {E::literal_to_str(nb), "~ b < 2"},
      {E::formula_to_str(E::formula{E::True{}}), "true"},
      {E::formula_to_str(E::formula{E::False{}}), "false"},
      {E::formula_to_str(a), "a < 1"},
      {E::formula_to_str(E::formula{E::And{a, b}}), "a < 1 /\\ b < 2"},
      {E::formula_to_str(E::formula{E::Or{a, b}}), "a < 1 \\/ b < 2"},
      {E::formula_to_str(E::formula{E::Not{a}}), "~ a < 1"},
      {E::formula_to_str(E::formula{E::Implies{a, b}}), "a < 1 -> b < 2"},
      {E::formula_to_str(E::formula{E::Iff{a, b}}), "a < 1 <-> b < 2"},
      {E::conjunctive_formula_to_str(E::conjunctive_formula{E::FalseConj{}}), "false"},
      {E::conjunctive_formula_to_str(E::conjunctive_formula{E::TrueConj{}}), "true"},
      {E::conjunctive_formula_to_str(E::conjunctive_formula{E::Conj{}}), ""},
      {E::conjunctive_formula_to_str(E::conjunctive_formula{E::Conj{{la}}}), "a < 1"},
      {E::conjunctive_formula_to_str(E::conjunctive_formula{E::Conj{{la, nb, la}}}),
       "a < 1 /\\ ~ b < 2 /\\ a < 1"},
  });
  // No parentheses: the two nestings print alike.
  EXPECT_EQ(E::formula_to_str(E::formula{E::And{E::formula{E::Or{a, b}}, c}}),
            E::formula_to_str(E::formula{E::Or{a, E::formula{E::And{b, c}}}}));
  // The same holds for arithmetic, where the two nestings have different values: with x=5, y=3,
  // z=1 the first is 1 and the second is 3. Equal text therefore does not prove equal expressions;
  // compare the values themselves for that.
  E::integer x = ivar("x"), y = ivar("y"), z = ivar("z");
  EXPECT_EQ(E::integer_to_str(E::integer{E::IntSub{E::integer{E::IntSub{x, y}}, z}}),
            E::integer_to_str(E::integer{E::IntSub{x, E::integer{E::IntSub{y, z}}}}));
}

TEST(ExpressionPrint, SortsAndPositions) {
  // The position in this list must match the numeric value of the enumerator, since the loop casts
  // the index to a sort. Inserting or moving an enumerator shifts the later names, and both the
  // list and the loop bound then need to follow.
  const char* names[] = {"set",     "elem", "tid", "addr", "cell", "setTh", "setInt",
                         "setElem", "path", "mem", "bool", "int",  "array", "unknown"};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(E::sort_to_str(static_cast<E::sort>(i)), names[i]);
  EXPECT_EQ(E::pc_to_str(12), "12");
  // Positions are printed as plain signed numbers, without a range check.
  EXPECT_EQ(E::pc_to_str(-1), "-1");
}
