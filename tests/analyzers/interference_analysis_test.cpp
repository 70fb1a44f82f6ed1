#include "analyzers/interference_analysis.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analyzers/mirror.hpp"
#include "analyzers/trs_text.hpp"

namespace {

using Analysis::Interference::AbstractInterpretation;
using test_text::invariant_at;

// Runs the engine over d and returns its progress lines.
std::string run(AbstractInterpretation& st) {
  testing::internal::CaptureStdout();
  st.doIt();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string pass_lines(int widening, int narrowing) {
  return "Widening terminated in " + std::to_string(widening) + " iteration \nNarrowing... \n" +
         "         ... done after " + std::to_string(narrowing) + " iterations of narrowing.\n";
}

void load(const char* text) {
  test_text::load_system(text, Analysis::Analyzer::Serrow);
}

// One thread moves its local l to 7 and then adds l to the shared g; a
// location that nothing reaches would take one from g.
const char* kAddSeven =
    "problem p shared g local l\n"
    "loc A [ init g = 0 & l = 0 ] loc C [ ] loc D [ ] loc E [ ]\n"
    "trs t1 [ A, C, true, l' = 7, preserve { g } ]\n"
    "trs t2 [ C, D, true, g' = g + l, preserve { l } ]\n"
    "trs t3 [ E, A, true, g' = g - 1, preserve { l } ]\n"
    "end\n";

// x halves its distance to 2 while at most 10: every narrowing iteration
// lowers the bound.
const char* kHalving =
    "problem p shared x loc A [ init x = 0 ] trs h [ A, A, x <= 10, 2 * x' = x + 2 ] end";

TEST(InterferenceAnalysis, PassLinesCountTheLastIterationWithoutChange) {
  load("problem p shared x loc A [ init x = 0 ] end");
  AbstractInterpretation with_init(PplAbstractDomain::polyhedra());
  EXPECT_EQ(run(with_init), pass_lines(2, 1));
  EXPECT_EQ(invariant_at(with_init, "A"), " 1 * x== 0");

  load("problem p shared x loc A [ ] end");
  AbstractInterpretation without(PplAbstractDomain::polyhedra());
  EXPECT_EQ(run(without), pass_lines(1, 1));
  EXPECT_EQ(invariant_at(without, "A"), "FALSE");
}

TEST(InterferenceAnalysis, NarrowingStopsAfterTwentyOneIterations) {
  load(kHalving);
  AbstractInterpretation st(PplAbstractDomain::intervals());
  EXPECT_EQ(run(st), pass_lines(5, 21));
  // From x <= 6 the bound is 2 + 4 / 2^k after the k-th further iteration.
  EXPECT_EQ(invariant_at(st, "A"), " -524289 + 262144 * x <= 0 &  -1 * x <= 0");
}

TEST(InterferenceAnalysis, WideningStartsAfterTheDelay) {
  load(kHalving);
  Analysis::settings().wideningDelay = 0;
  AbstractInterpretation early(PplAbstractDomain::intervals());
  // Iteration 1 already widens x <= 1 to no bound; iteration 2 changes
  // nothing.
  EXPECT_EQ(run(early).substr(0, 33), "Widening terminated in 3 iteratio");

  Analysis::settings().wideningDelay = 10;
  AbstractInterpretation late(PplAbstractDomain::intervals());
  run(late);
  EXPECT_EQ(invariant_at(late, "A"), " -524289 + 262144 * x <= 0 &  -1 * x <= 0");
}

struct mode_case {
  const char* name;
  bool lazy, interf, eager_plus;
  const char* at_a;
  const char* at_d;
  int passes;
};

class Modes : public testing::TestWithParam<mode_case> {};

TEST_P(Modes, MirrorTransitionsFollowTheMode) {
  const mode_case& c = GetParam();
  load(kAddSeven);
  Analysis::settings().lazyMode = c.lazy;
  Analysis::settings().interferenceOnly = c.interf;
  Analysis::settings().eagerPlus = c.eager_plus;
  AbstractInterpretation st(PplAbstractDomain::polyhedra());
  const std::string lines = run(st);
  size_t passes = 0;
  for (size_t at = 0; (at = lines.find("Narrowing... ", at)) != std::string::npos; ++at) ++passes;
  EXPECT_EQ(passes, static_cast<size_t>(c.passes));
  EXPECT_EQ(invariant_at(st, "A"), c.at_a);
  EXPECT_EQ(invariant_at(st, "D"), c.at_d);
  // E has no initial value and nothing reaches it: no mirror image applies.
  EXPECT_EQ(invariant_at(st, "E"), "FALSE");
}

INSTANTIATE_TEST_SUITE_P(
    InterferenceAnalysis, Modes,
    testing::Values(
        // Other threads add 7 to g, from the states their C allows.
        mode_case{"eager", false, false, false, " 1 * l== 0 &  -1 * g <= 0",
                  " -7 + 1 * l== 0 &  7 -1 * g <= 0", 1},
        mode_case{"lazy", true, false, false, " 1 * g== 0 &  1 * l== 0",
                  " -7 + 1 * g== 0 &  -7 + 1 * l== 0", 1},
        // From any state, the other thread's l is unknown: g' is arbitrary.
        mode_case{"interf_only", false, true, false, " 1 * l== 0", " -7 + 1 * l== 0", 1},
        mode_case{"eager_plus", false, false, true, " 1 * l== 0 &  -1 * g <= 0",
                  " -7 + 1 * l== 0 &  7 -1 * g <= 0", 2}),
    [](const testing::TestParamInfo<mode_case>& i) { return std::string(i.param.name); });

TEST(InterferenceAnalysis, WithoutSharedUpdatesEveryModeAgrees) {
  const char* text =
      "problem p shared g local l\n"
      "loc A [ init g = 3 & l = 0 ] loc B [ ]\n"
      "trs up [ A, B, l <= 4, l' = l + 1, preserve { g } ]\n"
      "trs back [ B, A, g >= l, true, preserve { g, l } ]\n"
      "end\n";
  std::string first;
  for (int mode = 0; mode < 4; ++mode) {
    load(text);
    Analysis::settings().lazyMode = mode == 1;
    Analysis::settings().interferenceOnly = mode == 2;
    Analysis::settings().eagerPlus = mode == 3;
    AbstractInterpretation st(PplAbstractDomain::polyhedra());
    run(st);
    const std::string got = invariant_at(st, "A") + " / " + invariant_at(st, "B");
    if (mode == 0)
      first = got;
    else
      EXPECT_EQ(got, first) << "mode " << mode;
  }
  EXPECT_EQ(first,
            " -3 + 1 * g== 0 &  -3 + 1 * l <= 0 &  -1 * l <= 0 /  -3 + 1 * g== 0 &  -4 + 1 * "
            "l <= 0 &  1 -1 * l <= 0");
}

TEST(InterferenceAnalysis, ImagesMeetTheTargetInvariantButInitialValuesDoNot) {
  // x is local: no other thread changes it.
  load(
      "problem p local x\n"
      "loc A [ init x = 5 inv x <= 2 ] loc B [ inv x >= 7 ]\n"
      "trs t [ A, B, true, x' = x + 1 ] end");
  AbstractInterpretation st(PplAbstractDomain::polyhedra());
  run(st);
  EXPECT_EQ(invariant_at(st, "A"), " -5 + 1 * x== 0");
  EXPECT_EQ(invariant_at(st, "B"), "FALSE");  // 6 is not at least 7
}

TEST(InterferenceAnalysis, AssertionsAreCheckedAgainstTheValue) {
  load(
      "problem p local x\n"
      "loc A [ init x = 0 final x <= 0 ] loc B [ final x <= 0 ] loc C [ final false ] loc D [ ]\n"
      "trs t [ A, B, true, x' = x + 1 ] end");
  AbstractInterpretation st(PplAbstractDomain::octagons());
  run(st);
  EXPECT_TRUE(st.checkTargetForLoc(test_text::location_named("A")));
  EXPECT_FALSE(st.checkTargetForLoc(test_text::location_named("B")));
  EXPECT_TRUE(st.checkTargetForLoc(test_text::location_named("C")));  // no state at C
  EXPECT_TRUE(st.checkTargetForLoc(test_text::location_named("D")));  // no assertion
}

// The eager engine without any reuse: every iteration folds, at every
// location, its initial value, the images through its incoming transitions
// and the images of its own value through every mirror transition, each
// built anew from the values at the start of the iteration, starting from
// bottom everywhere and no mirror transition. Returns the
// value of every location (in System's order) and the two iteration counts.
struct plain_result {
  std::vector<PplAbstractDomain::value> values;
  int widening = 0, narrowing = 0;
};

plain_result plain_eager(PplAbstractDomain::AD& d, int delay) {
  using PplAbstractDomain::value;
  d.domain_init(System::num_variables());
  std::vector<const Locs::location*> locs;
  System::forEachLocation([&](Locs::location& l) { locs.push_back(&l); });
  std::vector<const Trs::transition*> interfering;
  System::forEachTransition([&](const Trs::transition& t) {
    if (Mirror::isInterferingTransition(t)) interfering.push_back(&t);
  });
  auto index = [&](int id) {
    for (size_t i = 0; i < locs.size(); ++i)
      if (locs[i]->id == id) return i;
    ADD_FAILURE() << "no location " << id;
    return size_t{0};
  };
  const size_t n = locs.size();
  std::vector<value> init(n, d.bot()), vals(n, d.bot());
  for (size_t i = 0; i < n; ++i)
    if (!Cpoly::is_empty(locs[i]->init)) init[i] = d.abstract(locs[i]->init);
  std::vector<value> mirrors;
  auto rebuild = [&] {
    mirrors.clear();
    for (const Trs::transition* t : interfering) {
      const value& src = vals[index(t->pre)];
      if (d.is_empty(src)) continue;
      const value r = d.buildMirrorTrs(src, *t);
      if (!d.is_empty(r)) mirrors.push_back(r);
    }
  };
  auto iterate = [&](bool widening, int iteration) {
    std::vector<value> next(n);
    for (size_t i = 0; i < n; ++i) {
      std::vector<value> parts;
      for (int id : locs[i]->incoming) {
        const Trs::transition& t = System::getTransitionByName(id);
        const value& src = vals[index(t.pre)];
        value img = d.is_empty(src) ? d.bot() : d.transferUpdate(t, src);
        if (locs[i]->inv) img = d.intersect(*locs[i]->inv, img);
        parts.push_back(img);
      }
      if (!d.is_empty(vals[i]))
        for (const value& r : mirrors) parts.push_back(d.transferMirrorUpdateNew(r, vals[i]));
      std::vector<const value*> ptrs;
      for (const value& p : parts) ptrs.push_back(&p);
      next[i] = d.join_all(init[i], ptrs);
    }
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (widening ? d.leq(next[i], vals[i]) : d.leq(vals[i], next[i])) continue;
      changed = true;
      vals[i] = widening && iteration > delay ? d.widen(vals[i], next[i]) : next[i];
    }
    return changed;
  };
  plain_result r;
  bool changed = true;
  while (changed) {
    changed = iterate(true, r.widening);
    ++r.widening;
    if (changed) rebuild();
  }
  rebuild();
  changed = true;
  while (changed && r.narrowing <= 20) {
    changed = iterate(false, r.narrowing);
    ++r.narrowing;
    if (changed && r.narrowing <= 20) rebuild();
  }
  r.values = vals;
  return r;
}

// A ring of locations with chords over two shared variables and a local
// one: every transition bounds one variable and counts it up, and every
// third one copies it into the next variable too.
std::string shared_ring(int locations) {
  const char* names[] = {"g", "h", "l"};
  std::string text = "problem ring shared g, h local l\n";
  for (int i = 0; i < locations; ++i)
    text += "loc L" + std::to_string(i) + (i == 0 ? " [ init g = 0 & h = 0 & l = 0 ]\n" : " [ ]\n");
  for (int t = 0; t < 2 * locations; ++t) {
    const int src = t % locations, dst = (src + 1 + t / locations) % locations;
    const int a = t % 3, b = (t + 1) % 3;
    const bool two = t % 3 == 2;
    std::string pres;
    for (int v = 0; v < 3; ++v)
      if (v != a && !(two && v == b)) pres += std::string(pres.empty() ? "" : ", ") + names[v];
    text += "trs t" + std::to_string(t) + " [ L" + std::to_string(src) + ", L" +
            std::to_string(dst) + ", " + names[a] + " <= " + std::to_string(10 + t % 7) + ", " +
            names[a] + "' = " + names[a] + " + 1" +
            (two ? std::string(" & ") + names[b] + "' = " + names[a] : std::string()) +
            ", preserve { " + pres + " } ]\n";
  }
  return text + "end\n";
}

struct reuse_case {
  const char* name;
  PplAbstractDomain::AD& (*domain)();
};

class ReusedResults : public testing::TestWithParam<reuse_case> {};

// Whatever the engine reuses (images, joins of mirror images, relations)
// gives the states and iteration counts of the plain computation.
TEST_P(ReusedResults, AgreeWithThePlainComputation) {
  PplAbstractDomain::AD& d = GetParam().domain();
  for (const std::string& text : {std::string(kAddSeven), shared_ring(6), shared_ring(13)}) {
    for (int delay : {2, 8}) {
      load(text.c_str());
      Analysis::settings().wideningDelay = delay;
      AbstractInterpretation st(d);
      const std::string lines = run(st);
      const plain_result want = plain_eager(d, Analysis::settings().wideningDelay);
      EXPECT_EQ(lines, pass_lines(want.widening, want.narrowing)) << text;
      int i = 0;
      System::forEachLocation([&](Locs::location& l) {
        EXPECT_TRUE(d.eq(st.getAbstractElementForLoc(l), want.values[i])) << l.name << "\n" << text;
        ++i;
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InterferenceAnalysis, ReusedResults,
                         testing::Values(reuse_case{"intervals", &PplAbstractDomain::intervals},
                                         reuse_case{"octagons", &PplAbstractDomain::octagons},
                                         reuse_case{"polyhedra", &PplAbstractDomain::polyhedra},
                                         reuse_case{"equalities", &PplAbstractDomain::equalities}),
                         [](const testing::TestParamInfo<reuse_case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
