// The problem texts of the generator, read back by the analyzers' reader:
// every text is accepted in the dialect it was written for, and the
// conditions mean what the generator's formulas mean.

#include <gtest/gtest.h>

#include <string>

#include "analyzers/cpoly.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs_lexer.hpp"
#include "analyzers/trs_parsr.hpp"
#include "invgen/numprog.hpp"
#include "program_text.hpp"
#include "support/reset_state.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

// Reads the text as the analyzer of the mode does; "ok" or what failed.
std::string read_back(const std::string& text, bool lazy) {
  // The reader fills the global state of System and Trs_lexer, so what an earlier text left there
  // is dropped first, and the dialect is chosen before the parse begins. The state stays filled on
  // return: relation_text reads the transitions of the last text from it.
  vorn_test::reset_all_state();
  System::set_dialect(lazy ? System::Dialect::Var : System::Dialect::SharedLocal);
  Trs_lexer::lexbuf buf(text);
  try {
    Trs_parsr::prgram(buf);
    // Inside the try as well, so a std::exception thrown here comes back as text, as one from the
    // parse does.
    System::fill_up_missing_fields();
    return "ok";
  } catch (const Trs_parsr::Parse_error&) {
    // The message carries the whole problem text, so a failed comparison with "ok" shows what was
    // read.
    return "parse error at line " + std::to_string(Trs_lexer::state().line_number) + " in\n" + text;
  } catch (const std::exception& e) {
    return std::string(e.what()) + " in\n" + text;
  }
}

// Valid only after a read_back that gave "ok", and only until the next one, which resets the
// variable names and transitions used here.
std::string relation_text(int transition) {
  return Cpoly::to_string(System::get_variable_name_list(),
                          System::getTransitionByName(transition).update);
}

// Neither a thread nor a procedure is given, which makes the variable a global one.
E::variable int_var(const std::string& name) {
  return E::build_var(name, E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal);
}
E::integer var(const std::string& name) {
  return E::integer{E::VarInt{int_var(name)}};
}
E::integer primed(const std::string& name) {
  return E::integer{E::VarInt{E::prime_variable(int_var(name))}};
}
E::integer num(int n) {
  return E::integer{E::IntVal{n}};
}
E::integer sub(E::integer a, E::integer b) {
  return E::integer{E::IntSub{a, b}};
}
E::integer add(E::integer a, E::integer b) {
  return E::integer{E::IntAdd{a, b}};
}
E::integer mul(E::integer a, E::integer b) {
  return E::integer{E::IntMul{a, b}};
}
E::integer neg(E::integer a) {
  return E::integer{E::IntNeg{a}};
}

TEST(Readback, ProblemsOfAProgramInEveryMode) {
  // With 0 threads the list ts stays empty; with 2 it holds i1 and i2. The system is built anew on
  // every turn, because read_back resets the global state.
  for (int threads : {0, 1, 2}) {
    for (N::abs_int_mode m : {N::abs_int_mode::Eager, N::abs_int_mode::Lazy}) {
      for (bool labels : {false, true}) {
        System::system s = invgen_test::program(invgen_test::kCounter);
        std::vector<E::tid> ts;
        for (int i = 1; i <= threads; ++i) ts.push_back(E::build_var_tid("i" + std::to_string(i)));
        N::num_problem p =
            N::new_num_problem("counter", true, s, ts, labels, std::nullopt, false, m);
        EXPECT_EQ(read_back(N::num_problem_to_str(p), m == N::abs_int_mode::Lazy), "ok");
      }
    }
  }
}

// A problem with x and y and one transition of the given relation.
N::num_problem one_transition(const E::formula& guard, const E::formula& relat) {
  // A single location 1 whose invariant is true, with one transition from it back to itself.
  N::num_problem p;
  p.name = "t";
  p.vars = {System::me_var, int_var("x"), int_var("y")};
  p.locations = {{{1}, E::formula{E::True{}}}};
  N::trans_info info = N::new_trans_info({1}, {1}, guard, relat);
  // Without this the problem would keep whatever preserve clause new_trans_info set up; the last
  // test needs it empty.
  info.pres.clear();
  p.transitions.push_back(N::num_transition{{1}, {1}, 0, 0, {1, 1, E::build_var_tid("i1")}, info});
  // Callers must therefore pass lazy = true to read_back, so that writer and reader agree on the
  // dialect.
  p.options.mode = N::abs_int_mode::Lazy;
  return p;
}

struct RelCase {
  E::formula relat;
  std::string read;  // the relation as the analyzers hold it
};

TEST(Readback, RelationsKeepTheirMeaning) {
  // Each relation is held with everything moved to one side, constant first. For x' = x - (y - 1)
  // that is x' - x + y - 1 = 0, constant -1; with the parentheses lost the constant would be 1.
  // The negated x' >= y is x' < y, over the integers x' + 1 <= y, hence the leading 1.
  const std::vector<RelCase> cases = {
      // x' = x - (y - 1): the parentheses are not lost.
      {E::eq_int(primed("x"), sub(var("x"), sub(var("y"), num(1)))),
       " -1 -1 * x + 1 * y + 1 * x_PRIME== 0"},
      // x' = x * 2 - -3
      {E::eq_int(primed("x"), sub(mul(var("x"), num(2)), num(-3))), " -3 -2 * x + 1 * x_PRIME== 0"},
      // x' = -(x + y)
      {E::eq_int(primed("x"), neg(add(var("x"), var("y")))), " 1 * x + 1 * y + 1 * x_PRIME== 0"},
      // x' < y + 1 becomes x' + 1 <= y + 1.
      {E::less_form(primed("x"), add(var("y"), num(1))), " -1 * y + 1 * x_PRIME <= 0"},
      // a negated non-strict comparison
      {E::formula{E::Not{E::greatereq_form(primed("x"), var("y"))}},
       " 1 -1 * y + 1 * x_PRIME <= 0"},
      // x' = 6 / 2 (exact)
      {E::eq_int(primed("x"), E::integer{E::IntDiv{num(6), num(2)}}), " -3 + 1 * x_PRIME== 0"},
  };
  for (const RelCase& c : cases) {
    N::num_problem p = one_transition(E::formula{E::True{}}, c.relat);
    // An assertion rather than an expectation: after a failed read there may be no transition to
    // look up below.
    ASSERT_EQ(read_back(N::num_problem_to_str(p), true), "ok");
    EXPECT_EQ(relation_text(System::getTransitionByName(0).id), c.read)
        << N::num_formula_to_str(c.relat);
  }
}

TEST(Readback, UnwritableFormulasAreRefused) {
  // In order: a disjunction, a product of two variables, a division that is not between constants,
  // a negated equality, which amounts to a disjunction of < and >, and a constant that is refused
  // although it fits a 32-bit int.
  const std::vector<E::formula> bad = {
      E::formula{E::Or{E::greatereq_form(var("x"), num(0)), E::greatereq_form(var("y"), num(0))}},
      E::eq_int(primed("x"), mul(var("x"), var("y"))),
      E::eq_int(primed("x"), E::integer{E::IntDiv{var("x"), num(2)}}),
      E::formula{E::Not{E::eq_int(var("x"), var("y"))}},
      E::eq_int(primed("x"), num(2000000000)),
  };
  for (const E::formula& f : bad) {
    N::num_problem p = one_transition(E::formula{E::True{}}, f);
    // The refusal comes while the text is being written, so the reader is not involved.
    EXPECT_THROW(N::num_problem_to_str(p), N::Unreadable_formula) << N::num_formula_to_str(f);
  }
  // A primed variable in a guard.
  N::num_problem p = one_transition(E::greatereq_form(primed("x"), num(0)), E::formula{E::True{}});
  EXPECT_THROW(N::num_problem_to_str(p), N::Unreadable_formula);
}

TEST(Readback, EmptyPreserveClauseIsLeftOut) {
  N::num_problem p = one_transition(E::formula{E::True{}}, E::formula{E::True{}});
  std::string text = N::num_problem_to_str(p);
  // The search covers the whole text, so no name in the problem may contain "pres".
  EXPECT_EQ(text.find("pres"), std::string::npos);
  EXPECT_EQ(read_back(text, true), "ok");
}

}  // namespace
