// The `yices` stand-in on list-and-lock queries: the verdicts of queries the
// toolkit's list-and-lock writer produced (kept under yices_lists/), and of
// hand-written ones on the functions over finite types those queries
// declare. Every model printed after "sat" is asserted back on top of its
// query, which must stay satisfiable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace vorn::testing {
namespace {

// VORN_TEST_SOURCE_DIR has to be defined when this is compiled. WriterQueries appends
// "/tests/platform/yices_lists/" to it, so it must name the directory that holds tests/.
std::string source_dir() {
  return VORN_TEST_SOURCE_DIR;
}

// A file that cannot be opened raises no error here: the stream copies nothing and the result is
// an empty string, which is why the caller tests for emptiness before it runs the query.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text goes through a temporary file whose object lives until run_shell has returned, so the
// program can still read it while it runs. The two paths are quoted for the shell, but the options
// are not, so one string can hold several of them separated by blanks.
RunResult yices_on(const std::string& text, const std::string& options = "") {
  TempFile f(text);
  return run_shell(shell_quote(bin_dir() + "/yices") + " " + options + " " + shell_quote(f.path()));
}

// The query with its checks taken out, every evidence line of a model
// asserted, and one check at the end.
std::string with_model(std::string query, const std::string& evidence) {
  // The search starts again from the front after each erase and stops when nothing is found; 7 is
  // the length of "(check)". A check left in would print its own verdict first, and the caller,
  // which reads only the first line, would then judge the query without its model. Only this exact
  // spelling is found, so a check written with blanks inside would stay.
  for (size_t at; (at = query.find("(check)")) != std::string::npos;) query.erase(at, 7);
  for (const auto& l : lines_of(evidence)) {
    // For example, the line "(= x a1)" becomes "(assert (= x a1))". Lines with another beginning,
    // such as the verdict of a later check, are skipped.
    if (l.rfind("(=", 0) == 0) query += "(assert " + l + ")\n";
  }
  // The query was passed by value, so the erasing and appending leave the caller's text as it was.
  return query + "(check)\n";
}

// Runs the query, expects the verdict, and for "sat" checks the model.
void expect_verdict_and_model(const std::string& query, const std::string& verdict) {
  const RunResult r = yices_on(query, "-e");
  // A failing ASSERT leaves only this helper, not the test that called it; that is enough here
  // because each caller does nothing afterwards. The one on the lines below protects the access to
  // lines[0].
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], verdict);
  // A wrong verdict has already been reported above, and there is no model to check unless the
  // program really said "sat".
  if (verdict != "sat" || lines[0] != "sat") return;
  // Cuts off the verdict line: "sat\n(= x a1)\n" leaves "(= x a1)\n".
  const std::string evidence = r.out.substr(r.out.find('\n') + 1);
  // With no evidence, with_model would just ask the same query again and the check below would
  // pass without testing anything.
  EXPECT_FALSE(evidence.empty());
  // This second run goes without -e, since only its verdict matters. If it prints nothing, at(0)
  // throws and the test fails instead of reading past the end.
  const RunResult back = yices_on(with_model(query, evidence));
  EXPECT_EQ(lines_of(back.out).at(0), "sat") << "the model does not satisfy the query:\n"
                                             << evidence;
}

// One stored query. The name is given without ".ys" and also becomes the name of the test, so it
// may hold only letters, digits and underscores and must not be repeated.
struct FileCase {
  const char* file;  // under tests/platform/yices_lists
  const char* verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.file;
}

class WriterQueries : public ::testing::TestWithParam<FileCase> {};

TEST_P(WriterQueries, VerdictAndModel) {
  const std::string text =
      read_file(source_dir() + "/tests/platform/yices_lists/" + GetParam().file + ".ys");
  // Stops at a missing or empty file and names it; otherwise the failure would look like a wrong
  // verdict.
  ASSERT_FALSE(text.empty()) << GetParam().file;
  expect_verdict_and_model(text, GetParam().verdict);
}

// The last argument names each test after its file, so a single query can be picked by filter, as
// in Lists/WriterQueries.VerdictAndModel/cells_sat. A new file in yices_lists/ is not run until it
// is listed here.
INSTANTIATE_TEST_SUITE_P(
    Lists, WriterQueries,
    ::testing::Values(FileCase{"cells_sat", "sat"}, FileCase{"cells_unsat", "unsat"},
                      FileCase{"coupling_four_threads_unsat", "unsat"},
                      FileCase{"mutex_four_threads_sat", "sat"},
                      FileCase{"mutex_four_threads_unsat", "unsat"}, FileCase{"getpath_sat", "sat"},
                      FileCase{"many_threads_unsat", "unsat"}, FileCase{"pc_evidence_sat", "sat"},
                      FileCase{"pc_reach_sat", "sat"}, FileCase{"pc_sat", "sat"},
                      FileCase{"reach_sat", "sat"}, FileCase{"reach_unsat", "unsat"},
                      FileCase{"update_pc_sat", "sat"}, FileCase{"update_pc_unsat", "unsat"},
                      FileCase{"update_reach_sat", "sat"}, FileCase{"update_sat", "sat"},
                      FileCase{"update_unsat", "unsat"}),
    [](const auto& info) { return std::string(info.param.file); });

// One hand-written query. The text holds only what comes after kTypes, with no check at its end,
// because the test adds both. The name serves as the test name under the same restrictions as in
// FileCase.
struct TextCase {
  const char* name;
  std::string text;
  const char* verdict;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

// The declared domains have three values each, so the cases can pin a function down completely: f
// and g are fixed by their values at null, a1 and a2, and less by nine pairs. The cases use these
// names freely, so renaming or widening a type here can change their verdicts.
const std::string kTypes =
    "(define-type address (scalar null a1 a2))\n"
    "(define-type thid (scalar NoThread t1 t2))\n"
    "(define-type loc (subrange 1 3))\n"
    "(define-type r (subrange 0 2))\n"
    "(define-type set (-> address bool))\n"
    "(define-type rec (record at::set n::r))\n"
    "(define f::set)\n(define g::set)\n(define x::address)\n"
    "(define pc::(-> thid loc))\n(define pc_prime::(-> thid loc))\n"
    "(define p::(-> address r))\n(define s::(-> r bool))\n(define u::(-> r bool))\n"
    "(define less::(-> address address bool))\n";

class FiniteFunctions : public ::testing::TestWithParam<TextCase> {};

TEST_P(FiniteFunctions, VerdictAndModel) {
  expect_verdict_and_model(kTypes + GetParam().text + "(check)\n", GetParam().verdict);
}

// The verdicts follow from counting over the small types. In subrange_values_reach_the_top, p is
// at most 2 at each of three addresses, so the sum 6 is just reachable with 2 everywhere. In
// distinct_functions_differ_somewhere, f and g agree at null and a1 and f is false at a2, so g
// must be true there. In two_arguments_order, x = a1 turns the first assertion into (less a1 a1) =
// (less a2 a1), which the last two contradict.
INSTANTIATE_TEST_SUITE_P(
    Declared, FiniteFunctions,
    ::testing::Values(
        TextCase{"equal_functions_agree",
                 "(assert (= f g))\n(assert (f a1))\n(assert (not (g a1)))\n", "unsat"},
        TextCase{"equal_functions_at_a_variable",
                 "(assert (= f g))\n(assert (f x))\n(assert (not (g x)))\n", "unsat"},
        TextCase{"distinct_functions_differ_somewhere",
                 "(assert (/= f g))\n(assert (f null))\n(assert (g null))\n(assert (f a1))\n"
                 "(assert (g a1))\n(assert (not (f a2)))\n",
                 "sat"},
        TextCase{"distinct_functions_pointwise_equal",
                 "(assert (/= f g))\n(assert (= (f null) (g null)))\n(assert (= (f a1) (g a1)))\n"
                 "(assert (= (f a2) (g a2)))\n",
                 "unsat"},
        TextCase{"update_reads_back", "(assert (= f (update g (x) true)))\n(assert (not (f x)))\n",
                 "unsat"},
        TextCase{"update_keeps_the_rest",
                 "(assert (= f (update g (a1) true)))\n(assert (/= (f a2) (g a2)))\n", "unsat"},
        TextCase{"ite_of_functions",
                 "(assert (= f (ite (= x a1) g (lambda (a::address) false))))\n(assert (f a2))\n"
                 "(assert (/= x a1))\n",
                 "unsat"},
        TextCase{"subrange_values_stay_in_range", "(assert (> (p x) 2))\n", "unsat"},
        TextCase{"subrange_values_reach_the_top", "(assert (= (+ (p null) (p a1) (p a2)) 6))\n",
                 "sat"},
        TextCase{"positions_stay_in_range", "(assert (< (pc t1) 1))\n", "unsat"},
        TextCase{"positions_move",
                 "(assert (= pc_prime (update pc (t1) 3)))\n(assert (= (pc t1) 1))\n"
                 "(assert (= (pc t2) 2))\n(assert (/= (pc_prime t2) 2))\n",
                 "unsat"},
        TextCase{"positions_move_sat",
                 "(assert (= pc_prime (update pc (t1) 3)))\n(assert (= (pc t1) 1))\n"
                 "(assert (= (pc_prime t2) 2))\n",
                 "sat"},
        TextCase{"subrange_domain_equality",
                 "(assert (= s u))\n(assert (s 1))\n(assert (not (u 1)))\n", "unsat"},
        TextCase{"subrange_domain_equality_sat", "(assert (= s u))\n(assert (s 2))\n", "sat"},
        TextCase{"two_arguments_order",
                 "(assert (= (less x a1) (less a2 x)))\n(assert (= x a1))\n(assert (less a1 a1))\n"
                 "(assert (not (less a2 a1)))\n",
                 "unsat"},
        TextCase{"record_holds_a_declared_function",
                 "(define c::rec)\n(assert (= c (mk-record at::f n::1)))\n(assert (f a1))\n"
                 "(assert (not ((select c at) a1)))\n",
                 "unsat"},
        TextCase{"record_field_equals_a_declared_function",
                 "(define c::rec)\n(assert (= (select c at) f))\n(assert (f a2))\n"
                 "(assert ((select c at) a1))\n(assert (not (f null)))\n",
                 "sat"},
        // An equality of functions read at terms that are no values: what it
        // says there holds only where the equality does.
        TextCase{"distinct_functions_agree_at_a_variable",
                 "(assert (/= f g))\n(assert (= (f x) (g x)))\n", "sat"},
        TextCase{"equality_in_a_disjunction",
                 "(assert (or (= f g) (= x a1)))\n(assert (/= (f x) (g x)))\n", "sat"},
        TextCase{"equality_in_a_disjunction_forced",
                 "(assert (or (= f g) (= x a1)))\n(assert (/= (f x) (g x)))\n(assert (/= x a1))\n",
                 "unsat"},
        TextCase{
            "equality_under_a_condition",
            "(define b::bool)\n(assert (=> b (= f g)))\n(assert (f x))\n(assert (not (g x)))\n",
            "sat"},
        TextCase{"positions_of_other_threads_stay",
                 "(define k::thid)\n(define y::thid)\n(assert (= pc_prime (update pc (k) 3)))\n"
                 "(assert (/= y k))\n(assert (/= (pc_prime y) (pc y)))\n",
                 "unsat"},
        TextCase{"positions_of_other_threads_stay_sat",
                 "(define k::thid)\n(define y::thid)\n(assert (= pc_prime (update pc (k) 3)))\n"
                 "(assert (= (pc_prime y) (pc y)))\n(assert (= (pc k) 1))\n",
                 "sat"},
        TextCase{"heap_update_read_elsewhere",
                 "(define h::(-> address rec))\n(define h2::(-> address rec))\n(define c::rec)\n"
                 "(define y::address)\n(assert (= h2 (update h (x) c)))\n(assert (/= y x))\n"
                 "(assert (/= (select (h2 y) n) (select (h y) n)))\n",
                 "unsat"},
        TextCase{"heap_update_read_at_the_point",
                 "(define h::(-> address rec))\n(define h2::(-> address rec))\n(define c::rec)\n"
                 "(define y::address)\n(assert (= h2 (update h (x) c)))\n(assert (= y x))\n"
                 "(assert (/= (select (h2 y) n) (select c n)))\n",
                 "unsat"},
        TextCase{"two_arguments_update_read_at_variables",
                 "(define less2::(-> address address bool))\n(define y::address)\n"
                 "(assert (= less2 (update less (x y) true)))\n(assert (not (less2 x y)))\n",
                 "unsat"},
        TextCase{"two_arguments_update_read_elsewhere_sat",
                 "(define less2::(-> address address bool))\n(define y::address)\n"
                 "(assert (= less2 (update less (x a1) true)))\n(assert (not (less2 x y)))\n"
                 "(assert (less y x))\n",
                 "sat"},
        TextCase{"lambda_equality_read_at_a_variable",
                 "(assert (= f (lambda (a::address) (or (g a) (= a x)))))\n(define y::address)\n"
                 "(assert (g y))\n(assert (not (f y)))\n",
                 "unsat"}),
    [](const auto& info) { return std::string(info.param.name); });

// The terms a function is read at may come after its equality, and after a
// check: the next check still knows what the equality says there.
TEST(FiniteFunctionsChecks, ReadsAfterACheck) {
  // One run with three checks, each seeing all assertions before it. At the first check f and g
  // have not been applied to anything; the second adds f at x; the third denies g at x, which the
  // equality from before the first check rules out. No evidence is asked for, so the output is
  // exactly three verdicts.
  const RunResult r = yices_on(kTypes +
                               "(assert (= f g))\n(check)\n(assert (f x))\n(check)\n"
                               "(assert (not (g x)))\n(check)\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sat\nsat\nunsat\n");
}

}  // namespace
}  // namespace vorn::testing
