// Normal forms and address equalities of list-and-lock formulas.

#include "theories/tll_expression.hpp"
#include "tll_builders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tll_builders;
using S = T::sort;

// The four literals use disjoint address names, so none equals another and a misplaced one shows
// up in a comparison.
T::literal p_ = pos(addr_eq("p", "p1"));
T::literal q_ = pos(addr_eq("q", "q1"));
T::literal r_ = pos(addr_eq("r", "r1"));
T::literal s_ = pos(addr_eq("s", "s1"));

// Swaps the sign wrapper and keeps the atom, so applying it twice gives back the original literal.
// It adds no Not node, which matters because results are compared by structure.
T::literal cpl(const T::literal& l) {
  if (const auto* a = std::get_if<T::Atom>(&l.v)) return T::literal{T::NegAtom{a->a}};
  return T::literal{T::Atom{std::get<T::NegAtom>(l.v).a}};
}

using Dnf = std::vector<T::conjunctive_formula>;
const T::conjunctive_formula true_c{T::TrueConj{}};
const T::conjunctive_formula false_c{T::FalseConj{}};

// ---------------------------------------------------------------------------
// nnf and dnf

TEST(TllNormalForm, DnfOrdersAndShortCuts) {
  // The expected lists are compared as vectors, so the order of conjunctions and of the literals
  // inside them is part of the contract.
  const T::formula p = lit(p_), q = lit(q_), r = lit(r_), s = lit(s_);
  struct Case {
    T::formula f;
    Dnf want;
  };
  // A conjunction of disjunctions pairs the last disjunct of each side first: (p or q) and (r or
  // s) starts with q s and ends with p r. A plain disjunction keeps its written order. Repeated
  // literals and contradictory conjunctions such as q with its complement stay in the result;
  // constants are absorbed.
  const std::vector<Case> cases = {
      {f_true(), {true_c}},
      {f_not(f_true()), {false_c}},
      {f_not(f_not(p)), {conj({p_})}},
      {f_and(p, f_false()), {false_c}},
      {f_or(p, f_true()), {true_c}},
      {f_and(p, f_true()), {conj({p_})}},
      {f_or(f_false(), p), {conj({p_})}},
      {f_and(p, p), {conj({p_, p_})}},
      {f_and(f_or(p, q), f_or(r, s)),
       {conj({q_, s_}), conj({q_, r_}), conj({p_, s_}), conj({p_, r_})}},
      {f_iff(p, q),
       {conj({q_, p_}), conj({q_, cpl(q_)}), conj({cpl(p_), p_}), conj({cpl(p_), cpl(q_)})}},
      {f_or(p, f_and(q, r)), {conj({p_}), conj({q_, r_})}},
  };
  for (const Case& c : cases) EXPECT_EQ(T::dnf(c.f), c.want) << T::formula_to_str(c.f);
}

// nnf rewrites connectives without simplifying: p -> false becomes (~p or false), with the
// constant still there. An equivalence becomes a conjunction of two disjunctions, and a negated
// one a disjunction of two conjunctions, (p and ~q) or (~p and q).
TEST(TllNormalForm, NnfKeepsOperandsAndConstants) {
  const T::formula p = lit(p_);
  EXPECT_EQ(T::nnf(f_not(lit(cpl(p_)))), p);
  EXPECT_EQ(T::nnf(f_imp(p, f_false())), f_or(lit(cpl(p_)), f_false()));
  EXPECT_EQ(T::nnf(f_iff(p, lit(q_))), f_and(f_or(lit(cpl(p_)), lit(q_)), f_or(lit(cpl(q_)), p)));
  EXPECT_EQ(T::nnf(f_not(f_iff(p, lit(q_)))),
            f_or(f_and(p, lit(cpl(q_))), f_and(lit(cpl(p_)), lit(q_))));
}

// split_conj flattens nested conjunctions from left to right but does not look below a negation.
// cleanup_dup keeps the first occurrence of a literal, and a literal and its complement count as
// different: p, q, p, ~p becomes p, q, ~p.
TEST(TllNormalForm, SplitAndCleanup) {
  const T::formula a = lit(p_), b = lit(q_), c = lit(r_);
  EXPECT_EQ(T::split_conj(f_and(f_and(a, b), c)), (std::vector<T::formula>{a, b, c}));
  EXPECT_EQ(T::split_conj(f_not(f_and(a, b))), (std::vector<T::formula>{f_not(f_and(a, b))}));
  EXPECT_EQ(T::split_conj(f_true()), (std::vector<T::formula>{f_true()}));
  EXPECT_EQ(T::cleanup_dup(conj({p_, q_, p_, cpl(p_)})), conj({p_, q_, cpl(p_)}));
  EXPECT_EQ(T::cleanup_dup(conj({})), conj({}));
  EXPECT_EQ(T::cleanup_dup(true_c), true_c);
}

// Truth of a formula under an assignment of truth values to its atoms.
bool holds(const T::formula& f, const std::map<T::atom, bool>& val);
// The map must hold a value for the literal's atom, since at() throws on a missing key.
bool holds(const T::literal& l, const std::map<T::atom, bool>& val) {
  if (const auto* a = std::get_if<T::Atom>(&l.v)) return val.at(*a->a);
  return !val.at(*std::get<T::NegAtom>(l.v).a);
}
bool holds(const T::formula& f, const std::map<T::atom, bool>& val) {
  return std::visit(overloaded{
                        [](const T::True&) { return true; },
                        [](const T::False&) { return false; },
                        [&](const T::Literal& x) { return holds(*x.l, val); },
                        [&](const T::And& x) { return holds(*x.x, val) && holds(*x.y, val); },
                        [&](const T::Or& x) { return holds(*x.x, val) || holds(*x.y, val); },
                        [&](const T::Not& x) { return !holds(*x.f, val); },
                        [&](const T::Implies& x) { return !holds(*x.x, val) || holds(*x.y, val); },
                        [&](const T::Iff& x) { return holds(*x.x, val) == holds(*x.y, val); },
                    },
                    f.v);
}
// A list of conjunctions is a disjunction, so one true member decides it and an empty list is
// false. The two constants are handled before std::get, which would throw for them.
bool holds(const Dnf& d, const std::map<T::atom, bool>& val) {
  for (const T::conjunctive_formula& c : d) {
    if (c == true_c) return true;
    if (c == false_c) continue;
    // Starting from true makes a Conj without literals hold.
    bool all = true;
    for (const T::literal& l : std::get<T::Conj>(c.v).ls) all = all && holds(l, val);
    if (all) return true;
  }
  return false;
}
// Negation may appear only inside a literal, so a Not node fails wherever it is reached. The
// generic last case accepts the leaves, and would also accept a new connective unless it gets its
// own case.
bool in_nnf(const T::formula& f) {
  return std::visit(overloaded{
                        [](const T::And& x) { return in_nnf(*x.x) && in_nnf(*x.y); },
                        [](const T::Or& x) { return in_nnf(*x.x) && in_nnf(*x.y); },
                        [](const T::Not&) { return false; },
                        [](const T::Implies&) { return false; },
                        [](const T::Iff&) { return false; },
                        [](const auto&) { return true; },
                    },
                    f.v);
}

// The atom list must not be empty, because size() - 1 would wrap around. Depth drops by one per
// level, so a start at 4 gives at most five nodes on a path.
T::formula random_formula(std::mt19937& g, const std::vector<T::atom>& atoms, int depth) {
  // Values 0 to 2 are leaves, the sole choice once depth reaches 0. Both 7 and 8 fall to the
  // default case, so equivalences come up twice as often as each other connective.
  const int k = std::uniform_int_distribution<int>(0, depth <= 0 ? 2 : 8)(g);
  auto sub = [&] { return random_formula(g, atoms, depth - 1); };
  const T::atom& a = atoms[std::uniform_int_distribution<std::size_t>(0, atoms.size() - 1)(g)];
  switch (k) {
    case 0:
      return lit(pos(a));
    case 1:
      return lit(neg(a));
    case 2:
      return std::uniform_int_distribution<int>(0, 1)(g) ? f_true() : f_false();
    case 3:
      return f_and(sub(), sub());
    case 4:
      return f_or(sub(), sub());
    case 5:
      return f_not(sub());
    case 6:
      return f_imp(sub(), sub());
    default:
      return f_iff(sub(), sub());
  }
}

TEST(TllNormalForm, NnfAndDnfKeepTheMeaningUnderEveryAssignment) {
  const std::vector<T::atom> atoms = {addr_eq("a", "b"), T::atom{T::In{ad("a"), se("s")}},
                                      T::atom{T::Reach{me("m"), ad("a"), ad("b"), pa("p")}},
                                      T::atom{T::PC{1, th("k"), false}}};
  // The seed is fixed, but the formulas can still vary between toolchains: the distributions are
  // left to the library, and the order in which two sub() arguments are evaluated is unspecified.
  std::mt19937 g(20261226);
  for (int n = 0; n < 300; ++n) {
    const T::formula f = random_formula(g, atoms, 4);
    const T::formula nf = T::nnf(f);
    ASSERT_TRUE(in_nnf(nf)) << T::formula_to_str(f);
    const Dnf d = T::dnf(f);
    // An unsatisfiable formula must still give a conjunction, not an empty list.
    ASSERT_FALSE(d.empty());
    // Bit i gives the value of atoms[i], so four atoms need 16 rounds; bits = 5 makes atoms 0 and
    // 2 true. The atoms count as independent, whatever they mean as list predicates.
    for (unsigned bits = 0; bits < (1u << atoms.size()); ++bits) {
      std::map<T::atom, bool> val;
      for (std::size_t i = 0; i < atoms.size(); ++i) val[atoms[i]] = (bits >> i) & 1u;
      const bool want = holds(f, val);
      ASSERT_EQ(holds(nf, val), want) << T::formula_to_str(f);
      ASSERT_EQ(holds(d, val), want) << T::formula_to_str(f);
    }
  }
}

// ---------------------------------------------------------------------------
// Address equalities

TEST(TllAddrEqs, WhatEveryModelAsserts) {
  const T::formula xy = lit(addr_eq("x", "y"));
  const T::formula uv = lit(addr_eq("u", "v"));
  const T::formula g = lit(T::atom{T::In{ad("a"), se("s")}});
  // Pairs keep the sides in written order, so (x, y) would not match (y, x).
  const T::addr_pair pxy{ad("x"), ad("y")}, puv{ad("u"), ad("v")};
  using L = std::vector<T::addr_pair>;
  struct Case {
    T::formula f;
    L eqs, diseqs;
  };
  // Negations are followed inward: ~(x = y or ~(u = v)) gives the equality u = v and the
  // disequality x, y. Disjunctions give nothing, and neither does a negated implication, so empty
  // lists do not prove that nothing follows. Equalities between VarT terms are left out even when
  // their variables have sort Addr.
  const std::vector<Case> cases = {
      {f_and(xy, f_not(uv)), {pxy}, {puv}},
      // Nothing follows about x and y from a negated conjunction.
      {f_not(f_and(xy, g)), {}, {}},
      {f_or(xy, uv), {}, {}},
      {f_not(f_not(xy)), {pxy}, {}},
      {f_not(f_or(xy, f_not(uv))), {puv}, {pxy}},
      {f_not(lit(neg(addr_eq("x", "y")))), {pxy}, {}},
      {lit(ineq(tt(ad("x")), tt(ad("y")))), {}, {pxy}},
      {f_not(f_imp(xy, uv)), {}, {}},
      {lit(eq(T::term{T::VarT{var("v", S::Addr)}}, T::term{T::VarT{var("w", S::Addr)}})), {}, {}},
  };
  for (const Case& c : cases) {
    const T::addr_eqs got = T::get_addrs_eqs(c.f);
    EXPECT_EQ(got.first, c.eqs) << T::formula_to_str(c.f);
    EXPECT_EQ(got.second, c.diseqs) << T::formula_to_str(c.f);
  }
  // Repeated equalities are reported as often as they occur, and a negated equality goes to the
  // second list.
  const T::addr_eqs of_conj = T::get_addrs_eqs_conj(
      conj({pos(addr_eq("x", "y")), neg(addr_eq("u", "v")), pos(addr_eq("x", "y"))}));
  EXPECT_EQ(of_conj.first, (L{pxy, pxy}));
  EXPECT_EQ(of_conj.second, (L{puv}));
  EXPECT_TRUE(T::get_addrs_eqs_conj(true_c).first.empty());
}

}  // namespace
