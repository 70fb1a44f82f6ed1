// Model sizes of list-and-lock formulas and conjunctions.

#include "smp/smp_tll.hpp"

#include "support/std_errors.hpp"
#include "theories/tll_builders.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tll_builders;
using S = T::sort;
using SmpTll::model_size;

model_size size_of(int e, int t, int a) {
  return model_size{e, t, a};
}

// The bound of a conjunction under fresh options.
model_size normalized(const T::conjunctive_formula& c, bool forget = false, bool group = false) {
  SmpTll::options_ref o = SmpTll::opt_empty();
  SmpTll::set_forget_primed_mem(o, forget);
  SmpTll::set_group_vars(o, group);
  SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, o, f_true());
  return SmpTll::cut_off_normalized(c);
}

bool at_least(const model_size& big, const model_size& small) {
  return big.num_elems >= small.num_elems && big.num_tids >= small.num_tids &&
         big.num_addrs >= small.num_addrs;
}

T::literal tid_eq(const std::string& a, const std::string& b) {
  return pos(eq(T::term{T::TidT{th(a)}}, T::term{T::TidT{th(b)}}));
}
T::literal mem_eq(const T::mem& a, const T::mem& b) {
  return pos(eq(T::term{T::MemT{a}}, T::term{T::MemT{b}}));
}

TEST(SmpTll, TextsAndOptions) {
  EXPECT_EQ(SmpTll::strategy_to_str(SmpTll::cutoff_strategy::Pruning), "Pruning");
  EXPECT_EQ(SmpTll::model_size_to_str(size_of(1, 2, 3)),
            "num_elems  = 1\nnum_tids  = 2\nnum_addrs  = 3\n");
}

TEST(SmpTll, ConjunctionBounds) {
  const T::conjunctive_formula vars = conj(
      {tid_eq("k", "j"), pos(addr_eq("a", "b")), pos(addr_eq("c", "a")),
       pos(eq(T::term{T::ElemT{el("e")}}, T::term{T::ElemT{el("e")}})), mem_eq(me("m"), me("n"))});
  const T::literal no_append = neg(T::atom{T::Append{pa("p"), pa("q"), pa("r")}});
  const T::literal paths_differ = pos(ineq(tt(pa("p")), tt(pa("q"))));
  struct Case {
    T::conjunctive_formula c;
    model_size want;
  };
  const std::vector<Case> cases = {
      {T::conjunctive_formula{T::TrueConj{}}, size_of(1, 1, 1)},
      {T::conjunctive_formula{T::FalseConj{}}, size_of(1, 1, 1)},
      {conj({}), size_of(0, 0, 0)},
      {vars, size_of(7, 2, 9)},
      {conj({no_append, no_append}), size_of(0, 0, 4)},
      {conj({paths_differ}), size_of(0, 0, 2)},
      {conj({neg(ineq(tt(pa("p")), tt(pa("q"))))}), size_of(0, 0, 0)},
      {conj({pos(ineq(tt(ad("a")), tt(se("s"))))}), size_of(0, 0, 1)},
      {conj({neg(T::atom{T::SubsetEqTh{st("s"), st("t")}}),
             neg(T::atom{T::OrderList{me("m"), ad("a"), ad("b")}})}),
       size_of(2 + 2, 1, 2 + 2)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalized(c.c), c.want) << T::conjunctive_formula_to_str(c.c);
}

TEST(SmpTll, PrimedMemoriesAndGroupedAddresses) {
  const T::conjunctive_formula c = conj({pos(addr_eq("a", "b")), mem_eq(me("m"), me("m", true))});
  EXPECT_EQ(normalized(c).num_addrs, 2 + 2 * 2);
  EXPECT_EQ(normalized(c, true).num_addrs, 2 + 2 * 1);
  // Grouped, both memories count: null, a, b and the four next fields of the
  // memories at a and b, a = b joining a with b: six classes.
  EXPECT_EQ(normalized(c, true, true).num_addrs, 6);

  // a = b = c: the classes {a, b, c} and {null}, fewer than the 3 variables.
  const T::conjunctive_formula chain = conj({pos(addr_eq("a", "b")), pos(addr_eq("b", "c"))});
  EXPECT_EQ(normalized(chain).num_addrs, 3);
  EXPECT_EQ(normalized(chain, false, true).num_addrs, 2);

  // x = y and x != y: the partition is inconsistent, the domain [null, x, y]
  // is the bound.
  const T::conjunctive_formula both = conj({pos(addr_eq("x", "y")), neg(addr_eq("x", "y"))});
  EXPECT_EQ(normalized(both).num_addrs, 2);
  EXPECT_EQ(normalized(both, false, true).num_addrs, 3);
}

TEST(SmpTll, TheOptionsRecordIsSharedWithTheCaller) {
  const T::conjunctive_formula both = conj({pos(addr_eq("x", "y")), neg(addr_eq("x", "y"))});
  SmpTll::options_ref o = SmpTll::opt_empty();
  SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, o, f_true());
  EXPECT_EQ(SmpTll::cut_off_normalized(both).num_addrs, 2);
  SmpTll::set_group_vars(o, true);
  EXPECT_EQ(SmpTll::cut_off_normalized(both).num_addrs, 3);
}

TEST(SmpTll, Strategies) {
  const auto DNF = SmpTll::cutoff_strategy::DNF;
  const auto Union = SmpTll::cutoff_strategy::Union;
  const auto Pruning = SmpTll::cutoff_strategy::Pruning;
  const SmpTll::options_ref o = SmpTll::opt_empty();

  // Two disjuncts: field by field the larger.
  const T::formula two =
      f_or(lit(neg(T::atom{T::Append{pa("p"), pa("q"), pa("r")}})), lit(tid_eq("k", "j")));
  EXPECT_EQ(SmpTll::cut_off(DNF, o, two), size_of(0, 2, 2));

  // Witness atoms count once, also inside the left operand of Iff.
  const T::formula sub = lit(T::atom{T::SubsetEq{se("s"), se("t")}});
  const T::formula wit =
      f_and(lit(T::atom{T::InTh{th("k"), st("s")}}), f_and(sub, f_iff(sub, f_true())));
  EXPECT_EQ(SmpTll::cut_off(Union, o, wit), size_of(2, 3, 4));

  // Pruning of membership and pc literals alone: the bound of True.
  const T::formula in_pc =
      f_and(lit(T::atom{T::In{ad("a"), se("s")}}), lit(T::atom{T::PC{1, th("k"), false}}));
  EXPECT_EQ(SmpTll::cut_off(Pruning, o, in_pc), size_of(1, 1, 1));

  // A VarUpdate on the left of an equality is a caller's error.
  const T::term up{T::VarUpdate{var("x", S::Addr), th("k"), tt(ad("a"))}};
  EXPECT_THROW(SmpTll::prune_formula(lit(eq(up, tt(ad("a"))))), Sys::Assert_failure);
  EXPECT_FALSE(SmpTll::prune_formula(in_pc).has_value());
}

// No strategy may give less than the bound of a disjunct: a smaller search
// space can hide a counter-model.
TEST(SmpTll, StrategiesNeverBelowTheDisjunctBound) {
  const SmpTll::options_ref o = SmpTll::opt_empty();
  const std::vector<T::formula> fs = {
      // Three pairwise distinct addresses, no thread variable.
      f_and(lit(neg(addr_eq("a", "b"))),
            f_and(lit(neg(addr_eq("a", "c"))), lit(neg(addr_eq("b", "c"))))),
      // Membership forces a and b apart.
      f_and(lit(neg(T::atom{T::In{ad("a"), se("s")}})), lit(T::atom{T::In{ad("b"), se("s")}})),
      // Distinct threads through pc atoms.
      f_and(lit(T::atom{T::PC{1, th("k"), false}}), lit(T::atom{T::PC{2, th("j"), false}})),
      f_or(lit(neg(T::atom{T::Reach{me("m"), ad("a"), ad("b"), pa("p")}})),
           lit(pos(ineq(tt(se("s")), tt(se("t")))))),
  };
  for (const T::formula& f : fs) {
    const model_size dnf = SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, o, f);
    EXPECT_TRUE(at_least(SmpTll::cut_off(SmpTll::cutoff_strategy::Union, o, f), dnf))
        << T::formula_to_str(f);
    EXPECT_TRUE(at_least(SmpTll::cut_off(SmpTll::cutoff_strategy::Pruning, o, f), dnf))
        << T::formula_to_str(f);
  }
}

// Terms and disequalities that need values no variable names: the thread
// of a locked cell, the address a first-locked search finds or where two
// memories differ, the next field and element of a cell variable. Without
// them a satisfiable formula has no model of the computed size.
TEST(SmpTll, WitnessesThatNoVariableNames) {
  const T::mem h = me("h");
  const T::cell c = ce("c");
  const T::addr first{T::FirstLocked{h, pa("p")}};
  auto vt = [](const std::string& n, S s) { return T::term{T::VarT{var(n, s)}}; };
  auto tid_t = [](T::tid t) { return T::term{T::TidT{t}}; };
  auto elem_t = [](T::elem e) { return T::term{T::ElemT{e}}; };
  const T::literal first_not_null = pos(ineq(tt(ad("x")), tt(T::addr{T::Null{}})));
  const T::literal first_is_x = pos(eq(tt(first), tt(ad("x"))));
  const T::literal not_emp = neg(eq(T::term{T::MemT{T::mem{T::Emp{}}}}, vt("h", S::Mem)));
  struct Case {
    const char* name;
    T::conjunctive_formula c;
    model_size want;
  };
  const std::vector<Case> cases = {
      // x, h: 1 element and 2 addresses; the first locked address and its
      // lock's thread.
      {"first locked", conj({first_is_x, first_not_null}), size_of(1, 1, 3)},
      {"first locked in a membership",
       conj(
           {pos(T::atom{T::In{first, se("s")}}), neg(T::atom{T::In{T::addr{T::Null{}}, se("s")}})}),
       size_of(0, 1, 1)},
      {"not the empty memory", conj({not_emp}), size_of(1, 1, 2)},
      {"memories differ", conj({pos(ineq(T::term{T::MemT{h}}, T::term{T::MemT{me("g")}}))}),
       size_of(1, 1, 2)},
      {"cells differ", conj({pos(ineq(tt(c), tt(ce("d"))))}), size_of(1, 1, 1)},
      {"a locked cell", conj({pos(ineq(tt(c), tt(T::cell{T::CellUnlock{c}})))}), size_of(1, 2, 1)},
      {"an owner", conj({pos(ineq(tid_t(T::tid{T::CellLockId{c}}), tid_t(T::tid{T::NoThid{}})))}),
       size_of(0, 1, 0)},
      {"a next field", conj({pos(ineq(tt(T::addr{T::Next{c}}), tt(T::addr{T::Null{}})))}),
       size_of(0, 0, 1)},
      {"an element", conj({pos(ineq(elem_t(T::elem{T::CellData{c}}), elem_t(el("e"))))}),
       size_of(2, 0, 0)},
      // The cell of h at x is counted with the variables already.
      {"a counted element",
       conj({pos(
           ineq(elem_t(T::elem{T::CellData{T::cell{T::CellAt{h, ad("x")}}}}), elem_t(el("e"))))}),
       size_of(2, 0, 2)},
      {"set variables differ", conj({pos(ineq(vt("s", S::Set), vt("r", S::Set)))}),
       size_of(0, 0, 1)},
      {"thread set variables differ", conj({neg(eq(vt("s", S::SetTh), vt("r", S::SetTh)))}),
       size_of(0, 1, 0)},
      {"element set variables differ", conj({pos(ineq(vt("s", S::SetElem), vt("r", S::SetElem)))}),
       size_of(1, 0, 0)},
      {"path variables differ", conj({pos(ineq(vt("p", S::Path), vt("q", S::Path)))}),
       size_of(0, 0, 2)},
      {"address variables differ", conj({pos(ineq(vt("x", S::Addr), vt("y", S::Addr)))}),
       size_of(0, 0, 2)},
  };
  for (const Case& k : cases) EXPECT_EQ(normalized(k.c), k.want) << k.name;

  const SmpTll::options_ref o = SmpTll::opt_empty();
  const T::formula locked = f_and(lit(first_is_x), lit(first_not_null));
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, o, locked), size_of(1, 1, 3));
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::Pruning, o, locked), size_of(1, 1, 3));
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::Union, o, locked), size_of(2, 2, 3));
  // A disequality of memory variables is kept by the pruning.
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::Pruning, o, lit(not_emp)), size_of(1, 1, 2));
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::Union, o, lit(not_emp)), size_of(2, 2, 2));
  // The terms of pruned literals still count.
  const T::formula in_first = f_and(lit(T::atom{T::In{first, se("s")}}),
                                    lit(neg(T::atom{T::In{T::addr{T::Null{}}, se("s")}})));
  EXPECT_EQ(SmpTll::cut_off(SmpTll::cutoff_strategy::Pruning, o, f_or(in_first, lit(not_emp))),
            size_of(1, 2, 3));
}

}  // namespace
