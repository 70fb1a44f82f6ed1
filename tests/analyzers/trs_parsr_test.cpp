/*
 * Runs whole problem texts through Trs_parsr::prgram and checks how the run ends and what it
 * leaves in the System tables. read() picks a dialect, lexes and parses one text, and folds
 * success or a known exception into a string, which run_cases() compares with a table of outcomes.
 * Other tests call read() and then look up locations, transitions and variables by id. The tables
 * and the line count are shared state, so the fixture resets before a test, while tests of several
 * files rely on read() leaving the tables alone.
 */
#include "analyzers/trs_parsr.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "analyzers/system.hpp"
#include "support/reset_state.hpp"

namespace {

using System::Dialect;
constexpr Dialect SL = Dialect::SharedLocal;
constexpr Dialect V = Dialect::Var;

// Reads one problem text as the reader of a file does (lines from 1) and
// describes how it ended.
std::string read(Dialect d, const std::string& text) {
  System::set_dialect(d);
  // Only the line count starts again. Variables, locations and transitions stay, so a second
  // read() without a reset adds to the system that the first one built.
  Trs_lexer::state().line_number = 1;
  Trs_lexer::lexbuf buf(text);
  try {
    Trs_parsr::prgram(buf);
    return "ok";
  } catch (const Trs_parsr::Parse_error&) {
    return Glbdefs::strprintf("parse error, line %d", Trs_lexer::state().line_number);
  } catch (const Glbdefs::Failure& f) {
    return "failure: " + f.msg();
  } catch (const Trs::Preserved_and_modified& e) {
    return e.what();
  }
}

const std::vector<std::string>& names() {
  return System::get_variable_name_list();
}
std::string text(const Cpoly::cpoly& p) {
  return Cpoly::to_string(names(), p);
}
const Locs::location& loc(int id) {
  // Takes a numeric id, counted from 0 in the order of declaration.
  return System::getLocationByName(id);
}
const Trs::transition& trs(int id) {
  return System::getTransitionByName(id);
}

class TrsParsr : public ::testing::Test {
 protected:
  void SetUp() override { vorn_test::reset_all_state(); }
};

// One text with the exact string read() must return for it. FixtureFiles puts a file name in text
// instead.
struct Case {
  Dialect d;
  std::string text;
  std::string outcome;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names and ids left by one case would otherwise resolve in the next, and a lookup that should
    // fail could succeed.
    vorn_test::reset_all_state();
    // Keeps parser messages out of the test log. The capture ends before the EXPECT so that a
    // mismatch is still printed, and gtest allows one stdout capture at a time, so callers must
    // not hold one.
    testing::internal::CaptureStdout();
    const std::string outcome = read(c.d, c.text);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST_F(TrsParsr, EachAnalyzerReadsOnlyItsDialect) {
  // SharedLocal takes any number of shared, global and local groups in any order, even none, while
  // Var needs exactly one var list. Words of the other dialect are plain names under Var, which is
  // why variables and locations may be called shared, global or local there; init and nat stay
  // reserved. Both a problem name and at least one location are required.
  run_cases({
      {SL, "problem p loc A [ ] end", "ok"},
      {V, "problem p loc A [ ] end", "parse error, line 1"},
      {SL, "problem p var x loc A [ ] end", "parse error, line 1"},
      {V, "problem p var x loc A [ ] end", "ok"},
      {V, "problem p shared x loc A [ ] end", "parse error, line 1"},
      {V, "problem p var x var y loc A [ ] end", "parse error, line 1"},
      {V, "problem p var loc A [ ] end", "parse error, line 1"},
      {SL, "problem p shared x global y local z shared w loc A [ ] end", "ok"},
      {SL, "problem p local z shared x loc A [ ] end", "ok"},
      {SL, "problem p shared loc A [ ] end", "parse error, line 1"},
      {SL, "problem p shared local loc A [ ] end", "parse error, line 1"},
      {V,
       "problem p var shared, global, local loc local [ init shared >= global + local ] "
       "loc global [ ] trs shared [ local, global, local = 0, shared' = global, "
       "preserve { local } ] end",
       "ok"},
      {V, "problem p var x loc init [ ] end", "parse error, line 1"},
      {V, "problem p var nat loc A [ ] end", "parse error, line 1"},
      {SL, "problem p shared x end", "parse error, line 1"},
      {SL, "", "parse error, line 1"},
      {SL, "\n\n", "parse error, line 3"},
      {SL, "problem end", "parse error, line 1"},
  });
}

TEST_F(TrsParsr, LocationParts) {
  const std::string head = "problem p shared x loc A [ ";
  // The three parts are optional but keep the order init, inv, final, and none may occur twice.
  run_cases({
      {SL, head + "init x >= 0 inv x <= 5 final x = 1 ] end", "ok"},
      {SL, head + "initial x >= 0 invariant x <= 5 ] location B [ final x = 1 ] end", "ok"},
      {SL, head + "inv x <= 5 final x = 1 ] end", "ok"},
      {SL, head + "inv x <= 5 init x >= 0 ] end", "parse error, line 1"},
      {SL, head + "final x = 1 inv x <= 5 ] end", "parse error, line 1"},
      {SL, head + "init x >= 0 init x >= 1 ] end", "parse error, line 1"},
      {SL, head + "final x = 1 final x = 1 ] end", "parse error, line 1"},
      {SL, head + "init ] end", "parse error, line 1"},
  });
}

TEST_F(TrsParsr, ConditionsAndExpressions) {
  auto init = [](const std::string& cond) {
    return "problem p shared x, y loc A [ init " + cond + " ] end";
  };
  // Conjunctions grow to the left: a parenthesised condition, true or false may start one, but
  // what follows & must be a bare comparison. A minus sign may lead an expression but not follow
  // another operator, and a coefficient stands before its variable. Strict comparisons and != fail
  // in the lexer, hence a failure with the character, whereas := and -> are valid tokens that the
  // grammar rejects here, hence a parse error. An unknown name or too large a number gives a
  // failure without a line.
  run_cases({
      {SL, init("(x >= 0 & x <= 1) & x = 1"), "ok"},
      {SL, init("((x >= 0))"), "ok"},
      {SL, init("true & x >= 0"), "ok"},
      {SL, init("false & x >= 0"), "ok"},
      {SL, init("x >= 0 & true"), "parse error, line 1"},
      {SL, init("x >= 0 & (x <= 1)"), "parse error, line 1"},
      {SL, init("x >= 0 /\\ x <= 1"), "ok"},
      {SL, init("x >= - 3"), "ok"},
      {SL, init("- 2 * x + y >= 0"), "ok"},
      {SL, init("-x - y - 3 <= 2 * y"), "ok"},
      {SL, init("x + - y >= 0"), "parse error, line 1"},
      {SL, init("x - - y >= 0"), "parse error, line 1"},
      {SL, init("x * 2 >= 0"), "parse error, line 1"},
      {SL, init("2 * 3 >= 0"), "parse error, line 1"},
      {SL, init("x / 2 >= 0"), "parse error, line 1"},
      {SL, init("(x + 1) >= 0"), "parse error, line 1"},
      {SL, init("x >= 0 >= 1"), "parse error, line 1"},
      {SL, init("x"), "parse error, line 1"},
      {SL, init("1 >= 0"), "ok"},
      {SL, init("x' >= 0"), "parse error, line 1"},
      {SL, init("x > 0"), "failure:  Error: > Line: 1 \n"},
      {SL, init("x != 0"), "failure:  Error: ! Line: 1 \n"},
      {SL, init("x < 0"), "failure:  Error: < Line: 1 \n"},
      {SL, init("x := 0"), "parse error, line 1"},
      {SL, init("x -> 0"), "parse error, line 1"},
      {SL, init("x >= 1073741824"), "failure: int_of_string"},
      {SL, init("q >= 0"), "failure: Cannot find  variable:q"},
  });
}

TEST_F(TrsParsr, Transitions) {
  const std::string head = "problem p shared x local y loc A [ ] loc B [ ] ";
  // The guard takes unprimed variables only; the update may mix both, on either side of a
  // comparison. With C and D both unknown the message names D, so the target is looked up before
  // the source. A preserve list needs braces and at least one name, and repeats are allowed. No
  // location may follow a transition.
  run_cases({
      {SL, head + "trs t [ A, B, true, x' = x + 1 ] end", "ok"},
      {SL, head + "transition t [ A, B, x >= 0 & y <= 1, (x' = x + 1 & y' = y) ] end", "ok"},
      {SL, head + "trs t [ A, B, x >= 0, 2 * x' + 3 * y >= y' - 1 ] end", "ok"},
      {SL, head + "trs t [ A, B, x >= 0, y' = 0 & false ] end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, x >= 0, false ] end", "ok"},
      {SL, head + "trs t [ A, B, x' >= 0, true ] end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, true, true, preserve { } ] end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, true, true, preserve { x, x } ] end", "ok"},
      {SL, head + "trs t [ A, B, true, true, pres { x, y } ] end", "ok"},
      {SL, head + "trs t [ A, B, true, true, preserve x ] end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, true, true ] trs u [ B, A, true, x' = 0 ]", "ok"},
      {SL, head + "trs t [ A, C, true, true ] end", "failure: Fatal: location C not found."},
      {SL, head + "trs t [ C, D, true, true ] end", "failure: Fatal: location D not found."},
      {SL, head + "trs t [ A, B, q >= 0, true ] end", "failure: Cannot find  variable:q"},
      {SL, head + "trs t [ A, B, true, q' = 0 ] end", "failure: Cannot find  variable:q"},
      {SL, head + "trs t [ A, B, true, true, preserve { q } ] end",
       "failure: Cannot find  variable:q"},
      {SL, head + "trs t [ A, B, true, x'' = 0 ] end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, true, true ] goto end", "parse error, line 1"},
      {SL, head + "trs t [ A, B, true, true ] loc C [ ] end", "parse error, line 1"},
  });
}

TEST_F(TrsParsr, TextAfterEndIsNeverRead) {
  // Parsing stops at the end token without asking for another, so even characters the lexer would
  // refuse do no harm after it. The end of the input serves equally well as a closing token.
  run_cases({
      {SL, "problem p loc A [ ] end \r ; garbage", "ok"},
      {SL, "problem p loc A [ ] end problem q var x loc B [ ] end", "ok"},
      {SL, "problem p loc A [ ]", "ok"},
      {V, "problem p var x loc A [ ] trs t [ A, A, true, x' = 1 ]", "ok"},
      {V, "problem p var x loc A [ ] end end", "ok"},
  });
}

TEST_F(TrsParsr, CommentsAndLineEnds) {
  // A carriage return is refused outside a comment, so a text with CRLF line ends fails on its
  // first line.
  run_cases({
      {SL, "problem p # name\nshared x % the only variable\nloc A [ init x >= 0# c\n] end", "ok"},
      {SL, "problem p\r\nloc A [ ]\r\nend\r\n", "failure:  Error: \r Line: 1 \n"},
      {SL, "problem p\n# one\n% two\nloc A [ init y >= 0 ] end",
       "failure: Cannot find  variable:y"},
      {SL, "problem p\nshared x\nloc A [\n init x >= \n]\nend", "parse error, line 5"},
      {SL, "problem p\nshared x\n\nloc A [ init x >= 0 ; ] end", "failure:  Error: ; Line: 4 \n"},
  });
}

TEST_F(TrsParsr, AWholeProblemAsPrinted) {
  ASSERT_EQ(read(SL,
                 "problem p shared g local l\n"
                 "loc A [ init g = 0 & l >= 1 inv g >= 0 final l <= 5 ]\n"
                 "loc B [ ]\n"
                 "trs t [ A, B, g >= 0, g' = g + 1, preserve { l } ]\n"
                 "end\n"),
            "ok");
  // Gives B, written without any parts, its inv and assert of TRUE; they have no value straight
  // after parsing. An omitted init reads FALSE.
  System::fill_up_missing_fields();
  // Comparisons are normalised to <= 0 or == 0 and the newest prints first: g = 0 & l >= 1 comes
  // out as 1 - l <= 0, then g == 0. The preserved l likewise adds l_PRIME - l == 0 in front of the
  // update for g.
  EXPECT_EQ(System::pretty_print_text(),
            "vars g, l ; \n"
            "Location A [\n init: ( 1 -1 * l <= 0 &  1 * g== 0) \n inv: ( -1 * g <= 0) \n assert: "
            "( -5 + 1 * l <= 0) \n incoming: () \n outgoing: (0) \n  ]\n ;; \n"
            "Location B [\n init: (FALSE) \n inv: (TRUE) \n assert: (TRUE) \n incoming: (0) \n "
            "outgoing: () \n  ]\n ;; \n"
            " Transition # 0 (t) 0 -> 1 {\n \t Guard:  -1 * g <= 0 \n \t Update:  -1 * l + 1 * "
            "l_PRIME== 0 &  -1 -1 * g + 1 * g_PRIME== 0  Preserve: 1 \n}\n ;; \n");
  EXPECT_EQ(System::getGlobals(), Glbdefs::IntSet{0});
  EXPECT_EQ(System::getLocals(), Glbdefs::IntSet{1});
  // Only g counts as modified, although l_PRIME occurs in the update too: preserving a variable is
  // not modifying it.
  EXPECT_EQ(trs(0).modified, std::vector<int>{0});
  EXPECT_EQ(trs(0).guard.num_variables, 2);
  // The update ranges over current and primed variables, 2 + 2 = 4, while guards and location
  // conditions have the 2 current ones.
  EXPECT_EQ(trs(0).update.num_variables, 4);
  EXPECT_EQ(loc(0).init.num_variables, 2);
}

TEST_F(TrsParsr, AtomsBuildTheirConstraints) {
  ASSERT_EQ(read(SL,
                 "problem p shared x, y loc A [ init x >= 3 inv x <= y final x = 2 * y ] "
                 "trs t [ A, A, true, x' = x + 1 & y' >= 2 * x ] end"),
            "ok");
  using Cpoly::EqZero;
  using Cpoly::LeqZero;
  // Builds an expression from pairs of variable index and coefficient, where index -1 holds the
  // constant term.
  auto ex = [](std::vector<std::pair<int, long>> entries) {
    Linexp::linexp e;
    for (const auto& [v, c] : entries) e = Linexp::add_term(v, Coeff::coeff(c), e);
    return e;
  };
  // A >= is turned round so that the form is always <= 0: x >= 3 becomes 3 - x <= 0, with constant
  // 3 and coefficient -1 for x.
  EXPECT_EQ(loc(0).init.constraints,
            std::vector<Cpoly::lin_constraint>{{LeqZero{ex({{-1, 3}, {0, -1}})}}});
  EXPECT_EQ(loc(0).inv->constraints,
            std::vector<Cpoly::lin_constraint>{{LeqZero{ex({{0, 1}, {1, -1}})}}});
  EXPECT_EQ(loc(0).assert_->constraints,
            std::vector<Cpoly::lin_constraint>{{EqZero{ex({{0, 1}, {1, -2}})}}});
  // Primed x is 0 + 2, primed y is 1 + 2.
  EXPECT_EQ(trs(0).update.constraints,
            (std::vector<Cpoly::lin_constraint>{{LeqZero{ex({{0, 2}, {3, -1}})}},
                                                {EqZero{ex({{-1, -1}, {0, -1}, {2, 1}})}}}));
  // Holds unprimed ids, and an inequality on y' is enough to make y modified.
  EXPECT_EQ(trs(0).modified, (std::vector<int>{0, 1}));
}

TEST_F(TrsParsr, TrueFalseAndConstantConditions) {
  ASSERT_EQ(read(V,
                 "problem p var x loc A [ init true ] loc B [ init false ] loc C [ ] "
                 "loc D [ init x >= 0 & 2 >= 3 & x <= 1 ] loc E [ init 0 >= 0 & 3 = 3 ] "
                 "trs t [ A, B, x >= 0 & 2 >= 3, false ] end"),
            "ok");
  // One comparison that is constantly false, 2 >= 3 in D, turns the whole conjunction FALSE, and
  // constantly true ones vanish, leaving E as TRUE. C has no init at all and still reads FALSE.
  const std::vector<std::string> inits = {"TRUE", "FALSE", "FALSE", "FALSE", "TRUE"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text(loc(i).init), inits[i]) << i;
  // These parts stay without a value because fill_up_missing_fields() has not run.
  EXPECT_FALSE(loc(0).inv.has_value());
  EXPECT_FALSE(loc(0).assert_.has_value());
  EXPECT_EQ(text(trs(0).guard), "FALSE");
  EXPECT_EQ(text(trs(0).update), "FALSE");
}

TEST_F(TrsParsr, PreserveLists) {
  // Capture must begin before read(), since the message about the dropped loop is printed while
  // parsing.
  testing::internal::CaptureStdout();
  ASSERT_EQ(read(SL,
                 "problem p shared x, y loc A [ ] loc B [ ]\n"
                 "trs none [ A, B, true, x' = 1 ]\n"
                 "trs twice [ A, B, true, x' = 1, preserve { y, y } ]\n"
                 "trs loop [ A, A, x >= 1, true, preserve { y, x } ]\n"
                 "trs almost [ A, A, true, true, preserve { y } ]\n"
                 "end"),
            "ok");
  // A transition is dropped when it returns to its own location, has the update true and preserves
  // all variables; the guard x >= 1 does not save it. The one named almost leaves x out of its
  // list and is kept.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " << Transition loop is a guard only self-loop. We can discard it for invariant "
            "generation purposes. >> \n");
  EXPECT_TRUE(trs(0).preserved.empty());
  // Without a preserve list y is simply unconstrained: no y_PRIME - y == 0 is added for it.
  EXPECT_EQ(text(trs(0).update), " -1 + 1 * x_PRIME== 0");
  // The repeated y collapses to one entry in the set and one constraint in the update.
  EXPECT_EQ(trs(1).preserved, Glbdefs::IntSet{1});
  EXPECT_EQ(text(trs(1).update), " -1 * y + 1 * y_PRIME== 0 &  -1 + 1 * x_PRIME== 0");
  EXPECT_FALSE(System::transitionExists(2));
  EXPECT_TRUE(System::transitionExists(3));  // numbered after the dropped one
}

TEST_F(TrsParsr, PallixDropsSelfLoopsSilently) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(read(V, "problem p var x loc A [ ] trs loop [ A, A, true, true, preserve { x } ] end"),
            "ok");
  // The loop is dropped as in the other dialect, but without the message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(System::transitionExists(0));
}

TEST_F(TrsParsr, PreservingAModifiedVariableEndsTheRun) {
  testing::internal::CaptureStdout();
  // Set up by hand instead of through read(), which would turn the exception into a string before
  // EXPECT_THROW could see it.
  System::set_dialect(SL);
  Trs_lexer::lexbuf buf(
      "problem p shared x loc A [ ] loc B [ ] trs ok [ A, B, true, true ] "
      "trs bad [ A, B, true, x' = 1, preserve { x } ] end");
  EXPECT_THROW(Trs_parsr::prgram(buf), Trs::Preserved_and_modified);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: transition bad preserves and modifies a variable simultaneously \n");
  // Transitions are registered one by one, so the good one before the failure remains.
  EXPECT_TRUE(System::transitionExists(0));
}

TEST_F(TrsParsr, GroupsAreDeclaredWhenTheNextTokenIsRead) {
  // In this dialect a group enters the table only after a token that may follow it. Neither true
  // nor a character the lexer refuses will do, so x and y are lost.
  EXPECT_EQ(read(SL, "problem p shared x, y true"), "parse error, line 1");
  EXPECT_EQ(System::num_variables(), 0);
  vorn_test::reset_all_state();
  EXPECT_EQ(read(SL, "problem p shared x, y ;"), "failure:  Error: ; Line: 1 \n");
  EXPECT_EQ(System::num_variables(), 0);
  vorn_test::reset_all_state();
  // The word local may follow the shared group, so x is declared; y still waits for its own
  // successor and is not.
  EXPECT_EQ(read(SL, "problem p shared x local y true"), "parse error, line 1");
  EXPECT_EQ(names(), std::vector<std::string>{"x"});
}

TEST_F(TrsParsr, PallixDeclaresEachNameAtOnce) {
  // Under Var a name does not wait for what follows, so both are in the table when the semicolon
  // fails.
  EXPECT_EQ(read(V, "problem p var x, y ;"), "failure:  Error: ; Line: 1 \n");
  EXPECT_EQ(names(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(TrsParsr, ARejectedTokenKeepsWhatWasRegistered) {
  // A is registered at its closing bracket, before the bad character is reached.
  EXPECT_EQ(read(SL, "problem p shared x loc A [ ] ;"), "failure:  Error: ; Line: 1 \n");
  EXPECT_TRUE(System::locationExists(0));
  vorn_test::reset_all_state();
  EXPECT_EQ(read(SL,
                 "problem p shared x loc A [ ]\n"
                 "trs t [ A, A, true, x' = 1 ]\n"
                 "trs u [ A, A, x >= 0 & , x' = 2 ]\n"
                 "trs w [ A, A, true, x' = 3 ]\nend"),
            "parse error, line 3");
  EXPECT_TRUE(System::transitionExists(0));
  EXPECT_FALSE(System::transitionExists(1));
  EXPECT_FALSE(System::transitionExists(2));
}

TEST_F(TrsParsr, DuplicateNames) {
  // Repeated names are accepted, but they resolve differently: x means the latest variable, id 1,
  // while A means the earliest location, id 0. Two transitions may share a name because they are
  // told apart by id.
  ASSERT_EQ(read(SL,
                 "problem p shared x local x loc A [ init x >= 1 ] loc B [ ] loc A [ ]\n"
                 "trs t [ B, A, true, x' = 0 ] trs t [ A, B, true, x' = 1 ] end"),
            "ok");
  EXPECT_EQ(System::num_variables(), 2);
  EXPECT_EQ(text(loc(0).init), " 1 -1 * x <= 0");
  // Both variables print as x, so the text above cannot show which was chosen; the index can.
  EXPECT_EQ(Linexp::get_variable_set(Cpoly::expression(loc(0).init.constraints[0])),
            Glbdefs::IntSet{1});  // the second x
  EXPECT_EQ(trs(0).post, 0);
  EXPECT_EQ(trs(1).pre, 0);
  EXPECT_EQ(trs(1).name, "t");
  EXPECT_EQ(trs(0).modified, std::vector<int>{1});
}

TEST_F(TrsParsr, SeveralFilesFormOneSystem) {
  ASSERT_EQ(read(SL, "problem one shared x loc A [ init x = 0 ] trs t [ A, A, true, x' = x + 1 ]"),
            "ok");
  // Called after both reads to show that a repeated call does not enter a transition in the lists
  // twice.
  System::fill_up_missing_fields();
  ASSERT_EQ(
      read(SL, "problem two\nloc B [ ]\ntrs u [ A, B, x >= 1, true ] trs v [ B, A, true, x' = 0 ]"),
      "ok");
  System::fill_up_missing_fields();
  EXPECT_EQ(loc(1).id, 1);
  EXPECT_EQ(trs(1).pre, 0);
  EXPECT_EQ(trs(1).post, 1);
  // Every transition stands once in each list, newest first.
  EXPECT_EQ(loc(0).outgoing, (std::vector<int>{1, 0}));
  EXPECT_EQ(loc(0).incoming, (std::vector<int>{2, 0}));
  EXPECT_EQ(loc(1).incoming, std::vector<int>{1});
  // A failed read does not block the next one, and lines are counted from 1 again for the new
  // text.
  EXPECT_EQ(read(SL, "problem three\n\nloc C [ init y >= 0 ]"), "failure: Cannot find  variable:y");
  EXPECT_EQ(read(SL, "problem four\n\nloc C [ ] ;"), "failure:  Error: ; Line: 3 \n");
}

TEST_F(TrsParsr, ALaterFileMayDeclareMoreVariables) {
  ASSERT_EQ(
      read(SL, "problem one shared x loc A [ init x = 0 ] trs t [ A, A, x >= 1, x' = x + 1 ]"),
      "ok");
  // Declaring y after t was built shifts the primed indices: with one variable x' had index 1, but
  // that now belongs to y, and x' moves to 2.
  ASSERT_EQ(read(SL, "problem two local y loc B [ init y = x ] trs u [ A, B, true, y' = x' ]"),
            "ok");
  EXPECT_EQ(System::num_variables(), 2);
  EXPECT_EQ(loc(0).init.num_variables, 2);
  EXPECT_EQ(loc(1).init.num_variables, 2);
  EXPECT_EQ(trs(0).guard.num_variables, 2);
  EXPECT_EQ(trs(0).update.num_variables, 4);
  // The stored update must have been renumbered and widened from 2 to 4 variables; with the old
  // index its x_PRIME term would print as y.
  EXPECT_EQ(text(trs(0).update), " -1 -1 * x + 1 * x_PRIME== 0");
  EXPECT_EQ(text(trs(1).update), " -1 * x_PRIME + 1 * y_PRIME== 0");
  EXPECT_EQ(trs(0).modified, std::vector<int>{0});
}

TEST_F(TrsParsr, IdentifiersAreLookedUpInTheTables) {
  System::declare_global_variable("a");
  System::declare_local_variable("b");
  EXPECT_EQ(Trs_parsr::getVariableID("b"), 1);
  EXPECT_EQ(Trs_parsr::getPrimedVariableID({false, "a"}), 0);
  // A primed index is the variable's id plus the number of variables, here 0 + 2 for a and 1 + 2
  // for b.
  EXPECT_EQ(Trs_parsr::getPrimedVariableID({true, "a"}), 2);
  EXPECT_EQ(Trs_parsr::getPrimedVariableID({true, "b"}), 3);
  EXPECT_THROW(Trs_parsr::getVariableID("c"), Glbdefs::Failure);
}

// The seed files of the reader's fuzz target, read as the analyzers read them.
TEST_F(TrsParsr, FixtureFiles) {
  // The environment variable overrides the source path fixed at build time, so the tests can run
  // against another tree.
  const char* root = std::getenv("VORN_SOURCE_DIR");
  if (root == nullptr) root = VORN_ANALYZERS_SOURCE_DIR;
  const std::vector<Case> cases = {
      {SL, "shared_local.trs", "ok"},
      {V, "var_list.trs", "ok"},
      {SL, "conditions.trs", "ok"},
      {SL, "crlf.trs", "failure:  Error: \r Line: 1 \n"},
      {SL, "after_end.trs", "ok"},
      {SL, "error_mid.trs", "parse error, line 3"},
      {SL, "preserve_modify.trs", "Trs.Preserved_and_modified(\"t\")"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(root) + "/fuzz/corpus/analyzers_trs_reader/" + c.text;
    // The crlf.trs case depends on carriage returns reaching the lexer unchanged.
    FILE* f = std::fopen(path.c_str(), "r");
    // ASSERT leaves the test here, before a null stream could reach fgetc.
    ASSERT_NE(f, nullptr) << path;
    std::string content;
    // An int is needed to tell EOF from a byte of value 0xff.
    for (int ch; (ch = std::fgetc(f)) != EOF;) content += static_cast<char>(ch);
    std::fclose(f);
    vorn_test::reset_all_state();
    testing::internal::CaptureStdout();
    const std::string outcome = read(c.d, content);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST_F(TrsParsr, ReadsFromAFile) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("problem p\nvar x\nloc A [ init x >= 0 ]\nend\n", f);
  // Writing left the position at the end; it must go back to the start before the same stream is
  // read.
  std::rewind(f);
  System::set_dialect(V);
  Trs_lexer::state().line_number = 1;
  {
    // The buffer reads from the stream here, where the other tests give it a string.
    Trs_lexer::lexbuf buf(f);
    Trs_parsr::prgram(buf);
  }
  std::fclose(f);
  EXPECT_EQ(text(loc(0).init), " -1 * x <= 0");
  EXPECT_EQ(Trs_lexer::state().line_number, 4);
}

}  // namespace
