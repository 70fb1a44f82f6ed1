// Texts, orders, variables and queries of list-and-lock formulas.

#include "theories/tll_expression.hpp"
#include "tll_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tll_builders;
using S = T::sort;

// ---------------------------------------------------------------------------
// Variables and their text

TEST(TllVariable, TextOfQualifiedParametrisedPrimedVariable) {
  // The parts are printed in a fixed order: procedure, name, thread parameter, prime. An empty
  // procedure name still prints its "::", and a NoThid parameter is printed, while an absent one
  // leaves no parentheses.
  EXPECT_EQ(T::variable_to_str(var("x", S::Addr, true, th("k"), "main")), "main::x(k)'");
  EXPECT_EQ(T::variable_to_str(var("x", S::Addr, false, {}, "")), "::x");
  EXPECT_EQ(T::variable_to_str(var("x", S::Addr, false, T::tid{T::NoThid{}})), "x(NoThid)");
  EXPECT_EQ(T::variable_to_str(var("x", S::Addr)), "x");
}

TEST(TllVariable, Operations) {
  T::variable x = var("x", S::Addr, false, th("k"), "main");
  EXPECT_EQ(T::param_var(x, th("j")).th, th("j"));
  // A variable is global when it has no procedure at all; an empty procedure name already makes it
  // local.
  EXPECT_FALSE(T::is_global_var(var("x", S::Addr, false, {}, "")));
  EXPECT_TRUE(T::is_global_var(var("x", S::Addr)));
  EXPECT_TRUE(T::is_primed_var(T::prime_var(x)));
  EXPECT_FALSE(T::is_primed_var(T::unprime_var(T::prime_var(x))));
  EXPECT_TRUE(T::is_primed_tid(th("k", true)));
  EXPECT_FALSE(T::is_primed_tid(th("k")));
  EXPECT_FALSE(T::is_primed_tid(T::tid{T::NoThid{}}));
  EXPECT_EQ(T::localize_var_id("x", "main"), "main::x");
  EXPECT_EQ(T::typed_variable_list_to_str({}), "");
  // The typed list shows name and sort alone: x loses its procedure and thread, and m its prime.
  // Each entry ends with a newline, so an empty list gives an empty text.
  EXPECT_EQ(T::typed_variable_list_to_str({x, var("m", S::Mem, true)}), "x: Addr\nm: Mem\n");
  EXPECT_EQ(T::variable_list_to_str({"b", "a"}), "b\na\n");
  // The set prints in its own order, not in the order of insertion as the list above does.
  EXPECT_EQ(T::variable_set_to_str({"b", "a"}), "a\nb\n");
}

// ---------------------------------------------------------------------------
// Concrete text

TEST(TllText, TermsAtomsAndFormulas) {
  const T::mem m = me("m");
  const T::cell c = ce("c");
  // Each pair holds the produced text and the exact text wanted, spaces included, as in the
  // trailing blank of "a in s ". In a VarUpdate the left side carries a prime whether or not the
  // variable is primed; the variable's own prime shows on the right. Formulas put parentheses
  // around connectives, while a conjunction list joins its literals without outer ones. A Conj
  // without literals prints as nothing, unlike FalseConj.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {T::tid_to_str(T::tid{T::CellLockId{c}}), "c.lockid"},
      {T::elem_to_str(T::elem{T::HavocListElem{}}), "havocListElem()"},
      {T::elem_to_str(T::elem{T::CellData{c}}), "c.data"},
      {T::addr_to_str(T::addr{T::FirstLocked{m, pa("p")}}), "firstlocked(m,p)"},
      {T::addr_to_str(T::addr{T::Next{c}}), "c.next"},
      {T::cell_to_str(T::cell{T::MkCell{el("e"), ad("a"), th("k")}}), "mkcell(e,a,k)"},
      {T::cell_to_str(T::cell{T::CellLock{c, T::tid{T::NoThid{}}}}), "c.lock(NoThid)"},
      {T::cell_to_str(T::cell{T::CellUnlock{c}}), "c.unlock"},
      {T::cell_to_str(T::cell{T::CellAt{m, ad("a")}}), "m [ a ]"},
      {T::set_to_str(T::set{T::Union{T::set{T::Singl{ad("a")}}, T::set{T::EmptySet{}}}}),
       "{ a } Union EmptySet"},
      {T::set_to_str(T::set{T::AddrToSet{m, ad("a")}}), "addr2set(m,a)"},
      {T::setth_to_str(T::setth{T::SinglTh{th("k")}}), "[ k ]"},
      {T::setelem_to_str(T::setelem{T::SetToElems{se("s"), m}}), "SetToElems(s,m)"},
      {T::path_to_str(T::path{T::GetPath{m, ad("a"), ad("b")}}), "getp(m,a,b)"},
      {T::mem_to_str(T::mem{T::Update{T::mem{T::Emp{}}, ad("a"), c}}), "upd(emp,a,c)"},
      {T::term_to_str(T::term{T::VarUpdate{var("x", S::Addr, true), th("k"), tt(ad("a"))}}),
       "x' = x'{k<-a}"},
      {T::term_to_str(T::term{T::VarUpdate{var("x", S::Addr), th("k"), tt(ad("a"))}}),
       "x' = x{k<-a}"},
      {T::atom_to_str(T::atom{T::In{ad("a"), se("s")}}), "a in s "},
      {T::atom_to_str(T::atom{T::LessElem{el("e"), el("f")}}), "e < f"},
      {T::atom_to_str(T::atom{T::GreaterElem{el("e"), el("f")}}), "e > f"},
      {T::atom_to_str(T::atom{T::PCRange{2, 5, std::nullopt, false}}), "2 <= pc() <= 5"},
      {T::atom_to_str(T::atom{T::PC{3, th("k"), true}}), "pc'(k) = 3"},
      {T::atom_to_str(T::atom{T::PCUpdate{4, th("k")}}), "pc' = pc{k<-4}"},
      {T::atom_to_str(ineq(tt(ad("a")), tt(ad("b")))), "a != b"},
      {T::literal_to_str(neg(addr_eq("a", "b"))), "(~ a = b)"},
      {T::formula_to_str(f_not(f_and(lit(addr_eq("a", "b")), f_or(f_true(), f_false())))),
       "(~ (a = b /\\ (true \\/ false)))"},
      {T::formula_to_str(f_iff(f_imp(f_true(), f_false()), f_true())),
       "((true -> false) <-> true)"},
      {T::conjunctive_formula_to_str(conj({})), ""},
      {T::conjunctive_formula_to_str(conj({pos(addr_eq("a", "b"))})), "a = b"},
      {T::conjunctive_formula_to_str(
           conj({pos(addr_eq("a", "b")), neg(addr_eq("c", "d")), pos(addr_eq("e", "f"))})),
       "a = b /\\ (~ c = d) /\\ e = f"},
      {T::conjunctive_formula_to_str(T::conjunctive_formula{T::FalseConj{}}), "false"},
      {T::sort_to_str(S::SetElem), "SetElem"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------------------
// Structural order

TEST(TllOrder, ConstantsFirstAndTheFragmentsOwnOrders) {
  // SetToElems comes before SetDiffElem.
  const T::setelem to_elems{T::SetToElems{se("s"), me("m")}};
  const T::setelem diff{T::SetDiffElem{sel("a"), sel("b")}};
  // The operands play no part here: the kind of expression is compared before its contents.
  EXPECT_LT(to_elems, diff);
  // Memories start with Emp; false conjunctions before true ones.
  EXPECT_LT(T::mem{T::Emp{}}, me("m"));
  EXPECT_LT(T::conjunctive_formula{T::FalseConj{}}, T::conjunctive_formula{T::TrueConj{}});
  EXPECT_LT(f_true(), f_false());
  // Variables compare all five fields, the sort included.
  EXPECT_LT(var("x", S::Set), var("x", S::Elem));
  EXPECT_NE(var("x", S::Set), var("x", S::Elem));
  // The sort outranks the prime: the primed variable comes first because Set ranks before Mem.
  EXPECT_LT(var("x", S::Set, true), var("x", S::Mem));
  // An absent parameter ranks before NoThid, which in turn ranks before a thread variable.
  EXPECT_LT(var("x", S::Addr), var("x", S::Addr, false, T::tid{T::NoThid{}}));
  EXPECT_LT(var("x", S::Addr, false, T::tid{T::NoThid{}}), var("x", S::Addr, false, th("a")));
  const T::tid lock_id{T::CellLockId{ce("c")}};
  // A thread variable ranks before a lock id whatever its name, so even z comes before c.lockid.
  EXPECT_LT(var("x", S::Addr, false, th("z")), var("x", S::Addr, false, lock_id));
  // No procedure and an empty procedure name are different values, with the absent one first.
  EXPECT_LT(var("x", S::Addr), var("x", S::Addr, false, {}, ""));
  EXPECT_LT(var("ab", S::Addr), var("abc", S::Addr));
}

// ---------------------------------------------------------------------------
// Variable sets and names

TEST(TllQuery, VariableSetsAndSorts) {
  const T::variable k = var("k", S::Thid);
  const T::variable xk = var("x", S::Addr, false, T::tid{T::VarTh{k}});
  const T::variable x1 = T::prime_var(var("x", S::Addr));
  // The four addresses cover the kinds of parameter: a thread variable, none, NoThid and a lock
  // id.
  const T::formula f =
      f_and(lit(eq(tt(ad(xk)), tt(ad(x1)))),
            lit(eq(tt(ad(var("y", S::Addr, false, T::tid{T::NoThid{}}))),
                   tt(ad(var("z", S::Addr, false, T::tid{T::CellLockId{ce("c")}}))))));
  const T::VariableSet all = T::get_varset_from_formula(f);
  // The thread variable k is collected beside x(k), but the cell c inside the lock id parameter of
  // z is not.
  const T::VariableSet want = {xk, k, x1, var("y", S::Addr, false, T::tid{T::NoThid{}}),
                               var("z", S::Addr, false, T::tid{T::CellLockId{ce("c")}})};
  EXPECT_EQ(all, want);
  const T::VariableSet addrs = T::varset_of_sort(all, S::Addr);
  // Filtering by sort also strips the thread parameters, so x(k) comes back as x and y(NoThid) as
  // y. Primes stay, which keeps x and x' apart; k drops out because its sort is Thid.
  const T::VariableSet want_addrs = {var("x", S::Addr), x1, var("y", S::Addr), var("z", S::Addr)};
  EXPECT_EQ(addrs, want_addrs);

  // VarUpdate gives its variable, its parameter's, the thread's and the value's.
  const T::term u{T::VarUpdate{xk, th("j"), tt(ad("a"))}};
  const T::VariableSet want_u = {xk, k, var("j", S::Thid), var("a", S::Addr)};
  EXPECT_EQ(T::get_varset_term(u), want_u);

  EXPECT_EQ(T::localize_with_underscore("x", std::string("main")), "main_x");
  // An empty procedure name still adds the underscore; leaving the procedure out does not.
  EXPECT_EQ(T::localize_with_underscore("x", std::string("")), "_x");
  EXPECT_EQ(T::localize_with_underscore("x", std::nullopt), "x");
  // The names carry the procedure prefix but not the prime, and m is dropped for its sort.
  const std::vector<std::string> names = T::varlist_of_sort(
      {var("x", S::Addr, false, {}, "main"), var("m", S::Mem), T::prime_var(var("x", S::Addr))},
      S::Addr);
  EXPECT_EQ(names, (std::vector<std::string>{"main_x", "x"}));
  // Names are not made unique: x and x' differ as variables but both give "x".
  EXPECT_EQ(T::varlist_of_sort({var("x", S::Addr), T::prime_var(var("x", S::Addr))}, S::Addr),
            (std::vector<std::string>{"x", "x"}));
}

TEST(TllQuery, TermSets) {
  const T::term next{T::AddrT{T::addr{T::Next{ce("c")}}}};
  const T::term a = tt(ad("a"));
  // An equality gives its two sides as whole terms; the cell c inside c.next is not added as a
  // term of its own.
  EXPECT_EQ(T::get_termset_atom(eq(next, a)), (T::TermSet{next, a}));
  const T::term vt{T::VarT{var("v", S::Addr)}};
  const T::formula f =
      f_and(lit(eq(vt, a)), f_not(lit(T::atom{T::Reach{me("m"), ad("b"), ad("c"), pa("p")}})));
  // Terms under a negation are collected too, so the negated Reach gives b and c, while its memory
  // and path fail the sort filter. The VarT term is missing although its variable has sort Addr.
  EXPECT_EQ(T::termset_of_sort(T::get_termset_from_formula(f), S::Addr),
            (T::TermSet{a, tt(ad("b")), tt(ad("c"))}));
  // Asking for Unknown does not bring the VarT term back either.
  EXPECT_TRUE(T::termset_of_sort(T::get_termset_from_formula(f), S::Unknown).empty());
  // A program counter without a thread has no terms, while an update gives its thread as one.
  EXPECT_EQ(T::get_termset_atom(T::atom{T::PC{1, std::nullopt, false}}), T::TermSet{});
  EXPECT_EQ(T::get_termset_atom(T::atom{T::PCUpdate{1, th("k")}}),
            T::TermSet{T::term{T::TidT{th("k")}}});
}

TEST(TllQuery, VariableTermsAndSorts) {
  const T::term vt{T::VarT{var("v", S::Addr)}};
  const T::term up{T::VarUpdate{var("v", S::Cell), th("k"), tt(ce("c"))}};
  // A variable counts as one in either spelling, wrapped directly in VarT or inside a value of its
  // sort. An update of a variable does not count, nor does a constant such as null.
  EXPECT_TRUE(T::is_term_var(vt));
  EXPECT_TRUE(T::is_term_var(tt(ad("a"))));
  EXPECT_TRUE(T::is_term_var(T::term{T::SetElemT{sel("s")}}));
  EXPECT_FALSE(T::is_term_var(up));
  EXPECT_FALSE(T::is_term_var(tt(T::addr{T::Null{}})));
  // VarT reports Unknown instead of its variable's sort, so code that chooses by sort must treat
  // it separately.
  EXPECT_EQ(T::get_sort_from_term(vt), S::Unknown);
  EXPECT_EQ(T::get_sort_from_term(up), S::Cell);
  EXPECT_EQ(T::get_sort_from_term(tt(se("s"))), S::Set);
  // One variable side is enough for an equality, but not for an inequality. The sorts must agree
  // as well: a = s fails although both sides are variables.
  EXPECT_TRUE(T::is_eq_normalized(tt(ad("a")), tt(T::addr{T::Next{ce("c")}})));
  EXPECT_FALSE(T::is_ineq_normalized(tt(ad("a")), tt(T::addr{T::Next{ce("c")}})));
  EXPECT_FALSE(T::is_eq_normalized(tt(ad("a")), tt(se("s"))));
}

TEST(TllQuery, Flatness) {
  // A flat term takes only variables as arguments. Thus upd(m,a,c) is flat but upd(emp,a,c) is
  // not, as emp is a constant, and a cell read from memory may not sit inside next. Standing
  // alone, null is flat.
  const T::term mk = tt(T::cell{T::MkCell{el("e"), ad("a"), th("k")}});
  const T::term upd_emp{T::MemT{T::mem{T::Update{T::mem{T::Emp{}}, ad("a"), ce("c")}}}};
  const T::term upd{T::MemT{T::mem{T::Update{me("m"), ad("a"), ce("c")}}}};
  const T::term nested = tt(T::addr{T::Next{T::cell{T::CellAt{me("m"), ad("a")}}}});
  const T::term next = tt(T::addr{T::Next{ce("c")}});
  EXPECT_FALSE(T::is_term_flat(upd_emp));
  EXPECT_TRUE(T::is_term_flat(upd));
  EXPECT_FALSE(T::is_term_flat(nested));
  EXPECT_TRUE(T::is_term_flat(tt(T::addr{T::Null{}})));
  struct Case {
    T::literal l;
    bool flat;
  };
  // The sign is taken together with the atom: ~(x != mkcell(e,a,k)) is judged as an equality and
  // is flat, while ~(x = mkcell(e,a,k)) is judged as an inequality, which needs variables on both
  // sides. The equality c.next = null fails because neither side is a variable, though each is
  // flat alone. For Reach, the null argument makes the literal not flat.
  const std::vector<Case> cases = {
      {pos(eq(tt(ce("x")), mk)), true},
      {neg(ineq(tt(ce("x")), mk)), true},
      {pos(ineq(tt(ce("x")), mk)), false},
      {neg(eq(tt(ce("x")), mk)), false},
      {neg(eq(next, tt(T::addr{T::Null{}}))), false},
      {pos(eq(next, tt(T::addr{T::Null{}}))), false},
      {pos(eq(next, tt(ad("a")))), true},
      {pos(ineq(tt(ad("b")), tt(ad("a")))), true},
      {pos(T::atom{T::Reach{me("m"), ad("a"), ad("b"), pa("p")}}), true},
      {neg(T::atom{T::Reach{me("m"), ad("a"), T::addr{T::Null{}}, pa("p")}}), false},
      {pos(T::atom{T::PC{1, std::nullopt, false}}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(T::is_literal_flat(c.l), c.flat) << T::literal_to_str(c.l);
}

}  // namespace
