/*
 * Checks the proof tactics on small formulas: simplification, the instantiation of supports over
 * threads, and the steps that split or simplify a task and turn it into a formula. Results are
 * compared as exact trees, so the order of conjuncts and any leftover T() count. The helpers build
 * the atoms x > 0, y > 0 and p(t) > 0 and the program-position atoms. Later tests build on earlier
 * rules: simplifying a task uses position and vocabulary simplification, and the post tactics use
 * splitting and simplifying. Tests that split capture standard output, since splitting prints a
 * line there.
 */
#include "formula/tactics.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace E = Expression;
namespace Tc = Tactics;
using fx::And;
using fx::F;
using fx::Iff;
using fx::Implies;
using fx::Not;
using fx::Or;
using fx::T;
using fx::th;

// x > 0 and y > 0 over globals; p(t) > 0 over the thread t.
E::formula x() {
  return fx::lit(fx::greater(fx::ivar("x"), fx::ival(0)));
}
E::formula y() {
  return fx::lit(fx::greater(fx::ivar("y"), fx::ival(0)));
}
E::formula p(const E::tid& t) {
  return fx::lit(fx::greater(fx::ivar("p", t), fx::ival(0)));
}

// Without a thread the atom belongs to no particular thread, and a primed one speaks of the next
// state; the simplification by position leaves both kinds alone.
E::formula pc(int pos, const std::optional<E::tid>& t, bool primed = false) {
  return fx::lit(E::atom{E::PC{pos, t, primed}});
}
E::formula not_pc(int pos, const std::optional<E::tid>& t) {
  return fx::neg(E::atom{E::PC{pos, t, false}});
}
E::formula pc_range(int lo, int hi, const std::optional<E::tid>& t, bool primed = false) {
  return fx::lit(E::atom{E::PCRange{lo, hi, t, primed}});
}
E::formula pc_update(int pos, const E::tid& t) {
  return fx::lit(E::atom{E::PCUpdate{pos, t}});
}

// Used for failure messages only; the comparisons work on the trees.
std::string str(const E::formula& f) {
  return E::formula_to_str(f);
}

// Only T and F are folded, from the inside out. In the next to last case Not(T) gives F, y and F
// gives F, and F -> x gives T. Without a constant nothing changes: a double negation stays, and so
// does x <-> x, since the two sides are not compared.
TEST(Tactics, SimplifyPropagatesConstantsOnly) {
  const std::vector<std::pair<E::formula, E::formula>> cases = {
      {And(T(), x()), x()},
      {And(x(), T()), x()},
      {And(T(), T()), T()},
      {And(x(), F()), F()},
      {And(F(), x()), F()},
      {Or(x(), T()), T()},
      {Or(F(), x()), x()},
      {Or(x(), F()), x()},
      {Or(F(), F()), F()},
      {Not(T()), F()},
      {Not(F()), T()},
      {Not(Not(x())), Not(Not(x()))},
      {Implies(x(), F()), Not(x())},
      {Implies(F(), x()), T()},
      {Implies(x(), T()), T()},
      {Implies(T(), x()), x()},
      {Iff(F(), x()), Not(x())},
      {Iff(x(), F()), Not(x())},
      {Iff(T(), x()), x()},
      {Iff(x(), T()), x()},
      {Iff(F(), F()), T()},
      {Iff(T(), T()), T()},
      {Iff(x(), x()), Iff(x(), x())},
      {And(Or(x(), F()), Not(F())), x()},
      {Implies(And(y(), Not(T())), x()), T()},
      {Or(And(x(), y()), Iff(x(), F())), Or(And(x(), y()), Not(x()))},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Tc::simplify(in), out) << str(in);
}

// Not and the left side of an implication flip the polarity, and below an Iff it is Both. For
// Not(x -> (y or x)) the Not turns Pos into Neg, the left side flips back to Pos for x, and the
// right side keeps Neg for y and x. Literals are visited from left to right.
TEST(Tactics, SimplifierPassesThePolarityOfEachLiteral) {
  using P = Tc::polarity;
  const std::vector<std::pair<E::formula, std::vector<P>>> cases = {
      {And(x(), y()), {P::Pos, P::Pos}},
      {Not(x()), {P::Neg}},
      {Not(Not(x())), {P::Pos}},
      {Implies(x(), y()), {P::Neg, P::Pos}},
      {Not(Implies(x(), Or(y(), x()))), {P::Pos, P::Neg, P::Neg}},
      {Iff(x(), Not(y())), {P::Both, P::Both}},
  };
  for (const auto& [f, expected] : cases) {
    std::vector<P> seen;
    // The callback returns the literal it was given, so the rebuilt formula must equal the input.
    const E::formula out = Tc::simplify_aux(f, [&](const E::literal& l, P pol) {
      seen.push_back(pol);
      return E::formula{E::Literal{l}};
    });
    EXPECT_EQ(seen, expected) << str(f);
    EXPECT_EQ(out, f);
  }
  EXPECT_EQ(Tc::invert_polarity(P::Pos), P::Neg);
  EXPECT_EQ(Tc::invert_polarity(P::Neg), P::Pos);
  EXPECT_EQ(Tc::invert_polarity(P::Both), P::Both);
}

// An atom is decided only if it is unprimed and names the given thread, here at position 3: pc(3,
// k) becomes T, pc(4, k) becomes F, and a range counts with both ends included. Variable threads
// and numbered threads can match. The no-thread value and a cell's lock owner leave the atom as it
// is, even when both sides are equal.
TEST(Tactics, SimplifyWithPc) {
  const E::tid k = th("k");
  const E::tid lock_owner{E::CellLockId{fx::cvar("c")}};
  struct Case {
    E::formula in;
    E::tid thread;
    E::formula out;
  };
  const std::vector<Case> cases = {
      {pc(3, k), k, T()},
      {pc(4, k), k, F()},
      {not_pc(4, k), k, T()},
      {not_pc(3, k), k, F()},
      {pc_range(1, 3, k), k, T()},
      {pc_range(3, 3, k), k, T()},
      {pc_range(4, 9, k), k, F()},
      {pc(3, th("j")), k, pc(3, th("j"))},
      {pc(3, k, true), k, pc(3, k, true)},
      {pc_range(1, 3, k, true), k, pc_range(1, 3, k, true)},
      {pc(3, std::nullopt), k, pc(3, std::nullopt)},
      {pc_update(3, k), k, pc_update(3, k)},
      {pc(3, fx::num(2)), fx::num(2), T()},
      {pc(4, fx::num(2)), fx::num(2), F()},
      {pc(3, fx::num(1)), fx::num(2), pc(3, fx::num(1))},
      {pc(3, fx::nothid()), fx::nothid(), pc(3, fx::nothid())},
      {pc(3, lock_owner), lock_owner, pc(3, lock_owner)},
      {pc(3, k), lock_owner, pc(3, k)},
      // Decided atoms go on into the constant propagation.
      {Implies(pc(4, k), x()), k, T()},
      {And(Or(pc(4, k), x()), pc(3, k)), k, x()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tc::simplify_with_pc(c.in, c.thread, 3), c.out)
        << str(c.in) << " for " << E::tid_to_str(c.thread);
  }
}

// The formula is kept whole, position atom included, as soon as one of its variables is in the
// list, and becomes T otherwise. An empty list therefore gives T for f.
TEST(Tactics, SimplifyWithVocabulary) {
  const E::variable vx = fx::var("x"), vy = fx::var("y");
  const E::formula f = And(x(), pc(2, th("i")));
  EXPECT_EQ(Tc::simplify_with_vocabulary(f, {vy}), T());
  EXPECT_EQ(Tc::simplify_with_vocabulary(f, {vx, vy}), f);
  EXPECT_EQ(Tc::simplify_with_vocabulary(f, {vy, vx}), f);
  EXPECT_EQ(Tc::simplify_with_vocabulary(f, {}), T());
  // Sort and kind play no part in the membership.
  EXPECT_EQ(Tc::simplify_with_vocabulary(f, {fx::var("x", E::sort::Bool)}), f);
}

// A support without threads needs no instances and stands as it is in both lists. The further
// thread k_0 is still made and must differ from a and b. With no threads to differ from, the
// conjunction is T.
TEST(Tactics, SupportsWithoutThreads) {
  const Tc::support_info s = Tc::gen_support({x()}, {th("a"), th("b")}, {});
  EXPECT_EQ(Tc::supp_list(s), (std::vector<E::formula>{x()}));
  EXPECT_EQ(Tc::extra_supp_list(s), (std::vector<E::formula>{x()}));
  EXPECT_TRUE(Tc::supp_voc(s).empty());
  EXPECT_EQ(Tc::supp_fresh_tid(s), th("k_0"));
  EXPECT_EQ(Tc::diff_conj(s),
            E::conj_list({E::ineq_tid(th("k_0"), th("a")), E::ineq_tid(th("k_0"), th("b"))}));
  EXPECT_EQ(Tc::diff_conj(Tc::gen_support({}, {}, {})), T());
}

TEST(Tactics, SupportsOverThreadsPerMode) {
  const E::tid i = th("i"), a = th("a"), k0 = th("k_0"), k1 = th("k_1"), k2 = th("k_2");
  // Each support with threads gets its own fresh ones: i becomes k_0 in the first and k_1 in the
  // third, although both call it i.
  const std::vector<E::formula> supports = {p(i), x(), Implies(p(i), y())};
  // The two supports over i become p(k_0) and p(k_1) -> y; their
  // conjunction is instantiated by every assignment of [k_1, k_0] to [a].
  const E::formula c = And(p(k0), Implies(p(k1), y()));
  const auto inst = [&](const E::tid_subst& s) { return E::subst_tid(s, c); };
  using M = Tc::support_mode;
  struct Case {
    std::vector<M> modes;
    std::vector<E::formula> supp;
  };
  // Supports without threads come first, which is why x leads each list. AnyAssign, also used when
  // no mode is given, takes the partial assignments but not the empty one: (1 + 1)^2 - 1 = 3
  // instances. FullAssign maps both k_1 and k_0 and leaves one. FullAssignNoDup drops only equal
  // conjuncts, and p(a) and p(a) -> y differ.
  const std::vector<Case> cases = {
      {{}, {x(), inst({{k1, a}}), inst({{k0, a}}), inst({{k1, a}, {k0, a}})}},
      {{M::AnyAssign}, {x(), inst({{k1, a}}), inst({{k0, a}}), inst({{k1, a}, {k0, a}})}},
      {{M::FullAssign}, {x(), inst({{k1, a}, {k0, a}})}},
      {{M::FullAssignNoDup}, {x(), And(p(a), Implies(p(a), y()))}},
  };
  for (const Case& cs : cases) {
    const Tc::support_info s = Tc::gen_support(supports, {a}, cs.modes);
    // The newest fresh thread comes first in the vocabulary.
    EXPECT_EQ(Tc::supp_voc(s), (std::vector<E::tid>{k1, k0}));
    EXPECT_EQ(Tc::supp_list(s), cs.supp);
    EXPECT_EQ(Tc::supp_fresh_tid(s), k2);
    EXPECT_EQ(Tc::diff_conj(s),
              E::conj_list({E::ineq_tid(k2, k1), E::ineq_tid(k2, k0), E::ineq_tid(k2, a)}));
  }
  // The same support twice: its full instance repeats a conjunct.
  EXPECT_EQ(Tc::supp_list(Tc::gen_support({p(i), p(i)}, {a}, {M::FullAssign})),
            (std::vector<E::formula>{And(p(a), p(a))}));
  EXPECT_EQ(Tc::supp_list(Tc::gen_support({p(i), p(i)}, {a}, {M::FullAssignNoDup})),
            (std::vector<E::formula>{p(a)}));
  // Over [k_2, a]: (2 + 1)^2 - 1 = 8 instances with AnyAssign, 4 full ones.
  EXPECT_EQ(Tc::extra_supp_list(Tc::gen_support(supports, {a}, {})).size(), 1u + 8u);
  // Two threads with two targets each give 2^2 = 4 full assignments; the additional 1 is x, which
  // has no threads.
  EXPECT_EQ(Tc::extra_supp_list(Tc::gen_support(supports, {a}, {M::FullAssign})).size(), 1u + 4u);
}

// A goal thread named like a fresh one: the further thread must still be
// new, or diff_conj would be false.
TEST(Tactics, FurtherSupportThreadAvoidsTheGoalThreads) {
  const Tc::support_info none = Tc::gen_support({x()}, {th("k_0")}, {});
  EXPECT_EQ(Tc::supp_fresh_tid(none), th("k_1"));
  EXPECT_EQ(Tc::diff_conj(none), E::ineq_tid(th("k_1"), th("k_0")));

  // The thread i is replaced by k_0. The next name, k_1, is already a goal thread, so the further
  // thread moves on to k_2.
  const Tc::support_info one = Tc::gen_support({p(th("i"))}, {th("k_1"), th("a")}, {});
  EXPECT_EQ(Tc::supp_voc(one), (std::vector<E::tid>{th("k_0")}));
  EXPECT_EQ(Tc::supp_fresh_tid(one), th("k_2"));
  EXPECT_EQ(Tc::diff_conj(one),
            E::conj_list({E::ineq_tid(th("k_2"), th("k_0")), E::ineq_tid(th("k_2"), th("k_1")),
                          E::ineq_tid(th("k_2"), th("a"))}));
}

// In every build, the release build included: a message box on standard
// error, then the module's exception.
TEST(Tactics, TwoSupportModesAreRefused) {
  // Capturing has to start before the call, because the box is printed before the exception leaves
  // gen_support.
  testing::internal::CaptureStderr();
  EXPECT_THROW(
      Tc::gen_support({x()}, {}, {Tc::support_mode::AnyAssign, Tc::support_mode::FullAssign}),
      Tc::Invalid_argument);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n**** Invalid argument ****\n\nTactics.gen_support takes at most one support mode, "
            "not 2.\n\n");
}

Tc::task task_of(const E::formula& goal, std::vector<E::formula> supports = {}, int line = 3) {
  return Tc::new_task(std::move(supports), std::nullopt, T(), E::new_formula_info(goal), {},
                      th("k"), line);
}

TEST(Tactics, TaskToFormula) {
  // The premise assigns x; the goal speaks of x and y.
  const E::formula assign =
      fx::lit(fx::eq(fx::it(fx::ivar("x", std::nullopt)), fx::it(fx::ival(1))));
  const E::formula primed_assign = E::prime(assign);
  const Tc::task t =
      Tc::new_task({y()}, x(), primed_assign, E::new_formula_info(And(x(), y())), {}, th("k"), 1);
  const E::formula a = And(And(y(), x()), primed_assign);
  // With true, only x, which the transition formula holds primed, is primed in the goal, and y
  // stays unprimed. With false the whole goal is primed.
  EXPECT_EQ(Tc::task_to_formula(true, t), Implies(a, And(E::prime(x()), y())));
  EXPECT_EQ(Tc::task_to_formula(false, t), Implies(a, E::prime(And(x(), y()))));
  // An empty support list counts as T and the absent premise adds no conjunct. The result is not
  // simplified, so And(T, T) remains.
  EXPECT_EQ(Tc::task_to_formula(false, task_of(x())), Implies(And(T(), T()), E::prime(x())));
}

TEST(Tactics, Split) {
  const E::tid i = th("i"), j = th("j");
  const Tc::task single = task_of(p(i), {p(j)});
  testing::internal::CaptureStdout();
  // A goal that is no conjunction comes back as the one unchanged task.
  EXPECT_EQ(Tc::tac_split(single), std::vector<Tc::task>{single});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Split called\n");

  testing::internal::CaptureStdout();
  // Nested conjunctions are flattened from left to right, so (x and p(i)) and y gives three tasks,
  // each with the full support list.
  const std::vector<Tc::task> parts = Tc::tac_split(task_of(And(And(x(), p(i)), y()), {p(j)}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Split called\n");
  ASSERT_EQ(parts.size(), 3u);
  const std::vector<E::formula> goals = {x(), p(i), y()};
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(parts[n].goal, E::new_formula_info(goals[n]));
    EXPECT_EQ(parts[n].supports, (std::vector<E::formula>{p(j)}));
  }
  // The vocabulary is worked out anew for each part: j comes from the support, and i is added only
  // where the goal is p(i).
  EXPECT_EQ(parts[0].voc, (std::vector<E::tid>{j}));
  EXPECT_EQ(parts[1].voc, (std::vector<E::tid>{i, j}));
}

TEST(Tactics, SimpleKeepsTheSupportsInPlace) {
  const E::tid k = th("k");
  // At line 3: the first support is decided by k's position, the second
  // shares no variable with goal or premise, the third stays.
  const std::vector<E::formula> supports = {Implies(pc(4, k), x()), y(), Or(pc(4, k), x()),
                                            pc(3, th("j"))};
  // A support that becomes T is not removed, so the list keeps its length and order.
  const std::vector<Tc::task> out = Tc::tac_simple(task_of(x(), supports));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].supports, (std::vector<E::formula>{T(), T(), x(), T()}));
  // The fourth support, pc(3, j), is not decided, since j is not the task's thread. It has no
  // variable in common with the goal and so becomes T as well, which takes j out of the
  // vocabulary.
  EXPECT_TRUE(out[0].voc.empty());
  EXPECT_EQ(out[0].thread, k);
  EXPECT_EQ(out[0].line, 3);
}

TEST(Tactics, PostTacticsWorkOnTheInputTasks) {
  const Tc::task t = task_of(And(x(), y()), {Or(pc(3, th("k")), x())});
  using P = Tc::post_tactic;
  testing::internal::CaptureStdout();
  // The tactics are not chained: each one starts from the input tasks and the results are joined
  // in order. Splitting gives two formulas with the support untouched. Simplifying then gives one
  // for the unsplit goal, where pc(3, k) is true and turns the support into T.
  const std::vector<E::formula> both = Tc::apply_post_tacs({t}, {P::TacSplit, P::TacSimple}, false);
  testing::internal::GetCapturedStdout();
  const E::formula a_input = And(Or(pc(3, th("k")), x()), T());
  EXPECT_EQ(both, (std::vector<E::formula>{Implies(a_input, E::prime(x())),
                                           Implies(a_input, E::prime(y())),
                                           Implies(And(T(), T()), E::prime(And(x(), y())))}));
  // Without tactics the tasks are converted directly, and equal tasks are not merged.
  EXPECT_EQ(
      Tc::apply_post_tacs({t, t}, {}, false),
      (std::vector<E::formula>{Tc::task_to_formula(false, t), Tc::task_to_formula(false, t)}));
}

TEST(Tactics, SpecializeTactics) {
  using P = Tc::post_tactic;
  const Tc::tactics general = Tc::new_tactics<std::string, std::string, std::string>(
      "pruned", "cover", {"reduce"}, {P::TacSplit});
  const Tc::tactics empty;
  EXPECT_EQ(Tc::specialize_tacs(general, empty), general);
  // Each field is chosen on its own. The missing cutoff and the empty pre-tactic list fall back to
  // the general values, while "full" replaces "cover". A post-tactic list that is not empty
  // replaces the general one as a whole, so TacSplit is not added a second time.
  const Tc::tactics specific{std::nullopt, "full", {}, {P::TacSimple, P::TacSplit}};
  const Tc::tactics mixed = Tc::specialize_tacs(general, specific);
  EXPECT_EQ(Tc::smp_cutoff(mixed), std::optional<std::string>("pruned"));
  EXPECT_EQ(Tc::solve_tactic(mixed), std::optional<std::string>("full"));
  EXPECT_EQ(Tc::pre_tacs(mixed), (std::vector<std::string>{"reduce"}));
  EXPECT_EQ(Tc::post_tacs(mixed), (std::vector<P>{P::TacSimple, P::TacSplit}));
}

}  // namespace
