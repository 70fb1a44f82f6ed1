#include "invgen/fixpoint_check.hpp"

#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "program/system.hpp"
#include "solvers/num_solver.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>

namespace Numprog {

namespace E = Expression;

FixpointStats& fixpoint_stats() {
  static FixpointStats s;
  return s;
}

const ModuleState::Registration registered{[] { fixpoint_stats().reset(); }};

namespace {

const NumSolver::num_solver& solver() {
  static const NumSolver::num_solver s = NumSolver::choose("default");
  return s;
}

bool is_false(const E::formula& f) {
  return std::holds_alternative<E::False>(f.v);
}

bool is_me(const E::variable& v) {
  return !v.th && E::var_compare(E::unprime_variable(v), System::me_var) == 0;
}

// "me" itself or a composed thread's own identity.
bool is_identity(const E::variable& v) {
  return E::var_compare(E::unprime_variable(E::set_var_th(v, std::nullopt)), System::me_var) == 0;
}

E::integer int_var(const E::variable& v) {
  return E::integer{E::VarInt{v}};
}

E::formula primed(const E::formula& f) {
  return E::priming_formula(true, nullptr, f);
}

// v' = v for every v of vs.
void add_unchanged(const std::vector<E::variable>& vs, std::vector<E::formula>& out) {
  for (const E::variable& v : vs)
    out.push_back(E::eq_int(int_var(E::prime_variable(v)), int_var(v)));
}

// The problem variables that do not occur primed in r.
std::vector<E::variable> unchanged_by(const num_problem& p, const E::formula& r) {
  E::VariableSet changed;
  for (const E::variable& v : E::primed_vars(r)) changed.insert(v);
  std::vector<E::variable> out;
  for (const E::variable& v : p.vars)
    if (!changed.count(v)) out.push_back(v);
  return out;
}

// Every variable of a composed thread (and "me") moved to that thread's
// double, so that a formula about composed thread i speaks of another
// thread standing where i stands.
E::formula renamed_apart(const std::map<E::tid, E::tid>& doubles, const E::tid& me_double,
                         const E::formula& f) {
  return E::param_formula(
      [&](const std::optional<E::variable>& v) -> std::optional<E::tid> {
        if (!v) return std::nullopt;
        if (is_me(*v)) return me_double;
        if (v->th) {
          auto it = doubles.find(*v->th);
          if (it != doubles.end()) return it->second;
        }
        return v->th;
      },
      f);
}

// The variables of a numeric formula renamed one by one, wherever they
// stand; a thread variable compared with another thread is compared as an
// integer.
struct var_renamer : traversal::Rewrite<var_renamer> {
  std::function<E::variable(const E::variable&)> f;

  using traversal::Rewrite<var_renamer>::operator();
  E::variable operator()(const E::variable& v) const { return f(v); }
  E::tid index(const E::tid& t) const { return (*this)(t); }
  E::term operator()(const E::term& t) const {
    // Thread identifiers are compared as integers, as the problem texts
    // compare them.
    if (const auto* x = std::get_if<E::TidT>(&t.v)) {
      if (const auto* v = std::get_if<E::VarTh>(&x->t->v)) {
        if (E::is_tid_val(*x->t))
          if (std::optional<int> n = E::read_int(v->v->id))
            return E::term{E::IntT{E::integer{E::IntVal{*n}}}};
        return E::term{E::IntT{E::integer{E::VarInt{f(*v->v)}}}};
      }
    }
    return traversal::rebuild(*this, t);
  }
  E::formula formula(const E::formula& g) const { return (*this)(g); }
};

// The solver's form of a query: a next-state variable and the identity of
// another thread each become a plain variable of a name that no program
// variable has ("'" and "__" cannot appear in a program's names).
E::variable solver_variable(const E::variable& v) {
  E::variable w = v;
  if (w.th && !E::is_local_var(w)) {
    w.id += "__" + E::tid_to_str(*w.th);
    w.th.reset();
  }
  if (w.primed) {
    w.id += "'";
    w.primed = false;
  }
  return w;
}

}  // namespace

E::formula solver_form(const E::formula& f) {
  return var_renamer{{}, solver_variable}.formula(f);
}

E::formula from_solver_form(const E::formula& f, const std::vector<E::formula>& originals) {
  std::map<E::variable, E::variable, E::VarCompare> back;
  for (const E::formula& o : originals)
    for (const E::variable& v : E::all_vars_as_set(o)) back.emplace(solver_variable(v), v);
  return var_renamer{{},
                     [&back](const E::variable& v) {
                       auto found = back.find(v);
                       return found == back.end() ? v : found->second;
                     }}
      .formula(f);
}

namespace {

class checker {
 public:
  checker(const num_problem& p, const inv_table& t) : p_(p), t_(t) {}

  fixpoint_report run() {
    if (!initiation()) return report_;
    transitions();
    selfloops();
    interference();
    decide();
    return report_;
  }

 private:
  const num_problem& p_;
  const inv_table& t_;
  fixpoint_report report_;

  // One solver run: the conjunction of lhs implies rhs. Records the first
  // failure under `what`.
  bool implies(const std::vector<E::formula>& lhs, const E::formula& rhs, const std::string& what) {
    ++report_.solver_runs;
    if (solver().implies(solver_form(E::conj_list(lhs)), solver_form(rhs))) return true;
    report_.closed = false;
    report_.failure = what;
    return false;
  }

  const E::formula& inv(const location& l) const { return t_.find(l); }

  // A step into a location: what holds before it, and its description.
  struct step {
    std::vector<E::formula> before;
    std::string what;
  };
  std::map<location, std::vector<step>> steps_;

  void add(const location& to, std::vector<E::formula> before, std::string what) {
    ++report_.steps;
    steps_[to].push_back(step{std::move(before), std::move(what)});
  }

  // One solver run per location for all the steps into it, their
  // disjunction on the left; only when that fails are the steps tried one
  // by one, to name the first that leaves the table. The runs of the
  // locations are independent and go on side by side; what is counted and
  // reported is what one run after another, up to the first failure, gives.
  void decide() {
    std::vector<const std::vector<step>*> intos;
    std::vector<std::pair<E::formula, E::formula>> together;
    for (const auto& [to, into] : steps_) {
      const E::formula after = primed(inv(to));
      std::vector<E::formula> cases;
      for (const step& s : into) cases.push_back(E::conj_list(s.before));
      intos.push_back(&into);
      together.emplace_back(solver_form(E::disj_list(cases)), solver_form(after));
    }
    const std::size_t failed = first_not_implied(together);
    report_.solver_runs += static_cast<int>(std::min(failed + 1, together.size()));
    if (failed == together.size()) return;
    auto at = steps_.begin();
    std::advance(at, static_cast<std::ptrdiff_t>(failed));
    const location& to = at->first;
    const std::vector<step>& into = *intos[failed];
    const E::formula after = solver_form(primed(inv(to)));
    std::vector<std::pair<E::formula, E::formula>> one_by_one;
    for (const step& s : into) one_by_one.emplace_back(solver_form(E::conj_list(s.before)), after);
    const std::size_t first = first_not_implied(one_by_one);
    report_.solver_runs += static_cast<int>(std::min(first + 1, one_by_one.size()));
    report_.closed = false;
    if (first < into.size()) {
      report_.failure = into[first].what;
      return;
    }
    // Together they failed, one by one none did: a solver run that proved
    // nothing. Still a failure.
    report_.failure =
        "the steps into " + loc_to_str(to) + " could not be shown to keep its invariant";
  }

  bool initiation() {
    for (const num_location& l : p_.initial_conditions) {
      if (is_false(l.second)) continue;
      const std::string name = loc_to_str(l.first);
      ++report_.steps;
      if (!implies({l.second}, inv(l.first),
                   "the initial condition is not within the invariant of " + name))
        return false;
    }
    return true;
  }

  void transitions() {
    for (const num_transition& t : p_.transitions) {
      const E::formula& from = inv(t.from);
      if (is_false(from) || is_false(t.info.guard) || is_false(t.info.relat)) continue;
      std::vector<E::formula> lhs{from, t.info.guard, t.info.relat};
      add_unchanged(t.info.pres, lhs);
      const std::string what =
          strprintf("the transition %s leaves the invariant of %s",
                    new_tran_label(t.from, t.to, t.branch).c_str(), loc_to_str(t.to).c_str());
      add(t.to, std::move(lhs), what);
    }
  }

  // The selfloops as update_selfloops computes them from this table, before
  // the projection.
  void selfloops() {
    if (p_.options.mode != abs_int_mode::Lazy) return;
    const E::tid& k = k_thread();
    for (const num_transition& s : p_.selfloops) {
      const location& l = s.info.sloc;
      const E::formula& here = inv(l);
      if (is_false(here)) continue;
      const int pos = s.from.at(0);
      const trans_info& branch = p_.trans_infos.at(trans_key{pos, s.to.at(0), s.branch});
      const E::tid& ti = p_.options.threads.at(static_cast<std::size_t>(s.thread_index));
      const location other = VornLib::insert_at(pos, l, s.thread_index);
      E::formula seen = own_identity(k, E::subst_tid(E::tid_subst{{ti, k}}, inv(other)));
      E::formula g = own_identity(k, E::param(k, branch.guard));
      E::formula r = own_identity(k, E::param(k, branch.relat));
      if (is_false(seen) || is_false(g) || is_false(r)) continue;
      std::vector<E::formula> lhs{here, seen, g, r};
      add_unchanged(unchanged_by(p_, r), lhs);
      const std::string what =
          strprintf("the selfloop %s (another thread at position %i) leaves the invariant of %s",
                    new_selfloop_label(s).c_str(), pos, loc_to_str(l).c_str());
      add(l, std::move(lhs), what);
    }
  }

  void interference() {
    if (p_.options.mode == abs_int_mode::Lazy) return;
    std::map<E::tid, E::tid> doubles;
    for (const E::tid& th : p_.options.threads)
      doubles.emplace(th, E::build_var_tid("k_" + E::tid_to_str(th)));
    std::vector<E::variable> locals, shared;
    for (const E::variable& v : p_.vars)
      (E::is_local_var(v) || is_identity(v) ? locals : shared).push_back(v);
    const E::VariableSet shared_set(shared.begin(), shared.end());
    for (const num_transition& t : p_.transitions) {
      bool changes_shared = false;
      for (const E::variable& v : E::primed_vars(t.info.relat))
        changes_shared = changes_shared || shared_set.count(v);
      if (!changes_shared) continue;
      const E::formula& from = inv(t.from);
      if (is_false(from) || is_false(t.info.guard) || is_false(t.info.relat)) continue;
      const E::tid& mover = doubles.at(t.origin.th);
      std::vector<E::formula> step{renamed_apart(doubles, mover, from),
                                   renamed_apart(doubles, mover, t.info.guard),
                                   renamed_apart(doubles, mover, t.info.relat)};
      for (const E::variable& v : t.info.pres)
        if (shared_set.count(v)) add_unchanged({v}, step);
      add_unchanged(locals, step);
      for (const num_location& l : p_.locations) {
        const E::formula& here = inv(l.first);
        if (is_false(here)) continue;
        std::vector<E::formula> lhs{here};
        lhs.insert(lhs.end(), step.begin(), step.end());
        const std::string what =
            strprintf("the transition %s of another thread leaves the invariant of %s",
                      new_tran_label(t.from, t.to, t.branch).c_str(), loc_to_str(l.first).c_str());
        add(l.first, std::move(lhs), what);
      }
    }
  }
};

}  // namespace

E::formula own_identity(const E::tid& th, const E::formula& f) {
  return E::param_formula(
      [&](const std::optional<E::variable>& v) -> std::optional<E::tid> {
        if (!v) return std::nullopt;
        if (is_me(*v)) return th;
        return v->th;
      },
      f);
}

fixpoint_report check_fixpoint(const num_problem& p, const inv_table& t) {
  const auto start = std::chrono::steady_clock::now();
  fixpoint_report r = checker(p, t).run();
  FixpointStats& stats = fixpoint_stats();
  stats.fixpoint_seconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ++stats.fixpoint_checks;
  stats.fixpoint_steps += r.steps;
  stats.fixpoint_solver_runs += r.solver_runs;
  if (!r.closed) ++stats.fixpoint_failures;
  return r;
}

std::string fixpoint_stat_str() {
  const FixpointStats& s = fixpoint_stats();
  return strprintf(
      "Fixpoint checks : %i\nFixpoint checks failed : %i\nFixpoint steps checked : %i\n"
      "Fixpoint solver runs : %i\nFixpoint check time : %.3f s\n",
      s.fixpoint_checks, s.fixpoint_failures, s.fixpoint_steps, s.fixpoint_solver_runs,
      s.fixpoint_seconds);
}

}  // namespace Numprog
