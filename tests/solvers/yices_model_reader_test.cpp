/*
 * Runs short texts of parenthesised equations through the lexer and parser for solver models and
 * compares the resulting model, printed back as text, with the expected lines. The lexer is also
 * driven alone, one token per text. Global::get_last() is read after a lexer run to see which
 * lexeme was recorded last.
 */
#include "solvers/yices_model_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/global.hpp"

namespace GM = GenericModel;

namespace {

GM::model read(const std::string& text) {
  YicesModelLexer::lexbuf buf(text);
  return YicesModelParser::generic_model(YicesModelLexer::norm, buf);
}

std::string shown(const std::string& text) {
  return GM::model_to_str(read(text));
}

struct model_case {
  const char* what;
  std::string text;
  std::string expected;
};

// The expected texts fix the printed form: the name goes on the left whichever side it had,
// constants come before applications (x and y before f), and -0 prints as 0. An equation between
// two names gives both the value that a later entry supplies for one of them.
TEST(YicesModelReaderTest, ReadsEveryShapeOfEntry) {
  const std::vector<model_case> cases = {
      {"a name equal to a number", "(= x 5)", "x = 5\n"},
      {"a number equal to a name", "(= 5 x)", "x = 5\n"},
      {"a negative number", "(= x -4)\n(= -0 y)", "x = -4\ny = 0\n"},
      {"an application to two numbers and a thread", "(= (f 1 -2 tt_3) 5)", "f (1,-2,tt_3) = 5\n"},
      {"two equal names, then a value", "(= a b)\n(= b 3)", "a = 3\nb = 3\n"},
      {"a record", "(= c (mk-record data::ee_1 next::null lockid::NoThread))",
       "c = mk-record {data::ee_1; next::null; lockid::NoThread}\n"},
      {"the ends of the element order as values",
       "(= (lesselem lowestElem highestElem) true)\n(= c (mk-record data::highestElem next::null "
       "lock::NoThread))\n(= e lowestElem)",
       "c = mk-record {data::highestElem; next::null; lock::NoThread}\ne = lowestElem\nlesselem "
       "(lowestElem,highestElem) = true\n"},
      {"a select entry is ignored", "(= (select c data) ee_1)\n(= x true)", "x = true\n"},
      {"the name error", "(= error false)", "error = false\n"},
      {"an empty evidence", "", ""},
      {"the evidence the installed solver prints", "(= x -4)\n(= y -4)\n(= (f 1 2) 5)\n",
       "x = -4\ny = -4\nf (1,2) = 5\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.expected) << c.what;
}

// A value of x left over from the first read would show up as an extra line in the second.
TEST(YicesModelReaderTest, ConsecutiveReadsAreIndependent) {
  EXPECT_EQ(shown("(= x 1)"), "x = 1\n");
  EXPECT_EQ(shown("(= y 2)"), "y = 2\n");
}

// In order: an unclosed entry, an equation of two numbers, an entry without the equals sign, a
// name as argument where a number or thread belongs, and a surplus closing parenthesis.
TEST(YicesModelReaderTest, RefusesTextsOutsideTheGrammar) {
  for (const std::string text : {"(= x 5", "(= 1 2)", "(x 5)", "(= (f x) 5)", "(= x 5))"})
    EXPECT_THROW(read(text), YicesModelParser::Parse_error) << text;
}

TEST(YicesModelReaderTest, BadCharacterIsPrintedAndRaised) {
  for (const std::string bad : {"-", ":", "\r", ";"}) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(read("(= x " + bad + ")"), YicesModelLexer::LexerError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad token: " + bad + "\n");
    EXPECT_EQ(Global::get_last(), bad);
  }
}

// The value and the recorded lexeme can differ: -012 yields the value -12 but is recorded as
// written, and keywords carry an empty value. nullx shows that a keyword must be the whole word.
TEST(YicesModelLexerTest, KeywordsPrefixedValuesAndIdentifiers) {
  using YicesModelLexer::kind;
  struct lex_case {
    std::string text;
    kind k;
    std::string value;
    std::string last;
  };
  const std::vector<lex_case> cases = {
      {"::", kind::DOUBLE_COLON, "", "::"},     {"null", kind::NULL_VALUE, "", "null"},
      {"nullx", kind::IDENT, "nullx", "nullx"}, {"mk-record", kind::MK_RECORD, "", "mk-record"},
      {"-012", kind::NUMBER, "-12", "-012"},    {"ee_4", kind::ELEM_ELEM, "ee_4", "ee_4"},
      {"aa_4'", kind::IDENT, "aa_4'", "aa_4'"}, {"false", kind::BOOL, "false", "false"},
      {"select", kind::SELECT, "", "select"},   {"", kind::END_OF_INPUT, "", "EOF"},
  };
  for (const auto& c : cases) {
    YicesModelLexer::lexbuf buf(c.text);
    const YicesModelLexer::token t = YicesModelLexer::norm(buf);
    EXPECT_EQ(t.k, c.k) << c.text;
    EXPECT_EQ(t.text, c.value) << c.text;
    EXPECT_EQ(Global::get_last(), c.last) << c.text;
  }
}

}  // namespace
