/*
 * Pins down the language of the spec and invariant files: which texts are read, what formula they
 * build and which error a bad one raises. Most tests push a short text through the spec_text
 * helpers and compare the result with a formula built by hand or read from a second, fully
 * parenthesized text. Errors come in three kinds: Parse_error for bad grammar, LexerError for a
 * byte that starts no token, and Sys::Failure for names, numbers or nesting beyond a limit. The
 * line counter in Global runs on from one reading to the next, so tests that check it first set it
 * to 1.
 */
#include "checker/spec_parser.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/spec_lexer.hpp"
#include "checker/spec_text.hpp"
#include "formula/global.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"
#include "support/std_errors.hpp"
#include "theories/num_expression.hpp"

namespace {

namespace NE = NumExpression;
using spec_text::read_invs;
using spec_text::read_specs;

// The formula of a spec file holding the one entry "s: TEXT".
NE::int_formula spec_formula(const std::string& text) {
  Specparser::specs s = read_specs("s: " + text);
  // An ASSERT is not possible in a function that returns a value; at(0) below throws if the list
  // is empty.
  EXPECT_EQ(s.size(), 1u);
  return s.at(0).second;
}

std::string par(const NE::int_formula& f) {
  return NE::int_formula_to_par_string(f);
}

NE::int_integer var(const std::string& name) {
  // The sort, the false primed flag and the two empty optionals must agree with what the parser
  // gives an identifier, because tests compare whole formulas with ==.
  return NE::int_integer{
      NE::VarInt{NE::build_var(name, NE::int_sort::Int, false, std::nullopt, std::nullopt)}};
}

NE::int_integer num(int n) {
  return NE::int_integer{NE::IntVal{n}};
}

NE::int_literal greater(NE::int_integer a, NE::int_integer b) {
  return NE::int_literal{NE::Atom{NE::int_atom{NE::Greater{std::move(a), std::move(b)}}}};
}

// The literal that the text, a comparison, reads as.
NE::int_literal literal_of(const std::string& text) {
  NE::int_formula f = spec_formula(text);
  const auto* l = std::get_if<NE::Literal>(&f.v);
  EXPECT_NE(l, nullptr) << text;
  return *l->l;
}

// Runs f, which must fail with a bad token; returns what it printed.
template <class F>
std::string bad_token_output(F f) {
  // The lexer prints the bad token before it throws, so stdout is captured around the call and
  // flushed before it is read back. Just LexerError is caught: another exception passes through
  // and fails the test.
  testing::internal::CaptureStdout();
  bool raised = false;
  try {
    f();
  } catch (const Speclexer::LexerError&) {
    raised = true;
  }
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(raised);
  return out;
}

// ---------------------------------------------------------------------------
// Precedence and associativity: each text reads as its explicitly
// parenthesized form.

struct Reading {
  const char* text;
  // The same formula with parentheses that spell out the grouping.
  const char* reading;
};

class PrecedenceTest : public testing::TestWithParam<Reading> {};

// Both texts go through the same parser, so a wrong grouping shows up as two unequal formulas.
// From loosest to tightest the table fixes the order "and", "or", "->", "<->", "~", which is not
// the usual one: "a > 0 and b > 0 or c > 0" groups the disjunction first. The binary connectives
// group to the right, whereas minus and division group to the left.
TEST_P(PrecedenceTest, ReadsAsParenthesized) {
  const Reading& r = GetParam();
  EXPECT_EQ(spec_formula(r.text), spec_formula(r.reading)) << r.text;
  EXPECT_NE(par(spec_formula(r.text)), "") << r.text;
}

// a, b, c literals; x, y, z integers.
INSTANTIATE_TEST_SUITE_P(
    Readings, PrecedenceTest,
    testing::Values(
        Reading{"a > 0 and b > 0 or c > 0", "a > 0 and (b > 0 or c > 0)"},
        Reading{"a > 0 or b > 0 and c > 0", "(a > 0 or b > 0) and c > 0"},
        Reading{"a > 0 -> b > 0 and c > 0", "(a > 0 -> b > 0) and c > 0"},
        Reading{"a > 0 and b > 0 -> c > 0", "a > 0 and (b > 0 -> c > 0)"},
        Reading{"a > 0 -> b > 0 -> c > 0", "a > 0 -> (b > 0 -> c > 0)"},
        Reading{"a > 0 <-> b > 0 -> c > 0", "(a > 0 <-> b > 0) -> c > 0"},
        Reading{"a > 0 or b > 0 -> c > 0", "a > 0 or (b > 0 -> c > 0)"},
        Reading{"a > 0 -> b > 0 <-> c > 0", "a > 0 -> (b > 0 <-> c > 0)"},
        Reading{"a > 0 <-> b > 0 <-> c > 0", "a > 0 <-> (b > 0 <-> c > 0)"},
        Reading{"a > 0 and b > 0 and c > 0", "a > 0 and (b > 0 and c > 0)"},
        Reading{"a > 0 or b > 0 or c > 0", "a > 0 or (b > 0 or c > 0)"},
        Reading{"~ a > 0 and b > 0", "(~ a > 0) and b > 0"},
        Reading{"~ a > 0 <-> b > 0", "(~ a > 0) <-> b > 0"}, Reading{"~ ~ a > 0", "~ (~ a > 0)"},
        Reading{"a > 0 /\\ b > 0 \\/ c > 0", "a > 0 and (b > 0 or c > 0)"},
        Reading{"x - y - z > 0", "(x - y) - z > 0"}, Reading{"- x * y > 0", "(- x) * y > 0"},
        Reading{"x + y * z > 0", "x + (y * z) > 0"}, Reading{"x * y + z > 0", "(x * y) + z > 0"},
        Reading{"x / y / z > 0", "(x / y) / z > 0"}, Reading{"x - - y > 0", "x - (- y) > 0"},
        Reading{"x + y = y + x", "(x + y) = (y + x)"}));

// Comparing two readings would miss an operand swap made alike in both, so here the printed form
// is checked as well. In the third text the unary minus takes x before the product does, and 3 is
// subtracted last, from x - y.
TEST(SpecParser, ReadingsBuildTheOperatorsInTextOrder) {
  EXPECT_EQ(par(spec_formula("x > 0 -> y > 0 and y < 5")), "(((x > 0) -> (y > 0)) /\\ (y < 5))");
  EXPECT_EQ(par(spec_formula("a > 0 <-> b > 0 -> c > 0")), "(((a > 0) <->(b > 0)) -> (c > 0))");
  EXPECT_EQ(par(spec_formula("- x * y >= x - y - 3")), "(((-x) * y) >= ((x - y) - 3))");
  EXPECT_EQ(par(spec_formula("true and ~ false")), "(true /\\ (~false))");
}

// ---------------------------------------------------------------------------
// Values built

TEST(SpecParser, IdentifiersAreGlobalUnprimedIntegerVariables) {
  // The prime is simply part of the name: "x'" becomes a variable with that id and primed false,
  // unrelated to x.
  NE::int_literal l = literal_of("x' > x");
  EXPECT_EQ(l, greater(var("x'"), var("x")));
  const auto& g = std::get<NE::Greater>(std::get<NE::Atom>(l.v).a->v);
  const auto& v = *std::get<NE::VarInt>(g.x->v).v;
  EXPECT_EQ(v.id, "x'");
  EXPECT_FALSE(v.primed);
  EXPECT_EQ(v.sort, NE::int_sort::Int);
  EXPECT_FALSE(v.th.has_value());
  EXPECT_FALSE(v.proc.has_value());
}

TEST(SpecParser, NegativeNumberIsNegationOfPositive) {
  // The minus sign stays an operator, so -3 is IntNeg over 3 and not IntVal{-3}.
  EXPECT_EQ(literal_of("x > -3"), greater(var("x"), NE::int_integer{NE::IntNeg{num(3)}}));
  // This is the largest number that is accepted; one more raises Sys::Failure, as
  // NumberOutOfRangeIsAFailure checks.
  EXPECT_EQ(literal_of("x > 2147483647"), greater(var("x"), num(2147483647)));
}

TEST(SpecParser, EqualityIsBetweenIntegerTerms) {
  // Greater holds integers directly, but Eq and InEq hold terms, so each side needs the IntT
  // wrapper.
  NE::int_term tx{NE::IntT{var("x")}};
  NE::int_term ty{NE::IntT{var("y")}};
  EXPECT_EQ(literal_of("x = y"), (NE::int_literal{NE::Atom{NE::int_atom{NE::Eq{tx, ty}}}}));
  // "!=" has an atom of its own; it is not read as a negated Eq.
  EXPECT_EQ(literal_of("x != y"), (NE::int_literal{NE::Atom{NE::int_atom{NE::InEq{tx, ty}}}}));
}

struct SlashCase {
  const char* text;
  // The integer expected to the left of "> 0".
  NE::int_integer left;
};

// A slash right after a name's characters continues the name, so "x/2" is one variable and a
// division of x by 2 needs a space before the slash. "4/2" is a division without spaces, because a
// number cannot continue with a slash.
TEST(SpecParser, SlashInsideAWordBelongsToTheIdentifier) {
  const std::vector<SlashCase> cases = {
      {"x/2 > 0", var("x/2")},
      {"x / 2 > 0", NE::int_integer{NE::IntDiv{var("x"), num(2)}}},
      {"4/2 > 0", NE::int_integer{NE::IntDiv{num(4), num(2)}}},
      {"a@b_1/c' > 0", var("a@b_1/c'")},
  };
  for (const SlashCase& c : cases) EXPECT_EQ(literal_of(c.text), greater(c.left, num(0))) << c.text;
}

TEST(SpecParser, KeywordsAreLowerCaseWholeWords) {
  EXPECT_EQ(literal_of("And > TRUE"), greater(var("And"), var("TRUE")));
  // The longest match wins: the "and" at the start of "andx" is not split off as a keyword.
  EXPECT_EQ(literal_of("andx > orx"), greater(var("andx"), var("orx")));
  EXPECT_EQ(literal_of("truex > False"), greater(var("truex"), var("False")));
}

TEST(SpecParser, SpecEntriesInFileOrderWithRepeatedNames) {
  // Entries need no separator: a name with a colon after it opens the next one, even on the same
  // line, and blanks may stand before the colon. A repeated name makes a second entry and does not
  // replace or extend the first.
  Specparser::specs s = read_specs("s1: x > 0\n\n s1 : true s2: false\n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].first, "s1");
  EXPECT_EQ(s[0].second, (NE::int_formula{NE::Literal{greater(var("x"), num(0))}}));
  EXPECT_EQ(s[1].first, "s1");
  EXPECT_EQ(s[1].second, NE::int_formula{NE::True{}});
  EXPECT_EQ(s[2].first, "s2");
  EXPECT_EQ(s[2].second, NE::int_formula{NE::False{}});
}

// An invariant is a flat conjunction. A lone "true" or "false" gets its own form, TrueConj or
// FalseConj, while comparisons are collected in the list of a Conj.
TEST(SpecParser, InvariantEntries) {
  Specparser::invariants one = read_invs("l1: true");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].first, "l1");
  EXPECT_EQ(one[0].second, NE::conjunctive_formula{NE::TrueConj{}});

  // The identifier l2 cannot continue the comparison after 10, so it ends the first entry.
  Specparser::invariants two = read_invs("l1: x >= 0 and x <= 10 l2: false");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].first, "l1");
  EXPECT_EQ(NE::conjlit_to_string(NE::no_parenthesis, two[0].second), "x >= 0 /\\ x <= 10");
  EXPECT_EQ(std::get<NE::Conj>(two[0].second.v).ls.size(), 2u);
  EXPECT_EQ(two[1].first, "l2");
  EXPECT_EQ(two[1].second, NE::conjunctive_formula{NE::FalseConj{}});
}

TEST(SpecParser, InvariantAsTheGeneratorWritesIt) {
  Specparser::invariants invs = read_invs(
      "loc_1_2: N1 >= 0 /\\ N2 = N - N1 /\\ main_y__i2 + 1 <= 3 * x /\\ N1 != -1\n\n"
      "loc_2_2: false\n\n");
  ASSERT_EQ(invs.size(), 2u);
  // The fully parenthesized print shows the grouping: sums and products lie below the comparison,
  // and -1 prints as "(-1)" because it is a negation of 1.
  EXPECT_EQ(invs[0].first, "loc_1_2");
  EXPECT_EQ(NE::conjlit_to_string(NE::add_parenthesis, invs[0].second),
            "(N1 >= 0) /\\ (N2 = (N - N1)) /\\ ((main_y__i2 + 1) <= (3 * x)) /\\ (N1 != (-1))");
}

TEST(SpecParser, ParenthesesInBothFiles) {
  EXPECT_EQ(literal_of("(x) > 0"), greater(var("x"), num(0)));
  EXPECT_EQ(spec_formula("(x > 0)"), spec_formula("x > 0"));
  // An opening parenthesis does not tell what it encloses: here the outer pair holds a comparison
  // and the inner pairs hold integers, and the parser has to sort out both.
  EXPECT_EQ(spec_formula("((x) + (1) > 0)"), spec_formula("x + 1 > 0"));
  EXPECT_EQ(read_invs("l: (x) > 0").size(), 1u);
  // In the invariant language parentheses go around integer expressions only, so a pair around a
  // whole comparison is a syntax error.
  EXPECT_THROW(read_invs("l: (x > 0)"), Specparser::Parse_error);
}

// ---------------------------------------------------------------------------
// Errors

struct Rejected {
  const char* text;
  // True reads the text as a spec file, false as an invariant file.
  bool spec_file;
};

class SyntaxErrorTest : public testing::TestWithParam<Rejected> {};

TEST_P(SyntaxErrorTest, IsTheParseError) {
  const Rejected& r = GetParam();
  if (r.spec_file) {
    EXPECT_THROW(read_specs(r.text), Specparser::Parse_error) << r.text;
  } else {
    EXPECT_THROW(read_invs(r.text), Specparser::Parse_error) << r.text;
  }
}

// Several rules meet in this table. A file needs at least one entry and an entry needs a formula;
// comparisons do not chain; an integer alone is no formula, not even under "~"; and a
// parenthesized comparison cannot be added to. Invariants further refuse "or", "~", "->" and
// "<->", and take "true" or "false" only as the whole formula, not as a conjunct.
INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxErrorTest,
    testing::Values(Rejected{"", true}, Rejected{"", false}, Rejected{"\n \n", true},
                    Rejected{"s:", true}, Rejected{"s: x > 0 t:", true}, Rejected{"l:", false},
                    Rejected{"s: x > 0 > 1", true}, Rejected{"s: x = y = z", true},
                    Rejected{"l: x > 0 or y > 0", false}, Rejected{"l: ~ x > 0", false},
                    Rejected{"l: x > 0 -> y > 0", false}, Rejected{"l: x > 0 <-> y > 0", false},
                    Rejected{"l: true and x > 0", false}, Rejected{"l: x > 0 and false", false},
                    Rejected{"s x > 0", true}, Rejected{"s: x", true}, Rejected{"s: x + > 0", true},
                    Rejected{"3: x > 0", true}, Rejected{"s: (x > 0", true},
                    Rejected{"s: x > 0)", true}, Rejected{"s: ~ x", true},
                    Rejected{"s: (x > 0) + 1 > 0", true}));

// The entry point that the caller picks decides the language, not anything in the text.
TEST(SpecParser, SameTextInBothFiles) {
  EXPECT_EQ(read_specs("l1: x > 0 or y > 0").size(), 1u);
  EXPECT_THROW(read_invs("l1: x > 0 or y > 0"), Specparser::Parse_error);
}

TEST(SpecParser, ParseErrorNamesInputLineAndToken) {
  Global::linenum = 1;
  try {
    read_specs("s: x > 0\nt: x > 0 > 1");
    FAIL() << "no error";
  } catch (const Specparser::Parse_error& e) {
    EXPECT_EQ(e.arg(), "spec, line 2: syntax error at `>'");
  }
  try {
    read_specs("s:\n");
    FAIL() << "no error";
  } catch (const Specparser::Parse_error& e) {
    EXPECT_EQ(e.arg(), "spec, line 2: syntax error at end of input");
  }
}

TEST(SpecParser, IdentifierBeforeConjunctionSignTakesTheSlash) {
  // The name swallows the slash and becomes "y/", which leaves a lone backslash that starts no
  // token.
  EXPECT_EQ(bad_token_output([] { read_specs("s: x > y/\\ y > 0"); }), "Bad token: \\\n");
  EXPECT_EQ(Global::last_token, "\\");
  EXPECT_EQ(spec_formula("x > y /\\ y > 0"), spec_formula("x > y and y > 0"));
  // A disjunction sign may touch the name before it, since a backslash cannot belong to a name and
  // so ends it.
  EXPECT_EQ(spec_formula("x > y\\/ y > 0"), spec_formula("x > y or y > 0"));
}

TEST(SpecParser, BadTokens) {
  // A carriage return is not skipped as a blank, so a file with CRLF line ends fails on its first
  // line.
  EXPECT_EQ(bad_token_output([] { read_invs("l: x > 0\r\nm: true\r\n"); }), "Bad token: \\r\n");
  EXPECT_EQ(bad_token_output([] { read_specs("s: x.y > 0"); }), "Bad token: .\n");
  EXPECT_EQ(bad_token_output([] { read_specs("s: a[1] > 0"); }), "Bad token: [\n");
  EXPECT_EQ(bad_token_output([] { read_specs("s: _x > 0"); }), "Bad token: _\n");
  EXPECT_EQ(bad_token_output([] { read_specs("s: x > 'y"); }), "Bad token: '\n");
  EXPECT_EQ(bad_token_output([] { read_specs("s: x > @"); }), "Bad token: @\n");
  // The explicit length of 8 keeps the NUL byte in the string; built from the bare literal, the
  // string would stop before it.
  EXPECT_EQ(bad_token_output([] { read_specs(std::string("s: x > \0", 8)); }),
            "Bad token: \\x00\n");
  // The input is the two-byte UTF-8 form of one letter. The lexer works on bytes, so it reports
  // just the first of them.
  EXPECT_EQ(bad_token_output([] { read_specs("s: x > \xc3\xa9"); }), "Bad token: \\xc3\n");
}

// The error of a bad byte names the file and the line of the byte.
TEST(SpecParser, BadTokenErrorNamesFileAndLine) {
  struct bad_case {
    std::string text;
    const char* arg;
  };
  const std::vector<bad_case> cases = {
      {"l: x > 0\r\nm: true\r\n", "invs: line 1: the character \\r starts no token"},
      {"l: x > 0\nm: y ? 1\n", "invs: line 2: the character ? starts no token"},
      {std::string("l: true\n\n\0", 11), "invs: line 3: the character \\x00 starts no token"},
  };
  for (const bad_case& c : cases) {
    // The capture keeps the lexer's printed message out of the test log; only the exception's text
    // matters here.
    testing::internal::CaptureStdout();
    try {
      read_invs(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Speclexer::LexerError& e) {
      EXPECT_EQ(e.arg(), c.arg);
    }
    testing::internal::GetCapturedStdout();
  }
}

// Names and nesting are bounded: what reaches the limit is read, what
// passes it fails with the file, the line and the limit, in little time
// even at megabyte sizes.
// Inputs at the readers' limits are as deep as the programs' large job
// stack allows: the test reads them on such a stack too.
void limits_of_names_and_nesting() {
  // A name of exactly the limit's length is still read.
  const std::string longest(InputLimits::max_generated_name_length, 'n');
  EXPECT_EQ(read_specs("s: " + longest + " > 0").size(), 1u);
  try {
    read_specs("s:\n" + std::string(10 << 20, 'n') + " > 0");
    ADD_FAILURE();
  } catch (const Sys::Failure& e) {
    EXPECT_EQ(e.arg(), "spec: line 2: a name of 10485760 characters is longer than the limit of " +
                           std::to_string(InputLimits::max_generated_name_length));
  }
  // sum(3) gives "x + x + x".
  auto sum = [](int n) {
    std::string t = "x";
    for (int k = 1; k < n; ++k) t += " + x";
    return t;
  };
  // The expected messages below spell this limit out as 100000, so changing the constant means
  // changing them too.
  const int limit = InputLimits::max_nesting;
  // A sum of n terms is a chain of n - 1 additions under the comparison.
  EXPECT_EQ(read_specs("s: " + sum(limit - 2) + " > 0").size(), 1u);
  // Parentheses and chains of disjunctions just within the limit are read,
  // though the reader counts them before it builds them.
  EXPECT_EQ(read_specs("s: " + std::string(limit - 3, '(') + "x > 0" + std::string(limit - 3, ')'))
                .size(),
            1u);
  std::string disjunction = "s: x > 0";
  for (int k = 0; k < limit - 3; ++k) disjunction += " \\/ x > 0";
  EXPECT_EQ(read_specs(disjunction).size(), 1u);
  // Each text passes the limit by another route: a chain of additions, parentheses and negations.
  // All three must end in the same failure and not exhaust the stack.
  const std::string too_deep[] = {
      "s: " + sum(limit + 1) + " > 0",
      "s: " + std::string(limit + 1, '(') + "x" + std::string(limit + 1, ')') + " > 0",
      "s: " + std::string(limit + 1, '~') + "x > 0",
  };
  for (const std::string& text : too_deep) {
    try {
      read_specs(text);
      // The texts run to more than 100000 characters, so a failure shows just the beginning.
      ADD_FAILURE() << text.substr(0, 40);
    } catch (const Sys::Failure& e) {
      // Whatever the message adds from " (" on is left out of the comparison.
      EXPECT_EQ(e.arg().substr(0, e.arg().find(" (")),
                "spec: line 1: formulas nest deeper than the limit of 100000 levels");
    }
  }
  // A formula near the limit prints, fully parenthesized, as deep as it is
  // and reads back as itself (the printed text nests two levels for each
  // negation).
  const int negations = limit / 2 - 2;
  // With a limit of 100000 there are 49998 negations. Printed, each one is a parenthesis and a
  // "~", so reading the text back reaches about 99996 levels, just below the limit.
  const Specparser::specs deep = read_specs("s: " + std::string(negations, '~') + "x > 0");
  ASSERT_EQ(deep.size(), 1u);
  const std::string printed = NE::int_formula_to_par_string(deep[0].second);
  EXPECT_EQ(printed.substr(0, 6), "(~(~(~");
  // Each negation prints three characters, "(~" and ")", around the seven of "(x > 0)": 3 * 49998
  // + 7 = 150001.
  EXPECT_EQ(printed.size(), 3u * negations + std::string("(x > 0)").size());
  const Specparser::specs again = read_specs("s: " + printed);
  ASSERT_EQ(again.size(), 1u);
  // A failing EXPECT_EQ would also print both operands, which here are tens of thousands of levels
  // deep.
  EXPECT_TRUE(again[0].second == deep[0].second);
  // Long lists of entries are flat.
  std::string many;
  // Depth is counted within an entry, so the number of entries may exceed the nesting limit;
  // 100010 of them are read here.
  for (int k = 0; k < limit + 10; ++k) many += "l" + std::to_string(k) + ": x > 0 /\\ y > 0\n";
  EXPECT_EQ(read_invs(many).size(), std::size_t(limit + 10));
  // Each conjunct of an invariant is a level, as the queries made of it nest.
  auto conjunction = [](int n) {
    // conjunction(3) gives three conjuncts under the one name l.
    std::string t = "l: x > 0";
    for (int k = 1; k < n; ++k) t += " /\\ x > 0";
    return t;
  };
  EXPECT_EQ(read_invs(conjunction(limit - 10)).size(), 1u);
  try {
    read_invs("\n" + conjunction(limit + 2));
    ADD_FAILURE();
  } catch (const Sys::Failure& e) {
    EXPECT_EQ(e.arg().substr(0, e.arg().find(" (")),
              "invs: line 2: formulas nest deeper than the limit of 100000 levels");
  }
}

TEST(SpecParser, LimitsOfNamesAndNesting) {
  JobRun::on_large_stack([] { limits_of_names_and_nesting(); });
}

// The first number is one past the largest signed 32-bit value, the second does not fit in 64 bits
// either. Both are well-formed tokens, so the failure is Sys::Failure and neither a LexerError nor
// a Parse_error.
TEST(SpecParser, NumberOutOfRangeIsAFailure) {
  EXPECT_THROW(read_specs("s: x > 2147483648"), Sys::Failure);
  EXPECT_THROW(read_invs("l: x > 99999999999999999999999999999"), Sys::Failure);
}

// ---------------------------------------------------------------------------
// Shared lexer state

TEST(SpecLexer, LastTokenAndLineCounter) {
  Global::linenum = 1;
  Speclexer::lexbuf buf(std::string_view("s :\tx\n\n<->"), "t");
  std::vector<Speclexer::kind> kinds;
  std::vector<std::string> texts;
  for (;;) {
    Speclexer::token t = Speclexer::norm(buf);
    kinds.push_back(t.k);
    // Global::last_token is overwritten by the next call of norm, so its text is copied right
    // after each token.
    texts.push_back(Global::last_token);
    if (t.k == Speclexer::kind::IDENT) {
      // Both identifiers stand before the first newline.
      EXPECT_EQ(t.line, 1);
    }
    if (t.k == Speclexer::kind::END_OF_INPUT) break;
  }
  using K = Speclexer::kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::IDENT, K::COLON, K::IDENT, K::LOGICAL_IFF, K::END_OF_INPUT}));
  EXPECT_EQ(texts, (std::vector<std::string>{"s", ":", "x", "<->", "EOF"}));
  // Two newlines were passed from a start of 1, and the global counter and the buffer's agree
  // because both began there.
  EXPECT_EQ(Global::linenum, 3);
  EXPECT_EQ(buf.line(), 3);
}

TEST(SpecLexer, CounterGoesOnAcrossInputs) {
  Global::linenum = 1;
  read_invs("l1: true\nl2: false\n");
  EXPECT_EQ(Global::linenum, 3);
  Speclexer::lexbuf buf(std::string_view("\n\ns: x > 0"), "spec");
  // A new buffer counts from 1, whereas the global counter stays at the 3 left by the first
  // reading. The two leading newlines then take them to 3 and 5.
  EXPECT_EQ(buf.line(), 1);
  Specparser::specification(Speclexer::norm, buf);
  EXPECT_EQ(Global::linenum, 5);
  EXPECT_EQ(buf.line(), 3);
}

TEST(SpecLexer, ComparisonSigns) {
  using K = Speclexer::kind;
  // Many of these signs begin alike, such as "<", "<=" and "<->" or "/" and "/\", so the lexer
  // must take the longest one that fits. Leading zeros are allowed in a number.
  const std::vector<std::pair<const char*, K>> cases = {
      {"<", K::MATH_LESS},         {"<=", K::MATH_LESS_EQ}, {">", K::MATH_GREATER},
      {">=", K::MATH_GREATER_EQ},  {"=", K::EQUALS},        {"!=", K::NOT_EQUALS},
      {"->", K::LOGICAL_THEN},     {"<->", K::LOGICAL_IFF}, {"~", K::LOGICAL_NOT},
      {"/", K::MATH_DIV},          {"/\\", K::LOGICAL_AND}, {"\\/", K::LOGICAL_OR},
      {"and", K::LOGICAL_AND},     {"or", K::LOGICAL_OR},   {"true", K::LOGICAL_TRUE},
      {"false", K::LOGICAL_FALSE}, {"007", K::NUMBER},
  };
  for (const auto& [text, k] : cases) {
    Speclexer::lexbuf buf(std::string_view(text), "t");
    Speclexer::token t = Speclexer::norm(buf);
    EXPECT_EQ(t.k, k) << text;
    // Finding the end of input at once shows that the first token took the whole text and left
    // nothing behind.
    EXPECT_EQ(Speclexer::norm(buf).k, K::END_OF_INPUT) << text;
  }
}

}  // namespace
