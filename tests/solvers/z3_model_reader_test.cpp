/*
 * Feeds model texts in Z3's notation through Z3ModelLexer and Z3ModelParser and compares the
 * outcome, either the printed GM::model or the exception raised, with a literal expectation. The
 * model tests go through read, most of them by way of shown, so one expected string covers tokens,
 * grammar, array conversion and output order together. The lexer tests call norm directly and look
 * at a single token. The last lexeme and the line number live in Global and outlast a read, so the
 * tests check them right after lexing or relative to a value taken beforehand.
 */
#include "solvers/z3_model_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/global.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"

namespace GM = GenericModel;

namespace {

// The parser is handed norm itself and pulls tokens from the buffer as it needs them, so errors
// from the lexer as well as the parser leave through this call. Only the first model in the text
// is read.
GM::model read(const std::string& text) {
  Z3ModelLexer::lexbuf buf(text);
  return Z3ModelParser::generic_model(Z3ModelLexer::norm, buf);
}

// Printing does not follow the order of the text: plain constants come first, then functions and
// arrays, each group sorted by name. A function's default is printed as (_) ahead of its single
// points.
std::string shown(const std::string& text) {
  return GM::model_to_str(read(text));
}

struct model_case {
  const char* what;
  std::string text;
  std::string expected;
};

TEST(Z3ModelReaderTest, ReadsEveryShapeOfEntry) {
  // An ite chain and a nest of stores are both flattened to a default plus points, and the
  // outermost mention of an index wins. For the store over k!1, the function gives default 2 and
  // point 3 -> 1, then the store replaces that point, leaving a (3) = 7. A point equal to the
  // default is still kept, as m (3) = 7 shows.
  const std::vector<model_case> cases = {
      {"an Int constant", "(model (define-fun x () Int 5))", "x = 5\n"},
      {"leading zeros are dropped", "(model (define-fun x () Int 007))", "x = 7\n"},
      {"a negative number", "(model (define-fun x () Int (- 4)))", "x = -4\n"},
      {"minus zero", "(model (define-fun x () Int (- 0)))", "x = 0\n"},
      {"a model without entries", "(model )", ""},
      {"an ite chain with a final else",
       "(model (define-fun f ((x!0 Int)) Int (ite (= x!0 0) 3 (ite (= x!0 1) (- 2) 3))))",
       "f (_) = 3\nf (0) = 3\nf (1) = -2\n"},
      {"a negative argument", "(model (define-fun f ((x!0 Int)) Int (ite (= x!0 (- 1)) 3 4)))",
       "f (_) = 4\nf (-1) = 3\n"},
      {"the first of two equal conditions holds",
       "(model (define-fun f ((x!0 Int)) Int (ite (= x!0 0) 3 (ite (= x!0 0) 4 5))))",
       "f (_) = 5\nf (0) = 3\n"},
      {"a condition joining two equalities, whatever the names",
       "(model (define-fun g ((b Int) (a Int)) Int (ite (and (= b 1) (= a 2)) 9 0)))",
       "g (_) = 0\ng (1,2) = 9\n"},
      {"an as-array reference to a k! function",
       "(model (define-fun m () (Array Int Int) (_ as-array k!0))"
       "  (define-fun k!0 ((x!0 Int)) Int (ite (= x!0 3) 7 (ite (= x!0 4) 8 7))))",
       "m (_) = 7\nm (3) = 7\nm (4) = 8\n"},
      {"a store over a constant array",
       "(model (define-fun a () (Array Int Int) (store ((as const (Array Int Int)) 0) 3 7)))",
       "a (_) = 0\na (3) = 7\n"},
      {"a store over an as-array base with its own entry at the index",
       "(model (define-fun a () (Array Int Int) (store (_ as-array k!1) 3 7))"
       "  (define-fun k!1 ((x!0 Int)) Int (ite (= x!0 3) 1 2)))",
       "a (_) = 2\na (3) = 7\n"},
      {"a store over a store",
       "(model (define-fun a () (Array Int Int)"
       "  (store (store ((as const (Array Int Int)) 0) 3 7) 4 (- 8))))",
       "a (_) = 0\na (3) = 7\na (4) = -8\n"},
      {"the outer of two stores at one index wins",
       "(model (define-fun a () (Array Int Int) (store (store ((as const (Array Int Int)) 0) 3 7) "
       "3 9)))",
       "a (_) = 0\na (3) = 9\n"},
      {"a constructor application", "(model (define-fun c () Cell (mkcell ee_1 aa_2 tt_3)))",
       "c = mkcell {0::ee_1; 1::aa_2; 2::tt_3}\n"},
      {"an application as argument", "(model (define-fun c () Cell (mkcell (f 1) aa_2 NoThread)))",
       "c = mkcell {0::IMPOSSIBLE TO REPRESENT =(; 1::aa_2; 2::NoThread}\n"},
      {"declare-fun and forall entries leave no trace",
       "(model (declare-fun U!val!1 () U) (declare-fun U!val!0 () U)"
       "  (forall ((x U)) (or (= x U!val!1) (= x U!val!0)))"
       "  (define-fun b () U U!val!1))",
       "b = U!val!1\n"},
      {"booleans, the name error and a name with colons",
       "(model (define-fun p () Bool true) (define-fun error () Bool false) (define-fun q:r () Int "
       "1))",
       "error = false\np = true\nq:r = 1\n"},
      {"an unresolved as-array reference is left out",
       "(model (define-fun m () (Array Int Int) (_ as-array k!5)) (define-fun x () Int 1))",
       "x = 1\n"},
      {"a k! function defined through itself is left out",
       "(model (define-fun m () (Array Int Int) (_ as-array k!0))"
       "  (define-fun k!0 ((x!0 Int)) Int (ite (= x!0 1) (_ as-array k!0) 0)) (define-fun x () Int "
       "1))",
       "x = 1\n"},
  };
  // A failed expectation does not end the loop, so the description is streamed to tell which
  // entries of the table broke.
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.expected) << c.what;
}

TEST(Z3ModelReaderTest, ReadsTheModelTheInstalledSolverPrints) {
  // The shape of a model printed by the installed Z3 for a query with an
  // uninterpreted sort, an array, a negative constant and a function, once
  // its comments are removed and its lines joined, and the word "model"
  // follows the opening parenthesis.
  const std::string text =
      "(model "
      "  (declare-fun U!val!1 () U)"
      "  (declare-fun U!val!0 () U)"
      "  (forall ((x U)) (or (= x U!val!1) (= x U!val!0)))"
      "  (define-fun m () (Array Int Int)"
      "    (_ as-array k!0))"
      "  (define-fun b () U"
      "    U!val!1)"
      "  (define-fun x () Int"
      "    (- 4))"
      "  (define-fun k!0 ((x!0 Int)) Int"
      "    (ite (= x!0 3) 7"
      "    (ite (= x!0 4) 8"
      "      7)))"
      "  (define-fun f ((x!0 Int)) Int"
      "    (ite (= x!0 0) 3"
      "    (ite (= x!0 1) (- 2)"
      "      3)))"
      ")"
      "(model (define-fun y () Int 1))";
  // The second model's y is absent because reading ends at the parenthesis closing the first. The
  // entry m refers to k!0 before its definition, so references can only be resolved once the
  // entries have been read; k!0 itself is not printed.
  EXPECT_EQ(
      shown(text),
      "b = U!val!1\nx = -4\nf (_) = 3\nf (0) = 3\nf (1) = -2\nm (_) = 7\nm (3) = 7\nm (4) = 8\n");
}

TEST(Z3ModelReaderTest, ConsecutiveReadsAreIndependent) {
  // Without an ite the body 2 becomes the default and m has no points. Were this definition to
  // linger, the next read would print m (_) = 2 as well instead of dropping m.
  EXPECT_EQ(
      shown("(model (define-fun x () Int 1) (define-fun m () (Array Int Int) (_ as-array k!0))"
            " (define-fun k!0 ((x!0 Int)) Int 2))"),
      "x = 1\nm (_) = 2\n");
  // k!0 of the first model is not there any more.
  EXPECT_EQ(
      shown("(model (define-fun y () Int 2) (define-fun m () (Array Int Int) (_ as-array k!0)))"),
      "y = 2\n");
}

TEST(Z3ModelReaderTest, RefusesTextsOutsideTheGrammar) {
  // The lexer accepts what it meets in these texts up to the point of refusal, so the error has to
  // be the parser's. A ";;" for instance is a token of its own, but no entry may start with it.
  const std::vector<std::string> refused = {
      "(model(define-fun x () Int 5))",  // no MODEL token without its blank
      "(\n(define-fun x () Int 5))",
      "(model ;; comment\n (define-fun x () Int 5))",
      "(model (define-fun x () Int 5)",
      "",
      "(model (define-fun k!1 () (Array Int Int) (_ as-array k!0)))",
  };
  for (const auto& text : refused) EXPECT_THROW(read(text), Z3ModelParser::Parse_error) << text;
}

TEST(Z3ModelReaderTest, ValuesTheModelCannotHoldAreReported) {
  // The message matters here, not just the type, hence the explicit catch. An undefined k!
  // function raises when it is a constructor argument, while an entry that is nothing but such a
  // reference is silently left out.
  try {
    read("(model (define-fun c () Cell (mk (_ as-array k!0))))");
    FAIL();
  } catch (const Z3ModelParser::Parse_error& e) {
    EXPECT_EQ(e.arg(), "no definition of k!0");
  }
  try {
    // The stored value is itself a store, which cannot be reduced to a single element.
    read(
        "(model (define-fun a () (Array Int (Array Int Int)) (store ((as const (Array Int (Array "
        "Int Int)))"
        " ((as const (Array Int Int)) 0)) 1 (store ((as const (Array Int Int)) 0) 2 3))))");
    FAIL();
  } catch (const Z3ModelParser::Not_implemented& e) {
    EXPECT_EQ(e.arg(), "conversion over array store");
  }
  try {
    read(
        "(model (define-fun a () (Array Int Int) (store ((as const (Array Int Int)) 0) 1"
        " (ite (= x 1) 2 3))))");
    FAIL();
  } catch (const Z3ModelParser::Not_implemented& e) {
    EXPECT_EQ(e.arg(), "conversion over function maps");
  }
}

TEST(Z3ModelReaderTest, BadCharacterIsPrintedAndRaised) {
  // A single ";" is refused although ";;" is a token, and "\r" does not count as blank space.
  for (const std::string bad : {";", "\r", "#", "-"}) {
    // GoogleTest allows one stdout capture at a time, so each pass has to fetch its output before
    // the next begins.
    testing::internal::CaptureStdout();
    // A lone "-" outside "(- N)" reaches the grammar, not the lexer.
    if (bad == "-") {
      EXPECT_THROW(read("(model (define-fun x () Int -4))"), Z3ModelParser::Parse_error);
    } else {
      EXPECT_THROW(read("(model (define-fun x () Int 4" + bad + "))"), Z3ModelLexer::LexerError);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, bad == "-" ? "" : "Bad token: " + bad + "\n");
    // For "-" this also shows that the parser stopped at once: had it asked for another token, the
    // last lexeme would be "4".
    EXPECT_EQ(Global::get_last(), bad);
  }
}

TEST(Z3ModelLexerTest, KeywordsPrefixedValuesAndIdentifiers) {
  using Z3ModelLexer::kind;
  // The value and the last lexeme can differ: k!007 yields the number "7" but records its full
  // spelling, and keywords such as ite carry no value at all.
  struct lex_case {
    std::string text;
    kind k;
    std::string value;
    std::string last;
  };
  // The longest match decides, so a keyword or prefix followed by further name characters becomes
  // a plain identifier. "model" is a keyword only with its blank, which is not recorded as part of
  // the lexeme.
  const std::vector<lex_case> cases = {
      {"true", kind::BOOL, "true", "true"},
      {"truex", kind::IDENT, "truex", "truex"},
      {"tt_12", kind::TID_ELEM, "tt_12", "tt_12"},
      {"tt_12a", kind::IDENT, "tt_12a", "tt_12a"},
      {"k!007", kind::ARRAY_ID, "7", "k!007"},
      {"k!0x", kind::IDENT, "k!0x", "k!0x"},
      {"as", kind::AS, "", "as"},
      {"as-array", kind::AS_ARRAY, "", "as-array"},
      {"ite", kind::ITE, "", "ite"},
      {"item", kind::IDENT, "item", "item"},
      {"define", kind::IDENT, "define", "define"},
      {"model ", kind::MODEL, "", "model"},
      {"model", kind::IDENT, "model", "model"},
      {"x!0", kind::IDENT, "x!0", "x!0"},
      {";;", kind::DOUBLE_SEMICOLON, "", ";;"},
      {"", kind::END_OF_INPUT, "", "EOF"},
  };
  for (const auto& c : cases) {
    Z3ModelLexer::lexbuf buf(c.text);
    const Z3ModelLexer::token t = Z3ModelLexer::norm(buf);
    EXPECT_EQ(t.k, c.k) << c.text;
    EXPECT_EQ(t.text, c.value) << c.text;
    EXPECT_EQ(Global::get_last(), c.last) << c.text;
  }
}

TEST(Z3ModelLexerTest, NewlinesCountLines) {
  // The counter is not reset for a new buffer, so only the difference to this starting value is
  // meaningful.
  const int before = Global::get_linenum();
  Z3ModelLexer::lexbuf buf("\n\n x");
  const Z3ModelLexer::token t = Z3ModelLexer::norm(buf);
  EXPECT_EQ(t.line, before + 2);
  EXPECT_EQ(Global::get_linenum(), before + 2);
}

}  // namespace

namespace {

// n stores, each over the next, around a constant array.
std::string nested_stores(int n) {
  // The first index written belongs to the innermost store: n = 2 gives (store (store BASE 0 1) 1
  // 1). Indices repeat after 6, so the resulting array has at most seven points however deep the
  // text goes.
  std::string t;
  // A store takes 12 characters, 7 to open and 5 for index, value and closing parenthesis, so 16
  // leaves room.
  t.reserve(static_cast<std::size_t>(n) * 16 + 128);
  t += "(model (define-fun a () (Array Int Int) ";
  for (int i = 0; i < n; ++i) t += "(store ";
  t += "((as const (Array Int Int)) 0)";
  for (int i = 0; i < n; ++i) t += " " + std::to_string(i % 7) + " 1)";
  return t + "))";
}

// Models nested as deep as the limit are read (and freed) recursively, as
// deep as the programs' job stack allows: the test reads them on such a
// stack too.
void nesting_is_cut_at_the_limit() {
  // Five levels besides the stores: the model, its entry and the constant
  // array's three.
  const int limit = InputLimits::max_nesting;
  const GM::model m = read(nested_stores(limit - 5));
  EXPECT_EQ(GM::model_to_str(m).substr(0, 9), "a (_) = 0");
  // The smaller count exceeds the limit by just the five other levels; the larger one shows that
  // the cut comes early enough to spare the stack. The number in the expected message has to
  // change along with max_nesting.
  for (int n : {limit, 10 * limit}) {
    try {
      read(nested_stores(n));
      ADD_FAILURE() << n;
    } catch (const Z3ModelParser::Parse_error& e) {
      EXPECT_EQ(e.arg(), "the model nests deeper than the limit of 100000 levels");
    }
  }
  // Opening parentheses alone are cut too, before anything is built.
  EXPECT_THROW(read(std::string(limit + 1, '(')), Z3ModelParser::Parse_error);
  // Many entries side by side are no nesting.
  std::string flat = "(model";
  // The blank before the first entry also completes the model keyword. Each entry closes what it
  // opens, so a depth counter that failed to go down again would refuse this text.
  for (int i = 0; i < limit + 10; ++i)
    flat += " (define-fun x" + std::to_string(i) + " () Int " + std::to_string(i) + ")";
  EXPECT_EQ(GM::model_to_str(read(flat + ")")).size() > 0, true);
}

TEST(Z3ModelReaderTest, NestingIsCutAtTheLimit) {
  JobRun::on_large_stack([] {
    // Caught inside the callable, so that a stray exception is reported as a failure of this test
    // and never has to cross on_large_stack.
    try {
      nesting_is_cut_at_the_limit();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
}

TEST(Z3ModelReaderTest, LetBindingsStandForTheirTerms) {
  // A bound name may stand for an array or a plain value. Where a single value is wanted, a
  // constant array counts as its element: storing a!1 at index 3 gives h (3) = 4, and the third
  // argument of mkpath prints as 1. A store or a mapped array in a record has no such reduction
  // and is printed as impossible to represent.
  const std::vector<model_case> cases = {
      {"a let in a store",
       "(model (define-fun h () (Array Int Int) (let ((a!1 (store ((as const (Array Int Int)) 0) "
       "1 5))) (store a!1 2 6))))",
       "h (_) = 0\nh (1) = 5\nh (2) = 6\n"},
      {"two bindings side by side, one a value",
       "(model (define-fun h () (Array Int Int) (let ((a!1 ((as const (Array Int Int)) 0)) (a!2 "
       "7)) (store a!1 3 a!2))))",
       "h (_) = 0\nh (3) = 7\n"},
      {"nested lets",
       "(model (define-fun h () (Array Int Int) (let ((a!1 ((as const (Array Int Int)) 4))) "
       "(let ((a!2 (store a!1 1 2))) (store a!2 3 a!1)))))",
       "h (_) = 4\nh (1) = 2\nh (3) = 4\n"},
      {"a let around a record",
       "(model (define-fun c () Cell (let ((a!1 aa_2)) (mkcell ee_1 a!1 NoThread))))",
       "c = mkcell {0::ee_1; 1::aa_2; 2::NoThread}\n"},
      // How z3 prints the set of a path: a mapped array, kept as no value.
      {"a mapped array in a record",
       "(model (define-fun p () Path (mkpath 1 (store ((as const (Array Int Address)) null) 0 "
       "aa_1) ((as const (Array Address Int)) 1) ((_ map (or (Bool Bool) Bool)) ((as const "
       "(Array Address Bool)) false) (store ((as const (Array Address Bool)) false) aa_1 "
       "true)))) (define-fun a () Address aa_1))",
       "a = aa_1\np = mkpath {0::1; 1::IMPOSSIBLE TO REPRESENT =(; 2::1; "
       "3::IMPOSSIBLE TO REPRESENT =(}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.expected) << c.what;
}

}  // namespace
