/*
 * Checks the functions that reshape formulas: joining and splitting lists, dnf and cnf, the
 * transition-system form, clean-up, and the information and sorts gathered from a formula. Most
 * tests build a small formula with the nfx builders, run one function and compare either the tree
 * or its printed text. The order of rows and literals is part of what is expected, so a change
 * that keeps the meaning but reorders the output fails here. The tables are value-parameterised
 * tests, and the last ToTrs test chains to_trs, dnf and conj_list.
 */
#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace nfx;

namespace {

// Integer variables x, y, z; thread variables i, j; cell c.
const E::integer x = ivar("x");
// Constants at namespace scope are initialised from top to bottom within a file, so the terms and
// formulas further down can be built from these.
const E::integer y = ivar("y");
const E::integer z = ivar("z");
// The C++ names differ from the printed ones: ti prints as i and tj as j.
const E::tid ti = th("i");
const E::tid tj = th("j");

// ---------------------------------------------------------------------------
// Joining and splitting

TEST(ConjList, EmptyOneAndLeftNested) {
  // An empty list gives the neutral element of its connective: true for a conjunction, false for a
  // disjunction.
  EXPECT_EQ(E::conj_list({}), T());
  EXPECT_EQ(E::disj_list({}), F());
  // A single element comes back bare, without a neutral element joined to it.
  EXPECT_EQ(E::conj_list({b("a")}), b("a"));
  EXPECT_EQ(E::disj_list({b("a")}), b("a"));
  // The list is folded from the left, so the last element is the right side of the outermost node.
  // The printed text shows no parentheses, which is why the nesting is compared as a tree.
  EXPECT_EQ(E::conj_list({b("a"), b("b"), b("c")}), And(And(b("a"), b("b")), b("c")));
  EXPECT_EQ(E::disj_list({b("a"), b("b"), b("c")}), Or(Or(b("a"), b("b")), b("c")));
  EXPECT_EQ(str(E::conj_list({b("a"), b("b"), b("c")})), "a /\\ b /\\ c");
  EXPECT_EQ(str(E::disj_list({b("a"), b("b"), b("c")})), "a \\/ b \\/ c");
}

TEST(ConjList, Literals) {
  const E::literal la{E::Atom{E::atom{E::BoolVar{var("a", E::sort::Bool)}}}};
  const E::literal nb{E::NegAtom{E::atom{E::BoolVar{var("b", E::sort::Bool)}}}};
  EXPECT_EQ(E::conj_literals({}), T());
  EXPECT_EQ(E::disj_literals({}), F());
  EXPECT_EQ(E::conj_literals({la}), b("a"));
  // A literal is wrapped as it stands: nb keeps its NegAtom and does not become a Not around a
  // positive literal.
  EXPECT_EQ(E::conj_literals({la, nb}), And(b("a"), E::formula{E::Literal{nb}}));
  // The second la stays, since joining does not remove repeats.
  EXPECT_EQ(str(E::conj_literals({la, nb, la})), "a /\\ ~ b /\\ a");
  EXPECT_EQ(str(E::disj_literals({nb, la})), "~ b \\/ a");
}

TEST(ToConjList, FlattensOnlyConjunctions) {
  // Nested conjunctions on either side are opened, and the leaves come out from left to right.
  EXPECT_EQ(E::to_conj_list(And(b("a"), And(b("b"), b("c")))),
            (std::vector<E::formula>{b("a"), b("b"), b("c")}));
  // A true is a conjunct like any other here and is not dropped; a disjunction is kept whole.
  EXPECT_EQ(E::to_conj_list(And(And(b("a"), T()), Or(b("b"), b("c")))),
            (std::vector<E::formula>{b("a"), T(), Or(b("b"), b("c"))}));
  EXPECT_EQ(E::to_conj_list(T()), (std::vector<E::formula>{T()}));
  // Nothing is pushed through a negation, so a negated conjunction counts as one element.
  EXPECT_EQ(E::to_conj_list(Not(And(b("a"), b("b")))),
            (std::vector<E::formula>{Not(And(b("a"), b("b")))}));
}

// ---------------------------------------------------------------------------
// Normal forms

struct NfCase {
  // Becomes the suffix of the test's name, so it has to be unique within its table and hold only
  // characters googletest accepts in a name.
  const char* name;
  E::formula f;
  const char* text;
};

// Googletest finds this by argument-dependent lookup and prints the formula for a failing case in
// place of the raw bytes of the struct.
void PrintTo(const NfCase& c, std::ostream* os) {
  *os << E::formula_to_str(c.f);
}

// Holds no state; it carries the NfCase parameter and gives the table a suite of its own.
class DnfTable : public testing::TestWithParam<NfCase> {};

TEST_P(DnfTable, ExactOrder) {
  const NfCase& c = GetParam();
  const E::normal_form r = E::dnf(c.f);
  EXPECT_EQ(nf_to_str(r), c.text);
  // dnf_count counts the same list without building it.
  const auto [count, width] = E::dnf_count(c.f);
  // The count is a double, which holds integers of this size exactly, so comparing with == is
  // sound.
  EXPECT_EQ(count, static_cast<double>(r.size()));
  // The second number is expected to be 1 for each row of the table, whatever the shape of the
  // formula.
  EXPECT_EQ(width, 1.0);
}

// The trailing underscore keeps b_ apart from the builder b, which a constant named b would clash
// with.
const E::formula a_ = b("a"), b_ = b("b"), c_ = b("c"), d_ = b("d"), e_ = b("e");

// A product lists its rows backwards: (a or b) and (c or d) starts with the last pair, [b; d], and
// ends with [a; c]. NestedUnderAnd shows the effect of two products: the inner one yields c e, c
// d, b e, b d, and joining a in front reverses that to a b d, a b e, a c d, a c e. A plain
// disjunction keeps its order. Nothing is simplified, so repeated rows, the contradiction [b; ~ b]
// and ~ true all stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, DnfTable,
    testing::Values(
        NfCase{"Leaf", a_, "[[a]]"}, NfCase{"TrueLeaf", T(), "[[true]]"},
        NfCase{"ProductOfTwoDisjunctions", And(Or(a_, b_), Or(c_, d_)),
               "[[b; d]; [b; c]; [a; d]; [a; c]]"},
        NfCase{"ProductThreeByTwo", And(Or(Or(a_, b_), c_), Or(d_, e_)),
               "[[c; e]; [c; d]; [b; e]; [b; d]; [a; e]; [a; d]]"},
        NfCase{"TrueStays", And(T(), a_), "[[true; a]]"},
        NfCase{"NegatedLiteralStays", Not(a_), "[[~ a]]"},
        NfCase{"NegatedTrueStays", Not(T()), "[[~ true]]"},
        NfCase{"NegAtomStays", neg(E::atom{E::BoolVar{var("a", E::sort::Bool)}}), "[[~ a]]"},
        NfCase{"Disjunction", Or(a_, Or(b_, c_)), "[[a]; [b]; [c]]"},
        NfCase{"ConjunctionKeepsLeftFirst", And(And(a_, b_), Or(c_, d_)), "[[a; b; d]; [a; b; c]]"},
        NfCase{"RepeatsStay", And(Or(a_, a_), a_), "[[a; a]; [a; a]]"},
        NfCase{"Iff", Iff(a_, b_), "[[b; a]; [b; ~ b]; [~ a; a]; [~ a; ~ b]]"},
        NfCase{"Implies", Implies(a_, b_), "[[~ a]; [b]]"},
        NfCase{"NotAnd", Not(And(a_, b_)), "[[~ a]; [~ b]]"},
        NfCase{"NotOr", Not(Or(a_, And(b_, c_))), "[[~ a; ~ c]; [~ a; ~ b]]"},
        NfCase{"NotNot", Not(Not(a_)), "[[a]]"},
        NfCase{"NotImplies", Not(Implies(a_, b_)), "[[a; ~ b]]"},
        NfCase{"NotIff", Not(Iff(a_, b_)), "[[a; ~ b]; [~ a; b]]"},
        NfCase{"NestedUnderAnd", And(a_, And(Or(b_, c_), Or(d_, e_))),
               "[[a; b; d]; [a; b; e]; [a; c; d]; [a; c; e]]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares NfCase with the table above, but here a row is a disjunction and the rows together form
// the conjunction.
class CnfTable : public testing::TestWithParam<NfCase> {};

TEST_P(CnfTable, ExactOrder) {
  EXPECT_EQ(nf_to_str(E::cnf(GetParam().f)), GetParam().text);
}

// The same backward order as in dnf, with the connectives swapped: (a and b) or c gives [b; c]
// before [a; c]. Iff is already a conjunction of two implications, so its rows stay in order, [~
// a; b] and then [~ b; a]. A false inside a disjunction is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, CnfTable,
    testing::Values(NfCase{"Leaf", a_, "[[a]]"},
                    NfCase{"DistributesOr", Or(And(a_, b_), c_), "[[b; c]; [a; c]]"},
                    NfCase{"ProductOfTwoConjunctions", Or(And(a_, b_), And(c_, d_)),
                           "[[b; d]; [b; c]; [a; d]; [a; c]]"},
                    NfCase{"Conjunction", And(a_, Or(b_, c_)), "[[a]; [b; c]]"},
                    NfCase{"Implies", Implies(a_, And(b_, c_)), "[[~ a; c]; [~ a; b]]"},
                    NfCase{"NotAnd", Not(And(a_, b_)), "[[~ a; ~ b]]"},
                    NfCase{"NotOr", Not(Or(a_, b_)), "[[~ a]; [~ b]]"},
                    NfCase{"Iff", Iff(a_, b_), "[[~ a; b]; [~ b; a]]"},
                    NfCase{"FalseStays", Or(F(), a_), "[[false; a]]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DnfCount, CountsWithoutBuilding) {
  // Disjuncts add up over an Or and multiply over an And: (1 + 1) * (1 + 1) = 4.
  EXPECT_EQ(E::dnf_count(And(Or(a_, b_), Or(c_, d_))), (std::pair<double, double>{4.0, 1.0}));
  // Twenty conjoined two-way disjunctions: about a million disjuncts.
  E::formula f = Or(a_, b_);
  // The loop starts at 1 because f already holds the first disjunction. Twenty factors of two give
  // 2^20 = 1048576, which a double holds exactly.
  for (int k = 1; k < 20; ++k) f = And(f, Or(a_, b_));
  EXPECT_EQ(E::dnf_count(f).first, 1048576.0);
}

TEST(NormalForms, LongChains) {
  // Guards joined by conj_list are left-nested chains; long ones keep their
  // order.
  std::vector<E::formula> lits;
  // The bounds differ, x <= 0 to x <= 4999, so a lost or swapped literal shows up in the
  // comparisons below.
  for (int i = 0; i < 5000; ++i) lits.push_back(lit(lesseq(x, ival(i))));
  const E::formula conj = E::conj_list(lits);
  const E::formula disj = E::disj_list(lits);
  // Splitting undoes conj_list: the leaves of the chain are the list again.
  EXPECT_EQ(E::to_conj_list(conj), lits);
  // A conjunction of literals is a single dnf row, and a disjunction of literals a single cnf row.
  // The crossed cases below give one row for each literal instead.
  EXPECT_EQ(E::dnf(conj), E::normal_form{lits});
  EXPECT_EQ(E::cnf(disj), E::normal_form{lits});
  const E::normal_form singles = E::dnf(disj);
  ASSERT_EQ(singles.size(), lits.size());
  EXPECT_EQ(singles.back(), std::vector<E::formula>{lits.back()});
  EXPECT_EQ(E::cnf(conj).size(), lits.size());
  // The product of 5000 ones is 1, while the sum over the disjunction is 5000.
  EXPECT_EQ(E::dnf_count(conj).first, 1.0);
  EXPECT_EQ(E::dnf_count(disj).first, 5000.0);
}

// ---------------------------------------------------------------------------
// Transition-system form

// An atom that the transition-system form keeps as it is.
bool passes_through(const E::atom& a) {
  // LessEq and GreaterEq answer false too, although they may stand in a result unnegated. The
  // question is asked about atoms under a Not, and a negated x <= y is expected to turn into x >=
  // y + 1 rather than keep its Not.
  if (std::holds_alternative<E::Less>(a.v) || std::holds_alternative<E::Greater>(a.v) ||
      std::holds_alternative<E::LessEq>(a.v) || std::holds_alternative<E::GreaterEq>(a.v) ||
      std::holds_alternative<E::LessTid>(a.v))
    return false;
  // Both sides have to be integer terms. An integer against a VarT, as in x = v, does not count,
  // so its negation stays as ~ x = v.
  auto ints = [](const E::term& l, const E::term& r) {
    return std::holds_alternative<E::IntT>(l.v) && std::holds_alternative<E::IntT>(r.v);
  };
  if (const auto* e = std::get_if<E::Eq>(&a.v)) return !ints(e->e->left, e->e->right);
  if (const auto* e = std::get_if<E::InEq>(&a.v)) return !ints(e->d->left, e->d->right);
  return true;
}

// True when f has the transition-system shape: True, False, And, Or,
// positive literals without strict or thread comparisons, and Not only over
// a positive literal of an atom passed through.
bool trs_shaped(const E::formula& f) {
  // Implies and Iff have no handler of their own and fall to the last one, which answers false, so
  // a result that still holds either is rejected at any depth.
  return std::visit(overloaded{
                        [](const E::True&) { return true; },
                        [](const E::False&) { return true; },
                        [](const E::And& x) { return trs_shaped(*x.x) && trs_shaped(*x.y); },
                        [](const E::Or& x) { return trs_shaped(*x.x) && trs_shaped(*x.y); },
                        [](const E::Literal& x) {
                          // A NegAtom gives a null pointer here and so false; a negation may
                          // appear only as a Not.
                          const auto* a = std::get_if<E::Atom>(&x.l->v);
                          return a && !std::holds_alternative<E::Less>(a->a->v) &&
                                 !std::holds_alternative<E::Greater>(a->a->v) &&
                                 !std::holds_alternative<E::LessTid>(a->a->v);
                        },
                        [](const E::Not& x) {
                          // Looks one level down for a literal and then for its positive atom. A
                          // null at either step, as for Not over an And or over a NegAtom, makes
                          // the result false.
                          const auto* l = std::get_if<E::Literal>(&x.f->v);
                          const auto* a = l ? std::get_if<E::Atom>(&l->l->v) : nullptr;
                          return a && passes_through(*a->a);
                        },
                        [](const auto&) { return false; },
                    },
                    f.v);
}

struct TrsCase {
  const char* name;
  E::formula f;
  const char* text;
};

// Prints the formula of a failing case, as the overload for NfCase does.
void PrintTo(const TrsCase& c, std::ostream* os) {
  *os << E::formula_to_str(c.f);
}

class TrsTable : public testing::TestWithParam<TrsCase> {};

// The text alone cannot tell Not over a positive literal from a NegAtom, because both print as ~
// a; the shape check tells them apart.
TEST_P(TrsTable, PrintedResult) {
  const E::formula r = E::to_trs(GetParam().f);
  EXPECT_EQ(str(r), GetParam().text);
  EXPECT_TRUE(trs_shaped(r)) << str(r);
}

// Equality and disequality take terms, so the integers are wrapped once here for the table.
const E::term tx = it(x), ty = it(y);
const E::formula x_lt_y = lit(less(x, y)), y_lt_z = lit(less(y, z));

// Over the integers x < y is the same as x + 1 <= y, so strict bounds become weak ones with 1
// added to the smaller side. A negated bound is turned around, and a negated equality splits into
// the two strict cases. Sums are not folded: x + 2 < -3 gives x + 2 + 1 <= -3. Texts carry no
// parentheses, so the Iff row reads as (x >= y or b) and (x + 1 <= y or not b). Unlike dnf, to_trs
// turns a negated true into false.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrsTable,
    testing::Values(
        TrsCase{"Less", x_lt_y, "x + 1 <= y"}, TrsCase{"NotLess", Not(x_lt_y), "x >= y"},
        TrsCase{"NegAtomLess", neg(less(x, y)), "x >= y"},
        TrsCase{"Greater", lit(greater(x, y)), "x >= y + 1"},
        TrsCase{"NotGreater", Not(lit(greater(x, y))), "x <= y"},
        TrsCase{"LessEq", lit(lesseq(x, y)), "x <= y"},
        TrsCase{"NotLessEq", Not(lit(lesseq(x, y))), "x >= y + 1"},
        TrsCase{"GreaterEq", lit(greatereq(x, y)), "x >= y"},
        TrsCase{"NotGreaterEq", Not(lit(greatereq(x, y))), "x + 1 <= y"},
        TrsCase{"IntEq", lit(eq(tx, ty)), "x = y"},
        TrsCase{"NotIntEq", Not(lit(eq(tx, ty))), "x + 1 <= y \\/ x >= y + 1"},
        TrsCase{"NegAtomIntEq", neg(eq(tx, ty)), "x + 1 <= y \\/ x >= y + 1"},
        TrsCase{"IntDiseq", lit(ineq(tx, ty)), "x + 1 <= y \\/ x >= y + 1"},
        TrsCase{"NotIntDiseq", Not(lit(ineq(tx, ty))), "x = y"},
        TrsCase{"CompoundSides", lit(less(add(x, ival(2)), ival(-3))), "x + 2 + 1 <= -3"},
        TrsCase{"PrimedVariable", lit(less(ivar("x", {}, {}, true), y)), "x' + 1 <= y"},
        TrsCase{"TidLess", lit(E::atom{E::LessTid{ti, tj}}), "i + 1 <= j"},
        TrsCase{"NotTidLess", Not(lit(E::atom{E::LessTid{ti, tj}})), "i >= j"},
        TrsCase{"BoolVar", b("b"), "b"}, TrsCase{"NotBoolVar", Not(b("b")), "~ b"},
        TrsCase{"NegAtomBoolVar", neg(E::atom{E::BoolVar{var("b", E::sort::Bool)}}), "~ b"},
        TrsCase{"NotNegAtomBoolVar", Not(neg(E::atom{E::BoolVar{var("b", E::sort::Bool)}})), "b"},
        TrsCase{"TidEq", lit(eq(tt(ti), tt(tj))), "i = j"},
        TrsCase{"NotTidEq", Not(lit(eq(tt(ti), tt(tj)))), "~ i = j"},
        TrsCase{"TidDiseq", lit(ineq(tt(ti), tt(tj))), "i != j"},
        TrsCase{"IntAgainstVarT", Not(lit(eq(tx, E::term{E::VarT{var("v", E::sort::Unknown)}}))),
                "~ x = v"},
        TrsCase{"NotTrue", Not(T()), "false"}, TrsCase{"NotFalse", Not(F()), "true"},
        TrsCase{"True", T(), "true"}, TrsCase{"NotAnd", Not(And(x_lt_y, b("b"))), "x >= y \\/ ~ b"},
        TrsCase{"NotOr", Not(Or(x_lt_y, b("b"))), "x >= y /\\ ~ b"},
        TrsCase{"NotNot", Not(Not(x_lt_y)), "x + 1 <= y"},
        TrsCase{"Implies", Implies(x_lt_y, y_lt_z), "x >= y \\/ y + 1 <= z"},
        TrsCase{"NotImplies", Not(Implies(x_lt_y, b("b"))), "x + 1 <= y /\\ ~ b"},
        TrsCase{"Iff", Iff(x_lt_y, b("b")), "x >= y \\/ b /\\ x + 1 <= y \\/ ~ b"},
        TrsCase{"NotIff", Not(Iff(x_lt_y, b("b"))), "x + 1 <= y /\\ ~ b \\/ x >= y /\\ b"},
        TrsCase{"ProgramCounter", Not(E::pc_form(3, ti, false)), "~ pc(i)=3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToTrs, Structure) {
  // The negated order of threads compares the thread variables read as
  // integer variables over the same records.
  const E::variable vi = *std::get<E::VarTh>(ti.v).v;
  const E::variable vj = *std::get<E::VarTh>(tj.v).v;
  EXPECT_EQ(E::to_trs(Not(lit(E::atom{E::LessTid{ti, tj}}))),
            lit(greatereq(E::integer{E::VarInt{vi}}, E::integer{E::VarInt{vj}})));
  // The disequality's LessEq disjunct comes first; the constant is added on
  // the right.
  EXPECT_EQ(E::to_trs(lit(ineq(tx, ty))),
            Or(lit(lesseq(add(x, ival(1)), y)), lit(greatereq(x, add(y, ival(1))))));
  // A passed-through atom under a negation is wrapped in Not, never NegAtom.
  EXPECT_EQ(E::to_trs(neg(eq(tt(ti), tt(tj)))), Not(lit(eq(tt(ti), tt(tj)))));
  // The guard's connectives keep their order.
  EXPECT_EQ(E::to_trs(And(b("p"), Or(b("q"), b("r")))), And(b("p"), Or(b("q"), b("r"))));
}

TEST(ToTrs, ThreadOrderOverNonVariableFails) {
  // The lock owner of a cell is a thread but not a variable, so it has no record that could be
  // read as an integer.
  const E::tid owner{E::CellLockId{cvar("c")}};
  // The non-variable thread stands on the right, on the left under a negation, as NoThid, and
  // inside a conjunction, so the error has to come out of nested formulas too.
  const std::vector<E::formula> bad = {
      lit(E::atom{E::LessTid{ti, owner}}),
      Not(lit(E::atom{E::LessTid{owner, ti}})),
      lit(E::atom{E::LessTid{nothid(), ti}}),
      And(b("p"), lit(E::atom{E::LessTid{ti, E::tid{E::ThidArrayRd{avar("a"), tj}}}})),
  };
  for (const E::formula& f : bad) {
    // Googletest allows one capture of stderr at a time, so each round starts its own and ends it
    // with GetCapturedStderr below, on both the failing and the throwing path.
    testing::internal::CaptureStderr();
    try {
      E::to_trs(f);
      // Reached only when to_trs returns normally.
      ADD_FAILURE() << "no exception for " << str(f);
    } catch (const E::Not_implemented& e) {
      EXPECT_EQ(e.arg(), "Tid to int conversion in to_trs");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(ToTrs, GuardThenDnf) {
  // The road of a guard: to_trs, then dnf, each disjunct joined again.
  const E::formula guard = Not(And(lit(eq(tx, ty)), y_lt_z));
  // The guard not (x = y and y < z) becomes a disjunction: x = y splits into x + 1 <= y and x >= y
  // + 1, and y < z turns into y >= z. Each of the three is a dnf row of one literal, which
  // conj_list returns bare.
  std::vector<std::string> joined;
  for (const auto& d : E::dnf(E::to_trs(guard))) joined.push_back(str(E::conj_list(d)));
  EXPECT_EQ(joined, (std::vector<std::string>{"x + 1 <= y", "x >= y + 1", "y >= z"}));
}

// ---------------------------------------------------------------------------
// Clean-up

TEST(Cleanup, OnePassTopDown) {
  const E::formula p = b("p"), q = b("q");
  struct Case {
    E::formula in, out;
  };
  // A neutral side is dropped on the way down, and a node is not looked at again once its children
  // have changed. So (true and true) and p ends as true and p, because the left side becomes true
  // only after its parent was checked. The absorbing cases, p and false or p or true, are left
  // alone.
  const std::vector<Case> cases = {
      {And(p, T()), p},
      {And(T(), p), p},
      {Or(F(), p), p},
      {Or(p, F()), p},
      {And(And(T(), T()), p), And(T(), p)},
      {And(p, F()), And(p, F())},
      {Or(p, T()), Or(p, T())},
      {And(T(), T()), T()},
      {Not(And(p, T())), Not(p)},
      {Implies(Or(F(), p), And(q, T())), Implies(p, q)},
      {Iff(And(T(), p), q), Iff(p, q)},
      {And(And(p, T()), Or(q, F())), And(p, q)},
      {T(), T()},
  };
  for (const Case& c : cases) EXPECT_EQ(E::cleanup(c.in), c.out) << str(c.in);
}

TEST(CleanupDup, KeepsFirstOccurrence) {
  // The second formula is called bb because a local b would hide the builder b that the next one
  // uses.
  const E::formula a = b("a"), bb = b("b"), c = b("c");
  // A conjunct seen earlier is dropped, also across list entries. After a and b, the entry b and c
  // keeps only c, and the last entry a has nothing left and becomes true, so the list keeps its
  // length.
  EXPECT_EQ(E::cleanup_dup({And(a, bb), And(bb, c), a}),
            (std::vector<E::formula>{And(a, bb), c, T()}));
  EXPECT_EQ(E::cleanup_dup({And(a, a)}), (std::vector<E::formula>{a}));
  EXPECT_EQ(E::cleanup_dup({}), (std::vector<E::formula>{}));
  // Only conjunctions are split: a disjunction is one conjunct.
  EXPECT_EQ(E::cleanup_dup({Or(a, bb), And(Or(a, bb), And(c, a))}),
            (std::vector<E::formula>{Or(a, bb), And(c, a)}));
  // The order and nesting of conjuncts do not matter: c and (b and a) repeats the first entry
  // entirely and turns into true. The two plain trues stay, which makes three.
  EXPECT_EQ(list_to_str(E::cleanup_dup({And(And(a, bb), c), And(c, And(bb, a)), T(), T()})),
            "[a /\\ b /\\ c; true; true; true]");
}

// ---------------------------------------------------------------------------
// Formula information

TEST(NewFormulaInfo, Fields) {
  // This k is a thread variable. It serves both as the parameter of x and as a side of the
  // comparison, two places that priming treats differently.
  const E::tid k = th("k");
  const E::formula f = And(lit(eq(it(ivar("x", std::string("p"), k, true)), it(add(y, ival(1))))),
                           lit(E::atom{E::LessTid{k, tj}}));
  const E::formula_info info = E::new_formula_info(f);
  EXPECT_EQ(info.formula, f);
  EXPECT_EQ(info.primed_formula, E::prime(f));
  // The x that was already primed keeps its single prime, and its parameter k gets none, while the
  // k and j of the comparison are primed.
  EXPECT_EQ(str(info.primed_formula), "p::x(k)' = y' + 1 /\\ k' < j'");
  // Each thread is listed once, though k occurs twice in the formula.
  EXPECT_EQ(info.voc, (std::vector<E::tid>{tj, k}));
  std::vector<std::string> vars;
  for (const E::variable& v : info.vars) vars.push_back(E::variable_to_str(v));
  // The variables are listed without primes, although x is primed in the formula, and the thread
  // variables are among them.
  EXPECT_EQ(vars, (std::vector<std::string>{"j", "k", "p::x(k)", "y"}));
  EXPECT_EQ(E::new_formula_info(T()).vars, std::vector<E::variable>{});
}

// ---------------------------------------------------------------------------
// Required sorts

std::string sorts_str(const E::formula& f) {
  // Keeps the order in which required_sorts yields the sorts; no sorts give an empty string.
  std::string r;
  for (E::sort s : E::required_sorts(f)) r += (r.empty() ? "" : " ") + E::sort_to_str(s);
  return r;
}

TEST(RequiredSorts, Table) {
  const E::cell c = cvar("c");
  const E::mem heap = E::heap;
  const E::addr a = advar("a");
  struct Case {
    E::formula f;
    const char* sorts;
  };
  // An integer equality asks only for int, while the ordering x < y also asks for bool.
  // Program-counter atoms ask for nothing, not even tid for their thread. An array update takes
  // the sort of its stored value: an integer term gives int, a formula bool. Nested parts count as
  // well, so the data of a built cell brings in elem, tid, addr and cell.
  const std::vector<Case> cases = {
      {lit(eq(tx, ty)), "int"},
      {x_lt_y, "bool int"},
      {E::pc_form(3, ti, true), ""},
      {E::pcupd_form(3, ti), ""},
      {lit(E::atom{E::PCRange{1, 2, ti, false}}), ""},
      {T(), ""},
      {b("b"), "bool"},
      {lit(eq(E::term{E::VarT{var("u", E::sort::Bool)}},
              E::term{E::VarT{var("v", E::sort::Bool)}})),
       "bool"},
      {E::eq_addr(E::addr{E::Next{c}}, E::addr{E::Null{}}), "addr cell"},
      {E::eq_cell(E::cell{E::CellAt{heap, a}}, c), "addr cell mem"},
      {lit(eq(it(E::integer{E::IntArrayRd{avar("arr"), ti}}), it(ival(1)))), "tid int array"},
      {E::eq_array(avar("arr"), E::arrays{E::ArrayUp{avar("arr"), ti, ex(it(ival(1)))}}),
       "tid int array"},
      {E::eq_array(avar("arr"), E::arrays{E::ArrayUp{avar("arr"), ti, ex(b("q"))}}),
       "tid bool array"},
      {E::in_form(a, E::set{E::VarSet{var("s", E::sort::Set)}}), "set addr bool"},
      {lit(E::atom{E::LessTid{ti, tj}}), "tid bool"},
      {Implies(Not(b("b")), lit(lesseq(E::integer{E::IntSetMin{E::setint{E::EmptySetInt{}}}}, x))),
       "setInt bool int"},
      {lit(E::atom{E::BoolArrayRd{avar("flags", E::sort::Bool), ti}}), "tid bool array"},
      {E::eq_elem(E::elem{E::CellData{E::cell{E::MkCell{evar("e"), a, nothid()}}}},
                  E::elem{E::LowestElem{}}),
       "elem tid addr cell"},
  };
  // The comparison is on text, so it pins the order of the sorts as well as which ones appear.
  for (const Case& k : cases) EXPECT_EQ(sorts_str(k.f), k.sorts) << str(k.f);
}

}  // namespace
