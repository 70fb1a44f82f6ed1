// The invariant iteration: rounds of analyzer runs, the selfloops that
// stand for the other threads recomputed from each round's invariants, and
// in lazy mode the stop test and the widening of the invariant tables.

#include "formula/debug.hpp"
#include "formula/interface.hpp"
#include "formula/vorn_lib.hpp"
#include "invgen/fixpoint_check.hpp"
#include "invgen/numprog.hpp"
#include "solvers/num_solver.hpp"
#include "solvers/solver_run.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"
#include "theories/num_expression.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>

namespace Numprog {

namespace E = Expression;
namespace N = NumExpression;

IterState& iter_state() {
  static IterState s;
  return s;
}

const ModuleState::Registration registered{[] { iter_state().reset(); }};

namespace {

const NumSolver::num_solver& solver() {
  static const NumSolver::num_solver s = NumSolver::choose("default");
  return s;
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

E::formula f_false() {
  return E::formula{E::False{}};
}

bool is_false(const E::formula& f) {
  return std::holds_alternative<E::False>(f.v);
}

void apply_update_locations(num_problem& p, const inv_table& t) {
  if (!p.options.update_locations) return;
  for (num_location& l : p.locations) l.second = t.find(l.first);
}

std::string int_text(const N::int_formula& f) {
  return N::generic_int_formula_to_string(N::no_parenthesis, f);
}

}  // namespace

namespace {

// A round's selfloop update whose projections may still be under way: per
// distinct key, in the order of the selfloops, the relation before the
// projection and which projection (if any) gives the rest.
struct selfloop_update {
  std::vector<std::size_t> of_selfloop;
  std::vector<E::formula> relations;
  std::vector<std::optional<std::size_t>> projection_of;
  // A key whose input cannot be made ends the round after the projections
  // before it, as it would one projection after another.
  std::exception_ptr stop;
  projection_batch projections;
};

selfloop_update start_selfloop_update(const num_problem& p, const inv_table& t, int beside) {
  say("Projecting local variables...\n");
  using cache_key = std::tuple<location, int, int, int, int>;
  const E::tid& k = k_thread();
  // The distinct keys in the order of the selfloops, each with what is to
  // be projected; the projections are independent, so they run together.
  std::map<cache_key, std::size_t> index;
  std::vector<std::size_t> of_selfloop;
  std::vector<E::formula> relations;
  std::vector<E::formula> to_project;  // the inputs of the keys that need a projection
  std::vector<std::optional<std::size_t>> projection_of;
  std::exception_ptr stop;
  for (const num_transition& s : p.selfloops) {
    if (stop) break;
    const int p_pos = s.from.at(0);
    const int q_pos = s.to.at(0);
    location l2 = VornLib::insert_at(p_pos, s.info.sloc, s.thread_index);
    cache_key key{l2, p_pos, q_pos, s.branch, s.thread_index};
    auto [it, added] = index.emplace(key, relations.size());
    of_selfloop.push_back(it->second);
    if (!added) continue;
    try {
      const trans_info& branch = p.trans_infos.at(trans_key{p_pos, q_pos, s.branch});
      // Thread k has its own identity: its "me" is not the composed
      // thread's, and is projected away with k's other variables.
      E::formula g = own_identity(k, E::param(k, branch.guard));
      E::formula r = own_identity(k, E::param(k, branch.relat));
      const E::tid& ti = p.options.threads.at(static_cast<std::size_t>(s.thread_index));
      E::formula inv = own_identity(k, E::subst_tid(E::tid_subst{{ti, k}}, t.find(l2)));
      if (!is_false(inv) && !is_false(g) && !is_false(r)) {
        projection_of.push_back(to_project.size());
        to_project.push_back(E::conj_list({inv, g, r}));
      } else {
        projection_of.push_back(std::nullopt);
      }
      relations.push_back(std::move(r));
    } catch (...) {
      stop = std::current_exception();
    }
  }
  projection_batch projections(std::move(to_project), p.options.threads, beside);
  return selfloop_update{std::move(of_selfloop), std::move(relations), std::move(projection_of),
                         stop, std::move(projections)};
}

void finish_selfloop_update(num_problem& p, selfloop_update& u) {
  struct projected {
    E::formula guard, relat, modifies;
  };
  const std::vector<E::formula> projections = u.projections.finish();
  if (u.stop) std::rethrow_exception(u.stop);
  std::vector<projected> cache;
  cache.reserve(u.relations.size());
  for (std::size_t i = 0; i < u.relations.size(); ++i) {
    const E::formula projection = u.projection_of[i] ? projections[*u.projection_of[i]] : f_false();
    std::vector<E::formula> unprimed, primed;
    for (const E::formula& c : E::to_conj_list(projection))
      (E::primed_vars(c).empty() ? unprimed : primed).push_back(c);
    E::formula guard = is_false(projection) ? f_false() : E::conj_list(unprimed);
    // What the other thread may change is read from its relation before
    // the projection: a variable it sets from its own locals keeps no
    // constraint after it, and must not count as preserved.
    cache.push_back(projected{guard, E::conj_list(primed), u.relations[i]});
  }
  for (std::size_t i = 0; i < p.selfloops.size(); ++i) {
    num_transition& s = p.selfloops[i];
    const projected& pr = cache[u.of_selfloop[i]];
    s.info = new_trans_info_modifying(s.info.sloc, s.info.eloc, pr.guard, pr.relat, pr.modifies);
  }
}

// A round of whole-problem analysis whose projections may still be under
// way: the analyzer's table and the selfloop update it starts.
struct round_in_progress {
  inv_table t;
  selfloop_update loops;
};

// The round up to its projections, which go on in the background while other
// work with up to `beside` runs of its own at a time goes on.
round_in_progress start_round(num_problem& p, abs_domain d, int beside) {
  ++iter_state().iterations;
  inv_table t = call_trs(p, d);
  if (Debug::settings().debug)
    Debug::msg(strprintf("First invariant table: \n%s\n", inv_table_to_str(t).c_str()), 8);
  say("Invariants generated...\n");
  selfloop_update loops = start_selfloop_update(p, t, beside);
  return round_in_progress{std::move(t), std::move(loops)};
}

void finish_round(num_problem& p, round_in_progress& r) {
  finish_selfloop_update(p, r.loops);
  p.invariants = r.t;
  apply_update_locations(p, r.t);
}

}  // namespace

namespace {

using implication_list = std::vector<std::pair<E::formula, E::formula>>;

// The stop test's implications, one per entry of the last table, for one
// batch of solver runs; nothing when the tables are to be compared one
// entry after another. A formula that is not linear is reported before its
// run, and one that cannot be converted ends the comparison after the runs
// before it: such tables are compared one entry after another, so that the
// reports, the runs and the error keep their order.
std::optional<implication_list> table_implications(const inv_table& previous,
                                                   const inv_table& next) {
  implication_list implications;
  for (const auto& [l, f] : previous.entries()) {
    const E::formula* candidate = next.find_opt(l);
    bool one_by_one = !candidate;
    try {
      if (candidate) {
        static_cast<void>(N::formula_to_int_formula(*candidate));
        one_by_one = !N::formula_is_linear(N::formula_to_int_formula(f));
      }
    } catch (...) {
      one_by_one = true;
    }
    if (one_by_one) return std::nullopt;
    implications.emplace_back(solver_form(*candidate), solver_form(f));
  }
  return implications;
}

// compare_tables when it shows nothing: nothing when the tables are to be
// compared one entry after another, which may show reports.
std::optional<bool> compare_tables_quietly(const inv_table& previous, const inv_table& next) {
  std::optional<implication_list> implications = table_implications(previous, next);
  if (!implications) return std::nullopt;
  return first_not_implied(*implications) == implications->size();
}

}  // namespace

inv_table iterate(num_problem& p, abs_domain d) {
  if (Debug::settings().debug)
    Debug::msg(strprintf("BEGIN ORIGINAL==================\n%s\nEND ORIGINAL ===================\n",
                         num_problem_to_str(p).c_str()),
               8);
  return find_invs(std::nullopt, p, d);
}

namespace {

// How many times whole-problem rounds in lazy mode may reach the stop test
// with a table that is not closed before the run gives up.
constexpr int kUnclosedStops = 3;

// The first failing step of the last table that failed the check.
std::string& last_failure() {
  return iter_state().last_failure;
}

// Whether the table passes check_fixpoint, or the report already made of it.
bool closed(const num_problem& p, const inv_table& t,
            std::optional<fixpoint_report> known = std::nullopt) {
  fixpoint_report r = known ? std::move(*known) : check_fixpoint(p, t);
  if (!r.closed) {
    say(strprintf("Invariants not closed: %s.\n", r.failure.c_str()));
    last_failure() = r.failure;
  }
  return r.closed;
}

// The table with the interval invariants of the same problem conjoined. The
// analysis of intervals followed by polyhedra gives only what the polyhedra
// found, though the interval facts it started from may be what makes the
// table closed; both are invariants, so their conjunction is one too.
inv_table with_intervals(const num_problem& p, const inv_table& t) {
  say("Adding the interval invariants...\n");
  const inv_table intervals = call_trs(p, abs_domain::IntvlDom);
  inv_table out;
  for (const auto& [l, f] : t.entries()) {
    const E::formula* g = intervals.find_opt(l);
    out.add(l, g ? E::conj_list({f, *g}) : f);
  }
  return out;
}

// The table, or else (for a domain run after intervals) the table with the
// interval invariants, when it passes the check (whose report of the table
// may be known already).
std::optional<inv_table> closed_table(const num_problem& p, const inv_table& t, abs_domain d,
                                      std::optional<fixpoint_report> known = std::nullopt) {
  if (closed(p, t, std::move(known))) return t;
  if (!domain_of(d).after_intervals) return std::nullopt;
  inv_table strengthened = with_intervals(p, t);
  if (closed(p, strengthened)) return strengthened;
  return std::nullopt;
}

// After a table failed the check: a tactic is dropped for whole-problem
// rounds; without one, lazy rounds go on a few more times, and otherwise the
// run ends, for a table that cannot be shown closed is never the result.
void go_on_unclosed(num_problem& p, int& unclosed_stops) {
  if (p.options.tactic) {
    p.options.tactic.reset();
    say("Going on with whole-problem rounds...\n");
    return;
  }
  if (p.options.mode == abs_int_mode::Lazy && ++unclosed_stops < kUnclosedStops) {
    say("Going on with more rounds...\n");
    return;
  }
  Interface::msg("Invariants not closed",
                 strprintf("The invariants computed for the problem %s could not be shown to hold "
                           "in every step of its threads (%s); no invariants are given.",
                           p.name.c_str(), last_failure().c_str()));
  throw Not_closed(p.name);
}

}  // namespace

// Every table returned has passed check_fixpoint on the whole problem. In
// lazy mode the table of the last-but-one round comes first; the last
// round's own table is closed whenever its rounds are sound, for it is the
// analyzer's fixpoint under the selfloops of a larger table.
inv_table find_invs(const std::optional<inv_table>& first_previous, num_problem& p, abs_domain d) {
  std::optional<inv_table> previous = first_previous;
  int unclosed_stops = 0;
  for (;;) {
    // In lazy rounds without widening the stop test needs only the last
    // table and this round's, so its solver runs go on while the round's
    // projections do, as long as neither shows anything meanwhile. What it
    // found, or the failure it raised, is taken where the test stands.
    std::optional<bool> early_stop;
    std::exception_ptr stop_failure;
    // In the modes with interference the check of the round's table takes
    // nothing from the selfloops that the projections give (it makes no
    // selfloop steps there, and the rest of the problem stays as it is), so
    // it goes on while they do, under the same conditions. Its report, or
    // the failure it raised, is taken where the check stands.
    std::optional<fixpoint_report> early_check;
    std::exception_ptr check_failure;
    if (!p.options.tactic) {
      const bool lazy = p.options.mode == abs_int_mode::Lazy;
      const bool ahead = lazy && previous && iter_state().widening_after != 1 &&
                         !Debug::settings().show_invariants;
      round_in_progress r = start_round(p, d, ahead || !lazy ? SolverRun::parallel_runs() : 0);
      if (r.loops.projections.under_way()) {
        try {
          if (ahead)
            early_stop = compare_tables_quietly(*previous, r.t);
          else if (!lazy)
            early_check = check_fixpoint(p, r.t);
        } catch (...) {
          (ahead ? stop_failure : check_failure) = std::current_exception();
        }
      }
      finish_round(p, r);
    } else if (*p.options.tactic == round_tactic::Split)
      make_round_split(p, d);
    else
      make_round_focus(p, d);
    const inv_table& next = p.invariants;
    if (p.options.mode != abs_int_mode::Lazy) {
      if (check_failure) std::rethrow_exception(check_failure);
      if (std::optional<inv_table> t = closed_table(p, next, d, std::move(early_check))) return *t;
      go_on_unclosed(p, unclosed_stops);
      continue;
    }

    const int w = iter_state().widening_after;
    const bool widen = w == 1;
    if (w > 1) iter_state().widening_after = w - 1;
    inv_table candidate;
    if (widen) {
      if (!previous) {
        Interface::msg("Invariant information expected",
                       "When applying widening, information about previous invariants is "
                       "expected, and no information could be found.");
        throw No_invariant_info();
      }
      say("Using widening...\n");
      ++iter_state().widening_steps;
      candidate = gen_widening_for_invs(*previous, next);
    } else {
      say(strprintf("No widening. Will start in %i steps...\n", iter_state().widening_after));
      candidate = next;
    }
    if (stop_failure) std::rethrow_exception(stop_failure);
    if (early_stop ? *early_stop : stop(previous, candidate)) {
      if (closed(p, *previous)) return *previous;
      if (std::optional<inv_table> t = closed_table(p, next, d)) return *t;
      go_on_unclosed(p, unclosed_stops);
    }
    if (Debug::settings().debug)
      Debug::msg(
          strprintf("=================================\n%s\n---------------------------------\n"
                    "%s\n=================================\n",
                    num_problem_to_str(p).c_str(), inv_table_to_str(candidate).c_str()),
          8);
    previous = std::move(candidate);
  }
}

bool stop(const std::optional<inv_table>& previous, const inv_table& next) {
  if (!previous) return false;
  if (Debug::settings().show_invariants)
    Debug::print_invTables(inv_table_to_str(*previous), inv_table_to_str(next));
  return compare_tables(*previous, next);
}

bool compare_tables(const inv_table& previous, const inv_table& next) {
  if (std::optional<bool> same = compare_tables_quietly(previous, next)) return *same;
  for (const auto& entry : previous.entries())
    if (!check_one(entry, next)) return false;
  return true;
}

namespace {

// Stops a batch of decisions at its first formula not proved.
struct not_proved {};

}  // namespace

std::size_t first_not_valid(const std::vector<N::int_formula>& fs) {
  std::size_t first = fs.size();
  try {
    solver().valid_each(fs, [&](std::size_t i, bool valid) {
      if (valid) return;
      first = i;
      throw not_proved{};
    });
  } catch (const not_proved&) {
  }
  return first;
}

std::size_t first_not_implied(const std::vector<std::pair<E::formula, E::formula>>& implications) {
  // The queries up to the first one that cannot be made; its error comes
  // after the runs before it, as it would one query after another.
  std::vector<N::int_formula> fs;
  fs.reserve(implications.size());
  std::exception_ptr stop;
  for (const auto& [a, b] : implications) {
    try {
      N::int_formula ia = N::formula_to_int_formula(a);
      N::int_formula ib = N::formula_to_int_formula(b);
      fs.push_back(N::int_formula{N::Implies{std::move(ia), std::move(ib)}});
    } catch (...) {
      stop = std::current_exception();
      break;
    }
  }
  const std::size_t first = first_not_valid(fs);
  if (first < fs.size()) return first;
  if (stop) std::rethrow_exception(stop);
  return implications.size();
}

bool check_one(const std::pair<location, E::formula>& entry, const inv_table& next) {
  const E::formula& candidate = next.find(entry.first);
  N::int_formula before = N::formula_to_int_formula(entry.second);
  N::int_formula after = N::formula_to_int_formula(candidate);
  if (!N::formula_is_linear(before)) {
    say(strprintf("NOT_LINEAR: %s\n", int_text(before).c_str()));
    say(strprintf("NOT_LINEAR: %s\n", int_text(after).c_str()));
  }
  return solver().implies(solver_form(candidate), solver_form(entry.second));
}

inv_table gen_widening_for_invs(const inv_table& previous, const inv_table& next) {
  inv_table out;
  for (const auto& [l, f1] : previous.entries()) {
    const E::formula& f2 = next.find(l);
    N::int_formula a = N::formula_to_int_formula(solver_form(f1));
    N::int_formula b = N::formula_to_int_formula(solver_form(f2));
    N::int_formula w = solver().standard_widening(a, b);
    if (Debug::settings().show_widening_info)
      Debug::print_widening_formulas(l, int_text(a), int_text(b), int_text(w));
    out.add(l, from_solver_form(N::int_formula_to_formula(w), {f1, f2}));
  }
  return out;
}

num_problem& make_round(num_problem& p, abs_domain d) {
  round_in_progress r = start_round(p, d, 0);
  finish_round(p, r);
  return p;
}

namespace {

// The problem with other locations, transitions and selfloops; everything
// else shared.
num_problem sub_problem(const num_problem& p, std::vector<num_location> locations,
                        std::vector<num_transition> transitions,
                        std::vector<num_transition> selfloops) {
  num_problem q;
  q.name = p.name;
  q.vars = p.vars;
  q.locations = std::move(locations);
  q.transitions = std::move(transitions);
  q.selfloops = std::move(selfloops);
  q.trans_infos = p.trans_infos;
  q.invariants = p.invariants;
  q.options = p.options;
  q.positions = p.positions;
  return q;
}

}  // namespace

num_problem& make_round_split(num_problem& p, abs_domain d) {
  ++iter_state().iterations;
  inv_table res;
  for (const location& l : p.options.visit_order) {
    std::vector<num_transition> trans, loops;
    std::set<location> hood{l};
    for (const num_transition& t : p.transitions) {
      if (t.from == l || t.to == l) {
        trans.push_back(t);
        hood.insert(t.from);
        hood.insert(t.to);
      }
    }
    for (const num_transition& t : p.selfloops) {
      if (t.info.sloc == l) {
        loops.push_back(t);
        hood.insert(t.from);
        hood.insert(t.to);
      }
    }
    // A neighbour starts from what is known of it: this round's entry, else
    // the last round's, else its condition. Without the last round's
    // entries a loop through three or more locations would never close.
    std::vector<num_location> locs;
    for (auto it = p.locations.rbegin(); it != p.locations.rend(); ++it) {
      if (!hood.count(it->first)) continue;
      const E::formula* known = res.find_opt(it->first);
      if (!known) known = p.invariants.find_opt(it->first);
      locs.emplace_back(it->first, known ? *known : it->second);
    }
    num_problem q = sub_problem(p, std::move(locs), std::move(trans), std::move(loops));
    say("=====  Making a focused round  =========\n");
    inv_table t = call_trs(q, d);
    res.add(l, t.find(l));
  }
  update_selfloops(p, res);
  p.invariants = res;
  apply_update_locations(p, res);
  return p;
}

num_problem& make_round_focus(num_problem& p, abs_domain d) {
  ++iter_state().iterations;
  say("===== Computing full problem without selfloops =========\n");
  inv_table t0 = call_trs(sub_problem(p, p.locations, p.transitions, {}), d);
  // The selfloop effect grows the last round's table when there is one: the
  // final analysis then takes its interference from a table that holds the
  // last round's, so that the stop test compares like with like. Starting
  // each round again from the sequential invariants could stop at a table
  // that is not closed under interference.
  inv_table res;
  for (const num_location& l : p.locations) {
    std::vector<num_transition> loops;
    for (const num_transition& t : p.selfloops)
      if (t.info.sloc == l.first) loops.push_back(t);
    const E::formula* last = p.invariants.find_opt(l.first);
    num_problem q = sub_problem(p, {num_location{l.first, last ? *last : t0.find(l.first)}}, {},
                                std::move(loops));
    say(strprintf("===== Computing selfloop effect for location %s =========\n",
                  loc_to_str(l.first).c_str()));
    inv_table t = call_trs(q, d);
    res.add(l.first, t.find(l.first));
  }
  update_selfloops(p, res);
  p.invariants = res;
  inv_table t2 = call_trs(p, d);
  update_selfloops(p, t2);
  p.invariants = t2;
  apply_update_locations(p, t2);
  return p;
}

num_problem& update_selfloops(num_problem& p, const inv_table& t) {
  selfloop_update u = start_selfloop_update(p, t, 0);
  finish_selfloop_update(p, u);
  return p;
}

}  // namespace Numprog
