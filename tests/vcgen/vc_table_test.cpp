/*
 * Checks how a table of verification conditions is built, cleaned, proved and reported. Formulas
 * become numbered entries, a driver tries each pending entry by program positions and then hands
 * what is left to a numeric or list-and-lock procedure, and the report prints statistics and
 * appends the entries to a results file. The tests follow that path through the statuses in the
 * table, the text on standard output and the contents of the file. Report tests set statuses by
 * hand and need no solver; driver tests run the installed ones or skip, and the last test feeds in
 * a canned answer instead.
 */
#include "vcgen/vc_table.hpp"

#include "solvers/backend_solvers.hpp"
#include "solvers/fake_solver.hpp"
#include "solvers/solver_run.hpp"
#include "support/std_errors.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "theories/num_expression.hpp"
#include "vcgen/general_builders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace E = Expression;
namespace G = general_builders;
using namespace Vcgen;

// Gives an empty string for a file that cannot be opened as well as for an empty one, so a test
// that expects "" has to establish separately that the file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the call prints on standard output.
std::string stdout_of(const std::function<void()>& f) {
  // The capture is a local object, so if f throws, its destructor still runs during unwinding; the
  // text captured so far is then lost to the caller.
  vorn_test::StdoutCapture capture;
  f();
  return capture.take();
}

// A file name of this test process's own in a folder of its own.
class ResultsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the end of the template in place, so the folder's real name can be copied
    // to dir_ only after the call. file_ is just a path: nothing is created there, which lets a
    // test tell whether the report made the file.
    std::string name = vorn_test::temp_template("vcgen_test");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    file_ = dir_ + "/results.txt";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, file_;
};

// Building blocks for the conditions below. x > 1 implies x > 0 for every x, while the converse
// fails at x = 1, so vc_num is valid and vc_bad is not.
const E::formula x_gt_0 = E::greater_form(G::in("x"), G::iv(0));
const E::formula x_gt_1 = E::greater_form(G::in("x"), G::iv(1));
// Proved by positions, by the numeric procedure only, and by neither.
const E::formula vc_pos = G::or_(G::pc(1, "k"), G::neg(G::pc(1, "k")));
const E::formula vc_num = G::imp(x_gt_1, x_gt_0);
const E::formula vc_bad = G::imp(x_gt_0, x_gt_1);
// Reads heap' = heap: the flag marks the primed memory, the one after the step.
const E::formula heap_kept = E::eq_mem(G::me("heap", true), G::me("heap"));

// ---- Settings, marks and the table -----------------------------------------------

// A call that throws while its output is captured ends the capture, so
// that the tests after it in the same process can capture theirs.
TEST(StdoutCapture, EndsWhenTheCapturedCallThrows) {
  EXPECT_THROW(stdout_of([] {
                 std::fputs("lost\n", stdout);
                 throw std::runtime_error("thrown inside the capture");
               }),
               std::runtime_error);
  // Must hold this call's text alone: "lost" from the call that threw may not leak into a later
  // capture. The third call shows that a normal end leaves capturing usable too.
  EXPECT_EQ(stdout_of([] { std::fputs("kept\n", stdout); }), "kept\n");
  EXPECT_EQ(stdout_of([] { std::fputs("and again\n", stdout); }), "and again\n");
}

TEST(VcTableTest, SettingsInTheirOrder) {
  // The arguments go by position, so no_frame and count_abs get opposite values: swapping them
  // would show.
  const solver_info i = new_solver_info(5, true, true, 2, "out.txt", {1, 3}, true, false);
  EXPECT_EQ(i.prog_lines, 5);
  EXPECT_TRUE(i.use_tll);
  EXPECT_TRUE(i.use_z3);
  EXPECT_EQ(i.cutoff, 2);
  EXPECT_EQ(i.out_file, "out.txt");
  EXPECT_EQ(i.lines, (std::vector<int>{1, 3}));
  EXPECT_TRUE(i.no_frame);
  EXPECT_FALSE(i.count_abs);
}

TEST(VcTableTest, MarksAndStrategies) {
  EXPECT_EQ(valid_to_str(vc_status::NotAnalyzed), "[   ?   ]");
  EXPECT_EQ(valid_to_str(vc_status::Unverified), "[   X   ]");
  EXPECT_EQ(valid_to_str(vc_status::VerifiedByLocations), "[ OK(L) ]");
  EXPECT_EQ(valid_to_str(vc_status::VerifiedByDp), "[  CHK  ]");
  using S = SmpTll::cutoff_strategy;
  // Cutoffs beyond the named cases fall to the nearest one: -5 is treated like 0 and 7 like 2.
  const std::vector<std::pair<int, S>> cases = {
      {-5, S::DNF}, {0, S::DNF}, {1, S::Union}, {2, S::Pruning}, {7, S::Pruning}};
  for (const auto& [cutoff, s] : cases) EXPECT_EQ(tll_strategy(cutoff), s) << cutoff;
}

TEST(VcTableTest, TableNumbersFromOneWithThePositionParts) {
  const vc_table t = formula_list_to_table({vc_pos, vc_num, vc_bad});
  ASSERT_EQ(t.size(), 3u);
  int n = 0;
  // Walking the table has to meet the keys 1, 2, 3 without a gap, in the order of the list.
  for (const auto& [k, e] : t) {
    EXPECT_EQ(k, ++n);
    EXPECT_EQ(e.status, vc_status::NotAnalyzed);
    // Both results of keep_locations are stored when the table is built, from the formula as it is
    // then. Replacing an entry's formula later does not update them.
    const auto [pos, preds] = PosExpression::keep_locations(e.formula);
    EXPECT_EQ(e.pos_formula, pos);
    EXPECT_EQ(e.abs_table, preds);
  }
  EXPECT_EQ(t.at(1).formula, vc_pos);
  EXPECT_EQ(t.at(3).formula, vc_bad);
  EXPECT_TRUE(formula_list_to_table({}).empty());
}

TEST(VcTableTest, MemoryEqualitiesCleanedUnderTheNumericProcedureOnly) {
  // A memory disequality held as a single negated atom, unlike G::neg(heap_kept), which negates a
  // whole formula around a positive equality. The cleaning treats the two differently.
  const E::formula ne = E::formula{E::Literal{E::literal{E::NegAtom{E::atom{
      E::Eq{E::eq{E::term{E::MemT{G::me("heap", true)}}, E::term{E::MemT{G::me("heap")}}}}}}}}};
  const E::formula addr_eq = E::eq_addr(G::ad("x"), G::ad("y"));
  // Places the memory equality below an equivalence, an implication, a conjunction and a negation,
  // so the cleaning has to descend through each of them.
  const E::formula in = G::iff(G::imp(G::and_(heap_kept, x_gt_0), G::or_(G::neg(heap_kept), ne)),
                               G::and_(addr_eq, G::tt()));
  const E::formula out = G::iff(G::imp(G::and_(G::tt(), x_gt_0), G::or_(G::neg(G::tt()), ne)),
                                G::and_(addr_eq, G::tt()));
  EXPECT_EQ(clean_formula(false, in), out);
  EXPECT_EQ(clean_formula(true, in), in);
  EXPECT_EQ(clean_formula(false, heap_kept), G::tt());
  // The list keeps its length and order, which matters because entries are numbered by their place
  // in it.
  EXPECT_EQ(post_process(false, {heap_kept, x_gt_0, G::ff()}),
            (std::vector<E::formula>{G::tt(), x_gt_0, G::ff()}));
  EXPECT_EQ(post_process(true, {heap_kept}), (std::vector<E::formula>{heap_kept}));
}

// ---- The report --------------------------------------------------------------------

const char* const kStatistics =
    "Total generated VCs          : 3\n"
    "Total analyzed VCs           : 2\n"
    "Using locations, we verified : 1\n"
    "For locations, solver called : 4 times\n"
    "Using DP, we verified        : 5\n"
    "For DP, solver called        : 6 times\n";

// Sets one entry to each of the three outcomes by hand, so the report can be tested without
// running a solver.
vc_table marked_table() {
  vc_table t = formula_list_to_table({vc_pos, vc_num, vc_bad});
  t.at(1).status = vc_status::VerifiedByLocations;
  t.at(2).status = vc_status::VerifiedByDp;
  t.at(3).status = vc_status::Unverified;
  return t;
}

// The blocks of marked_table() in the results file.
const std::string kBlocks =
    "--- 1 ---\n[ OK(L) ]: pc(k)=1 \\/ ~ pc(k)=1\n"
    "--- 2 ---\n[  CHK  ]: x > 1 -> x > 0\n"
    "--- 3 ---\n[   X   ]: x > 0 -> x > 1\n";

TEST_F(ResultsFile, ReportAppendsSectionsAndPrintsTheStatistics) {
  const vc_table t = marked_table();
  // The mask belongs to the whole process, so it is fixed here to make the file mode predictable
  // and put back after the second report.
  const mode_t old = umask(022);
  const std::string out =
      stdout_of([&] { show_verification_report(t, 3, 2, 1, 4, 5, 6, file_, "First section\n"); });
  // The six numbers passed in are all different, so each statistics line shows which argument it
  // prints. They are not recomputed from the table: it has one entry proved by the procedure, yet
  // the line says 5.
  EXPECT_EQ(out, "Results output to: " + file_ + "\n" + kStatistics);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  // 0666 with the bits of 022 taken off gives 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A second report appends its own section.
  stdout_of([&] { show_verification_report(t, 3, 2, 1, 4, 5, 6, file_, "Second\n"); });
  umask(old);
  EXPECT_EQ(read_file(file_), "First section\n" + kBlocks + "Second\n" + kBlocks);
}

TEST_F(ResultsFile, CreatedWith0666LessTheMask) {
  // A mask of 0 removes nothing, so the mode requested at creation shows in full.
  const mode_t old = umask(0);
  stdout_of([&] { show_verification_report({}, 0, 0, 0, 0, 0, 0, file_, ""); });
  umask(old);
  struct stat st {};
  // An empty table with an empty header must still create the file. This check comes before the
  // read, since read_file would return "" for a missing file as well.
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_EQ(read_file(file_), "");
}

TEST_F(ResultsFile, NoFileNamedNoFileTouched) {
  const std::string out =
      stdout_of([&] { show_verification_report(marked_table(), 3, 2, 1, 4, 5, 6, "", "H\n"); });
  // Without a file name the "Results output to" line goes too, and the header is dropped, since it
  // belongs to the file and not to the printed text.
  EXPECT_EQ(out, kStatistics);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ResultsFile, AFileThatCannotBeOpenedEndsTheReportBeforeTheStatistics) {
  const std::string bad = dir_ + "/missing/results.txt";
  // Captured directly and not through stdout_of, which returns no text when the call throws; here
  // the text is needed after the exception.
  testing::internal::CaptureStdout();
  EXPECT_THROW(show_verification_report(marked_table(), 3, 2, 1, 4, 5, 6, bad, ""), Sys::Error);
  // Not even the "Results output to" line may appear, so the file has to be opened before anything
  // is printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ResultsFile, ASymbolicLinkInItsPlaceIsRefusedAndNothingIsWritten) {
  // A link to a file that exists, and a dangling one whose target would be
  // created by an open that follows it.
  const std::string existing = dir_ + "/existing.txt";
  std::ofstream(existing) << "kept\n";
  const std::string dangling = dir_ + "/not_there.txt";
  for (const std::string& target : {existing, dangling}) {
    SCOPED_TRACE(target);
    const std::string link = dir_ + "/link.txt";
    // Takes away the link of the previous round, without which symlink would fail because the name
    // exists. Removing a link leaves its target alone.
    std::filesystem::remove(link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    testing::internal::CaptureStdout();
    try {
      show_verification_report(marked_table(), 3, 2, 1, 4, 5, 6, link, "H\n");
      // Reached only if no exception came. The failure is not fatal, so control still gets to the
      // end of the capture below.
      ADD_FAILURE() << "the link was followed";
    } catch (const Sys::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "System_error(\"" + link +
                    ": is a symbolic link; the results file is not written through a link\")");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(read_file(existing), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(dangling));
}

// ---- The drivers with the installed solvers ---------------------------------------

class Drivers : public ResultsFile {
 protected:
  // The folder is made before the solvers are looked for, because TearDown runs after a skip as
  // well. A skip returns from SetUp at once, so the tools are then left unset.
  void SetUp() override {
    ResultsFile::SetUp();
    if (const std::string why = vorn_test::missing_solvers(); !why.empty()) GTEST_SKIP() << why;
    vorn_test::use_tools_under(vorn_test::bin_dir());
  }
  void TearDown() override {
    vorn_test::reset_all_state();
    ResultsFile::TearDown();
  }
  // Fixes two program positions, which the position formulas in these tests rely on, and a cutoff
  // of 0, which selects the DNF strategy.
  solver_info info(bool use_tll, bool use_z3, const std::string& out) const {
    return new_solver_info(2, use_tll, use_z3, 0, out, {}, false, false);
  }
};

// Builds the whole text a driver prints, in order: both stage lines, whatever the procedure prints
// per condition, the file line if a file is named, then the statistics. Unlike the plain report's
// statistics, these end with the count of unverified entries.
std::string driver_output(int total, const std::string& stage, const std::string& verdicts,
                          const std::string& file, int analyzed, int pos, int pos_calls, int dp,
                          int dp_calls, int remaining) {
  std::string s = "Generated VCs: " + std::to_string(total) +
                  "\nChecking validity using locations ...\n" + stage + "\n" + verdicts;
  if (!file.empty()) s += "Results output to: " + file + "\n";
  const auto n = [](int i) { return std::to_string(i); };
  return s + "Total generated VCs          : " + n(total) +
         "\nTotal analyzed VCs           : " + n(analyzed) +
         "\nUsing locations, we verified : " + n(pos) +
         "\nFor locations, solver called : " + n(pos_calls) +
         " times\nUsing DP, we verified        : " + n(dp) +
         "\nFor DP, solver called        : " + n(dp_calls) +
         " times\nRemains unverified           : " + n(remaining) + "\n";
}

const std::string kNumStage = "Checking validity using numeric dp ...";
const std::string kTllStage = "Checking validity using tll3 dp ...";

TEST_F(Drivers, EmptyListIsVerified) {
  for (bool tll : {false, true}) {
    SCOPED_TRACE(tll ? "list-and-lock" : "numeric");
    // Reports append, so a file left from the previous round would make the header appear twice.
    std::filesystem::remove(file_);
    vc_table t;
    // Starts at the opposite of the expected result, so the check cannot pass on the initial
    // value.
    bool ok = false;
    const std::string out = stdout_of([&] {
      ok = tll ? use_full_tll_dp(t, info(tll, false, file_), "Header\n")
               : use_full_num_dp(t, info(tll, false, file_), "Header\n");
    });
    EXPECT_TRUE(ok);
    // Both stage lines appear even with nothing to check, and no solver is called.
    EXPECT_EQ(out, driver_output(0, tll ? kTllStage : kNumStage, "", file_, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(read_file(file_), "Header\n");
  }
}

TEST_F(Drivers, NumericDriverMarksEachStage) {
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "positions by Z3" : "positions by Yices");
    std::filesystem::remove(file_);
    vc_table t = formula_list_to_table({vc_pos, vc_num, vc_bad});
    bool ok = true;
    const std::string out = stdout_of([&] { ok = use_full_num_dp(t, info(false, z3, file_), ""); });
    EXPECT_FALSE(ok);
    // Positions are tried on all three entries with three calls and prove the first. The other two
    // go to the numeric procedure, two calls, which proves x > 1 -> x > 0 and leaves one
    // unverified.
    EXPECT_EQ(out, driver_output(3, kNumStage, "", file_, 3, 1, 3, 1, 2, 1));
    EXPECT_EQ(t.at(1).status, vc_status::VerifiedByLocations);
    EXPECT_EQ(t.at(2).status, vc_status::VerifiedByDp);
    EXPECT_EQ(t.at(3).status, vc_status::Unverified);
    EXPECT_EQ(read_file(file_), kBlocks);
  }
}

TEST_F(Drivers, AllProvedByPositionsNeverCallsTheProcedure) {
  // Holds only because info() declares two positions: thread k has to be at 1 or at 2.
  const E::formula two = G::or_(G::pc(1, "k"), G::pc(2, "k"));
  for (bool tll : {false, true}) {
    SCOPED_TRACE(tll ? "list-and-lock" : "numeric");
    vc_table t = formula_list_to_table({vc_pos, two});
    bool ok = false;
    const std::string out = stdout_of([&] {
      ok = tll ? use_full_tll_dp(t, info(tll, true, ""), "")
               : use_full_num_dp(t, info(tll, true, ""), "");
    });
    EXPECT_TRUE(ok);
    // Two entries, two position calls, both proved; the procedure's stage line is still printed
    // although its call count stays 0.
    EXPECT_EQ(out, driver_output(2, tll ? kTllStage : kNumStage, "", "", 2, 2, 2, 0, 0, 0));
  }
}

TEST_F(Drivers, MemoryEqualityCleanedUnderTheNumericDriverOnly) {
  vc_table num = formula_list_to_table({heap_kept});
  bool ok = false;
  stdout_of([&] { ok = use_full_num_dp(num, info(false, false, file_), ""); });
  // Without the cleaning the numeric conversion would reject the memories.
  // The position parts were made from the formula before the cleaning, so
  // the positions do not prove it and the procedure does.
  EXPECT_TRUE(ok);
  // The driver writes the cleaned formula back into the caller's table, and the results file then
  // shows "true" in place of the equality.
  EXPECT_EQ(num.at(1).formula, G::tt());
  EXPECT_EQ(num.at(1).status, vc_status::VerifiedByDp);
  EXPECT_EQ(read_file(file_), "--- 1 ---\n[  CHK  ]: true\n");

  // Kept under the list-and-lock driver, heap' = heap on its own is not
  // valid: the two memories may differ at an address other than null.
  vc_table tll = formula_list_to_table({heap_kept});
  try {
    stdout_of([&] { ok = use_full_tll_dp(tll, info(true, false, ""), ""); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(tll.at(1).status, vc_status::Unverified);
  } catch (const BackendSolvers::Not_available&) {
    // No list-and-lock writer in this build: the position stage has run.
    EXPECT_EQ(tll.at(1).status, vc_status::Unverified);
  }
  EXPECT_EQ(tll.at(1).formula, heap_kept);
}

TEST_F(Drivers, RemainingCountsEveryEntryNotVerifiedAtTheEnd) {
  // An entry left unverified by an earlier driver is not counted as
  // analyzed but is given to the procedure again.
  struct Case {
    const char* what;
    E::formula earlier;
    bool verified;
  };
  for (const Case& c :
       {Case{"still unverified", vc_bad, false}, Case{"now proved", vc_num, true}}) {
    SCOPED_TRACE(c.what);
    vc_table t = formula_list_to_table({c.earlier, vc_pos});
    // Marks the entry as an earlier driver would have left it. The position stage takes up only
    // vc_pos, hence one analyzed, one proved and one call, while the procedure gets this entry and
    // makes its single call.
    t.at(1).status = vc_status::Unverified;
    bool ok = !c.verified;
    const std::string out = stdout_of([&] { ok = use_full_num_dp(t, info(false, false, ""), ""); });
    EXPECT_EQ(ok, c.verified);
    EXPECT_EQ(out, driver_output(2, kNumStage, "", "", 1, 1, 1, c.verified ? 1 : 0, 1,
                                 c.verified ? 0 : 1));
  }
}

TEST_F(Drivers, AConversionFailureEndsTheDriverWithoutAReport) {
  vc_table t = formula_list_to_table({vc_pos, E::eq_addr(G::ad("x"), G::ad("y"))});
  testing::internal::CaptureStdout();
  EXPECT_THROW(use_full_num_dp(t, info(false, false, file_), ""),
               NumExpression::NotAnIntExpression);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Generated VCs: 2\nChecking validity using locations ...\n" + kNumStage + "\n");
  EXPECT_EQ(t.at(1).status, vc_status::VerifiedByLocations);
  // The position stage marks what it cannot prove before the numeric stage converts anything, so
  // the status is already set when the address equality is rejected.
  EXPECT_EQ(t.at(2).status, vc_status::Unverified);
  // The report comes after the procedure, so an exception there leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(Drivers, ListAndLockDriverThroughBothBackEnds) {
  const E::formula sym =
      G::imp(E::eq_addr(G::ad("x"), G::ad("y")), E::eq_addr(G::ad("y"), G::ad("x")));
  const E::formula open = E::eq_addr(G::ad("x"), G::ad("y"));
  // A cell stored at x is read back at x, not necessarily at y.
  const E::mem stored{E::Update{G::me("heap"), G::ad("x"), G::ce("c")}};
  const E::formula updated = E::eq_mem(G::me("heap", true), stored);
  const E::formula read_x =
      G::imp(updated, E::eq_cell(E::cell{E::CellAt{G::me("heap", true), G::ad("x")}}, G::ce("c")));
  // Not valid: when y differs from x, heap' at y is whatever heap held there, which need not be c.
  const E::formula read_y =
      G::imp(updated, E::eq_cell(E::cell{E::CellAt{G::me("heap", true), G::ad("y")}}, G::ce("c")));
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "Z3" : "Yices");
    std::filesystem::remove(file_);
    vc_table t = formula_list_to_table({vc_pos, sym, open, read_x, read_y});
    bool ok = true;
    std::string out;
    try {
      out = stdout_of([&] { ok = use_full_tll_dp(t, info(true, z3, file_), ""); });
    } catch (const BackendSolvers::Not_available& e) {
      GTEST_SKIP() << "no list-and-lock query writer: " << e.what();
    }
    EXPECT_FALSE(ok);
    const std::string no = "*****  NOT VALID  *****\n";
    // All five entries get a position call and only vc_pos is proved. The other four reach the
    // procedure, which prints its verdicts in table order: sym valid, open not, read_x valid,
    // read_y not. That makes two proved and two remaining.
    EXPECT_EQ(
        out, driver_output(5, kTllStage, "VALID\n" + no + "VALID\n" + no, file_, 5, 1, 5, 2, 4, 2));
    EXPECT_EQ(t.at(1).status, vc_status::VerifiedByLocations);
    EXPECT_EQ(t.at(2).status, vc_status::VerifiedByDp);
    EXPECT_EQ(t.at(3).status, vc_status::Unverified);
    EXPECT_EQ(t.at(4).status, vc_status::VerifiedByDp);
    EXPECT_EQ(t.at(5).status, vc_status::Unverified);
    // The memory equality stays under the list-and-lock procedure.
    EXPECT_EQ(t.at(4).formula, read_x);
  }
}

// ---- An answer that is no verdict proves nothing --------------------------------------

using fake_solver::FakeSolverTest;

TEST_F(FakeSolverTest, NoVerdictLeavesEveryEntryUnverified) {
  const std::string file = dir_ + "/results.txt";
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "positions by Z3" : "positions by Yices");
    std::filesystem::remove(file);
    // Replaces the solver's reply with one that is neither a proof nor a refutation.
    answer("unknown\n");
    vc_table t = formula_list_to_table({vc_pos, vc_num});
    bool ok = true;
    // Keeps anything written to standard error out of the test log; its content is not checked.
    testing::internal::CaptureStderr();
    const std::string out = stdout_of([&] {
      ok = use_full_num_dp(t, new_solver_info(2, false, z3, 0, file, {}, false, false), "");
    });
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("Remains unverified           : 2\n"), std::string::npos) << out;
    // Both conditions are provable, yet both are reported with the X mark: an entry counts as
    // verified only on a positive answer.
    EXPECT_EQ(read_file(file), "--- 1 ---\n[   X   ]: " + E::formula_to_str(vc_pos) +
                                   "\n--- 2 ---\n[   X   ]: " + E::formula_to_str(vc_num) + "\n");
  }
}

}  // namespace
