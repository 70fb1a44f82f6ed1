// List-and-lock formulas: required sorts, special operations and the
// thread-identifier vocabulary.

#include "formula/traversal.hpp"
#include "theories/tll_expression.hpp"

namespace TllExpression {

namespace {

// Every term adds the sort of its type; a variable the sort of the type that
// holds it. Thread parameters and the threads of the pc atoms are not
// entered.
struct Sorts : traversal::Walk<Sorts> {
  std::set<sort> out;
  using Walk::operator();

  template <class T>
  void typed(sort s, const T& x) {
    out.insert(s);
    traversal::walk(*this, x);
  }
  void operator()(const set& x) { typed(sort::Set, x); }
  void operator()(const elem& x) { typed(sort::Elem, x); }
  void operator()(const tid& x) { typed(sort::Thid, x); }
  void operator()(const addr& x) { typed(sort::Addr, x); }
  void operator()(const cell& x) { typed(sort::Cell, x); }
  void operator()(const setth& x) { typed(sort::SetTh, x); }
  void operator()(const setelem& x) { typed(sort::SetElem, x); }
  void operator()(const path& x) { typed(sort::Path, x); }
  void operator()(const mem& x) { typed(sort::Mem, x); }
  void operator()(const variable&) {}

  void on(const VarT& x) { out.insert(x.v->sort); }
  void on(const VarUpdate& x) {
    out.insert(x.v->sort);
    (*this)(*x.t);
    (*this)(*x.x);
  }
  void on(const PC&) {}
  void on(const PCUpdate&) {}
  void on(const PCRange&) {}
};

// The constructors that use a special operation add it, then what their
// components add.
struct Ops : traversal::Walk<Ops> {
  std::set<special_op> out;
  using Walk::operator();
  void operator()(const variable&) {}

  template <class C>
  void uses(special_op o, const C& c) {
    out.insert(o);
    traversal::walk(*this, c);
  }
  void on(const Reach& x) { uses(special_op::Reachable, x); }
  void on(const AddrToSet& x) { uses(special_op::Addr2Set, x); }
  void on(const PathToSet& x) { uses(special_op::Path2Set, x); }
  void on(const FirstLocked& x) { uses(special_op::FirstLock, x); }
  void on(const GetPath& x) { uses(special_op::Getp, x); }
  void on(const SetToElems& x) { uses(special_op::Set2Elem, x); }
  void on(const LessElem& x) { uses(special_op::ElemOrder, x); }
  void on(const GreaterElem& x) { uses(special_op::ElemOrder, x); }
  void on(const OrderList& x) { uses(special_op::OrderedList, x); }
  void on(const PC&) {}
  void on(const PCUpdate&) {}
  void on(const PCRange&) {}
};

// The thread identifiers, left to right, repeats kept. A thread parameter is
// listed as it is and not entered.
struct Voc : traversal::Walk<Voc> {
  std::vector<tid> out;
  using Walk::operator();

  void param(const variable& v) {
    if (v.th) out.push_back(*v.th);
  }
  // A variable as the argument of VarT or VarUpdate.
  void argument(const variable& v) {
    if (v.sort == sort::Thid) out.push_back(tid{VarTh{v}});
    param(v);
  }
  // The variable of a per-sort variable constructor.
  void operator()(const variable& v) { param(v); }

  void on(const VarTh& x) {
    out.push_back(tid{x});
    param(*x.v);
  }
  void on(const VarT& x) { argument(*x.v); }
  void on(const VarUpdate& x) {
    argument(*x.v);
    (*this)(*x.t);
    (*this)(*x.x);
  }
  void on(const PC& x) {
    if (x.th) out.push_back(*x.th);
  }
  void on(const PCUpdate& x) { out.push_back(*x.th); }
  void on(const PCRange& x) {
    if (x.th) out.push_back(*x.th);
  }
};

template <class W, class T>
W walked(const T& x) {
  W w;
  w(x);
  return w;
}

template <class T>
std::vector<tid> voc_set(const T& x) {
  std::vector<tid> all = walked<Voc>(x).out;
  std::set<tid> s(all.begin(), all.end());
  return {s.begin(), s.end()};
}

}  // namespace

std::vector<sort> required_sorts(const formula& f) {
  std::set<sort> s = walked<Sorts>(f).out;
  return {s.begin(), s.end()};
}

std::vector<special_op> special_ops(const formula& f) {
  std::set<special_op> s = walked<Ops>(f).out;
  return {s.begin(), s.end()};
}

std::vector<tid> voc_term(const term& t) {
  return walked<Voc>(t).out;
}

std::vector<tid> voc(const formula& f) {
  return voc_set(f);
}

std::vector<tid> conjformula_voc(const conjunctive_formula& c) {
  return voc_set(c);
}

std::vector<tid> unprimed_voc(const formula& f) {
  std::vector<tid> r;
  for (const tid& t : voc(f))
    if (!is_primed_tid(t)) r.push_back(t);
  return r;
}

}  // namespace TllExpression
