/*
 * Checks the lexer by the kinds, values and failure messages it yields for short texts. Two
 * helpers do much of the work: kinds() resets the shared state and collects tokens through the
 * first Lend, and failure() runs kinds() and turns a thrown Glbdefs::Failure into its message. The
 * line count lives outside the buffer, in Trs_lexer::state(), so a test can still read it after a
 * failure.
 */
#include "analyzers/trs_lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzers/glbdefs.hpp"
#include "support/reset_state.hpp"

namespace {

using Trs_lexer::kind;

// The tokens of a text up to and including the first Lend, as kinds.
std::vector<kind> kinds(const std::string& text) {
  // The line count must start at 1 again, or the line in a failure message would depend on the
  // texts lexed before.
  vorn_test::reset_all_state();
  Trs_lexer::lexbuf buf(text);
  std::vector<kind> out;
  for (;;) {
    out.push_back(Trs_lexer::lexer(buf).k);
    if (out.back() == kind::Lend) return out;
  }
}

// The failure message of lexing a text to its end.
std::string failure(const std::string& text) {
  try {
    kinds(text);
  } catch (const Glbdefs::Failure& f) {
    return f.msg();
  }
  return "no failure";
}

TEST(TrsLexer, Keywords) {
  const std::vector<std::pair<std::string, kind>> cases = {
      {"problem", kind::LProblem}, {"var", kind::Lvar},         {"shared", kind::LShared},
      {"global", kind::LShared},   {"local", kind::LLocal},     {"nat", kind::Ltype},
      {"real", kind::Ltype},       {"init", kind::Linit},       {"initial", kind::Linit},
      {"inv", kind::Linv},         {"invariant", kind::Linv},   {"final", kind::Lfinal},
      {"loc", kind::Lloc},         {"location", kind::Lloc},    {"trs", kind::Ltrs},
      {"transition", kind::Ltrs},  {"preserve", kind::LPres},   {"pres", kind::LPres},
      {"goto", kind::Lgoto},       {"true", kind::Ltrue},       {"false", kind::Lfalse},
      {"problems", kind::Lident},  {"initially", kind::Lident}, {"var1", kind::Lident},
      {"Problem", kind::Lident},   {"END", kind::Lident},       {"x_1", kind::Lident},
  };
  for (const auto& [text, k] : cases)
    EXPECT_EQ(kinds(text), (std::vector<kind>{k, kind::Lend})) << text;
  // The word end gives the same kind as the end of the input, so kinds() stops at either.
  EXPECT_EQ(kinds("end"), std::vector<kind>{kind::Lend});
  EXPECT_EQ(kinds(""), std::vector<kind>{kind::Lend});
}

TEST(TrsLexer, SymbolsTakeTheLongestMatch) {
  // A symbol takes as many characters as it can: := wins over a lone colon, so :=: is an
  // assignment and then a colon. A comment runs to the newline, and a carriage return inside it is
  // skipped.
  const std::vector<std::pair<std::string, std::vector<kind>>> cases = {
      {"->", {kind::Larrow}},
      {"- >=", {kind::Lminus, kind::Lgeq}},
      {":=:", {kind::Lassign, kind::Lcolon}},
      {"/\\/", {kind::Land, kind::Ldiv}},
      {"&", {kind::Land}},
      {"{}()[],",
       {kind::LOpenCurly, kind::LCloseCurly, kind::Lopenround, kind::Lcloseround,
        kind::Lopensqbrace, kind::Lclosesqbrace, kind::Lcomma}},
      {"=<=>=+*'", {kind::Leq, kind::Lleq, kind::Lgeq, kind::Lplus, kind::Lmult, kind::LPrime}},
      {"12ab", {kind::Lint, kind::Lident}},
      {"x#comment\ny", {kind::Lident, kind::Lident}},
      {"x%comment \r with a carriage return\ny", {kind::Lident, kind::Lident}},
      {"# to the end", {}},
  };
  // Taken by value, since Lend is appended to expected.
  for (auto [text, expected] : cases) {
    expected.push_back(kind::Lend);
    EXPECT_EQ(kinds(text), expected) << text;
  }
}

TEST(TrsLexer, TokenValues) {
  Trs_lexer::lexbuf buf("007 1073741823 name");
  EXPECT_EQ(Trs_lexer::lexer(buf).value, 7);
  EXPECT_EQ(Trs_lexer::lexer(buf).value, 1073741823);
  EXPECT_EQ(Trs_lexer::lexer(buf).text, "name");
}

TEST(TrsLexer, TheEndOfTheInputStaysTheEnd) {
  Trs_lexer::lexbuf buf("x");
  EXPECT_EQ(Trs_lexer::lexer(buf).k, kind::Lident);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Trs_lexer::lexer(buf).k, kind::Lend);
}

TEST(TrsLexer, LinesAreCountedAcrossComments) {
  // Three newlines come before the semicolon, two of them closing comments, so the count is 1 + 3
  // = 4.
  EXPECT_EQ(failure("a\n# one\n% two\n  ;"), " Error: ; Line: 4 \n");
  EXPECT_EQ(Trs_lexer::state().line_number, 4);
}

TEST(TrsLexer, CharactersThatStartNoToken) {
  const std::vector<std::string> bad = {"<", ">", "!",  ";", "_x", ".",  "$",    "?",    "@",   "^",
                                        "|", "~", "\"", "`", "\\", "\r", "\x01", "\x7f", "\xff"};
  for (const std::string& text : bad)
    EXPECT_EQ(failure("x " + text), " Error: " + text.substr(0, 1) + " Line: 1 \n") << text;
  // The lengths 3 and 19 are spelled out because a plain C string would end at the zero byte.
  EXPECT_EQ(failure(std::string("x \0", 3)), std::string(" Error: \0 Line: 1 \n", 19));
  EXPECT_EQ(failure("problem\r\n"), " Error: \r Line: 1 \n");
}

TEST(TrsLexer, IntegersAboveTheLimitFail) {
  // The bound is on the value, 2^30 - 1 = 1073741823, and not on the number of digits: leading
  // zeros are accepted.
  EXPECT_EQ(failure("1073741824"), "int_of_string");
  EXPECT_EQ(failure("99999999999999999999999"), "int_of_string");
  EXPECT_EQ(failure("0000000000001073741823"), "no failure");
}

}  // namespace
