#include "analyzers/worklist_analysis.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analyzers/interference_analysis.hpp"
#include "analyzers/trs_text.hpp"

namespace {

using Analysis::Worklist::AbstractInterpretation;
using test_text::invariant_at;

void load(const std::string& text) {
  test_text::load_system(text, Analysis::Analyzer::Pallix);
}

// The engine prints nothing.
std::string run(AbstractInterpretation& st) {
  testing::internal::CaptureStdout();
  st.doIt();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(WorklistAnalysis, NarrowingUpdatesALocationAtMostFourTimes) {
  load("problem p var x loc A [ init x = 0 ] trs h [ A, A, x <= 10, 2 * x' = x + 2 ] end");
  AbstractInterpretation st(PplAbstractDomain::intervals());
  EXPECT_EQ(run(st), "");
  // From no bound: 6, 4, 3, then 5/2.
  EXPECT_EQ(invariant_at(st, "A"), " -5 + 2 * x <= 0 &  -1 * x <= 0");
}

// A nested loop: i counts to 3, and j up to i on every round. Inner's self
// loop keeps i, so once widening has dropped the bound of i, narrowing
// cannot bring it back.
// (With "local" in place of "var" it reads as a problem of the shared-local
// dialect with no shared variable.)
const std::string kNested =
    "problem p var i, j\n"
    "loc Outer [ init i = 0 & j = 0 ] loc Inner [ ]\n"
    "trs enter [ Outer, Inner, i <= 2, i' = i + 1 & j' = 0 ]\n"
    "trs step [ Inner, Inner, j + 1 <= i, j' = j + 1, preserve { i } ]\n"
    "trs leave [ Inner, Outer, j >= i, true, preserve { i, j } ] end";

TEST(WorklistAnalysis, WideningStartsOnceTheVisitsExceedTheDelay) {
  load(kNested);
  AbstractInterpretation st(PplAbstractDomain::polyhedra());
  run(st);
  EXPECT_EQ(invariant_at(st, "Outer"), " -1 * i + 1 * j== 0 &  -1 * j <= 0");
  EXPECT_EQ(invariant_at(st, "Inner"), " 1 -1 * i <= 0 &  -1 * i + 1 * j <= 0 &  -1 * j <= 0");

  // Every chain of this system ends before the tenth visit.
  load(kNested);
  Analysis::settings().wideningDelay = 10;
  AbstractInterpretation late(PplAbstractDomain::polyhedra());
  run(late);
  EXPECT_EQ(invariant_at(late, "Outer"), " -1 * i + 1 * j== 0 &  -3 + 1 * j <= 0 &  -1 * j <= 0");
  EXPECT_EQ(invariant_at(late, "Inner"),
            " -3 + 1 * i <= 0 &  1 -1 * i <= 0 &  -1 * i + 1 * j <= 0 &  -1 * j <= 0");
}

TEST(WorklistAnalysis, UnreachedLocationsStayBottomAndImagesMeetInvariants) {
  load(
      "problem p var x\n"
      "loc A [ init x = 5 inv x <= 2 ] loc B [ inv x >= 7 ] loc C [ ] loc D [ ]\n"
      "trs t [ A, B, true, x' = x + 1 ]\n"
      "trs u [ A, C, x >= 4, x' = x - 4 ]\n"
      "trs v [ D, C, true, true ] end");
  AbstractInterpretation st(PplAbstractDomain::polyhedra());
  run(st);
  EXPECT_EQ(invariant_at(st, "A"), " -5 + 1 * x== 0");  // the initial value is not met
  EXPECT_EQ(invariant_at(st, "B"), "FALSE");            // 6 is not at least 7
  EXPECT_EQ(invariant_at(st, "C"), " -1 + 1 * x== 0");
  EXPECT_EQ(invariant_at(st, "D"), "FALSE");
}

TEST(WorklistAnalysis, BothEnginesAgreeOnOneThreadWithoutInterference) {
  for (int delay : {2, 10}) {
    load(kNested);
    Analysis::settings().wideningDelay = delay;
    AbstractInterpretation worklist(PplAbstractDomain::polyhedra());
    run(worklist);
    const std::string expected =
        invariant_at(worklist, "Outer") + " / " + invariant_at(worklist, "Inner");

    test_text::load_system("problem p local" + kNested.substr(13), Analysis::Analyzer::Serrow);
    Analysis::settings().wideningDelay = delay;
    Analysis::Interference::AbstractInterpretation passes(PplAbstractDomain::polyhedra());
    testing::internal::CaptureStdout();
    passes.doIt();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(invariant_at(passes, "Outer") + " / " + invariant_at(passes, "Inner"), expected);
  }
}

TEST(WorklistAnalysis, AssertionVerdictsAreExactInEveryDomain) {
  // The value at A is 0 <= y <= 2 on the line x = 1 in every domain but
  // equalities, which keep only x = 1. No domain but polyhedra can hold
  // x + 2y <= 3: their abstraction of it holds every state.
  const char* text =
      "problem p var x, y\n"
      "loc A [ init x = 1 & y >= 0 & y <= 2 final x + 2 * y <= 3 ]\n"
      "loc B [ init x = 1 & y >= 0 & y <= 2 final x + 2 * y <= 5 ] end";
  struct expect {
    PplAbstractDomain::AD& (*d)();
    bool at_b;
  };
  for (const expect& e :
       {expect{&PplAbstractDomain::polyhedra, true}, expect{&PplAbstractDomain::intervals, true},
        expect{&PplAbstractDomain::octagons, true},
        expect{&PplAbstractDomain::equalities, false}}) {
    load(text);
    AbstractInterpretation st(e.d());
    run(st);
    EXPECT_FALSE(st.checkTargetForLoc(test_text::location_named("A")));
    EXPECT_EQ(st.checkTargetForLoc(test_text::location_named("B")), e.at_b);
  }
}

}  // namespace
