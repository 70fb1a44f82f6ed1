#include "invgen/fixpoint_check.hpp"

#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "invgen/linear_form.hpp"
#include "program/system.hpp"
#include "solvers/num_solver.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"
#include "theories/num_expression.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

namespace Numprog {

namespace E = Expression;
namespace N = NumExpression;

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
  return var_renamer{{}, solver_variable}.formula(LinearForm::negations_as_differences(f));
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

// A conjunction or disjunction of integer formulas as conj_list and
// disj_list join general ones: nested to the left, True or False when empty.
template <class Join>
N::int_formula int_join(const std::vector<const N::int_formula*>& fs, N::int_formula empty) {
  if (fs.empty()) return empty;
  N::int_formula r = *fs.front();
  for (std::size_t i = 1; i < fs.size(); ++i) r = N::int_formula{Join{std::move(r), *fs[i]}};
  return r;
}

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

  // The formulas that the steps are made of, each kept once: the steps of a
  // transition of another thread into the different locations share all
  // their parts but the entry of the location, and a step's entry of the
  // location it leaves is that of every other step from there. Each part is
  // put into the solver's form once for all the steps that hold it.
  std::vector<E::formula> parts_;
  std::map<location, std::size_t> entry_parts_;

  std::size_t part(E::formula f) {
    parts_.push_back(std::move(f));
    return parts_.size() - 1;
  }

  std::size_t entry_part(const location& l) {
    auto [it, added] = entry_parts_.emplace(l, parts_.size());
    if (added) parts_.push_back(inv(l));
    return it->second;
  }

  // v' = v for every v of vs, one part each.
  void add_unchanged_parts(const std::vector<E::variable>& vs, std::vector<std::size_t>& out) {
    std::vector<E::formula> eqs;
    add_unchanged(vs, eqs);
    for (E::formula& eq : eqs) out.push_back(part(std::move(eq)));
  }

  // A step into a location: the parts whose conjunction holds before it,
  // and its description.
  struct step {
    std::vector<std::size_t> before;
    std::string what;
  };
  std::map<location, std::vector<step>> steps_;

  void add(const location& to, std::vector<std::size_t> before, std::string what) {
    ++report_.steps;
    steps_[to].push_back(step{std::move(before), std::move(what)});
  }

  // What holds before the step, as one formula.
  E::formula before(const step& s) const {
    std::vector<E::formula> fs;
    fs.reserve(s.before.size());
    for (std::size_t i : s.before) fs.push_back(parts_[i]);
    return E::conj_list(fs);
  }

  // The solver's queries, as integer formulas, built from the parts: every
  // part is converted once, where the whole formula of each location would
  // convert the shared parts again for every location. A formula is the
  // same either way, since both conversions go part by part.
  class int_queries {
   public:
    // Nothing when a part or an entry has no integer form: the queries are
    // then made from the whole formulas, which report it as they always have.
    static std::optional<int_queries> of(const checker& c) {
      try {
        int_queries q;
        q.parts_.reserve(c.parts_.size());
        for (const E::formula& f : c.parts_)
          q.parts_.push_back(N::formula_to_int_formula(solver_form(f)));
        for (const auto& entry : c.steps_)
          q.after_.push_back(N::formula_to_int_formula(solver_form(primed(c.inv(entry.first)))));
        return q;
      } catch (...) {
        return std::nullopt;
      }
    }

    N::int_formula before(const step& s) const {
      std::vector<const N::int_formula*> fs;
      fs.reserve(s.before.size());
      for (std::size_t i : s.before) fs.push_back(&parts_[i]);
      return int_join<N::And>(fs, N::int_formula{N::True{}});
    }

    // That the step, or any of the steps, into the n-th location of the
    // steps keeps its entry.
    N::int_formula keeps(std::size_t n, const step& s) const { return implies(n, before(s)); }
    N::int_formula keeps(std::size_t n, const std::vector<step>& into) const {
      std::vector<N::int_formula> cases;
      cases.reserve(into.size());
      for (const step& s : into) cases.push_back(before(s));
      std::vector<const N::int_formula*> fs;
      fs.reserve(cases.size());
      for (const N::int_formula& f : cases) fs.push_back(&f);
      return implies(n, int_join<N::Or>(fs, N::int_formula{N::False{}}));
    }

   private:
    std::vector<N::int_formula> parts_;
    std::vector<N::int_formula> after_;  // the entry of each location of the steps, primed

    N::int_formula implies(std::size_t n, N::int_formula lhs) const {
      return N::int_formula{N::Implies{std::move(lhs), after_[n]}};
    }
  };

  // The index of the first of n queries not proved, or n: for each query,
  // each(query) hands the index of its location among those of the steps
  // and what holds before it (one step, or all the steps into there).
  template <class Each>
  std::size_t first_not_proved(const std::optional<int_queries>& q, std::size_t n,
                               const Each& each) const {
    if (q) {
      std::vector<N::int_formula> fs;
      fs.reserve(n);
      each([&](std::size_t at, const auto& lhs) { fs.push_back(q->keeps(at, lhs)); });
      return first_not_valid(fs);
    }
    std::vector<const location*> tos;
    for (const auto& entry : steps_) tos.push_back(&entry.first);
    std::vector<std::pair<E::formula, E::formula>> implications;
    implications.reserve(n);
    each([&](std::size_t at, const auto& lhs) {
      implications.emplace_back(solver_form(lhs_formula(lhs)), solver_form(primed(inv(*tos[at]))));
    });
    return first_not_implied(implications);
  }

  E::formula lhs_formula(const step& s) const { return before(s); }
  E::formula lhs_formula(const std::vector<step>& into) const {
    std::vector<E::formula> cases;
    cases.reserve(into.size());
    for (const step& s : into) cases.push_back(before(s));
    return E::disj_list(cases);
  }

  // One solver run per location for all the steps into it, their
  // disjunction on the left; only when that fails are the steps tried one
  // by one, to name the first that leaves the table. The runs of the
  // locations are independent and go on side by side; what is counted and
  // reported is what one run after another, up to the first failure, gives.
  void decide() {
    const std::optional<int_queries> q = int_queries::of(*this);
    const std::size_t failed = first_not_proved(q, steps_.size(), [&](const auto& query) {
      std::size_t n = 0;
      for (const auto& entry : steps_) query(n++, entry.second);
    });
    report_.solver_runs += static_cast<int>(std::min(failed + 1, steps_.size()));
    if (failed == steps_.size()) return;
    auto at = steps_.begin();
    std::advance(at, static_cast<std::ptrdiff_t>(failed));
    const location& to = at->first;
    const std::vector<step>& into = at->second;
    const std::size_t first = first_not_proved(q, into.size(), [&](const auto& query) {
      for (const step& s : into) query(failed, s);
    });
    report_.solver_runs += static_cast<int>(std::min(first + 1, into.size()));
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
      std::vector<std::size_t> lhs{entry_part(t.from), part(t.info.guard), part(t.info.relat)};
      add_unchanged_parts(t.info.pres, lhs);
      const std::string what =
          strprintf("the transition %s leaves the invariant of %s",
                    new_tran_label(t.from, t.to, t.branch).c_str(), loc_to_str(t.to).c_str());
      add(t.to, std::move(lhs), what);
    }
  }

  // The selfloops as update_selfloops computes them from this table, before
  // the projection: one for every location, branch of the anonymous thread
  // and composed thread it stands beside. They are made here, not taken
  // from the problem, so that a problem built without selfloops still has
  // its table checked against the other threads' steps.
  void selfloops() {
    if (p_.options.mode != abs_int_mode::Lazy) return;
    const E::tid& k = k_thread();
    const int n = static_cast<int>(p_.options.threads.size());
    for (const num_location& at : p_.locations) {
      const location& l = at.first;
      const E::formula& here = inv(l);
      if (is_false(here)) continue;
      for (const auto& [key, branch] : p_.trans_infos) {
        const auto& [pos, next, b] = key;
        for (int i = 0; i < n; ++i) selfloop(l, pos, next, b, i, branch, k);
      }
    }
  }

  // The step of another thread k at position pos, taking the branch into
  // next, beside composed thread i in location l.
  void selfloop(const location& l, int pos, int next, int b, int i, const trans_info& branch,
                const E::tid& k) {
    const E::tid& ti = p_.options.threads.at(static_cast<std::size_t>(i));
    const location other = VornLib::insert_at(pos, l, i);
    E::formula seen = own_identity(k, E::subst_tid(E::tid_subst{{ti, k}}, inv(other)));
    E::formula g = own_identity(k, E::param(k, branch.guard));
    E::formula r = own_identity(k, E::param(k, branch.relat));
    if (is_false(seen) || is_false(g) || is_false(r)) return;
    std::vector<std::size_t> lhs{entry_part(l), part(std::move(seen)), part(std::move(g))};
    const std::vector<E::variable> unchanged = unchanged_by(p_, r);
    lhs.push_back(part(std::move(r)));
    add_unchanged_parts(unchanged, lhs);
    // The selfloop as the problem would hold it, for its name.
    const E::formula none{E::True{}};
    const num_transition s{
        {pos}, {next}, b, i, trans_origin{pos, next, k}, trans_info{l, l, none, none, {}}};
    const std::string what =
        strprintf("the selfloop %s (another thread at position %i) leaves the invariant of %s",
                  new_selfloop_label(s).c_str(), pos, loc_to_str(l).c_str());
    add(l, std::move(lhs), what);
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
      // The step of the other thread, the same for every location it is
      // taken from.
      std::vector<std::size_t> step{part(renamed_apart(doubles, mover, from)),
                                    part(renamed_apart(doubles, mover, t.info.guard)),
                                    part(renamed_apart(doubles, mover, t.info.relat))};
      for (const E::variable& v : t.info.pres)
        if (shared_set.count(v)) add_unchanged_parts({v}, step);
      add_unchanged_parts(locals, step);
      for (const num_location& l : p_.locations) {
        const E::formula& here = inv(l.first);
        if (is_false(here)) continue;
        std::vector<std::size_t> lhs{entry_part(l.first)};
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
