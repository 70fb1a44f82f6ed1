/*
 * Builds numeric programs from short program texts and checks their variables, locations,
 * transitions and thread counters. A test passes its text and a number of composed threads to
 * build, which parses it and creates the problem, and then inspects the result directly or through
 * the printers. A location holds one position per composed thread, so the thread count decides how
 * many locations there are. Texts that cannot be turned into a problem must throw during the build
 * and name the cause on stderr.
 */
#include <gtest/gtest.h>

#include <string>

#include "invgen/numprog.hpp"
#include "program_text.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

// Gives the identifiers i1 to in, or an empty list for 0. Tests below pick transitions by
// comparing against these names.
std::vector<E::tid> threads(int n) {
  std::vector<E::tid> ts;
  for (int i = 1; i <= n; ++i) ts.push_back(E::build_var_tid("i" + std::to_string(i)));
  return ts;
}

N::num_problem build(const std::string& text, int n, bool labels = false,
                     N::abs_int_mode m = N::abs_int_mode::Eager) {
  return N::new_num_problem("p", true, invgen_test::program(text), threads(n), labels, std::nullopt,
                            false, m);
}

// Keeps the order of the problem's variables, so comparing the result checks their order as well
// as their names.
std::vector<std::string> names(const N::num_problem& p) {
  std::vector<std::string> out;
  for (const E::variable& v : p.vars) out.push_back(N::numvariable_to_str(v));
  return out;
}

TEST(Numprog, VariablesAndCounters) {
  N::num_problem p = build(invgen_test::kCounter, 2);
  // With two composed threads, me and the local main_t get a copy per thread, while the globals c
  // and lk stay single. N is followed by one counter for each of the five positions.
  EXPECT_EQ(names(p), (std::vector<std::string>{"me", "me__i1", "me__i2", "c", "lk", "main_t__i1",
                                                "main_t__i2", "N", "N1", "N2", "N3", "N4", "N5"}));
  EXPECT_EQ(p.positions, 5);
  // Two threads at five positions each give 5 * 5 = 25 locations. The second thread's position
  // changes fastest, so index 1 is [1, 2] and index 5 is [2, 1].
  EXPECT_EQ(p.locations.size(), 25u);
  EXPECT_EQ(p.locations[1].first, (N::location{1, 2}));
  EXPECT_EQ(p.locations[5].first, (N::location{2, 1}));
  // Only [1, 1] starts; every other location has the condition false.
  for (const N::num_location& l : p.locations)
    EXPECT_EQ(std::holds_alternative<E::False>(l.second.v), (l.first != N::location{1, 1}));
  EXPECT_EQ(p.options.visit_order.front(), (N::location{1, 1}));
}

TEST(Numprog, GlobalsNamedLikeCountersAreRefused) {
  // A name that only begins with "N" is an ordinary variable.
  N::num_problem p = build(R"(global
  int Num := 1

procedure main
begin
  Num := Num + 1;
end
)",
                           1);
  // One statement gives two positions, before and after it, hence N1 and N2. A single composed
  // thread uses plain me, without a copy named after i1.
  EXPECT_EQ(names(p), (std::vector<std::string>{"me", "Num", "N", "N1", "N2"}));

  // The total count, a position's counter (used or not, in range or not) and
  // a label's counter would each be taken for the counter of that name.
  struct Case {
    std::string global;
    bool labels;
  };
  for (const Case& c :
       std::vector<Case>{{"N", false}, {"N2", false}, {"N9", false}, {"Na", true}, {"Na", false}}) {
    // Two statements give positions 1 to 3, so N2 is in range and N9 is not. The label :a makes Na
    // a counter name, which is refused even with label counters off.
    const std::string text = "global\n  int " + c.global + " := 7\n\nprocedure main\nbegin\n" +
                             "  :a\n  " + c.global + " := " + c.global + " + 5;\n  skip;\nend\n";
    testing::internal::CaptureStderr();
    try {
      build(text, 1, c.labels);
      ADD_FAILURE() << c.global << " was accepted";
    } catch (const N::Bad_variable_name& e) {
      EXPECT_EQ(e.arg(), c.global);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("The variable name \"" + c.global + "\" is reserved for the thread counters"),
        std::string::npos)
        << err;
  }
}

// The else branch needs the opposite of the condition, x <= 0 and x >= -5. That is a single
// conjunction, so it adds one transition to the two of the then branch.
TEST(Numprog, BranchNumbersAndPreservedVariables) {
  const std::string text = R"(global
  int x := 0

procedure main
begin
  if x > 0 \/ x < -5 then
    x := 1;
  else
    x := 2;
  endif
end
)";
  N::num_problem p = build(text, 1);
  // The then branch has two disjuncts, the else branch one.
  std::vector<N::trans_key> keys;
  // Keeps the transitions that leave position 1, the if itself. The checks on the first and last
  // key rely on the keys coming in order of branch number.
  for (const auto& [k, info] : p.trans_infos)
    if (std::get<0>(k) == 1) keys.push_back(k);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(std::get<2>(keys[0]), 0);
  EXPECT_EQ(std::get<2>(keys[2]), 2);
  // A variable listed as preserved must not occur primed in the relation, or it would be both kept
  // and given a new value.
  for (const auto& [k, info] : p.trans_infos) {
    for (const E::variable& v : info.pres) {
      for (const E::variable& w : E::primed_vars(info.relat)) EXPECT_NE(E::var_compare(v, w), 0);
    }
  }
}

// Thread i1 notes its identity in t and thread i2 then tests t against its
// own: with two composed threads the test must see two identities.
TEST(Numprog, ComposedThreadsHaveTheirOwnIdentities) {
  const std::string text = R"(global
  tid t
  int x := 0

procedure main
begin
  t := me;
  if t = me then
    x := x + 1;
  endif
end
)";
  // With one composed thread there is no i2, so its two fields are left empty and are not
  // compared.
  struct expected {
    int compose;
    std::string relat_i1, relat_i2, guard_i2;
  };
  const std::vector<expected> cases{
      {1, "N1' = N1 - 1 & N2' = N2 + 1 & t' = me & me' = me", "", ""},
      {2, "N1' = N1 - 1 & N2' = N2 + 1 & t' = me__i1 & me__i1' = me__i1",
       "N1' = N1 - 1 & N2' = N2 + 1 & t' = me__i2 & me__i2' = me__i2", "N2 >= 1 & t = me__i2"},
  };
  for (const expected& c : cases) {
    SCOPED_TRACE("compose " + std::to_string(c.compose));
    N::num_problem p = build(text, c.compose);
    int seen = 0;
    for (const N::num_transition& t : p.transitions) {
      const std::string relat = N::trs_formula_to_str(t.info.relat, true, "the effect");
      const std::string guard = N::trs_formula_to_str(t.info.guard, false, "the condition");
      // Position 1 holds t := me. The step moves a thread from position 1 to 2, so N1 drops by one
      // and N2 grows by one.
      if (t.origin.pos == 1 && E::tid_to_str(t.origin.th) == "i1") {
        EXPECT_EQ(relat, c.relat_i1);
        ++seen;
      }
      if (t.origin.pos == 1 && E::tid_to_str(t.origin.th) == "i2") {
        EXPECT_EQ(relat, c.relat_i2);
      }
      // Position 2 is the test and branch 0 its then side. The guard must use the identity of i2,
      // not a me shared by both threads.
      if (t.origin.pos == 2 && t.branch == 0 && E::tid_to_str(t.origin.th) == "i2") {
        EXPECT_EQ(guard, c.guard_i2);
      }
    }
    // Without this the test would pass even if no transition matched the conditions above.
    EXPECT_GT(seen, 0);
  }
}

TEST(Numprog, NoComposedThreads) {
  N::num_problem p = build(invgen_test::kCounter, 0);
  EXPECT_TRUE(p.transitions.empty());
  EXPECT_TRUE(p.selfloops.empty());
  // With no composed thread there is one location to visit, the empty one, although the five
  // positions still give five entries in the list.
  EXPECT_EQ(p.options.visit_order, std::vector<N::location>{N::location{}});
  EXPECT_EQ(p.locations.size(), 5u);
  EXPECT_NE(N::num_problem_to_str(p).find("N >= 1"), std::string::npos);
}

TEST(Numprog, LabelsCountThreads) {
  const std::string text = R"(global
  int x := 0

procedure main
begin
  :a
  x := 1;
  :b
  x := 2;
end
)";
  N::num_problem p = build(text, 1, true);
  std::vector<std::string> n = names(p);
  // The label counters directly follow N at the end of the list, with no position counters between
  // them.
  EXPECT_EQ(std::vector<std::string>(n.end() - 3, n.end()),
            (std::vector<std::string>{"N", "Na", "Nb"}));
  // At the start the threads stand at position 1, which is labelled a, so Na equals the total
  // count and Nb is 0.
  EXPECT_NE(N::num_problem_to_str(p).find("Na = N & Nb = 0"), std::string::npos);
}

// A product of two variables is not linear, so the assignment has no numeric form. The report must
// give the position and the procedure so the user can find the statement.
TEST(Numprog, StatementsThatCannotBeWrittenAreNamed) {
  const std::string text = R"(global
  int x := 0
  int y := 0

procedure main
begin
  x := x * y;
end
)";
  testing::internal::CaptureStderr();
  EXPECT_THROW(build(text, 1), N::Unreadable_formula);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The statement at position 1 (procedure main) cannot be written"),
            std::string::npos);
}

}  // namespace
