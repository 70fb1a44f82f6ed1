/*
 * Pins down the results of the VornLib helpers: ranges, list edits, tuple and sublist generators,
 * printing, options, a counter and a CPU timer. Generated lists are compared in order, so the
 * sequence of tuples is part of what is checked, as is the failure type for bad arguments. The
 * list tests share the constants ab and abc; the timer tests use burn and spin_until_past to spend
 * CPU time between readings.
 */
#include "formula/vorn_lib.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

using VornLib::choose;
using VornLib::comb;
using S = std::vector<std::string>;
using SS = std::vector<S>;
const S ab{"a", "b"};
const S abc{"a", "b", "c"};

TEST(VornLibCompose, RightFunctionFirst) {
  auto inc = [](int x) { return x + 1; };
  auto twice = [](int x) { return x * 2; };
  // inc(twice(3)) is 6 + 1 = 7; swapping the two gives twice(4) = 8.
  EXPECT_EQ(VornLib::compose(inc, twice)(3), 7);
  EXPECT_EQ(VornLib::compose(twice, inc)(3), 8);
  auto to_text = [](int x) { return std::to_string(x); };
  EXPECT_EQ(VornLib::compose(to_text, inc)(41), "42");
}

TEST(VornLibRange, InclusiveAndEmptyBelow) {
  EXPECT_EQ(VornLib::rangeList(3, 3), std::vector<int>{3});
  EXPECT_TRUE(VornLib::rangeList(3, 2).empty());
  EXPECT_EQ(VornLib::rangeList(-2, 1), (std::vector<int>{-2, -1, 0, 1}));
}

TEST(VornLibRange, EndsAtTheIntegerLimits) {
  // A loop that counts up while i <= INT_MAX would overflow after its last element, so ranges
  // ending at the limit get their own check.
  EXPECT_EQ(VornLib::rangeList(INT_MAX - 1, INT_MAX), (std::vector<int>{INT_MAX - 1, INT_MAX}));
  EXPECT_EQ(VornLib::rangeList(INT_MIN, INT_MIN + 1), (std::vector<int>{INT_MIN, INT_MIN + 1}));
  EXPECT_TRUE(VornLib::rangeList(INT_MAX, INT_MIN).empty());
}

TEST(VornLibInsertAt, ReplacesAndKeepsLength) {
  EXPECT_EQ(VornLib::insert_at(std::string("z"), abc, 1), (S{"a", "z", "c"}));
  EXPECT_EQ(VornLib::insert_at(std::string("z"), abc, 0), (S{"z", "b", "c"}));
  EXPECT_EQ(VornLib::insert_at(std::string("z"), abc, 2), (S{"a", "b", "z"}));
  // Past the end or negative: unchanged.
  EXPECT_EQ(VornLib::insert_at(std::string("z"), abc, 5), abc);
  EXPECT_EQ(VornLib::insert_at(std::string("z"), abc, -1), abc);
  EXPECT_EQ(VornLib::insert_at(std::string("z"), S{}, 3), S{});
}

// An index equal to the length fails, while a larger one leaves the list alone: for abc, 3 throws
// and 5 returns abc. The empty list has the same edge at index 0, though index 3 is accepted
// there.
TEST(VornLibInsertAt, AtTheLengthFailsWithTl) {
  for (const S& l : {abc, S{}}) {
    try {
      VornLib::insert_at(std::string("z"), l, static_cast<int>(l.size()));
      FAIL() << "no failure for n = " << l.size();
    } catch (const Sys::Failure& e) {
      EXPECT_EQ(e.arg(), "tl");
      EXPECT_STREQ(e.what(), "Failure(\"tl\")");
    }
  }
}

TEST(VornLibListOf, CopiesAndRejectsNegative) {
  EXPECT_EQ(VornLib::list_of(3, 7), (std::vector<int>{7, 7, 7}));
  EXPECT_TRUE(VornLib::list_of(0, 7).empty());
  try {
    VornLib::list_of(-2, 7);
    FAIL();
  } catch (const VornLib::Negative_number& e) {
    EXPECT_EQ(e.value(), -2);
    EXPECT_STREQ(e.what(), "VornLib.Negative_number(-2)");
  }
}

TEST(VornLibLastElem, LastOrEmptyList) {
  EXPECT_EQ(VornLib::lastElem(abc), "c");
  EXPECT_EQ(VornLib::lastElem(S{"x"}), "x");
  try {
    VornLib::lastElem(S{});
    FAIL();
  } catch (const VornLib::Empty_list& e) {
    EXPECT_STREQ(e.what(), "VornLib.Empty_list");
  }
}

TEST(VornLibFirstN, PrefixAndNegativeCheckedFirst) {
  EXPECT_EQ(VornLib::first_n(5, ab), ab);
  EXPECT_EQ(VornLib::first_n(2, abc), ab);
  EXPECT_EQ(VornLib::first_n(0, abc), S{});
  EXPECT_EQ(VornLib::first_n(3, S{}), S{});
  try {
    // The empty list gives an empty prefix for a count of 3, so a throw here shows that the sign
    // is looked at before the list.
    VornLib::first_n(-1, S{});
    FAIL();
  } catch (const VornLib::Negative_position& e) {
    EXPECT_EQ(e.value(), -1);
    EXPECT_STREQ(e.what(), "VornLib.Negative_position(-1)");
  }
}

TEST(VornLibApplyIfNotEmpty, DefaultOnlyForEmpty) {
  auto size = [](const S& l) { return static_cast<int>(l.size()); };
  EXPECT_EQ(VornLib::apply_if_not_empty(size, -1, abc), 3);
  EXPECT_EQ(VornLib::apply_if_not_empty(size, -1, S{}), -1);
}

TEST(VornLibMatchLastNChars, TailIgnoringCase) {
  struct Case {
    int n;
    std::string s1, s2;
    bool expected;
  };
  // Each row compares the whole of s1 with the last n characters of s2: with n = 2, "ABC" faces
  // "bc" and fails on length.
  const Case cases[] = {
      {3, "ABC", "xyzabc", true},
      {3, "abd", "xyzabc", false},
      {2, "ABC", "xyzabc", false},  // s1 longer than the tail
      {0, "", "xyz", true},
      {0, "a", "xyz", false},
      {3, "xYz", "xyz", true},
      // ISO 8859-1 letters: 192..214 and 216..222 map to lower case.
      {2, "\xC0\xDE", "-\xE0\xFE", true},
      // 215 (multiplication sign) and 223 have no lower-case partner.
      {1, "\xD7", "\xF7", false},
      {1, "\xDF", "\xFF", false},
      // Only upper case maps down: a lower-case s1 matches an upper-case tail too.
      {1, "\xE9", "\xC9", true},
      {1, "[", "{", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VornLib::match_last_n_chars(c.n, c.s1, c.s2), c.expected)
        << c.n << " " << c.s1 << " " << c.s2;
}

TEST(VornLibMatchLastNChars, OutOfRangeIsInvalidArgument) {
  EXPECT_THROW(VornLib::match_last_n_chars(-1, "", "abc"), Sys::Invalid_argument);
  EXPECT_THROW(VornLib::match_last_n_chars(4, "abcd", "abc"), Sys::Invalid_argument);
  EXPECT_NO_THROW(VornLib::match_last_n_chars(3, "abc", "abc"));
}

TEST(VornLibComb, FirstPositionSlowest) {
  EXPECT_EQ(comb(ab, 2), (SS{{"a", "a"}, {"a", "b"}, {"b", "a"}, {"b", "b"}}));
  EXPECT_EQ(comb(abc, 1), (SS{{"a"}, {"b"}, {"c"}}));
  // There is one tuple of length 0, the empty one, even over an empty list; a longer tuple over an
  // empty list cannot be filled, so there are none.
  EXPECT_EQ(comb(ab, 0), SS{S{}});
  EXPECT_EQ(comb(S{}, 0), SS{S{}});
  EXPECT_TRUE(comb(S{}, 2).empty());
  const auto three = comb(abc, 3);
  ASSERT_EQ(three.size(), 27u);
  // The index reads as base-3 digits over abc: 1 is 001, giving a, a, b; 3 is 010, giving a, b, a;
  // 26 is 222, giving c, c, c.
  EXPECT_EQ(three[1], (S{"a", "a", "b"}));
  EXPECT_EQ(three[3], (S{"a", "b", "a"}));
  EXPECT_EQ(three[26], (S{"c", "c", "c"}));
  // Repeated elements give repeated results.
  EXPECT_EQ(comb(S{"a", "a"}, 1), (SS{{"a"}, {"a"}}));
}

TEST(VornLibComb, NegativeCountIsAPreconditionFailure) {
  EXPECT_THROW(comb(ab, -1), Sys::Assert_failure);
  EXPECT_THROW(VornLib::comb_range(ab, -1, 1), Sys::Assert_failure);
}

TEST(VornLibComb, RangeConcatenates) {
  EXPECT_EQ(VornLib::comb_range(ab, 0, 1), (SS{{}, {"a"}, {"b"}}));
  EXPECT_EQ(VornLib::comb_range(ab, 1, 2),
            (SS{{"a"}, {"b"}, {"a", "a"}, {"a", "b"}, {"b", "a"}, {"b", "b"}}));
  EXPECT_TRUE(VornLib::comb_range(ab, 2, 1).empty());
}

TEST(VornLibMidComb, TuplesAroundOnePosition) {
  using P = std::pair<S, S>;
  // With n = 3 and k = 1, each pair holds k = 1 elements before the position and n - k - 1 = 1
  // after it; mid_comb puts "m" between them.
  EXPECT_EQ(VornLib::mid_comb_tuple(ab, 3, 1),
            (std::vector<P>{{{"a"}, {"a"}}, {{"a"}, {"b"}}, {{"b"}, {"a"}}, {{"b"}, {"b"}}}));
  EXPECT_EQ(VornLib::mid_comb_tuple(ab, 2, 0), (std::vector<P>{{{}, {"a"}}, {{}, {"b"}}}));
  EXPECT_EQ(VornLib::mid_comb_tuple(ab, 2, 1), (std::vector<P>{{{"a"}, {}}, {{"b"}, {}}}));
  EXPECT_EQ(VornLib::mid_comb(ab, 3, std::string("m"), 1),
            (SS{{"a", "m", "a"}, {"a", "m", "b"}, {"b", "m", "a"}, {"b", "m", "b"}}));
  EXPECT_EQ(VornLib::mid_comb(ab, 1, std::string("m"), 0), (SS{{"m"}}));
  EXPECT_EQ(VornLib::mid_comb(S{}, 1, std::string("m"), 0), (SS{{"m"}}));
  // One position besides "m" is left to fill and the list has nothing for it, whereas with n = 1
  // the "m" alone is the whole tuple.
  EXPECT_TRUE(VornLib::mid_comb(S{}, 2, std::string("m"), 0).empty());
}

TEST(VornLibMidComb, PositionOutsideTheTupleIsAPreconditionFailure) {
  const std::string m = "m";
  // Valid positions run from 0 to n - 1, so {0, 0} fails too: a tuple of length 0 has no position.
  for (auto [n, k] : {std::pair{3, 3}, {3, -1}, {0, 0}, {2, 5}}) {
    EXPECT_THROW(VornLib::mid_comb_tuple(ab, n, k), Sys::Assert_failure) << n << "," << k;
    EXPECT_THROW(VornLib::mid_comb(ab, n, m, k), Sys::Assert_failure) << n << "," << k;
  }
}

TEST(VornLibChoose, SublistsInListOrder) {
  EXPECT_EQ(choose(abc, 2), (SS{{"a", "b"}, {"a", "c"}, {"b", "c"}}));
  EXPECT_EQ(choose(abc, 3), (SS{abc}));
  EXPECT_EQ(choose(S{}, 0), SS{S{}});
  EXPECT_EQ(choose(abc, 0), SS{S{}});
  EXPECT_TRUE(choose(S{"a"}, 2).empty());
  // A negative size gives no sublists here, where comb fails its precondition.
  EXPECT_TRUE(choose(ab, -1).empty());
  const S abcd{"a", "b", "c", "d"};
  EXPECT_EQ(choose(abcd, 2),
            (SS{{"a", "b"}, {"a", "c"}, {"a", "d"}, {"b", "c"}, {"b", "d"}, {"c", "d"}}));
  EXPECT_EQ(choose(abcd, 3),
            (SS{{"a", "b", "c"}, {"a", "b", "d"}, {"a", "c", "d"}, {"b", "c", "d"}}));
}

TEST(VornLibChoose, RangeConcatenates) {
  EXPECT_EQ(VornLib::choose_range(ab, 1, 2), (SS{{"a"}, {"b"}, {"a", "b"}}));
  EXPECT_TRUE(VornLib::choose_range(ab, 2, 1).empty());
  // Size -1 adds nothing and size 0 adds the empty sublist; in the next check sizes 3 and 4 exceed
  // the two elements and add nothing.
  EXPECT_EQ(VornLib::choose_range(ab, -1, 0), SS{S{}});
  EXPECT_EQ(VornLib::choose_range(ab, 2, 4), (SS{{"a", "b"}}));
}

TEST(VornLibPrintList, JoinsWithCommaBlankCallingOncePerElement) {
  std::vector<int> calls;
  auto show = [&](int x) {
    calls.push_back(x);
    return "<" + std::to_string(x) + ">";
  };
  EXPECT_EQ(VornLib::print_list(show, std::vector<int>{}), "");
  EXPECT_EQ(VornLib::print_list(show, std::vector<int>{1}), "<1>");
  EXPECT_EQ(VornLib::print_list(show, std::vector<int>{1, 2, 3}), "<1>, <2>, <3>");
  // The empty list adds no call, the second list one and the third three.
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 2, 3}));
}

TEST(VornLibOption, DefaultMapAndLift) {
  const std::optional<int> none;
  const std::optional<int> three = 3;
  EXPECT_EQ(VornLib::default_(5, none), 5);
  EXPECT_EQ(VornLib::default_(5, three), 3);
  auto show = [](int x) { return std::to_string(x); };
  EXPECT_EQ(VornLib::map_default(show, std::string("none"), none), "none");
  EXPECT_EQ(VornLib::map_default(show, std::string("none"), three), "3");
  EXPECT_EQ(VornLib::lift(show, none), std::nullopt);
  EXPECT_EQ(VornLib::Option::lift(show, three), std::optional<std::string>("3"));
  auto raise = [](int) -> int { throw std::runtime_error("passed through"); };
  EXPECT_THROW(VornLib::lift(raise, three), std::runtime_error);
  // With no value the function is not called, so one that would throw goes unnoticed.
  EXPECT_NO_THROW(VornLib::lift(raise, none));
}

TEST(VornLibCounter, IncrementsAndResetsToInitial) {
  VornLib::counter c(5);
  EXPECT_EQ(c.get(), 5);
  c.incr();
  c.incr();
  EXPECT_EQ(c.get(), 7);
  c.reset();
  EXPECT_EQ(c.get(), 5);
}

// Burns some CPU time.
void burn() {
  // volatile keeps the loop's stores from being optimised away.
  volatile unsigned long sink = 0;
  for (int i = 0; i < 5000000; ++i) sink = sink + static_cast<unsigned long>(i);
}

// Burns CPU until the timer's reading moves past before (bounded).
double spin_until_past(const VornLib::timer& t, double before) {
  // The timer is read once per 10000 additions, and the loop gives up after 200000 rounds, so the
  // result may still be no greater than before; the caller has to compare.
  volatile unsigned long sink = 0;
  for (long round = 0; round < 200000 && t.elapsed_time() <= before; ++round)
    for (int i = 0; i < 10000; ++i) sink = sink + static_cast<unsigned long>(i);
  return t.elapsed_time();
}

TEST(VornLibTimer, FreshTimerIsIdleAndNearZero) {
  VornLib::timer t;
  const double e = t.elapsed_time();
  EXPECT_GE(e, 0.0);
  EXPECT_LT(e, 0.5);
  // Idle: the reading does not move.
  burn();
  // The doubles are compared without a tolerance, because an idle timer must give back the very
  // same reading.
  EXPECT_EQ(t.elapsed_time(), e);
}

TEST(VornLibTimer, StopFreezesAndTimeItReturnsTheResult) {
  VornLib::timer t;
  // timeIt must leave the timer stopped, or the readings below would move during burn.
  EXPECT_EQ(t.timeIt([](int x) { return x * 2; }, 21), 42);
  const double frozen = t.elapsed_time();
  const double proc = t.proc_elapsed_time();
  burn();
  EXPECT_EQ(t.elapsed_time(), frozen);
  EXPECT_EQ(t.proc_elapsed_time(), proc);
}

TEST(VornLibTimer, RaisingFunctionLeavesTheTimerRunning) {
  VornLib::timer t;
  auto raise = [](int) -> int { throw std::runtime_error("out"); };
  EXPECT_THROW(t.timeIt(raise, 0), std::runtime_error);
  // The exception leaves timeIt before the timer is stopped, so the reading still grows until the
  // explicit stop below.
  const double before = t.elapsed_time();
  EXPECT_GT(spin_until_past(t, before), before);
  t.stop();
  const double stopped = t.elapsed_time();
  burn();
  EXPECT_EQ(t.elapsed_time(), stopped);
}

TEST(VornLibTimer, CountsFinishedChildrenInElapsedTimeOnly) {
  VornLib::timer t;
  t.start();
  // The loop runs in a shell so that its CPU time belongs to a child process. The check for "done"
  // shows that the loop ran to its end before the two times are compared.
  const auto r = Process::run_read(
      Process::Command("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done; echo done"));
  t.stop();
  ASSERT_EQ(r.out, "done\n");
  // The child's user time shows in elapsed_time, not in proc_elapsed_time.
  EXPECT_GT(t.elapsed_time() - t.proc_elapsed_time(), 0.01);
}

}  // namespace
