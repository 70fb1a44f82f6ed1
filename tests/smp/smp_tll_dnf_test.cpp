// The DNF and Pruning bounds computed without the list of disjuncts: the
// same bound, debug texts and exceptions as the bound of every disjunct of
// the list, and formulas whose list would not fit in memory; the disjuncts
// taken one at a time in the list's order.

#include "smp/disjuncts.hpp"
#include "smp/smp_tll.hpp"

#include "support/reset_state.hpp"
#include "support/vorn_debug.hpp"
#include "theories/tll_builders.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tll_builders;
using S = T::sort;
using SmpTll::model_size;

const auto DNF = SmpTll::cutoff_strategy::DNF;
const auto Pruning = SmpTll::cutoff_strategy::Pruning;

SmpTll::cutoff_options options(bool forget, bool group) {
  SmpTll::cutoff_options o;
  o.forget_primed_mem = forget;
  o.group_vars = group;
  return o;
}

// The bound over the whole list, one disjunct after the other.
model_size listed(const T::formula& f, const SmpTll::cutoff_options& o) {
  return SmpTll::compute_max_cut_off(T::dnf(f), o);
}

// The list the Pruning strategy bounds: that of the pruned negation normal
// form, or of True when nothing is left.
std::vector<T::conjunctive_formula> pruned_list(const T::formula& f) {
  return T::dnf(SmpTll::prune_formula(T::nnf(f)).value_or(f_true()));
}

// The Pruning bound over that whole list.
model_size listed_pruned(const T::formula& f, const SmpTll::cutoff_options& o) {
  model_size r;
  for (const T::conjunctive_formula& c : pruned_list(f)) {
    const model_size b = SmpTll::pruned_disjunct_cut_off(c, f, o);
    r = {std::max(r.num_elems, b.num_elems), std::max(r.num_tids, b.num_tids),
         std::max(r.num_addrs, b.num_addrs)};
  }
  return r;
}

// Random formulas over a small vocabulary, so that disjuncts share
// variables and terms: every atom, term and connective, locals with thread
// parameters, primed memories, and the terms that need witnesses.
class Formulas {
 public:
  explicit Formulas(unsigned seed) : rng_(seed) {}

  T::formula formula(int depth) {
    if (depth == 0 || pick(4) == 0) {
      switch (pick(12)) {
        case 0:
          return f_true();
        case 1:
          return f_false();
        default:
          return lit(pick(2) ? pos(atom()) : neg(atom()));
      }
    }
    const T::formula a = formula(depth - 1);
    switch (pick(9)) {
      case 0:
        return f_not(a);
      case 1:
        return f_imp(a, formula(depth - 1));
      case 2:
        return f_iff(a, formula(depth - 1));
      case 3:
      case 4:
      case 5:
        return f_or(a, formula(depth - 1));
      default:
        return f_and(a, formula(depth - 1));
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  T::variable local(const std::string& n, S s) {
    return var(n, s, false, th(pick(2) ? "k" : "j"), std::string("main"));
  }
  T::tid tid(int d) {
    switch (pick(d > 0 ? 5 : 4)) {
      case 0:
        return th("k");
      case 1:
        return th("j");
      case 2:
        return T::tid{T::NoThid{}};
      case 3:
        return th("k", true);
      default:
        return T::tid{T::CellLockId{cell(d - 1)}};
    }
  }
  T::mem mem() {
    switch (pick(4)) {
      case 0:
        return me("h");
      case 1:
        return me("g");
      case 2:
        return me("h", true);
      default:
        return T::mem{T::Emp{}};
    }
  }
  T::addr addr(int d) {
    switch (pick(d > 0 ? 7 : 4)) {
      case 0:
        return ad("a");
      case 1:
        return ad("b");
      case 2:
        return ad(local("x", S::Addr));
      case 3:
        return T::addr{T::Null{}};
      case 4:
        return T::addr{T::Next{cell(d - 1)}};
      case 5:
        return T::addr{T::FirstLocked{mem(), path(d - 1)}};
      default:
        return ad("c");
    }
  }
  T::cell cell(int d) {
    switch (pick(d > 0 ? 5 : 2)) {
      case 0:
        return ce("c");
      case 1:
        return T::cell{T::VarCell{local("d", S::Cell)}};
      case 2:
        return T::cell{T::CellAt{mem(), addr(0)}};
      case 3:
        return T::cell{T::CellUnlock{cell(d - 1)}};
      default:
        return T::cell{T::CellLock{cell(d - 1), tid(0)}};
    }
  }
  T::elem elem(int d) {
    switch (pick(d > 0 ? 3 : 2)) {
      case 0:
        return el("e");
      case 1:
        return T::elem{T::VarElem{local("f", S::Elem)}};
      default:
        return T::elem{T::CellData{cell(d - 1)}};
    }
  }
  T::path path(int d) {
    switch (pick(d > 0 ? 4 : 3)) {
      case 0:
        return pa("p");
      case 1:
        return pa("q");
      case 2:
        return T::path{T::Epsilon{}};
      default:
        return T::path{T::SimplePath{addr(d - 1)}};
    }
  }
  T::set set(int d) {
    switch (pick(d > 0 ? 5 : 3)) {
      case 0:
        return se("s");
      case 1:
        return se("r");
      case 2:
        return T::set{T::EmptySet{}};
      case 3:
        return T::set{T::Singl{addr(d - 1)}};
      default:
        return T::set{T::AddrToSet{mem(), addr(d - 1)}};
    }
  }
  T::setth setth() { return pick(2) ? st("u") : T::setth{T::SinglTh{tid(1)}}; }
  T::setelem setelem() { return pick(2) ? sel("v") : T::setelem{T::SinglElem{elem(1)}}; }
  T::term term() {
    switch (pick(10)) {
      case 0:
        return tt(addr(2));
      case 1:
        return tt(path(1));
      case 2:
        return tt(set(1));
      case 3:
        return tt(cell(2));
      case 4:
        return T::term{T::SetThT{setth()}};
      case 5:
        return T::term{T::SetElemT{setelem()}};
      case 6:
        return T::term{T::MemT{mem()}};
      case 7:
        return T::term{T::ElemT{elem(2)}};
      case 8:
        return T::term{T::TidT{tid(2)}};
      default: {
        const S sorts[] = {S::Set,  S::SetTh, S::SetElem, S::Path, S::Mem,
                           S::Cell, S::Elem,  S::Thid,    S::Addr};
        return T::term{T::VarT{var(pick(2) ? "w" : "z", sorts[pick(9)])}};
      }
    }
  }
  T::atom atom() {
    switch (pick(18)) {
      case 0:
        return T::atom{T::Append{path(1), path(1), path(1)}};
      case 1:
        return T::atom{T::Reach{mem(), addr(1), addr(1), path(1)}};
      case 2:
        return T::atom{T::OrderList{mem(), addr(1), addr(1)}};
      case 3:
        return T::atom{T::In{addr(2), set(1)}};
      case 4:
        return T::atom{T::SubsetEq{set(1), set(1)}};
      case 5:
        return T::atom{T::InTh{tid(1), setth()}};
      case 6:
        return T::atom{T::SubsetEqTh{setth(), setth()}};
      case 7:
        return T::atom{T::InElem{elem(1), setelem()}};
      case 8:
        return T::atom{T::SubsetEqElem{setelem(), setelem()}};
      case 9:
        return T::atom{T::LessElem{elem(1), elem(1)}};
      case 10:
        return T::atom{T::GreaterElem{elem(1), elem(1)}};
      case 11:
        return T::atom{T::PC{1 + pick(3), tid(0), pick(2) == 0}};
      case 12:
        return T::atom{T::PCUpdate{1 + pick(3), tid(0)}};
      case 13:
        return T::atom{T::PCRange{1, 2 + pick(2), tid(0), false}};
      case 14:
        // Address (dis)equalities feed the partition of grouped addresses.
        return eq(tt(addr(1)), tt(addr(1)));
      case 15:
        return ineq(tt(addr(1)), tt(addr(1)));
      case 16: {
        const T::term l = term();
        return eq(l, term());
      }
      default: {
        const T::term l = term();
        return ineq(l, term());
      }
    }
  }

  std::mt19937 rng_;
};

// What a computation gave: its bound or its exception, and its debug text.
struct Outcome {
  std::string result;
  std::string debug;
};

template <class F>
Outcome run(F&& bound) {
  Outcome r;
  VornDebug::enable_debug();
  testing::internal::CaptureStderr();
  try {
    r.result = SmpTll::model_size_to_str(bound());
  } catch (const std::exception& e) {
    r.result = std::string("exception: ") + e.what();
  }
  r.debug = testing::internal::GetCapturedStderr();
  vorn_test::reset_all_state();
  return r;
}

// Each strategy against the bound over its whole list, on 400 random
// formulas under the four option pairs: bound or exception, and debug text.
struct ListedCase {
  SmpTll::cutoff_strategy strategy;
  unsigned seed;
  std::size_t (*list_size)(const T::formula&);
  model_size (*listed)(const T::formula&, const SmpTll::cutoff_options&);
};

void same_as_the_list(const ListedCase& k) {
  Formulas gen(k.seed);
  int compared = 0, grouped_raised = 0;
  while (compared < 400) {
    const T::formula f = gen.formula(5);
    if (k.list_size(f) > 3000) continue;  // keep the listed reference cheap
    ++compared;
    for (const bool forget : {false, true})
      for (const bool group : {false, true}) {
        const SmpTll::cutoff_options o = options(forget, group);
        const Outcome want = run([&] { return k.listed(f, o); });
        const Outcome got = run([&] { return SmpTll::cut_off(k.strategy, o, f); });
        EXPECT_EQ(got.result, want.result)
            << T::formula_to_str(f) << " forget " << forget << " group " << group;
        EXPECT_EQ(got.debug, "DEBUG: src/smp/SmpTll:433:\n  Strategy: " +
                                 SmpTll::strategy_to_str(k.strategy) + "\n" + want.debug)
            << T::formula_to_str(f);
        if (want.result.starts_with("exception")) ++grouped_raised;
      }
  }
  // The table reaches the partition's exception too.
  EXPECT_GT(grouped_raised, 0);
}

TEST(SmpTllDnf, SameBoundTextsAndExceptionsAsTheList) {
  same_as_the_list({DNF, 33, [](const T::formula& f) { return T::dnf(f).size(); }, listed});
}

TEST(SmpTllDnf, PrunedSameBoundTextsAndExceptionsAsTheList) {
  same_as_the_list(
      {Pruning, 34, [](const T::formula& f) { return pruned_list(f).size(); }, listed_pruned});
}

// Subformulas whose partial disjuncts name many things that occur again
// outside them: too many to keep apart, so the disjuncts are taken one by
// one, with the same bound.
TEST(SmpTllDnf, WideSubformulasAreEnumerated) {
  // 2^9 choices, each between x_i and the pair y_i, m_i, all named again
  // by the conjunct of ties.
  T::formula choices = f_true(), ties = f_true();
  for (int i = 0; i < 9; ++i) {
    const std::string n = std::to_string(i);
    const T::addr x = ad("x" + n), y = ad("y" + n);
    const T::mem m = me("m" + n);
    choices =
        f_and(choices, f_or(lit(neg(eq(tt(x), tt(x)))), lit(neg(T::atom{T::OrderList{m, y, y}}))));
    ties = f_and(ties, lit(neg(T::atom{T::Reach{m, x, y, pa("p")}})));
  }
  const T::formula f = f_and(choices, ties);
  ASSERT_EQ(T::dnf(f).size(), 512u);
  for (const bool forget : {false, true}) {
    const SmpTll::cutoff_options o = options(forget, false);
    EXPECT_EQ(SmpTll::cut_off(DNF, o, f), listed(f, o));
  }
}

// The same for the pruned bound, whose disjuncts count each distinct
// literal once: 2^9 choices between two literals, and a tie that repeats a
// pair of them, or adds nothing.
TEST(SmpTllDnf, WidePrunedSubformulasAreEnumerated) {
  T::formula choices = f_true(),
             ties = lit(pos(T::atom{T::Reach{me("m"), ad("x"), ad("y"), pa("q")}}));
  for (int i = 0; i < 9; ++i) {
    const std::string n = std::to_string(i);
    const T::addr x = ad("x" + n), y = ad("y" + n);
    const T::mem m = me("m" + n);
    const T::formula reach = lit(neg(T::atom{T::Reach{m, x, y, pa("p")}}));
    const T::formula order = lit(neg(T::atom{T::OrderList{m, y, y}}));
    choices = f_and(choices, f_or(reach, order));
    ties = f_or(ties, f_and(reach, order));
  }
  const T::formula f = f_and(choices, ties);
  ASSERT_EQ(pruned_list(f).size(), 512u * 10u);
  // Every disjunct counts the 20 address and 10 memory variables (200
  // elements, 220 addresses); the most is the 9 orders or the 9 reaches,
  // which a tie repeats without adding.
  for (const bool forget : {false, true}) {
    const SmpTll::cutoff_options o = options(forget, false);
    EXPECT_EQ(SmpTll::cut_off(Pruning, o, f), listed_pruned(f, o));
    EXPECT_EQ(SmpTll::cut_off(Pruning, o, f), model_size({200 + 18, 0, 220 + 18}));
  }
}

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// 2^30 disjuncts: the list would hold 30 literals 2^30 times. Every
// disjunction reads the address a and the memory h; choosing every Reach
// gives a, h and the 30 x_i: 31 addresses with their 31 next fields and
// 31 elements, and 2 witnesses of each Reach.
TEST(SmpTllDnf, ABillionDisjunctsInBoundedMemory) {
  T::formula f = f_true();
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    const T::formula reach =
        lit(neg(T::atom{T::Reach{me("h"), ad("a"), ad("x" + n), pa("p" + n)}}));
    const T::formula sets = lit(pos(ineq(tt(se("s" + n)), tt(se("r")))));
    f = f_and(f, f_or(reach, sets));
  }
  const long before = peak_kib();
  EXPECT_EQ(SmpTll::cut_off(DNF, options(false, false), f), model_size({31, 0, 31 + 31 + 60}));
  EXPECT_LT(peak_kib() - before, 64 * 1024);
}

// 2^30 pruned disjuncts, each choosing in every conjunct between the
// negated inclusion of s_i in the addresses from x_i (one address) and the
// same negated Append (two addresses). Every disjunct counts the 30 x_i
// and the memory h of the whole formula (30 elements, 30 + 30 addresses);
// the Append counts once however often it is chosen, so the most is 29
// inclusions and the Append: 31.
TEST(SmpTllDnf, ABillionPrunedDisjunctsInBoundedMemory) {
  const T::formula append = lit(neg(T::atom{T::Append{pa("p"), pa("q"), pa("r")}}));
  T::formula f = f_true();
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    const T::set from_x{T::AddrToSet{me("h"), ad("x" + n)}};
    f = f_and(f, f_or(lit(neg(T::atom{T::SubsetEq{se("s" + n), from_x}})), append));
  }
  const long before = peak_kib();
  for (const bool forget : {false, true})
    EXPECT_EQ(SmpTll::cut_off(Pruning, options(forget, false), f),
              model_size({30, 0, 30 + 30 + 31}));
  EXPECT_LT(peak_kib() - before, 64 * 1024);
}

// The disjuncts one at a time are those of the list, in its order, up to
// the first that the caller takes; an exception of the caller ends the
// walk.
TEST(SmpTllDnf, DisjunctsOneAtATimeInTheListsOrder) {
  Formulas gen(35);
  int compared = 0;
  while (compared < 300) {
    const T::formula f = gen.formula(5);
    const std::vector<T::conjunctive_formula> want = T::dnf(f);
    if (want.size() > 3000) continue;
    ++compared;
    std::vector<T::conjunctive_formula> got;
    EXPECT_FALSE(SmpTll::any_disjunct(f, [&](const T::conjunctive_formula& c) {
      got.push_back(c);
      return false;
    }));
    EXPECT_EQ(got, want) << T::formula_to_str(f);
    const std::size_t stop = compared % want.size();
    std::size_t asked = 0;
    EXPECT_TRUE(SmpTll::any_disjunct(f, [&](const T::conjunctive_formula& c) {
      EXPECT_EQ(c, want[asked]);
      return asked++ == stop;
    }));
    EXPECT_EQ(asked, stop + 1);
    asked = 0;
    EXPECT_THROW(SmpTll::any_disjunct(f,
                                      [&](const T::conjunctive_formula&) {
                                        if (asked++ == stop) throw std::runtime_error("stop");
                                        return false;
                                      }),
                 std::runtime_error);
    EXPECT_EQ(asked, stop + 1);
  }
}

// The first of up to 2^40 disjuncts, taken without the others. The list of
// a conjunction of n disjunctions a_i | c_i starts with the last disjunct
// for n - 1 followed by c_(n-1), and ends with the first for n - 1
// followed by a_(n-1).
TEST(SmpTllDnf, FirstOfTwoToTheFortyDisjunctsAlone) {
  auto a = [](int i) { return pos(addr_eq("a" + std::to_string(i), "b")); };
  auto c = [](int i) { return pos(addr_eq("c" + std::to_string(i), "b")); };
  T::formula f = f_true();
  std::vector<T::literal> first, last;
  for (int n = 1; n <= 40; ++n) {
    f = f_and(f, f_or(lit(a(n - 1)), lit(c(n - 1))));
    std::vector<T::literal> next_first = last, next_last = first;
    next_first.push_back(n == 1 ? a(0) : c(n - 1));
    next_last.push_back(n == 1 ? c(0) : a(n - 1));
    first = std::move(next_first);
    last = std::move(next_last);
    std::vector<T::conjunctive_formula> got;
    const long before = peak_kib();
    EXPECT_TRUE(SmpTll::any_disjunct(f, [&](const T::conjunctive_formula& d) {
      got.push_back(d);
      return true;
    }));
    EXPECT_LT(peak_kib() - before, 64 * 1024);
    ASSERT_EQ(got, std::vector<T::conjunctive_formula>({T::conjunctive_formula{T::Conj{first}}}));
    if (n <= 10) {
      const std::vector<T::conjunctive_formula> list = T::dnf(f);
      EXPECT_EQ(list.front(), got.front());
      EXPECT_EQ(list.back(), T::conjunctive_formula{T::Conj{last}});
    }
  }
}

}  // namespace
