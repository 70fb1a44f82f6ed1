#include "vcgen/possolver.hpp"
#include "vcgen/tllsolver.hpp"

#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "theories/tll_builders.hpp"
#include "vcgen/general_builders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace BS = BackendSolvers;
namespace E = Expression;
namespace G = general_builders;
namespace L = tll_builders;
namespace P = PosExpression;
namespace T = TllExpression;

// The installed solvers: yices on the search path, Z3 through its wrapper
// under the build's tools folder.
class RealSolvers : public vorn_test::SolverTest {
 protected:
  static const BS::backend_solver& backend(bool use_z3) { return use_z3 ? BS::Z3() : BS::Yices(); }
};

P::expression pos_of(const E::formula& f) {
  return P::keep_locations(f).first;
}

// ---- Positions -------------------------------------------------------------------

TEST_F(RealSolvers, PositionValidityThroughBothSolvers) {
  struct Case {
    const char* what;
    E::formula f;
    int lines;
    bool valid;
  };
  const E::formula p = E::eq_int(G::in("x"), G::iv(1));
  const std::vector<Case> cases = {
      {"one of the only two positions", G::or_(G::pc(1, "k"), G::pc(2, "k")), 2, true},
      {"one of two of three positions", G::or_(G::pc(1, "k"), G::pc(2, "k")), 3, false},
      {"never at two positions", G::neg(G::and_(G::pc(1, "k"), G::pc(2, "k"))), 4, true},
      {"a predicate or its negation", G::or_(p, G::neg(p)), 2, true},
      {"a predicate alone", p, 2, false},
      {"two threads apart", G::imp(G::pc(1, "i"), G::pc(1, "j")), 2, false},
      {"equal threads stand together",
       G::imp(G::and_(E::eq_tid(G::th("i"), G::th("j")), G::pc(1, "i")), G::pc(1, "j")), 3, true},
  };
  for (bool z3 : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (z3 ? " (Z3)" : " (Yices)"));
      const P::expression e = pos_of(c.f);
      const int mine = backend(z3).calls_count(), other = backend(!z3).calls_count();
      EXPECT_EQ(Possolver::is_valid(c.lines, z3, e), c.valid);
      EXPECT_EQ(Possolver::is_sat(c.lines, z3, P::expression{P::Not{e}}), !c.valid);
      EXPECT_EQ(backend(z3).calls_count(), mine + 2);
      EXPECT_EQ(backend(!z3).calls_count(), other);
      EXPECT_EQ(backend(z3).prog_lines(), c.lines);
    }
    EXPECT_FALSE(Possolver::is_sat(3, z3, pos_of(G::and_(G::pc(1, "k"), G::pc(2, "k")))));
    EXPECT_TRUE(Possolver::is_sat(3, z3, pos_of(G::pc(3, "k"))));
  }
}

// The layer decides with the back end it is handed: a registry view works on
// the state of the back end it was cut from, and the SAT solver, which no
// flag names, decides the same positions.
TEST_F(RealSolvers, PositionsThroughAnyBackEndWithAPositionTranslator) {
  const P::expression both = pos_of(G::or_(G::pc(1, "k"), G::pc(2, "k")));
  const BS::backend_view view = BS::defaultPos();
  const int before = BS::Yices().calls_count();
  EXPECT_TRUE(Possolver::is_valid(2, view, both));
  EXPECT_FALSE(Possolver::is_valid(3, view, both));
  EXPECT_EQ(BS::Yices().calls_count(), before + 2);
  EXPECT_EQ(BS::Yices().prog_lines(), 3);
  if (!vorn_test::runnable(vorn_test::bin_dir() + "/tools/minisat"))
    GTEST_SKIP() << "no tools/minisat under " << vorn_test::bin_dir();
  const BS::backend_solver& sat = BS::Minisat();
  sat.reset_calls();
  EXPECT_TRUE(Possolver::is_valid(2, sat, both));
  EXPECT_FALSE(Possolver::is_valid(3, sat, both));
  EXPECT_FALSE(Possolver::is_sat(3, sat, pos_of(G::and_(G::pc(1, "k"), G::pc(2, "k")))));
  EXPECT_EQ(sat.calls_count(), 3);
  EXPECT_EQ(sat.prog_lines(), 3);
}

// ---- Lists and locks: the constant cases need no solver ----------------------------

TEST(TllsolverTest, ConstantConjunctionsStartNoSolver) {
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "Z3" : "Yices");
    const BS::backend_solver& b = z3 ? BS::Z3() : BS::Yices();
    b.set_prog_lines(7);
    b.reset_calls();
    EXPECT_TRUE(Tllsolver::is_sat_conj(3, z3, T::conjunctive_formula{T::TrueConj{}}));
    EXPECT_FALSE(Tllsolver::is_sat_conj(3, z3, T::conjunctive_formula{T::FalseConj{}}));
    EXPECT_EQ(b.prog_lines(), 7);
    EXPECT_EQ(b.calls_count(), 0);
    // The negations' normal forms are made of constants only.
    EXPECT_EQ(Tllsolver::is_valid_dnf_pus_info(3, z3, L::f_true()), std::make_pair(true, 0));
    EXPECT_EQ(Tllsolver::is_valid_dnf_pus_info(3, z3, L::f_false()), std::make_pair(false, 0));
    EXPECT_EQ(
        Tllsolver::is_valid_dnf_pus_info(3, z3, L::f_not(L::f_and(L::f_true(), L::f_false()))),
        std::make_pair(true, 0));
    EXPECT_TRUE(Tllsolver::is_sat_dnf(3, z3, L::f_or(L::f_false(), L::f_true())));
    EXPECT_FALSE(Tllsolver::is_sat_dnf(3, z3, L::f_and(L::f_true(), L::f_false())));
    EXPECT_EQ(b.calls_count(), 0);
    EXPECT_EQ(b.prog_lines(), 7);
  }
  vorn_test::reset_all_state();
}

// ---- Lists and locks through the solvers -------------------------------------------
//
// These need the list-and-lock query writers of the back ends; while a
// build has none, the writer's slot raises Not_available and they skip.

#define SKIP_WITHOUT_WRITER(stmt)                                  \
  try {                                                            \
    stmt;                                                          \
  } catch (const BS::Not_available& e) {                           \
    GTEST_SKIP() << "no list-and-lock query writer: " << e.what(); \
  }

const T::formula x_eq_x = L::lit(L::addr_eq("x", "x"));
const T::formula x_eq_y = L::lit(L::addr_eq("x", "y"));
const T::formula x_ne_x = L::lit(L::ineq(L::tt(L::ad("x")), L::tt(L::ad("x"))));

TEST_F(RealSolvers, TllCounterIsResetEvenWhenTheRunFails) {
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "Z3" : "Yices");
    // One position run, so that the counter does not read 0.
    Possolver::is_sat(1, z3, P::expression{P::True{}});
    ASSERT_GT(backend(z3).calls_count(), 0);
    try {
      const auto r = Tllsolver::is_valid_plus_info(2, z3, SmpTll::cutoff_strategy::DNF, x_eq_x);
      EXPECT_EQ(r, std::make_pair(true, 1));
    } catch (const BS::Not_available&) {
      EXPECT_EQ(backend(z3).calls_count(), 0);
    }
    // The line count is stored before the writer is asked.
    EXPECT_EQ(backend(z3).prog_lines(), 2);
  }
}

TEST_F(RealSolvers, TllValidityCountsOneRunOnTheChosenBackEnd) {
  using S = SmpTll::cutoff_strategy;
  for (bool z3 : {false, true}) {
    for (S s : {S::DNF, S::Union, S::Pruning}) {
      SCOPED_TRACE(std::string(z3 ? "Z3 " : "Yices ") + SmpTll::strategy_to_str(s));
      const int other = backend(!z3).calls_count();
      SKIP_WITHOUT_WRITER({
        EXPECT_EQ(Tllsolver::is_valid_plus_info(3, z3, s, x_eq_x), std::make_pair(true, 1));
        EXPECT_EQ(Tllsolver::is_valid_plus_info(3, z3, s, x_eq_y), std::make_pair(false, 1));
        EXPECT_TRUE(Tllsolver::is_sat(3, z3, s, x_eq_y));
        EXPECT_FALSE(Tllsolver::is_sat(3, z3, s, x_ne_x));
        EXPECT_TRUE(Tllsolver::is_valid(3, z3, s, L::f_or(x_eq_y, L::f_not(x_eq_y))));
      });
      EXPECT_EQ(backend(!z3).calls_count(), other);
    }
  }
}

TEST_F(RealSolvers, TllDnfScanStopsAtTheFirstSatisfiableDisjunct) {
  // The negation of f has the disjuncts x != x, x = y, y = z in this order:
  // the second is satisfiable, so two runs and f is not valid.
  const T::formula y_eq_z = L::lit(L::addr_eq("y", "z"));
  const T::formula f = L::f_not(L::f_or(x_ne_x, L::f_or(x_eq_y, y_eq_z)));
  ASSERT_EQ(T::dnf(T::formula{T::Not{f}}).size(), 3u);
  for (bool z3 : {false, true}) {
    SCOPED_TRACE(z3 ? "Z3" : "Yices");
    SKIP_WITHOUT_WRITER({
      EXPECT_EQ(Tllsolver::is_valid_dnf_pus_info(4, z3, f), std::make_pair(false, 2));
      EXPECT_EQ(Tllsolver::is_valid_dnf_pus_info(4, z3, L::f_not(x_ne_x)), std::make_pair(true, 1));
      EXPECT_TRUE(Tllsolver::is_sat_dnf(4, z3, L::f_or(x_ne_x, x_eq_y)));
      EXPECT_FALSE(Tllsolver::is_valid_dnf(4, z3, x_eq_y));
    });
  }
}

}  // namespace
