#include "formula/nf_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nfx;

namespace {

std::string str(const E::formula& f) {
  return E::formula_to_str(f);
}

// ---------------------------------------------------------------------------
// Counters

TEST(Counters, Names) {
  EXPECT_EQ(E::new_num_pos_var_id("N", 12), "N12");
  EXPECT_EQ(E::new_num_pos_var_id("N", -1), "N-1");
  EXPECT_EQ(E::new_label_pos_var_id("N", "crit"), "Ncrit");
  EXPECT_EQ(E::integer_to_str(E::new_num_pos_var("N", 3)), "N3");
  EXPECT_EQ(E::integer_to_str(E::new_label_pos_var("M", "crit")), "Mcrit");
}

TEST(Counters, VariablesAreGlobalUnprimedWithoutThread) {
  const E::variable v = std::get<E::VarInt>(E::new_num_pos_var("N", 3).v).v;
  EXPECT_EQ(v,
            E::build_var("N3", E::sort::Int, false, std::nullopt, std::string(), E::kind::Normal));
  EXPECT_TRUE(E::is_global_var(v));
  const E::variable bare = E::countAbs_var(3);
  EXPECT_EQ(bare,
            E::build_var("N3", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal));
  EXPECT_TRUE(E::same_var(v, bare));
  EXPECT_EQ(E::variable_to_str(bare), "N3");
}

// The counter formulas of a program with three positions: 1 -> 2 -> 3, and
// a loop from 3 back to 1 next to a branch that stays at 3.
TEST(Counters, ThreePositionProgram) {
  EXPECT_EQ(str(E::someone_at(1)), "N1 >= 1");
  EXPECT_EQ(str(E::someone_at(2)), "N2 >= 1");
  EXPECT_EQ(str(E::someone_at(3)), "N3 >= 1");
  EXPECT_EQ(E::someone_at(3), E::greatereq_form(E::new_num_pos_var("N", 3), ival(1)));

  EXPECT_EQ(str(E::build_pos_change(1, 2)), "N1' = N1 - 1 /\\ N2' = N2 + 1");
  EXPECT_EQ(str(E::build_pos_change(2, 3)), "N2' = N2 - 1 /\\ N3' = N3 + 1");
  EXPECT_EQ(str(E::build_pos_change(3, 1)), "N3' = N3 - 1 /\\ N1' = N1 + 1");
  EXPECT_EQ(str(E::build_pos_change(3, 3)), "N3' = N3 - 0 /\\ N3' = N3 + 0");

  const E::integer n1 = E::new_num_pos_var("N", 1);
  const E::integer n2 = E::new_num_pos_var("N", 2);
  EXPECT_EQ(E::build_pos_change(1, 2),
            And(E::eq_int(E::prime_int(n1), E::integer{E::IntSub{n1, ival(1)}}),
                E::eq_int(E::prime_int(n2), E::integer{E::IntAdd{n2, ival(1)}})));

  // The guard of one transition: a disjunct of the guard joined to the
  // presence at the statement's position.
  const E::formula guard = E::to_trs(lit(less(ivar("x"), ival(5))));
  std::vector<std::string> guards;
  for (const auto& d : E::dnf(guard))
    guards.push_back(str(E::expr_and_removing_true(E::conj_list(d), E::someone_at(2))));
  EXPECT_EQ(guards, (std::vector<std::string>{"x + 1 <= 5 /\\ N2 >= 1"}));
  EXPECT_EQ(str(E::expr_and_removing_true(T(), E::someone_at(1))), "N1 >= 1");
}

TEST(Counters, Labels) {
  EXPECT_EQ(E::someone_at_labels({}), T());
  EXPECT_EQ(str(E::someone_at_labels({"a"})), "Na >= 1");
  EXPECT_EQ(str(E::someone_at_labels({"a", "crit"})), "Na >= 1 /\\ Ncrit >= 1");

  struct Case {
    std::vector<std::string> from, to;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, {"b", "c"}, "Na' = Na - 1 /\\ Nc' = Nc + 1 /\\ Nb' = Nb"},
      {{}, {}, "true"},
      {{"a"}, {}, "Na' = Na - 1"},
      {{}, {"a", "b"}, "Na' = Na + 1 /\\ Nb' = Nb + 1"},
      {{"b", "a"}, {"a", "b"}, "Nb' = Nb /\\ Na' = Na"},
      {{"x", "a", "y"}, {"z", "a"}, "Nx' = Nx - 1 /\\ Ny' = Ny - 1 /\\ Nz' = Nz + 1 /\\ Na' = Na"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(E::build_label_change(c.from, c.to)), c.text);
}

TEST(Counters, BuildAssign) {
  const E::integer x = ivar("x", std::string("p"), th("k"));
  EXPECT_EQ(str(E::build_assign(x, add(x, ival(1)))), "p::x(k)' = p::x(k) + 1");
  EXPECT_EQ(str(E::build_assign(ivar("y"), ival(0))), "y' = 0");
}

TEST(ExprAndRemovingTrue, Table) {
  const E::formula p = b("p"), q = b("q");
  EXPECT_EQ(E::expr_and_removing_true(T(), T()), T());
  EXPECT_EQ(E::expr_and_removing_true(T(), p), p);
  EXPECT_EQ(E::expr_and_removing_true(p, T()), p);
  EXPECT_EQ(E::expr_and_removing_true(F(), p), And(F(), p));
  EXPECT_EQ(E::expr_and_removing_true(p, q), And(p, q));
}

// ---------------------------------------------------------------------------
// Numeric check and focus lists

TEST(CheckNumeric, AcceptsTidAndInt) {
  for (E::sort s : {E::sort::Thid, E::sort::Int}) {
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(
        E::check_numeric("x", E::var_entry{s, std::nullopt, std::nullopt, E::kind::Normal}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(CheckNumeric, RejectsEveryOtherSort) {
  const std::vector<E::sort> others = {E::sort::Set,     E::sort::Elem,  E::sort::Addr,
                                       E::sort::Cell,    E::sort::SetTh, E::sort::SetInt,
                                       E::sort::SetElem, E::sort::Path,  E::sort::Mem,
                                       E::sort::Bool,    E::sort::Array, E::sort::Unknown};
  for (E::sort s : others) {
    testing::internal::CaptureStderr();
    try {
      E::check_numeric("main::v", E::var_entry{s, std::nullopt, std::nullopt, E::kind::Normal});
      ADD_FAILURE() << "accepted " << E::sort_to_str(s);
    } catch (const E::No_numeric_variable& e) {
      EXPECT_EQ(e.name(), "main::v");
      EXPECT_EQ(e.s(), s);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n**** Non-numeric variable ****\n\nVariables are expected to be numeric, but "
              "variable main::v has sort " +
                  E::sort_to_str(s) + ".\n\n");
  }
}

TEST(GenFocusList, Table) {
  struct Case {
    int n;
    std::vector<int> focus, ignore, out;
  };
  const std::vector<Case> cases = {
      {3, {}, {2}, {0, 1, 3}}, {3, {5, 1, 5}, {}, {1, 5}}, {3, {}, {}, {0, 1, 2, 3}},
      {2, {1}, {1}, {}},       {-1, {}, {}, {}},           {4, {4, 2, 9}, {9, 7}, {2, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(E::gen_focus_list(c.n, c.focus, c.ignore), c.out);
}

}  // namespace
