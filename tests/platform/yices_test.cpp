// The `yices` stand-in run as the Yices back end runs it, on query texts in
// the forms the numeric writer produces and on hand-written texts for the
// constructs of the list-and-lock and position writers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "yices/sexpr.hpp"
#include "yices_queries.hpp"

namespace vorn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the program on the text with the time limit the back end passes, unless the caller gives
// other options. Passing options replaces the default, so a caller that still wants a limit has to
// name it.
RunResult yices(const std::string& text, const std::string& options = "--timeout=3600") {
  TempFile f(text);
  return run_shell(shell_quote(bin_dir() + "/yices") + " " + options + " " + shell_quote(f.path()));
}

// A text without a newline comes back whole, because find then gives npos and substr takes
// everything.
std::string first_line(const std::string& s) {
  return s.substr(0, s.find('\n'));
}

// The value of an evidence line "(= LHS VALUE)" when VALUE is a number.
std::optional<int> value_of(const std::string& line, const std::string& lhs) {
  // For the line "(= (pc 1) 3)" and the left side "(pc 1)", the head is "(= (pc 1) " with 10
  // characters; the line has 12, so the value is the single character between the head and the
  // closing parenthesis, "3".
  std::string head = "(= " + lhs + " ";
  // The prefix test comes first and fails on an empty line, so back() is never called on one.
  if (line.rfind(head, 0) != 0 || line.back() != ')') return std::nullopt;
  std::string v = line.substr(head.size(), line.size() - head.size() - 1);
  // Only digits count as a value here: "true", a record and also a negative number such as "-5"
  // give nullopt. The test for an empty value keeps stoi from throwing.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(v);
}

// A complete query with its own checks. The verdict is written without its last newline and may
// span several lines when the text has several checks, as "sat\nunsat" in two_checks.
struct VerdictCase {
  const char* name;
  std::string text;
  const char* verdict;
};

// This is where the name of a case shows up: the instantiations of Verdicts give no name
// generator, so their tests are numbered and the name is printed only as the parameter.
void PrintTo(const VerdictCase& c, std::ostream* os) {
  *os << c.name;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, FirstLineIsTheVerdict) {
  const VerdictCase& c = GetParam();
  // The whole output is compared, not just its first line, so evidence that was not asked for or a
  // stray message fails the case as well.
  RunResult r = yices(c.text);
  EXPECT_EQ(r.out, std::string(c.verdict) + "\n") << c.text;
  EXPECT_EQ(r.status, 0) << r.err;
}

// Shorthand for a query with program positions. The count of auxiliary constants stays at its
// default of 1, so each of these queries declares ai_1, and the positions run from 1 to n.
// Variables of sort set are not covered; a test that needs them fills set_globals itself.
LinesQuery lq(std::vector<std::string> threads, std::vector<std::string> globals,
              std::vector<std::string> locals, std::string formula, int n = 3) {
  LinesQuery q;
  q.threads = std::move(threads);
  q.globals = std::move(globals);
  q.locals = std::move(locals);
  q.formula = std::move(formula);
  q.n = n;
  return q;
}

// The type thid has no listed elements, so nothing here says whether i and j are the same thread.
// The case with different locals is satisfiable because they may differ; adding (= i j) makes it
// unsatisfiable.
const std::string kThidLocals =
    "(define-type thid)\n(define i::thid)\n(define j::thid)\n(define main_x::(-> thid int))\n";

// Most of these turn on integer arithmetic. No integer lies strictly between 1 and 2. "/" is
// exact, so 7 / 2 is not 3 while 6 / 2 is. The product of unknowns has the solution x = 2, y = 3.
// In two_checks the assertion x > 0 still holds at the second check, so x < 0 contradicts it.
INSTANTIATE_TEST_SUITE_P(
    PlainQueries, Verdicts,
    ::testing::Values(
        VerdictCase{"x_plus_1_gt_2", "(define x::int)\n(assert+  (>  (+  x 1) 2))\n(check)\n",
                    "sat"},
        VerdictCase{"between_1_and_2", plain_query_text({"x"}, " (and  (>  x 1) (<  x 2))"),
                    "unsat"},
        VerdictCase{"or_not", plain_query_text({"x"}, " (not  (or  (<  x 0) (>=  x 0)))"), "unsat"},
        VerdictCase{"implies_valid", plain_query_text({"x"}, " (not  (=>  (<  x 2) (<=  x 3)))"),
                    "unsat"},
        VerdictCase{"iff_valid", plain_query_text({"x"}, " (not  (=  (<  x 2) (<=  x 1)))"),
                    "unsat"},
        VerdictCase{"inequality", plain_query_text({"x", "y"}, " (and  (/=  x  y) (=  x 0))"),
                    "sat"},
        VerdictCase{"negative_constant", plain_query_text({"x"}, " (and  (=  x -5) (>  x -6))"),
                    "sat"},
        VerdictCase{"sub_mul", plain_query_text({"x"}, " (and  (=  x 7) (=  (-  x 1) (*  2 3)))"),
                    "sat"},
        VerdictCase{"division_is_exact",
                    plain_query_text({"x"}, " (and  (=  x 7) (=  (/  x 2) 3))"), "unsat"},
        VerdictCase{"division_even", plain_query_text({"x"}, " (and  (=  x 6) (=  (/  x 2) 3))"),
                    "sat"},
        VerdictCase{
            "product_of_unknowns",
            plain_query_text({"x", "y"}, " (and  (=  (*  x  y) 6) (and  (>  x 1) (>  y 2)))"),
            "sat"},
        VerdictCase{"true_false", plain_query_text({}, " (and  true   false )"), "unsat"},
        VerdictCase{"widening_true_implies_nothing",
                    "(define x::int)\n\n(assert+ (not (=>  true   (<  x 3))))\n(check)\n", "sat"},
        VerdictCase{"widening_implied", widening_query_text({"x"}, " (<  x 2)", " (<  x 3)"),
                    "unsat"},
        VerdictCase{
            "thread_locals_differ",
            kThidLocals + "(assert+  (and  (=  (main_x i) 1) (=  (main_x j) 2)))\n(check)\n",
            "sat"},
        VerdictCase{
            "thread_locals_same_thread",
            kThidLocals +
                "(assert+  (and  (and  (=  (main_x i) 1) (=  (main_x j) 2)) (= i j)))\n(check)\n",
            "unsat"},
        VerdictCase{"conj_true", "(assert+ true)\n(check)", "sat"},
        VerdictCase{"conj_false", "(assert+ false)\n(check)", "unsat"},
        VerdictCase{"empty_literal_list", "(assert+\n    (and))\n(check)", "sat"},
        VerdictCase{"two_checks",
                    "(define x::int)\n(assert (> x 0))\n(check)\n(assert (< x 0))\n(check)\n",
                    "sat\nunsat"}));

// With n = 3 a position of 4 is out of range. With n = 0 the range from 1 to 0 is empty and even
// "true" is unsatisfiable; with n = 1 pc and pc' can only be equal. The set functions look only at
// the listed terms: for x = 5 and main_y of i = 7, setmin picks 5 and setmax 7 from the union, and
// setmin of emp falls through to undefined_int. In fun_ineq_update, writing 5 where 5 already
// stands changes nothing, so the two functions cannot differ.
INSTANTIATE_TEST_SUITE_P(
    QueriesWithPositions, Verdicts,
    ::testing::Values(
        VerdictCase{"true", lines_query_text(lq({"i"}, {"x"}, {"main_y"}, " true ")), "sat"},
        VerdictCase{"no_variables", lines_query_text(lq({}, {}, {}, " true ")), "sat"},
        VerdictCase{"pc_two_places",
                    lines_query_text(lq({"i"}, {}, {}, " (and  (= (pc i) 2)  (= (pc i) 3) )")),
                    "unsat"},
        VerdictCase{"pc_out_of_range", lines_query_text(lq({"i"}, {}, {}, " (= (pc i) 4) ")),
                    "unsat"},
        VerdictCase{"pc_below_range",
                    lines_query_text(lq({"i", "j"}, {}, {}, " (or  (< (pc i) 1) (> (pc' j) 3))")),
                    "unsat"},
        VerdictCase{"no_positions", lines_query_text(lq({"i"}, {}, {}, " true ", 0)), "unsat"},
        VerdictCase{"pc_update",
                    lines_query_text(lq({"i", "j"}, {}, {},
                                        " (and  (= pc' (update pc (i) 3))  (= (pc' i) 2) )")),
                    "unsat"},
        VerdictCase{"pc_update_other_thread",
                    lines_query_text(lq({"i", "j"}, {}, {},
                                        " (and  (= pc' (update pc (i) 3))  (and  (= (pc j) 1)  "
                                        "(and  (/= i j) (= (pc' j) 2) )))")),
                    "unsat"},
        VerdictCase{
            "pc_range",
            lines_query_text(lq({"i"}, {}, {},
                                " (and  (and (<= 2 (pc i)) (<= (pc i) 3))   (= (pc i) 1) )")),
            "unsat"},
        VerdictCase{"pc_distinct_functions",
                    lines_query_text(lq({"i", "j"}, {}, {}, " (/= pc pc')")), "sat"},
        VerdictCase{"one_position_functions_equal",
                    lines_query_text(lq({"i"}, {}, {}, " (/= pc pc')", 1)), "unsat"},
        VerdictCase{
            "legal_values",
            lines_query_text(lq({"i"}, {"x", "y"}, {"main_y"},
                                " (or  (=  x undefined_int) (=  (main_y i) undefined_int))")),
            "unsat"},
        VerdictCase{"member_of_singleton",
                    lines_query_text(lq({"i"}, {"x"}, {}, " ((singleton  x)  x)")), "sat"},
        VerdictCase{"union_with_empty",
                    lines_query_text(lq({"i"}, {"x"}, {},
                                        " (and  (=  x 3) ((union (singleton  x)  emp)  4))")),
                    "unsat"},
        VerdictCase{
            "setdiff",
            lines_query_text(lq({"i"}, {"x"}, {}, " ((setdiff (singleton  x) (singleton  x))  x)")),
            "unsat"},
        VerdictCase{"intersection",
                    lines_query_text(
                        lq({"i"}, {"x", "y"}, {},
                           " (and  (/=  x  y) ((intersection (singleton  x) (singleton  y))  x))")),
                    "unsat"},
        VerdictCase{"subseteq",
                    lines_query_text(lq(
                        {"i"}, {"x", "y"}, {},
                        " (not  (subseteq (singleton  x) (union (singleton  x) (singleton  y))))")),
                    "unsat"},
        VerdictCase{"not_subseteq",
                    lines_query_text(
                        lq({"i"}, {"x", "y"}, {},
                           " (and  (/=  x  y) (not  (subseteq (singleton  y) (singleton  x))))")),
                    "sat"},
        VerdictCase{"setmin",
                    lines_query_text(lq({"i"}, {"x"}, {"main_y"},
                                        " (and  (=  x 5) (and  (=  (main_y i) 7) (not  (=  (setmin "
                                        "(union (singleton  x) (singleton  (main_y i)))) 5))))")),
                    "unsat"},
        VerdictCase{"setmax",
                    lines_query_text(lq({"i"}, {"x"}, {"main_y"},
                                        " (and  (=  x 5) (and  (=  (main_y i) 7) (=  (setmax "
                                        "(union (singleton  x) (singleton  (main_y i)))) 7)))")),
                    "sat"},
        VerdictCase{"setmin_of_empty",
                    lines_query_text(lq({}, {"x"}, {}, " (/=  (setmin  emp) undefined_int)")),
                    "unsat"},
        VerdictCase{
            "fun_eq_update",
            lines_query_text(lq({"i", "j"}, {}, {"main_y"},
                                " (and  (= main_y (update main_y (i)  5)) (/=  (main_y i) 5))")),
            "unsat"},
        VerdictCase{
            "fun_ineq_update",
            lines_query_text(lq({"i", "j"}, {}, {"main_y"},
                                " (and  (/= main_y (update main_y (i)  5)) (=  (main_y i) 5))")),
            "unsat"},
        VerdictCase{
            "fun_eq_other_point",
            lines_query_text(lq({"i", "j"}, {}, {"main_y"},
                                " (and  (= main_y (update main_y (i)  5)) (/=  (main_y j) 5))")),
            "sat"}));

// The two formulas share one query object, and set_globals has to be filled before a text is
// built, or s would be undeclared. If s holds x, the set with x alone is a subset of it, so the
// first is unsatisfiable. Nothing ties ai_1 to x, so s may hold one and lack the other in the
// second.
TEST(Verdicts, SetVariablesOfQueriesWithPositions) {
  LinesQuery q = lq({"i"}, {"x"}, {}, " (and  ( s  x) (not  (subseteq (singleton  x)  s)))");
  q.set_globals = {"s"};
  EXPECT_EQ(yices(lines_query_text(q)).out, "unsat\n");
  q.formula = " (and  ( s  x) (not  ( s  ai_1)))";
  EXPECT_EQ(yices(lines_query_text(q)).out, "sat\n");
}

// Hand-written texts for constructs of the other writers: curried lambdas,
// function-valued applications, updates, extensional equality, records,
// scalars and subranges.
INSTANTIATE_TEST_SUITE_P(
    Constructs, Verdicts,
    ::testing::Values(
        VerdictCase{
            "curried_lambda",
            "(define f::(-> int (-> int bool))\n  (lambda (a::int) (lambda (b::int) (< a b))))\n"
            "(assert (not ((f 1) 2)))\n(check)\n",
            "unsat"},
        VerdictCase{
            "curried_applied_at_once",
            "(define f::(-> int (-> int bool))\n  (lambda (a::int) (lambda (b::int) (< a b))))\n"
            "(assert (f 2 1))\n(check)\n",
            "unsat"},
        VerdictCase{"lambda_of_two_returning_lambda",
                    "(define-type set (-> int bool))\n"
                    "(define u::(-> set set set) (lambda (s::set r::set) (lambda (a::int) (or (s "
                    "a) (r a)))))\n"
                    "(define s::set)\n(assert (not ((u s s) 3)))\n(assert (s 3))\n(check)\n",
                    "unsat"},
        VerdictCase{"lambda_applied_directly",
                    "(assert ((lambda (x::int y::int) (> x y)) 1 2))\n(check)\n", "unsat"},
        VerdictCase{"update_curried",
                    "(define g::(-> int (-> int bool)))\n"
                    "(define h::(-> int (-> int bool)) (update g (1) (lambda (b::int) (> b 0))))\n"
                    "(assert (or (not ((h 1) 5)) ((h 1) -5)))\n(check)\n",
                    "unsat"},
        VerdictCase{"update_leaves_other_points",
                    "(define f::(-> int int))\n(assert (= (f 2) 7))\n(assert (/= ((update f (1) 3) "
                    "2) 7))\n(check)\n",
                    "unsat"},
        VerdictCase{"update_of_two_arguments",
                    "(define f::(-> int bool int))\n(assert (/= ((update f (1 true) 3) 1 true) "
                    "3))\n(check)\n",
                    "unsat"},
        VerdictCase{"equal_to_lambda_over_scalar",
                    "(define-type s3 (scalar a b c))\n(define f::(-> s3 bool))\n"
                    "(assert (= f (lambda (x::s3) (= x a))))\n(assert (f b))\n(check)\n",
                    "unsat"},
        VerdictCase{
            "equal_functions_over_subrange",
            "(define-type r (subrange 0 1))\n(define f::(-> r bool))\n(define g::(-> r bool))\n"
            "(assert (and (f 0) (f 1) (g 0) (g 1)))\n(assert (/= f g))\n(check)\n",
            "unsat"},
        VerdictCase{
            "lambdas_equal_over_bool",
            "(assert (/= (lambda (x::bool) x) (lambda (y::bool) (not (not y)))))\n(check)\n",
            "unsat"},
        VerdictCase{
            "two_argument_if_is_implication",
            "(define p::bool)\n(define q::bool)\n(assert (and p (not q) (if p q)))\n(check)\n",
            "unsat"},
        VerdictCase{"ite", "(define x::int)\n(assert (= (ite (> x 0) x (- x)) -1))\n(check)\n",
                    "unsat"},
        VerdictCase{"if_over_functions",
                    "(define c::bool)\n(define f::(-> int int) (if c (lambda (x::int) x) (lambda "
                    "(x::int) 0)))\n"
                    "(assert (= (f 5) 3))\n(check)\n",
                    "unsat"},
        VerdictCase{"scalar_elements_distinct",
                    "(define-type thid (scalar NoThread tt_1 tt_2))\n(define t::thid)\n"
                    "(assert (and (/= t NoThread) (/= t tt_1) (/= t tt_2)))\n(check)\n",
                    "unsat"},
        VerdictCase{"record_select",
                    "(define-type cell (record data::int next::bool))\n(define c::cell)\n"
                    "(assert (= c (mk-record data::3 next::true)))\n(assert (/= (select c data) "
                    "3))\n(check)\n",
                    "unsat"},
        VerdictCase{"subrange_of_defined_bound",
                    "(define m::int 2)\n(define-type r (subrange 0 (+ 1 m)))\n(define "
                    "x::r)\n(assert (> x 3))\n(check)\n",
                    "unsat"},
        VerdictCase{"subrange_constant",
                    "(define-type r (subrange 2 4))\n(define x::r)\n(assert (< x 2))\n(check)\n",
                    "unsat"},
        VerdictCase{"subrange_function_values",
                    "(define-type r (subrange 2 4))\n(define f::(-> int r))\n(assert (> (f 7) "
                    "4))\n(check)\n",
                    "unsat"},
        VerdictCase{"subrange_record_field",
                    "(define-type r (subrange 2 4))\n(define p::(record n::r))\n(assert (= (select "
                    "p n) 5))\n(check)\n",
                    "unsat"},
        VerdictCase{"subrange_over_uninterpreted_domain",
                    "(define-type t)\n(define-type r (subrange 1 2))\n(define f::(-> t "
                    "r))\n(define a::t)\n(define b::t)\n"
                    "(define c::t)\n(assert (and (/= (f a) (f b)) (/= (f b) (f c)) (/= (f a) (f "
                    "c))))\n(check)\n",
                    "unsat"},
        VerdictCase{"int_into_real",
                    "(define x::real)\n(assert (= x (/ 1 2)))\n(assert (< x 1))\n(check)\n", "sat"},
        VerdictCase{"let", "(define x::int)\n(assert (let ((y (+ x 1))) (< y x)))\n(check)\n",
                    "unsat"},
        // div and mod: the remainder is never negative, the quotient rounds
        // accordingly (down for a positive divisor, up for a negative one).
        VerdictCase{"div_mod_positive_divisor",
                    "(define a::int)\n(define b::int)\n(assert (and (= a -7) (= b 2)))\n"
                    "(assert (or (/= (div a b) -4) (/= (mod a b) 1) (/= (div 7 b) 3)))\n(check)\n",
                    "unsat"},
        VerdictCase{"div_mod_negative_divisor",
                    "(define a::int)\n(define b::int)\n(assert (and (= a -7) (= b -2)))\n"
                    "(assert (or (/= (div a b) 4) (/= (mod a b) 1) (/= (div 7 b) -3) (/= (mod 7 b) "
                    "1)))\n(check)\n",
                    "unsat"},
        VerdictCase{
            "div_and_mod_also_names",
            "(define div::int)\n(define mod::int)\n(assert (and (= div 7) (= mod (div div 2))))\n"
            "(assert (/= mod 3))\n(check)\n",
            "unsat"},
        VerdictCase{"mod_never_negative",
                    "(define a::int)\n(define b::int)\n(assert (/= b 0))\n(assert (< (mod a b) "
                    "0))\n(check)\n",
                    "unsat"},
        VerdictCase{
            "div_by_constant_linear",
            "(define a::int)\n(assert (= (div a 3) 2))\n(assert (or (< a 6) (> a 8)))\n(check)\n",
            "unsat"},
        VerdictCase{"slash_stays_exact_on_integers",
                    "(define a::int)\n(assert (= a 7))\n(assert (= (* (/ a 2) 2) a))\n(check)\n",
                    "sat"},
        VerdictCase{"repeated_declaration",
                    "(define x::int)\n(define x::int)\n(assert (= x 1))\n(check)\n", "sat"},
        VerdictCase{"comments",
                    "; a comment\n(define x::int) ; another\n(assert (= x 1))\n(check)\n", "sat"}));

// ---- evidence ---------------------------------------------------------------

struct EvidenceCase {
  const char* name;
  // The complete query, checks included. Evidence is switched on either here by (set-evidence!
  // true) or by -e among the options, and the cases use both ways.
  std::string text;
  const char* options;
  // The entire expected output, final newline included. A case that expects evidence therefore
  // needs constraints that force every printed value, or another correct model would fail it.
  const char* out;
};

void PrintTo(const EvidenceCase& c, std::ostream* os) {
  *os << c.name;
}

class Evidence : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(Evidence, ExactText) {
  const EvidenceCase& c = GetParam();
  RunResult r = yices(c.text, c.options);
  // An exact comparison also fixes the order of the evidence lines and the spelling of each value,
  // on which readers of the output may rely.
  EXPECT_EQ(r.out, c.out) << c.text;
  EXPECT_EQ(r.status, 0);
}

// Constants and functions appear in the order of their declarations, and names defined with a
// value are left out. Over a finite domain the points follow the order of the type; over the
// integers only the points that were read are printed, in the order of reading, so (f 3) precedes
// (f -2), where -2 is the value of x. Curried applications are flattened to (g false true). In
// subrange_in_range, excluding 2 and 3 from 2 to 4 leaves just 4.
INSTANTIATE_TEST_SUITE_P(
    Forms, Evidence,
    ::testing::Values(
        EvidenceCase{
            "integer",
            "(set-evidence! true)\n" + plain_query_text({"x"}, " (and  (>  x 1) (<  x 3))"),
            "--timeout=3600", "sat\n(= x 2)\n"},
        EvidenceCase{"negative", "(set-evidence! true)\n" + plain_query_text({"x"}, " (=  x -5)"),
                     "", "sat\n(= x -5)\n"},
        EvidenceCase{
            "only_declared_names",
            "(set-evidence! true)\n(define b::bool)\n(define y::int 4)\n(assert b)\n(check)\n", "",
            "sat\n(= b true)\n"},
        EvidenceCase{"finite_domain_every_point",
                     "(set-evidence! true)\n(define-type thid (scalar NoThread tt_1 "
                     "tt_2))\n(define t::thid)\n"
                     "(define f::(-> thid int))\n(assert (= t tt_2))\n"
                     "(assert (and (= (f NoThread) 0) (= (f tt_1) 1) (= (f tt_2) 2)))\n(check)\n",
                     "", "sat\n(= t tt_2)\n(= (f NoThread) 0)\n(= (f tt_1) 1)\n(= (f tt_2) 2)\n"},
        EvidenceCase{"curried_flattened",
                     "(define g::(-> bool (-> bool int)))\n"
                     "(assert (and (= ((g false) false) 0) (= ((g false) true) 1) (= ((g true) "
                     "false) 2) (= (g true true) 3)))\n"
                     "(check)\n",
                     "-e",
                     "sat\n(= (g false false) 0)\n(= (g false true) 1)\n(= (g true false) 2)\n(= "
                     "(g true true) 3)\n"},
        EvidenceCase{"integer_domain_at_points_read",
                     "(define f::(-> int int))\n(define x::int)\n(assert (= x -2))\n(assert (= (f "
                     "3) 7))\n(assert (= (f x) 1))\n"
                     "(define s::(-> int bool))\n(assert (s 4))\n(assert (not (s 5)))\n"
                     "(define h::(-> int (-> int bool)))\n(assert ((h 1) 2))\n(check)\n",
                     "-e",
                     "sat\n(= (f 3) 7)\n(= (f -2) 1)\n(= x -2)\n(= (s 4) true)\n(= (s 5) "
                     "false)\n(= (h 1 2) true)\n"},
        EvidenceCase{"record",
                     "(set-evidence! true)\n(define-type cell (record data::int "
                     "lock::bool))\n(define c::cell)\n"
                     "(assert (= c (mk-record data::3 lock::true)))\n(check)\n",
                     "", "sat\n(= c (mk-record data::3 lock::true))\n"},
        EvidenceCase{"record_with_function_field",
                     "(set-evidence! true)\n(define-type r (subrange 0 1))\n(define p::(record "
                     "length::r at::(-> r int)))\n"
                     "(assert (= (select p length) 1))\n(check)\n",
                     "", "sat\n(= (select p length) 1)\n"},
        EvidenceCase{"subrange_in_range",
                     "(set-evidence! true)\n(define-type r (subrange 2 4))\n(define y::r)\n(assert "
                     "(/= y 2))\n(assert (/= y 3))\n"
                     "(check)\n",
                     "", "sat\n(= y 4)\n"},
        EvidenceCase{
            "nothing_after_unsat",
            "(set-evidence! true)\n" + plain_query_text({"x"}, " (and  (>  x 1) (<  x 2))"), "",
            "unsat\n"},
        EvidenceCase{"switch_off", plain_query_text({"x"}, " (=  x 1)"), "", "sat\n"},
        EvidenceCase{
            "switched_off_again",
            "(set-evidence! true)\n(set-evidence! false)\n" + plain_query_text({"x"}, " (=  x 1)"),
            "", "sat\n"}));

TEST(EvidenceValues, PositionsStayInRange) {
  // The formula only asks that two positions differ, so many models are possible. The test
  // therefore examines whichever values come out instead of comparing the text.
  RunResult r = yices("(set-evidence! true)\n" +
                      lines_query_text(lq({"i", "j"}, {"x"}, {"main_y"}, " (/= (pc i) (pc' j))")));
  std::vector<std::string> ls = lines_of(r.out);
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls[0], "sat");
  // Counts the position lines that were really examined; see the last check.
  int seen = 0;
  for (const auto& l : ls) {
    for (const char* f : {"pc", "pc'"}) {
      // The values of thid are printed as numbers that the solver picks, so the numbers from 1 to
      // 8 are tried. A combination that does not match the line gives nullopt and is passed over.
      for (int t = 1; t <= 8; ++t) {
        if (auto v = value_of(l, std::string("(") + f + " " + std::to_string(t) + ")")) {
          ++seen;
          // lq was called without n, so the positions run from 1 to 3.
          EXPECT_TRUE(*v >= 1 && *v <= 3) << l;
        }
      }
    }
  }
  // Both pc of i and pc' of j occur in the formula, so at least two lines must have been found.
  // Without this a changed evidence format would match nothing and the test would pass without
  // checking a single range.
  EXPECT_GE(seen, 2);
}

TEST(EvidenceValues, UninterpretedValuesAreNumbered) {
  // The number given to i or j is up to the solver. The test reads both numbers from the output
  // and then expects the line for f to use the number of i.
  RunResult r = yices(
      "(set-evidence! true)\n(define-type thid)\n(define i::thid)\n(define j::thid)\n(define "
      "f::(-> thid int))\n"
      "(assert (/= i j))\n(assert (= (f i) 5))\n(check)\n");
  std::vector<std::string> ls = lines_of(r.out);
  // Protects the accesses to ls[1] and ls[2]. Evidence follows the declarations, so i comes right
  // after the verdict and j after i.
  ASSERT_GE(ls.size(), 3u);
  EXPECT_EQ(ls[0], "sat");
  auto i = value_of(ls[1], "i");
  auto j = value_of(ls[2], "j");
  // Both optionals must hold a value before they are read below.
  ASSERT_TRUE(i && j) << r.out;
  EXPECT_NE(*i, *j);
  // Ties the two kinds of line together: if i is printed as 1, the assertion (= (f i) 5) must show
  // up as "(= (f 1) 5)".
  EXPECT_THAT(r.out, HasSubstr("(= (f " + std::to_string(*i) + ") 5)\n"));
}

// ---- errors -------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // The faulty query. Its layout matters, since the expected place counts its lines and columns.
  const char* text;
  const char* place;  // ":LINE:COL: "
  // Only a part of the message, found anywhere in the output, so the rest of the wording can
  // change without breaking the case.
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Makes its own temporary file instead of calling yices(), because the expected text contains the
// path: "Error: ", then the path, then the place. The error is expected on the standard output,
// not on the error output.
TEST_P(Errors, OneErrorLineAndStatus1) {
  const ErrorCase& c = GetParam();
  TempFile f(c.text);
  RunResult r =
      run_shell(shell_quote(bin_dir() + "/yices") + " --timeout=3600 " + shell_quote(f.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("Error: " + f.path() + c.place));
  EXPECT_THAT(r.out, HasSubstr(c.message));
  // Exactly one line means no second error follows and no verdict is printed beside the message.
  EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
}

// Lines and columns count from 1. In "(assert (= y 1))" the unknown y is the 12th character, hence
// ":2:12: ". The place is the smallest faulty part: the first surplus argument when there are too
// many, at column 17, but the whole application when there are too few, at column 12. A missing
// parenthesis is reported where the unclosed list begins, not at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Errors,
    ::testing::Values(
        ErrorCase{"missing_paren", "(define x::int)\n(assert+ (> x 1)\n(check)\n",
                  ":2:1: ", "missing `)'"},
        ErrorCase{"extra_paren", "(check))\n", ":1:8: ", "unexpected `)'"},
        ErrorCase{"stray_character", "(define x::int)\n(assert (= x \"a\"))\n",
                  ":2:14: ", "unexpected character"},
        ErrorCase{"unknown_name", "(define x::int)\n(assert (= y 1))\n(check)\n",
                  ":2:12: ", "undefined name `y'"},
        ErrorCase{"unknown_type", "(define x::foo)\n", ":1:12: ", "unknown type `foo'"},
        ErrorCase{"type_error", "(define x::int)\n(assert (> x true))\n",
                  ":2:14: ", "needs a number"},
        ErrorCase{"not_a_formula", "(define x::int)\n(assert x)\n", ":2:9: ", "must be a formula"},
        ErrorCase{"redefinition", "(define x::int)\n(define x::bool)\n",
                  ":2:9: ", "`x' is already defined (line 1)"},
        ErrorCase{"too_many_arguments", "(define f::(-> int int))\n(assert (= (f 1 2) 1))\n",
                  ":2:17: ", "too many arguments"},
        ErrorCase{"too_few_arguments", "(define f::(-> int int int))\n(assert (= (f 1) 1))\n",
                  ":2:12: ", "too few arguments"},
        ErrorCase{"not_a_function", "(define x::int)\n(assert (x 1))\n",
                  ":2:10: ", "is not a function"},
        ErrorCase{"unknown_command", "(frobnicate)\n", ":1:2: ", "unknown command `frobnicate'"},
        ErrorCase{
            "thread_order_text",
            "(define x::int)\n(assert+  (tid order support for yices not added yet ))\n(check)\n",
            ":2:40: ", "cannot stand alone"},
        ErrorCase{
            "pc_without_thread",
            "(define-type thid)\n(define-type loc (subrange 1 2))\n(define pc::(-> thid loc))\n"
            "(assert+  (= (pc ) 3) )\n(check)\n",
            ":4:14: ", "applies a function to no argument"},
        ErrorCase{"bound_not_constant", "(define x::int)\n(define-type r (subrange 1 x))\n",
                  ":2:28: ", "constant integer"},
        ErrorCase{"real_into_int", "(define x::int 1.5)\n", ":1:16: ", "its value has type `real'"},
        ErrorCase{"branches_differ", "(define x::int)\n(assert (= x (if true x false)))\n",
                  ":2:14: ", "different types"},
        ErrorCase{"zero_denominator", "(define x::real)\n(assert (= x 1/0))\n",
                  ":2:14: ", "division by zero"},
        ErrorCase{"unknown_field", "(define c::(record a::int))\n(assert (= (select c b) 1))\n",
                  ":2:12: ", "has no field `b'"},
        ErrorCase{"div_of_real", "(define x::real)\n(assert (= (div x 2) 1))\n",
                  ":2:17: ", "`div' needs an integer, found type `real'"},
        ErrorCase{"mod_arguments", "(define x::int)\n(assert (= (mod x) 1))\n",
                  ":2:12: ", "`mod' takes 2 arguments, found 1"}));

// The text has nothing but opening parentheses, one more than allowed. The depth limit has to be
// reported, although the closing ones are missing too.
TEST(Errors, NestingTooDeep) {
  std::string deep(yices::kMaxDepth + 1, '(');
  TempFile f(deep);
  RunResult r = run_shell(shell_quote(bin_dir() + "/yices") + " " + shell_quote(f.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("nested too deeply"));
}

// The first check stands before the faulty assertion and could be answered on its own. Still no
// "sat" may be printed: the whole text is checked before solving starts, so a reader of the first
// line never takes a verdict from a broken query.
TEST(Errors, ErrorsComeBeforeAnyVerdict) {
  RunResult r = yices("(define x::int)\n(check)\n(assert (= x z))\n(check)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("Error: "));
  EXPECT_EQ(lines_of(r.out).size(), 1u);
}

// ---- quotients of the numeric writer -------------------------------------------

// Claims that x / y (as the numeric writer writes it) is q for each case,
// all in one query: "unsat" when some claim is false for every value, since
// the query asserts that one of them fails.
std::string quotient_claims(const std::vector<std::array<long long, 3>>& cases) {
  // q collects the declarations and the fixed values, fails the negated claims. They are joined at
  // the end, so one run of the program covers the whole list.
  std::string q, fails;
  for (size_t i = 0; i < cases.size(); ++i) {
    auto [a, b, want] = cases[i];
    // Each case has its own pair of variables, x0 and y0, x1 and y1 and so on, because all cases
    // stand in the same query.
    std::string x = "x" + std::to_string(i), y = "y" + std::to_string(i);
    q += "(define " + x + "::int)\n(define " + y + "::int)\n";
    // The numbers are bound to variables by assertion and not written into the quotient, so the
    // general form is tested on a divisor that is an unknown in the text.
    q += "(assert (and (= " + x + " " + std::to_string(a) + ") (= " + y + " " + std::to_string(b) +
         ")))\n";
    std::string w = std::to_string(want);
    // For -7 and 2 the general form divides the absolute values, 7 by 2, giving 3, and negates it
    // because the signs differ, which gives -3. The blank before each name is the leading blank
    // quotient_text expects of its terms.
    fails += "\n  (/= " + quotient_text(" " + x, " " + y) + " " + w + ")";
    // The form for a constant divisor must give the same result. It is left out for 0, which would
    // put a division by the constant zero into the text.
    if (b != 0) fails += "\n  (/= " + quotient_by_constant_text(" " + x, b) + " " + w + ")";
  }
  // The disjunction can be satisfied as soon as one claim is wrong, so "unsat" confirms every
  // claim of the list at once, in both forms. "sat" does not tell which claim failed.
  return q + "(assert (or" + fails + "))\n(check)\n";
}

TEST(Quotients, RoundTowardZeroForEverySign) {
  std::vector<std::array<long long, 3>> cases;
  for (long long a = -7; a <= 7; ++a) {
    // Integer division in C++ also rounds toward zero, so a / b gives the expected value: -7 / 2
    // is -3. The divisors cover both signs, 1 and -1, and -8, whose absolute value exceeds that of
    // every dividend; 0 must stay out, since a / b would be undefined. This makes 15 times 8, or
    // 120 cases.
    for (long long b : {-3, -2, -1, 1, 2, 3, 7, -8}) cases.push_back({a, b, a / b});
  }
  RunResult r = yices(quotient_claims(cases));
  EXPECT_EQ(r.out, "unsat\n") << r.err;
  // Rounding down would make -7 / 2 = -4; that claim can fail.
  EXPECT_EQ(yices(quotient_claims({{-7, 2, -4}})).out, "sat\n");
  // 7 / -2 is -3, so the claim of -4 is wrong for a negative divisor too. These two runs show that
  // the query can answer "sat" at all.
  EXPECT_EQ(yices(quotient_claims({{7, -2, -4}})).out, "sat\n");
}

TEST(Quotients, TheWritersFormsOverUnknowns) {
  // x / 2 * 2 = x does not hold for x = 1 and holds for even x.
  EXPECT_EQ(yices(plain_query_text({"x"}, " (and  (= x 1) (=  (* " +
                                              quotient_by_constant_text("  x", 2) + " 2)  x))"))
                .out,
            "unsat\n");
  // Here nothing is lost to rounding: -6 / 2 is -3, and -3 * 2 is -6 again. For x = 1 above, the
  // quotient is 0 and so is the product.
  EXPECT_EQ(yices(plain_query_text({"x"}, " (and  (= x -6) (=  (* " +
                                              quotient_by_constant_text("  x", 2) + " 2)  x))"))
                .out,
            "sat\n");
  // y * (x / y) lies between 0 and x whatever their signs (y not 0).
  std::string q = quotient_text("  x", "  y");
  // The first part says that y * q does not have the opposite sign of x, the second that its
  // square is at most that of x. For x = -7 and y = 2, q is -3 and y * q is -6: the product with x
  // is 42, not negative, and 36 is at most 49. The negation must be unsatisfiable for all
  // integers, so no values are fixed except that y is not 0.
  EXPECT_EQ(yices(plain_query_text({"x", "y"}, " (and  (/=  y 0) (not  (and  (<= 0 (* x (* y " + q +
                                                   "))) (<= (* (* y " + q + ") (* y " + q +
                                                   ")) (* x x)))))"))
                .out,
            "unsat\n");
}

// ---- size limits --------------------------------------------------------------

TEST(Limits, LongArgumentListsAreBuiltAtOnce) {
  // Twenty thousand arguments each; folding them in one at a time took
  // minutes.
  constexpr int kArgs = 20000;
  std::string ones, literals;
  for (int i = 0; i < kArgs; ++i) {
    ones += " 1";
    // The bounds run from -20000 to -1, so all of these literals hold for any x that is not
    // negative.
    literals += " (> x " + std::to_string(i - kArgs) + ")";
  }
  // The sum of twenty thousand ones fixes x at 20000; subtracting them from x gives 0 and
  // multiplying x by them leaves it unchanged. Every list is thus consistent with that one value,
  // and the answer must be "sat". The five assertions cover +, -, *, and, or.
  std::string q = "(define x::int)\n(assert (= x (+" + ones + ")))\n(assert (= (- x" + ones +
                  ") 0))\n(assert (= (*" + ones + " x) x))\n(assert (and" + literals +
                  "))\n(assert (or" + literals + "))\n(check)\n";
  // The shorter limit turns slow building of the lists into a failure: after a time-out no verdict
  // is printed.
  RunResult r = yices(q, "--timeout=60");
  EXPECT_EQ(r.out, "sat\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Limits, NestingUpToTheLimitIsDecided) {
  // The assertion is the first level; kMaxDepth levels in all.
  const int n = yices::kMaxDepth - 1;
  std::string nots;
  // n negations inside the assertion make exactly kMaxDepth levels. Whether n is odd or even, p
  // can be chosen to satisfy the formula, so the verdict does not depend on the limit.
  for (int i = 0; i < n; ++i) nots += "(not ";
  RunResult r =
      yices("(define p::bool)\n(assert " + nots + "p" + std::string(n, ')') + ")\n(check)\n");
  EXPECT_EQ(r.out, "sat\n");
  EXPECT_EQ(r.status, 0);
  // A sum nested to the left, as the numeric writer writes a long sum.
  std::string sums;
  // One plus fewer than there were negations, because the assertion and the "=" already take two
  // levels.
  for (int i = 0; i < n - 1; ++i) sums += "(+ ";
  std::string closes;
  for (int i = 0; i < n - 1; ++i) closes += " 1)";
  // Each level adds 1, so the claim is x + (n - 1) = x, which no integer satisfies.
  r = yices("(define x::int)\n(assert (= " + sums + "x" + closes + " x))\n(check)\n");
  EXPECT_EQ(r.out, "unsat\n");
  // One level more is an error, not a crash.
  r = yices("(define p::bool)\n(assert (and " + nots + "p" + std::string(n, ')') + "))\n(check)\n");
  EXPECT_EQ(r.status, 1);
  // The added "and" pushes the last negation one level past the limit, and the error must point at
  // it. "(assert (and " takes 13 columns, so the first "(not " starts at 14 and each further one 5
  // columns later, the last at 14 + 5 * (n - 1).
  EXPECT_THAT(r.out, HasSubstr(":2:" + std::to_string(14 + 5 * (n - 1)) +
                               ": expressions nested too deeply (more than " +
                               std::to_string(yices::kMaxDepth) + " levels)"));
}

TEST(Limits, ChainsOfDefinitionsAreBounded) {
  // Each function applies the previous one: translating the last one
  // descends through all of them.
  auto chain = [](int n) {
    // The definitions themselves are nested only a few levels deep however long the chain is, so
    // the limit on the nesting of the text is not what stops the long chain.
    std::string q = "(define f0::(-> int int) (lambda (a::int) (+ a 1)))\n";
    for (int i = 1; i < n; ++i) {
      q += "(define f" + std::to_string(i) + "::(-> int int) (lambda (a::int) (f" +
           std::to_string(i - 1) + " a)))\n";
    }
    // Whatever its length, the chain only adds 1 to x, so a short enough one is satisfied by x =
    // -1.
    return q + "(define x::int)\n(assert (= (f" + std::to_string(n - 1) + " x) 0))\n(check)\n";
  };
  RunResult r = yices(chain(1000));
  EXPECT_EQ(r.out, "sat\n");
  // A chain of more than twice kMaxDepth must end in one ordinary error line with status 1, not in
  // an exhausted stack. Chains between 1000 and this length are not tested.
  r = yices(chain(2 * yices::kMaxDepth + 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("Error: "));
  EXPECT_THAT(r.out, HasSubstr("nested too deeply"));
  EXPECT_EQ(lines_of(r.out).size(), 1u);
}

TEST(Limits, HugeWordsAreRefused) {
  // A name of exactly the maximum length is still accepted; the cases below go beyond it, one far
  // beyond and the other, a number, by a single character.
  std::string longest(yices::kMaxWordLength, 'n');
  EXPECT_EQ(yices("(define " + longest + "::int)\n(assert (> " + longest + " 0))\n(check)\n").out,
            "sat\n");
  for (const std::string& word :
       {std::string(1000000, 'n'), std::string(yices::kMaxWordLength + 1, '7')}) {
    RunResult r = yices("(define x::int)\n(assert (> x " + word + "))\n(check)\n");
    EXPECT_EQ(r.status, 1);
    // The limit is spelled out as 4096 here, so a change of kMaxWordLength has to be made in this
    // text as well. Column 14 is where the long word starts, after "(assert (> x ".
    EXPECT_THAT(r.out, HasSubstr(":2:14: a name or number longer than 4096 characters"));
    EXPECT_EQ(lines_of(r.out).size(), 1u);
  }
  // A message that quotes a long expression quotes its beginning.
  std::string items;
  // Builds a list of over half a million characters that stands where the name of a command is
  // expected.
  for (int i = 0; i < 100000; ++i) items += " " + std::to_string(i);
  RunResult r = yices("((" + items + "))\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("expected a command, found `((0 1 2 3"));
  // The whole output stays short, path included, which shows that the quoted expression was cut.
  EXPECT_LT(r.out.size(), 400u);
}

// ---- command line -----------------------------------------------------------

TEST(CommandLine, TheBackEndLines) {
  // The option -tc may come before the time limit, stand alone or be missing, and the answer is
  // the same. The path is passed unquoted in these lines, so the temporary file's path must not
  // contain blanks or other characters special to the shell.
  TempFile f(plain_query_text({"x"}, " (>  x 1)"));
  std::string y = shell_quote(bin_dir() + "/yices");
  EXPECT_EQ(run_shell(y + " --timeout=3600 " + f.path()).out, "sat\n");
  RunResult r = run_shell(y + " -tc  --timeout=3600 " + f.path());
  EXPECT_EQ(r.out, "sat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(run_shell(y + " -tc " + f.path()).out, "sat\n");
}

TEST(CommandLine, TypeErrorsWithAndWithoutTc) {
  TempFile f("(define x::int)\n(assert+ (and x true))\n(check)\n");
  std::string y = shell_quote(bin_dir() + "/yices");
  // x is an integer used as a formula. The type error is reported in both runs, so type checking
  // does not depend on -tc.
  for (const char* opt : {" -tc  --timeout=3600 ", " --timeout=3600 "}) {
    RunResult r = run_shell(y + opt + f.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, StartsWith("Error: "));
  }
}

TEST(CommandLine, ReadsStandardInput) {
  // With no file named, the query is read from the standard input.
  TempFile f(plain_query_text({"x"}, " (<  x 1)"));
  EXPECT_EQ(run_shell(shell_quote(bin_dir() + "/yices") + " < " + shell_quote(f.path())).out,
            "sat\n");
}

TEST(CommandLine, UnreadableInput) {
  std::string y = shell_quote(bin_dir() + "/yices");
  // Each entry holds what follows the program name on the command line, redirections included, and
  // the exact output expected. The tail of each line is the system's own error text.
  struct {
    std::string args;
    std::string line;
  } cases[] = {
      {" /", "Error: cannot read /: Is a directory\n"},
      {" < /", "Error: cannot read stdin: Is a directory\n"},
      {" <&-", "Error: cannot read stdin: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    RunResult r = run_shell(y + c.args);
    EXPECT_EQ(r.out, c.line) << c.args;
    EXPECT_EQ(r.status, 1) << c.args;
  }
}

TEST(CommandLine, AnOutputThatCannotBeWrittenFails) {
  TempFile f(plain_query_text({"x"}, " (>  x 1)"));
  std::string y = shell_quote(bin_dir() + "/yices");
  // A verdict, the help text and an option error would end with status 0, 0 and 2. When their text
  // cannot be written, all three must end with 5 instead, so that a caller never takes lost output
  // for success.
  for (const std::string& args :
       {" " + shell_quote(f.path()), std::string(" --help"), std::string(" --frob")}) {
    // On Linux every write to /dev/full fails for lack of space. Only the standard output is
    // redirected, so the complaint can still be read from the error output.
    RunResult r = run_shell(y + args + " > /dev/full");
    EXPECT_EQ(r.status, 5) << args;
    EXPECT_THAT(r.err,
                HasSubstr("yices: cannot write the standard output: No space left on device\n"))
        << args;
  }
}

TEST(CommandLine, HelpInEveryForm) {
  std::string y = shell_quote(bin_dir() + "/yices");
  // Help that was asked for is a success: it goes to the standard output with status 0, and the
  // error output stays empty.
  for (const char* opt : {"-h", "-help", "--help"}) {
    RunResult r = run_shell(y + " " + opt);
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_THAT(r.out, StartsWith("Usage: yices")) << opt;
    EXPECT_EQ(r.err, "") << opt;
  }
}

TEST(CommandLine, TheWrongTimeLimitIsNamed) {
  std::string y = shell_quote(bin_dir() + "/yices");
  RunResult r = run_shell(y + " --timeout=abc /dev/null");
  EXPECT_EQ(r.status, 2);
  // Only the first line is compared, so more text may follow the error. The message quotes the
  // argument and states the range, and changing the limit of 10000000 means changing it here.
  EXPECT_EQ(first_line(r.out),
            "Error: wrong argument `abc' of option `--timeout' (a number of seconds from 0 to "
            "10000000 expected)");
  // A missing argument and an empty one get the same message. In the first form the next word,
  // /dev/null, must not be taken as the number of seconds.
  for (const char* opt : {"--timeout", "--timeout="}) {
    r = run_shell(y + " " + opt + " /dev/null");
    EXPECT_EQ(r.status, 2) << opt;
    EXPECT_EQ(first_line(r.out),
              "Error: option `--timeout' needs a number of seconds (--timeout=N)")
        << opt;
  }
}

TEST(CommandLine, BadOptions) {
  std::string y = shell_quote(bin_dir() + "/yices");
  // The last two lie outside the range from 0 to 10000000 on either side. A bad option ends with
  // status 2, unlike a fault in the input, which ends with 1.
  for (const char* opt :
       {"--frob", "--timeout=", "--timeout=x", "--timeout=-1", "--timeout=99999999999"}) {
    RunResult r = run_shell(y + " " + opt + " /dev/null");
    EXPECT_EQ(r.status, 2) << opt;
    EXPECT_THAT(r.out, StartsWith("Error: ")) << opt;
  }
  // An input file that does not exist counts as an input fault: status 1, with the system's reason
  // at the end of the line.
  RunResult r = run_shell(y + " /nonexistent/query.ys");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(first_line(r.out),
            "Error: cannot read /nonexistent/query.ys: No such file or directory");
  r = run_shell(y + " --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: yices"));
}

// A pigeonhole query: ten constants in nine places, all different. It takes
// the solver far longer than the one-second limit.
std::string pigeonhole() {
  // Ten constants p0 to p9 share the nine values 1 to 9, so two of them must be equal and the
  // query is unsatisfiable.
  std::string q = "(define-type hole (subrange 1 9))\n";
  for (int i = 0; i < 10; ++i) q += "(define p" + std::to_string(i) + "::hole)\n";
  for (int i = 0; i < 10; ++i) {
    // Starting j at i + 1 states each pair once: 45 inequalities for ten constants.
    for (int j = i + 1; j < 10; ++j)
      q += "(assert (/= p" + std::to_string(i) + " p" + std::to_string(j) + "))\n";
  }
  return q + "(check)\n";
}

TEST(CommandLine, TimeOutPrintsNoVerdict) {
  // This depends on the solver not finishing within a second. Should it become fast enough to
  // print "unsat", the query needs more constants.
  RunResult r = yices(pigeonhole(), "--timeout=1");
  EXPECT_EQ(r.out, "");  // the back end then fails loudly instead of reading a negative verdict
  EXPECT_EQ(r.err, "yices: time-out after 1 s\n");
  // The time-out has a status of its own, different from input faults (1), bad options (2) and
  // output that cannot be written (5).
  EXPECT_EQ(r.status, 3);
}

TEST(CommandLine, InstalledCopyIsFoundWithAnEmptyEnvironment) {
  // cmp gives a nonzero status both when the files differ and when there is no installed copy; in
  // either case the test is skipped, since it would say nothing about this build.
  RunResult same =
      run_shell("cmp -s /usr/local/bin/yices " + shell_quote(bin_dir() + "/yices"), true);
  if (same.status != 0)
    GTEST_SKIP() << "/usr/local/bin/yices is not this build's (run scripts/install-programs)";
  TempFile f(plain_query_text({"x"}, " (>  x 1)"));
  // The program is called by its bare name here, so the shell has to find it on its search path
  // and not in bin_dir().
  RunResult r = run_shell("yices --timeout=3600 " + f.path());
  EXPECT_EQ(r.out, "sat\n");
}

}  // namespace
}  // namespace vorn::testing
