/*
 * Checks which debug printers write, and the exact text they write, for given values of the static
 * switches in Debug. The printing cases go through printed(), which sets the switches and calls
 * the printer inside a child process and hands back its output. The parent's switches thus keep
 * their start-up values, which both the start-up test and the later cases count on.
 */
#include "formula/debug.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/child_run.hpp"

namespace {

// What f prints on standard output (run in a child, so the settings it
// changes stay there), and nothing on standard error.
std::string printed(const std::function<void()>& f) {
  const auto o = test_child::run([&]() -> int {
    f();
    _exit(0);  // no stdio flush at exit: every printer flushes itself
  });
  // A failure here does not stop the case: the printed text is still returned for the caller's own
  // check.
  EXPECT_EQ(o.err, "");
  return o.out;
}

TEST(Debug, AllSettingsOffAtStartUp) {
  EXPECT_FALSE(Debug::debug);
  EXPECT_EQ(Debug::level, 0);
  EXPECT_FALSE(Debug::show_file_info);
  EXPECT_FALSE(Debug::show_problems);
  EXPECT_FALSE(Debug::show_invariants);
  EXPECT_FALSE(Debug::show_widening_info);
  EXPECT_FALSE(Debug::show_smt);
}

// A message needs debug on and a msg_level strictly below level: 2 prints at level 3, 1 does not
// print at level 1, and -1 passes at level 3. With debug off, even level 5 does not let message 0
// through.
TEST(Debug, MsgPrintsOnlyBelowTheLevel) {
  struct Case {
    bool on;
    int level, msg_level;
    bool prints;
  };
  const Case cases[] = {
      {true, 0, 0, false},  // level 0 messages need a level of at least 1
      {true, 1, 0, true},  {true, 1, 1, false},  {true, 3, 2, true},
      {true, 3, -1, true}, {false, 5, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printed([&] {
                Debug::debug = c.on;
                Debug::level = c.level;
                Debug::msg("hello", c.msg_level);
              }),
              c.prints ? "hello\n" : "")
        << c.on << " " << c.level << " " << c.msg_level;
  }
}

struct Printer {
  const char* name;
  // Points at the static switch itself, so a child can set it by address before it makes the call.
  bool* gate;
  std::function<void()> call;
  std::string text;
};

TEST(Debug, EachPrinterFollowsItsOwnSwitch) {
  const Printer printers[] = {
      {"print_file_name", &Debug::show_file_info,
       [] { Debug::print_file_name("VC", "/tmp/vorn_0a1b2c.ys"); },
       "VC information in file /tmp/vorn_0a1b2c.ys\n"},
      {"print_smt_result true", &Debug::show_file_info, [] { Debug::print_smt_result(true); },
       "[ SAT]\n"},
      {"print_smt_result false", &Debug::show_file_info, [] { Debug::print_smt_result(false); },
       "[UNSAT]\n"},
      {"print_trsProblem", &Debug::show_problems, [] { Debug::print_trsProblem("P"); },
       "+---- Output from tavik -----------------------------\nP\n"
       "+-------------------------------------------------------\n"},
      {"print_invTables", &Debug::show_invariants, [] { Debug::print_invTables("A", "B"); },
       "+---- After an iteration, previous invariants ----------\nA\n"
       "+---- New calculated invariants -------------------------\nB\n"
       "+--------------------------------------------------------\n"},
      {"print_widening_formulas", &Debug::show_widening_info,
       [] {
         Debug::print_widening_formulas({3, 7}, "x >= 0", "x >= 1", "true");
       },
       "+---- Widening info for location 3_7 begins -------------\n"
       "Formula 1: x >= 0\nFormula 2: x >= 1\nWidening : true\n"
       "+---- Widening info for location 3_7 ends ---------------\n"},
      {"print_smt", &Debug::show_smt, [] { Debug::print_smt("(check)"); }, "(check)\n"},
      {"print_smt_query", &Debug::show_smt, [] { Debug::print_smt_query("(check)"); },
       "Query:\n(check)\n"},
  };
  // debug is in the list though no printer here has it as its gate: turning it on must not open
  // them, and leaving it off must not close them.
  bool* const all[] = {&Debug::debug,           &Debug::show_file_info,     &Debug::show_problems,
                       &Debug::show_invariants, &Debug::show_widening_info, &Debug::show_smt};
  for (const Printer& p : printers) {
    // Every other switch on: still silent.
    EXPECT_EQ(printed([&] {
                // Compares addresses, so the gate gets false and the other five switches get true.
                for (bool* s : all) *s = s != p.gate;
                Debug::level = 10;
                p.call();
              }),
              "")
        << p.name;
    // The first child's settings are gone here, so the gate is the one switch that is on, and
    // level is back at 0.
    EXPECT_EQ(printed([&] {
                *p.gate = true;
                p.call();
              }),
              p.text)
        << p.name;
  }
}

TEST(Debug, WideningLocationJoinsNumbersWithUnderscores) {
  auto location_line = [](const std::vector<int>& loc) {
    const std::string out = printed([&] {
      Debug::show_widening_info = true;
      Debug::print_widening_formulas(loc, "a", "b", "c");
    });
    // Keeps just the opening line; the closing line repeats the location.
    return out.substr(0, out.find('\n'));
  };
  EXPECT_EQ(location_line({12}), "+---- Widening info for location 12 begins -------------");
  EXPECT_EQ(location_line({1, 20, 3}),
            "+---- Widening info for location 1_20_3 begins -------------");
  // With no numbers, the location is empty and two spaces meet.
  EXPECT_EQ(location_line({}), "+---- Widening info for location  begins -------------");
}

}  // namespace
