/*
 * Turns the threads, variables and propositions of a position formula into the texts a solver
 * query declares. Variable and thread texts are built by two functions that call each other, since
 * a variable may carry a thread and a thread may be a variable. The thread list comes first,
 * because the proposition list is filtered against it.
 */
#include "solvers/pos_query_names.hpp"

#include <algorithm>
#include <set>
#include <variant>

namespace PosQueryNames {

namespace P = PosExpression;

namespace {

// Whether some program counter atom of e has no thread; walks the formula
// with a stack of its own, so deep formulas do not exhaust the call stack.
bool has_threadless_pc(const P::expression& root) {
  std::vector<const P::expression*> todo{&root};
  while (!todo.empty()) {
    const P::expression* e = todo.back();
    todo.pop_back();
    // An atom that matches no branch, such as PCUpdate or Pred, is dropped and cannot make the
    // result true.
    if (const auto* pc = std::get_if<P::PC>(&e->v)) {
      if (!pc->th) return true;
    } else if (const auto* r = std::get_if<P::PCRange>(&e->v)) {
      if (!r->th) return true;
    } else if (const auto* a = std::get_if<P::And>(&e->v)) {
      todo.push_back(&*a->x), todo.push_back(&*a->y);
    } else if (const auto* o = std::get_if<P::Or>(&e->v)) {
      todo.push_back(&*o->x), todo.push_back(&*o->y);
    } else if (const auto* n = std::get_if<P::Not>(&e->v)) {
      todo.push_back(&*n->x);
    } else if (const auto* i = std::get_if<P::Implies>(&e->v)) {
      todo.push_back(&*i->x), todo.push_back(&*i->y);
    } else if (const auto* f = std::get_if<P::Iff>(&e->v)) {
      todo.push_back(&*f->x), todo.push_back(&*f->y);
    }
  }
  return false;
}

}  // namespace

std::string variable_text(const P::variable& v) {
  std::string s;
  if (v.proc) s += *v.proc + "_";
  s += v.id;
  // The thread's text follows with no separator: x of procedure p at thread k of p, primed, gives
  // "p_xp_k_prime".
  if (v.th) s += tid_text(*v.th);
  if (v.primed) s += "_prime";
  return s;
}

std::string tid_text(const P::tid& t) {
  if (const auto* x = std::get_if<P::VarTh>(&t.v)) return variable_text(*x->v);
  if (const auto* x = std::get_if<P::CellLockId>(&t.v)) return variable_text(*x->v) + "_lockid";
  return "NoThid";
}

std::vector<std::string> thread_texts(const P::expression& e) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& s) {
    // Duplicates are judged by text, so two different identifiers that print alike give one entry.
    if (seen.insert(s).second) out.push_back(s);
  };
  for (const P::tid& t : P::voc(e)) add(tid_text(t));
  // Comes last, and adds nothing if the vocabulary already gave "NoThid".
  if (has_threadless_pc(e)) add("NoThid");
  return out;
}

std::vector<std::string> pred_texts(const P::expression& e,
                                    const std::vector<std::string>& threads) {
  std::vector<std::string> out;
  // Starting from the threads drops clashes and repeats in one test: threads {k} with propositions
  // p, k, p give only p.
  std::set<std::string> seen(threads.begin(), threads.end());
  for (const std::string& p : P::all_preds(e))
    if (seen.insert(p).second) out.push_back(p);
  return out;
}

}  // namespace PosQueryNames
