#pragma once

// The thread identifiers of a list-and-lock condition: the global variables
// of sort tid that the condition uses as a thread, that is, as the thread of
// a program-counter atom, as the thread a variable is read at, or as the
// thread a variable is updated at. Only these denote a running thread and
// so differ from NoThread. Any other variable of sort tid, such as a
// program's global or local `tid t`, may hold NoThread (written `#`), and a
// query that assumed otherwise would make `t = #` unsatisfiable and prove
// every condition that assumes it.

#include <set>
#include <string>
#include <utility>
#include <variant>

#include "formula/traversal.hpp"
#include "theories/tll_expression.hpp"

namespace TllThreadIds {

// A global by its name and primed flag (its declaration in both writers).
using key = std::pair<std::string, bool>;

inline key key_of(const TllExpression::variable& v) {
  return {v.id, v.primed};
}

struct Collect : traversal::Walk<Collect> {
  std::set<key> ids;

  using Walk::operator();
  void operator()(const TllExpression::variable& v) {
    if (v.th) thread_at(*v.th);
  }
  void on(const TllExpression::PC& x) {
    if (x.th) thread_at(*x.th);
  }
  void on(const TllExpression::PCRange& x) {
    if (x.th) thread_at(*x.th);
  }
  void on(const TllExpression::PCUpdate& x) { thread_at(*x.th); }
  void on(const TllExpression::VarUpdate& x) {
    (*this)(*x.v);
    thread_at(*x.t);
    (*this)(*x.x);
  }

  // A thread in an index position: a global variable there is a thread
  // identifier; whatever the thread reads (the cell of a lock owner, the
  // thread of a local) is walked as usual.
  void thread_at(const TllExpression::tid& t) {
    if (const auto* v = std::get_if<TllExpression::VarTh>(&t.v))
      if (!v->v->proc) ids.insert(key_of(*v->v));
    (*this)(t);
  }
};

// The thread identifiers of a formula, of a literal, or of a list of
// literals.
template <class X>
std::set<key> of(const X& x) {
  Collect c;
  c(x);
  return c.ids;
}

template <class X>
std::set<key> of_all(const std::vector<X>& xs) {
  Collect c;
  for (const X& x : xs) c(x);
  return c.ids;
}

inline bool is_thread_id(const std::set<key>& ids, const TllExpression::variable& v) {
  return !v.proc && ids.count(key_of(v)) > 0;
}

}  // namespace TllThreadIds
