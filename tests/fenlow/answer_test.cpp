/*
 * Checks how a projection is written as text and that the text still means what was computed. The
 * first tests build constraints by hand with row() over the indices of kNames; later ones start
 * from request text and pass it through read_request, project, answer_of and output_to_str in that
 * order. Terms hold only variable indices, so the names vector must be the one the projection was
 * made with. Answer_reader::check_answer closes the loop: it compares a printed text with the
 * projection and returns an empty string when they agree.
 */
#include "fenlow/answer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenlow/answer_reader.hpp"
#include "fenlow/request.hpp"
#include "fenlow/test_label.hpp"

namespace {

using Fenlow::Int_constraint;

// The position is the variable index used in row(): 0 is x, 1 is y, 2 is z and 3 is y'. Reordering
// the names changes what the rows below mean.
const std::vector<std::string> kNames = {"x", "y", "z", "y'"};

// Builds "sum of terms + constant >= 0", or "== 0" when equality is set. So row({{0, -1}}, 5,
// false) is -x + 5 >= 0, which prints as x <= 5. Terms are stored as given, neither sorted nor
// merged.
Int_constraint row(std::vector<std::pair<int, long>> terms, long constant, bool equality) {
  Int_constraint c;
  for (auto [v, a] : terms) c.terms.emplace_back(v, mpz_class(a));
  c.constant = constant;
  c.equality = equality;
  return c;
}

struct RowCase {
  Int_constraint c;
  const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RowCase.
void PrintTo(const RowCase& c, std::ostream* os) {
  print_label(c.text, os);
}

class FenlowConstraintText : public ::testing::TestWithParam<RowCase> {};

TEST_P(FenlowConstraintText, PositiveNumbersOnBothSides) {
  EXPECT_EQ(Fenlow::constraint_to_str(GetParam().c, kNames), GetParam().text);
}

// Negative parts change sides so that no minus sign is printed: -2 * x - 7 >= 0 becomes 2 * x + 7
// <= 0. An equality can also swap its sides, which puts a lone variable on the left: x + y - z ==
// 0 prints as z == x + y.
INSTANTIATE_TEST_SUITE_P(
    All, FenlowConstraintText,
    ::testing::Values(RowCase{row({{0, 1}}, 0, false), "x >= 0"},
                      RowCase{row({{0, -1}}, 0, false), "x <= 0"},
                      RowCase{row({{0, -1}}, 5, false), "x <= 5"},
                      RowCase{row({{0, 1}}, 2, false), "x + 2 >= 0"},
                      RowCase{row({{0, -2}}, -7, false), "2 * x + 7 <= 0"},
                      RowCase{row({{0, 1}, {1, -1}}, -1, false), "x >= y + 1"},
                      RowCase{row({{0, -1}, {1, -1}}, 3, false), "x + y <= 3"},
                      RowCase{row({{0, 1}, {1, -1}}, 0, false), "x >= y"},
                      RowCase{row({{0, -1}, {1, 1}}, 0, false), "x <= y"},
                      RowCase{row({{0, 1}, {1, 1}, {2, -1}}, 0, true), "z == x + y"},
                      RowCase{row({{0, 1}, {1, -1}}, 1, true), "y == x + 1"},
                      RowCase{row({{0, 1}}, -3, true), "x == 3"},
                      RowCase{row({{0, 2}, {1, -3}}, 0, true), "2 * x == 3 * y"},
                      RowCase{row({{0, 3}, {2, 1}}, -4, false), "3 * x + z >= 4"},
                      RowCase{row({{1, -1}, {3, 1}}, 0, false), "y' >= y"},
                      RowCase{row({{0, 2}, {3, -1}}, 0, false), "y' <= 2 * x"},
                      RowCase{row({{1, 1}, {3, -1}}, -1, true), "y == y' + 1"}));

// Near misses stand against reserved words: loca and xTRUE pass while loc and TRUE fail, so a word
// counts only as a whole part of a name. It counts in later parts too, as main_loc and x__TRUE
// show.
TEST(FenlowAnswer, NamesTheReaderTakesBack) {
  for (const char* ok : {"x", "x'", "N12", "main_y", "main_y__k'", "x__3", "x__0", "ANSWER", "loca",
                         "Invariants", "xTRUE"})
    EXPECT_TRUE(Fenlow::is_answer_name(ok)) << ok;
  // A number after two underscores may be 0 or 3, but not 03 with its leading zero, nor
  // 1073741824, one above the largest number allowed.
  for (const char* bad :
       {"",         "'",     "x''",           "_x",      "x_",  "x_1",  "a_b_c", "x__",
        "a___b",    "x__03", "x__1073741824", "x__k__j", "loc", "TRUE", "FALSE", "Invariant",
        "main_loc", "loc_x", "x__TRUE",       "1x"})
    EXPECT_FALSE(Fenlow::is_answer_name(bad)) << bad;
}

// Both projections have an empty constraint list, so the flag alone tells FALSE from TRUE.
TEST(FenlowAnswer, TrueAndFalse) {
  EXPECT_EQ(Fenlow::answer_of(Fenlow::Projection{true, {}}, kNames).conjunction, "(FALSE)");
  EXPECT_EQ(Fenlow::answer_of(Fenlow::Projection{false, {}}, kNames).conjunction, "(TRUE)");
}

TEST(FenlowAnswer, ConstraintsWithNumbersTooLargeAreLeftOut) {
  // The second row holds 1073741824 and is dropped; the third holds the limit 1073741823 itself
  // and stays. Dropping a conjunct can only weaken the answer, so what remains still holds on the
  // whole projection.
  Fenlow::Projection p{false,
                       {row({{0, 1}}, 0, false), row({{0, 1073741824}, {1, -1}}, 0, false),
                        row({{1, 1}}, -1073741823, false)}};
  Fenlow::Answer a = Fenlow::answer_of(p, kNames);
  EXPECT_EQ(a.conjunction, "(x >= 0 & y >= 1073741823)");
  ASSERT_EQ(a.warnings.size(), 1u);
  EXPECT_EQ(a.warnings[0],
            "the constraint `1073741824 * x >= y' is left out of the answer: a number is larger "
            "than 1073741823");
}

TEST(FenlowAnswer, UnreadableNamesAreEliminatedToo) {
  // Eliminating x_1 from x_1 >= 1 and y >= x_1 leaves y >= 1, and loc >= 0 vanishes with loc. The
  // exists line is empty, so both eliminations come from the names alone.
  Fenlow::Answer a = Fenlow::answer_request(
      Fenlow::read_request("vars x_1, y, loc\nexists\n\nx_1 >= 1 & y >= x_1 & loc >= 0\n", "r"));
  EXPECT_EQ(a.conjunction, "(y >= 1)");
  EXPECT_EQ(a.warnings,
            (std::vector<std::string>{
                "the variable `x_1' cannot be read back from an answer; it is eliminated as well",
                "the variable `loc' cannot be read back from an answer; it is eliminated as "
                "well"}));
}

TEST(FenlowAnswer, OutputHasTheMarkerAfterAHeader) {
  EXPECT_EQ(Fenlow::output_to_str("req.in", Fenlow::Answer{"(x >= 0)", {}}),
            "Projection of req.in\nANSWER:\n(x >= 0)\n");
}

// What is printed reads back, with the reader of the answer language, as
// exactly the constraints the projection computed.
TEST(FenlowAnswer, ReadsBackWithTheSameMeaning) {
  // The last two requests leave no constraint to print: x >= t + 1 with t >= x is unsatisfiable,
  // and a >= 1 with no kept variable is simply true.
  const char* const requests[] = {
      "vars x, y\nexists t\n\nx = t + 1 & y = 2 * t\n",
      "vars x, y\nexists t\n\nx = t & t >= 0 & y = t + 5 & t <= 10\n",
      "vars a, b, c\nexists t\n\n3 * a + 2 * b <= t & t <= 7 - c & a - b = 4 * c - 2\n",
      "vars x, y\nexists\n\nx / 2 + y / 3 <= 1 / 6 & x >= -4 & y >= 0 - 9\n",
      ("vars main_y__i1, N3, x\nexists main_y__k\n\nmain_y__k' = main_y__k + x & x' = x & "
       "N3 >= main_y__k & main_y__i1 <= N3 + 2 & main_y__k >= 1\n"),
      "vars x__2, y\nexists\n\nx__2 != y & y = 0 & x__2 >= -5 & x__2 <= 5\n",
      "vars x\nexists t\n\nx >= t + 1 & t >= x\n",
      "vars\nexists a\n\na >= 1\n",
  };
  for (const char* req : requests) {
    Fenlow::Request r = Fenlow::read_request(req, "req");
    Fenlow::Projection p = Fenlow::project(r);
    std::string out = Fenlow::output_to_str("req", Fenlow::answer_of(p, r.names));
    EXPECT_EQ(Answer_reader::check_answer(out, p, r.names), "") << req << out;
  }
}

TEST(FenlowAnswer, TheCheckingReaderRejectsOtherMeanings) {
  Fenlow::Request r = Fenlow::read_request("vars x, y\nexists\n\nx >= y + 1\n", "req");
  Fenlow::Projection p = Fenlow::project(r);
  // The right text is accepted first, so each rejection below comes from the one thing changed:
  // the direction, the relation, the header line or a division.
  EXPECT_EQ(Answer_reader::check_answer("h\nANSWER:\n(x >= y + 1)", p, r.names), "");
  EXPECT_NE(Answer_reader::check_answer("h\nANSWER:\n(x <= y + 1)", p, r.names), "");
  EXPECT_NE(Answer_reader::check_answer("h\nANSWER:\n(x == y + 1)", p, r.names), "");
  EXPECT_NE(Answer_reader::check_answer("ANSWER:\n(x >= y + 1)", p, r.names), "");
  EXPECT_NE(Answer_reader::check_answer("h\nANSWER:\n(x/2 >= y + 1)", p, r.names), "");
}

}  // namespace
