/*
 * Checks how primes are set and removed on variables, terms, atoms and whole formulas. Priming
 * sets a flag instead of adding a mark, so the tests look for maps that can be repeated and
 * undone, and they compare both trees and printed text. They also pin what priming leaves alone:
 * thread parameters, constants and the program-counter update. The last test covers the variants
 * that prime only the variables of a given set. One large formula, built by everything(), supplies
 * the constructors for the round trips.
 */
#include "formula/expression.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E = Expression;
using namespace fx;

namespace {

// One formula holding every term, atom and formula constructor, with
// variables that are global, local, thread-parameterised and already primed.
E::formula everything() {
  // The parts below are reused in many atoms. They need to make no sense together: the single
  // array a is read as sets, cells, paths and more, since only the constructors matter here.
  E::tid k = th("k");
  E::arrays a = avar("a");
  E::cell c = cvar("c");
  E::addr ad = advar("ad");
  E::elem e = evar("e");
  E::mem m = E::heap;
  E::path p = pvar("p");
  E::set s = svar("s");
  E::setth st = stvar("st");
  E::setint si = sivar("si");
  E::setelem se = sevar("se");
  E::integer x = ivar("x", k);
  // Spelled out because ivar takes no procedure. It prints as main::x and shares its name with the
  // parameterised x above.
  E::integer xl{E::VarInt{var("x", E::sort::Int, false, std::nullopt, "main")}};
  // Already primed, so that priming meets a set flag and unpriming has one to clear.
  E::integer yp = ivar("y", std::nullopt, true);
  // An update that stores a formula, not a term, so that priming has to go through the array into
  // a nested formula.
  E::arrays up{E::ArrayUp{
      a, k, E::expr{E::Formula{E::formula{E::Or{lit(less(x, ival(1))), E::formula{E::False{}}}}}}}};
  // A constructor is covered by the round trips only if it occurs in this list or in the formula
  // built around it, so a new one has to be added here.
  std::vector<E::atom> atoms = {
      E::atom{E::Append{p, E::path{E::SimplePath{ad}}, E::path{E::Epsilon{}}}},
      E::atom{E::Reach{m, ad, E::addr{E::Null{}}, E::path{E::GetPath{m, ad, ad}}}},
      E::atom{E::OrderList{E::mem{E::Update{m, ad, E::cell{E::MkCell{e, ad, k}}}}, ad,
                           E::addr{E::Next{c}}}},
      E::atom{E::In{E::addr{E::FirstLocked{m, p}}, E::set{E::Union{s, E::set{E::Singl{ad}}}}}},
      E::atom{E::SubsetEq{
          E::set{E::Intr{s, E::set{E::PathToSet{p}}}},
          E::set{E::SetDiff{E::set{E::AddrToSet{m, ad}}, E::set{E::SetArrayRd{a, k}}}}}},
      E::atom{E::InTh{E::tid{E::CellLockId{c}}, E::setth{E::UnionTh{st, E::setth{E::SinglTh{k}}}}}},
      E::atom{E::SubsetEqTh{E::setth{E::IntrTh{st, E::setth{E::EmptySetTh{}}}},
                            E::setth{E::SetDiffTh{st, E::setth{E::SetThArrayRd{a, k}}}}}},
      E::atom{E::InInt{E::integer{E::IntSetMin{si}},
                       E::setint{E::UnionInt{si, E::setint{E::SinglInt{x}}}}}},
      E::atom{E::SubsetEqInt{E::setint{E::IntrInt{si, E::setint{E::EmptySetInt{}}}},
                             E::setint{E::SetDiffInt{si, E::setint{E::SetIntArrayRd{a, k}}}}}},
      E::atom{E::InElem{E::elem{E::CellData{E::cell{E::CellArrayRd{a, k}}}},
                        E::setelem{E::UnionElem{se, E::setelem{E::SinglElem{e}}}}}},
      E::atom{E::SubsetEqElem{E::setelem{E::IntrElem{se, E::setelem{E::EmptySetElem{}}}},
                              E::setelem{E::SetDiffElem{E::setelem{E::SetToElems{s, m}},
                                                        E::setelem{E::SetElemArrayRd{a, k}}}}}},
      E::atom{E::Less{E::integer{E::IntAdd{x, xl}}, E::integer{E::IntSub{yp, ival(2)}}}},
      E::atom{E::Greater{E::integer{E::IntMul{x, E::integer{E::IntNeg{xl}}}},
                         E::integer{E::IntDiv{yp, E::integer{E::IntSetMax{si}}}}}},
      E::atom{E::LessEq{E::integer{E::IntArrayRd{up, k}}, xl}},
      E::atom{E::GreaterEq{x, E::integer{E::IntArrayRd{a, E::tid{E::ThidArrayRd{a, k}}}}}},
      E::atom{E::LessTid{k, E::tid{E::NoThid{}}}},
      E::atom{E::LessElem{E::elem{E::LowestElem{}}, E::elem{E::ElemArrayRd{a, k}}}},
      E::atom{E::GreaterElem{E::elem{E::HighestElem{}}, E::elem{E::HavocListElem{}}}},
      eq(ct(E::cell{E::CellLock{E::cell{E::CellAt{m, ad}}}}),
         ct(E::cell{E::CellUnlock{E::cell{E::Error{}}}})),
      E::atom{E::InEq{E::diseq{E::term{E::PathT{E::path{E::PathArrayRd{a, k}}}},
                               E::term{E::MemT{E::mem{E::MemArrayRd{a, k}}}}}}},
      E::atom{E::BoolVar{var("b", E::sort::Bool, false, k)}},
      E::atom{E::BoolArrayRd{a, k}},
      E::atom{E::PC{3, k, false}},
      E::atom{E::PCUpdate{4, k}},
      E::atom{E::PCRange{1, 2, std::nullopt, true}},
      eq(E::term{E::VarT{var("u", E::sort::Unknown)}}, E::term{E::ArrayT{up}}),
      eq(E::term{E::SetIntT{si}}, E::term{E::SetElemT{se}}),
      eq(tt(E::tid{E::VarTh{var("t", E::sort::Thid, true)}}), at(E::addr{E::AddrArrayRd{a, k}})),
  };
  // The atoms are joined onto true from the left, which also puts the constant into the formula.
  E::formula f{E::True{}};
  bool negate = false;
  for (const E::atom& at : atoms) {
    // Positive and negated literals alternate, so both Atom and NegAtom are visited. The loop
    // variable at hides the builder of that name inside the loop.
    f = E::formula{E::And{f, negate ? neg(at) : lit(at)}};
    negate = !negate;
  }
  // The conjunction f is used three times, under Not, under Or and as a side of Iff, to bring in
  // the remaining connectives. Each atom therefore appears three times in the printed text.
  return E::formula{E::Implies{
      E::formula{E::Not{f}}, E::formula{E::Iff{E::formula{E::Or{f, E::formula{E::False{}}}}, f}}}};
}

}  // namespace

TEST(ExpressionNames, Qualification) {
  EXPECT_EQ(E::localize_var_id("x", "main"), "main::x");
  // An empty procedure is still written as a prefix here, giving ::x, whereas loc_var_option below
  // treats an empty name like none and gives plain x.
  EXPECT_EQ(E::localize_var_id("x", ""), "::x");
  EXPECT_EQ(E::loc_var_option("x", std::nullopt), "x");
  EXPECT_EQ(E::loc_var_option("x", std::string()), "x");
  EXPECT_EQ(E::loc_var_option("x", std::string("main")), "main::x");
  EXPECT_EQ(E::prime_var_name("x"), "x'");
}

TEST(ExpressionPrimed, Tests) {
  EXPECT_TRUE(E::is_primed(var("x", E::sort::Int, true)));
  EXPECT_FALSE(E::is_primed(var("x")));
  E::arrays chain{
      E::ArrayUp{E::arrays{E::ArrayUp{avar("a", true), th("k"), E::expr{E::Term{it(ival(1))}}}},
                 E::tid{E::VarTh{var("j", E::sort::Thid)}}, E::expr{E::Term{it(ivar("x"))}}}};
  // Whether an array is primed is decided by the array at the bottom of its updates. Here a is
  // primed beneath two updates whose indices and values are not.
  EXPECT_TRUE(E::is_primed_array(chain));
  // The first argument is the flag to set and the second an optional set of variables; with
  // nullptr there is no restriction.
  EXPECT_FALSE(E::is_primed_array(E::priming_array(false, nullptr, chain)));
  EXPECT_FALSE(E::is_primed_array(avar("a")));
  EXPECT_TRUE(E::is_primed_tid(E::tid{E::VarTh{var("k", E::sort::Thid, true)}}));
  EXPECT_FALSE(E::is_primed_tid(th("k")));
  // A thread read from an array counts as primed when the array does, even though its index k is
  // unprimed.
  EXPECT_TRUE(E::is_primed_tid(E::tid{E::ThidArrayRd{chain, th("k")}}));
  EXPECT_FALSE(E::is_primed_tid(nothid()));
  // The lock owner of a cell does not count as primed, even when the cell variable is.
  EXPECT_FALSE(
      E::is_primed_tid(E::tid{E::CellLockId{E::cell{E::VarCell{var("c", E::sort::Cell, true)}}}}));
}

TEST(ExpressionPrimed, VariablesKeepTheirThreadParameter) {
  E::variable v = var("x", E::sort::Int, false, E::tid{E::VarTh{var("k", E::sort::Thid)}}, "p");
  E::variable pv = E::prime_variable(v);
  EXPECT_TRUE(pv.primed);
  // Apart from the flag, the primed variable equals the original, including thread and procedure.
  EXPECT_EQ(E::set_var_pr(pv, false), v);
  EXPECT_FALSE(E::is_primed_tid(*pv.th));
  EXPECT_EQ(E::unprime_variable(pv), v);
  // The general form, given true and no set, does the same as prime_variable.
  EXPECT_EQ(E::priming_variable(true, nullptr, v), pv);
  std::optional<E::tid> k = th("k");
  // A thread held as an optional is a variable's parameter, so neither priming nor unpriming
  // changes it: k stays k here and k' stays k' below.
  EXPECT_EQ(E::prime_option_tid(k), k);
  EXPECT_EQ(E::unprime_option_tid(E::tid{E::VarTh{var("k", E::sort::Thid, true)}}),
            std::optional<E::tid>(E::tid{E::VarTh{var("k", E::sort::Thid, true)}}));
  EXPECT_EQ(E::priming_option_tid(true, nullptr, std::nullopt), std::nullopt);
}

TEST(ExpressionPrimed, EqualityOfAParameterisedVariableAndAnArrayRead) {
  // x(k) = a(k): the left x is primed with k unprimed; on the right both the
  // array and its index are primed.
  E::formula f = E::eq_int(ivar("x", th("k")), E::integer{E::IntArrayRd{avar("a"), th("k")}});
  // Built by hand because th() gives only unprimed thread variables.
  E::tid kp{E::VarTh{var("k", E::sort::Thid, true)}};
  E::formula want =
      E::eq_int(ivar("x", th("k"), true), E::integer{E::IntArrayRd{avar("a", true), kp}});
  EXPECT_EQ(E::prime(f), want);
  EXPECT_EQ(E::formula_to_str(E::prime(f)), "x(k)' = a'(k')");
}

TEST(ExpressionPrimed, RoundTripsOverEveryConstructor) {
  const E::formula f = everything();
  const E::formula p = E::prime(f);
  const E::formula u = E::unprime(f);
  // Must differ because f also holds unprimed variables; without this, the equalities below could
  // pass for maps that do nothing.
  EXPECT_NE(p, f);
  EXPECT_EQ(E::prime(p), p);    // priming twice is priming once
  EXPECT_EQ(E::unprime(p), u);  // the flag is set, not toggled
  EXPECT_EQ(E::prime(u), p);
  EXPECT_EQ(E::unprime(u), u);
  // Every primed flag of the text is that of a variable or a pc atom, except
  // those of thread parameters and pc threads, which stay as they were.
  std::string pt = E::formula_to_str(p);
  std::string ut = E::formula_to_str(u);
  // The prime follows the parameter: it belongs to x, and the k within the parentheses has none.
  EXPECT_NE(pt.find("x(k)'"), std::string::npos);
  EXPECT_NE(pt.find("pc'(k)=3"), std::string::npos);
  // This prime is part of how an update is written, so it appears whether or not the formula was
  // primed.
  EXPECT_NE(pt.find("pc' = pc{k<-4}"), std::string::npos);
  // The index of the update is a thread in its own right and becomes k', while the k that
  // parameterises x stays as it was.
  EXPECT_NE(pt.find("a'{k'<-x(k)' < 1 \\/ false}"), std::string::npos);
  EXPECT_NE(pt.find("pc' = [1,2]"), std::string::npos);
  EXPECT_NE(ut.find("pc = [1,2]"), std::string::npos);
  // Unpriming leaves only the pc update's own prime in the text.
  std::string rest = ut;
  // Removes the fixed text of each update, whose length is the 9 passed to erase. The search
  // starts over after each removal and ends because the string gets shorter each time.
  for (std::size_t at; (at = rest.find("pc' = pc{")) != std::string::npos;) rest.erase(at, 9);
  EXPECT_EQ(rest.find('\''), std::string::npos) << ut;
  // The priming maps only change flags: the text without primes is the same.
  auto strip = [](std::string s) {
    // std::erase for strings removes each matching character in place, so the lambda takes its
    // argument by value.
    std::erase(s, '\'');
    return s;
  };
  // Both texts are stripped because f itself holds primed variables.
  EXPECT_EQ(strip(pt), strip(E::formula_to_str(f)));
}

TEST(ExpressionPrimed, ConstantsComeOutUnchanged) {
  EXPECT_EQ(E::prime_tid(nothid()), nothid());
  EXPECT_EQ(E::prime_addr(E::addr{E::Null{}}), E::addr{E::Null{}});
  EXPECT_EQ(E::prime_cell(E::cell{E::Error{}}), E::cell{E::Error{}});
  EXPECT_EQ(E::prime_elem(E::elem{E::HighestElem{}}), E::elem{E::HighestElem{}});
  EXPECT_EQ(E::prime_int(ival(4)), ival(4));
  E::term eps{E::PathT{E::path{E::Epsilon{}}}};
  EXPECT_EQ(E::prime_term(eps), eps);
  E::conjunctive_formula t{E::TrueConj{}};
  // A conjunction that is simply true has no literals to visit and comes back as it is.
  EXPECT_EQ(E::priming_conjunctive_formula(true, nullptr, t), t);
  E::atom upd{E::PCUpdate{5, th("k")}};
  // An update already speaks of the next program counter, so it has no flag to set, and its thread
  // k is not primed either.
  EXPECT_EQ(E::prime_atom(upd), upd);
  EXPECT_EQ(E::unprime_atom(upd), upd);
  EXPECT_EQ(E::prime(E::formula{E::False{}}), E::formula{E::False{}});
}

TEST(ExpressionPrimed, OtherWrappers) {
  E::mem h = E::prime_mem(E::heap);
  EXPECT_EQ(E::mem_to_str(h), "heap'");
  EXPECT_EQ(E::unprime_mem(h), E::heap);
  EXPECT_EQ(E::prime_cell(cvar("c")), (E::cell{E::VarCell{var("c", E::sort::Cell, true)}}));
  // Priming goes through field access to the cell variable beneath, so the prime lands on c and
  // not on the field. The next two checks expect the same for next and lockid.
  EXPECT_EQ(E::elem_to_str(E::prime_elem(E::elem{E::CellData{cvar("c")}})), "c'.data");
  EXPECT_EQ(E::addr_to_str(E::prime_addr(E::addr{E::Next{cvar("c")}})), "c'.next");
  EXPECT_EQ(E::tid_to_str(E::prime_tid(E::tid{E::CellLockId{cvar("c")}})), "c'.lockid");
  EXPECT_EQ(E::unprime_tid(E::prime_tid(th("k"))), th("k"));
  EXPECT_EQ(E::unprime_int(E::prime_int(ivar("x"))), ivar("x"));
  EXPECT_EQ(E::unprime_elem(E::prime_elem(evar("e"))), evar("e"));
  EXPECT_EQ(E::unprime_addr(E::prime_addr(advar("a"))), advar("a"));
  EXPECT_EQ(E::unprime_cell(E::prime_cell(cvar("c"))), cvar("c"));
  // One positive and one negated literal: both kinds have to be primed inside and keep their sign.
  E::conjunctive_formula cf{E::Conj{{E::literal{E::Atom{less(ivar("x"), ivar("y"))}},
                                     E::literal{E::NegAtom{E::atom{E::PC{1, th("k"), false}}}}}}};
  EXPECT_EQ(E::conjunctive_formula_to_str(E::priming_conjunctive_formula(true, nullptr, cf)),
            "x' < y' /\\ ~ pc'(k)=1");
  E::literal l{E::NegAtom{less(ivar("x"), ival(0))}};
  EXPECT_EQ(E::literal_to_str(E::priming_literal(true, nullptr, l)), "~ x' < 0");
  EXPECT_EQ(E::expr_to_str(E::priming_expr(true, nullptr, E::expr{E::Term{it(ivar("x"))}})), "x'");
}

TEST(ExpressionPrimed, OnlyTheVariablesOfASet) {
  // x, x(k), x(2), main::x, y and a pc atom.
  E::integer x = ivar("x"), xk = ivar("x", th("k")), x2 = ivar("x", num(2));
  // The local x of main, which a set naming only the global x must not select.
  E::integer xm{E::VarInt{var("x", E::sort::Int, false, std::nullopt, "main")}};
  E::integer y = ivar("y");
  E::formula f = And(And(And(E::eq_int(x, xk), E::eq_int(x2, xm)), E::eq_int(y, ival(0))),
                     lit(E::atom{E::PC{3, th("k"), false}}));
  // Stops the test if the starting text is off, since the texts below are all variations of it. A
  // numbered thread prints in brackets, x[2], and a thread variable in parentheses, x(k).
  ASSERT_EQ(E::formula_to_str(f), "x = x(k) /\\ x[2] = main::x /\\ y = 0 /\\ pc(k)=3");

  // An empty set selects no variable, unlike nullptr, which selects them all. The pc atom is
  // primed all the same, because it has no variable that a set could name.
  EXPECT_EQ(E::formula_to_str(E::prime_only({}, f)),
            "x = x(k) /\\ x[2] = main::x /\\ y = 0 /\\ pc'(k)=3");

  // The member has sort Unknown and still selects the integer x, so the sort plays no part in the
  // match. It selects x, x(k) and x[2] alike, but not main::x.
  E::VariableSet only_x{var("x", E::sort::Unknown)};
  E::formula px = E::prime_only(only_x, f);
  EXPECT_EQ(E::formula_to_str(px), "x' = x(k)' /\\ x[2]' = main::x /\\ y = 0 /\\ pc'(k)=3");
  // The set selects by the current flag: an unprimed x does not unprime x'.
  EXPECT_EQ(E::formula_to_str(E::unprime_only(only_x, px)),
            "x' = x(k)' /\\ x[2]' = main::x /\\ y = 0 /\\ pc(k)=3");
  // With the primed x in the set, x', x(k)' and x[2]' are all selected. Both sides then end with
  // no primes, the pc atom included.
  E::VariableSet only_xp{var("x", E::sort::Int, true)};
  EXPECT_EQ(E::unprime_only(only_xp, px), E::unprime_only({}, f));

  // A set member whose procedure is empty names the global x too.
  E::VariableSet empty_proc{var("x", E::sort::Int, false, std::nullopt, "")};
  EXPECT_EQ(E::prime_only(empty_proc, f), px);
  // The local x is selected by its procedure.
  E::VariableSet local{var("x", E::sort::Int, false, std::nullopt, "main")};
  // Only main::x is primed this time; the three forms of the global x stay as they were.
  EXPECT_EQ(E::formula_to_str(E::prime_only(local, f)),
            "x = x(k) /\\ x[2] = main::x' /\\ y = 0 /\\ pc'(k)=3");
  // A member with a thread parameter selects nothing: the key has none.
  E::VariableSet with_th{var("x", E::sort::Int, false, th("k"))};
  EXPECT_EQ(E::formula_to_str(E::prime_only(with_th, f)),
            "x = x(k) /\\ x[2] = main::x /\\ y = 0 /\\ pc'(k)=3");

  // Terms.
  E::term t = it(E::integer{E::IntAdd{xk, y}});
  // The sum is x(k) + y; the member x selects x(k) in spite of its parameter, and y stays
  // unprimed.
  EXPECT_EQ(E::term_to_str(E::prime_term_only(only_x, t)), "x(k)' + y");
  // Priming everything gives x(k)' + y', and unpriming x' leaves x(k) + y', the same as priming y
  // alone.
  EXPECT_EQ(E::unprime_term_only(only_xp, E::prime_term(t)),
            E::prime_term_only(E::VariableSet{var("y")}, t));
  // Naming each variable of the term in the set amounts to priming without a restriction.
  EXPECT_EQ(E::prime_term(t), E::prime_term_only(E::VariableSet{var("x"), var("y")}, t));
}
