/*
 * Turns the statement at one program position into transition formulas for one moving thread, and
 * builds the matching initial conditions. relation() sets up the variable sets and the assignment
 * context, has aux_rho_for_st produce the branches of the statement, and then joins to each branch
 * the frame from gen_pres. A branch is a list of conjuncts: the position change from
 * make_pos_change, then guards and effects. The frame has to leave out exactly what the branch
 * changes, so the statement cases and without_changed both remove changed terms from the sets. The
 * whole-program builders call the relation for positions 1 up to the number of statements, while
 * the counters of the counting abstraction run one position further.
 */
#include "vcgen/transition.hpp"

#include "formula/box.hpp"
#include "formula/interface.hpp"
#include "program/init_cond.hpp"
#include "program/statement.hpp"
#include "support/strprintf.hpp"

#include <algorithm>

namespace Vcgen {

namespace E = Expression;
namespace S = Statement;

// A closed mode loses its thread and thread count here, so callers that need them, such as
// build_pc, must read them from the rhoMode first.
sysMode rhoMode_to_sysMode(const rhoMode& m) {
  return std::visit(overloaded{[](const ClosedMode&) { return sysMode{SysClosed{}}; },
                               [](const OpenArrayMode& o) {
                                 return sysMode{SysOpenArray{o.t, o.others}};
                               }},
                    m.v);
}

// The result refers into m, so m has to outlive it; do not call this on a temporary mode and keep
// the reference.
const E::tid& mode_thread(const rhoMode& m) {
  return std::visit([](const auto& x) -> const E::tid& { return x.t; }, m.v);
}

rhoMode new_open_thid_array_mode(const E::tid& t, const std::vector<E::tid>& others) {
  return rhoMode{OpenArrayMode{t, others}};
}

rhoMode new_open_array_mode(const std::string& name, const std::vector<std::string>& others) {
  std::vector<E::tid> ts;
  for (const std::string& o : others) ts.push_back(E::build_var_tid(o));
  return new_open_thid_array_mode(E::build_var_tid(name), ts);
}

// Threads are numbered from 1: with three declared threads, 1, 2 and 3 are accepted, while 0 and 4
// print the message and throw. A system with no threads rejects every i.
rhoMode new_closed_mode(const System::system& s, int i) {
  const int n = System::get_threads(s);
  if (i < 1 || i > n) {
    Interface::msg("Out of bounds parameter",
                   strprintf("Thread identifier \"%i\" is out of the limits for the a closed "
                             "system, since a system with only %i threads was declared.",
                             i, n));
    throw Invalid_argument();
  }
  return rhoMode{ClosedMode{E::build_num_tid(i), n}};
}

// ---------------------------------------------------------------------------
// Program counters

E::arrays pc_array(bool primed) {
  // The array is a global variable, with neither a thread parameter nor a procedure. The unprimed
  // and primed versions differ only in the primed flag, so both name the same array before and
  // after the step.
  return E::arrays{E::VarArray{
      E::variable{"pc", E::sort::Unknown, primed, std::nullopt, std::nullopt, E::kind::Normal}}};
}

namespace {

E::integer pc_entry(bool primed, const E::tid& t) {
  return E::integer{E::IntArrayRd{pc_array(primed), t}};
}

}  // namespace

// The same form serves both modes; only the next position is written differently for closed and
// open systems.
E::formula build_curr_pc(const E::tid& t, int p) {
  return E::pc_form(p, t, false);
}

// Closed systems state pc'(t) = x as an entry of the primed array, which says nothing about the
// other entries, so build_pres_pc has to fix those. Open systems use the pc-update atom instead.
E::formula build_next_pc(const sysMode& m, const E::tid& t, const std::vector<int>& targets) {
  // The first target seeds the disjunction below, so an empty list has no formula to start from
  // and is refused.
  if (targets.empty()) throw Invalid_argument("build_next_pc: no target position");
  const bool closed = std::holds_alternative<SysClosed>(m.v);
  auto eq = [&](int x) {
    return closed ? E::eq_int(pc_entry(true, t), E::integer{E::IntVal{x}}) : E::pcupd_form(x, t);
  };
  E::formula f = eq(targets.front());
  // Targets {4, 7, 9} start with the equation for 4, then give (7 or 4), then (9 or (7 or 4)).
  for (std::size_t i = 1; i < targets.size(); ++i) f = E::formula{E::Or{eq(targets[i]), f}};
  return f;
}

std::vector<E::formula> build_pres_pc(const sysMode& m, const std::vector<E::tid>& others) {
  std::vector<E::formula> r;
  // An open system gets an empty list: its position change is carried by the pc-update atom alone,
  // however many other threads the mode lists.
  if (!std::holds_alternative<SysClosed>(m.v)) return r;
  for (const E::tid& u : others) r.push_back(E::eq_int(pc_entry(false, u), pc_entry(true, u)));
  return r;
}

// For thread 2 of a closed system of 3 threads, p = 5 and targets {6}, the list has four formulas:
// pc(2) = 5, pc'(2) = 6, and one unchanged-position equation each for threads 1 and 3. In open
// mode only the first two remain.
std::vector<E::formula> build_pc(const rhoMode& m, int p, const std::vector<int>& targets) {
  const E::tid& t = mode_thread(m);
  const sysMode sm = rhoMode_to_sysMode(m);
  std::vector<E::tid> others;
  if (const auto* c = std::get_if<ClosedMode>(&m.v))
    others = E::gen_thread_list_except(1, c->n, t);
  else
    others = std::get<OpenArrayMode>(m.v).others;
  std::vector<E::formula> r{build_curr_pc(t, p), build_next_pc(sm, t, targets)};
  for (E::formula& f : build_pres_pc(sm, others)) r.push_back(std::move(f));
  return r;
}

// The counter formulas say that someone stands at p and that one of the moves p to x happens. With
// targets {6, 8} the moves form a single disjunction, so the step stays one branch.
std::vector<E::formula> make_pos_change(const rhoMode& m, bool count_abs, int p,
                                        const std::vector<int>& targets) {
  std::vector<E::formula> pc = build_pc(m, p, targets);
  if (!count_abs) return pc;
  std::vector<E::formula> moves;
  for (int x : targets) moves.push_back(E::build_pos_change(p, x));
  std::vector<E::formula> r{E::someone_at(p), E::disj_list(moves)};
  r.insert(r.end(), pc.begin(), pc.end());
  return r;
}

// ---------------------------------------------------------------------------
// Frames

std::vector<E::formula> gen_pres(const std::string& proc, const E::TermSet& G, const E::TermSet& L,
                                 const std::vector<std::pair<std::string, E::TermSet>>& others,
                                 const E::TermSet& V, const rhoMode& m) {
  // A null pointer stands for open mode throughout this function; otherwise it gives the moving
  // thread and the thread count.
  const auto* closed = std::get_if<ClosedMode>(&m.v);
  std::vector<E::formula> r;
  // The sets are walked backwards, so the equations come out in the reverse of the set order. This
  // affects only the order of the conjuncts, not their meaning.
  for (auto it = G.rbegin(); it != G.rend(); ++it)
    r.push_back(E::construct_pres_term(*it, std::nullopt));
  for (auto it = L.rbegin(); it != L.rend(); ++it)
    r.push_back(E::construct_pres_term(
        *it, closed ? std::optional<E::tid>(closed->t) : std::optional<E::tid>()));
  // In closed mode this list must contain proc itself, because other threads can run the same
  // procedure and their copies of its locals need a frame too. In open mode one array equation
  // covers a local for all threads.
  for (const auto& [q, set] : others) {
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
      if (!closed) {
        r.push_back(E::construct_pres_term(*it, std::nullopt));
        continue;
      }
      for (int j = closed->n; j >= 1; --j) {
        const E::tid tj = E::build_num_tid(j);
        // The mover's own locals in proc are governed by L, from which changed ones were removed.
        // Adding them here would freeze a local that the step updates. With 3 threads and thread 2
        // moving in proc, a local of proc gets equations for threads 3 and 1, and a local of
        // another procedure for 3, 2 and 1.
        if (tj == closed->t && q == proc) continue;
        r.push_back(E::construct_pres_term(*it, tj));
      }
    }
  }
  for (auto it = V.rbegin(); it != V.rend(); ++it)
    r.push_back(E::construct_pres_term(*it, std::nullopt));
  return r;
}

// ---------------------------------------------------------------------------
// Statement pieces

namespace {

// Statements stored without position data cannot form a step, so they throw here before any
// formula is built from them.
const S::st_info& info_of(const S::info_opt& i) {
  if (!i) throw Invalid_argument("a statement without position");
  return **i;
}

std::vector<E::formula> plus(std::vector<E::formula> a, const std::vector<E::formula>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Parameterising by th makes the locals in a program condition those of the moving thread.
E::formula cond_for(const E::tid& th, const S::stm_boolean& b) {
  return E::param(th, S::boolean_to_expr_formula(b));
}

// The ghost step. Ghost code runs in the same step as its statement, after
// it: its assignments join the statement's own ones (`own`, the most recent
// first) and the equations of the step are built from all of them together,
// so a ghost sequence is one composed change. Each branch of the ghost code
// (an if in it gives two) extends every branch of the statement, the last
// ghost branch's extensions first. What keeps its value is then decided for
// each branch from what it changes (rho_for_st), so the sets are left as
// they come.
pieces append_to_ghost(const rho_context& c, const S::ghost_code& ghost, pieces p,
                       std::vector<Bridge::assignment> own = {}) {
  // Without ghost code the pieces go back unchanged and `own` is dropped, so a caller passes its
  // own assignments only after testing that ghost code exists.
  if (!ghost) return p;
  const E::tid& th = mode_thread(c.mode);
  const bool as_array = std::holds_alternative<OpenArrayMode>(c.mode.v);
  // The ghost code is run symbolically from a single branch that already holds the statement's
  // assignments and has no conditions. Its results therefore carry both the ghost assignments and
  // the statement's own.
  const std::vector<Bridge::branch> gs =
      Bridge::gen_atomic_st_cond_effect({Bridge::branch{{}, std::move(own), 0, 1, true}}, **ghost);
  pieces r{p.G, p.L, p.V, {}};
  // With statement branches b1, b2 and ghost branches g1, g2 the result is b1+g2, b2+g2, b1+g1,
  // b2+g1.
  for (auto g = gs.rbegin(); g != gs.rend(); ++g) {
    std::vector<E::formula> extra;
    // A ghost branch without conditions adds no conjunct here.
    if (!g->conds.empty()) extra.push_back(E::param(th, E::conj_list(g->conds)));
    const std::vector<E::formula> eqs =
        Bridge::step_equations(as_array, c.ctx, c.has_heap, g->assigns, th).second;
    extra.insert(extra.end(), eqs.begin(), eqs.end());
    for (const auto& b : p.branches) r.branches.push_back(plus(b, extra));
  }
  return r;
}

// Statement kinds that have no ghost member answer false at compile time, so new kinds need no
// case here.
bool has_ghost(const S::statement& st) {
  return std::visit(
      [](const auto& x) {
        if constexpr (requires { x.ghost; })
          return x.ghost.has_value();
        else
          return false;
      },
      st.v);
}

}  // namespace

// Each case returns the branches of the statement together with the sets still to be framed. For
// kinds that relation() frames branch by branch, it ignores the returned sets and starts again
// from the full ones.
pieces aux_rho_for_st(const rho_context& c, const S::statement& st, const E::TermSet& G,
                      const E::TermSet& L, const E::TermSet& V) {
  const E::tid& th = mode_thread(c.mode);
  auto pcs = [&](int pos, const std::vector<int>& targets) {
    return make_pos_change(c.mode, c.count_abs, pos, targets);
  };
  auto simple = [&](const S::info_opt& info) {
    const S::st_info& i = info_of(info);
    return pieces{G, L, V, {pcs(i.pos, {i.next_pos})}};
  };
  // Gives exactly two branches: first the condition with the move to next_pos, then its negation
  // with the move to `other`. The await case relies on this order to find the waiting branch at
  // the back.
  auto guarded = [&](const S::info_opt& info, const S::stm_boolean& cond, int other) {
    const S::st_info& i = info_of(info);
    const S::stm_boolean neg{S::Not{cond}};
    return pieces{G,
                  L,
                  V,
                  {plus(pcs(i.pos, {i.next_pos}), {cond_for(th, cond)}),
                   plus(pcs(i.pos, {other}), {cond_for(th, neg)})}};
  };
  return std::visit(
      overloaded{
          [&](const S::StSkip& s) { return append_to_ghost(c, s.ghost, simple(s.info)); },
          // An assertion is checked elsewhere; as a step it moves on like a
          // skip, so the positions after it stay reachable.
          [&](const S::StAssert& s) { return append_to_ghost(c, s.ghost, simple(s.info)); },
          [&](const S::StNonCritical& s) { return append_to_ghost(c, s.ghost, simple(s.info)); },
          [&](const S::StCritical& s) { return append_to_ghost(c, s.ghost, simple(s.info)); },
          [&](const S::StAwait& s) {
            // A thread that waits has not run the statement: the ghost code
            // runs only with the step that passes the await.
            pieces p = guarded(s.info, *s.cond, info_of(s.info).pos);
            if (!s.ghost) return p;
            // The waiting branch, where the condition fails and the thread stays at its position,
            // is set aside so that ghost conjuncts are not joined to it, and is put back last.
            const std::vector<E::formula> waiting = p.branches.back();
            p.branches.pop_back();
            p = append_to_ghost(c, s.ghost, std::move(p));
            p.branches.push_back(waiting);
            return p;
          },
          [&](const S::StIf& s) {
            return append_to_ghost(c, s.ghost, guarded(s.info, *s.cond, info_of(s.info).else_pos));
          },
          [&](const S::StWhile& s) {
            return append_to_ghost(c, s.ghost, guarded(s.info, *s.cond, info_of(s.info).else_pos));
          },
          [&](const S::StChoice& s) {
            // All targets share one branch as a disjunction over the next position. A choice
            // without targets throws in build_next_pc.
            const S::st_info& i = info_of(s.info);
            return append_to_ghost(c, s.ghost, pieces{G, L, V, {pcs(i.pos, i.choice_targets)}});
          },
          [&](const S::StAssign& s) {
            const S::st_info& i = info_of(s.info);
            // With ghost code the assignment is not turned into an equation here but handed over
            // as `own`, so that it and the ghost assignments yield one set of equations. The sets
            // stay whole because the frame is decided per branch.
            if (s.ghost)
              return append_to_ghost(c, s.ghost, pieces{G, L, V, {pcs(i.pos, {i.next_pos})}},
                                     {Bridge::assignment{*s.target, *s.value}});
            const bool as_array = std::holds_alternative<OpenArrayMode>(c.mode.v);
            auto [changed, eq] =
                Bridge::generic_stm_term_eq(as_array, c.ctx, c.has_heap, *s.target, th, *s.value);
            // Terms the assignment changes leave all three sets; otherwise the frame would also
            // state that they keep their old value.
            pieces p{E::filter_term_set(changed, G),
                     E::filter_term_set(changed, L),
                     E::filter_term_set(changed, V),
                     {plus(pcs(i.pos, {i.next_pos}), {eq})}};
            return p;
          },
          [&](const S::StUnit& s) {
            const S::st_info& i = info_of(s.info);
            // A command that is not a Lock is handled as the release of the lock.
            const bool lock = std::holds_alternative<S::Lock>(s.cmd.v);
            const S::stm_addr& a =
                std::visit([](const auto& x) -> const S::stm_addr& { return *x.a; }, s.cmd.v);
            const E::addr ea = E::param_addr(th, S::addr_to_expr_addr(a));
            const E::cell cl{E::CellAt{E::heap, ea}};
            const E::tid owner_now = lock ? E::tid{E::NoThid{}} : th;
            // Locking needs the cell to have no owner, and unlocking needs the owner to be the
            // moving thread. When the guard is false this step is impossible, so a thread facing a
            // held lock has no move here.
            const E::formula guard = E::eq_tid(E::tid{E::CellLockId{cl}}, owner_now);
            const E::tid owner_next = lock ? th : E::tid{E::NoThid{}};
            // The data and next fields are copied from the old cell, so the step changes only the
            // owner: from none to th for a lock, and from th to none for an unlock.
            const E::cell updated{
                E::MkCell{E::elem{E::CellData{cl}}, E::addr{E::Next{cl}}, owner_next}};
            const E::formula effect =
                E::eq_mem(E::prime_mem(E::heap), E::mem{E::Update{E::heap, ea, updated}});
            // The effect already defines the whole new heap, so the heap must not also be framed
            // as unchanged.
            const std::vector<E::term> heap_term{E::term{E::MemT{E::heap}}};
            pieces p{E::filter_term_set(heap_term, G),
                     E::filter_term_set(heap_term, L),
                     E::filter_term_set(heap_term, V),
                     {plus(pcs(i.pos, {i.next_pos}), {guard, effect})}};
            return append_to_ghost(c, s.ghost, std::move(p));
          },
          [&](const S::StAtomic&) {
            // The three sets stay empty, since relation() computes the frame of an atomic block
            // from the primed variables of each branch.
            pieces p;
            // Each way through the block becomes one branch with a single formula, going directly
            // from the block's entry position to e.next_pos; no position in between shows in the
            // relation.
            for (const Bridge::cond_effect& e :
                 Bridge::gen_st_cond_effect_for_th(c.has_heap, st, th))
              p.branches.push_back(
                  {E::conj_list(plus(make_pos_change(c.mode, c.count_abs, e.pos, {e.next_pos}),
                                     {E::param(th, e.cond), e.effect}))});
            return p;
          },
          [&](const S::StSeq& s) {
            // The sets shrink from one sub-statement to the next, so what is left at the end is
            // untouched by any of them. Branches of later sub-statements come first: for s1, s2
            // the result lists those of s2, then those of s1.
            pieces acc{G, L, V, {}};
            for (const Box<S::statement>& sub : s.sts) {
              pieces next = aux_rho_for_st(c, *sub, acc.G, acc.L, acc.V);
              next.branches.insert(next.branches.end(), acc.branches.begin(), acc.branches.end());
              acc = std::move(next);
            }
            return acc;
          },
      },
      st.v);
}

// ---------------------------------------------------------------------------
// Relations

namespace {

std::vector<E::variable> of_sort(const std::vector<E::variable>& vs, E::sort s) {
  std::vector<E::variable> r;
  for (const E::variable& v : vs)
    if (v.sort == s) r.push_back(v);
  return r;
}

// The set without the terms of the changed variables. A variable of
// procedure "" is a global one, as one of no procedure is (the counters of
// the counting abstraction are built so). A thread-indexed array term stands
// for a whole local variable, so it goes as well when the variable is
// changed. Were either kept, its frame equation x' = x would contradict the
// update of x and make the relation unsatisfiable.
E::TermSet without_changed(const std::vector<E::variable>& changed, const E::TermSet& set) {
  std::vector<E::term> terms;
  for (const E::variable& v : changed) {
    terms.push_back(E::var_to_term(v));
    // The set may hold a global under either form of its procedure, empty or absent, so both terms
    // are filtered out.
    if (v.proc && v.proc->empty()) {
      E::variable g = v;
      g.proc.reset();
      terms.push_back(E::var_to_term(g));
    }
  }
  E::TermSet r = E::filter_term_set(terms, set);
  // Maps an absent procedure to the empty name, so both ways of marking a global compare equal.
  // Locals with the same name in different procedures stay distinct.
  auto owner = [](const std::optional<std::string>& p) { return p ? *p : std::string(); };
  for (auto it = r.begin(); it != r.end();) {
    const auto* a = std::get_if<E::ArrayT>(&it->v);
    const auto* va = a ? std::get_if<E::VarArray>(&a->a->v) : nullptr;
    bool drop = false;
    if (va)
      for (const E::variable& v : changed)
        drop = drop || (v.id == va->v->id && owner(v.proc) == owner(va->v->proc));
    // erase returns the following element, which keeps the iteration valid while terms are
    // removed.
    it = drop ? r.erase(it) : std::next(it);
  }
  return r;
}

// The counters that a branch moves a thread between (under the counting
// abstraction, the only globals a position change primes).
std::vector<E::variable> moved_counters(const std::vector<E::formula>& branch, int positions) {
  // The bound is one above the number of statements because a thread can stand past the last one.
  // With 5 statements, a move from 5 to 6 primes a counter that a bound of 5 would miss.
  std::vector<E::variable> r;
  for (const E::variable& v : E::primed_vars(E::conj_list(branch)))
    for (int i = 1; i <= positions + 1; ++i)
      if (v.id == E::countAbs_var(i).id) r.push_back(E::var_clear_param_info(v));
  return r;
}

}  // namespace

namespace {

// The terms of the set that stand for one of the variables.
E::TermSet only_changed(const std::vector<E::variable>& vars, const E::TermSet& set) {
  // Taken as the complement of without_changed, so both functions agree on which terms belong to a
  // variable, including the array terms and the two forms of a global.
  const E::TermSet rest = without_changed(vars, set);
  E::TermSet r;
  for (const E::term& t : set)
    if (rest.count(t) == 0) r.insert(t);
  return r;
}

// The relation of the statement at p; with frames, and `frame_only` given,
// the frame keeps only those of its variables.
std::vector<E::formula> relation(const System::system& s, const rhoMode& m, bool no_frame,
                                 bool count_abs, const std::vector<E::tid>& vocabulary, int p,
                                 const std::vector<E::variable>* frame_only) {
  const E::TermSet G = System::gen_global_vars_as_terms(s);
  const auto& [q, st] = System::get_statement_at(s, p);
  std::vector<E::term> voc_terms;
  for (const E::tid& t : vocabulary) voc_terms.push_back(E::term{E::TidT{t}});
  const E::TermSet V = E::construct_term_set(voc_terms);

  // The heap flag comes from the declared globals; it tells the Bridge builders whether the
  // program has a heap at all.
  rho_context c{m, count_abs, {}, System::mem_var(System::get_global(s), System::heap_name)};
  const std::vector<E::variable> globals = System::get_variable_list(System::get_global(s));
  // The context holds the thread identifiers, addresses and sets that the assignment equations may
  // refer to, with locals gathered from every procedure and not just the one at p.
  c.ctx.tids = vocabulary;
  c.ctx.addrs = of_sort(globals, E::sort::Addr);
  c.ctx.sets = of_sort(globals, E::sort::Set);
  for (const auto& [proc, vars] : System::get_all_local_vars(s)) {
    for (const E::variable& v : of_sort(vars, E::sort::Addr)) c.ctx.local_addrs.push_back(v);
    for (const E::variable& v : of_sort(vars, E::sort::Set)) c.ctx.local_sets.push_back(v);
  }

  const bool closed = std::holds_alternative<ClosedMode>(m.v);
  const std::vector<std::pair<std::string, E::TermSet>> all =
      closed ? System::gen_local_vars_as_terms(s) : System::gen_local_vars_as_array_terms(s);
  std::vector<std::pair<std::string, E::TermSet>> others;
  E::TermSet L;
  for (const auto& pr : all) {
    if (pr.first == q) L = pr.second;
    // Closed mode keeps the moving procedure in the list for the sake of the other threads, and
    // gen_pres skips the mover. In open mode L already holds that procedure's arrays, so a second
    // entry would only repeat equations or contradict the update.
    if (closed || pr.first != q) others.push_back(pr);
  }

  const pieces pc = aux_rho_for_st(c, st, G, L, V);
  std::vector<E::formula> r;
  // Without frames the branches are complete as they stand, so the remaining set work is skipped.
  if (no_frame) {
    for (const auto& b : pc.branches) r.push_back(E::conj_list(b));
    return r;
  }
  // Without frame_only each set passes through whole. With it, terms of variables outside the list
  // get no equation and the relation leaves them open.
  const auto restrict = [&](const E::TermSet& set) {
    return frame_only ? only_changed(*frame_only, set) : set;
  };
  std::vector<std::pair<std::string, E::TermSet>> others_kept = others;
  for (auto& [proc, set] : others_kept) set = restrict(set);
  // An atomic block and a statement with ghost code change different
  // variables in different branches: each branch keeps what it leaves.
  const bool per_branch = std::holds_alternative<S::StAtomic>(st.v) || has_ghost(st);
  for (const auto& b : pc.branches) {
    if (!per_branch) {
      // Statement cases do not remove counters from G, so the ones this branch moves are taken out
      // here. Otherwise the frame would say that a counter keeps its value while the move changes
      // it.
      const E::TermSet G1 =
          count_abs
              ? without_changed(
                    moved_counters(b, static_cast<int>(System::get_statements(s).size())), pc.G)
              : pc.G;
      r.push_back(E::conj_list(
          plus(b, gen_pres(q, restrict(G1), restrict(pc.L), others_kept, restrict(pc.V), m))));
      continue;
    }
    // The variables primed in this branch are the ones it changes, and they are removed from the
    // full sets. If one branch assigns x and another y, the first keeps y and the second keeps x.
    const E::formula f = E::conj_list(b);
    std::vector<E::variable> changed;
    for (const E::variable& v : E::primed_vars(f)) changed.push_back(E::var_clear_param_info(v));
    r.push_back(E::conj_list(plus({f}, gen_pres(q, restrict(without_changed(changed, G)),
                                                restrict(without_changed(changed, L)), others_kept,
                                                restrict(without_changed(changed, V)), m))));
  }
  return r;
}

}  // namespace

std::vector<E::formula> rho_for_st(const System::system& s, const rhoMode& m, bool no_frame,
                                   bool count_abs, const std::vector<E::tid>& vocabulary, int p) {
  return relation(s, m, no_frame, count_abs, vocabulary, p, nullptr);
}

// Runs the builder twice. The first pass, without frames, collects the variables primed in any
// branch; the second frames only those. If one branch changes x and another y, they gain y' = y
// and x' = x respectively, and an untouched z is not mentioned.
std::vector<E::formula> rho_for_st_alike(const System::system& s, const rhoMode& m, bool count_abs,
                                         const std::vector<E::tid>& vocabulary, int p) {
  const std::vector<E::formula> bare = relation(s, m, true, count_abs, vocabulary, p, nullptr);
  std::vector<E::variable> changed;
  for (const E::formula& b : bare)
    for (const E::variable& v : E::primed_vars(b)) changed.push_back(E::var_clear_param_info(v));
  return relation(s, m, false, count_abs, vocabulary, p, &changed);
}

// Same result as rho_for_st, with the arguments in a different order.
std::vector<E::formula> gen_rho(const rhoMode& m, bool no_frame, bool count_abs,
                                const System::system& s, const std::vector<E::tid>& vocabulary,
                                int p) {
  return rho_for_st(s, m, no_frame, count_abs, vocabulary, p);
}

namespace {

int positions(const System::system& s) {
  return static_cast<int>(System::get_statements(s).size());
}

}  // namespace

// Uses one symbolic thread "i" in open mode, with frames, without counters and with an empty
// vocabulary, so no thread identifier gets a frame equation of its own.
std::vector<std::pair<int, std::vector<E::formula>>> gen_all_transitions(const System::system& s) {
  std::vector<std::pair<int, std::vector<E::formula>>> r;
  const rhoMode m = new_open_thid_array_mode(E::build_var_tid("i"), {});
  for (int p = 1; p <= positions(s); ++p) r.emplace_back(p, rho_for_st(s, m, false, false, {}, p));
  return r;
}

// Branches of one position are put on separate lines and positions are divided by a dashed line.
// The divider is written before each entry but the first, so the text does not end with one.
std::string all_transitions_to_str(const System::system& s) {
  std::string r;
  bool first = true;
  for (const auto& [p, fs] : gen_all_transitions(s)) {
    std::string body;
    for (std::size_t i = 0; i < fs.size(); ++i) body += (i ? "\n" : "") + E::formula_to_str(fs[i]);
    if (!first) r += "\n------\n";
    first = false;
    r += strprintf("line %i\n%s", p, body.c_str());
  }
  return r;
}

// ---------------------------------------------------------------------------
// Initial conditions

E::formula gen_init_cond(const System::system& s, const std::string& proc,
                         const std::vector<E::tid>& threads) {
  std::vector<E::formula> fs = gen_global_init_cond(s);
  const std::vector<E::formula> locals = gen_local_init_cond(s, proc);
  // An empty list means the locals are left unparameterised, not that they are dropped.
  if (threads.empty()) {
    fs.insert(fs.end(), locals.begin(), locals.end());
  } else {
    for (const E::tid& u : threads) {
      // The local's formula is first tied to thread u, then the identifier for the running thread
      // is replaced by u, so an initial value that mentions it differs from thread to thread. With
      // 4 global formulas, 3 local ones and 2 threads, the result has 4 + 3 * 2 = 10 conjuncts.
      const E::tid_subst me = E::new_tid_subst({{System::me_tid, u}});
      for (const E::formula& f : locals) fs.push_back(E::subst_tid(me, E::param(u, f)));
    }
  }
  return E::conj_list(fs);
}

namespace {

// An absent list and an empty one differ: the absent one expands to the numbered threads, while
// the empty one stays empty and makes gen_init_cond leave the locals unparameterised.
std::vector<E::tid> theta_threads(const std::optional<std::vector<E::tid>>& threads,
                                  const System::system& s) {
  return threads ? *threads : E::gen_thread_list(1, System::get_threads(s));
}

}  // namespace

E::formula gen_theta(const std::optional<std::vector<E::tid>>& threads, const System::system& s) {
  const std::vector<E::tid> ts = theta_threads(threads, s);
  const int fl =
      std::max(1, System::proc_init_line(System::get_proc_by_name(s, System::main_name)));
  std::vector<E::formula> at;
  for (const E::tid& u : ts) at.push_back(build_curr_pc(u, fl));
  const E::formula P = E::conj_list(at);
  const E::formula I = gen_init_cond(s, System::main_name, ts);
  // The assumption is placed between the positions and the initial values, giving P and
  // (assumption and I); without one the result is simply P and I.
  if (const auto& a = System::get_assume(s))
    return E::formula{E::And{P, E::formula{E::And{S::boolean_to_expr_formula(*a), I}}}};
  return E::formula{E::And{P, I}};
}

E::formula gen_theta_with_count_abs(const std::optional<std::vector<E::tid>>& threads,
                                    const System::system& s) {
  E::formula f = gen_theta(threads, s);
  const int fl = System::proc_init_line(System::get_proc_by_name(s, System::main_name));
  // Covers the same range as include_count_abs. With 3 statements and main starting at 1, counter
  // 1 equals the total and counters 2, 3 and 4 are 0. Each equation wraps the formula so far, so
  // the highest counter ends up outermost.
  for (int i = 1; i <= positions(s) + 1; ++i) {
    const E::integer value = i == fl ? E::count_var : E::integer{E::IntVal{0}};
    const E::formula eq = E::eq_int(E::integer{E::VarInt{E::countAbs_var(i)}}, value);
    f = E::formula{E::And{eq, f}};
  }
  return f;
}

// ---------------------------------------------------------------------------
// Relation lists and counters

std::vector<std::tuple<int, int, std::vector<E::formula>>> vcgen_closed(bool no_frame,
                                                                        bool count_abs,
                                                                        const System::system& s) {
  // Entries are (thread, position, branches), ordered by thread first: 2 threads and 3 positions
  // give 6 entries. The thread numbers stay within the range new_closed_mode accepts.
  std::vector<std::tuple<int, int, std::vector<E::formula>>> r;
  for (int i = 1; i <= System::get_threads(s); ++i)
    for (int p = 1; p <= positions(s); ++p)
      r.emplace_back(i, p, rho_for_st(s, new_closed_mode(s, i), no_frame, count_abs, {}, p));
  return r;
}

std::vector<std::tuple<int, int, std::vector<E::formula>>> vcgen_open_inv(bool no_frame,
                                                                          bool count_abs,
                                                                          const System::system& s) {
  std::vector<std::tuple<int, int, std::vector<E::formula>>> r;
  // The symbolic thread "k" moves, with "i" and "j" as the others. The entries carry thread number
  // 0, which no closed system uses, as the mover is not a numbered thread.
  const rhoMode m = new_open_array_mode("k", {"i", "j"});
  for (int p = 1; p <= positions(s); ++p)
    r.emplace_back(0, p, rho_for_st(s, m, no_frame, count_abs, {}, p));
  return r;
}

// Relations take their global frame terms from the system's declared globals. The counters
// therefore have to be declared before relations with count_abs are built, or the counters a
// branch does not move would get no frame equation.
System::system include_count_abs(const System::system& s) {
  System::var_table counters{System::initial_var_table_size};
  for (int i = 1; i <= positions(s) + 1; ++i)
    System::add_var(counters, E::countAbs_var(i).id, E::sort::Int, std::nullopt, std::nullopt,
                    E::kind::Normal);
  return System::add_global_vars(s, counters);
}

}  // namespace Vcgen
