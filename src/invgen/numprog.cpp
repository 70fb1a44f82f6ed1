// The numeric abstraction of a program: counters of the threads at each
// position (or label), the composed threads followed one by one, and the
// placeholder selfloops that stand for the other threads.

#include "invgen/numprog.hpp"

#include "formula/interface.hpp"
#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "program/bridge.hpp"
#include "program/init_cond.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <set>

namespace Numprog {

namespace E = Expression;

namespace {

// The variables of the last problem made.
struct ProblemState {
  E::VariableSet vars;
};
ProblemState& problem_state() {
  static ProblemState s;
  return s;
}
const ModuleState::Registration registered{[] { problem_state() = ProblemState(); }};

E::VariableSet& var_set() {
  return problem_state().vars;
}

E::formula f_true() {
  return E::formula{E::True{}};
}
E::formula f_false() {
  return E::formula{E::False{}};
}

E::integer counter(const std::string& suffix) {
  return E::integer{E::VarInt{E::build_var(E::count_prefix + suffix, E::sort::Int, false,
                                           std::nullopt, std::nullopt, E::kind::Normal)}};
}

const E::variable& var_of(const E::integer& i) {
  return *std::get<E::VarInt>(i.v).v;
}

std::vector<int> positions_up_to(int last) {
  return VornLib::rangeList(1, last);
}

}  // namespace

const E::tid& k_thread() {
  static const E::tid k = E::build_var_tid("k");
  return k;
}

const E::VariableSet& problem_var_set() {
  return var_set();
}

E::formula own_identity(const E::tid& th, const E::formula& f) {
  return E::param_formula(
      [&](const std::optional<E::variable>& v) -> std::optional<E::tid> {
        if (!v) return std::nullopt;
        if (!v->th && E::var_compare(E::unprime_variable(*v), System::me_var) == 0) return th;
        return v->th;
      },
      f);
}

// ---------------------------------------------------------------------------
// Transition records

namespace {

std::vector<E::variable> preserved(const E::formula& modifies) {
  E::VariableSet changed;
  for (const E::variable& v : E::primed_vars(modifies)) changed.insert(v);
  std::vector<E::variable> out;
  for (const E::variable& v : var_set())
    if (!changed.count(v)) out.push_back(v);
  return out;
}

}  // namespace

trans_info new_trans_info(const location& sloc, const location& eloc, const E::formula& guard,
                          const E::formula& relat) {
  return trans_info{sloc, eloc, guard, relat, preserved(relat)};
}

trans_info new_trans_info_modifying(const location& sloc, const location& eloc,
                                    const E::formula& guard, const E::formula& relat,
                                    const E::formula& modifies) {
  return trans_info{sloc, eloc, guard, relat, preserved(modifies)};
}

trans_info update_param_trans_info(const trans_info& info, const location& from, const location& to,
                                   const E::tid& th) {
  return new_trans_info(from, to, E::param(th, info.guard), E::param(th, info.relat));
}

// ---------------------------------------------------------------------------
// The problem name

std::string trs_problem_name(const std::string& base) {
  static const std::set<std::string> keywords{
      "problem",  "var",  "shared",    "global", "local", "nat",      "real", "init",
      "initial",  "inv",  "invariant", "final",  "loc",   "location", "trs",  "transition",
      "preserve", "pres", "goto",      "true",   "false", "end"};
  std::string name;
  for (char c : base) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "p_" + name;
  if (keywords.count(name)) name += "_";
  return name;
}

// ---------------------------------------------------------------------------
// Building the problem

namespace {

// Thread-identifier equalities and disequalities between thread variables
// as integer comparisons, so that the transition-system form splits a
// disequality into its two strict cases.
struct TidAsInt {
  static std::optional<E::integer> as_int(const E::term& t) {
    const auto* x = std::get_if<E::TidT>(&t.v);
    if (!x) return std::nullopt;
    const auto* v = std::get_if<E::VarTh>(&x->t->v);
    if (!v) return std::nullopt;
    if (E::is_tid_val(*x->t)) {
      if (std::optional<int> n = E::read_int(v->v->id)) return E::integer{E::IntVal{*n}};
    }
    return E::integer{E::VarInt{v->v}};
  }

  static E::atom atom(const E::atom& a) {
    if (const auto* x = std::get_if<E::Eq>(&a.v)) {
      auto l = as_int(x->e->left), r = as_int(x->e->right);
      if (l && r) return E::atom{E::Eq{E::eq{E::term{E::IntT{*l}}, E::term{E::IntT{*r}}}}};
    }
    if (const auto* x = std::get_if<E::InEq>(&a.v)) {
      auto l = as_int(x->d->left), r = as_int(x->d->right);
      if (l && r) return E::atom{E::InEq{E::diseq{E::term{E::IntT{*l}}, E::term{E::IntT{*r}}}}};
    }
    return a;
  }

  // The connectives and literals are rebuilt as they are; only the atoms
  // are looked at.
  struct Rewrite : traversal::Rewrite<Rewrite> {
    using traversal::Rewrite<Rewrite>::operator();
    E::atom operator()(const E::atom& a) const { return atom(a); }
  };

  static E::formula formula(const E::formula& f) { return Rewrite{}(f); }
};

std::vector<E::variable> gen_all_num_vars(const System::system& s,
                                          const std::vector<E::tid>& threads, int positions,
                                          bool use_labels) {
  std::vector<E::variable> vars{System::me_var};
  // Two or more composed threads each have an identity of their own.
  if (threads.size() >= 2)
    for (const E::tid& t : threads) vars.push_back(E::set_var_th(System::me_var, t));
  for (const E::variable& v : System::get_variable_list(System::get_global(s))) {
    E::variable w = v;
    w.proc = std::nullopt;
    vars.push_back(w);
  }
  auto procedure_vars = [&](const std::optional<E::tid>& th) {
    for (const std::string& p : System::get_proc_name_list(s, true)) {
      const System::proc_info& info = System::get_proc_by_name(s, p);
      for (const System::var_table* t : {&info.inputs, &info.locals})
        for (const E::variable& v : System::get_var_list(*t, p))
          vars.push_back(th ? E::param_variable(*th, v) : v);
    }
  };
  if (threads.empty()) procedure_vars(std::nullopt);
  for (const E::tid& t : threads) procedure_vars(t);
  vars.push_back(var_of(E::count_var));
  if (use_labels) {
    for (const auto& [label, ps] : System::get_labels_list(System::get_labels(s))) {
      (void)ps;
      vars.push_back(var_of(counter(label)));
    }
  } else {
    for (int p : positions_up_to(positions)) vars.push_back(var_of(counter(std::to_string(p))));
  }
  return vars;
}

E::formula counter_equations(const System::system& s, int first, int positions, bool use_labels) {
  std::vector<E::formula> eqs;
  if (!use_labels) {
    eqs.push_back(E::eq_int(counter(std::to_string(first)), E::count_var));
    for (int p : positions_up_to(positions))
      if (p != first)
        eqs.push_back(E::eq_int(counter(std::to_string(p)), E::integer{E::IntVal{0}}));
    return E::conj_list(eqs);
  }
  const System::label_table& labels = System::get_labels(s);
  std::vector<std::string> at_first = System::get_labels_for_pos(labels, first);
  for (const std::string& l : at_first) eqs.push_back(E::eq_int(counter(l), E::count_var));
  for (const auto& [l, ps] : System::get_labels_list(labels)) {
    (void)ps;
    if (std::find(at_first.begin(), at_first.end(), l) == at_first.end())
      eqs.push_back(E::eq_int(counter(l), E::integer{E::IntVal{0}}));
  }
  return E::conj_list(eqs);
}

E::formula initial_condition(const System::system& s, const std::vector<E::tid>& threads, int first,
                             int positions, bool use_labels) {
  int k = threads.empty() ? 1 : static_cast<int>(threads.size());
  std::vector<E::formula> g{E::greatereq_form(E::count_var, E::integer{E::IntVal{k}})};
  for (const E::formula& f : Vcgen::gen_global_init_cond(s)) g.push_back(f);
  std::vector<E::formula> l;
  std::vector<E::formula> locals = Vcgen::gen_local_init_cond(s, System::main_name);
  if (threads.empty()) {
    l = locals;
  } else {
    for (const E::tid& t : threads)
      for (const E::formula& f : locals) l.push_back(E::param(t, f));
  }
  l.push_back(counter_equations(s, first, positions, use_labels));
  return E::expr_and_removing_true(E::conj_list(g), E::conj_list(l));
}

trans_info_table build_trans_info(const System::system& s, int statements, bool use_labels) {
  trans_info_table table;
  const System::label_table& labels = System::get_labels(s);
  for (int p = 1; p <= statements; ++p) {
    E::formula presence =
        use_labels ? E::someone_at_labels(System::get_labels_for_pos(labels, p)) : E::someone_at(p);
    int branch = 0;
    const Statement::statement& st = System::get_statement_at(s, p).second;
    for (const Bridge::cond_effect& ce :
         Bridge::gen_st_cond_effect_for_th(false, st, std::nullopt)) {
      E::formula move = f_true();
      if (ce.pos != ce.next_pos) {
        move = use_labels ? E::build_label_change(System::get_labels_for_pos(labels, ce.pos),
                                                  System::get_labels_for_pos(labels, ce.next_pos))
                          : E::build_pos_change(ce.pos, ce.next_pos);
      }
      for (const std::vector<E::formula>& d : E::dnf(E::to_trs(TidAsInt::formula(ce.cond)))) {
        E::formula guard = E::expr_and_removing_true(presence, E::conj_list(d));
        E::formula relat = E::expr_and_removing_true(move, ce.effect);
        table.emplace(trans_key{ce.pos, ce.next_pos, branch},
                      new_trans_info({ce.pos}, {ce.next_pos}, guard, relat));
        ++branch;
      }
    }
  }
  return table;
}

void gen_transitions(const trans_info_table& table, const std::vector<E::tid>& threads,
                     int positions, const std::vector<location>& locations, bool with_selfloops,
                     std::vector<num_transition>& transitions,
                     std::vector<num_transition>& selfloops) {
  const int n = static_cast<int>(threads.size());
  const std::vector<int> all = positions_up_to(positions);
  for (const auto& [key, info] : table) {
    const auto& [p, q, b] = key;
    for (int i = 0; i < n; ++i) {
      for (const auto& [before, after] : VornLib::mid_comb_tuple(all, n, i)) {
        location from = before, to = before;
        from.push_back(p);
        to.push_back(q);
        from.insert(from.end(), after.begin(), after.end());
        to.insert(to.end(), after.begin(), after.end());
        trans_info moved = update_param_trans_info(info, from, to, threads[i]);
        // With one composed thread "me" is its identity; with more, each
        // speaks of its own, as the other threads' steps do.
        if (n >= 2)
          moved = new_trans_info(from, to, own_identity(threads[i], moved.guard),
                                 own_identity(threads[i], moved.relat));
        transitions.push_back(
            num_transition{from, to, b, 0, trans_origin{p, q, threads[i]}, std::move(moved)});
      }
    }
  }
  if (!with_selfloops || n == 0) return;
  for (const location& l : locations) {
    for (const auto& [key, info] : table) {
      (void)info;
      const auto& [p, q, b] = key;
      for (int i = 0; i < n; ++i)
        selfloops.push_back(num_transition{{p},
                                           {q},
                                           b,
                                           i,
                                           trans_origin{p, q, k_thread()},
                                           new_trans_info(l, l, f_false(), f_true())});
    }
  }
}

std::vector<location> gen_visit_order(const std::vector<num_transition>& transitions,
                                      const location& start) {
  std::map<location, std::set<location>> succ;
  for (const num_transition& t : transitions) succ[t.from].insert(t.to);
  std::set<location> visited;
  std::vector<location> order;
  std::deque<location> queue{start};
  while (!queue.empty()) {
    location l = std::move(queue.front());
    queue.pop_front();
    if (!visited.insert(l).second) continue;
    order.push_back(l);
    auto it = succ.find(l);
    if (it == succ.end()) continue;
    for (const location& m : it->second)
      if (!visited.count(m)) queue.push_back(m);
  }
  return order;
}

// Every formula of the problem must be writable for the analyzers and speak
// only of problem variables; a statement that cannot be written is named.
void check_problem(const System::system& s, const num_problem& p) {
  check_variable_names(p.vars);
  auto statement_error = [&](int pos, const std::string& why) {
    std::string text = "The statement at position " + std::to_string(pos);
    if (const auto* st = System::get_statements(s).find_opt(pos))
      text += " (procedure " + st->first + ")";
    text += " cannot be written for the analyzers: " + why + ".";
    Interface::msg("Statement not expressible", text);
    throw Unreadable_formula(why);
  };
  auto check = [&](int pos, const trans_info& info) {
    try {
      trs_formula_to_str(info.guard, false, "its condition", &var_set());
      trs_formula_to_str(info.relat, true, "its effect", &var_set());
    } catch (const Unreadable_formula& e) {
      statement_error(pos, e.arg());
    } catch (const No_numerical_expression& e) {
      statement_error(pos, "the thread identifier " + e.arg() + " has no name");
    }
  };
  // Without composed threads the branches are the problem's only formulas
  // over procedure variables; with them, the transitions are.
  if (p.transitions.empty()) {
    for (const auto& [key, info] : p.trans_infos) check(std::get<0>(key), info);
  }
  for (const num_transition& t : p.transitions) check(t.origin.pos, t.info);
  for (const num_location& l : p.locations) {
    if (std::holds_alternative<E::False>(l.second.v)) continue;
    std::string why;
    try {
      trs_formula_to_str(l.second, false, "the initial condition", &var_set());
    } catch (const Unreadable_formula& e) {
      why = e.arg();
    }
    if (!why.empty()) {
      Interface::msg("Initial condition not expressible",
                     "The initial condition cannot be written for the analyzers: " + why + ".");
      throw Unreadable_formula(why);
    }
  }
}

// A global named like a counter would be taken for it: its initial value
// lost and its assignments applied to the counter. Such a program is refused
// before the counters' names are cleared from the globals.
void check_counter_clashes(const System::system& s) {
  for (const E::variable& v : System::get_variable_list(System::get_global(s))) {
    if (!System::is_counter_name(System::get_labels(s), v.id)) continue;
    Interface::msg("Variable name not expressible",
                   "The variable name \"" + v.id +
                       "\" is reserved for the thread counters of the problem (\"" +
                       E::count_prefix + "\", and \"" + E::count_prefix +
                       "\" followed by a position or a label).");
    throw Bad_variable_name(v.id);
  }
}

// The memory that a problem takes grows with its locations, transitions
// and selfloops and with the steps that the fixpoint check makes of them,
// each of which holds formulas over every variable of the problem: about
// this many bytes for each of them and each variable (as measured on
// problems of one to five composed threads).
constexpr double kBytesPerStepAndVariable = 256;

// A count as a number, or in powers of ten when it is too large to read.
std::string count_str(double x) {
  return x < 1e15 ? strprintf("%.0f", x) : strprintf("%.3g", x);
}

double memory_of_machine() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(pages) * static_cast<double>(page_size);
}

// The problem's size, estimated before anything of it is built: its
// locations are all combinations of the positions of the composed threads,
// each thread takes each branch beside every combination of the others,
// and every location has a selfloop step per branch and composed thread
// (made by the fixpoint check in lazy mode even when the problem has no
// selfloops); with interference the check takes every transition from
// every location. Raises Problem_too_large after its box when it cannot fit
// in the memory of the machine.
void check_size(int positions, int branches, int threads, int variables, bool with_selfloops,
                abs_int_mode mode) {
  const double k = threads;
  const double locations = std::pow(static_cast<double>(positions), k);
  const double transitions = branches * k * std::pow(static_cast<double>(positions), k - 1);
  const bool lazy = mode == abs_int_mode::Lazy;
  const double selfloops = with_selfloops || lazy ? locations * branches * k : 0;
  const double other_steps = lazy ? 0 : transitions * locations;
  const double bytes = (locations + transitions + selfloops + other_steps) *
                       std::max(variables, 1) * kBytesPerStepAndVariable;
  const double memory = memory_of_machine();
  if (bytes <= memory) return;
  const std::string text = strprintf(
      "The problem of %d composed thread%s would have %s locations, %s transitions and %s "
      "steps of other threads to follow or check, taking about %s MB: more than the %s MB of "
      "memory of this machine.",
      threads, threads == 1 ? "" : "s", count_str(locations).c_str(),
      count_str(transitions).c_str(), count_str(selfloops + other_steps).c_str(),
      count_str(std::ceil(bytes / 1e6)).c_str(), count_str(std::floor(memory / 1e6)).c_str());
  Interface::msg("Problem too large", text);
  throw Problem_too_large(count_str(locations) + " locations");
}

}  // namespace

num_problem new_num_problem(const std::string& name, bool with_selfloops, const System::system& s,
                            const std::vector<E::tid>& threads, bool use_labels,
                            const std::optional<round_tactic>& tactic, bool update_locations,
                            abs_int_mode mode) {
  check_counter_clashes(s);
  System::del_counter_vars(s);
  const int statements = static_cast<int>(System::get_statements(s).size());
  const int positions = statements + 1;

  num_problem p;
  p.name = name;
  p.positions = positions;
  p.vars = gen_all_num_vars(s, threads, positions, use_labels);
  var_set().clear();
  for (const E::variable& v : p.vars) var_set().insert(v);

  const int k = threads.empty() ? 1 : static_cast<int>(threads.size());
  p.trans_infos = build_trans_info(s, statements, use_labels);
  check_size(positions, static_cast<int>(p.trans_infos.size()), k, static_cast<int>(p.vars.size()),
             with_selfloops, mode);
  const int first = System::get_proc_by_name(s, System::main_name).first_line;
  const E::formula init = initial_condition(s, threads, first, positions, use_labels);
  std::vector<location> locs = VornLib::comb(positions_up_to(positions), k);
  location initial;
  for (const location& l : locs) {
    bool at_first = std::all_of(l.begin(), l.end(), [&](int x) { return x == first; });
    if (at_first) initial = l;
    p.locations.emplace_back(l, at_first ? init : f_false());
    if (at_first) p.initial_conditions.emplace_back(l, init);
  }

  gen_transitions(p.trans_infos, threads, positions, locs, with_selfloops, p.transitions,
                  p.selfloops);
  location start(threads.size(), first);
  p.options = num_options{threads, tactic,           gen_visit_order(p.transitions, start),
                          initial, update_locations, mode};
  check_problem(s, p);
  return p;
}

}  // namespace Numprog
