/*
 * Checks the bound that SmpNum::cut_off computes for a formula over integers and sets of integers.
 * Small builders wrap variables, terms and atoms into formulas, and a table of named cases feeds
 * them to one parameterized test. The expected values follow one pattern: start at 1 and add 1 for
 * each counted construct met in the walk. A last test calls the function repeatedly to show that
 * no count carries over between calls.
 */
#include "smp/smp_num.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace E = Expression;
namespace N = NumExpression;

// The sort defaults to Int, so set and array variables must pass theirs explicitly; the array
// cases below depend on it.
N::int_variable iv(const std::string& id, N::int_sort s = N::int_sort::Int) {
  return N::build_var(id, s, false, std::nullopt, std::nullopt);
}
N::int_integer x() {
  return N::int_integer{N::VarInt{iv("x")}};
}
N::int_integer num(int n) {
  return N::int_integer{N::IntVal{n}};
}
N::int_set s(const std::string& id = "S") {
  return N::int_set{N::VarSetInt{iv(id, N::int_sort::SetInt)}};
}
// Each use of this or smax in a walked position adds 1 to the expected bound.
N::int_integer smin(N::int_set v = s()) {
  return N::int_integer{N::IntSetMin{v}};
}
N::int_integer smax(N::int_set v = s()) {
  return N::int_integer{N::IntSetMax{v}};
}
N::int_term it(N::int_integer i) {
  return N::int_term{N::IntT{i}};
}
N::int_term st(N::int_set v) {
  return N::int_term{N::SetIntT{v}};
}
// The sort given here decides whether a disequality between array variables counts: SetInt on the
// left side adds 1, Int does not.
N::funterm fvar(const std::string& id, N::int_sort so) {
  return N::funterm{N::VarArray{iv(id, so)}};
}
N::int_formula lit(N::int_atom a) {
  return N::int_formula{N::Literal{N::int_literal{N::Atom{a}}}};
}
// Negation sits inside the literal here, which is a different path from wrapping a formula in Not;
// the table exercises both.
N::int_formula neglit(N::int_atom a) {
  return N::int_formula{N::Literal{N::int_literal{N::NegAtom{a}}}};
}
N::int_formula f_and(N::int_formula a, N::int_formula b) {
  return N::int_formula{N::And{a, b}};
}

struct CutCase {
  // Becomes the test's name suffix, so it must be unique in the table and use just letters, digits
  // and underscores, as GoogleTest requires.
  const char* name;
  N::int_formula f;
  int expected;
};

class SmpNumCutOff : public ::testing::TestWithParam<CutCase> {};

TEST_P(SmpNumCutOff, Count) {
  EXPECT_EQ(SmpNum::cut_off(GetParam().f), GetParam().expected);
}

const E::tid k = E::build_var_tid("k");
// Shared by the plain, negated and mixed cases; it adds 1 under either polarity.
const N::int_atom subset{N::SubsetEqInt{s("A"), s("B")}};

// Min and max count inside comparisons and nested arithmetic: min_inside_arithmetic has one max
// and two mins, so 1 + 3 = 4. They do not count inside an equality or disequality of terms, where
// a disequality between sets adds 1 by itself. Membership walks its integer but not its set,
// giving 2 rather than 3. For an array update the stored value decides, not the array's sort, so a
// set written into an Int array still adds 1. every_connective sums a min, a subset, a max and a
// negated subset: 1 + 4 = 5.
INSTANTIATE_TEST_SUITE_P(
    Table, SmpNumCutOff,
    ::testing::Values(
        CutCase{"true", N::int_formula{N::True{}}, 1},
        CutCase{"false", N::int_formula{N::False{}}, 1},
        CutCase{"no_set_constructs", lit(N::int_atom{N::Less{x(), num(3)}}), 1},
        CutCase{"min_less_x", lit(N::int_atom{N::Less{smin(), x()}}), 2},
        CutCase{"min_and_max", lit(N::int_atom{N::GreaterEq{smin(), smax()}}), 3},
        CutCase{"min_inside_arithmetic",
                lit(N::int_atom{N::LessEq{
                    N::int_integer{N::IntNeg{N::int_integer{N::IntMul{
                        num(2), N::int_integer{N::IntDiv{
                                    smax(), N::int_integer{N::IntSub{smin(), x()}}}}}}}},
                    N::int_integer{N::IntAdd{x(), smin()}}}}),
                4},
        // The set under a minimum is not walked.
        CutCase{"nested_min",
                lit(N::int_atom{N::Greater{smin(N::int_set{N::SinglInt{smax()}}), x()}}), 2},
        CutCase{"set_disequality", lit(N::int_atom{N::InEq{st(s("A")), st(s("B"))}}), 2},
        CutCase{"integer_disequality", lit(N::int_atom{N::InEq{it(x()), it(num(1))}}), 1},
        CutCase{"set_equality", lit(N::int_atom{N::Eq{st(s("A")), st(s("B"))}}), 1},
        CutCase{"equality_with_min", lit(N::int_atom{N::Eq{it(smin()), it(x())}}), 1},
        CutCase{"disequality_with_min", lit(N::int_atom{N::InEq{it(smin()), it(x())}}), 1},
        CutCase{"subset", lit(subset), 2}, CutCase{"negated_subset", neglit(subset), 2},
        CutCase{"membership_walks_its_integer",
                lit(N::int_atom{N::InInt{smax(), N::int_set{N::SinglInt{smin()}}}}), 2},
        CutCase{"set_array_variable_disequality",
                lit(N::int_atom{
                    N::FunInEq{fvar("a", N::int_sort::SetInt), fvar("b", N::int_sort::SetInt)}}),
                2},
        CutCase{"int_array_variable_disequality",
                lit(N::int_atom{
                    N::FunInEq{fvar("a", N::int_sort::Int), fvar("b", N::int_sort::SetInt)}}),
                1},
        CutCase{"set_array_update_disequality",
                lit(N::int_atom{
                    N::FunInEq{N::funterm{N::ArrayUp{fvar("a", N::int_sort::Int), k, st(s())}},
                               fvar("b", N::int_sort::Int)}}),
                2},
        CutCase{"int_array_update_disequality",
                lit(N::int_atom{
                    N::FunInEq{N::funterm{N::ArrayUp{fvar("a", N::int_sort::SetInt), k, it(x())}},
                               fvar("b", N::int_sort::SetInt)}}),
                1},
        CutCase{"set_array_equality",
                lit(N::int_atom{
                    N::FunEq{fvar("a", N::int_sort::SetInt), fvar("b", N::int_sort::SetInt)}}),
                1},
        CutCase{"pc_and_threads",
                f_and(lit(N::int_atom{N::PC{1, k, false}}),
                      f_and(lit(N::int_atom{N::TidInEq{k, k}}),
                            lit(N::int_atom{N::PCRange{1, 2, k, true}}))),
                1},
        CutCase{"every_connective",
                N::int_formula{N::Or{
                    N::int_formula{N::Not{lit(N::int_atom{N::Less{smin(), x()}})}},
                    N::int_formula{N::Implies{
                        lit(subset), N::int_formula{N::Iff{
                                         lit(N::int_atom{N::Greater{smax(), x()}}),
                                         f_and(N::int_formula{N::True{}}, neglit(subset))}}}}}},
                5},
        CutCase{
            "repeated_constructs_count_again",
            f_and(lit(N::int_atom{N::Less{smin(), x()}}), lit(N::int_atom{N::Less{smin(), x()}})),
            3}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// Guards against a running count that survives a call. The formula has one min and one max, so
// each call must give 1 + 2 = 3; a leftover count would make the second result larger.
TEST(SmpNumCutOffState, CountStartsAgainAtEveryCall) {
  N::int_formula f = lit(N::int_atom{N::Less{smin(), smax()}});
  EXPECT_EQ(SmpNum::cut_off(f), 3);
  EXPECT_EQ(SmpNum::cut_off(f), 3);
  // A formula with nothing to count must return to the base value 1 even straight after calls that
  // counted two constructs.
  EXPECT_EQ(SmpNum::cut_off(N::int_formula{N::True{}}), 1);
}

}  // namespace
