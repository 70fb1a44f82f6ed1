#include <gtest/gtest.h>

#include <string>

#include "invgen/numprog.hpp"
#include "program_text.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

// With the defaults this is an unprimed integer variable that belongs to no procedure and no
// thread. A missing procedure and an empty procedure name are different arguments, and both are
// tested below.
E::variable v(const std::string& name, std::optional<std::string> proc = std::nullopt,
              std::optional<E::tid> th = std::nullopt, bool primed = false) {
  return E::build_var(name, E::sort::Int, primed, th, proc, E::kind::Normal);
}
E::integer iv(const E::variable& x) {
  return E::integer{E::VarInt{x}};
}
E::formula ge0(const std::string& name) {
  return E::greatereq_form(iv(v(name)), E::integer{E::IntVal{0}});
}
E::formula f_and(E::formula a, E::formula b) {
  return E::formula{E::And{a, b}};
}
E::formula f_or(E::formula a, E::formula b) {
  return E::formula{E::Or{a, b}};
}
const E::formula t{E::True{}};

TEST(NumprogNames, Variables) {
  EXPECT_EQ(N::numvariable_to_str(v("x")), "x");
  EXPECT_EQ(N::numvariable_to_str(v("y", "main", E::build_var_tid("i2"))), "main_y__i2");
  EXPECT_EQ(N::numvariable_to_str(v("y", "main", E::build_var_tid("i2"), true)), "main_y__i2'");
  // An empty procedure name prints like a missing one: y, with no leading underscore.
  EXPECT_EQ(N::numvariable_to_str(v("y", "", std::nullopt)), "y");
  EXPECT_EQ(N::numvariable_to_str(v("y", std::nullopt, E::tid{E::NoThid{}})), "ynoThid");
  EXPECT_EQ(N::loc_to_str({2, 5}), "loc_2_5");
  EXPECT_EQ(N::new_tran_label({1, 3}, {2, 3}, 0), "tran_f1_3_t2_3_v0");
  // A self-loop keeps its location, [1, 3] on both sides, while another thread steps from position
  // 2 to 3. The integers 0 and 1 become v0 and sub1 in the label.
  N::num_transition s{
      {2}, {3}, 0, 1, {2, 3, N::k_thread()}, N::trans_info{{1, 3}, {1, 3}, t, t, {}}};
  EXPECT_EQ(N::new_selfloop_label(s), "selfloop_l1_3_f2_t3_v0_sub1");
}

TEST(NumprogText, TopConjunctionOnly) {
  EXPECT_EQ(N::num_formula_to_str(f_and(t, ge0("x"))), "x >= 0");
  // Dropping each true conjunct would leave nothing to print, so the result is the word true.
  EXPECT_EQ(N::num_formula_to_str(f_and(t, t)), "true");
  // Under a disjunction the true stays, since just the top conjunction is tidied. No parentheses
  // are needed because & binds tighter than \/.
  EXPECT_EQ(N::num_formula_to_str(f_or(f_and(t, ge0("a")), ge0("b"))), "true & a >= 0 \\/ b >= 0");
  EXPECT_EQ(N::num_formula_to_str(f_or(ge0("a"), f_and(ge0("b"), ge0("c")))),
            "a >= 0 \\/ b >= 0 & c >= 0");
  EXPECT_EQ(N::spec_inv_formula_to_str(f_and(ge0("b"), ge0("c"))), "b >= 0 /\\ c >= 0");
}

// Over the integers the opposite of a >= 0 is a <= -1, written a + 1 <= 0. A negated disjunction
// therefore becomes a conjunction of two such comparisons, which this format can hold.
TEST(NumprogText, TrsConditions) {
  // Conjunctions flatten; true and false are folded.
  EXPECT_EQ(N::trs_formula_to_str(f_and(ge0("a"), f_and(t, ge0("b"))), false, "w"),
            "a >= 0 & b >= 0");
  EXPECT_EQ(N::trs_formula_to_str(f_and(ge0("a"), E::formula{E::False{}}), false, "w"), "false");
  EXPECT_EQ(N::trs_formula_to_str(t, false, "w"), "true");
  // Negations are pushed through a disjunction.
  EXPECT_EQ(N::trs_formula_to_str(E::formula{E::Not{f_or(ge0("a"), ge0("b"))}}, false, "w"),
            "a + 1 <= 0 & b + 1 <= 0");
  // A disjunction that is not negated has no such form and must throw. The third argument says
  // where the formula came from and opens the message.
  try {
    N::trs_formula_to_str(f_or(ge0("a"), ge0("b")), false, "the guard of g");
    FAIL();
  } catch (const N::Unreadable_formula& e) {
    EXPECT_EQ(
        e.arg(),
        "the guard of g: the disjunction a >= 0 \\/ b >= 0 is not a conjunction of comparisons");
  }
}

// The invariants file holds what its reader reads and means what the table
// means: a conjunction holding false is false, no conjunct is written twice,
// a negated comparison is the opposite one, a negated term is a difference
// from 0, and parentheses keep a right-nested term as it is.
TEST(NumprogText, InvariantsFileEntries) {
  const E::formula f{E::False{}};
  const E::integer x = iv(v("x")), y = iv(v("y")), a = iv(v("a", "main", E::build_var_tid("i1")));
  const E::integer three{E::IntVal{3}};
  auto neg = [](E::integer i) { return E::integer{E::IntNeg{std::move(i)}}; };
  auto add = [](E::integer i, E::integer j) { return E::integer{E::IntAdd{std::move(i), j}}; };
  auto sub = [](E::integer i, E::integer j) { return E::integer{E::IntSub{std::move(i), j}}; };
  auto mul = [](E::integer i, E::integer j) { return E::integer{E::IntMul{std::move(i), j}}; };
  // Grouping changes the value once division truncates: with x = 3 and y = 1, x * (y / 3) is 0 but
  // x * y / 3 is 1. The rows with a division check that the two print differently.
  auto div = [](E::integer i, E::integer j) { return E::integer{E::IntDiv{std::move(i), j}}; };
  auto le = [](E::integer i, E::integer j) { return E::lesseq_form(std::move(i), j); };
  auto no = [](E::formula g) { return E::formula{E::Not{std::move(g)}}; };
  // Each row pairs a formula with its exact text. A negated constant folds into a literal, so
  // negating 3 twice gives 0 - -3: the inner negation becomes -3 and the outer one a difference
  // from 0.
  struct Row {
    E::formula formula;
    const char* text;
  } rows[] = {
      {f_and(f, f), "false"},
      {f_and(ge0("x"), f_and(t, f)), "false"},
      {f_and(t, t), "true"},
      {t, "true"},
      {f_and(ge0("x"), f_and(ge0("y"), f_and(t, ge0("x")))), "x >= 0 /\\ y >= 0"},
      {no(le(x, y)), "x > y"},
      {no(E::eq_int(x, y)), "x != y"},
      {E::formula{E::Literal{E::literal{E::NegAtom{E::atom{E::Less{x, y}}}}}}, "x >= y"},
      {le(neg(x), three), "0 - x <= 3"},
      {E::greatereq_form(sub(y, neg(a)), neg(three)), "y - (0 - main_a__i1) >= -3"},
      {le(neg(neg(three)), x), "0 - -3 <= x"},
      {le(sub(x, add(y, three)), mul(add(x, y), three)), "x - (y + 3) <= (x + y) * 3"},
      {le(mul(x, div(y, three)), div(mul(x, y), three)), "x * (y / 3) <= x * y / 3"},
      {le(add(sub(mul(neg(E::integer{E::IntVal{1}}), x), three), y), x), "-1 * x - 3 + y <= x"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(N::inv_file_formula_to_str(r.formula, "loc_1"), r.text)
        << E::formula_to_str(r.formula);
  // The message quotes the conjunct that cannot be written, not the whole formula, and puts "the
  // invariant of" before the name passed in.
  try {
    N::inv_file_formula_to_str(f_and(ge0("a"), f_or(ge0("a"), ge0("b"))), "loc_2");
    FAIL();
  } catch (const N::Unreadable_formula& e) {
    EXPECT_EQ(e.arg(),
              "the invariant of loc_2: the formula a >= 0 \\/ b >= 0 is not a conjunction of "
              "comparisons");
  }
  // Location 3 is added before 2, yet the text lists 2 first: entries come out by location, not in
  // the order they were added.
  N::inv_table tbl;
  tbl.add({3}, f_and(f, f));
  tbl.add({2}, f_and(ge0("x"), ge0("x")));
  EXPECT_EQ(N::invs_for_spec(tbl), "loc_2: x >= 0\n\nloc_3: false\n\n");
}

TEST(NumprogText, InvariantsFileAndRequest) {
  N::inv_table tbl;
  // A table without entries gives an empty text, not a true for some location.
  EXPECT_EQ(N::invs_for_spec(tbl), "");
  tbl.add({2}, ge0("x"));
  tbl.add({1}, f_and(ge0("x"), ge0("y")));
  EXPECT_EQ(N::invs_for_spec(tbl), "loc_1: x >= 0 /\\ y >= 0\n\nloc_2: x >= 0\n\n");
  // The same table in its other form: the location stands on a line of its own and conjuncts are
  // joined by &.
  EXPECT_EQ(N::inv_table_to_str(tbl), "loc_1:\nx >= 0 & y >= 0\n\nloc_2:\nx >= 0\n\n");
  // The first list is printed after vars and the second after exists; the formula follows a blank
  // line.
  EXPECT_EQ(N::exist_elimination_to_str(
                {v("x")}, {v("z", "main", N::k_thread())},
                f_and(ge0("x"), E::eq_int(iv(v("x")), iv(v("z", "main", N::k_thread()))))),
            "vars x\nexists main_z__k\n\nx >= 0 & x = main_z__k\n");
}

TEST(NumprogNames, BadVariableNames) {
  // A refused name is also reported on stderr, so the output is captured both to keep the log
  // quiet and to search it below.
  testing::internal::CaptureStderr();
  EXPECT_THROW(N::check_variable_names({v("end")}), N::Bad_variable_name);
  EXPECT_THROW(N::check_variable_names({v("TRUE")}), N::Bad_variable_name);
  // The global main_y and the variable y of procedure main would both print as main_y, so one text
  // would stand for two variables.
  EXPECT_THROW(N::check_variable_names({v("main_y"), v("y", "main")}), N::Bad_variable_name);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"main_y\" names two variables"), std::string::npos);
  // These must pass, as an exception here would fail the test: an underscore, or a beginning such
  // as loc_ or N, is no reason to refuse a name.
  N::check_variable_names({v("my_var"), v("loc_x"), v("Num")});
}

// Blanks and hyphens turn into underscores. A leading digit or an empty name gets the prefix p_,
// and the word end gets an underscore after it.
TEST(NumprogNames, ProblemName) {
  EXPECT_EQ(N::trs_problem_name("prog"), "prog");
  EXPECT_EQ(N::trs_problem_name("my-prog 2"), "my_prog_2");
  EXPECT_EQ(N::trs_problem_name("2fast"), "p_2fast");
  EXPECT_EQ(N::trs_problem_name(""), "p_");
  EXPECT_EQ(N::trs_problem_name("end"), "end_");
}

}  // namespace
