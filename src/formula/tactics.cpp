/*
 * Turns proof tasks into implications and prepares the supports that go into them. Simplification
 * is one recursive walk, simplify_at, in which a literal rule decides what the leaves become.
 * gen_support builds on gen_fresh_support_tids: the supports are renamed, joined, then
 * instantiated over the goal's threads. apply_post_tacs is the last stage: it sends tasks through
 * apply_post_tac and hands the results to task_to_formula. Tactics work on copies, so the caller's
 * tasks stay unchanged.
 */
#include "formula/tactics.hpp"

#include "formula/interface.hpp"

#include <cstdio>
#include <utility>

namespace Tactics {

namespace E = Expression;
using E::formula;
using E::tid;

namespace {

// Shared results of the rules below. is_true and is_false look at the outermost constructor alone,
// so an unreduced Not False does not count as true.
const formula T{E::True{}};
const formula F{E::False{}};

bool is_true(const formula& f) {
  return std::holds_alternative<E::True>(f.v);
}
bool is_false(const formula& f) {
  return std::holds_alternative<E::False>(f.v);
}

formula neg(const formula& f) {
  return formula{E::Not{f}};
}

// One case per formula constructor: the operands first, then the first
// matching rule.
formula simplify_at(const formula& f, polarity p, const literal_rule& rule) {
  return std::visit(overloaded{
                        [&](const E::True&) { return f; },
                        [&](const E::False&) { return f; },
                        [&](const E::Literal& c) { return rule(*c.l, p); },
                        [&](const E::And& c) {
                          const formula s1 = simplify_at(*c.x, p, rule);
                          const formula s2 = simplify_at(*c.y, p, rule);
                          if (is_false(s1) || is_false(s2)) return F;
                          if (is_true(s1) && is_true(s2)) return T;
                          if (is_true(s1)) return s2;
                          if (is_true(s2)) return s1;
                          return formula{E::And{s1, s2}};
                        },
                        [&](const E::Or& c) {
                          const formula s1 = simplify_at(*c.x, p, rule);
                          const formula s2 = simplify_at(*c.y, p, rule);
                          if (is_true(s1) || is_true(s2)) return T;
                          if (is_false(s1) && is_false(s2)) return F;
                          if (is_false(s1)) return s2;
                          if (is_false(s2)) return s1;
                          return formula{E::Or{s1, s2}};
                        },
                        [&](const E::Not& c) {
                          const formula s = simplify_at(*c.f, invert_polarity(p), rule);
                          if (is_true(s)) return F;
                          if (is_false(s)) return T;
                          return neg(s);
                        },
                        [&](const E::Implies& c) {
                          // x -> y reads as ~x \/ y, so the left side takes the inverted polarity
                          // and the right side keeps p.
                          const formula s1 = simplify_at(*c.x, invert_polarity(p), rule);
                          const formula s2 = simplify_at(*c.y, p, rule);
                          if (is_false(s1) || is_true(s2)) return T;
                          if (is_true(s1)) return s2;
                          // s1 is no constant here, as both were handled above, so the negation
                          // needs no further reduction.
                          if (is_false(s2)) return neg(s1);
                          return formula{E::Implies{s1, s2}};
                        },
                        [&](const E::Iff& c) {
                          // Each side of an equivalence acts both as premise and as conclusion, so
                          // neither Pos nor Neg alone would fit.
                          const formula s1 = simplify_at(*c.x, polarity::Both, rule);
                          const formula s2 = simplify_at(*c.y, polarity::Both, rule);
                          // Must come before the single-constant tests: with both sides False, the
                          // test of s1 alone would give Not False instead of True.
                          if (is_false(s1) && is_false(s2)) return T;
                          if (is_true(s1) && is_true(s2)) return T;
                          if (is_true(s1)) return s2;
                          if (is_true(s2)) return s1;
                          if (is_false(s1)) return neg(s2);
                          if (is_false(s2)) return neg(s1);
                          return formula{E::Iff{s1, s2}};
                        },
                    },
                    f.v);
}

// Whether two thread identifiers are thread variables naming one thread.
bool same_thread_var(const std::optional<tid>& a, const tid& th) {
  if (!a) return false;
  // An identifier that is not a VarTh yields null, and the answer is then false even for two equal
  // identifiers.
  const auto* x = std::get_if<E::VarTh>(&a->v);
  const auto* y = std::get_if<E::VarTh>(&th.v);
  return x != nullptr && y != nullptr && E::var_compare(*x->v, *y->v) == 0;
}

// Whether the atom places thread th at `line`; nothing when the atom is not
// an unprimed program-counter atom of th.
std::optional<bool> pc_of_thread(const E::atom& a, const tid& th, int line) {
  if (const auto* pc = std::get_if<E::PC>(&a.v)) {
    // A primed atom or one of another thread falls through to nullopt, which differs from false:
    // simplify_with_pc leaves such literals standing.
    if (!pc->primed && same_thread_var(pc->th, th)) return pc->pos == line;
  } else if (const auto* r = std::get_if<E::PCRange>(&a.v)) {
    if (!r->primed && same_thread_var(r->th, th)) return r->lo <= line && line <= r->hi;
  }
  return std::nullopt;
}

std::vector<formula> goal_and(const formula& goal, const std::vector<formula>& fs) {
  std::vector<formula> all{goal};
  all.insert(all.end(), fs.begin(), fs.end());
  return all;
}

std::vector<tid> voc_of(const formula& f) {
  const E::ThreadSet s = E::all_voc(f);
  return {s.begin(), s.end()};
}

}  // namespace

const std::vector<formula>& supp_list(const support_info& s) {
  return s.supp_list;
}
const std::vector<formula>& extra_supp_list(const support_info& s) {
  return s.extra_supp_list;
}
const formula& diff_conj(const support_info& s) {
  return s.diff_conj;
}
const std::vector<tid>& supp_voc(const support_info& s) {
  return s.supp_voc;
}
const tid& supp_fresh_tid(const support_info& s) {
  return s.supp_fresh_tid;
}

task new_task(const std::vector<formula>& supports, const std::optional<formula>& extra_support,
              const formula& premise, const E::formula_info& goal, const std::vector<tid>& voc,
              const tid& thread, int line) {
  return task{supports, extra_support, premise, goal, voc, thread, line};
}

polarity invert_polarity(polarity p) {
  switch (p) {
    case polarity::Pos:
      return polarity::Neg;
    case polarity::Neg:
      return polarity::Pos;
    case polarity::Both:
      return polarity::Both;
  }
  return p;
}

formula simplify_aux(const formula& f, const literal_rule& rule) {
  return simplify_at(f, polarity::Pos, rule);
}

formula simplify(const formula& f) {
  return simplify_aux(f, [](const E::literal& l, polarity) { return formula{E::Literal{l}}; });
}

formula simplify_with_pc(const formula& f, const tid& th, int line) {
  return simplify_aux(f, [&](const E::literal& l, polarity) {
    const bool positive = std::holds_alternative<E::Atom>(l.v);
    const E::atom& a = positive ? *std::get<E::Atom>(l.v).a : *std::get<E::NegAtom>(l.v).a;
    const std::optional<bool> holds = pc_of_thread(a, th, line);
    if (!holds) return formula{E::Literal{l}};
    return *holds == positive ? T : F;
  });
}

formula simplify_with_vocabulary(const formula& f, const std::vector<E::variable>& vars) {
  const E::VariableSet in_f = E::all_vars_as_set(f);
  for (const E::variable& v : vars) {
    if (in_f.count(v) != 0) return f;
  }
  return T;
}

fresh_supports gen_fresh_support_tids(const std::vector<formula>& supports) {
  fresh_supports out;
  for (const formula& s : supports) {
    const std::vector<tid> xs = voc_of(s);
    if (xs.empty()) {
      out.plain.push_back(s);
      continue;
    }
    const std::vector<tid> ys = E::gen_fresh_thread_list(out.fresh, static_cast<int>(xs.size()));
    E::tid_subst sub;
    for (std::size_t i = 0; i < xs.size(); ++i) sub.emplace_back(xs[i], ys[i]);
    out.processed.push_back(E::subst_tid(sub, s));
    // Later names go in front: if the first support gets a, b and the second gets c, fresh is c,
    // a, b.
    out.fresh.insert(out.fresh.begin(), ys.begin(), ys.end());
  }
  return out;
}

support_info gen_support(const std::vector<formula>& supports, const std::vector<tid>& goal_tids,
                         const std::vector<support_mode>& modes) {
  if (modes.size() > 1) {
    Interface::msg("Invalid argument", "Tactics.gen_support takes at most one support mode, not " +
                                           std::to_string(modes.size()) + ".");
    throw Invalid_argument("gen_support");
  }
  const support_mode mode = modes.empty() ? support_mode::AnyAssign : modes.front();
  const fresh_supports fs = gen_fresh_support_tids(supports);
  // Joined before instantiation, so one substitution covers the renamed supports together and an
  // instance is a whole conjunction, not a single support.
  const formula c = E::conj_list(fs.processed);
  std::vector<tid> others = fs.fresh;
  others.insert(others.end(), goal_tids.begin(), goal_tids.end());
  // The further thread must differ from the goal's threads as well: one of
  // them named like it would make diff_conj hold t != t, and any antecedent
  // holding diff_conj false.
  const tid t = E::gen_fresh_thread(others);

  std::vector<formula> diffs;
  for (const tid& u : others) diffs.push_back(E::ineq_tid(t, u));

  std::vector<tid> extra_range{t};
  extra_range.insert(extra_range.end(), goal_tids.begin(), goal_tids.end());

  // Runs twice, over goal_tids and over extra_range; the supports without thread identifiers open
  // both lists as they are.
  const auto instances = [&](const std::vector<tid>& range) {
    std::vector<formula> out = fs.plain;
    for (const E::tid_subst& s : E::new_comb_subst(fs.fresh, range)) {
      // Both FullAssign modes skip the substitutions that subst_full_assign rejects for the fresh
      // identifiers; AnyAssign takes them as they come.
      if (mode != support_mode::AnyAssign && !E::subst_full_assign(fs.fresh, s)) continue;
      out.push_back(E::subst_tid(s, c));
    }
    if (mode == support_mode::FullAssignNoDup) out = E::cleanup_dup(out);
    return out;
  };
  return support_info{instances(goal_tids), instances(extra_range), E::conj_list(diffs), fs.fresh,
                      t};
}

formula task_to_formula(bool prime, const task& t) {
  std::vector<formula> supp = t.supports;
  if (t.extra_support) supp.push_back(*t.extra_support);
  // The premise belongs to the antecedent too. It must be in place before the next line, where
  // prime_modified works out the primed goal from the antecedent.
  const formula a{E::And{E::conj_list(supp), t.premise}};
  const formula c = prime ? E::prime_modified(a, t.goal.formula) : t.goal.primed_formula;
  return formula{E::Implies{a, c}};
}

task dupl_task_with_inv(const task& t, const E::formula_info& goal) {
  task out = t;
  out.goal = goal;
  // The vocabulary follows the new goal and the supports; the premise and the extra support add
  // nothing to it.
  out.voc = voc_of(E::conj_list(goal_and(goal.formula, t.supports)));
  return out;
}

task dupl_task_with_supp(const task& t, const std::vector<formula>& supports) {
  task out = t;
  out.supports = supports;
  out.voc = voc_of(E::conj_list(goal_and(t.goal.formula, supports)));
  return out;
}

std::vector<task> tac_split(const task& t) {
  std::printf("Split called\n");
  const std::vector<formula> conjuncts = E::to_conj_list(t.goal.formula);
  // A goal with no more than one conjunct keeps its task untouched, vocabulary included.
  if (conjuncts.size() <= 1) return {t};
  std::vector<task> out;
  // Each conjunct needs its own formula_info, because task_to_formula may read primed_formula from
  // it.
  for (const formula& c : conjuncts) out.push_back(dupl_task_with_inv(t, E::new_formula_info(c)));
  return out;
}

std::vector<task> tac_simple(const task& t) {
  std::vector<E::variable> vars = t.goal.vars;
  const std::vector<E::variable> premise_vars = E::all_vars(t.premise);
  vars.insert(vars.end(), premise_vars.begin(), premise_vars.end());
  std::vector<formula> supports;
  for (const formula& s : t.supports) {
    supports.push_back(simplify_with_vocabulary(simplify_with_pc(s, t.thread, t.line), vars));
  }
  return {dupl_task_with_supp(t, supports)};
}

std::vector<task> apply_post_tac(const task& t, post_tactic tac) {
  switch (tac) {
    case post_tactic::TacSplit:
      return tac_split(t);
    case post_tactic::TacSimple:
      return tac_simple(t);
  }
  return {t};
}

std::vector<formula> apply_post_tacs(const std::vector<task>& tasks,
                                     const std::vector<post_tactic>& tacs, bool prime) {
  std::vector<task> applied;
  // Without this, an empty tactic list would skip the loop below and yield no formulas at all.
  if (tacs.empty()) applied = tasks;
  for (post_tactic tac : tacs) {
    for (const task& t : tasks) {
      // Starts from tasks, not from applied. With tasks A and B, tactics TacSplit and TacSimple,
      // and two conjuncts in A's goal but one in B's, applied gets two tasks from A, then B, then
      // the simplified A and B: five in all.
      const std::vector<task> r = apply_post_tac(t, tac);
      applied.insert(applied.end(), r.begin(), r.end());
    }
  }
  std::vector<formula> out;
  for (const task& t : applied) out.push_back(task_to_formula(prime, t));
  return out;
}

}  // namespace Tactics
