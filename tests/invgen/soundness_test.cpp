// The invariants that the generator computes for the examples hold in every
// state that runs of two and three threads reach. The runs execute the
// branches of the numeric abstraction for each thread in turn (explicit
// states, breadth first, to a bounded depth); a state is checked at the
// location of each thread taken as the composed thread.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formula/interface.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trs_connect.hpp"
#include "program/init_cond.hpp"
#include "program_text.hpp"
#include "test_env.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

using valuation = std::map<std::string, long>;

// The prime is dropped first, so the left side x' of an effect and the plain x of a guard or an
// invariant give the same valuation key.
std::string name_of(const E::variable& v) {
  return N::numvariable_to_str(E::unprime_variable(v));
}

// Evaluates by recursion over the term. A variable is looked up with at, so a name that the
// valuation lacks throws instead of counting as 0, and a kind of term with no case here throws
// too. Division is that of C++, which rounds toward zero: -3 / 2 gives -1.
long eval(const E::integer& i, const valuation& val) {
  return std::visit(overloaded{
                        [](const E::IntVal& x) -> long { return x.n; },
                        [&](const E::VarInt& x) -> long { return val.at(name_of(*x.v)); },
                        [&](const E::IntNeg& x) -> long { return -eval(*x.i, val); },
                        [&](const E::IntAdd& x) { return eval(*x.x, val) + eval(*x.y, val); },
                        [&](const E::IntSub& x) { return eval(*x.x, val) - eval(*x.y, val); },
                        [&](const E::IntMul& x) { return eval(*x.x, val) * eval(*x.y, val); },
                        [&](const E::IntDiv& x) { return eval(*x.x, val) / eval(*x.y, val); },
                        [](const auto&) -> long { throw std::runtime_error("unexpected term"); },
                    },
                    i.v);
}

// Integers and thread identifiers share the one number type: a thread variable such as me has its
// thread number in the valuation. Of the thread terms only variables are read; another form falls
// through to the throw.
long eval_term(const E::term& t, const valuation& val) {
  if (const auto* x = std::get_if<E::IntT>(&t.v)) return eval(*x->i, val);
  if (const auto* x = std::get_if<E::TidT>(&t.v))
    if (const auto* v = std::get_if<E::VarTh>(&x->t->v)) return val.at(name_of(*v->v));
  throw std::runtime_error("unexpected term " + E::term_to_str(t));
}

// The four order comparisons have integer operands and go straight to eval. Equality and
// inequality have terms on both sides, which may be thread identifiers, so they go through
// eval_term.
bool holds_atom(const E::atom& a, const valuation& val) {
  return std::visit(
      overloaded{
          [&](const E::Less& x) { return eval(*x.x, val) < eval(*x.y, val); },
          [&](const E::Greater& x) { return eval(*x.x, val) > eval(*x.y, val); },
          [&](const E::LessEq& x) { return eval(*x.x, val) <= eval(*x.y, val); },
          [&](const E::GreaterEq& x) { return eval(*x.x, val) >= eval(*x.y, val); },
          [&](const E::Eq& x) { return eval_term(x.e->left, val) == eval_term(x.e->right, val); },
          [&](const E::InEq& x) { return eval_term(x.d->left, val) != eval_term(x.d->right, val); },
          [](const auto&) -> bool { throw std::runtime_error("unexpected atom"); },
      },
      a.v);
}

// And, Or and Implies stop at the left operand when it decides the result, so a term that eval
// rejects on the right side then goes unnoticed. Iff evaluates both sides.
bool holds(const E::formula& f, const valuation& val) {
  return std::visit(overloaded{
                        [](const E::True&) { return true; },
                        [](const E::False&) { return false; },
                        [&](const E::Literal& x) {
                          return std::visit(
                              overloaded{
                                  [&](const E::Atom& y) { return holds_atom(*y.a, val); },
                                  [&](const E::NegAtom& y) { return !holds_atom(*y.a, val); },
                              },
                              x.l->v);
                        },
                        [&](const E::And& x) { return holds(*x.x, val) && holds(*x.y, val); },
                        [&](const E::Or& x) { return holds(*x.x, val) || holds(*x.y, val); },
                        [&](const E::Not& x) { return !holds(*x.f, val); },
                        [&](const E::Implies& x) { return !holds(*x.x, val) || holds(*x.y, val); },
                        [&](const E::Iff& x) { return holds(*x.x, val) == holds(*x.y, val); },
                    },
                    f.v);
}

// The equation x = e of an initial value or of an effect x' = e.
std::pair<E::variable, E::term> equation(const E::formula& f) {
  // std::get throws when the formula is not a positive literal holding an equality, so a condition
  // of another shape ends the test with an exception instead of being skipped.
  const auto& a = std::get<E::Atom>(std::get<E::Literal>(f.v).l->v);
  const auto& eq = std::get<E::Eq>(a.a->v);
  // The variable on the left is either an integer or a thread identifier, and the two sit in
  // different term variants. The result holds copies, so it doesn't depend on the lifetime of f.
  if (const auto* i = std::get_if<E::IntT>(&eq.e->left.v))
    return {*std::get<E::VarInt>(i->i->v).v, eq.e->right};
  const auto& t = std::get<E::TidT>(eq.e->left.v);
  return {*std::get<E::VarTh>(t.t->v).v, eq.e->right};
}

// One global state. Index j in pcs and in locals means the same thread. The counters of threads
// per location are not stored, since view derives them from pcs. The defaulted comparison orders
// by globals, then pcs, then locals, and is what lets std::set recognise a state seen before.
struct state {
  valuation globals;
  std::vector<int> pcs;
  std::vector<valuation> locals;  // by unparameterised name (main_x)
  auto operator<=>(const state&) const = default;
};

// Runs the numeric problem with concrete values. The constructor builds the one initial state,
// successors fires the transitions whose guards hold, and explore repeats this breadth first. view
// turns a state into the valuation that guards, effects and invariants are evaluated in.
class Explorer {
 public:
  Explorer(const System::system& s, const N::num_problem& p, int threads)
      : p_(p), threads_(threads) {
    // Initial values are evaluated in an empty valuation, so they have to be constant expressions:
    // x = 2 + 1 gives 3, while x = y throws because y has no value yet.
    state init;
    for (const E::formula& f : Vcgen::gen_global_init_cond(s)) {
      auto [v, e] = equation(f);
      init.globals[name_of(v)] = eval_term(e, {});
    }
    valuation locals;
    for (const E::formula& f : Vcgen::gen_local_init_cond(s, System::main_name)) {
      auto [v, e] = equation(f);
      locals[name_of(v)] = eval_term(e, {});
    }
    // The threads all start at the first line of main with equal copies of the local variables.
    const int first = System::get_proc_by_name(s, System::main_name).first_line;
    init.pcs.assign(threads, first);
    init.locals.assign(threads, locals);
    init_ = init;
  }

  // The valuation of the abstraction's variables with thread j as the
  // composed thread i1 (param true) or as the anonymous one (false).
  valuation view(const state& st, int j, bool param) const {
    // Thread numbers start at 1, so index 0 is the thread with me = 1.
    valuation v = st.globals;
    v["me"] = j + 1;
    v["N"] = threads_;
    // The counters are set to 0 first so that a location without threads still has a value; eval
    // would throw on a missing name. With 3 positions and two threads at 1 and 3, the result is N1
    // = 1, N2 = 0, N3 = 1, which add up to N = 2.
    for (int q = 1; q <= p_.positions; ++q) v["N" + std::to_string(q)] = 0;
    for (int pc : st.pcs) ++v["N" + std::to_string(pc)];
    // Invariants name the locals of the composed thread, so main_x becomes main_x__i1 for them.
    // Guards and effects use the plain name.
    for (const auto& [name, value] : st.locals[j]) v[param ? name + "__i1" : name] = value;
    return v;
  }

  // One step moves one thread; the others keep their position and locals. Each enabled transition
  // of each thread gives its own successor, and equal successors are merged later by the set in
  // explore.
  std::vector<state> successors(const state& st) const {
    std::vector<state> out;
    for (int j = 0; j < threads_; ++j) {
      valuation v = view(st, j, false);
      for (const auto& [key, info] : p_.trans_infos) {
        // The key of a transition begins with its source and target positions. The guard is
        // evaluated in the view taken before the move, when the counters still count thread j at
        // the source.
        if (std::get<0>(key) != st.pcs[j] || !holds(info.guard, v)) continue;
        state next = st;
        next.pcs[j] = std::get<1>(key);
        for (const E::formula& c : E::to_conj_list(info.relat)) {
          // A conjunct that is just true carries no effect, and equation would throw on it.
          if (std::holds_alternative<E::True>(c.v)) continue;
          auto [x, e] = equation(c);
          std::string n = name_of(x);
          if (n == "me" || n[0] == 'N') continue;  // the counters follow the positions
          // The right side is read from the old view v and written to next, so the effects of a
          // transition happen at once: from x = 1, y = 2, the effects x' = y and y' = x give x =
          // 2, y = 1.
          long value = eval_term(e, v);
          // A name that is not a global must be a local that the initial condition already
          // introduced; at throws for an unknown one.
          if (next.globals.count(n))
            next.globals[n] = value;
          else
            next.locals[j].at(n) = value;
        }
        out.push_back(std::move(next));
      }
    }
    return out;
  }

  // Every state reached within `depth` steps; each is checked by `check`.
  template <class F>
  void explore(int depth, F check) const {
    // A state joins the queue only when it is first inserted in seen. As the search is breadth
    // first, that happens at its smallest distance from the start, so the depth bound never hides
    // a state that a shorter run reaches.
    std::set<state> seen{init_};
    std::deque<std::pair<state, int>> queue{{init_, 0}};
    while (!queue.empty()) {
      // This copies the front entry, so st stays valid after pop_front destroys the original.
      auto [st, d] = queue.front();
      queue.pop_front();
      check(st);
      // A state at the bound has already been checked; it just isn't expanded.
      if (d == depth) continue;
      for (state& n : successors(st))
        if (seen.insert(n).second) queue.emplace_back(std::move(n), d + 1);
    }
  }

 private:
  // Held by reference, so the problem has to outlive the explorer.
  const N::num_problem& p_;
  int threads_;
  state init_;
};

struct SoundnessCase {
  const char* example;
  N::abs_int_mode mode;
};

class Soundness : public testing::TestWithParam<SoundnessCase> {};

// Computes the invariants once per case, then replays the program with two and with three threads
// and evaluates, for each thread of a reached state, the invariant of the location where that
// thread stands.
TEST_P(Soundness, InvariantsHoldInReachedStates) {
  TrsConnect::settings().tool_dir = vorn_test::bin_dir();
  const std::string text =
      Interface::readFile(vorn_test::source_dir() + "/examples/" + GetParam().example + ".prog");
  System::system s = invgen_test::program(text);
  N::num_problem p = N::new_num_problem("p", true, s, {E::build_var_tid("i1")}, false, std::nullopt,
                                        false, GetParam().mode);
  // Whatever the generator prints is captured and thrown away, which keeps it out of the test log.
  testing::internal::CaptureStdout();
  N::inv_table invs = N::iterate(p, N::abs_domain::PolyDom);
  testing::internal::GetCapturedStdout();
  for (int threads : {2, 3}) {
    Explorer ex(s, p, threads);
    int states = 0;
    // Three threads interleave in more ways than two, so their bound is lower to keep the number
    // of states manageable.
    ex.explore(threads == 2 ? 40 : 24, [&](const state& st) {
      ++states;
      for (int j = 0; j < threads; ++j) {
        // The problem has the single composed thread i1, so a location key has one entry.
        const E::formula& inv = invs.find({st.pcs[j]});
        // A failing ASSERT inside the lambda returns from the lambda only: the remaining threads
        // of this state are skipped, but the search goes on and may report more states.
        ASSERT_TRUE(holds(inv, ex.view(st, j, true)))
            << GetParam().example << ": location " << st.pcs[j] << " with " << threads
            << " threads:\n"
            << N::num_formula_to_str(inv);
      }
    });
    // Guards against an empty success: if no transition ever fired, only the initial state would
    // be checked.
    EXPECT_GT(states, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, Soundness,
                         testing::Values(SoundnessCase{"ticket_lock", N::abs_int_mode::Eager},
                                         SoundnessCase{"semaphore", N::abs_int_mode::Eager},
                                         SoundnessCase{"readers_writers", N::abs_int_mode::Eager},
                                         SoundnessCase{"ticket_lock", N::abs_int_mode::Lazy},
                                         SoundnessCase{"semaphore", N::abs_int_mode::Lazy},
                                         SoundnessCase{"readers_writers", N::abs_int_mode::Lazy}));

}  // namespace
