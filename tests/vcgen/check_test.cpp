// The checking entries on small integer programs, decided by the installed
// solvers: the position stage and the numeric stage (our yices).

#include "vcgen/check.hpp"

#include "vcgen/vcgen_fixtures.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "test_fixtures.hpp"

namespace E = Expression;
using namespace vf;

namespace {

// Positions: 1 while, 2 noncritical, 3 draw a ticket, 4 await, 5 critical,
// 6 serve the next one.
const char* ticket = R"(
global
  int ticket := 0
  int serving := 0
procedure main
  int my := 0
begin
  while true do
    noncritical;
    { my := ticket; ticket := ticket + 1; }
    await my = serving;
    critical;
    serving := serving + 1;
  endwhile
end)";

// Positions: 1 while, 2 noncritical, 3 take a permit, 4 critical, 5 give
// it back.
const char* semaphore = R"(
global
  int sem := 2
procedure main
begin
  while true do
    noncritical;
    { await sem > 0; sem := sem - 1; }
    critical;
    sem := sem + 1;
  endwhile
end)";

// Positions: 1 while, 2 choice, 3 enter to read, 4 read, 5 leave, 6 enter
// to write, 7 write, 8 leave.
const char* readers_writers = R"(
global
  int readers := 0
  int writers := 0
procedure main
begin
  while true do
    choice
      { await writers = 0; readers := readers + 1; }
      critical;
      readers := readers - 1;
    _or_
      { await readers = 0 /\ writers = 0; writers := writers + 1; }
      critical;
      writers := writers - 1;
    endchoice
  endwhile
end)";

// Position 1, then the end (2).
const char* straight = R"(
global
  int x := 0
procedure main
begin
  x := 1;
end)";

// Positions: 1 assert, 2 assignment, then the end (3).
const char* asserting = R"(
global
  int x := 0
procedure main
begin
  assert x = 0;
  x := 1;
end)";

// Only the yices path is looked at. A test that runs the checks has to ask first and skip when the
// answer is false.
bool have_solvers() {
  return access("/usr/local/bin/yices", X_OK) == 0;
}

// A file that can't be opened gives an empty string instead of an error, so the caller has to test
// that something was read.
std::string read_whole(const std::string& name) {
  std::ifstream in(name);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// The scope "main" and the owner thread t have to agree with the programs, where my is a local of
// procedure main.
E::integer my(const E::tid& t) {
  return E::integer{
      E::VarInt{E::build_var("my", E::sort::Int, false, t, std::string("main"), E::kind::Normal)}};
}
// The counting variable of position p as an integer term. Each case that uses it also sets
// count_abs.
E::integer counter(int p) {
  return E::integer{E::VarInt{E::countAbs_var(p)}};
}
E::integer plus(const E::integer& a, const E::integer& b) {
  return E::integer{E::IntAdd{a, b}};
}
E::formula disj(const std::vector<E::formula>& fs) {
  return E::disj_list(fs);
}

// A thread past its draw holds a ticket below the next one.
E::formula drawn(const E::tid& i) {
  // The premise is needed: at the start my and ticket are both 0, so my < ticket is false for a
  // thread at position 1. The draw at 3 sets my to the old ticket and then raises ticket, which
  // makes the conclusion true from 4 on.
  return implies(disj({pc(4, i), pc(5, i), pc(6, i)}), E::less_form(my(i), gint("ticket")));
}

// Selects the checking entry that run calls. Supports reach the check under spinv alone.
enum class inv_kind { pinv, pinv_plus, spinv };

// The cases fill this by position, so one that sets count_abs has to write no_frame before it, and
// one that sets lines has to write both. The field holds is the expected verdict on inv, not an
// input to the check.
struct check_case {
  const char* name;
  const char* program;
  int positions;
  inv_kind generator;
  std::vector<E::formula> supports;
  E::formula inv;
  bool holds;
  bool no_frame = false;
  bool count_abs = false;
  // Program positions handed to the solver info. The cases with {3} use it to look at the permit's
  // step alone; the default is the empty list.
  std::vector<int> lines = {};
};

// Keeps the printed summary (out) apart from the text of the results file (results), because the
// test looks for different marks in each.
struct outcome {
  bool result;
  std::string out, results;
};

// The process id keeps test processes that run side by side from sharing a file. Inside one
// process the name stays the same, so a case's results must be read before the next case runs.
std::string results_file() {
  return testing::TempDir() + "vcgen_check_results_" + std::to_string(getpid()) + ".txt";
}

// Loads the program anew for each case, because preparing a system changes it in place and a
// shared one would carry changes into the next case.
outcome run(const check_case& c) {
  const std::string file = results_file();
  const System::system s = load(c.program, 2);
  const Vcgen::solver_info info =
      Vcgen::new_solver_info(c.positions, false, false, 1, file, c.lines, c.no_frame, c.count_abs);
  // Has to exist before the entry is called, since the summary line that the test searches for
  // goes to standard output.
  vorn_test::StdoutCapture capture;
  bool r = false;
  switch (c.generator) {
    case inv_kind::pinv:
      r = Vcgen::check_with_pinv(s, c.inv, info);
      break;
    case inv_kind::pinv_plus:
      r = Vcgen::check_with_pinv_plus(s, c.inv, info);
      break;
    case inv_kind::spinv:
      // The supports may be empty, as in the k_0 case, which goes through this entry without any.
      r = Vcgen::check_with_spinv(s, c.supports, c.inv, info);
      break;
  }
  const std::string out = capture.take();
  return {r, out, read_whole(file)};
}

// The search resumes one character after the start of a hit, not after its end, so overlapping
// hits count too: "aa" is found twice in "aaa".
int count_marks(const std::string& text, const std::string& mark) {
  int n = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
  return n;
}

}  // namespace

// Each case must agree in three places: the returned verdict, the marks in the results file and
// the count of unverified conditions in the printed summary.
TEST(VcgenCheck, InvariantsThatHoldAreProvedAndFalseOnesAreNot) {
  if (!have_solvers()) GTEST_SKIP() << "no /usr/local/bin/yices";
  const E::formula served_ge0 = E::greatereq_form(gint("serving"), num(0));
  // A reader raises readers at 3 and lowers it at 5, so the threads standing at 4 or 5 are the
  // ones it counts. Writers work the same way with 6, 8 and the positions 7 and 8.
  const E::formula rw_counts =
      E::formula{E::And{E::eq_int(gint("readers"), plus(counter(4), counter(5))),
                        E::eq_int(gint("writers"), plus(counter(7), counter(8)))}};
  // Several false cases are near misses of true ones. With sem + counter(4) = 2, a thread that
  // goes from 4 to 5 lowers the counter while sem stays, so the sum drops to 1; adding counter(5)
  // repairs it. Likewise sem > 0 fails once both permits are taken, while sem >= 0 survives.
  const check_case cases[] = {
      {"ticket: serving >= 0", ticket, 6, inv_kind::pinv, {}, served_ge0, true},
      {"ticket: serving >= 0, no frames", ticket, 6, inv_kind::pinv, {}, served_ge0, true, true},
      {"ticket: serving = 0",
       ticket,
       6,
       inv_kind::pinv,
       {},
       E::eq_int(gint("serving"), num(0)),
       false},
      {"ticket: drawn tickets", ticket, 6, inv_kind::pinv, {}, drawn(tv("i")), true},
      {"ticket: drawn tickets, no frames",
       ticket,
       6,
       inv_kind::pinv,
       {},
       drawn(tv("i")),
       true,
       true},
      {"ticket: drawn tickets, plus", ticket, 6, inv_kind::pinv_plus, {}, drawn(tv("i")), true},
      {"ticket: drawn tickets, supported",
       ticket,
       6,
       inv_kind::spinv,
       {served_ge0},
       drawn(tv("i")),
       true},
      // Wrong: a thread at its await may hold any ticket.
      {"ticket: my ticket is 0",
       ticket,
       6,
       inv_kind::pinv,
       {},
       implies(pc(4, tv("i")), E::eq_int(my(tv("i")), num(0))),
       false},
      {"semaphore: sem >= 0",
       semaphore,
       5,
       inv_kind::pinv,
       {},
       E::greatereq_form(gint("sem"), num(0)),
       true},
      {"semaphore: sem > 0",
       semaphore,
       5,
       inv_kind::pinv,
       {},
       E::greater_form(gint("sem"), num(0)),
       false},
      {"semaphore: permits, counted",
       semaphore,
       5,
       inv_kind::pinv,
       {},
       E::eq_int(plus(gint("sem"), plus(counter(4), counter(5))), num(2)),
       true,
       false,
       true},
      {"semaphore: permits miscounted",
       semaphore,
       5,
       inv_kind::pinv,
       {},
       E::eq_int(plus(gint("sem"), counter(4)), num(2)),
       false,
       false,
       true},
      {"readers-writers: counted",
       readers_writers,
       8,
       inv_kind::pinv,
       {},
       rw_counts,
       true,
       false,
       true},
      {"readers-writers: writers miscounted",
       readers_writers,
       8,
       inv_kind::pinv,
       {},
       E::eq_int(gint("writers"), counter(7)),
       false,
       false,
       true},
      // Only the permit's step: another thread taking a permit while this
      // one stands at the loop head breaks the invariant. Its thread is
      // named like the first fresh variable; the other thread must still be
      // another one.
      {"semaphore: fresh thread named k_0",
       semaphore,
       5,
       inv_kind::spinv,
       {},
       implies(pc(1, tv("k_0")), E::eq_int(gint("sem"), num(2))),
       false,
       true,
       false,
       {3}},
      {"semaphore: fresh thread named k_0, plus",
       semaphore,
       5,
       inv_kind::pinv_plus,
       {},
       implies(pc(1, tv("k_0")), E::eq_int(gint("sem"), num(2))),
       false,
       true,
       false,
       {3}},
      // Told of one position only, the check still sees the thread arrive
      // at the end.
      {"straight: x = 0 at the end",
       straight,
       1,
       inv_kind::pinv,
       {},
       implies(pc(2, tv("i")), E::eq_int(gint("x"), num(0))),
       false},
      {"straight: x = 1 at the end",
       straight,
       1,
       inv_kind::pinv,
       {},
       implies(pc(2, tv("i")), E::eq_int(gint("x"), num(1))),
       true},
      // Threads pass the assertion: position 2 is reached.
      {"assert: nobody passes it",
       asserting,
       2,
       inv_kind::pinv,
       {},
       E::formula{E::Not{pc(2, tv("i"))}},
       false},
      {"assert: x is 0 until this thread assigns it",
       asserting,
       2,
       inv_kind::pinv,
       {},
       implies(E::disj_list({pc(1, tv("i")), pc(2, tv("i"))}), E::eq_int(gint("x"), num(0))),
       false},
  };
  for (const check_case& c : cases) {
    const outcome o = run(c);
    EXPECT_EQ(o.result, c.holds) << c.name << "\n" << o.out << o.results;
    const int total = count_marks(o.results, "--- ");
    // Without this, an empty results file would satisfy the equality below as 0 = 0.
    EXPECT_GT(total, 0) << c.name;
    if (c.holds) {
      // Either mark counts as success, and together they must cover every "--- " entry, so a
      // single unsettled entry fails the case.
      EXPECT_EQ(count_marks(o.results, "[ OK(L) ]") + count_marks(o.results, "[  CHK  ]"), total)
          << c.name;
      // The text runs from the label to the line end, so only a count of exactly 0 matches; 10
      // would not.
      EXPECT_NE(o.out.find("Remains unverified           : 0\n"), std::string::npos) << c.name;
    } else {
      // One failed entry is enough, because other steps of the program may well preserve a false
      // formula.
      EXPECT_GE(count_marks(o.results, "[   X   ]"), 1) << c.name << "\n" << o.results;
      EXPECT_EQ(o.out.find("Remains unverified           : 0\n"), std::string::npos)
          << c.name << "\n"
          << o.out;
    }
  }
  // One call cleans up after all cases, as they share the same file name.
  Vcgen::clear_file(results_file());
}

// The system is declared const, yet its table of globals differs after the call: prepare_system
// works on the system it is given and the test reads the changes back through the same s.
TEST(VcgenCheck, PreparationChangesTheSystemInPlace) {
  const std::string file =
      testing::TempDir() + "vcgen_prepare_results_" + std::to_string(getpid()) + ".txt";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // preparation that should remove it.
  std::ofstream(file) << "old results\n";
  const System::system s = load(semaphore, 2);
  // Shows that heap is there to begin with; otherwise its absence afterwards would prove nothing.
  ASSERT_TRUE(System::mem_var(System::get_global(s), "heap"));
  Vcgen::prepare_system(s, Vcgen::new_solver_info(5, false, false, 1, file, {}, false, true));
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_FALSE(System::mem_var(System::get_global(s), "heap"));
  // The semaphore has 5 positions, and N6 belongs to the one past the last, where a finished
  // thread would stand. Only the two ends of the range are tested.
  for (const char* n : {"N1", "N6"}) EXPECT_TRUE(System::mem_var(System::get_global(s), n)) << n;
  // The list-and-lock procedure keeps the heap; no results file is fine.
  const System::system t = load(semaphore, 2);
  // Needs the freshly loaded t, since s has already lost its heap. With count_abs off, no counting
  // variable is added either.
  Vcgen::prepare_system(t, Vcgen::new_solver_info(5, true, false, 1, "", {}, false, false));
  EXPECT_TRUE(System::mem_var(System::get_global(t), "heap"));
  EXPECT_FALSE(System::mem_var(System::get_global(t), "N1"));
  Vcgen::clear_file(file);  // absent: nothing happens
}

// Three entries cover the three outcomes: an unverified implication is rewritten, an unverified
// formula of another shape is reported and left alone, and a verified entry is not touched
// although it is an implication.
TEST(VcgenCheck, SupportingTheUnverifiedEntries) {
  const E::formula A = pc(4, tv("i"));
  const E::formula C = E::eq_int(my(tv("i")), gint("serving"));
  // The table numbers its entries from 1 in list order, so 1 is A -> C, 2 is C and 3 is C -> A.
  Vcgen::vc_table table = Vcgen::formula_list_to_table({implies(A, C), C, implies(C, A)});
  table.at(1).status = Vcgen::vc_status::Unverified;
  table.at(2).status = Vcgen::vc_status::Unverified;
  table.at(3).status = Vcgen::vc_status::VerifiedByDp;
  testing::internal::CaptureStderr();
  Vcgen::support_formula_table({drawn(tv("j"))}, table);
  // The message appears exactly once, for entry 2, which has no premise to strengthen.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "**** support_formula_table: Unsupported formula ****\n");
  // The status goes back to NotAnalyzed because the entry now holds a new formula, on which the
  // old verdict says nothing.
  EXPECT_EQ(table.at(1).status, Vcgen::vc_status::NotAnalyzed);
  EXPECT_EQ(table.at(1).formula, Vcgen::support({drawn(tv("j"))}, A, C, false));
  EXPECT_EQ(table.at(2).status, Vcgen::vc_status::Unverified);
  EXPECT_EQ(table.at(2).formula, C);
  EXPECT_EQ(table.at(3).formula, implies(C, A));
}
