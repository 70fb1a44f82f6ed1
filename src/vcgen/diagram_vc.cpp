/*
 * Turns a verification diagram and a program into the formulas that must hold for the diagram to
 * describe the program, and for parametrized diagrams also has them proved. Both generators take
 * the same path: build the relation of one thread at one line, join it with a node formula, and
 * ask that the formulas of the successor nodes hold in the next state. Closed diagrams range over
 * numbered threads; parametrized ones range over the threads their formulas mention plus one fresh
 * thread for the rest. The ranking functions add conditions on each edge, and the transitions on
 * edges add fairness conditions. check_pvd generates the conditions, runs a decision procedure on
 * each kind and retries the failed kinds with the support formulas. The params of a pvd must be
 * set before generation, since they widen the set of threads considered.
 */
#include "vcgen/diagram_vc.hpp"

#include "formula/interface.hpp"
#include "formula/vorn_lib.hpp"
#include "support/strprintf.hpp"
#include "vcgen/check.hpp"
#include "vcgen/transition.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace Diagrams {

namespace E = Expression;
using E::formula;
using E::term;
using E::tid;

namespace {

formula implies(const formula& a, const formula& b) {
  return formula{E::Implies{a, b}};
}
formula conj(const formula& a, const formula& b) {
  return formula{E::And{a, b}};
}
formula disj(const formula& a, const formula& b) {
  return formula{E::Or{a, b}};
}

// The variables that occur primed in a.
E::VariableSet modified_by(const formula& a) {
  return E::construct_var_set(E::primed_vars(a));
}

// f in the next state: only what the relation a changes when the relation
// has no frame (the rest keeps its value), every variable otherwise.
formula next(bool no_frame, const formula& a, const formula& f) {
  // With a being x' = x + 1 and f being x > 0 and y > 0, the frameless case gives x' > 0 and y >
  // 0, while the other gives x' > 0 and y' > 0 and relies on a to say y' = y.
  return no_frame ? E::prime_only(modified_by(a), f) : E::prime(f);
}
term next_term(bool no_frame, const formula& a, const term& t) {
  return no_frame ? E::prime_term_only(modified_by(a), t) : E::prime_term(t);
}

std::vector<tid> elements(const E::ThreadSet& s) {
  return {s.begin(), s.end()};
}

// Raises System::Not_found for an undeclared node. The reference points into the diagram's table,
// so it stays valid while the diagram does.
const formula& mu(const node_table& nodes, node_id n) {
  const auto it = nodes.find(n);
  if (it == nodes.end()) throw System::Not_found();
  return it->second;
}

// The disjunction of each(n) over the nodes n of ids.
formula disj_of_nodes(const std::vector<node_id>& ids,
                      const std::function<formula(node_id)>& each) {
  std::vector<formula> fs;
  for (node_id n : ids) fs.push_back(each(n));
  return E::disj_list(fs);
}

// The relation of thread u at line l: one step takes one of the branches,
// with u as the executing thread's own identifier "me". Without frames a
// variable that one branch changes would be free in the others, so there
// every branch keeps what another one changes.
formula rho(const System::system& s, bool no_frame, const tid& u, int l,
            const std::vector<tid>& ts) {
  const Vcgen::rhoMode m = Vcgen::new_open_thid_array_mode(u, {});
  // The branches are written in terms of "me"; replacing it by u is what ties the guards and local
  // variables of the step to this thread.
  const E::tid_subst me = E::new_tid_subst({{System::me_tid, u}});
  std::vector<formula> bs;
  for (const formula& b : no_frame ? Vcgen::rho_for_st_alike(s, m, false, ts, l)
                                   : Vcgen::rho_for_st(s, m, false, false, ts, l))
    bs.push_back(E::subst_tid(me, b));
  return E::disj_list(bs);
}

template <class Tuple>
void reverse_in_place(std::vector<Tuple>& l) {
  std::reverse(l.begin(), l.end());
}

// The generators put every new condition at the front of its list.
vd_vc in_generation_order_reversed(vd_vc v) {
  // For one fairness transition the generators push the step condition and then the enabling
  // condition, so after the reversal the enabling one comes first. Initialization is a single
  // formula and satisfaction is empty, so neither needs reversing.
  reverse_in_place(v.consecution);
  reverse_in_place(v.acceptance);
  reverse_in_place(v.fairness);
  return v;
}

// What an acceptance pair asks of the ranking function across one edge: not to grow, to become
// strictly smaller, or nothing.
enum class edge_role { NonIncrease, Decrease, Free };

// The second set wins over the first. With first_set {(1,2),(2,3)} and second_set {(2,3)}, edge
// (1,2) is NonIncrease, (2,3) is Free although it is in both sets, and (3,1), which is in neither,
// is Decrease.
edge_role role_of(const acceptance_pair& p, const edge_key& e) {
  const bool in_p = p.first_set.count(e) != 0;
  const bool in_q = p.second_set.count(e) != 0;
  if (in_q) return edge_role::Free;
  return in_p ? edge_role::NonIncrease : edge_role::Decrease;
}

// Here h is the hypothesis of the step, d the ranking value after it and ds the value before it;
// lt must already state that d is below ds. A Free edge adds no condition, so the number of
// acceptance conditions depends on the roles.
void add_acceptance_vc(vd_vc& v, edge_role role, const formula& h, const formula& lt, const term& d,
                       const term& ds) {
  switch (role) {
    case edge_role::NonIncrease:
      // For set rankings lt excludes equality, so the added disjunct is what lets the set stay the
      // same.
      v.acceptance.push_back(implies(h, disj(lt, E::eq_term(d, ds))));
      return;
    case edge_role::Decrease:
      v.acceptance.push_back(implies(h, lt));
      return;
    case edge_role::Free:
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Pieces

term app_delta(const ranking_table& delta, node_id n) {
  // An entry for the node itself takes precedence over the default. With the table {1: x, -1: y},
  // node 1 ranks as x and node 4 as y; without the -1 entry, node 4 ends in the message and the
  // exception below.
  if (auto it = delta.find(n); it != delta.end()) return it->second;
  if (auto it = delta.find(default_node_id); it != delta.end()) return it->second;
  Interface::msg("Impossible to apply ranking function",
                 strprintf("It was not possible to apply the ranking function for node \"%s\". "
                           "All known function points are:\n%s\n",
                           node_id_to_str(n).c_str(), delta_fun_to_str(delta).c_str()));
  throw Impossible_apply_function(delta, n);
}

// States that a is strictly below b; the generators pass the next value as a and the current one
// as b. They take s from the current value alone, so two table entries of different sorts get past
// the switch and are caught by the format checks, which raise Unexpected_format.
formula cons_less_relation(E::sort s, const term& a, const term& b) {
  const auto fail = [](const char* title, const char* text) -> formula {
    Interface::msg(title, text);
    throw Unexpected_format();
  };
  // A strict inclusion: a ranking that only stays included in itself would
  // let a diagram loop for ever on an edge that must lower it.
  const auto strict = [&](const formula& included) {
    return conj(included, formula{E::Not{E::eq_term(a, b)}});
  };
  switch (s) {
    case E::sort::Set: {
      const auto* x = std::get_if<E::SetT>(&a.v);
      const auto* y = std::get_if<E::SetT>(&b.v);
      if (!x || !y) {
        return fail("Unexpected set format",
                    "An expression describing a set of addresses was expected.");
      }
      // For example, {1} is below {1,2}, while {1,2} is not below itself because of the added
      // inequality.
      return strict(E::subset_form(*x->s, *y->s));
    }
    case E::sort::SetTh: {
      const auto* x = std::get_if<E::SetThT>(&a.v);
      const auto* y = std::get_if<E::SetThT>(&b.v);
      if (!x || !y) {
        return fail("Unexpected set of thread ids format",
                    "An expression describing a set of thread identifiers was expected.");
      }
      return strict(E::subsetth_form(*x->s, *y->s));
    }
    case E::sort::SetInt: {
      const auto* x = std::get_if<E::SetIntT>(&a.v);
      const auto* y = std::get_if<E::SetIntT>(&b.v);
      if (!x || !y) {
        return fail("Unexpected set of integers format",
                    "An expression describing a set of integers was expected.");
      }
      return strict(E::subsetint_form(*x->s, *y->s));
    }
    case E::sort::Int: {
      const auto* x = std::get_if<E::IntT>(&a.v);
      const auto* y = std::get_if<E::IntT>(&b.v);
      if (!x || !y) {
        return fail("Unexpected integer format",
                    "An expression describing an integer was expected.");
      }
      // Integers need no added inequality, since less_form is already strict: a next value of 3 is
      // below a current value of 4, but 4 is not below 4.
      return E::less_form(*x->i, *y->i);
    }
    default:
      break;
  }
  Interface::msg("Unexpected sort",
                 strprintf("Up to this moment, order relations are limited to integers only, "
                           "while a ranking function of sort %s is trying to be analyzed.",
                           E::sort_to_str(s).c_str()));
  throw Unexpected_sort(s);
}

// Says which box parameters must keep their thread when the edge is followed. If nodes 1 and 2
// share a box that binds i, a plain arrow from 1 to 2 gives i' = i; a large arrow, or nodes with
// no common box, gives True, so i may stand for another thread afterwards.
formula beta(const pvd& d, node_id source, node_id target) {
  const auto [first, last] = d.edges.equal_range(edge_key{source, target});
  if (first == last) {
    Interface::msg("No edge info",
                   strprintf("Could not be found information for edge (%s,%s)",
                             node_id_to_str(source).c_str(), node_id_to_str(target).c_str()));
    throw No_edge_info(edge_key{source, target});
  }
  // Equal keys of a multimap stay in insertion order, so the element before last is the latest
  // declaration of the pair. The empty range has to be ruled out first, or this would read the
  // binding of another edge or step before the beginning.
  const edge_info& info = std::prev(last)->second;
  const BoxIdSet bs = node_box_id_set(d.box_table, source);
  const BoxIdSet bt = node_box_id_set(d.box_table, target);
  const bool share = std::any_of(bs.begin(), bs.end(), [&](int b) { return bt.count(b) != 0; });
  if (!share || info.type == edge_type::LargeEdgeArrow) return formula{E::True{}};
  E::ThreadSet params = node_box_param_set(d.box_table, source);
  params.merge(node_box_param_set(d.box_table, target));
  std::vector<formula> eqs;
  for (const tid& p : params) eqs.push_back(E::eq_tid(E::prime_tid(p), p));
  return E::conj_list(eqs);
}

namespace {

// beta for the step a. Without frames a thread identifier that a does not
// prime keeps its value, as every thread identifier does, so only those
// that a primes have an equation to meet.
formula beta_in_step(bool no_frame, const pvd& d, node_id source, node_id target,
                     const formula& a) {
  const formula b = beta(d, source, target);
  // beta is called even without frames, so a missing edge is still reported, and a True result
  // needs no further filtering.
  if (!no_frame || std::holds_alternative<E::True>(b.v)) return b;
  E::ThreadSet params = node_box_param_set(d.box_table, source);
  params.merge(node_box_param_set(d.box_table, target));
  std::vector<formula> eqs;
  for (const tid& p : params) {
    const term pt{E::TidT{p}};
    // A tid that comes back unchanged is not primed by a. Asking for p' = p there would put into
    // the consequent a p' about which the hypothesis says nothing, and the condition could not be
    // proved.
    if (next_term(true, a, pt) == pt) continue;
    eqs.push_back(E::eq_tid(E::prime_tid(p), p));
  }
  return E::conj_list(eqs);
}

}  // namespace

// Collects the thread identifiers that a step from n can involve: those in the formulas of n and
// its successors, the box parameter of n, and the extra ones. Going through a set removes
// duplicates, so a thread named by several nodes yields one case later on.
std::vector<tid> tvoc(const pvd& d, node_id n, const std::vector<node_id>& successors,
                      const std::vector<tid>& extra) {
  std::vector<node_id> ids{n};
  ids.insert(ids.end(), successors.begin(), successors.end());
  for (node_id x : ids) {
    if (d.nodes.count(x) == 0) {
      Interface::msg("Node not found",
                     strprintf("The node identifier %s is not defined in the parametrized "
                               "verification diagram, and thus its vocabulary cannot be "
                               "determined.",
                               node_id_to_str(x).c_str()));
      // The loop only reports the first undeclared node; the exception itself is
      // System::Not_found, raised by mu in the loop below.
      break;
    }
  }
  E::ThreadSet voc;
  for (node_id x : ids) voc.merge(E::all_voc(mu(d.nodes, x)));
  voc.merge(node_box_param_set(d.box_table, n));
  voc.insert(extra.begin(), extra.end());
  return elements(voc);
}

// Gives a thread that stands for all those outside voc. For voc {i, j} the formula is k != i and k
// != j; without it, the case of the fresh thread would overlap with those of i and j.
std::pair<tid, formula> gen_fresh_and_build_ineq(const std::vector<tid>& voc) {
  const tid k = E::gen_fresh_thread(voc);
  std::vector<formula> ineqs;
  for (const tid& t : voc) ineqs.push_back(E::ineq_tid(k, t));
  return {k, E::conj_list(ineqs)};
}

// Finds the relation of one numbered transition in the closed relations. The checks go from the
// weakest to the strongest: a thread is given, it is a variable, it is a number. The std::get and
// var_val calls further down depend on them in this order.
formula tran_assoc(const trans& x, const closed_relations& r) {
  if (!x.th) {
    Interface::msg("No thread identifier was provided",
                   "Looking for transition information over a closed system, a transition with "
                   "no thread identifier was provided.");
    throw No_thread();
  }
  if (!std::holds_alternative<E::VarTh>(x.th->v)) {
    Interface::msg(
        "Not a valid thread identifier",
        strprintf("The thread \"%s\" is not valid as identifier", E::tid_to_str(*x.th).c_str()));
    throw No_thread();
  }
  if (!E::is_tid_val(*x.th)) {
    Interface::msg("Not a closed thread id",
                   strprintf("Looking for transition information over a closed system, a closed "
                             "thread identifier was expected, but instead %s was provided as "
                             "argument.",
                             E::tid_to_str(*x.th).c_str()));
    throw Open_thread_identifier(*x.th);
  }
  const int i = E::var_val(*std::get<E::VarTh>(x.th->v).v);
  for (const auto& [thread, line, fs] : r) {
    if (thread == i && line == x.line) return E::disj_list(fs);
  }
  Interface::msg("No transition relation information found",
                 strprintf("While looking for transition relation information for transition "
                           "%s. No information could be found related to such transition.",
                           trans_to_str(x).c_str()));
  throw Missing_transition_info(x);
}

// The thread can take x when the enabling condition of at least one branch of the statement at
// that line holds.
formula enabled(const System::system& s, const trans& x) {
  return E::disj_list(
      Statement::enabling_condition(x.th, System::get_statement_at(s, x.line).second));
}

// With a heap the conditions are returned unchanged; otherwise every formula is cleaned in a copy,
// while the node, edge and transition labels are kept. The satisfaction list is empty and is left
// out.
vd_vc post_process(bool has_heap, const vd_vc& v) {
  if (has_heap) return v;
  const auto clean = [](const formula& f) { return Vcgen::clean_formula(false, f); };
  vd_vc out = v;
  out.initialization = clean(v.initialization);
  for (auto& [n, x, f] : out.consecution) f = clean(f);
  for (formula& f : out.acceptance) f = clean(f);
  for (auto& [e, x, f] : out.fairness) f = clean(f);
  return out;
}

// Like the accessors after it, this returns a reference into v, so the result must not be kept
// longer than the vd_vc it came from.
const formula& vd_initialization(const vd_vc& v) {
  return v.initialization;
}
const std::vector<std::tuple<node_id, trans, formula>>& vd_consecution(const vd_vc& v) {
  return v.consecution;
}
const std::vector<formula>& vd_acceptance(const vd_vc& v) {
  return v.acceptance;
}
const std::vector<std::tuple<edge_key, trans, formula>>& vd_fairness(const vd_vc& v) {
  return v.fairness;
}
const std::vector<formula>& vd_satisfaction(const vd_vc& v) {
  return v.satisfaction;
}

// ---------------------------------------------------------------------------
// Closed diagrams

vd_vc gen_vd_vc(bool no_frame, const System::system& system, const vd& d) {
  // The thread count comes from the diagram, not from the caller's system, so that the relations
  // cover the numbered threads that the diagram's transitions may name. Everything below must use
  // this copy.
  const System::system s = System::set_threads(system, d.threads);
  vd_vc v;
  std::vector<formula> init;
  for (node_id n : d.initial) init.push_back(mu(d.nodes, n));
  v.initialization = implies(Vcgen::gen_theta(std::nullopt, s), E::disj_list(init));

  // One entry per thread and line with its list of branches. It is computed once and shared by the
  // consecution, acceptance and fairness loops.
  const closed_relations r = Vcgen::vcgen_closed(no_frame, false, s);

  for (const auto& [n, fn] : d.nodes) {
    const std::vector<node_id> ss = succ_of(d.succ, n);
    for (const auto& [i, l, fs] : r) {
      const formula a = conj(fn, E::disj_list(fs));
      // A step of any thread from node n must end in one of n's successors. This covers steps that
      // no edge names too, so a node that other threads can leave unchanged usually needs an edge
      // to itself.
      const formula c =
          disj_of_nodes(ss, [&](node_id t) { return next(no_frame, a, mu(d.nodes, t)); });
      v.consecution.emplace_back(n, trans{l, E::build_num_tid(i)}, implies(a, c));
    }
  }

  for (const acceptance_pair& p : d.acceptance) {
    // Each pair is combined with each edge and each relation entry: 2 pairs, 3 edges and 4 entries
    // give 24 conditions, less those of Free edges.
    for (const auto& [e, info] : d.edges) {
      const auto [s_id, t_id] = e;
      for (const auto& [i, l, fs] : r) {
        const formula rh = E::disj_list(fs);
        const formula m = next(no_frame, rh, mu(d.nodes, t_id));
        const formula h = conj(rh, conj(mu(d.nodes, s_id), m));
        const term ds = app_delta(p.delta, s_id);
        // The next ranking value must be primed by the same rule and relation as the target
        // formula m; otherwise the two would speak of different states.
        const term dt = next_term(no_frame, rh, app_delta(p.delta, t_id));
        const formula lt = cons_less_relation(E::term_sort(ds), dt, ds);
        add_acceptance_vc(v, role_of(p, e), h, lt, dt, ds);
      }
    }
  }

  for (const auto& [e, info] : d.edges) {
    const formula& ms = mu(d.nodes, e.first);
    for (const trans& x : info.trans) {
      const formula rx = tran_assoc(x, r);
      // The goal covers every target that x leads to from this source, not just the target of e.
      // If x labels both (1,2) and (1,3), each edge asks for the formula of 2 or that of 3 in the
      // next state.
      const formula g = disj_of_nodes(trans_succ_of(d.trans_succ, e.first, x), [&](node_id t) {
        return next(no_frame, rx, mu(d.nodes, t));
      });
      v.fairness.emplace_back(e, x, implies(conj(ms, rx), g));
      // The second half of fairness: wherever the source formula holds, x can be taken. Without
      // it, a fair transition could label a node at which it is blocked.
      v.fairness.emplace_back(e, x, implies(ms, enabled(s, x)));
    }
  }
  return in_generation_order_reversed(std::move(v));
}

// ---------------------------------------------------------------------------
// Parametrized diagrams

namespace {

// The threads of a vocabulary: the program's own tid variables name stored
// values, not threads that take steps.
std::vector<tid> threads_of(const System::system& s, const std::vector<tid>& voc) {
  std::vector<tid> r;
  for (const tid& t : voc)
    if (!Vcgen::is_program_tid(t, &s)) r.push_back(t);
  return r;
}

}  // namespace

vd_vc gen_pvd_vc(bool no_frame, const System::system& s, const pvd& d) {
  const std::vector<int> lines =
      VornLib::rangeList(1, static_cast<int>(System::get_statements(s).size()));
  const std::vector<tid>& prm = d.params;
  vd_vc v;

  std::vector<formula> init;
  for (node_id n : d.initial) init.push_back(mu(d.nodes, n));
  const formula i = E::disj_list(init);
  // The initial condition is instantiated for the threads that the initial formulas mention, as
  // these are the ones the consequent speaks about.
  v.initialization = implies(Vcgen::gen_theta(threads_of(s, elements(E::all_voc(i))), s), i);

  for (const auto& [n, fn] : d.nodes) {
    const std::vector<node_id> ss = succ_of(d.succ, n);
    const std::vector<tid> voc = threads_of(s, tvoc(d, n, ss, prm));
    // Structured bindings are captured through copies (clang 14 does not
    // capture them).
    const auto consequent = [&, n = n](const formula& a) {
      // The successor must satisfy its node formula and also respect the edge's box parameters;
      // the two stay together in one disjunct, because a different successor may put a different
      // demand on the parameters.
      return disj_of_nodes(ss, [&](node_id t) {
        return conj(next(no_frame, a, mu(d.nodes, t)), beta_in_step(no_frame, d, n, t, a));
      });
    };
    for (int l : lines) {
      // With voc {i, j}, each line yields three conditions: one for a step of i, one for j, and
      // the one below for any other thread. Together they cover every thread that could move.
      for (const tid& t : voc) {
        const formula a = conj(fn, rho(s, no_frame, t, l, voc));
        v.consecution.emplace_back(n, trans{l, t}, implies(a, consequent(a)));
      }
      const auto [k, ineq] = gen_fresh_and_build_ineq(voc);
      // The relation is built with k among its threads, because k is the one that moves, and the
      // inequalities join the hypothesis so that k differs from every named thread.
      std::vector<tid> with_k{k};
      with_k.insert(with_k.end(), voc.begin(), voc.end());
      const formula a = conj(fn, conj(rho(s, no_frame, k, l, with_k), ineq));
      v.consecution.emplace_back(n, trans{l, k}, implies(a, consequent(a)));
    }
  }

  for (const acceptance_pair& p : d.acceptance) {
    for (const auto& [e, info] : d.edges) {
      const auto [s_id, t_id] = e;
      const std::vector<tid> voc = threads_of(s, tvoc(d, s_id, {t_id}, prm));
      const formula& ms = mu(d.nodes, s_id);
      // In this loop the box equations are an assumption, not a goal, so the full beta is used
      // instead of the filtered beta_in_step. A repeated edge pair is visited once per binding,
      // but beta uses its latest arrow type each time.
      const formula b = beta(d, s_id, t_id);
      const term ds = app_delta(p.delta, s_id);
      const term dt = app_delta(p.delta, t_id);
      const E::sort srt = E::term_sort(ds);
      const formula mt_full = E::prime(mu(d.nodes, t_id));
      const term dt_full = E::prime_term(dt);
      // Built even when frames are off or the edge is Free, so a ranking function of an
      // unsupported sort or format is rejected whatever the edge's role.
      const formula lt_full = cons_less_relation(srt, dt_full, ds);
      const edge_role role = role_of(p, e);
      // One thread's step r, with `extra` the further facts of the step.
      const auto step = [&, t_id = t_id](const formula& r, const std::vector<formula>& extra) {
        std::vector<formula> restrict_to{r};
        restrict_to.insert(restrict_to.end(), extra.begin(), extra.end());
        restrict_to.push_back(b);
        // Holds all the facts of the step that may prime a variable. b belongs here because its
        // equations prime box parameters: leaving it out would let the target formula mention i
        // while b speaks of i'.
        const formula scope = E::conj_list(restrict_to);
        const formula m = no_frame ? E::prime_only(modified_by(scope), mu(d.nodes, t_id)) : mt_full;
        const term dd = no_frame ? E::prime_term_only(modified_by(scope), dt) : dt_full;
        // The order must be rebuilt from dd, since the ranking term is primed according to this
        // step; lt_full compares the fully primed term.
        const formula lt = no_frame ? cons_less_relation(srt, dd, ds) : lt_full;
        std::vector<formula> h{r};
        h.insert(h.end(), extra.begin(), extra.end());
        h.insert(h.end(), {ms, m, b});
        add_acceptance_vc(v, role, E::conj_list(h), lt, dd, ds);
      };
      for (int l : lines) {
        for (const tid& t : voc) step(rho(s, no_frame, t, l, voc), {});
        const auto [k, ineq] = gen_fresh_and_build_ineq(voc);
        std::vector<tid> with_k{k};
        with_k.insert(with_k.end(), voc.begin(), voc.end());
        // The fresh thread's inequalities are passed as an extra fact, so they reach both the
        // scope and the hypothesis.
        step(rho(s, no_frame, k, l, with_k), {ineq});
      }
    }
  }

  for (const auto& [e, info] : d.edges) {
    const formula& ms = mu(d.nodes, e.first);
    for (const trans& x : info.trans) {
      // A closed diagram gets a message and No_thread from tran_assoc in this case; here the
      // exception is raised without a message. It has to come before the dereferences of x.th
      // below.
      if (!x.th) throw Unparametrized_transition();
      const formula r = rho(s, no_frame, *x.th, x.line, {*x.th});
      std::vector<formula> eqs;
      // The source's box must keep its thread during the fair step. With a box binding i this
      // assumes i' = i, so the target formula speaks about the same thread that the source formula
      // did.
      for (const tid& p : node_box_param_list(d.box_table, e.first)) {
        eqs.push_back(E::eq_tid(E::prime_tid(p), p));
      }
      std::vector<formula> as{ms, r};
      as.insert(as.end(), eqs.begin(), eqs.end());
      const formula a = E::conj_list(as);
      const formula g = disj_of_nodes(trans_succ_of(d.trans_succ, e.first, x),
                                      [&](node_id t) { return next(no_frame, a, mu(d.nodes, t)); });
      v.fairness.emplace_back(e, x, implies(a, g));
      std::vector<formula> en{ms};
      en.insert(en.end(), eqs.begin(), eqs.end());
      v.fairness.emplace_back(e, x, implies(E::conj_list(en), enabled(s, x)));
    }
  }

  // Decided from the system passed in, so when check_pvd has removed the heap from the globals,
  // the conditions are cleaned here.
  const bool has_heap = System::get_global(s).mem(System::heap_name);
  return post_process(has_heap, in_generation_order_reversed(std::move(v)));
}

// ---------------------------------------------------------------------------
// Checking

namespace {

using driver = bool (*)(Vcgen::vc_table&, const Vcgen::solver_info&, const std::string&);

// Proves one kind again with the diagram's support formulas added to its table. The table is
// changed in place, and a kind that already succeeded is neither changed nor run again.
bool support_if_needed(bool answer, Vcgen::vc_table& table, const char* name, const pvd& d,
                       const Vcgen::solver_info& info, driver run) {
  if (answer) return true;
  std::printf("Adding support for: %s\n", name);
  Vcgen::support_formula_table(d.support, table);
  return run(table, info, std::string(name) + " with support:\n");
}

// Drops the labels and keeps the formulas. It is a template because consecution entries begin with
// a node and fairness entries with an edge, while both hold the formula in third place.
std::vector<formula> third(const auto& entries) {
  std::vector<formula> out;
  for (const auto& entry : entries) out.push_back(std::get<2>(entry));
  return out;
}

}  // namespace

// Returns true when every kind of condition is proved, either directly or with support. Exceptions
// from the generator pass through to the caller.
bool check_pvd(const System::system& system, const pvd& d, const Vcgen::solver_info& given) {
  const Vcgen::solver_info info = Vcgen::covering(given, system);
  const driver run = info.use_tll ? Vcgen::use_full_tll_dp : Vcgen::use_full_num_dp;
  struct stat st;
  // An output file left by an earlier run is removed before any procedure runs; an empty name
  // means there is no file to remove.
  if (!info.out_file.empty() && ::stat(info.out_file.c_str(), &st) == 0) {
    std::remove(info.out_file.c_str());
  }
  // The numeric procedure knows no heap. The globals are copied first: the
  // caller's system keeps its heap.
  System::system s = system;
  // This must be done before the conditions are generated, because gen_pvd_vc looks for the heap
  // in s to decide whether to clean its formulas.
  if (!info.use_tll) {
    s.global = system.global.copy();
    s = System::del_global_var(s, System::heap_name);
  }
  const vd_vc vcs = gen_pvd_vc(info.no_frame, s, d);

  // One kind of condition with its texts and its table. The answer keeps the result of the first
  // run, which decides whether the second pass has to touch the table.
  struct kind {
    const char* name;
    const char* analyzing;
    const char* header;
    Vcgen::vc_table table;
    bool answer = false;
  };
  std::vector<kind> kinds;
  kinds.push_back({"Initialization", "Analyzing initialization...", "Initialization:\n",
                   Vcgen::formula_list_to_table({vcs.initialization})});
  kinds.push_back({"Consecution", "Analyzing consecution...", "\n\nConsecution:\n",
                   Vcgen::formula_list_to_table(third(vcs.consecution))});
  kinds.push_back({"Fairness", "Analyzing fairness...", "\n\nFairness:\n",
                   Vcgen::formula_list_to_table(third(vcs.fairness))});
  // The acceptance conditions are proved like the others: without them the
  // diagram says nothing about progress. A diagram without any is checked
  // as the three kinds above.
  if (!vcs.acceptance.empty())
    kinds.push_back({"Acceptance", "Analyzing acceptance...", "\n\nAcceptance:\n",
                     Vcgen::formula_list_to_table(vcs.acceptance)});

  bool all = true;
  for (kind& k : kinds) {
    std::printf("%s\n", k.analyzing);
    // The procedure runs before the results are combined, so one failed kind does not keep the
    // later ones from being analyzed.
    k.answer = run(k.table, info, k.header);
    all = all && k.answer;
  }
  if (all) {
    std::printf("All VCs verified. No need for support...\n");
    return true;
  }
  std::printf("---- Adding support to unverified VCs...\n");
  bool supported = true;
  for (kind& k : kinds) {
    // The call stands to the left of && on purpose: with the operands swapped, the first kind that
    // fails even with support would stop the remaining ones from being tried.
    supported = support_if_needed(k.answer, k.table, k.name, d, info, run) && supported;
  }
  return supported;
}

}  // namespace Diagrams
