/*
 * Rewrites one layer of an expression value and leaves the recursion to the callback. std::visit
 * picks the constructor the value holds, m is applied to what that constructor carries, and the
 * same constructor is wrapped around the results. An m that wants to go deeper calls
 * map_components again for the component it was given; one that wants to substitute returns
 * something else. Atoms come as the visitor PredicateMap instead of a function, so that a
 * rewriting can combine it with its own cases in a single visit.
 */
#pragma once

// The layers of a formula that a rewriting of variables and threads passes
// through unchanged in shape: each value is rebuilt from its components, m
// giving the new form of each component (m(c) for a component c, boxed or
// not). Components are mapped in declaration order; constants are kept.

#include "formula/expression.hpp"

#include <utility>
#include <variant>
#include <vector>

namespace Expression {

// The constructor is kept, so a SetT stays a SetT whatever m returns for its component. Every
// branch is compiled for a given M, so m has to accept the component type of each constructor
// below, even of those that never occur at run time.
template <class M>
term map_components(const term& t, const M& m) {
  return std::visit(overloaded{
                        [&](const VarT& x) { return term{VarT{m(x.v)}}; },
                        [&](const SetT& x) { return term{SetT{m(x.s)}}; },
                        [&](const ElemT& x) { return term{ElemT{m(x.e)}}; },
                        [&](const TidT& x) { return term{TidT{m(x.t)}}; },
                        [&](const AddrT& x) { return term{AddrT{m(x.a)}}; },
                        [&](const CellT& x) { return term{CellT{m(x.c)}}; },
                        [&](const SetThT& x) { return term{SetThT{m(x.s)}}; },
                        [&](const SetIntT& x) { return term{SetIntT{m(x.s)}}; },
                        [&](const SetElemT& x) { return term{SetElemT{m(x.s)}}; },
                        [&](const PathT& x) { return term{PathT{m(x.p)}}; },
                        [&](const MemT& x) { return term{MemT{m(x.m)}}; },
                        [&](const IntT& x) { return term{IntT{m(x.i)}}; },
                        [&](const ArrayT& x) { return term{ArrayT{m(x.a)}}; },
                    },
                    t.v);
}

// m receives the whole term or the whole formula here, so an m that should reach further down
// needs a case for both.
template <class M>
expr map_components(const expr& e, const M& m) {
  return std::visit(overloaded{
                        [&](const Term& x) { return expr{Term{m(x.t)}}; },
                        [&](const Formula& x) { return expr{Formula{m(x.f)}}; },
                    },
                    e.v);
}

// Braced initialisation evaluates from left to right, so m sees e.left before e.right. That
// matters to an m with state, for example one that numbers or collects what it visits.
template <class M>
eq map_components(const eq& e, const M& m) {
  return eq{m(e.left), m(e.right)};
}

// Nothing is simplified: if m sends both x and y to z, the disequality of x and y becomes z
// against z and is kept as it stands.
template <class M>
diseq map_components(const diseq& d, const M& m) {
  return diseq{m(d.left), m(d.right)};
}

// The predicate atoms: every atom but BoolArrayRd and the program-counter
// atoms, whose threads each rewriting treats in its own way. A rewriting
// adds its cases for those:
//   std::visit(overloaded{PredicateMap{m}, [&](const PC& x) {...}, ...}, a.v)
template <class M>
struct PredicateMap {
  // Held by reference and not owned, so the callback must outlive the visitor. Building the
  // visitor inside the std::visit call, as in the example above, meets this.
  const M& m;

  atom operator()(const Append& x) const { return atom{Append{m(x.p), m(x.q), m(x.r)}}; }
  // x.m is a component of the atom, while the m that is called is the callback member of this
  // struct.
  atom operator()(const Reach& x) const { return atom{Reach{m(x.m), m(x.a), m(x.b), m(x.p)}}; }
  atom operator()(const OrderList& x) const { return atom{OrderList{m(x.m), m(x.a), m(x.b)}}; }
  atom operator()(const In& x) const { return atom{In{m(x.a), m(x.s)}}; }
  atom operator()(const SubsetEq& x) const { return atom{SubsetEq{m(x.x), m(x.y)}}; }
  atom operator()(const InTh& x) const { return atom{InTh{m(x.t), m(x.s)}}; }
  atom operator()(const SubsetEqTh& x) const { return atom{SubsetEqTh{m(x.x), m(x.y)}}; }
  atom operator()(const InInt& x) const { return atom{InInt{m(x.i), m(x.s)}}; }
  atom operator()(const SubsetEqInt& x) const { return atom{SubsetEqInt{m(x.x), m(x.y)}}; }
  atom operator()(const InElem& x) const { return atom{InElem{m(x.e), m(x.s)}}; }
  atom operator()(const SubsetEqElem& x) const { return atom{SubsetEqElem{m(x.x), m(x.y)}}; }
  atom operator()(const Less& x) const { return atom{Less{m(x.x), m(x.y)}}; }
  atom operator()(const Greater& x) const { return atom{Greater{m(x.x), m(x.y)}}; }
  atom operator()(const LessEq& x) const { return atom{LessEq{m(x.x), m(x.y)}}; }
  atom operator()(const GreaterEq& x) const { return atom{GreaterEq{m(x.x), m(x.y)}}; }
  atom operator()(const LessTid& x) const { return atom{LessTid{m(x.x), m(x.y)}}; }
  atom operator()(const LessElem& x) const { return atom{LessElem{m(x.x), m(x.y)}}; }
  atom operator()(const GreaterElem& x) const { return atom{GreaterElem{m(x.x), m(x.y)}}; }
  // The equation is handed over whole, not side by side; m reaches the two terms by calling the eq
  // overload of map_components.
  atom operator()(const Eq& x) const { return atom{Eq{m(x.e)}}; }
  atom operator()(const InEq& x) const { return atom{InEq{m(x.d)}}; }
  atom operator()(const BoolVar& x) const { return atom{BoolVar{m(x.v)}}; }
};
// Lets a caller write PredicateMap{m} without naming M, which is needed when m is a lambda, whose
// type has no name.
template <class M>
PredicateMap(const M&) -> PredicateMap<M>;

// The polarity stays: a NegAtom over a becomes a NegAtom over m(a), so m must return an atom with
// the same sense as the one it was given.
template <class M>
literal map_components(const literal& l, const M& m) {
  return std::visit(overloaded{
                        [&](const Atom& x) { return literal{Atom{m(x.a)}}; },
                        [&](const NegAtom& x) { return literal{NegAtom{m(x.a)}}; },
                    },
                    l.v);
}

// Literals are mapped in list order and m gets each one unboxed. The length is kept too: two
// literals that become equal both stay, and an empty Conj gives an empty Conj.
template <class M>
conjunctive_formula map_components(const conjunctive_formula& cf, const M& m) {
  const auto* x = std::get_if<Conj>(&cf.v);
  // Any other alternative comes back as a copy, and m is not called.
  if (!x) return cf;
  std::vector<literal> ls;
  ls.reserve(x->ls.size());
  for (const literal& l : x->ls) ls.push_back(m(l));
  return conjunctive_formula{Conj{std::move(ls)}};
}

// Connectives are rebuilt without evaluation: if m turns p into True, Implies{p, q} becomes
// Implies{True, q}, not q. Binary connectives map x before y.
template <class M>
formula map_components(const formula& f, const M& m) {
  return std::visit(overloaded{
                        [&](const True&) { return f; },
                        [&](const False&) { return f; },
                        [&](const Literal& x) { return formula{Literal{m(x.l)}}; },
                        [&](const And& x) {
                          return formula{And{m(x.x), m(x.y)}};
                        },
                        [&](const Or& x) {
                          return formula{Or{m(x.x), m(x.y)}};
                        },
                        [&](const Not& x) { return formula{Not{m(x.f)}}; },
                        [&](const Implies& x) {
                          return formula{Implies{m(x.x), m(x.y)}};
                        },
                        [&](const Iff& x) {
                          return formula{Iff{m(x.x), m(x.y)}};
                        },
                    },
                    f.v);
}

}  // namespace Expression
