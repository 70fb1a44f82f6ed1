/*
 * Checks the operations on position formulas: printing, priming, collecting predicates, threads
 * and positions, expanding ranges, producing clauses, and abstracting general formulas into
 * position formulas. Small builders make values on both sides, P for position formulas and E,
 * helped by fx, for general ones. Most tests then compare either whole values or the exact printed
 * text. Formulas on the general side pass through keep_locations, whose result can go on to cnf,
 * voc and pos, as one test does end to end. The last test repeats the main operations on values
 * nested thousands of levels deep.
 */
#include "theories/pos_expression.hpp"

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formula/expression_fixtures.hpp"

namespace PosExpression {
// Failures show the concrete text.
void PrintTo(const expression& e, std::ostream* os) {
  *os << expr_to_str(e);
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of the types they print. Moved into the unnamed namespace below, they would no longer
// be picked up.
void PrintTo(const tid& t, std::ostream* os) {
  *os << tid_to_str(t);
}
}  // namespace PosExpression

namespace {

namespace P = PosExpression;
namespace E = Expression;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---------------------------------------------------------------------------
// Builders of position values

P::variable pv(const std::string& id, bool primed = false,
               const std::optional<P::tid>& th = std::nullopt,
               const std::optional<std::string>& proc = std::nullopt) {
  // An absent procedure and an empty one are different values: without a procedure x prints as x,
  // with an empty one as ::x. The same goes for the thread parameter, where nullopt is no
  // parameter and nothid is a parameter printed as (#).
  return P::variable{id, primed, th, proc};
}
P::tid pth(const std::string& name) {
  // The name is stored as given, even when it is a numeral. Numerals such as 2 or 0x10 are told
  // apart when the thread is printed, so pth("007") and pth("7") are different values that can
  // print alike.
  return P::tid{P::VarTh{pv(name)}};
}
P::tid plock(const std::string& name) {
  return P::tid{P::CellLockId{pv(name)}};
}
const P::tid nothid{P::NoThid{}};

P::expression tru() {
  return P::expression{P::True{}};
}
P::expression fls() {
  return P::expression{P::False{}};
}
P::expression pred(const std::string& n) {
  return P::expression{P::Pred{n}};
}
P::expression pc(int p, const std::optional<P::tid>& th = std::nullopt, bool primed = false) {
  // Leaving out th gives an atom without a thread, printed as pc=3. Passing nothid gives an atom
  // with a thread, printed with (#).
  return P::expression{P::PC{p, th, primed}};
}
P::expression range(int lo, int hi, const std::optional<P::tid>& th = std::nullopt,
                    bool primed = false) {
  // Both bounds are inclusive, and lo may exceed hi: range(5, 2) is a legal value that holds no
  // position.
  return P::expression{P::PCRange{lo, hi, th, primed}};
}
P::expression upd(int p, const P::tid& th) {
  // The thread is required here and there is no primed flag, because the printed form pc' =
  // pc{k<-4} has a fixed prime.
  return P::expression{P::PCUpdate{p, th}};
}
P::expression teq(const P::tid& x, const P::tid& y) {
  return P::expression{P::TidEq{x, y}};
}
P::expression tineq(const P::tid& x, const P::tid& y) {
  return P::expression{P::TidInEq{x, y}};
}
P::expression and_(const P::expression& a, const P::expression& b) {
  return P::expression{P::And{a, b}};
}
P::expression or_(const P::expression& a, const P::expression& b) {
  return P::expression{P::Or{a, b}};
}
P::expression not_(const P::expression& a) {
  return P::expression{P::Not{a}};
}
P::expression imp(const P::expression& a, const P::expression& b) {
  return P::expression{P::Implies{a, b}};
}
P::expression iff(const P::expression& a, const P::expression& b) {
  return P::expression{P::Iff{a, b}};
}

// Four predicates with different names, so that a swapped, lost or repeated operand shows up in
// the expected texts.
const P::expression a = pred("a"), b = pred("b"), c = pred("c"), d = pred("d");

// ---------------------------------------------------------------------------
// Concrete text

struct TextCase {
  P::expression e;
  // Holds the result of expr_to_str in the first table and the clause list of cnf, as written by
  // clauses_to_str, in the table of the clause tests.
  std::string text;
};

// The prime of a pc or range atom is carried over to its thread in the text: pc(3, k, true) stores
// an unprimed k but prints pc'(k')=3. A numeric thread goes in square brackets, gets no prime and
// is printed as a number, so 007 comes out as 7. Updates differ: the thread is written bare, as in
// pc{2<-4}, and keeps just the prime it already has.
TEST(PosExpressionText, ExactTexts) {
  const P::tid k = pth("k");
  const std::vector<TextCase> cases = {
      {tru(), "true"},
      {fls(), "false"},
      {pred("pred7"), "pred7"},
      {teq(k, nothid), "k = #"},
      {tineq(k, plock("c")), "k != c.lockid"},
      {pc(3), "pc=3"},
      {pc(3, std::nullopt, true), "pc'=3"},
      {pc(3, k), "pc(k)=3"},
      {pc(3, k, true), "pc'(k')=3"},
      {pc(-1, nothid), "pc(#)=-1"},
      {pc(5, pth("2"), true), "pc'[2]=5"},
      {pc(5, pth("007")), "pc[7]=5"},
      {pc(2, plock("c")), "pc(c.lockid)=2"},
      {pc(2, plock("c"), true), "pc'(c'.lockid)=2"},
      {pc(1, P::tid{P::VarTh{pv("k", false, pth("j"), "main")}}), "pc(main::k(j))=1"},
      {upd(4, k), "pc' = pc{k<-4}"},
      {upd(4, pth("2")), "pc' = pc{2<-4}"},
      {upd(4, P::tid{P::VarTh{pv("k", true)}}), "pc' = pc{k'<-4}"},
      {range(2, 4, k), "2 <= pc(k) <=4"},
      {range(2, 4, k, true), "2 <= pc'(k') <=4"},
      {range(1, 3), "1 <= pc <=3"},
      {range(1, 3, pth("3"), true), "1 <= pc'[3] <=3"},
      {and_(a, b), "(a /\\ b)"},
      {or_(a, b), "(a \\/ b)"},
      {imp(a, b), "(a -> b)"},
      {iff(a, b), "(a <-> b)"},
      {not_(a), "(~ a)"},
      {and_(or_(a, b), not_(imp(c, tru()))), "((a \\/ b) /\\ (~ (c -> true)))"},
  };
  // EXPECT_EQ does not stop the test, so one wrong text does not hide the results of the later
  // rows.
  for (const auto& tc : cases) EXPECT_EQ(P::expr_to_str(tc.e), tc.text);
}

TEST(PosExpressionText, VariablesAndThreads) {
  EXPECT_EQ(P::loc_var_option("x", std::nullopt), "x");
  EXPECT_EQ(P::loc_var_option("x", ""), "::x");
  EXPECT_EQ(P::loc_var_option("x", "main"), "main::x");

  EXPECT_EQ(P::variable_to_str(pv("x")), "x");
  EXPECT_EQ(P::variable_to_str(pv("x", false, std::nullopt, "")), "::x");
  // The prime of a variable comes after its parameter, not after its name.
  EXPECT_EQ(P::variable_to_str(pv("x", true, pth("k"), "main")), "main::x(k)'");
  EXPECT_EQ(P::variable_to_str(pv("x", false, nothid)), "x(#)");
  EXPECT_EQ(P::variable_to_str(pv("x", false, plock("c"))), "x(c.lockid)");
  // A numeric thread parameter shows its value only, primed or not.
  EXPECT_EQ(P::variable_to_str(pv("x", false, P::tid{P::VarTh{pv("2", true)}})), "x[2]");

  EXPECT_EQ(P::tid_to_str(nothid), "#");
  EXPECT_EQ(P::tid_to_str(pth("k")), "k");
  // With a lock owner the prime belongs to the cell variable, so it stands before .lockid and not
  // at the end.
  EXPECT_EQ(P::tid_to_str(P::tid{P::CellLockId{pv("c", true, std::nullopt, "p")}}), "p::c'.lockid");

  EXPECT_EQ(P::param_tido_str(nothid), "(#)");
  EXPECT_EQ(P::param_tido_str(pth("k")), "(k)");
  // Hexadecimal numerals are recognised too, and the value is shown in decimal.
  EXPECT_EQ(P::param_tido_str(pth("0x10")), "[16]");
  EXPECT_EQ(P::param_tido_str(plock("c")), "(c.lockid)");
  // No thread prints as nothing at all, in contrast to nothid, which prints as (#).
  EXPECT_EQ(P::th_option_to_str(std::nullopt), "");
  EXPECT_EQ(P::th_option_to_str(pth("k")), "(k)");
}

TEST(PosExpressionPriming, SetsTheFlagOfTheThreadVariableOnly) {
  const P::variable v = pv("k", false, pth("j"));
  const P::variable pr = P::prime_variable(true, v);
  EXPECT_TRUE(pr.primed);
  EXPECT_EQ(pr.th, v.th);  // the parameter is not primed
  // The flag is set to the argument and not toggled or merely added: passing false clears a prime
  // that was there.
  EXPECT_FALSE(P::prime_variable(false, pr).primed);

  // NoThid has no variable to carry a prime, so it comes back unchanged.
  EXPECT_EQ(P::priming_tid(true, nothid), nothid);
  EXPECT_EQ(P::priming_tid(true, pth("k")), P::tid{P::VarTh{pv("k", true)}});
  EXPECT_EQ(P::priming_tid(true, plock("c")), P::tid{P::CellLockId{pv("c", true)}});
  EXPECT_EQ(P::priming_option_tid(true, std::nullopt), std::nullopt);
  EXPECT_EQ(P::priming_option_tid(false, P::tid{P::VarTh{pv("k", true)}}), pth("k"));
}

// ---------------------------------------------------------------------------
// Lists and collections

TEST(PosExpressionLists, LaterElementsBecomeLeftOperands) {
  // The empty lists give the neutral element of each connective. It is not added to lists that
  // have elements: one element comes back bare, with no true or false beside it.
  EXPECT_EQ(P::conj_list({}), tru());
  EXPECT_EQ(P::disj_list({}), fls());
  EXPECT_EQ(P::conj_list({a}), a);
  EXPECT_EQ(P::disj_list({a}), a);
  EXPECT_EQ(P::conj_list({a, b, c}), and_(c, and_(b, a)));
  EXPECT_EQ(P::disj_list({a, b, c}), or_(c, or_(b, a)));
  EXPECT_EQ(P::expr_to_str(P::conj_list({a, b, c})), "(c /\\ (b /\\ a))");
}

TEST(PosExpressionCollections, PredicatesThreadsAndPositions) {
  const P::tid k = pth("k"), j = pth("j");
  // Uses the five connectives and the atoms that carry a name, a thread or a position, so a
  // collector that skips a branch loses an expected entry.
  const P::expression e =
      and_(or_(pred("q"), not_(pred("p10"))),
           imp(iff(pred("p2"), teq(j, plock("c"))),
               and_(tineq(k, nothid), and_(pc(7, k, true), and_(upd(3, j), range(2, 4, k))))));
  // Names are sorted as strings, not by their numbers, which is why p10 comes before p2.
  EXPECT_EQ(P::all_preds(e), (std::vector<std::string>{"p10", "p2", "q"}));
  // Structural order: NoThid first, then thread variables by name, then lock owners.
  EXPECT_EQ(P::voc(e), (std::vector<P::tid>{nothid, j, k, plock("c")}));
  // A range adds its inner positions as well as its bounds. Position 3 comes from both upd(3, j)
  // and range(2, 4, k) but is listed once, and the result is in ascending order.
  EXPECT_EQ(P::pos(e), (std::vector<int>{2, 3, 4, 7}));

  // The thread of a primed atom is taken as written; an atom without thread adds none.
  EXPECT_EQ(P::voc(and_(pc(1, k, true), pc(2))), (std::vector<P::tid>{k}));
  EXPECT_EQ(P::all_preds(and_(pred("x"), pred("x"))), (std::vector<std::string>{"x"}));
  EXPECT_EQ(P::pos(range(5, 2, k)), (std::vector<int>{}));
  EXPECT_EQ(P::pos(and_(pc(3), range(2, 4))), (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(P::voc(and_(tru(), pred("x"))).empty());
}

// ---------------------------------------------------------------------------
// Range expansion

TEST(PosExpressionExpand, RangesBecomeLeftNestedDisjunctions) {
  const P::tid k = pth("k");
  // The nesting leans left, unlike that of disj_list: positions are added from low to high, each
  // as a new right operand. The thread and the primed flag of the range are copied to each pc
  // atom.
  EXPECT_EQ(P::expand_pc_range(range(2, 4, k)), or_(or_(pc(2, k), pc(3, k)), pc(4, k)));
  EXPECT_EQ(P::expand_pc_range(range(2, 3, k, true)), or_(pc(2, k, true), pc(3, k, true)));
  EXPECT_EQ(P::expand_pc_range(range(1, 2)), or_(pc(1), pc(2)));
  // A range of one position is that position.
  EXPECT_EQ(P::expand_pc_range(range(4, 4, k)), pc(4, k));
  // An empty range holds no position.
  EXPECT_EQ(P::expand_pc_range(range(5, 2, k)), fls());
  // The upper bound is the largest int. A loop that steps its counter beyond hi before testing it
  // would overflow here, which is undefined behaviour for int.
  EXPECT_EQ(P::expand_pc_range(range(INT_MAX - 1, INT_MAX, k)),
            or_(pc(INT_MAX - 1, k), pc(INT_MAX, k)));
}

TEST(PosExpressionExpand, ConnectivesAreRebuiltAndOtherAtomsStay) {
  const P::tid k = pth("k");
  const P::expression atoms = and_(pred("p"), and_(teq(k, nothid), and_(pc(1, k), upd(2, k))));
  EXPECT_EQ(P::expand_pc_range(atoms), atoms);
  // Puts ranges below each of the connectives. The one-position range(3, 3) becomes pc(3) and the
  // empty range(2, 1) becomes false in place, and the surrounding formula is not simplified
  // because of it.
  EXPECT_EQ(P::expand_pc_range(
                iff(not_(range(1, 2, k)), imp(or_(range(3, 3), tru()), and_(range(2, 1), fls())))),
            iff(not_(or_(pc(1, k), pc(2, k))), imp(or_(pc(3), tru()), and_(fls(), fls()))));
}

// ---------------------------------------------------------------------------
// Clause form

std::string clauses_to_str(const P::clause_list& cs) {
  // Writes each clause in brackets with its literals in stored order, so the tests pin down the
  // order of clauses and literals as well as their content.
  std::string out;
  for (const auto& cl : cs) {
    // Each clause adds at least a pair of brackets, so out is empty just before the first one, and
    // no separator is written there.
    if (!out.empty()) out += " ";
    out += "[";
    for (std::size_t i = 0; i < cl.size(); ++i) {
      if (i > 0) out += ", ";
      out += P::expr_to_str(cl[i]);
    }
    out += "]";
  }
  return out;
}

TEST(PosExpressionCnf, ExactClauses) {
  const P::tid k = pth("k");
  const std::vector<TextCase> cases = {
      {tru(), "[true]"},
      {fls(), "[false]"},
      {not_(fls()), "[(~ false)]"},
      {a, "[a]"},
      {pc(1, k), "[pc(k)=1]"},
      {not_(range(2, 4, k)), "[(~ 2 <= pc(k) <=4)]"},
      {not_(teq(k, nothid)), "[(~ k = #)]"},
      {not_(not_(a)), "[a]"},
      {and_(a, and_(b, c)), "[a] [b] [c]"},
      {or_(and_(a, b), c), "[b, c] [a, c]"},
      {or_(a, and_(b, c)), "[a, c] [a, b]"},
      {or_(and_(a, b), and_(c, d)), "[b, d] [b, c] [a, d] [a, c]"},
      {imp(a, b), "[(~ a), b]"},
      {iff(a, b), "[(~ a), b] [(~ b), a]"},
      {not_(and_(a, b)), "[(~ a), (~ b)]"},
      {not_(or_(a, b)), "[(~ a)] [(~ b)]"},
      {not_(imp(a, b)), "[a] [(~ b)]"},
      {not_(iff(a, b)), "[(~ b), b] [(~ b), (~ a)] [a, b] [a, (~ a)]"},
      // Nothing is simplified away.
      {or_(a, a), "[a, a]"},
      {or_(tru(), not_(tru())), "[true, (~ true)]"},
      {and_(fls(), a), "[false] [a]"},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(clauses_to_str(P::cnf(tc.e)), tc.text) << P::expr_to_str(tc.e);
}

TEST(PosExpressionCnf, LiteralsAreTheOriginalValues) {
  // Compares values rather than text: the thread inside the literal must still be the unprimed k,
  // which the printed form pc'(k')=2 would not reveal.
  const P::expression n = not_(pc(2, pth("k"), true));
  const P::clause_list cs = P::cnf(and_(n, upd(3, nothid)));
  // ASSERT and not EXPECT, because the next lines index into cs and must not run with fewer
  // clauses.
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0], P::clause{n});
  EXPECT_EQ(cs[1], P::clause{upd(3, nothid)});
}

// ---------------------------------------------------------------------------
// Abstraction of general formulas

E::formula gand(const E::formula& f, const E::formula& g) {
  return E::formula{E::And{f, g}};
}
E::formula gor(const E::formula& f, const E::formula& g) {
  return E::formula{E::Or{f, g}};
}
E::formula gnot(const E::formula& f) {
  return E::formula{E::Not{f}};
}
E::formula gimp(const E::formula& f, const E::formula& g) {
  return E::formula{E::Implies{f, g}};
}
E::formula giff(const E::formula& f, const E::formula& g) {
  return E::formula{E::Iff{f, g}};
}
E::atom ineq(const E::term& x, const E::term& y) {
  // A disequality is an atom of its own, not a negated equality, so the tests can put either one
  // under a positive or a negated literal.
  return E::atom{E::InEq{E::diseq{x, y}}};
}

// x = n over integers.
E::atom int_eq(const std::string& x, int n) {
  return fx::eq(fx::it(fx::ivar(x)), fx::it(fx::ival(n)));
}

struct Abstracted {
  // The abstracted formula in printed form, where the new propositions appear as pred0, pred1 and
  // so on.
  std::string text;
  // The propositions introduced by the call, in the order of their numbers.
  std::vector<std::string> names;
};

// keep_locations of f, checking that it prints nothing.
Abstracted abstract(const E::formula& f) {
  // GoogleTest allows one stderr capture at a time, so the capture has to be ended here before the
  // next call starts another. The check is an EXPECT because the ASSERT macros can be used only in
  // functions that return void.
  CaptureStderr();
  auto [e, names] = P::keep_locations(f);
  EXPECT_EQ(GetCapturedStderr(), "");
  return {P::expr_to_str(e), names};
}

using Names = std::vector<std::string>;

TEST(PosExpressionKeepLocations, ConnectivesAndConversionOrder) {
  const E::formula p = fx::lit(int_eq("x", 1));
  const E::formula q = fx::lit(int_eq("y", 2));
  // The second operand is converted first.
  Abstracted r = abstract(gand(p, q));
  // q is reached first and takes pred0, leaving pred1 for p, so the numbers run from right to left
  // in the text.
  EXPECT_EQ(r.text, "(pred1 /\\ pred0)");
  EXPECT_EQ(r.names, (Names{"pred0", "pred1"}));
  EXPECT_EQ(abstract(gor(p, q)).text, "(pred1 \\/ pred0)");
  EXPECT_EQ(abstract(gimp(p, q)).text, "(pred1 -> pred0)");
  // Iff(a, b) is And(Implies(a, b), Implies(b, a)), a named first.
  r = abstract(giff(p, q));
  // The second conjunct, q -> p, is converted first, and within it p comes before q. So p gets
  // pred0 and q gets pred1, and the first conjunct reuses both names.
  EXPECT_EQ(r.text, "((pred0 -> pred1) /\\ (pred1 -> pred0))");
  EXPECT_EQ(r.names, (Names{"pred0", "pred1"}));
  EXPECT_EQ(abstract(gnot(gand(E::formula{E::True{}}, E::formula{E::False{}}))).text,
            "(~ (true /\\ false))");
  // Each call starts its own numbering.
  EXPECT_EQ(abstract(p).text, "pred0");
  // The constants true and false are carried over as they are and use up no name.
  EXPECT_EQ(abstract(E::formula{E::True{}}).names, Names{});
}

TEST(PosExpressionKeepLocations, EqualLiteralsShareANameNegationsDoNot) {
  const E::atom x1 = int_eq("x", 1);
  const Abstracted r =
      abstract(gand(fx::lit(x1), gand(fx::neg(x1), gor(fx::lit(x1), fx::lit(int_eq("x", 1))))));
  // Conversion runs from the right: both literals in the Or are x = 1 and share pred0, although
  // one was built by a separate call. The negated literal gets its own pred1, and the leftmost x =
  // 1 finds pred0 again. The sign is thus part of what identifies a literal.
  EXPECT_EQ(r.text, "(pred0 /\\ (pred1 /\\ (pred0 \\/ pred0)))");
  EXPECT_EQ(r.names, (Names{"pred0", "pred1"}));
}

TEST(PosExpressionKeepLocations, ThreadEqualitiesStay) {
  const E::term k = fx::tt(fx::th("k")), j = fx::tt(fx::th("j"));
  EXPECT_EQ(abstract(fx::lit(fx::eq(k, j))).text, "k = j");
  EXPECT_EQ(abstract(fx::lit(ineq(k, j))).text, "k != j");
  // A negated literal over two threads is turned into the opposite atom, with no Not around it.
  // The thread terms therefore stay visible to voc.
  EXPECT_EQ(abstract(fx::neg(fx::eq(k, j))).text, "k != j");
  EXPECT_EQ(abstract(fx::neg(ineq(k, j))).text, "k = j");
  EXPECT_EQ(abstract(fx::lit(fx::eq(fx::tt(fx::nothid()), fx::tt(fx::num(2))))).text, "# = 2");
  // Only equalities of two thread terms stay.
  const Abstracted r = abstract(
      gand(fx::lit(fx::eq(k, fx::it(fx::ival(1)))), fx::lit(ineq(fx::at(fx::advar("a")), k))));
  // One thread term is not enough: k = 1 compares a thread with an integer, and the other literal
  // an address with a thread, so each is replaced by a proposition.
  EXPECT_EQ(r.text, "(pred1 /\\ pred0)");
  EXPECT_EQ(r.names.size(), 2u);
}

TEST(PosExpressionKeepLocations, ProgramCounterAtomsStayUnlessNegated) {
  const E::tid k = fx::th("k");
  EXPECT_EQ(abstract(E::pc_form(3, k, true)).text, "pc'(k')=3");
  EXPECT_EQ(abstract(E::pc_form(3, std::nullopt, false)).text, "pc=3");
  EXPECT_EQ(abstract(E::pcupd_form(4, k)).text, "pc' = pc{k<-4}");
  EXPECT_EQ(abstract(fx::lit(E::atom{E::PCRange{1, 5, fx::num(2), false}})).text, "1 <= pc[2] <=5");
  // The negation here is part of the literal, and such literals are replaced whole, so their
  // positions are lost. The three get different names, numbered from the right: the range is
  // pred0, the update pred1 and the pc atom pred2.
  const Abstracted r = abstract(gand(
      fx::neg(E::atom{E::PC{3, k, false}}),
      gand(fx::neg(E::atom{E::PCUpdate{4, k}}), fx::neg(E::atom{E::PCRange{1, 5, k, false}}))));
  EXPECT_EQ(r.text, "(pred2 /\\ (pred1 /\\ pred0))");
  // Under a Not connective the atom itself stays.
  EXPECT_EQ(abstract(gnot(E::pc_form(3, k, false))).text, "(~ pc(k)=3)");
}

TEST(PosExpressionKeepLocations, VariablesDropSortAndKindAndKeepTheRest) {
  const E::variable v =
      fx::var("k", E::sort::Thid, true, fx::th("j"), std::string(""), E::kind::Ghost);
  const P::tid t = P::conv_th(E::tid{E::VarTh{v}});
  // The prime, the parameter and the procedure survive, including the empty procedure name, which
  // must not be turned into no procedure.
  EXPECT_EQ(t, P::tid{P::VarTh{pv("k", true, pth("j"), "")}});
  EXPECT_EQ(P::tid_to_str(t), "::k(j)'");
  EXPECT_EQ(P::conv_th(fx::nothid()), nothid);
  EXPECT_EQ(P::conv_variable(fx::var("x", E::sort::Int)), pv("x"));
  EXPECT_EQ(P::conv_variable(fx::var("x", E::sort::Int, false, fx::nothid(), "main")),
            pv("x", false, nothid, "main"));
}

TEST(PosExpressionKeepLocations, LockOwnersAndArrayReadsBecomeFreshThreads) {
  const E::cell c = fx::cvar("c");
  const E::tid owner{E::CellLockId{c}};
  const E::tid read{E::ThidArrayRd{fx::avar("a"), fx::th("k")}};
  // The expected names are built from the numbers that the term pool gives these terms. Asking for
  // a number here does not disturb the later calls, since the same term is given the same number
  // again. The numbers themselves are not fixed, so they must not be written into the expected
  // texts.
  const int n_owner = E::tag(E::TermPool, fx::tt(owner));
  const int n_read = E::tag(E::TermPool, fx::tt(read));
  const std::string owner_name = "abs_cell_lock_" + std::to_string(n_owner);
  const std::string read_name = "abs_tid_array_" + std::to_string(n_read);

  EXPECT_EQ(P::build_fresh_lockid_var(c), pv(owner_name));
  EXPECT_EQ(P::build_fresh_tid_array_var(fx::avar("a"), fx::th("k")), pv(read_name));
  // The result is a plain unprimed thread variable, with no parameter or procedure. It is no
  // longer a CellLockId, so the position formula does not refer to the cell.
  EXPECT_EQ(P::conv_th(owner), pth(owner_name));
  EXPECT_EQ(P::conv_th(read), pth(read_name));

  const E::term k = fx::tt(fx::th("k"));
  // The lock owner is still a thread term, so the equality stays an equality, now over the new
  // variable.
  EXPECT_EQ(abstract(fx::lit(fx::eq(fx::tt(owner), k))).text, owner_name + " = k");
  // The same owner in a later call, and inside a thread parameter.
  EXPECT_EQ(abstract(gand(fx::lit(ineq(k, fx::tt(owner))),
                          E::pc_form(2, E::tid{E::VarTh{fx::var("t", E::sort::Thid, false, read)}},
                                     false)))
                .text,
            "(k != " + owner_name + " /\\ pc(t(" + read_name + "))=2)");
  // A different owner gets another number.
  const int n_other = E::tag(E::TermPool, fx::tt(E::tid{E::CellLockId{fx::cvar("d")}}));
  // Two owners that shared a number would merge into one thread variable, and the abstraction
  // would then treat different threads as equal.
  EXPECT_NE(n_other, n_owner);
  EXPECT_EQ(P::build_fresh_lockid_var(fx::cvar("d")).id,
            "abs_cell_lock_" + std::to_string(n_other));
}

// Every atom of the general language that is not a program-counter atom or a
// (dis)equality of two thread terms.
std::vector<E::atom> opaque_atoms() {
  using namespace fx;
  // The atoms must differ from one another, because the test below expects two names for each
  // entry. Reusing the same operands is fine as long as the atom kind differs, as with the
  // equality and disequality of i and j. LessTid is listed although it compares two threads, since
  // only equality and disequality are kept.
  const E::mem m = mvar("m");
  const E::addr x = advar("x"), y = advar("y");
  const E::path p = pvar("p");
  const E::integer i = ivar("i"), j = ivar("j");
  const E::elem e = evar("e");
  const E::tid k = th("k");
  return {
      E::atom{E::Append{p, p, pvar("r")}},
      E::atom{E::Reach{m, x, y, p}},
      E::atom{E::OrderList{m, x, y}},
      E::atom{E::In{x, svar("s")}},
      E::atom{E::SubsetEq{svar("s"), svar("t")}},
      E::atom{E::InTh{k, stvar("s")}},
      E::atom{E::SubsetEqTh{stvar("s"), stvar("t")}},
      E::atom{E::InInt{i, sivar("s")}},
      E::atom{E::SubsetEqInt{sivar("s"), sivar("t")}},
      E::atom{E::InElem{e, sevar("s")}},
      E::atom{E::SubsetEqElem{sevar("s"), sevar("t")}},
      E::atom{E::Less{i, j}},
      E::atom{E::Greater{i, j}},
      E::atom{E::LessEq{i, j}},
      E::atom{E::GreaterEq{i, j}},
      E::atom{E::LessTid{k, th("l")}},
      E::atom{E::LessElem{e, evar("f")}},
      E::atom{E::GreaterElem{e, evar("f")}},
      fx::eq(it(i), it(j)),
      fx::eq(at(x), at(y)),
      fx::eq(ct(cvar("c")), ct(cvar("d"))),
      ineq(it(i), it(j)),
      ineq(et(e), et(evar("f"))),
      E::atom{E::BoolVar{var("b", E::sort::Bool)}},
      E::atom{E::BoolArrayRd{avar("ba"), k}},
  };
}

TEST(PosExpressionKeepLocations, EveryOtherLiteralBecomesAProposition) {
  const auto atoms = opaque_atoms();
  for (const auto& at : atoms) {
    // Both signs give pred0 here because each call to abstract numbers from the start and sees one
    // literal.
    for (const E::formula& f : {fx::lit(at), fx::neg(at)}) {
      const Abstracted r = abstract(f);
      EXPECT_EQ(r.text, "pred0") << E::formula_to_str(f);
      EXPECT_EQ(r.names, Names{"pred0"});
    }
  }
  // All of them at once, each positive and negated: one name each, no more.
  E::formula all{E::True{}};
  for (const auto& at : atoms) all = gand(gand(fx::lit(at), fx::neg(at)), all);
  // Doubles the whole formula, so that each literal occurs at least twice. The count below must
  // not change because of it.
  all = gand(all, all);
  auto [e, names] = P::keep_locations(all);
  EXPECT_EQ(names.size(), 2 * atoms.size());
  // Checks the formula as well as the list: each reported name must really occur in it, and there
  // are no others.
  EXPECT_EQ(P::all_preds(e).size(), 2 * atoms.size());
}

TEST(PosExpressionKeepLocations, AbstractionFeedsTheClauseForm) {
  const E::tid k = fx::th("k");
  const E::formula f = gimp(gand(E::pc_form(2, k, false), fx::lit(int_eq("x", 0))),
                            gor(E::pc_form(3, k, true), fx::neg(int_eq("x", 0))));
  const auto [e, names] = P::keep_locations(f);
  // The right side is converted first, so the negated x = 0 gets pred0 and the positive one gets
  // pred1. The two are unrelated propositions from here on, although the literals they replace are
  // opposites.
  EXPECT_EQ(P::expr_to_str(e), "((pc(k)=2 /\\ pred1) -> (pc'(k')=3 \\/ pred0))");
  // The implication negates its left side, and the negated conjunction becomes a disjunction, so
  // the whole formula fits in one clause.
  EXPECT_EQ(clauses_to_str(P::cnf(e)), "[(~ pc(k)=2), (~ pred1), pc'(k')=3, pred0]");
  EXPECT_EQ(P::voc(e), std::vector<P::tid>{pth("k")});
  EXPECT_EQ(P::pos(e), (std::vector<int>{2, 3}));
}

}  // namespace

// Values nested this deeply are kept to the end of the run: freeing one frees
// its operands recursively, which the tests do not exercise.
template <class T>
const T& park(T x) {
  // There is one vector for each type T, and it is held by a pointer that is not deleted, so no
  // destructor runs at exit. A returned reference is good only until the next park call with the
  // same T, because push_back may move the storage. The test below finishes with wide before it
  // parks disj, which has the same type.
  static auto* kept = new std::vector<T>;
  kept->push_back(std::move(x));
  return kept->back();
}

// Long conjunctions and wide ranges are taken apart without recursion.
TEST(PosExpressionDeep, LongChainsAndWideRanges) {
  constexpr int n = 20000;
  const P::tid k = pth("k");
  // The expansion nests n - 1 disjunctions on the left, so a recursive walk would need a stack
  // frame for each level.
  const P::expression& wide = park(P::expand_pc_range(range(1, n, k)));
  const P::clause_list one = P::cnf(wide);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].size(), static_cast<std::size_t>(n));
  EXPECT_EQ(one[0].front(), pc(1, k));
  EXPECT_EQ(one[0].back(), pc(n, k));
  EXPECT_EQ(P::pos(wide).size(), static_cast<std::size_t>(n));
  EXPECT_EQ(P::voc(wide), std::vector<P::tid>{k});
  const std::string text = P::expr_to_str(wide);
  // The text opens with one parenthesis for each of the n - 1 disjunctions, followed by the ten
  // characters of pc(k)=1 \/, which makes n + 9 in all.
  EXPECT_EQ(text.substr(0, n + 9), std::string(n - 1, '(') + "pc(k)=1 \\/");
  // The 13 characters are seven for the start of the atom, five for the digits of 20000 and one
  // for the parenthesis. The length has to be adjusted if n gets a different number of digits.
  EXPECT_EQ(text.substr(text.size() - 13), " pc(k)=" + std::to_string(n) + ")");

  std::vector<P::expression> xs;
  for (int i = 0; i < n; ++i) xs.push_back(pred("p" + std::to_string(i)));
  // Negating the long disjunction gives a conjunction of n negated predicates, hence n clauses of
  // one literal. The last element of xs is the outermost left operand, so its clause comes first.
  const P::expression& disj = park(not_(P::disj_list(xs)));
  const P::clause_list many = P::cnf(disj);
  ASSERT_EQ(many.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(many.front(), P::clause{not_(pred("p" + std::to_string(n - 1)))});
  EXPECT_EQ(P::all_preds(disj).size(), static_cast<std::size_t>(n));

  E::formula f{E::True{}};
  // This chain leans to the right, the opposite of wide, with positions 0 to n - 1 and a closing
  // True.
  for (int i = 0; i < n; ++i) f = gand(E::pc_form(i, fx::th("k"), false), f);
  f = gand(fx::lit(int_eq("x", 0)), f);
  park(f);
  // The names refer to the parked pair rather than to a copy. They stay valid to the end, as no
  // other value of that type is parked afterwards.
  const auto& [e, names] = park(P::keep_locations(f));
  // The pc atoms are kept and True needs no name, so x = 0 is the one literal replaced.
  EXPECT_EQ(names, Names{"pred0"});
  EXPECT_EQ(P::pos(e).size(), static_cast<std::size_t>(n));
}
