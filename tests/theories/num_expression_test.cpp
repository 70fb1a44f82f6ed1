/*
 * Checks the integer expressions of NumExpression: their order, text, linearity, variables and
 * threads, their conversion to and from the general Expression types, and their splitting into
 * literals. Small builder functions wrap a node in its sum type, so that the tests can write
 * formulas as nested calls; N is the integer side and E the general one. Parameterised tests run
 * one check over a table of cases, and conversions are checked mainly as round trips. Where a list
 * is compared, its order is part of the check. Formulas and literals shared between tests are
 * constants, so the tests do not depend on the order they run in.
 */
#include "theories/num_expression.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace E = Expression;
namespace N = NumExpression;

// ---------------------------------------------------------------------------
// Builders

E::tid th(const std::string& name) {
  // A thread held in a variable. Numbered threads come from build_num_tid and the absent one from
  // NoThid; as a variable's parameter the three print as (k), [2] and (#).
  return E::build_var_tid(name);
}

// The defaults give the plain case: unprimed, no thread, no procedure, sort Int. For the
// procedure, {} means absent and "" means present but empty; some functions under test tell the
// two apart and others do not. The sort comes last here, although build_var takes it second.
N::int_variable iv(const std::string& id, bool primed = false, std::optional<E::tid> t = {},
                   std::optional<std::string> proc = {}, N::int_sort s = N::int_sort::Int) {
  return N::build_var(id, s, primed, t, proc);
}

N::int_integer num(int n) {
  return N::int_integer{N::IntVal{n}};
}
N::int_integer var(const N::int_variable& v) {
  return N::int_integer{N::VarInt{v}};
}
// Shorthand for a plain global variable of sort Int; one with a prime, thread or procedure goes
// through iv and the overload above.
N::int_integer var(const std::string& id) {
  return var(iv(id));
}
N::int_integer add(N::int_integer a, N::int_integer b) {
  return N::int_integer{N::IntAdd{a, b}};
}
N::int_integer sub(N::int_integer a, N::int_integer b) {
  return N::int_integer{N::IntSub{a, b}};
}
N::int_integer mul(N::int_integer a, N::int_integer b) {
  return N::int_integer{N::IntMul{a, b}};
}
N::int_integer div(N::int_integer a, N::int_integer b) {
  return N::int_integer{N::IntDiv{a, b}};
}
N::int_integer neg(N::int_integer a) {
  return N::int_integer{N::IntNeg{a}};
}
// An array read holds its array as a general E::arrays and not as a funterm, so this is built from
// an E::variable even for expressions of the integer side.
E::arrays garray(const std::string& id) {
  return E::arrays{E::VarArray{E::variable{id, E::sort::Int, false, {}, {}, E::kind::Normal}}};
}
N::int_integer aread(const std::string& a, const E::tid& t) {
  return N::int_integer{N::IntArrayRd{garray(a), t}};
}

// The sort is set on the variable as well as implied by the node, so that the two agree; gset does
// the same on the general side.
N::int_set sv(const std::string& id) {
  return N::int_set{N::VarSetInt{iv(id, false, {}, {}, N::int_sort::SetInt)}};
}
N::int_set empty_set() {
  return N::int_set{N::EmptySetInt{}};
}
N::int_set singl(N::int_integer i) {
  return N::int_set{N::SinglInt{i}};
}
N::int_set set_union(N::int_set a, N::int_set b) {
  return N::int_set{N::UnionInt{a, b}};
}
N::int_integer smin(N::int_set s) {
  return N::int_integer{N::IntSetMin{s}};
}
N::int_integer smax(N::int_set s) {
  return N::int_integer{N::IntSetMax{s}};
}

// int_term joins integers and integer sets in one type. That is what lets an equality be built
// between the two, a mixed case that several tests below expect to be refused.
N::int_term it(N::int_integer i) {
  return N::int_term{N::IntT{i}};
}
N::int_term st(N::int_set s) {
  return N::int_term{N::SetIntT{s}};
}
N::funterm fvar(const std::string& id, N::int_sort s = N::int_sort::Int,
                std::optional<E::tid> t = {}) {
  return N::funterm{N::VarArray{iv(id, false, t, {}, s)}};
}
// The array f with its entry for thread t replaced by e, printed as f{t<-e}. Since f may itself be
// an update, updates can be nested.
N::funterm fup(N::funterm f, E::tid t, N::int_term e) {
  return N::funterm{N::ArrayUp{f, t, e}};
}

N::int_atom less(N::int_integer a, N::int_integer b) {
  return N::int_atom{N::Less{a, b}};
}
N::int_atom greater(N::int_integer a, N::int_integer b) {
  return N::int_atom{N::Greater{a, b}};
}
N::int_atom eq(N::int_term a, N::int_term b) {
  return N::int_atom{N::Eq{a, b}};
}
N::int_atom ineq(N::int_term a, N::int_term b) {
  return N::int_atom{N::InEq{a, b}};
}

N::int_literal pos(N::int_atom a) {
  return N::int_literal{N::Atom{a}};
}
// Negation exists at two levels: negl puts it inside a literal, f_not puts it around a formula.
// Both print as ~x < y, but a conjunction of literals accepts only the first.
N::int_literal negl(N::int_atom a) {
  return N::int_literal{N::NegAtom{a}};
}
N::int_formula lit(N::int_literal l) {
  return N::int_formula{N::Literal{l}};
}
// Takes the atom as a positive literal; a negative one has to be spelled lit(negl(a)).
N::int_formula lit(N::int_atom a) {
  return lit(pos(a));
}
N::int_formula f_true() {
  return N::int_formula{N::True{}};
}
N::int_formula f_false() {
  return N::int_formula{N::False{}};
}
N::int_formula f_and(N::int_formula a, N::int_formula b) {
  return N::int_formula{N::And{a, b}};
}
N::int_formula f_or(N::int_formula a, N::int_formula b) {
  return N::int_formula{N::Or{a, b}};
}
N::int_formula f_not(N::int_formula a) {
  return N::int_formula{N::Not{a}};
}
N::int_formula f_implies(N::int_formula a, N::int_formula b) {
  return N::int_formula{N::Implies{a, b}};
}
N::int_formula f_iff(N::int_formula a, N::int_formula b) {
  return N::int_formula{N::Iff{a, b}};
}

const N::int_atom x_lt_y = less(var("x"), var("y"));
const N::int_atom y_gt_0 = greater(var("y"), num(0));

// ---------------------------------------------------------------------------
// Order

TEST(NumExpressionOrder, TrueConjBeforeFalseConjUnlikeGeneralFormulas) {
  // The order follows the kind of node and differs between the two sides: TrueConj, FalseConj,
  // Conj here, but FalseConj before TrueConj among the general ones. A sorted container of one
  // side therefore cannot be assumed to match the sequence of the other.
  EXPECT_LT(N::conjunctive_formula{N::TrueConj{}}, N::conjunctive_formula{N::FalseConj{}});
  EXPECT_LT(N::conjunctive_formula{N::FalseConj{}}, N::conjunctive_formula{N::Conj{}});
  EXPECT_LT(E::conjunctive_formula{E::FalseConj{}}, E::conjunctive_formula{E::TrueConj{}});
  EXPECT_LT(f_true(), f_false());
  // The numbers are picked against the expected order: pc holds 9 and upd holds 1, yet pc has to
  // come first, so the kind of atom is compared before its contents.
  const N::int_atom pc{N::PC{9, {}, true}};
  const N::int_atom upd{N::PCUpdate{1, th("k")}};
  const N::int_atom range{N::PCRange{1, 1, {}, false}};
  const N::int_atom tid_less{N::LessTid{th("k"), th("k")}};
  const N::int_atom int_eq{N::Eq{it(num(0)), it(num(0))}};
  EXPECT_LT(pc, upd);
  EXPECT_LT(upd, range);
  EXPECT_LT(tid_less, int_eq);
  // With the first two checks this gives the order Less, PC, PCUpdate, PCRange.
  EXPECT_LT(x_lt_y, pc);
}

TEST(NumExpressionOrder, VarCompareIgnoresSortAndEqualsAbsentAndEmptyProcedure) {
  // The comparison gives 0 for an absent and an empty procedure, and both come before "main". Code
  // that needs to tell absent from empty cannot use var_compare for it.
  EXPECT_EQ(N::var_compare(iv("x", false, {}, std::nullopt), iv("x", false, {}, "")), 0);
  EXPECT_EQ(N::var_compare(iv("x"), iv("x", false, {}, {}, N::int_sort::SetInt)), 0);
  EXPECT_LT(N::var_compare(iv("x", false, {}, ""), iv("x", false, {}, "main")), 0);
  EXPECT_LT(N::var_compare(iv("x"), iv("x", false, {}, "main")), 0);
  EXPECT_GT(N::var_compare(iv("x", false, {}, "main"), iv("x", false, {}, "")), 0);
  EXPECT_LT(N::var_compare(iv("x"), iv("x", true)), 0);
  EXPECT_GT(N::var_compare(iv("x", true), iv("x", false, th("k"))), 0);  // primed flag first
  EXPECT_LT(N::var_compare(iv("x", false, {}, "z"), iv("y")), 0);        // name first
  // The set treats variables as duplicates when var_compare gives 0, so the three inserts leave
  // one entry. Two variables that differ in sort alone cannot both be held.
  N::IntVarSet s;
  s.insert(iv("x"));
  s.insert(iv("x", false, {}, {}, N::int_sort::SetInt));
  s.insert(iv("x", false, {}, ""));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s.begin()->sort, N::int_sort::Int);  // the first one stays
}

// ---------------------------------------------------------------------------
// Variables

TEST(NumExpressionVariables, AccessorsAndParameters) {
  N::int_variable v = iv("x", true, th("k"), "main", N::int_sort::SetInt);
  EXPECT_EQ(N::get_id(v), "x");
  EXPECT_EQ(N::get_sort(v), N::int_sort::SetInt);
  EXPECT_EQ(N::get_proc(v), std::optional<std::string>("main"));
  EXPECT_EQ(N::get_th(v), std::optional<E::tid>(th("k")));
  EXPECT_FALSE(N::var_clear_param_info(v).th.has_value());
  // Gives a parameter to a variable that had none, the reverse of the removal checked above.
  EXPECT_EQ(N::param_var(iv("x"), th("j")).th, std::optional<E::tid>(th("j")));
  EXPECT_EQ(N::sort_to_string(N::int_sort::Int), "int");
  EXPECT_EQ(N::sort_to_string(N::int_sort::SetInt), "set");
  EXPECT_EQ(N::sort_to_string(N::int_sort::Thid), "tid");
}

TEST(NumExpressionVariables, VarIsGlobal) {
  // Global here means neither a thread parameter nor a procedure, with an empty procedure name
  // counting as none. The functions that collect global variables draw the line elsewhere, as the
  // tests further down show.
  EXPECT_TRUE(N::var_is_global(iv("x")));
  EXPECT_TRUE(N::var_is_global(iv("x", false, {}, "")));
  EXPECT_FALSE(N::var_is_global(iv("x", false, {}, "main")));
  EXPECT_FALSE(N::var_is_global(iv("x", false, th("k"))));
}

// ---------------------------------------------------------------------------
// Concrete text

struct TextCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits and underscores.
  const char* name;
  N::int_formula f;
  std::string plain;
  std::string par;
};

class NumExpressionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumExpressionText, PlainAndParenthesised) {
  const TextCase& c = GetParam();
  EXPECT_EQ(N::int_formula_to_string(c.f), c.plain);
  EXPECT_EQ(N::int_formula_to_par_string(c.f), c.par);
  // The plain text has to equal that of the generic printer given no_parenthesis, the function
  // that returns its text unchanged.
  EXPECT_EQ(N::generic_int_formula_to_string(N::no_parenthesis, c.f), c.plain);
}

// Has the optional parts together, to fix their places in the text: main::x(k)' is procedure,
// name, thread and then prime.
const N::int_variable local_x = iv("x", true, th("k"), "main");

// Texts are compared exactly, blanks included: an equivalence has no blank after its arrow. The
// plain style drops the grouping, so a negated atom and the negation of a formula look alike, and
// a conjunction nested to the left looks like one nested to the right. In the parenthesised style
// pc atoms get no parentheses of their own, while the connectives around them do, as in (~pc((#))
// = 2).
INSTANTIATE_TEST_SUITE_P(
    Table, NumExpressionText,
    ::testing::Values(
        TextCase{"less", lit(x_lt_y), "x < y", "(x < y)"},
        TextCase{"negated_atom", lit(negl(x_lt_y)), "~x < y", "(~(x < y))"},
        TextCase{"not", f_not(lit(x_lt_y)), "~x < y", "(~(x < y))"},
        TextCase{
            "and_or_implies", f_implies(f_and(lit(x_lt_y), lit(y_gt_0)), f_or(f_true(), f_false())),
            "x < y /\\ y > 0 -> true \\/ false", "(((x < y) /\\ (y > 0)) -> (true \\/ false))"},
        TextCase{"iff_without_blank", f_iff(lit(x_lt_y), lit(y_gt_0)), "x < y <->y > 0",
                 "((x < y) <->(y > 0))"},
        TextCase{"arithmetic",
                 lit(N::int_atom{N::LessEq{add(var("x"), mul(num(2), var("y"))),
                                           sub(div(var("z"), num(3)), neg(var("x")))}}),
                 "x + 2 * y <= z / 3 - -x", "((x + (2 * y)) <= ((z / 3) - (-x)))"},
        TextCase{"negative_constant", lit(N::int_atom{N::GreaterEq{num(-5), var("x")}}), "-5 >= x",
                 "(-5 >= x)"},
        TextCase{"variable_forms",
                 lit(less(var(local_x), add(var(iv("y", false, E::build_num_tid(2))),
                                            var(iv("z", false, E::tid{E::NoThid{}}, ""))))),
                 "main::x(k)' < y[2] + z(#)", "(main::x(k)' < (y[2] + z(#)))"},
        TextCase{"array_read", lit(less(aread("a", th("k")), aread("b", E::build_num_tid(1)))),
                 "a[k] < b[1]", "((a[k]) < (b[1]))"},
        TextCase{"set_min_max",
                 lit(less(smin(sv("s")), smax(set_union(singl(var("x")), empty_set())))),
                 "setIntMin(s) < setIntMax({x} union emptyset)",
                 "((setIntMin(s)) < (setIntMax((({x}) union (emptyset)))))"},
        TextCase{"set_operations",
                 lit(N::int_atom{N::SubsetEqInt{N::int_set{N::IntrInt{sv("s"), sv("r")}},
                                                N::int_set{N::SetDiffInt{sv("s"), empty_set()}}}}),
                 "s intr r subset s diff emptyset", "((s intr r) subset (s diff (emptyset)))"},
        TextCase{"membership", lit(N::int_atom{N::InInt{var("x"), sv("s")}}), "x in s", "(x in s)"},
        TextCase{"term_equalities",
                 f_and(lit(eq(it(var("x")), it(num(3)))), lit(ineq(st(sv("s")), st(empty_set())))),
                 "x = 3 /\\ s != emptyset", "((x = 3) /\\ (s != (emptyset)))"},
        TextCase{"thread_atoms",
                 f_and(f_and(lit(N::int_atom{N::TidEq{th("k"), th("j")}}),
                             lit(N::int_atom{N::TidInEq{th("k"), E::tid{E::NoThid{}}}})),
                       lit(N::int_atom{N::LessTid{th("j"), th("k")}})),
                 "k = j /\\ k != # /\\ j < k", "(((k = j) /\\ (k != #)) /\\ (j < k))"},
        TextCase{"arrays",
                 f_and(lit(N::int_atom{N::FunEq{fvar("a"), fup(fvar("b"), th("k"), it(var("x")))}}),
                       lit(N::int_atom{N::FunInEq{fvar("a"), fvar("b")}})),
                 "a = b{k<-x} /\\ a != b", "((a = (b{k<-x})) /\\ (a != b))"},
        TextCase{"pc_atoms",
                 f_and(f_and(lit(N::int_atom{N::PC{3, th("k"), false}}),
                             lit(N::int_atom{N::PC{3, std::nullopt, true}})),
                       f_and(lit(N::int_atom{N::PCUpdate{4, th("k")}}),
                             lit(N::int_atom{N::PCRange{1, 5, E::build_num_tid(2), true}}))),
                 "pc((k)) = 3 /\\ pc'() = 3 /\\ pc' = pc{k<-4} /\\ 1 <= pc'([2]) <= 5",
                 "((pc((k)) = 3 /\\ pc'() = 3) /\\ (pc' = pc{k<-4} /\\ 1 <= pc'([2]) <= 5))"},
        TextCase{"negated_pc", lit(negl(N::int_atom{N::PC{2, E::tid{E::NoThid{}}, false}})),
                 "~pc((#)) = 2", "(~pc((#)) = 2)"},
        TextCase{"constants", f_true(), "true", "true"}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(NumExpressionTextOther, TermPrinters) {
  EXPECT_EQ(N::int_integer_to_string(neg(var("x"))), "-x");
  EXPECT_EQ(N::int_integer_to_par_string(neg(var("x"))), "(-x)");
  EXPECT_EQ(N::int_integer_to_par_string(num(7)), "7");
  EXPECT_EQ(N::int_integer_to_par_string(var("x")), "x");
  // With parentheses on, the empty set is wrapped although it is a constant, whereas a variable
  // and an integer constant such as 7 stay bare.
  EXPECT_EQ(N::generic_int_set_to_string(N::add_parenthesis, empty_set()), "(emptyset)");
  EXPECT_EQ(N::generic_int_set_to_string(N::add_parenthesis, sv("s")), "s");
  EXPECT_EQ(N::funterm_to_string(fup(fvar("a"), th("k"), st(singl(num(1))))), "a{k<-{1}}");
  // The stored value is wrapped first, giving ({1}), and then the update as a whole; the array's
  // name and the thread stay bare.
  EXPECT_EQ(N::funterm_to_par_string(fup(fvar("a"), th("k"), st(singl(num(1))))), "(a{k<-({1})})");
  EXPECT_EQ(N::generic_int_term_to_string(N::no_parenthesis, it(add(var("x"), num(1)))), "x + 1");
  EXPECT_EQ(N::int_atom_to_string(x_lt_y), "x < y");
  EXPECT_EQ(N::int_literal_to_string(negl(x_lt_y)), "~x < y");
  EXPECT_EQ(N::int_literal_to_par_string(negl(x_lt_y)), "(~(x < y))");
  // An empty procedure prints no prefix, so this variable cannot be told by its text from one
  // without a procedure.
  EXPECT_EQ(N::variable_to_string(iv("x", false, {}, "")), "x");
  EXPECT_EQ(N::no_parenthesis("a b"), "a b");
  EXPECT_EQ(N::add_parenthesis("a b"), "(a b)");
}

TEST(NumExpressionTextOther, Conjunctions) {
  auto plain = [](const N::conjunctive_formula& c) {
    return N::conjlit_to_string(N::no_parenthesis, c);
  };
  // An empty conjunction prints as nothing and not as true, although conj_literals_to_formula
  // turns it into true. Whoever prints it has to allow for an empty text.
  EXPECT_EQ(plain(N::conjunctive_formula{N::Conj{}}), "");
  EXPECT_EQ(plain(N::conjunctive_formula{N::TrueConj{}}), "true");
  EXPECT_EQ(plain(N::conjunctive_formula{N::FalseConj{}}), "false");
  N::conjunctive_formula two{N::Conj{{pos(x_lt_y), negl(y_gt_0)}}};
  EXPECT_EQ(plain(two), "x < y /\\ ~y > 0");
  // The literals are wrapped one by one, but the conjunction itself is not, unlike an And printed
  // by int_formula_to_par_string.
  EXPECT_EQ(N::conjlit_to_string(N::add_parenthesis, two), "(x < y) /\\ (~(y > 0))");
}

// ---------------------------------------------------------------------------
// Linearity

struct LinearCase {
  const char* name;
  N::int_atom a;
  bool linear;
};

class NumExpressionLinear : public ::testing::TestWithParam<LinearCase> {};

TEST_P(NumExpressionLinear, Atom) {
  const LinearCase& c = GetParam();
  // Negation does not change linearity, so one expected value serves the atom, the negative
  // literal and the negated formula.
  EXPECT_EQ(N::atom_is_linear(c.a), c.linear);
  EXPECT_EQ(N::literal_is_linear(negl(c.a)), c.linear);
  EXPECT_EQ(N::formula_is_linear(f_not(lit(c.a))), c.linear);
}

// A product passes when at most one side holds an integer variable. (1 + 2) * -x passes, while x *
// y and x * (y + 1) fail. An array read or a set minimum does not count as a variable, so x * a[t]
// passes. A division fails even by a constant, as in x / 2, and one nonlinear product deep on
// either side fails the whole atom. Equalities pass between integers alone; atoms over sets,
// threads, arrays or pc fail whatever they hold.
INSTANTIATE_TEST_SUITE_P(
    Table, NumExpressionLinear,
    ::testing::Values(
        LinearCase{"x_times_2", less(mul(var("x"), num(2)), num(1)), true},
        LinearCase{"two_times_x", less(mul(num(2), var("x")), num(1)), true},
        LinearCase{"x_times_y", less(mul(var("x"), var("y")), num(1)), false},
        LinearCase{"x_times_y_plus_1", less(mul(var("x"), add(var("y"), num(1))), num(1)), false},
        LinearCase{"product_of_constants_and_x",
                   less(mul(add(num(1), num(2)), neg(var("x"))), num(1)), true},
        LinearCase{"x_times_array_read", less(mul(var("x"), aread("a", th("t"))), num(1)), true},
        LinearCase{"x_times_set_min", less(mul(var("x"), smin(sv("s"))), num(1)), true},
        LinearCase{"x_div_2", less(div(var("x"), num(2)), num(1)), false},
        LinearCase{"nested_product_on_right",
                   greater(num(0), sub(var("z"), mul(var("x"), var("y")))), false},
        LinearCase{"read_plus_min", less(var("x"), add(aread("a", th("t")), smin(sv("s")))), true},
        LinearCase{"integer_equality", eq(it(mul(num(3), var("x"))), it(var("y"))), true},
        LinearCase{"nonlinear_equality", ineq(it(mul(var("x"), var("x"))), it(var("y"))), false},
        LinearCase{"set_equality", eq(st(sv("s")), st(sv("r"))), false},
        LinearCase{"mixed_equality", eq(it(var("x")), st(sv("r"))), false},
        LinearCase{"thread_order", N::int_atom{N::LessTid{th("k"), th("j")}}, false},
        LinearCase{"thread_equality", N::int_atom{N::TidEq{th("k"), th("j")}}, false},
        LinearCase{"membership", N::int_atom{N::InInt{var("x"), sv("s")}}, false},
        LinearCase{"array_equality", N::int_atom{N::FunEq{fvar("a"), fvar("b")}}, false},
        LinearCase{"pc", N::int_atom{N::PC{1, {}, false}}, false},
        LinearCase{"pc_update", N::int_atom{N::PCUpdate{1, th("k")}}, false},
        LinearCase{"pc_range", N::int_atom{N::PCRange{1, 2, {}, false}}, false}),
    [](const ::testing::TestParamInfo<LinearCase>& i) { return std::string(i.param.name); });

TEST(NumExpressionLinearFormula, ConnectivesNeedEverySide) {
  N::int_formula nonlinear = lit(less(mul(var("x"), var("y")), num(1)));
  EXPECT_TRUE(N::formula_is_linear(f_true()));
  EXPECT_TRUE(N::formula_is_linear(f_false()));
  // The constants true and false count as linear, so they do not spoil a connective that holds
  // them.
  EXPECT_TRUE(N::formula_is_linear(f_iff(lit(x_lt_y), f_or(lit(y_gt_0), f_true()))));
  EXPECT_FALSE(N::formula_is_linear(f_and(lit(x_lt_y), nonlinear)));
  EXPECT_FALSE(N::formula_is_linear(f_or(nonlinear, lit(x_lt_y))));
  EXPECT_FALSE(N::formula_is_linear(f_implies(lit(x_lt_y), nonlinear)));
  // The pc atom has no product in it but is not linear by its kind, and that is enough to fail the
  // equivalence.
  EXPECT_FALSE(N::formula_is_linear(f_iff(lit(N::int_atom{N::PC{1, {}, false}}), lit(x_lt_y))));
  // has_variable looks through negation and sums, but not into an array read or a set minimum.
  // This agrees with x * a[t] counting as linear in the table above.
  EXPECT_TRUE(N::has_variable(neg(add(num(1), var("x")))));
  EXPECT_FALSE(N::has_variable(add(aread("a", th("t")), smin(sv("s")))));
}

// ---------------------------------------------------------------------------
// Variable collections and thread vocabulary

std::vector<std::string> ids(const std::vector<N::int_variable>& vs) {
  // The texts include procedure, parameter and prime, so comparing them checks more than the bare
  // identifiers that all_varid gives.
  std::vector<std::string> r;
  for (const auto& v : vs) r.push_back(N::variable_to_string(v));
  return r;
}
using Names = std::vector<std::string>;

TEST(NumExpressionVars, GlobalAndLocalFamilies) {
  // g global, e with an empty procedure, l local of main with parameter k,
  // p global with parameter j, primed.
  N::int_formula f = f_and(lit(less(var("g"), var(iv("e", false, {}, "")))),
                           f_or(lit(eq(it(var(iv("l", false, th("k"), "main"))), it(num(1)))),
                                f_not(lit(less(var(iv("p", true, th("j"))), num(0))))));
  // The result is sorted and not in order of occurrence: the formula names g before e.
  EXPECT_EQ(N::all_varid(f), (Names{"e", "g", "l", "p"}));
  EXPECT_EQ(N::vlist_from_int_formula(f), (Names{"e", "g", "l", "p"}));
  // Three notions of global meet in these tests. var_is_global wants neither a procedure nor a
  // thread, all_global_varid wants the procedure to be absent, and all_global_vars accepts an
  // empty one too. So e is local by its identifier but global as a variable, and p is global in
  // both lists in spite of its parameter j.
  EXPECT_EQ(N::all_global_varid(f), (Names{"g", "p"}));  // an empty procedure is local here
  EXPECT_EQ(N::all_local_varid(f), (Names{"e", "l"}));
  EXPECT_EQ(N::vset_primed_from_int_formula(f), (N::VarIdSet{"p"}));
  EXPECT_EQ(ids(N::all_vars(f)), (Names{"e", "g", "main::l(k)", "p(j)'"}));
  EXPECT_EQ(ids(N::all_global_vars(f)), (Names{"e", "g", "p(j)'"}));  // but global here
  // Dropping the parameter leaves prime and procedure in place: p(j)' becomes p', and main::l(k)
  // becomes main::l below.
  EXPECT_EQ(ids(N::all_global_vars_without_param(f)), (Names{"e", "g", "p'"}));
  EXPECT_EQ(ids(N::all_local_vars(f)), (Names{"main::l(k)"}));
  EXPECT_EQ(ids(N::all_local_vars_without_param(f)), (Names{"main::l"}));
}

TEST(NumExpressionVars, FamiliesOnTermsAndLiterals) {
  // x has no procedure and y belongs to main, so the global and the local sets get one of them
  // each.
  N::int_integer i = add(var("x"), var(iv("y", false, {}, "main")));
  EXPECT_EQ(N::vset_from_int_integer(i), (N::VarIdSet{"x", "y"}));
  EXPECT_EQ(N::global_vset_from_int_integer(i), (N::VarIdSet{"x"}));
  EXPECT_EQ(N::local_vset_from_int_integer(i), (N::VarIdSet{"y"}));
  EXPECT_EQ(N::var_set_from_int_integer(i).size(), 2u);
  EXPECT_EQ(N::var_global_set_from_int_integer(i).size(), 1u);
  EXPECT_EQ(N::var_local_set_from_int_integer(i).size(), 1u);
  N::int_literal l = negl(less(var("x"), var("z")));
  EXPECT_EQ(N::all_varid_literal(l), (Names{"x", "z"}));
  EXPECT_EQ(ids(N::all_vars_literal(l)), (Names{"x", "z"}));
  EXPECT_EQ(N::vset_from_int_literal(l), (N::VarIdSet{"x", "z"}));
  EXPECT_EQ(N::global_vset_from_int_literal(l), (N::VarIdSet{"x", "z"}));
  EXPECT_TRUE(N::local_vset_from_int_literal(l).empty());
  EXPECT_EQ(N::var_global_set_from_int_literal(l).size(), 2u);
  EXPECT_TRUE(N::var_local_set_from_int_literal(l).empty());
  // The parameter k does not make the array local: it has no procedure, and that decides.
  N::funterm fn = fvar("a", N::int_sort::Int, th("k"));
  EXPECT_EQ(N::vset_from_funterm(fn), (N::VarIdSet{"a"}));
  EXPECT_EQ(N::global_vset_from_funterm(fn), (N::VarIdSet{"a"}));
  EXPECT_TRUE(N::local_vset_from_funterm(fn).empty());
  EXPECT_EQ(N::var_set_from_funterm(fn).size(), 1u);
  EXPECT_EQ(N::var_global_set_from_funterm(fn).size(), 1u);
  EXPECT_TRUE(N::var_local_set_from_funterm(fn).empty());
  EXPECT_EQ(N::var_set_from_int_literal(l).size(), 2u);
}

TEST(NumExpressionVars, ThreadsAndPcAtomsHoldNoVariables) {
  N::int_formula f = f_and(lit(N::int_atom{N::TidEq{th("k"), th("j")}}),
                           f_and(lit(N::int_atom{N::PC{3, th("k"), false}}),
                                 lit(N::int_atom{N::LessTid{th("a"), th("b")}})));
  EXPECT_TRUE(N::all_vars(f).empty());
  // The formula names k, j, k, a and b in this order; the vocabulary is sorted and lists k once.
  EXPECT_EQ(N::voc(f), (std::vector<E::tid>{th("a"), th("b"), th("j"), th("k")}));
}

TEST(NumExpressionVars, ArrayReadsHoldNoVariablesButSetsUnderMinimumDo) {
  // The set under a minimum or maximum is reported, so that a query declares it.
  N::int_formula f = lit(less(var("x"), add(aread("a", th("t")), smin(sv("s")))));
  EXPECT_EQ(N::all_varid(f), (Names{"s", "x"}));
  // The thread t that indexes the read is not reported either, so a caller cannot learn from voc
  // at which threads an array is read.
  EXPECT_TRUE(N::voc(f).empty());
  N::int_formula g = lit(greater(smax(singl(var(iv("y", false, th("k"))))), num(0)));
  EXPECT_EQ(ids(N::all_vars(g)), (Names{"y(k)"}));
  // In contrast to the index of a read, the parameter of a variable under a maximum does belong to
  // the vocabulary.
  EXPECT_EQ(N::voc(g), (std::vector<E::tid>{th("k")}));
}

TEST(NumExpressionVars, ArrayUpdateReportsArrayAndStoredValue) {
  N::funterm up = fup(fvar("a"), th("t"), it(var("x")));
  EXPECT_EQ(N::vset_from_funterm(up), (N::VarIdSet{"a", "x"}));
  // The index of an update is reported, unlike that of a read; x has no parameter and adds
  // nothing.
  EXPECT_EQ(N::voc_from_funterm(up), (E::ThreadSet{th("t")}));
  N::funterm up2 =
      fup(fvar("a", N::int_sort::Int, th("i")), th("t"), it(var(iv("y", false, th("j"), "main"))));
  // One thread from each part: i is the array's own parameter, t the index and j the parameter of
  // the stored variable.
  EXPECT_EQ(N::voc_from_funterm(up2), (E::ThreadSet{th("i"), th("j"), th("t")}));
  N::int_formula f = lit(N::int_atom{N::FunInEq{fvar("b"), up}});
  EXPECT_EQ(N::all_varid(f), (Names{"a", "b", "x"}));
}

TEST(NumExpressionVars, FilterVarSetMergesThreadParameters) {
  N::IntVarSet s{iv("x", false, th("k")), iv("x", false, th("j")), iv("x"), iv("w", true)};
  // Without their parameters x(k), x(j) and x are the same variable and merge into one; w keeps
  // its prime.
  EXPECT_EQ(ids(N::filter_var_set(s)), (Names{"w'", "x"}));
}

TEST(NumExpressionVars, GenericTraversalWithOwnSetOperations) {
  // Count the occurrences of variables: every occurrence, in order.
  N::int_formula f = f_and(lit(less(var("x"), var("x"))), lit(y_gt_0));
  // The traversal is given what one variable yields, the empty result and a way to join two
  // results. Vectors that are appended keep duplicates and order, which a set would hide, so the
  // expected x, x, y shows a walk from left to right that visits each occurrence once.
  auto base = [](const N::int_variable& v) { return std::vector<std::string>{v.id}; };
  auto uni = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  EXPECT_EQ(N::generic_set_from_int_formula(base, std::vector<std::string>{}, uni, f),
            (Names{"x", "x", "y"}));
  // The literals of a conjunction are visited in the order they are stored: y from the first, then
  // x and y from the second.
  N::conjunctive_formula c{N::Conj{{pos(y_gt_0), pos(x_lt_y)}}};
  EXPECT_EQ(N::generic_set_from_conjlit(base, std::vector<std::string>{}, uni, c),
            (Names{"y", "x", "y"}));
  // FalseConj holds no literals, so the empty value that was passed in comes back.
  EXPECT_TRUE(N::generic_set_from_conjlit(base, std::vector<std::string>{}, uni,
                                          N::conjunctive_formula{N::FalseConj{}})
                  .empty());
  EXPECT_EQ(N::generic_set_from_int_set(base, std::vector<std::string>{}, uni,
                                        set_union(sv("s"), singl(var("z")))),
            (Names{"s", "z"}));
}

TEST(NumExpressionVoc, CollectsParametersThreadsAndPcThreads) {
  N::int_formula f = f_or(lit(less(var(iv("x", false, th("m"))), num(1))),
                          f_implies(lit(N::int_atom{N::PCUpdate{2, th("u")}}),
                                    f_iff(lit(N::int_atom{N::PCRange{1, 2, th("r"), false}}),
                                          lit(N::int_atom{N::PC{1, std::nullopt, false}}))));
  // m is the parameter of a variable, u the thread of an update and r that of a range. The pc atom
  // without a thread adds nothing.
  EXPECT_EQ(N::voc_from_int_formula(f), (E::ThreadSet{th("m"), th("r"), th("u")}));
  EXPECT_EQ(N::voc_from_int_atom(N::int_atom{N::TidInEq{th("a"), th("a")}}),
            (E::ThreadSet{th("a")}));
  EXPECT_EQ(N::voc_from_int_literal(negl(N::int_atom{N::PC{1, th("z"), true}})),
            (E::ThreadSet{th("z")}));
  EXPECT_EQ(N::voc_from_int_term(st(sv("s"))), E::ThreadSet{});
  EXPECT_EQ(N::voc_from_int_set(N::int_set{N::VarSetInt{iv("s", false, th("q"))}}),
            (E::ThreadSet{th("q")}));
  // Asked directly, the read gives no thread either, the same answer as for a whole formula.
  EXPECT_EQ(N::voc_from_int_integer(aread("a", th("t"))), E::ThreadSet{});
  N::conjunctive_formula c{N::Conj{{pos(N::int_atom{N::TidEq{th("k"), th("j")}})}}};
  EXPECT_EQ(N::voc_from_conjlit(c), (E::ThreadSet{th("j"), th("k")}));
  EXPECT_EQ(N::voc_from_conjlit(N::conjunctive_formula{N::TrueConj{}}), E::ThreadSet{});
  EXPECT_EQ(N::opt_th(std::nullopt), E::ThreadSet{});
  EXPECT_EQ(N::opt_th(th("k")), (E::ThreadSet{th("k")}));
  EXPECT_EQ(N::thset_from({th("k"), th("j"), th("k")}), (E::ThreadSet{th("j"), th("k")}));
}

TEST(NumExpressionVoc, EdgeCaseThreadEqualityAndPc) {
  N::int_formula f = f_and(lit(N::int_atom{N::TidEq{th("k"), th("j")}}),
                           lit(N::int_atom{N::PC{3, th("k"), false}}));
  // k occurs in both atoms and is listed once; j comes first because the result is sorted.
  EXPECT_EQ(N::voc(f), (std::vector<E::tid>{th("j"), th("k")}));
}

// ---------------------------------------------------------------------------
// Conversions

E::variable gvar(const std::string& id, E::sort s = E::sort::Int, E::kind k = E::kind::Normal,
                 std::optional<E::tid> t = {}, std::optional<std::string> proc = {}) {
  // The arguments come in another order than the fields: kind stands before thread and procedure,
  // and the prime is fixed to false. A primed variable is therefore written out as an E::variable
  // in the tests that need one.
  return E::variable{id, s, false, t, proc, k};
}
E::integer gint(const std::string& id) {
  return E::integer{E::VarInt{gvar(id)}};
}
E::integer gnum(int n) {
  return E::integer{E::IntVal{n}};
}
E::setint gset(const std::string& id) {
  return E::setint{E::VarSetInt{gvar(id, E::sort::SetInt)}};
}
E::formula gatom(E::atom a) {
  return E::atom_form(a);
}
E::formula gand(E::formula a, E::formula b) {
  return E::formula{E::And{a, b}};
}
E::term gterm_int(E::integer i) {
  return E::term{E::IntT{i}};
}

TEST(NumExpressionConv, SortsAndVariables) {
  EXPECT_EQ(N::sort_to_int_sort(E::sort::Int), N::int_sort::Int);
  EXPECT_EQ(N::sort_to_int_sort(E::sort::SetInt), N::int_sort::SetInt);
  EXPECT_EQ(N::sort_to_int_sort(E::sort::Thid), N::int_sort::Thid);
  // The three sorts that the integer side knows come back unchanged after going out and in again.
  for (N::int_sort s : {N::int_sort::Int, N::int_sort::SetInt, N::int_sort::Thid})
    EXPECT_EQ(N::sort_to_int_sort(N::int_sort_to_sort(s)), s);
  // The remaining sorts have no counterpart, and the exception carries the text of the sort it
  // refused.
  for (E::sort s :
       {E::sort::Set, E::sort::Elem, E::sort::Addr, E::sort::Cell, E::sort::SetTh, E::sort::SetElem,
        E::sort::Path, E::sort::Mem, E::sort::Bool, E::sort::Array, E::sort::Unknown}) {
    try {
      N::sort_to_int_sort(s);
      // Records the failure without leaving the test, so the sorts after this one are still tried.
      ADD_FAILURE() << E::sort_to_str(s);
    } catch (const N::NotIntSort& e) {
      EXPECT_EQ(e.arg(), E::sort_to_str(s));
    }
  }
  // Every other field is set to something besides its default, to show that the kind is what gets
  // lost: the Ghost variable comes back Normal while its prime, thread and procedure survive.
  E::variable g{"x", E::sort::Int, true, th("k"), "main", E::kind::Ghost};
  N::int_variable v = N::variable_to_int_variable(g);
  EXPECT_EQ(v, iv("x", true, th("k"), "main"));
  E::variable back = N::int_variable_to_variable(v);
  EXPECT_EQ(back.kind, E::kind::Normal);
  EXPECT_EQ(back.sort, E::sort::Int);
  EXPECT_EQ(back.id, "x");
  EXPECT_TRUE(back.primed);
  EXPECT_EQ(back.th, std::optional<E::tid>(th("k")));
  EXPECT_EQ(back.proc, std::optional<std::string>("main"));
}

// General formulas that convert, and convert back to themselves.
class NumExpressionRoundTrip : public ::testing::TestWithParam<E::formula> {};

// The variables in the table are of kind Normal. A Ghost one would come back Normal and no longer
// equal g, so such a case belongs in a test of its own.
TEST_P(NumExpressionRoundTrip, GeneralToIntegerToGeneral) {
  const E::formula& g = GetParam();
  // Converts once just to assert that nothing is thrown, so that a case the conversion refuses is
  // reported at this line.
  ASSERT_NO_THROW(N::formula_to_int_formula(g));
  N::int_formula f = N::formula_to_int_formula(g);
  EXPECT_EQ(N::int_formula_to_formula(f), g);
  // Checks the other direction from the integer formula, so a loss on the way out would show even
  // if both sides printed the same.
  EXPECT_EQ(N::formula_to_int_formula(N::int_formula_to_formula(f)), f);
}

E::arrays garr(const std::string& id, E::sort s = E::sort::Int) {
  return E::arrays{E::VarArray{gvar(id, s)}};
}
E::arrays gup(E::arrays a, E::tid t, E::term v) {
  // The general update stores an expression, which may be a term or a formula, hence the wrapping.
  // Formulas in that place are refused by the conversion, as a later test shows.
  return E::arrays{E::ArrayUp{a, t, E::expr{E::Term{v}}}};
}

// Covers arithmetic, the connectives, thread order, pc atoms, and equalities of integers, sets,
// threads and arrays. One case negates an equality of threads: it has to come back as a negated
// equality and not as the inequality, although the two mean the same. Likewise the constant -3 has
// to stay a constant and not become a negation of 3.
INSTANTIATE_TEST_SUITE_P(
    Table, NumExpressionRoundTrip,
    ::testing::Values(
        E::less_form(gint("x"), E::integer{E::IntAdd{gint("y"), gnum(1)}}),
        E::formula{E::Not{E::greatereq_form(
            E::integer{E::IntNeg{E::integer{E::IntMul{gnum(2), gint("x")}}}},
            E::integer{E::IntDiv{E::integer{E::IntSub{gint("y"), gnum(-3)}}, gnum(2)}})}},
        E::formula{E::Or{E::greater_form(gint("x"), gnum(0)), E::lesseq_form(gint("x"), gnum(9))}},
        E::formula{E::Implies{E::eq_int(gint("x"), gint("y")),
                              E::formula{E::Iff{E::formula{E::True{}}, E::formula{E::False{}}}}}},
        E::eq_tid(th("k"), th("j")),
        E::formula{E::Literal{E::literal{E::NegAtom{E::atom{
            E::Eq{E::eq{E::term{E::TidT{th("k")}}, E::term{E::TidT{E::tid{E::NoThid{}}}}}}}}}}},
        E::ineq_tid(th("k"), th("j")),
        E::eq_setint(gset("s"), E::setint{E::UnionInt{E::setint{E::SinglInt{gint("x")}},
                                                      E::setint{E::EmptySetInt{}}}}),
        gatom(E::atom{E::InEq{
            E::diseq{E::term{E::SetIntT{E::setint{E::IntrInt{gset("s"), gset("r")}}}},
                     E::term{E::SetIntT{E::setint{E::SetDiffInt{gset("s"), gset("r")}}}}}}}),
        E::eq_array(garr("a"), gup(garr("b"), th("k"), gterm_int(gint("x")))),
        gatom(E::atom{E::InEq{E::diseq{E::term{E::ArrayT{garr("a", E::sort::SetInt)}},
                                       E::term{E::ArrayT{gup(garr("a", E::sort::SetInt), th("k"),
                                                             E::term{E::SetIntT{gset("s")}})}}}}}),
        E::less_form(E::integer{E::IntSetMin{gset("s")}}, E::integer{E::IntSetMax{gset("s")}}),
        E::less_form(E::integer{E::IntArrayRd{garr("a"), th("k")}}, gint("x")),
        gatom(E::atom{E::LessTid{th("k"), th("j")}}),
        gand(E::pc_form(3, th("k"), false), E::pc_form(2, std::nullopt, true)),
        E::pcupd_form(4, th("k")), gatom(E::atom{E::PCRange{1, 3, th("k"), true}}),
        E::less_form(E::integer{E::VarInt{
                         gvar("l", E::sort::Int, E::kind::Normal, th("k"), std::string("main"))}},
                     E::integer{E::VarInt{E::variable{"t", E::sort::Int, true, E::build_num_tid(2),
                                                      std::string(""), E::kind::Normal}}})));

TEST(NumExpressionConv, GeneralEqualityBecomesIntegerEquality) {
  N::int_formula f = N::formula_to_int_formula(E::eq_int(gint("x"), gint("y")));
  // General equality is one kind of atom for terms of any sort. The conversion chooses by the
  // terms: Eq for integers, TidEq for threads and FunEq for arrays.
  EXPECT_EQ(f, lit(eq(it(var("x")), it(var("y")))));
  EXPECT_EQ(N::formula_to_int_formula(E::eq_tid(th("k"), th("j"))),
            lit(N::int_atom{N::TidEq{th("k"), th("j")}}));
  EXPECT_EQ(N::formula_to_int_formula(E::eq_array(garr("a"), garr("b"))),
            lit(N::int_atom{N::FunEq{fvar("a"), fvar("b")}}));
}

TEST(NumExpressionConv, GhostVariablesComeBackNormal) {
  E::formula g =
      E::less_form(E::integer{E::VarInt{gvar("x", E::sort::Int, E::kind::Ghost)}}, gnum(1));
  E::formula back = N::int_formula_to_formula(N::formula_to_int_formula(g));
  EXPECT_EQ(back, E::less_form(gint("x"), gnum(1)));
  // The two differ in the variable's kind alone, so comparing general formulas takes the kind into
  // account.
  EXPECT_NE(back, g);
}

// Runs the function and returns the argument of the exception, or a fixed text when nothing was
// thrown. It catches Ex and lets unrelated types pass, which then fail the test, so comparing the
// result checks the exception's type together with its text.
template <class Ex>
std::string error_text(const std::function<void()>& run) {
  try {
    run();
  } catch (const Ex& e) {
    return e.arg();
  }
  return "<no error>";
}

TEST(NumExpressionConv, RejectsWhatHasNoIntegerCounterpart) {
  // Turns a conversion into a function that error_text can run. The formula is copied into it, so
  // the function does not depend on how long the argument lives.
  auto conv = [](const E::formula& g) { return [g] { N::formula_to_int_formula(g); }; };
  E::term vx{E::VarT{gvar("x", E::sort::Unknown)}};
  E::term vy{E::VarT{gvar("y", E::sort::Unknown)}};
  // The exception names the whole atom and not the term inside it that could not be converted.
  EXPECT_EQ(error_text<N::NotAnIntExpression>(conv(E::eq_term(vx, vy))), "x = y");
  EXPECT_EQ(error_text<N::NotAnIntExpression>(
                conv(gatom(E::atom{E::InEq{E::diseq{vx, gterm_int(gint("y"))}}}))),
            "x != y");
  // Membership exists on both sides, yet this direction refuses it, and the subset atom below as
  // well. Integer formulas that hold them can be turned into general ones but not back.
  EXPECT_EQ(error_text<N::NotAnIntExpression>(conv(E::inint_form(gint("x"), gset("s")))),
            "x inInt s");
  EXPECT_EQ(error_text<N::NotAnIntExpression>(conv(E::subsetint_form(gset("s"), gset("r")))),
            "s subseteqInt r");
  E::elem e1{E::VarElem{gvar("e", E::sort::Elem)}};
  E::atom less_elem{E::LessElem{e1, e1}};
  // is_int_atom says yes to an atom that the conversion refuses, so its answer is no promise that
  // formula_to_int_formula will succeed.
  EXPECT_TRUE(N::is_int_atom(less_elem));
  EXPECT_EQ(error_text<N::NotAnIntExpression>(conv(gatom(less_elem))), "e < e");
  // A mixed equality of an integer and an integer set.
  EXPECT_EQ(error_text<N::NotAnIntExpression>(
                conv(E::eq_term(gterm_int(gint("x")), E::term{E::SetIntT{gset("s")}}))),
            "x = s");
  EXPECT_EQ(error_text<N::NotAnIntExpression>(conv(E::boolvar(gvar("b", E::sort::Bool)))), "b");
  // A variable of sort bool inside an integer term.
  EXPECT_EQ(error_text<N::NotIntSort>(
                conv(E::less_form(E::integer{E::VarInt{gvar("b", E::sort::Bool)}}, gnum(0)))),
            "bool");
  // The first construct met, from the left.
  EXPECT_EQ(error_text<N::NotAnIntExpression>(
                conv(gand(E::eq_term(vx, vx), E::inint_form(gint("x"), gset("s"))))),
            "x = x");
  // An array read of an integer set; an array update storing a formula.
  E::setint read{E::SetIntArrayRd{garr("a", E::sort::SetInt), th("k")}};
  // A read that gives an integer converts, but one that gives a set of integers has no
  // counterpart.
  EXPECT_EQ(error_text<N::NotAnIntExpression>([&] { N::set_to_int_set(read); }), "a(k)");
  E::arrays bad{E::ArrayUp{garr("a"), th("k"), E::expr{E::Formula{E::formula{E::True{}}}}}};
  EXPECT_EQ(error_text<N::NotAnIntExpression>([&] { N::array_to_funterm(bad); }), "a{k<-true}");
  // The stored value has to be an integer or a set of integers; a thread is refused just as the
  // formula above is.
  EXPECT_EQ(error_text<N::NotAnIntExpression>(
                [&] { N::array_to_funterm(gup(garr("a"), th("k"), E::term{E::TidT{th("j")}})); }),
            "a{k<-j}");
  EXPECT_EQ(error_text<N::NotAnIntExpression>([&] { N::term_to_int_integer(vx); }), "x");
  EXPECT_EQ(N::term_to_int_integer(gterm_int(gnum(4))), num(4));
}

TEST(NumExpressionConv, StoredValueIsConvertedBeforeTheInnerArray) {
  // Both the inner array and the stored value are wrong: the value is reported.
  E::arrays inner{E::VarArray{gvar("a", E::sort::Bool)}};
  // The value has sort mem and the array sort bool, so the text of the exception tells which of
  // them was converted first.
  E::arrays a = gup(inner, th("k"), gterm_int(E::integer{E::VarInt{gvar("v", E::sort::Mem)}}));
  EXPECT_EQ(error_text<N::NotIntSort>([&] { N::array_to_funterm(a); }), "mem");
}

TEST(NumExpressionConv, IntegerOnlyAtomsConvertToGeneralAtoms) {
  // These two atoms cannot be cases of the round-trip table, since the general forms are refused
  // on the way in; this checks the one direction that works.
  EXPECT_EQ(N::int_atom_to_atom(N::int_atom{N::InInt{var("x"), sv("s")}}),
            (E::atom{E::InInt{gint("x"), gset("s")}}));
  EXPECT_EQ(N::int_atom_to_atom(N::int_atom{N::SubsetEqInt{sv("s"), sv("r")}}),
            (E::atom{E::SubsetEqInt{gset("s"), gset("r")}}));
  EXPECT_EQ(N::int_integer_to_term(var("x")), gterm_int(gint("x")));
  EXPECT_EQ(N::funterm_to_array(fup(fvar("a"), th("k"), st(sv("s")))),
            gup(garr("a"), th("k"), E::term{E::SetIntT{gset("s")}}));
}

TEST(NumExpressionConv, MixedEqualityIsMalformed) {
  N::int_atom mixed = eq(it(var("x")), st(sv("s")));
  // Nothing prevents building an equality between an integer and a set. It comes to light when the
  // atom is converted, and the exception carries the atom's text.
  EXPECT_EQ(error_text<N::MalformedExpression>([&] { N::int_atom_to_atom(mixed); }), "x = s");
  N::int_atom mixed2 = ineq(st(sv("s")), it(add(var("x"), num(1))));
  EXPECT_EQ(error_text<N::MalformedExpression>([&] { N::int_atom_to_atom(mixed2); }), "s != x + 1");
}

TEST(NumExpressionConv, IntegerTests) {
  E::term ti{E::TidT{th("k")}};
  E::term si{E::SetIntT{gset("s")}};
  EXPECT_TRUE(N::is_int_integer(gterm_int(gnum(1))));
  EXPECT_FALSE(N::is_int_integer(si));
  EXPECT_TRUE(N::is_int_atom(E::atom{E::Eq{E::eq{ti, ti}}}));
  EXPECT_FALSE(N::is_int_atom(E::atom{E::Eq{E::eq{si, si}}}));  // although it converts
  // The thread passes when compared with a thread, but not against an integer: both sides have to
  // be of one sort.
  EXPECT_FALSE(N::is_int_atom(E::atom{E::InEq{E::diseq{ti, gterm_int(gnum(1))}}}));
  EXPECT_FALSE(N::is_int_atom(E::atom{E::InInt{gint("x"), gset("s")}}));
  EXPECT_TRUE(N::is_int_atom(E::atom{E::PCUpdate{1, th("k")}}));
  EXPECT_TRUE(N::is_int_literal(E::literal{E::NegAtom{E::atom{E::LessTid{th("k"), th("j")}}}}));
  E::formula ok = E::formula{E::Implies{E::less_form(gint("x"), gnum(1)), E::formula{E::False{}}}};
  EXPECT_TRUE(N::is_int_formula(ok));
  // The implication passes alone; joined with one equality of sets the conjunction fails, as both
  // sides have to pass.
  EXPECT_FALSE(N::is_int_formula(gand(ok, E::eq_setint(gset("s"), gset("s")))));
  EXPECT_TRUE(N::is_int_expression(E::expr{E::Term{gterm_int(gint("x"))}}));
  EXPECT_FALSE(N::is_int_expression(E::expr{E::Term{si}}));
  EXPECT_TRUE(N::is_int_expression(E::expr{E::Formula{ok}}));
}

// ---------------------------------------------------------------------------
// Conjunctions of literals

const N::int_literal p = pos(x_lt_y);
// A negative literal, so the tests can show that it counts as a single conjunct just like p and r.
const N::int_literal q = negl(y_gt_0);
const N::int_literal r = pos(eq(it(var("z")), it(num(2))));

TEST(NumExpressionConj, IsConjunctive) {
  EXPECT_TRUE(N::is_conjunctive(f_true()));
  EXPECT_TRUE(N::is_conjunctive(f_false()));
  // False is accepted as a conjunct, also deep inside; splitting turns it into a literal of its
  // own.
  EXPECT_TRUE(N::is_conjunctive(f_and(lit(p), f_and(f_false(), lit(q)))));
  EXPECT_FALSE(N::is_conjunctive(f_and(lit(p), f_or(lit(p), lit(q)))));
  // Refused even around a single literal: the negation has to be part of the literal, as it is in
  // q.
  EXPECT_FALSE(N::is_conjunctive(f_not(lit(p))));
  EXPECT_FALSE(N::is_conjunctive(f_implies(lit(p), lit(q))));
  EXPECT_FALSE(N::is_conjunctive(f_iff(lit(p), lit(q))));
}

TEST(NumExpressionConj, LiteralsOfTheSpine) {
  using Ls = std::vector<N::int_literal>;
  // True is the empty conjunction. It gives no literals, and among other conjuncts it disappears,
  // as in the two nested cases below.
  EXPECT_EQ(N::formula_to_conj_literals(f_true()), Ls{});
  EXPECT_EQ(N::formula_to_conj_literals(lit(q)), Ls{q});
  EXPECT_EQ(N::formula_to_conj_literals(f_and(f_true(), f_and(lit(p), lit(q)))), (Ls{p, q}));
  // The nesting on both sides is flattened and the literals keep their order from left to right.
  EXPECT_EQ(N::formula_to_conj_literals(f_and(f_and(lit(p), lit(q)), f_and(f_true(), lit(r)))),
            (Ls{p, q, r}));
}

TEST(NumExpressionConj, FalseGivesAConjunctionThatDenotesFalse) {
  using Ls = std::vector<N::int_literal>;
  // Captured to show that this path prints nothing; the error line belongs to formulas that are
  // not conjunctive.
  testing::internal::CaptureStdout();
  Ls ls = N::formula_to_conj_literals(f_false());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // An ASSERT, because the lines below read ls[0].
  ASSERT_EQ(ls, Ls{N::false_literal()});
  // 1 <= 0: a linear literal without variables, which every reader and
  // printer of invariants accepts, and which is false.
  EXPECT_EQ(N::int_literal_to_string(ls[0]), "1 <= 0");
  EXPECT_TRUE(N::literal_is_linear(ls[0]));
  EXPECT_TRUE(N::all_varid_literal(ls[0]).empty());
  // Rebuilt, converted to a general formula and back, it stays the same.
  N::int_formula rebuilt = N::list_literals_to_formula(ls);
  // The rebuilt formula is the literal 1 <= 0 and not the False node, so after a split a
  // comparison with f_false() no longer recognises it.
  EXPECT_EQ(rebuilt, lit(N::false_literal()));
  EXPECT_EQ(N::formula_to_int_formula(N::int_formula_to_formula(rebuilt)), rebuilt);
  EXPECT_EQ(E::formula_to_str(N::int_formula_to_formula(rebuilt)), "1 <= 0");
  // False among other conjuncts keeps its place.
  EXPECT_EQ(N::formula_to_conj_literals(f_and(lit(p), f_and(f_false(), lit(q)))),
            (Ls{p, N::false_literal(), q}));
  // The general false of an invariant converts and splits without error.
  EXPECT_EQ(N::formula_to_conj_literals(N::formula_to_int_formula(E::formula{E::False{}})),
            Ls{N::false_literal()});
}

TEST(NumExpressionConj, NotConjunctivePrintsAndRaises) {
  N::int_formula f = f_and(lit(p), f_or(lit(q), lit(r)));
  testing::internal::CaptureStdout();
  try {
    N::formula_to_conj_literals(f);
    ADD_FAILURE() << "no error";
  } catch (const N::NotConjunctiveExpr& e) {
    // The exception carries the formula that was passed in, not just the disjunction inside it
    // that stopped the split.
    EXPECT_EQ(e.f(), f);
  }
  // The printed text has a blank after ~, which int_formula_to_string does not write, and nothing
  // marks that the disjunction is nested in the conjunction.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: x < y /\\ ~ y > 0 \\/ z = 2\n");
  for (const N::int_formula& g :
       {f_not(lit(p)), f_implies(lit(p), lit(q)), f_iff(lit(p), lit(q))}) {
    // Each formula needs a capture of its own, since fetching the captured text ends the capture.
    testing::internal::CaptureStdout();
    EXPECT_THROW(N::formula_to_conj_literals(g), N::NotConjunctiveExpr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: "), std::string::npos);
  }
}

TEST(NumExpressionConj, MessageOfMixedEqualityRaisesMalformedAndPrintsNothing) {
  N::int_formula f = f_or(lit(eq(it(var("x")), st(sv("s")))), lit(p));
  testing::internal::CaptureStdout();
  // The disjunction alone would raise NotConjunctiveExpr. The equality x = s cannot become a
  // general atom, so MalformedExpression is raised instead, before the error line is printed. A
  // caller that catches just the first type will miss this case.
  EXPECT_THROW(N::formula_to_conj_literals(f), N::MalformedExpression);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(NumExpressionConj, BuildingConjunctions) {
  // No literals give true, the neutral element of a conjunction, so the result is a valid formula
  // for any list.
  EXPECT_EQ(N::list_literals_to_formula({}), f_true());
  EXPECT_EQ(N::list_literals_to_formula({p}), lit(p));
  // The conjunction leans to the left: three literals give (p and q) and r. Comparing formulas
  // looks at this nesting, so another grouping would not be equal.
  EXPECT_EQ(N::list_literals_to_formula({p, q, r}), f_and(f_and(lit(p), lit(q)), lit(r)));
  EXPECT_EQ(N::conj_literals_to_formula(N::conjunctive_formula{N::TrueConj{}}), f_true());
  EXPECT_EQ(N::conj_literals_to_formula(N::conjunctive_formula{N::FalseConj{}}), f_false());
  // An empty Conj means true as well, so TrueConj and an empty Conj cannot be told apart after
  // this step.
  EXPECT_EQ(N::conj_literals_to_formula(N::conjunctive_formula{N::Conj{}}), f_true());
  EXPECT_EQ(N::conj_literals_to_formula(N::conjunctive_formula{N::Conj{{p}}}), lit(p));
  EXPECT_EQ(N::conj_literals_to_formula(N::conjunctive_formula{N::Conj{{p, q}}}),
            f_and(lit(p), lit(q)));
}

TEST(NumExpressionConj, SplitAndRebuildRoundTrip) {
  // p stands in the list twice to show that splitting and rebuilding keep duplicates and order.
  std::vector<N::int_literal> ls{p, q, r, p};
  EXPECT_EQ(N::formula_to_conj_literals(N::list_literals_to_formula(ls)), ls);
  N::conjunctive_formula fc{N::FalseConj{}};
  // FalseConj does not come back as itself: it becomes the False node, and splitting that gives
  // the literal 1 <= 0.
  EXPECT_EQ(N::formula_to_conj_literals(N::conj_literals_to_formula(fc)),
            std::vector<N::int_literal>{N::false_literal()});
}

TEST(NumExpressionConj, LongConjunctionsSplitWithoutTrouble) {
  std::vector<N::int_literal> ls;
  // 5000 literals give 4999 conjunctions nested to the left, so building, splitting and collecting
  // variables all have to cope with that depth.
  for (int k = 0; k < 5000; ++k) ls.push_back(pos(less(var("x"), num(k))));
  N::int_formula f = N::list_literals_to_formula(ls);
  EXPECT_EQ(N::formula_to_conj_literals(f).size(), ls.size());
  // x occurs in all 5000 literals and is reported once.
  EXPECT_EQ(N::all_varid(f), Names{"x"});
}

}  // namespace
