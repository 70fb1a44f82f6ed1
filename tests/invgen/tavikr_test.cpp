/*
 * Feeds short analyzer answers to the Tavikr parser and compares what it reads with printed text,
 * variable fields or formula trees. Most cases put constraints into a block of location 1, read it
 * with invariant_info and fetch the formula again by its location list. Others use
 * exists_projector or conj_list, which expect different text around the constraints. A name table
 * can be passed along so that identifiers are matched with the problem's variables instead of
 * being split at underscores. Failure cases look at the exception, the captured output and the
 * last token and line number kept in Global.
 */
#include "invgen/tavikr.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "formula/global.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trs_connect.hpp"

namespace {

namespace E = Expression;

std::string text(const E::formula& f) {
  return Numprog::num_formula_to_str(f);
}

// The literals of the one block of an analyzer answer, as the debug printer
// shows them.
std::string block(const std::string& constraints, const Trslexer::name_table* names = nullptr) {
  // The key {1} below has to match the location written here. Without a table an identifier is
  // split into procedure, name and thread.
  Numprog::inv_table t = Tavikr::invariant_info("Invariant @loc_1 ( " + constraints + " ) ", names);
  return text(t.find({1}));
}

// The variable on the left of the one comparison of f.
E::variable only_var(const E::formula& f) {
  // When f is not a single comparison with a variable on its left, a default variable comes back,
  // so the caller's field checks fail instead of the test crashing.
  const auto* l = std::get_if<E::Literal>(&f.v);
  if (!l) return E::variable{};
  const auto* a = std::get_if<E::Atom>(&l->l->v);
  if (!a) return E::variable{};
  // Points into f, which therefore has to live until the return; the variable itself is returned
  // as a copy.
  const E::integer* left = nullptr;
  if (const auto* x = std::get_if<E::GreaterEq>(&a->a->v)) left = &*x->x;
  if (const auto* x = std::get_if<E::LessEq>(&a->a->v)) left = &*x->x;
  if (const auto* x = std::get_if<E::Eq>(&a->a->v))
    if (const auto* i = std::get_if<E::IntT>(&x->e->left.v)) left = &*i->i;
  if (!left) return E::variable{};
  const auto* v = std::get_if<E::VarInt>(&left->v);
  return v ? *v->v : E::variable{};
}

// Reads an answer as an analyzer prints it, with a line about widening before the block and the
// time after it. extract_trs_info must remove both, because invariant_info expects the blocks
// alone.
TEST(Tavikr, AnalyzerOutputIsCutAndRead) {
  const std::string out =
      "--> Widening delay for polyhedral analysis is: 2 \n"
      " Invariant @loc_1_2 ( \n  1 * x >= 0 &  1 * N1 -1 * N== 0 \n ) \n  Time for analysis = "
      "0.001000\n ";
  std::string cut = TrsConnect::extract_trs_info(out);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(cut.rfind("Invariant @", 0), 0u);
  EXPECT_EQ(cut.back(), ')');
  Numprog::inv_table t = Tavikr::invariant_info(cut);
  ASSERT_EQ(t.size(), 1u);
  // The -1 right after a term is read as a subtraction, and == is printed as a single equals sign.
  EXPECT_EQ(text(t.find({1, 2})), "1 * x >= 0 & 1 * N1 - 1 * N = 0");
}

TEST(Tavikr, NamesAsTheLanguageSpellsThem) {
  // One underscore separates the procedure from the name, two introduce the thread, and a final
  // quote marks the primed variable: main_y__i2' is y of main for thread i2, primed.
  E::variable v =
      only_var(Tavikr::invariant_info("Invariant @loc_1 ( main_y__i2' >= 0 )").find({1}));
  EXPECT_EQ(v.id, "y");
  EXPECT_EQ(v.proc, std::optional<std::string>("main"));
  EXPECT_EQ(v.th, std::optional<E::tid>(E::build_var_tid("i2")));
  EXPECT_TRUE(v.primed);
  // Digits after the double underscore give a numbered thread, not a thread variable called 3.
  E::variable w = only_var(Tavikr::invariant_info("Invariant @loc_1 ( x__3 >= 0 )").find({1}));
  EXPECT_EQ(w.id, "x");
  EXPECT_EQ(w.th, std::optional<E::tid>(E::build_num_tid(3)));
  // Without the problem's names, my_var is the variable var of procedure my.
  E::variable m = only_var(Tavikr::invariant_info("Invariant @loc_1 ( my_var >= 0 )").find({1}));
  EXPECT_EQ(m.id, "var");
  EXPECT_EQ(m.proc, std::optional<std::string>("my"));
  // The piece after the single underscore may not be a number, so x_1 is readable only through a
  // name table, as the next test does.
  EXPECT_THROW(Tavikr::invariant_info("Invariant @loc_1 ( x_1 >= 0 )"), Tavikr::Parse_error);
}

TEST(Tavikr, ProblemNamesReadBackAsThemselves) {
  // Spellings that splitting would get wrong or could confuse with a location: my_var would become
  // var of procedure my, x_1 would be an error, and the third contains the word loc.
  E::variable my_var =
      E::build_var("my_var", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal);
  E::variable loc_of_main =
      E::build_var("loc", E::sort::Int, false, E::build_var_tid("i1"), "main", E::kind::Normal);
  E::variable x_1 =
      E::build_var("x_1", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal);
  // The table is built from unprimed variables. The answer below uses main_loc__i1' with a prime,
  // which must still be found and come back primed.
  Trslexer::name_table names = Tavikr::names_of({my_var, loc_of_main, x_1});
  Numprog::inv_table t = Tavikr::invariant_info(
      "Invariant @loc_1 ( my_var >= 0 & main_loc__i1' <= 3 & x_1 == my_var ) "
      "Invariant @loc_2 ( TRUE )",
      &names);
  // The conjuncts keep the order of the answer, so the indices below follow the text.
  std::vector<E::formula> lits = E::to_conj_list(t.find({1}));
  ASSERT_EQ(lits.size(), 3u);
  EXPECT_EQ(E::var_compare(only_var(lits[0]), my_var), 0);
  E::variable l = only_var(lits[1]);
  EXPECT_EQ(E::var_compare(l, E::prime_variable(loc_of_main)), 0);
  EXPECT_EQ(E::var_compare(only_var(lits[2]), x_1), 0);
  EXPECT_EQ(text(t.find({2})), "true");
  // A word that is not a problem name is read piece by piece as before.
  EXPECT_EQ(block("other_y__i1 >= 0", &names), "other_y__i1 >= 0");
}

TEST(Tavikr, LocationNamesAreNeverVariables) {
  // The variable is spelled exactly like the location of the block. After the @ the word must be
  // read as a location, and inside the parentheses as this variable.
  E::variable v =
      E::build_var("loc_1", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal);
  Trslexer::name_table names = Tavikr::names_of({v});
  Numprog::inv_table t = Tavikr::invariant_info("Invariant @loc_1 ( loc_1 >= 2 )", &names);
  EXPECT_EQ(text(t.find({1})), "loc_1 >= 2");
}

TEST(Tavikr, Precedence) {
  struct Case {
    const char* in;
    const char* tree;
  };
  // The debug printer shows no parentheses, so compare the trees instead.
  E::integer a{E::VarInt{E::build_var("a", E::sort::Int, false, {}, {}, E::kind::Normal)}};
  E::integer b{E::VarInt{E::build_var("b", E::sort::Int, false, {}, {}, E::kind::Normal)}};
  E::integer c{E::VarInt{E::build_var("c", E::sort::Int, false, {}, {}, E::kind::Normal)}};
  E::integer zero{E::IntVal{0}};
  // Returns the formula itself, so that the checks below see how the operators are grouped.
  auto lit = [&](const char* s) {
    return Tavikr::invariant_info(std::string("Invariant @loc_1 (") + s + ")").find({1});
  };
  // The unary minus takes only a: the tree is (-a) - b, not -(a - b).
  EXPECT_EQ(lit("- a - b >= 0"),
            E::greatereq_form(E::integer{E::IntSub{E::integer{E::IntNeg{a}}, b}}, zero));
  // Subtraction groups to the left. With a = 5, b = 2, c = 1 that gives 2, whereas a - (b - c)
  // would give 4.
  EXPECT_EQ(lit("a - b - c >= 0"),
            E::greatereq_form(E::integer{E::IntSub{E::integer{E::IntSub{a, b}}, c}}, zero));
  EXPECT_EQ(lit("a + b * c >= 0"),
            E::greatereq_form(E::integer{E::IntAdd{a, E::integer{E::IntMul{b, c}}}}, zero));
  // The unary minus binds tighter than the product, so the tree is (-a) * b. The value equals that
  // of -(a * b), but the comparison is on trees.
  EXPECT_EQ(lit("- a * b >= 0"),
            E::greatereq_form(E::integer{E::IntMul{E::integer{E::IntNeg{a}}, b}}, zero));
}

// The constants are keywords in capitals only. In lower case, true is no constant, and a lone word
// forms no comparison, hence the parse error.
TEST(Tavikr, ConstantsAndKeywords) {
  EXPECT_EQ(block("TRUE"), "true");
  EXPECT_EQ(block("FALSE"), "false");
  EXPECT_THROW(block("true"), Tavikr::Parse_error);
  // Written without blanks, x/2 is one identifier.
  EXPECT_EQ(block("x/2 >= 0"), "x/2 >= 0");
}

TEST(Tavikr, RationalCoefficientsScaleTheComparison) {
  // 2/3 * x + -1 <= 0 is 2x - 3 <= 0 over integer coefficients.
  EXPECT_EQ(block(" 2/3 * x + -1 <= 0"), "2 * x - 3 <= 0");
  // Both sides are multiplied by the common denominator 2, so -1/2 * x becomes -x and y becomes 2
  // * y.
  EXPECT_EQ(block(" -1/2 * x == y"), "-x = 2 * y");
  // Without a fraction nothing is scaled, and the written coefficient 1 stays.
  EXPECT_EQ(block(" 1 * x -3 <= 0"), "1 * x - 3 <= 0");
}

TEST(Tavikr, TwoBlocksOfOneLocation) {
  Numprog::inv_table t =
      Tavikr::invariant_info("Invariant @loc_1 ( x >= 1 ) Invariant @loc_1 ( x >= 2 )");
  // Blocks of the same location are neither merged nor replaced: the table counts both, and find
  // returns the first.
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(text(t.find({1})), "x >= 1");
}

TEST(Tavikr, ConstraintsTheProblemCannotCarryAreLeftOut) {
  // The problem language takes integer literals up to 1073741823; a
  // constraint with a larger number (read, or made by scaling rational
  // coefficients) is left out of the conjunction, the others are kept.
  struct Case {
    // The expected text. It equals the input exactly when nothing is dropped, and the check on the
    // message relies on that, so inputs that are kept must be written the way the printer shows
    // them.
    std::string constraints, read;
  };
  // Leaving out a conjunct only weakens the invariant, and when the last one goes, true remains.
  // Scaling can cross the limit too: 1/1073741824 * x + 1/3 times 3221225472 is 3 * x +
  // 1073741824, whose constant is one above the largest literal.
  for (const Case& c : std::vector<Case>{
           {"x >= 1073741823", "x >= 1073741823"},
           {"-1073741823 + 1 * x <= 0", "-1073741823 + 1 * x <= 0"},
           {"x >= 1073741824", "true"},
           {"x >= 2147483647 & y >= 0", "y >= 0"},
           {"-1073741824 + 1 * x <= 0 & y >= 0", "y >= 0"},
           {"1 * x + 99999999999999999999 * y <= 0 & y >= 0", "y >= 0"},
           {"y >= 0 & 2147483648 * x == 1", "y >= 0"},
           {"1/1073741824 * x + 1/3 <= 0 & y >= 0", "y >= 0"},
           {"-2147483648 * x <= 0 & y >= 0", "y >= 0"},
           // A product or the common denominator leaves the 64-bit range.
           {"2147483647 * 2147483647 * 2147483647 * x >= 0 & y >= 0", "y >= 0"},
           {"1/2147483647 * x + 1/2147483646 * y + 1/2147483645 * z <= 0 & y >= 0", "y >= 0"},
       }) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(block(c.constraints), c.read) << c.constraints;
    std::string err = testing::internal::GetCapturedStderr();
    const bool dropped = c.read != c.constraints;
    // The message must appear when a constraint was dropped and must be absent otherwise.
    EXPECT_EQ(err.find("The invariant of location loc_1 holds a constraint that the problem "
                       "language cannot carry") != std::string::npos,
              dropped)
        << c.constraints << "\n"
        << err;
  }

  // One box per block that lost constraints, naming its location and the
  // first number.
  testing::internal::CaptureStderr();
  Numprog::inv_table t = Tavikr::invariant_info(
      "Invariant @loc_2 ( x >= 5000000000 & y >= 0 & 3000000000 * y <= 0 ) Invariant @loc_3 ( x "
      ">= 0 )");
  std::string err = testing::internal::GetCapturedStderr();
  // The first and third constraints are dropped for their numbers, and the one between them
  // survives.
  EXPECT_EQ(text(t.find({2})), "y >= 0");
  EXPECT_EQ(text(t.find({3})), "x >= 0");
  EXPECT_NE(err.find("The invariant of location loc_2 holds 2 constraints that the problem "
                     "language cannot carry (the first: the number 5000000000 is larger than "
                     "1073741823)."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("loc_3"), std::string::npos) << err;

  // The projection answer is weakened the same way.
  testing::internal::CaptureStderr();
  // The h and the line break before ANSWER: are needed, since the marker isn't recognised at the
  // very start of the text.
  EXPECT_EQ(text(Tavikr::exists_projector("h\nANSWER:\n(x >= 5000000000 & y >= 0)")), "y >= 0");
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The projection answer holds a constraint"), std::string::npos) << err;
}

TEST(Tavikr, PositionOrThreadNumberTooLarge) {
  // A number that names a location or a thread cannot be left out.
  testing::internal::CaptureStderr();
  // Dropping the number would tie the invariant to a different location, so reading stops with a
  // lexer error. The limit here is that of int, not the smaller one for literals in constraints.
  EXPECT_THROW(Tavikr::invariant_info("Invariant @loc_1_99999999999 ( TRUE )"),
               Trslexer::LexerError);
  EXPECT_THROW(block("x__99999999999 >= 0"), Trslexer::LexerError);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The answer holds the number 99999999999, which is larger than the largest "
                     "integer 2147483647."),
            std::string::npos)
      << err;
}

// The lexer has no token that starts with an exclamation mark, so it stops at that one character:
// the message and last_token show ! and not !=. This message goes to standard output, unlike the
// ones about large numbers.
TEST(Tavikr, BadTokenIsALexerError) {
  testing::internal::CaptureStdout();
  EXPECT_THROW(block("x != 0"), Trslexer::LexerError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad token: !\n");
  EXPECT_EQ(Global::last_token, "!");
}

TEST(Tavikr, ProjectionAnswer) {
  // Reading ends at the parenthesis that closes the constraints; the later one after more is
  // ignored.
  EXPECT_EQ(text(Tavikr::exists_projector("Projection of r.in\nANSWER:\n(x >= 0)\nmore )")),
            "x >= 0");
  // An ANSWER: in the middle of a line is passed over, and the one that follows a line break
  // starts the answer.
  EXPECT_EQ(text(Tavikr::exists_projector("a ANSWER: (y >= 1) b\nANSWER:\n(x >= 0 & y == x)")),
            "x >= 0 & y = x");
  // Nothing after the closing parenthesis is read, not even a bad token.
  EXPECT_EQ(text(Tavikr::exists_projector("h\nANSWER:(FALSE)!!")), "false");
  // "ANSWER:" at the very start is the identifier ANSWER, where the marker
  // must stand.
  EXPECT_THROW(Tavikr::exists_projector("ANSWER:(x >= 0)"), Tavikr::Parse_error);
  // The last token shows that reading failed on the word itself, before the constraints.
  EXPECT_EQ(Global::last_token, "ANSWER");
}

TEST(Tavikr, SyntaxErrorKeepsTheLastToken) {
  // The line counter is global and may hold a value from an earlier parse. Starting at 1, the
  // single line break in the input makes the expected 2.
  Global::linenum = 1;
  EXPECT_THROW(Tavikr::invariant_info("Invariant @loc_1 (\n x >= )"), Tavikr::Parse_error);
  // The comparison lacks its right side, so the parser stops at the parenthesis where it needed a
  // term.
  EXPECT_EQ(Global::last_token, ")");
  EXPECT_EQ(Global::linenum, 2);
}

TEST(Tavikr, ConjList) {
  // The list may end at a closing parenthesis or, as in the second call, at the end of the text. A
  // lone TRUE still counts as one formula.
  std::vector<E::formula> ls = Tavikr::conj_list("x >= 0 & y <= 1)");
  EXPECT_EQ(ls.size(), 2u);
  EXPECT_EQ(Tavikr::conj_list("TRUE").size(), 1u);
}

// To this parser a text without blocks is valid and gives an empty table. Rejecting such an answer
// is left to extract_trs_info, which throws No_answer.
TEST(Tavikr, EmptyAnswerHasNoBlocks) {
  EXPECT_TRUE(Tavikr::invariant_info("").empty());
}

}  // namespace
