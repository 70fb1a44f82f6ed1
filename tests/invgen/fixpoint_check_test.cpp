// The check that an invariant table is closed under every step of the whole
// problem: the analyzers' own tables pass, and a table made too strong at
// one location is caught by the step that leaves it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula/interface.hpp"
#include "invgen/fixpoint_check.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trs_connect.hpp"
#include "program_text.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/reset_state.hpp"
#include "test_env.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

// x takes a's value, and a becomes 1 only after x was set: x = 0 holds on
// the first pass of the loop and not on the second.
const char* const kLoop = R"(global int x := 0
procedure main
  int a := 0
begin
  while true do
    x := a;
    a := 1;
  endwhile
end
)";

// Every thread writes its own identity to t.
const char* const kIdentity = R"(global tid t
int x := 0
procedure main
begin
  t := me;
  if t = me then
    x := x + 1;
  endif
  skip;
end
)";

E::integer var(const std::string& id, E::sort s) {
  return E::integer{
      E::VarInt{E::build_var(id, s, false, std::nullopt, std::nullopt, E::kind::Normal)}};
}

E::formula lit(E::atom a) {
  return E::formula{E::Literal{E::literal{E::Atom{std::move(a)}}}};
}

// The solver's form names every variable plainly wherever it stands: a
// next-state variable and a global given to a thread, also inside a
// membership and an array read (the array index keeps its thread); a thread
// comparison becomes an integer one.
TEST(SolverForm, EveryVariableIsPlain) {
  const auto v = [](const char* id, E::sort s, bool primed, std::optional<E::tid> th) {
    return E::build_var(id, s, primed, std::move(th), std::nullopt, E::kind::Normal);
  };
  const E::variable k = v("k", E::sort::Thid, false, std::nullopt);
  const E::variable l = v("l", E::sort::Thid, false, std::nullopt);
  const E::tid tk{E::VarTh{k}};
  const auto form = [&](const E::variable& x1, const E::variable& xk, const E::variable& a1,
                        const E::variable& s1, const E::term& left, const E::term& right) {
    return E::formula{
        E::And{lit(E::atom{E::LessEq{E::integer{E::VarInt{x1}}, E::integer{E::VarInt{xk}}}}),
               E::formula{E::And{
                   lit(E::atom{E::InInt{E::integer{E::IntArrayRd{E::arrays{E::VarArray{a1}}, tk}},
                                        E::setint{E::VarSetInt{s1}}}}),
                   lit(E::atom{E::Eq{E::eq{left, right}}})}}}};
  };
  const E::formula f =
      form(v("x", E::sort::Int, true, std::nullopt), v("x", E::sort::Int, false, tk),
           v("a", E::sort::Array, true, std::nullopt), v("s", E::sort::SetInt, true, std::nullopt),
           E::term{E::TidT{tk}}, E::term{E::TidT{E::tid{E::VarTh{l}}}});
  const E::formula plain = form(
      v("x'", E::sort::Int, false, std::nullopt), v("x__k", E::sort::Int, false, std::nullopt),
      v("a'", E::sort::Array, false, std::nullopt), v("s'", E::sort::SetInt, false, std::nullopt),
      E::term{E::IntT{E::integer{E::VarInt{k}}}}, E::term{E::IntT{E::integer{E::VarInt{l}}}});
  EXPECT_EQ(N::solver_form(f), plain) << E::formula_to_str(N::solver_form(f));
}

struct Case {
  const char* name;
  const char* program;
  N::abs_int_mode mode;
  // The location made stronger (0: none), with what.
  int at;
  enum { none, x_zero, t_is_me, nothing } strengthen;
  const char* failure;  // part of the expected failure text; "" when closed
  // The table is checked against the problem built without selfloops (they
  // only shape the iteration: the other threads move all the same).
  bool without_selfloops = false;
};

class FixpointCheck : public testing::TestWithParam<Case> {};

TEST_P(FixpointCheck, FindsTheStepThatLeavesTheTable) {
  const Case& c = GetParam();
  TrsConnect::settings().tool_dir = vorn_test::bin_dir();
  N::iter_state().widening_after = c.mode == N::abs_int_mode::Lazy ? 3 : 0;
  System::system s = invgen_test::program(c.program);
  N::num_problem p = N::new_num_problem("p", true, s, {E::build_var_tid("i1")}, false, std::nullopt,
                                        false, c.mode);
  testing::internal::CaptureStdout();
  N::inv_table invs = N::iterate(p, N::abs_domain::PolyDom);
  testing::internal::GetCapturedStdout();
  N::iter_state().widening_after = 0;

  N::inv_table t;
  for (const auto& [l, f] : invs.entries()) {
    E::formula g = f;
    if (l == N::location{c.at}) {
      if (c.strengthen == Case::x_zero)
        g = E::conj_list({f, E::eq_int(var("x", E::sort::Int), E::integer{E::IntVal{0}})});
      else if (c.strengthen == Case::t_is_me)
        g = E::conj_list(
            {f, E::eq_int(var("t", E::sort::Thid), E::integer{E::VarInt{System::me_var}})});
      else if (c.strengthen == Case::nothing)
        g = E::formula{E::False{}};
    }
    t.add(l, g);
  }
  // The runs go on side by side; one at a time they must give the same
  // report, to the count.
  SolverRun::testing::set_parallel_runs(8);
  const N::num_problem checked = c.without_selfloops
                                     ? N::new_num_problem("p", false, s, {E::build_var_tid("i1")},
                                                          false, std::nullopt, false, c.mode)
                                     : p;
  N::fixpoint_report r = N::check_fixpoint(checked, t);
  SolverRun::testing::set_parallel_runs(1);
  const N::fixpoint_report one = N::check_fixpoint(checked, t);
  vorn_test::reset_all_state();
  EXPECT_EQ(one.closed, r.closed);
  EXPECT_EQ(one.failure, r.failure);
  EXPECT_EQ(one.steps, r.steps);
  EXPECT_EQ(one.solver_runs, r.solver_runs);
  EXPECT_GT(r.steps, 0);
  EXPECT_GT(r.solver_runs, 0);
  if (std::string(c.failure).empty()) {
    EXPECT_TRUE(r.closed) << r.failure;
  } else {
    EXPECT_FALSE(r.closed);
    EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FixpointCheck,
    testing::Values(
        Case{"eager_closed", kLoop, N::abs_int_mode::Eager, 0, Case::none, ""},
        Case{"lazy_closed", kLoop, N::abs_int_mode::Lazy, 0, Case::none, ""},
        Case{"loop_not_closed", kLoop, N::abs_int_mode::Eager, 2, Case::x_zero,
             "the transition tran_f1_t2_v0 leaves the invariant of loc_2"},
        Case{"no_initial_state", kLoop, N::abs_int_mode::Eager, 1, Case::nothing,
             "the initial condition is not within the invariant of loc_1"},
        Case{"identity_lazy_closed", kIdentity, N::abs_int_mode::Lazy, 0, Case::none, ""},
        Case{"identity_eager_closed", kIdentity, N::abs_int_mode::Eager, 0, Case::none, ""},
        // The composed thread's own step keeps t = me; another thread's
        // t := me writes its own identity.
        Case{"identity_lazy_other_thread", kIdentity, N::abs_int_mode::Lazy, 2, Case::t_is_me,
             "the selfloop"},
        Case{"identity_eager_other_thread", kIdentity, N::abs_int_mode::Eager, 2, Case::t_is_me,
             "of another thread leaves the invariant of loc_2"},
        // Without selfloops in the problem the other threads' steps are
        // checked all the same, in every mode.
        Case{"lazy_closed_without_selfloops", kLoop, N::abs_int_mode::Lazy, 0, Case::none, "",
             true},
        Case{"identity_lazy_other_thread_without_selfloops", kIdentity, N::abs_int_mode::Lazy, 2,
             Case::t_is_me, "the selfloop selfloop_l2_f1_t2_v0_sub0", true},
        Case{"identity_eager_other_thread_without_selfloops", kIdentity, N::abs_int_mode::Eager, 2,
             Case::t_is_me, "of another thread leaves the invariant of loc_2", true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A minus sign before a variable, in a program's statements and guards, is
// checked like any other term: the solver's form writes - e as 0 - e.
const char* const kNegation = R"(global int x := 0
procedure main
  int a := 1
  int y := 0
begin
  while true do
    x := y - -a;
    await -a < 0 - y;
  endwhile
end
)";

INSTANTIATE_TEST_SUITE_P(
    Negations, FixpointCheck,
    testing::Values(
        Case{"negation_eager_closed", kNegation, N::abs_int_mode::Eager, 0, Case::none, ""},
        Case{"negation_interf_closed", kNegation, N::abs_int_mode::Interf, 0, Case::none, ""},
        Case{"negation_lazy_closed", kNegation, N::abs_int_mode::Lazy, 0, Case::none, ""},
        Case{"negation_not_closed", kNegation, N::abs_int_mode::Eager, 2, Case::x_zero,
             "the transition tran_f1_t2_v0 leaves the invariant of loc_2"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SolverForm, NegatedTermIsADifference) {
  const E::integer x = var("x", E::sort::Int);
  const E::integer zero{E::IntVal{0}};
  const E::integer three{E::IntVal{3}};
  const auto le = [](E::integer a, E::integer b) {
    return lit(E::atom{E::LessEq{std::move(a), std::move(b)}});
  };
  const auto neg = [](E::integer a) { return E::integer{E::IntNeg{std::move(a)}}; };
  const auto sub = [](E::integer a, E::integer b) {
    return E::integer{E::IntSub{std::move(a), std::move(b)}};
  };
  // - x, - (x - 3) and - - x; a negated number stays as it is.
  EXPECT_EQ(N::solver_form(le(neg(x), three)), le(sub(zero, x), three));
  EXPECT_EQ(N::solver_form(le(x, neg(sub(x, three)))), le(x, sub(zero, sub(x, three))));
  EXPECT_EQ(N::solver_form(le(neg(neg(x)), neg(three))), le(sub(zero, sub(zero, x)), neg(three)));
}

// The first implication not proved is found whether the runs go one at a
// time or side by side, and the runs after it are not counted.
TEST(FirstNotImplied, StopsAtTheFirstImplicationNotProved) {
  const E::integer x = var("x", E::sort::Int);
  auto at_least = [&](int n) {
    return E::formula{
        E::Literal{E::literal{E::Atom{E::atom{E::GreaterEq{x, E::integer{E::IntVal{n}}}}}}}};
  };
  const std::vector<std::pair<E::formula, E::formula>> implications{{at_least(2), at_least(1)},
                                                                    {at_least(3), at_least(0)},
                                                                    {at_least(1), at_least(2)},
                                                                    {at_least(4), at_least(1)},
                                                                    {at_least(0), at_least(5)}};
  const BackendSolvers::backend_view yices = BackendSolvers::defaultNum();
  for (int width : {1, 8}) {
    SolverRun::testing::set_parallel_runs(width);
    yices.reset_calls();
    EXPECT_EQ(N::first_not_implied(implications), 2u) << width;
    EXPECT_EQ(yices.calls_count(), 3) << width;
    yices.reset_calls();
    EXPECT_EQ(N::first_not_implied({implications[0], implications[1], implications[3]}), 3u)
        << width;
    EXPECT_EQ(yices.calls_count(), 3) << width;
  }
  vorn_test::reset_all_state();
}

}  // namespace
