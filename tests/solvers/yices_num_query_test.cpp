/*
 * Checks how integer formulas, variables and threads are written as solver input, from single
 * terms up to whole queries with declarations, an assertion and a check command. The printed text
 * is compared literally, so spacing and the order of declarations count. Building a query also
 * records names and their types in a sort map that outlives the call, so tests that read
 * Q::get_sort_map() first build the query they mean to inspect. One test runs the printer on a
 * small thread stack to show that its stack use does not grow with the depth of the formula.
 */
#include "solvers/yices_num_query.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <climits>
#include <functional>
#include <string>

#include "num_fixtures.hpp"

namespace Q = YicesNumQuery;
namespace GM = GenericModel;
using namespace num_fixtures;

namespace {

const N::int_variable x = iv("x");
const N::int_variable main_x_i = iv("x", "main", th("i"));
const N::int_variable main_x_j = iv("x", "main", th("j"));

// A thread appears in two ways: declared_name folds it into the identifier, while invocation
// applies the variable, as a function, to the thread. An empty procedure name counts as global,
// hence the bare x'. The leading space belongs to the invocation.
TEST(YicesNumQueryTest, NamesAndInvocations) {
  const N::int_variable v = iv("x", "main", th("i"), true);
  EXPECT_EQ(Q::declared_name(v), "main_x_i'");
  EXPECT_EQ(Q::invocation(v), " (main_x' i)");
  EXPECT_EQ(Q::invocation(iv("x", "", {}, true)), " x'");
  EXPECT_EQ(Q::declared_name(iv("y", {}, E::tid{E::NoThid{}})), "y_NoThid");
  EXPECT_EQ(Q::thread_text(E::tid{E::NoThid{}}), "NoThid");
}

// The double spaces are part of the format: an operator is followed by a space and an operand
// brings its own leading one. Without a thread in the formula, the thid type is not declared.
TEST(YicesNumQueryTest, PlainQueryOfAGlobal) {
  const auto f = lit(greater(add(var(x), num(1)), num(2)));
  EXPECT_EQ(Q::int_formula_to_str(f), "(define x::int)\n(assert+  (>  (+  x 1) 2))\n(check)\n");
  const auto sm = Q::get_sort_map();
  EXPECT_EQ(GM::sm_dom(sm), std::vector<std::string>{"x"});
}

// Both instances of x share one definition, a function from thid to int, and the threads become
// constants of type thid that it is applied to.
TEST(YicesNumQueryTest, PlainQueryOfALocalAtTwoThreads) {
  const auto f = lit(less(var(main_x_i), var(main_x_j)));
  EXPECT_EQ(Q::int_formula_to_str(f),
            "(define-type thid)\n(define i::thid)\n(define j::thid)\n"
            "(define main_x::(-> thid int))\n"
            "(assert+  (<  (main_x i) (main_x j)))\n(check)\n");
  const auto sm = Q::get_sort_map();
  // The vectors are compared in order, and this lookup yields j before i although the query
  // declares i first.
  EXPECT_EQ(GM::sm_dom_of_type(sm, GM::typedecl{GM::Const{"Thid"}}),
            (std::vector<std::string>{"j", "i"}));
  EXPECT_EQ(GM::sm_dom_of_type(sm, GM::typedecl{GM::Fun{{"Thid"}, {"Int"}}}),
            std::vector<std::string>{"main_x"});
}

TEST(YicesNumQueryTest, PlainQueryDeclaresASetVariableAsInteger) {
  const N::int_formula f = lit(N::int_atom{N::InInt{num(1), setvar("s")}});
  EXPECT_EQ(Q::int_formula_to_str(f), "(define s::int)\n(assert+  ( s  1))\n(check)\n");
}

// The first call is made just for the entry it leaves in the sort map; a must be gone once the
// second query is built.
TEST(YicesNumQueryTest, APlainQueryEmptiesTheSortMapFirst) {
  Q::int_formula_to_str(lit(less(var("a"), num(0))));
  Q::int_formula_to_str(lit(less(var("b"), num(0))));
  EXPECT_EQ(GM::sm_dom(Q::get_sort_map()), std::vector<std::string>{"b"});
}

TEST(YicesNumQueryTest, Negation) {
  EXPECT_EQ(Q::yices_string_of_formula(lit(less(num(-5), var(x)))), " (<  -5 x)");
  EXPECT_EQ(Q::yices_string_of_formula(lit(less(neg(num(5)), var(x)))), " (<  -5 x)");
  // The negation of a negative constant is positive.
  EXPECT_EQ(Q::yices_string_of_formula(lit(less(neg(num(-5)), var(x)))), " (<  5 x)");
  // A plain EXPECT_THROW would discard the exception, and its argument is needed here: it names
  // the operand that could not be negated, without the leading space that terms have.
  try {
    Q::yices_string_of_formula(lit(less(neg(var(x)), num(0))));
    FAIL() << "the negation of a variable was written";
  } catch (const Q::NotSupportedInYices& e) {
    EXPECT_EQ(e.arg(), "x");
  }
}

// A thread given as the owner of a cell's lock has no text, and neither has an integer read from
// an array. The thread declaration refuses the same owner with a different exception type, so
// callers cannot catch both under one of these names.
TEST(YicesNumQueryTest, UnsupportedThreadsAndArrayReads) {
  const E::tid owner{E::CellLockId{E::cell{E::VarCell{
      E::build_var("c", E::sort::Cell, false, std::nullopt, std::nullopt, E::kind::Normal)}}}};
  EXPECT_THROW(Q::thread_text(owner), Q::NotSupportedInYices);
  const N::int_integer rd{
      N::IntArrayRd{E::arrays{E::VarArray{E::build_var("a", E::sort::Array, false, std::nullopt,
                                                       std::nullopt, E::kind::Normal)}},
                    th("i")}};
  EXPECT_THROW(Q::yices_string_of_formula(lit(less(rd, num(0)))), Q::NotSupportedInYices);
  EXPECT_THROW(Q::tid_decl_to_str({owner}), Q::Not_implemented);
}

TEST(YicesNumQueryTest, ExpressionTexts) {
  const N::int_set s = setvar("s");
  const N::int_set r = setvar("r");
  const N::funterm a{N::VarArray{iv("a", "main", th("i"))}};
  const N::funterm b{N::VarArray{iv("b")}};
  const N::int_atom tid_eq{N::TidEq{th("i"), E::tid{E::NoThid{}}}};
  // The table pins the spacing of each form as well as its operator: the truth constants and the
  // program position atoms end in a space, while comparisons do not. PCRange includes both bounds,
  // so 1 and 5 are themselves allowed positions. PCUpdate equates the whole function pc' with pc
  // changed at one thread, which also keeps the positions of the other threads.
  const struct {
    N::int_formula f;
    const char* text;
  } cases[] = {
      {f_true(), " true "},
      {f_false(), " false "},
      {f_and(f_true(), f_false()), " (and  true  false )"},
      {f_or(f_true(), f_false()), " (or  true  false )"},
      {f_not(f_true()), " (not  true )"},
      {N::int_formula{N::Implies{f_true(), f_false()}}, " (=>  true  false )"},
      {N::int_formula{N::Iff{f_true(), f_false()}}, " (=  true  false )"},
      {N::int_formula{N::Literal{N::int_literal{N::NegAtom{less(var(x), num(1))}}}},
       "(not  (<  x 1))"},
      {lit(less_eq(var(x), num(1))), " (<=  x 1)"},
      {lit(N::int_atom{N::GreaterEq{var(x), num(1)}}), " (>=  x 1)"},
      {lit(N::int_atom{N::LessTid{th("i"), th("j")}}),
       " (tid order support for yices not added yet )"},
      {lit(N::int_atom{N::SubsetEqInt{s, r}}), " (subseteq  s  r)"},
      {lit(eq(var(x), num(2))), " (=  x 2)"},
      {lit(N::int_atom{N::InEq{N::int_term{N::SetIntT{s}}, N::int_term{N::SetIntT{r}}}}),
       " (/=  s r)"},
      {lit(tid_eq), " (= i NoThid)"},
      {lit(N::int_atom{N::TidInEq{th("i"), th("j")}}), " (/= i j)"},
      {lit(N::int_atom{N::FunEq{a, b}}), " (= (main_a i) b)"},
      {lit(N::int_atom{
           N::FunInEq{N::funterm{N::ArrayUp{b, th("j"), N::int_term{N::IntT{num(3)}}}}, b}}),
       " (/= (update b (j)  3) b)"},
      {lit(N::int_atom{N::PC{3, th("i"), false}}), " (= (pc i) 3) "},
      {lit(N::int_atom{N::PC{3, std::nullopt, true}}), " (= (pc' ) 3) "},
      {lit(N::int_atom{N::PCUpdate{4, th("i")}}), " (= pc' (update pc (i) 4)) "},
      {lit(N::int_atom{N::PCRange{1, 5, th("j"), true}}), " (and (<= 1 (pc' j)) (<= (pc' j) 5)) "},
      {lit(less(N::int_integer{N::IntSub{var(x), num(1)}},
                N::int_integer{N::IntMul{num(2), N::int_integer{N::IntDiv{var(x), num(3)}}}})),
       " (<  (-  x 1) (*  2 (let ((n!  x)) (if (< n! 0) (- (div (- n!) 3)) (div n! 3)))))"},
      {lit(less(N::int_integer{N::IntSetMin{s}}, N::int_integer{N::IntSetMax{s}})),
       " (<  (setmin  s) (setmax  s))"},
      {lit(N::int_atom{N::SubsetEqInt{
           N::int_set{N::UnionInt{N::int_set{N::SinglInt{num(1)}}, N::int_set{N::EmptySetInt{}}}},
           N::int_set{N::IntrInt{s, N::int_set{N::SetDiffInt{r, s}}}}}}),
       " (subseteq (union (singleton  1)  emp) (intersection  s (setdiff  r  s)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(Q::yices_string_of_formula(c.f), c.text);
}

N::int_integer quot(N::int_integer a, N::int_integer b) {
  return {N::IntDiv{a, b}};
}

// div is applied to magnitudes, so its own rounding of negative operands never matters. For x = -7
// and divisor 2, n! is negative and the result is -(div 7 2) = -3; with divisor -2 the two
// branches swap signs and the result is 3.
TEST(YicesNumQueryTest, QuotientsRoundTowardZero) {
  // A constant divisor is written as its magnitude; the quotient of the
  // magnitudes takes the sign.
  const std::string by_two = " (let ((n!  x)) (if (< n! 0) (- (div (- n!) 2)) (div n! 2)))";
  // q! needs a second let because it uses the names bound by the first. For x = 7 and y = -2, q!
  // is div 7 2 = 3, the signs differ, and the result is -3.
  const std::string general =
      " (let ((n!  x) (d!  y)) (let ((q! (div (if (< n! 0) (- n!) n!) (if (< d! 0) (- d!) d!))))"
      " (if (= (< n! 0) (< d! 0)) q! (- q!))))";
  // The divisor alone selects the form: a nonzero constant, also under a negation, gets the short
  // one, while zero and other terms get the general one. The magnitude of INT_MIN, 2147483648,
  // does not fit a 32-bit int, so it has to be computed in a wider type.
  const struct {
    N::int_integer i;
    std::string text;
  } cases[] = {
      {quot(var(x), num(2)), by_two},
      {quot(var(x), num(-2)), " (let ((n!  x)) (if (< n! 0) (div (- n!) 2) (- (div n! 2))))"},
      {quot(var(x), neg(num(2))), " (let ((n!  x)) (if (< n! 0) (div (- n!) 2) (- (div n! 2))))"},
      {quot(var(x), neg(num(-2))), by_two},
      {quot(var(x), num(INT_MIN)),
       " (let ((n!  x)) (if (< n! 0) (div (- n!) 2147483648) (- (div n! 2147483648))))"},
      {quot(var(x), var("y")), general},
      {quot(var(x), num(0)),
       " (let ((n!  x) (d!  0)) (let ((q! (div (if (< n! 0) (- n!) n!) (if (< d! 0) (- d!) d!))))"
       " (if (= (< n! 0) (< d! 0)) q! (- q!))))"},
      // The inner quotient is the value of the outer one's dividend.
      {quot(quot(var(x), num(2)), num(2)),
       " (let ((n! " + by_two + ")) (if (< n! 0) (- (div (- n!) 2)) (div n! 2)))"},
      {quot(num(7), add(var(x), num(1))),
       " (let ((n!  7) (d!  (+  x 1))) (let ((q! (div (if (< n! 0) (- n!) n!) (if (< d! 0) (- d!) "
       "d!)))) (if (= (< n! 0) (< d! 0)) q! (- q!))))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Q::yices_string_of_formula(lit(eq(c.i, num(3)))), " (= " + c.text + " 3)");
  }
}

// Runs f on a new thread whose stack has the given size.
void on_stack(std::size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  // The ASSERT macros return from the enclosing function on failure, which is why on_stack returns
  // void and hands results back through whatever f captures.
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t t;
  // pthread_create takes a plain function pointer, so the lambda captures nothing and receives f
  // through its void pointer argument.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_attr_destroy(&attr);
  // Joining before the return keeps f alive while the thread uses its address, and lets the caller
  // read what f wrote as soon as on_stack returns.
  pthread_join(t, nullptr);
}

TEST(YicesNumQueryTest, DeepFormulasPrintOnASmallStack) {
  // The formulas are built and freed on a large stack (freeing a chain of
  // boxes recurses) and printed on a stack far smaller than their depth
  // would take if the printer recursed.
  constexpr int kTerms = 300000;
  on_stack(std::size_t{1} << 30, [&] {
    // One sum nests through its left operand and the other through its right, so a printer that
    // recursed on either side would be caught.
    N::int_integer left = var(x), right = var(x);
    for (int i = 0; i < kTerms; ++i) {
      left = add(left, num(1));
      right = add(num(1), right);
    }
    N::int_formula conj = lit(less(var(x), num(0)));
    for (int i = 0; i < kTerms; ++i) conj = f_and(lit(less(var(x), num(i))), conj);
    // Declared outside the inner lambda so that the texts survive the small thread and are
    // compared on the large stack.
    std::string sum_left, sum_right, conj_text;
    // 256 KiB is 262144 bytes, less than one byte for each of the 300000 levels, so a stack frame
    // per level cannot fit.
    on_stack(std::size_t{256} << 10, [&] {
      sum_left = Q::yices_string_of_formula(lit(eq(left, num(0))));
      sum_right = Q::yices_string_of_formula(lit(eq(right, num(0))));
      conj_text = Q::yices_string_of_formula(conj);
    });
    // The expected texts are assembled in loops. With two terms the left sum would read " (=  (+
    // (+  x 1) 1) 0)" and the right one " (=  (+  1 (+  1 x)) 0)".
    std::string left_text = " (= ", right_text = " (= ", conj_tail = " (<  x 0)";
    for (int i = 0; i < kTerms; ++i) {
      left_text += " (+ ";
      right_text += " (+  1";
    }
    left_text += " x";
    right_text += " x";
    for (int i = 0; i < kTerms; ++i) {
      left_text += " 1)";
      right_text += ")";
    }
    conj_tail += std::string(kTerms, ')');
    EXPECT_EQ(sum_left, left_text + " 0)");
    EXPECT_EQ(sum_right, right_text + " 0)");
    // The conjunct added last is outermost and therefore printed first, with the bound 299999. The
    // conjunction is checked at its two ends, not in the middle.
    EXPECT_EQ(conj_text.substr(0, 24), " (and  (<  x 299999) (an");
    // Sizes are unsigned, so a text shorter than the tail would make the subtraction below wrap
    // around; the assertion stops the test before that.
    ASSERT_GE(conj_text.size(), conj_tail.size());
    EXPECT_EQ(conj_text.substr(conj_text.size() - conj_tail.size()), conj_tail);
  });
}

// The output does not follow the list: i is declared before j although the instance at j comes
// first, and the two instances of main's x again share one definition.
TEST(YicesNumQueryTest, VariableListDeclaresThreadsThenIntegers) {
  const auto text = Q::int_varlist_to_str(
      {main_x_j, iv("s", {}, {}, false, N::int_sort::SetInt), main_x_i, x, iv("x", "", {}, true)});
  EXPECT_EQ(text,
            "(define-type thid)\n(define i::thid)\n(define j::thid)\n"
            "(define s::int)\n(define x::int)\n(define main_x::(-> thid int))\n"
            "(define x::int)\n");
}

// The implication is asserted negated, so an unsatisfiable answer from the solver means that the
// first formula implies the second.
TEST(YicesNumQueryTest, WideningQuery) {
  EXPECT_EQ(Q::standard_widening({x}, f_true(), pos(less(var(x), num(3)))),
            "(define x::int)\n\n(assert+ (not (=>  true   (<  x 3))))\n(check)\n");
}

// The plain query sets a known starting state, with a alone in the map; the widening then has to
// keep a and add x.
TEST(YicesNumQueryTest, WideningAddsToTheSortMap) {
  Q::int_formula_to_str(lit(less(var("a"), num(0))));
  Q::standard_widening({x}, f_true(), pos(less(var(x), num(3))));
  EXPECT_EQ(GM::sm_dom(Q::get_sort_map()), (std::vector<std::string>{"a", "x"}));
}

// The fixed preamble of a query with program positions, from the value-term
// tests on.
std::string preamble_tail(const std::vector<std::string>& terms) {
  std::string subseteq, is_min, is_max, setmin = "undefined_int", setmax = "undefined_int";
  // The loop variable hides the namespace-level x and is a string here. Terms bring their leading
  // space along, which gives texts such as "(s1  g)". As setmin and setmax wrap the text built so
  // far, the last term is tested first: for g and h the result is (if h fits, h, else if g fits,
  // g, else undefined_int).
  for (const auto& x : terms) {
    subseteq += "\n         (if (s1 " + x + ") (s2 " + x + "))";
    is_min += "\n         (if (set_v " + x + ") (<= int_v " + x + ") true)";
    is_max += "\n         (if (set_v " + x + ") (>= int_v " + x + ") true)";
    setmin = "\n        (if (and (is_in " + x + " set_v) (is_min " + x + " set_v)) " + x + " " +
             setmin + ")";
    setmax = "\n        (if (and (is_in " + x + " set_v) (is_max " + x + " set_v)) " + x + " " +
             setmax + ")";
  }
  // The order follows use: is_min, is_max and is_in have to be defined before setmin and setmax,
  // which call them.
  return "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and" + subseteq +
         ")))\n"
         "(define is_min::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and" +
         is_min +
         ")))\n"
         "(define is_max::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and" +
         is_max +
         ")))\n"
         "(define is_in::(-> int set bool)\n   (lambda (int_v::int set_v::set)\n"
         "       (set_v int_v)))\n"
         "(define setmin::(-> set int)\n   (lambda (set_v::set)\n" +
         setmin +
         "))\n"
         "(define setmax::(-> set int)\n   (lambda (set_v::set)\n" +
         setmax +
         "))\n"
         "(define pc::(-> thid loc))\n(define pc'::(-> thid loc))\n";
}

// A set is a function from int to bool that is true for its members, so the operations return
// lambdas. Nothing in this text depends on the formula. As a plain pointer it must be wrapped in
// std::string before a literal can be joined to it with +.
const char* const kSetDefinitions =
    "(define emp::set\n  (lambda (a::int) false))\n"
    "(define singleton::(-> int set)\n    (lambda (a::int)\n        (lambda (b::int)\n"
    "            (= a b))))\n"
    "(define union::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n"
    "            (or (s a) (r a)))))\n"
    "(define setdiff::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n"
    "            (and (s a) (not (r a))))))\n"
    "(define intersection::(-> set set set)\n   (lambda (s::set r::set)\n"
    "       (lambda (a::int)\n           (and (s a) (r a)))))\n";

// The part after the set definitions is spelled out instead of coming from preamble_tail, so this
// test does not depend on that helper. Even without variables there is one value term, ai_1, which
// keeps the conjunctions over value terms from being empty.
TEST(YicesNumQueryTest, QueryWithLinesOfAFormulaWithoutVariables) {
  const std::string expected =
      "(define-type thid)\n(define-type set (-> int bool))\n(define-type loc (subrange 1 0))\n"
      "(define undefined_int::int)\n"
      "(define is_legal::(-> int bool)\n  (lambda (e::int) (/= e undefined_int)))\n"
      "(define ai_1::int)\n" +
      std::string(kSetDefinitions) +
      "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and"
      "\n         (if (s1  ai_1) (s2  ai_1)))))\n"
      "(define is_min::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and"
      "\n         (if (set_v  ai_1) (<= int_v  ai_1) true))))\n"
      "(define is_max::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and"
      "\n         (if (set_v  ai_1) (>= int_v  ai_1) true))))\n"
      "(define is_in::(-> int set bool)\n   (lambda (int_v::int set_v::set)\n"
      "       (set_v int_v)))\n"
      "(define setmin::(-> set int)\n   (lambda (set_v::set)\n"
      "\n        (if (and (is_in  ai_1 set_v) (is_min  ai_1 set_v))  ai_1 undefined_int)))\n"
      "(define setmax::(-> set int)\n   (lambda (set_v::set)\n"
      "\n        (if (and (is_in  ai_1 set_v) (is_max  ai_1 set_v))  ai_1 undefined_int)))\n"
      "(define pc::(-> thid loc))\n(define pc'::(-> thid loc))\n"
      "(assert+  true )\n(check)\n";
  EXPECT_EQ(Q::int_formula_with_lines_to_str(f_true(), 0), expected);
  const auto sm = Q::get_sort_map();
  // The map holds the declared constants and the two program position functions, but not the
  // defined helpers such as emp, union or setmin.
  EXPECT_EQ(GM::sm_dom(sm), (std::vector<std::string>{"ai_1", "pc", "pc'", "undefined_int"}));
  EXPECT_EQ(GM::sm_dom_of_type(sm, GM::typedecl{GM::Fun{{"Thid"}, {"Loc"}}}),
            (std::vector<std::string>{"pc'", "pc"}));
}

// Locals are combined with all threads of the formula, so main_x at j and main_y at i appear
// although f does not contain them. The value terms are grouped by thread, the legality assertions
// by variable. The set s is in neither group, and ai_1 is a value term without a legality
// assertion.
TEST(YicesNumQueryTest, QueryWithLinesOrdersValueTermsAndLegalValues) {
  const auto y = [](const char* t) { return iv("y", "main", th(t)); };
  const auto xi = [](const char* t) { return iv("x", "main", th(t)); };
  // g > h and main::x(i) < main::y(j) and s = s, with the pc of i at 2.
  const N::int_formula f =
      f_and(f_and(lit(greater(var("g"), var("h"))), lit(less(var(xi("i")), var(y("j"))))),
            f_and(lit(N::int_atom{N::Eq{N::int_term{N::SetIntT{setvar("s")}},
                                        N::int_term{N::SetIntT{setvar("s")}}}}),
                  lit(N::int_atom{N::PC{2, th("i"), false}})));
  const std::vector<std::string> terms = {
      " g", " h", " (main_x i)", " (main_y i)", " (main_x j)", " (main_y j)", " ai_1"};
  const std::string expected =
      "(define-type thid)\n(define-type set (-> int bool))\n(define-type loc (subrange 1 3))\n"
      "(define i::thid)\n(define j::thid)\n"
      "(define g::int)\n(define h::int)\n(define s::set)\n"
      "(define main_x::(-> thid int))\n(define main_y::(-> thid int))\n"
      "(define undefined_int::int)\n"
      "(define is_legal::(-> int bool)\n  (lambda (e::int) (/= e undefined_int)))\n"
      "(define ai_1::int)\n" +
      std::string(kSetDefinitions) + preamble_tail(terms) +
      "(assert+ (is_legal  g))(assert+ (is_legal  h))"
      "(assert+ (is_legal  (main_x i)))\n(assert+ (is_legal  (main_x j)))\n"
      "(assert+ (is_legal  (main_y i)))\n(assert+ (is_legal  (main_y j)))\n"
      "(assert+  (and  (and  (>  g h) (<  (main_x i) (main_y j))) (and  (=  s s) (= (pc i) 2) "
      ")))\n(check)\n";
  // The second argument becomes the upper bound of the loc type: 3 gives (subrange 1 3).
  EXPECT_EQ(Q::int_formula_with_lines_to_str(f, 3), expected);
}

// ai_1 is present without any set minimum, so one minimum brings the count to two. The first
// search text runs on into the definition of emp and the second into the closing parentheses, so a
// third constant would make both searches fail.
TEST(YicesNumQueryTest, QueryWithLinesCountsAuxiliaryConstants) {
  // Every set minimum adds an auxiliary constant.
  const N::int_formula f = lit(less(N::int_integer{N::IntSetMin{setvar("s")}}, num(0)));
  const std::string q = Q::int_formula_with_lines_to_str(f, 1);
  EXPECT_NE(q.find("(define ai_1::int)\n(define ai_2::int)\n(define emp::set"), std::string::npos);
  EXPECT_NE(q.find("\n         (if (s1  ai_1) (s2  ai_1))\n         (if (s1  ai_2) (s2  ai_2)))))"),
            std::string::npos);
}

TEST(YicesNumQueryTest, RestOfTheInterface) {
  EXPECT_EQ(Q::tid_decl_to_str({E::tid{E::NoThid{}}, th("i"), th("k")}),
            "(define-type thid (scalar NoThread i k))\n");
  // y is listed first but x is declared first, so the order comes from the set and not from
  // insertion.
  N::IntVarSet vs{iv("y", "main"), iv("x", "main")};
  EXPECT_EQ(Q::int_locVarlist_to_str(vs),
            "(define main_x::(-> thid int))\n(define main_y::(-> thid int))\n");
  // The single variable has its thread and prime folded into the name, while the local one becomes
  // a function from thid whose result type follows the variable's sort.
  EXPECT_EQ(Q::var_to_str(iv("s", {}, th("i"), true, N::int_sort::SetInt)), "(define s_i'::set)\n");
  EXPECT_EQ(Q::local_var_to_str(iv("t", "p", {}, false, N::int_sort::Thid)),
            "(define p_t::(-> thid thid))\n");
}

}  // namespace
