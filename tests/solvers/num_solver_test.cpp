/*
 * Tests the numeric solver twice: against a fake that prints a chosen answer, and against a yices
 * program that really decides. Each question becomes a query text, the program runs on it, and its
 * answer is turned into a verdict. Validity is asked as the satisfiability of the negation, so
 * "unsat" means valid. With the fake, the query text shows what was asked and the call counter how
 * often; with yices, the verdicts themselves are checked.
 */
#include "solvers/num_solver.hpp"

#include <gtest/gtest.h>

#include "fake_solver.hpp"
#include "num_fixtures.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/yices_num_query.hpp"

namespace BS = BackendSolvers;
using fake_solver::FakeSolverTest;
using namespace num_fixtures;

namespace {

// Shared by both halves. Over the integers x > 0 and x >= 1 mean the same, and x > 1 is strictly
// stronger than either, which gives the tests an equivalence and a one-way implication.
const auto x_gt_0 = lit(greater(var("x"), num(0)));
const auto x_ge_1 = lit(N::int_atom{N::GreaterEq{var("x"), num(1)}});
const auto x_gt_1 = lit(greater(var("x"), num(1)));
const auto x_lt_10 = lit(less(var("x"), num(10)));
const auto y_gt_5 = lit(greater(var("y"), num(5)));

N::int_formula implies(const N::int_formula& a, const N::int_formula& b) {
  return {N::Implies{a, b}};
}
N::int_formula iff(const N::int_formula& a, const N::int_formula& b) {
  return {N::Iff{a, b}};
}
// Works only for a formula that is a single literal, as lit builds it; std::get throws
// std::bad_variant_access for any other.
N::int_literal literal_of(const N::int_formula& f) {
  return *std::get<N::Literal>(f.v).l;
}

// ---- Through a stand-in that gives a chosen answer -------------------------------

class NumSolverFakeTest : public FakeSolverTest {
 protected:
  NumSolver::num_solver s = NumSolver::Make(BS::defaultNum());
};

// The text sent for the formula true is "not true". For satisfiability the formula goes out as it
// stands.
TEST_F(NumSolverFakeTest, ValidityAsksForTheNegation) {
  answer("unsat\n");
  EXPECT_TRUE(s.is_valid(f_true()));
  EXPECT_EQ(query(), "(assert+  (not  true ))\n(check)\n");
  answer("sat\n");
  EXPECT_FALSE(s.is_valid(f_true()));
  EXPECT_TRUE(s.is_sat(x_gt_0));
  EXPECT_EQ(query(), YicesNumQuery::int_formula_to_str(x_gt_0));
}

// Any answer but "unsat" must err on the weak side: not valid, not implied, but possibly
// satisfiable. Widening then keeps no literal, so the formula becomes true and the list becomes
// empty.
TEST_F(NumSolverFakeTest, AnAnswerOtherThanUnsatProvesNothing) {
  for (const char* out : {"unknown\n", "Error: something\n", "\n"}) {
    SCOPED_TRACE(out);
    answer(out);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.is_valid(x_gt_0));
    EXPECT_TRUE(s.is_sat(x_gt_0));
    EXPECT_FALSE(s.int_implies(x_gt_1, x_gt_0));
    EXPECT_FALSE(s.is_valid_with_lines(2, x_gt_0));
    EXPECT_EQ(s.standard_widening(f_and(x_gt_0, x_lt_10), x_gt_1), f_true());
    EXPECT_TRUE(s.standard_widening_conj({literal_of(x_gt_0)}, {literal_of(x_gt_1)}).empty());
    testing::internal::GetCapturedStderr();
  }
}

// A run without an answer is an exception, not a false verdict, so callers can tell the two apart.
TEST_F(NumSolverFakeTest, NoAnswerReachesTheCaller) {
  silent(3);
  EXPECT_THROW(s.is_valid(x_gt_0), BS::No_answer);
}

TEST_F(NumSolverFakeTest, ComparisonsAndTheirQueries) {
  answer("unsat\n");
  const struct {
    std::function<bool(const N::int_formula&, const N::int_formula&)> op;
    N::int_formula asked;  // the formula whose validity is asked
  } cases[] = {
      {s.int_implies, implies(x_gt_1, x_gt_0)},
      {s.int_equivalent, iff(x_gt_1, x_gt_0)},
      {s.compare_int_formulas, implies(x_gt_0, x_gt_1)},
      {s.compare_eq_int_formulas, iff(x_gt_1, x_gt_0)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.op(x_gt_1, x_gt_0));
    EXPECT_EQ(query(), YicesNumQuery::int_formula_to_str(f_not(c.asked)));
  }
  // The general operations take formulas of the wider type, yet must send the same text as the
  // integer versions.
  const auto g1 = N::int_formula_to_formula(x_gt_1);
  const auto g0 = N::int_formula_to_formula(x_gt_0);
  const struct {
    std::function<bool(const E::formula&, const E::formula&)> op;
    N::int_formula asked;
  } general[] = {
      {s.implies, implies(x_gt_1, x_gt_0)},
      {s.equivalent, iff(x_gt_1, x_gt_0)},
      {s.compare_formulas, implies(x_gt_0, x_gt_1)},
      {s.compare_eq_formulas, iff(x_gt_1, x_gt_0)},
  };
  for (const auto& c : general) {
    EXPECT_TRUE(c.op(g1, g0));
    EXPECT_EQ(query(), YicesNumQuery::int_formula_to_str(f_not(c.asked)));
  }
}

TEST_F(NumSolverFakeTest, ValidityWithLinesAsksForTheNegation) {
  answer("unsat\n");
  EXPECT_TRUE(s.is_valid_with_lines(4, x_gt_0));
  EXPECT_EQ(query(), YicesNumQuery::int_formula_with_lines_to_str(f_not(x_gt_0), 4));
  answer("sat\n");
  EXPECT_TRUE(s.is_sat_with_lines(2, x_gt_0));
  EXPECT_EQ(query(), YicesNumQuery::int_formula_with_lines_to_str(x_gt_0, 2));
}

TEST_F(NumSolverFakeTest, PlusInfoCountsOnlyItsOwnRun) {
  answer("unsat\n");
  for (int i = 0; i < 3; ++i) s.is_sat(x_gt_0);
  // Three runs came before, but the count covers this call alone, so it is 1 and not 4.
  EXPECT_EQ(s.is_valid_plus_info(x_gt_0), std::make_pair(true, 1));
  s.is_sat(x_gt_0);
  EXPECT_EQ(s.is_valid_with_lines_plus_info(2, x_gt_0), std::make_pair(true, 1));
}

TEST_F(NumSolverFakeTest, WideningRunsOncePerLiteral) {
  answer("unsat\n");
  const auto a = f_and(f_and(x_gt_0, y_gt_5), x_lt_10);
  // With "unsat" to every query each literal counts as implied, so the formula comes back
  // unchanged. Its three literals cost three runs.
  EXPECT_EQ(s.standard_widening(a, x_gt_1), a);
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 3);
  // The last query: the variables of b and a, b and the last literal.
  EXPECT_EQ(query(),
            YicesNumQuery::standard_widening({iv("x"), iv("y")}, x_gt_1, literal_of(x_lt_10)));
}

// The formula true has no literals to test, and a disjunction is refused before any query is sent,
// so the counter must still read 0.
TEST_F(NumSolverFakeTest, WideningOfTrueOrOfADisjunctionRunsNoSolver) {
  answer("unsat\n");
  EXPECT_EQ(s.standard_widening(f_true(), x_gt_0), f_true());
  testing::internal::CaptureStdout();
  EXPECT_THROW(s.standard_widening(f_or(x_gt_0, x_lt_10), x_gt_0), N::NotConjunctiveExpr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 0);
}

TEST_F(NumSolverFakeTest, ChooseSharesTheYicesBackEnd) {
  answer("unsat\n");
  auto a = NumSolver::choose("Yices");
  auto b = NumSolver::choose("default");
  auto c = NumSolver::choose("");
  a.is_sat(x_gt_0);
  b.is_sat(x_gt_0);
  c.is_sat(x_gt_0);
  // All three objects add to one counter, which shows that the names lead to the same back end.
  EXPECT_EQ(BackendSolvers::Yices().calls_count(), 3);
  EXPECT_EQ(c.is_valid_plus_info(x_gt_0).second, 1);
}

TEST(NumSolverTest, MakeNeedsANumericTranslator) {
  // A back end without a numeric translator is refused when the solver is made, not at the first
  // query.
  EXPECT_THROW(NumSolver::Make(BS::Z3()), BS::No_translator);
  EXPECT_THROW(NumSolver::Make(BS::defaultTll()), BS::No_translator);
}

// ---- Through the Yices stand-in ---------------------------------------------------

bool yices_on_default_path() {
  // The shell's "command -v" exits with status 0 only if it finds the name, so success means yices
  // can be started by name.
  return Process::run_isolated(Process::Command("command -v yices")).status.succeeded();
}

class NumSolverYicesTest : public FakeSolverTest {
 protected:
  void SetUp() override {
    FakeSolverTest::SetUp();
    // GTEST_SKIP returns from SetUp at once, and the test body is then not run, so a machine
    // without yices reports a skip and not a failure.
    if (!yices_on_default_path())
      GTEST_SKIP() << "yices is not on the default search path of /bin/sh; "
                   << "install it with: bash scripts/install-programs build";
    SolverRun::testing::set_command_prefix("");
  }
  NumSolver::num_solver s = NumSolver::choose("default");
};

TEST_F(NumSolverYicesTest, ValidInvalidAndSatisfiable) {
  EXPECT_TRUE(s.is_valid(f_true()));
  EXPECT_FALSE(s.is_valid(f_false()));
  EXPECT_TRUE(s.is_valid(implies(x_gt_0, x_ge_1)));
  EXPECT_FALSE(s.is_valid(x_gt_0));
  EXPECT_TRUE(s.is_sat(x_gt_0));
  // No integer lies strictly between 0 and 1, so this holds only if x is treated as an integer and
  // not as a real.
  EXPECT_FALSE(s.is_sat(f_and(x_gt_0, lit(less(var("x"), num(1))))));
  EXPECT_TRUE(s.int_equivalent(x_gt_0, x_ge_1));
  EXPECT_TRUE(s.compare_int_formulas(x_gt_0, x_gt_1));
  EXPECT_FALSE(s.compare_int_formulas(x_gt_1, x_gt_0));
  const auto g = N::int_formula_to_formula(f_and(x_gt_1, y_gt_5));
  EXPECT_TRUE(s.implies(g, N::int_formula_to_formula(x_gt_0)));
  EXPECT_FALSE(s.implies(N::int_formula_to_formula(x_gt_0), g));
  EXPECT_EQ(s.is_valid_plus_info(implies(x_gt_1, x_gt_0)), std::make_pair(true, 1));
}

TEST_F(NumSolverYicesTest, LocalsAtThreadsAndSets) {
  const auto xi = var(iv("x", "main", th("i")));
  const auto xj = var(iv("x", "main", th("j")));
  // The same local of main at threads i and j is two separate values. They must agree only once i
  // = j is assumed, as the next check does.
  EXPECT_FALSE(s.is_valid(lit(eq(xi, xj))));
  EXPECT_TRUE(s.is_valid(implies(lit(N::int_atom{N::TidEq{th("i"), th("j")}}), lit(eq(xi, xj)))));
}

TEST_F(NumSolverYicesTest, ProgramPositions) {
  const N::int_formula in_range = lit(N::int_atom{N::PCRange{1, 3, th("i"), false}});
  // The line count bounds the positions. With 3 lines the range 1 to 3 covers them all; with 4
  // lines a thread may stand at 4, outside it. Likewise, position 1 is certain only in a program
  // of one line.
  EXPECT_TRUE(s.is_valid_with_lines(3, in_range));
  EXPECT_FALSE(s.is_valid_with_lines(4, in_range));
  const N::int_formula at1 = lit(N::int_atom{N::PC{1, th("i"), false}});
  EXPECT_TRUE(s.is_valid_with_lines(1, at1));
  EXPECT_EQ(s.is_valid_with_lines_plus_info(2, at1), std::make_pair(false, 1));
  // A set holding the value of x has a minimum no greater than x.
  const N::int_set st = setvar("s");
  const N::int_formula min_in = implies(lit(N::int_atom{N::InInt{var("x"), st}}),
                                        lit(less_eq(N::int_integer{N::IntSetMin{st}}, var("x"))));
  EXPECT_TRUE(s.is_valid_with_lines(1, min_in));
}

TEST_F(NumSolverYicesTest, Widening) {
  const auto a = f_and(f_and(x_gt_0, y_gt_5), x_lt_10);
  const auto b = f_and(lit(eq(var("x"), num(3))), lit(eq(var("y"), num(2))));
  // At x = 3 and y = 2 the literals x > 0 and x < 10 hold, but y > 5 does not, so it alone is
  // dropped.
  EXPECT_EQ(s.standard_widening(a, b), f_and(x_gt_0, x_lt_10));
  // Against true only the literals that hold on their own stay.
  const auto x_eq_x = lit(eq(var("x"), var("x")));
  EXPECT_EQ(s.standard_widening(f_and(x_eq_x, x_gt_0), f_true()), x_eq_x);
  // The second list says nothing about y, so y > 5 does not follow and is dropped, while x > 0
  // follows from x > 1.
  EXPECT_EQ(
      s.standard_widening_conj({literal_of(x_gt_0), literal_of(y_gt_5)}, {literal_of(x_gt_1)}),
      std::vector<N::int_literal>{literal_of(x_gt_0)});
}

TEST_F(NumSolverYicesTest, AQueryTheSolverRejectsIsNoVerdict) {
  // Thread order has no Yices text; the solver answers with an error line
  // and a failure status, which proves nothing.
  const N::int_formula order = lit(N::int_atom{N::LessTid{th("i"), th("j")}});
  try {
    s.is_valid(order);
    // Reached only if is_valid returned a verdict. An exception of another type would leave the
    // try block and fail the test as well.
    FAIL() << "no error";
  } catch (const BackendSolvers::No_answer& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("exited with status 1 after printing \"Error: "), std::string::npos)
        << text;
  }
}

}  // namespace
