#pragma once

// The one component a term wraps, for traversals that enter it.

#include "formula/expression.hpp"

#include <variant>

namespace Expression {

// Calls f with the VarT of a variable term, and with the boxed value of any
// other term: its set, element, thread, address, cell, ... or array.
template <class F>
void visit_term_part(const term& t, F&& f) {
  std::visit(overloaded{
                 [&](const VarT& x) { f(x); },
                 [&](const SetT& x) { f(x.s); },
                 [&](const ElemT& x) { f(x.e); },
                 [&](const TidT& x) { f(x.t); },
                 [&](const AddrT& x) { f(x.a); },
                 [&](const CellT& x) { f(x.c); },
                 [&](const SetThT& x) { f(x.s); },
                 [&](const SetIntT& x) { f(x.s); },
                 [&](const SetElemT& x) { f(x.s); },
                 [&](const PathT& x) { f(x.p); },
                 [&](const MemT& x) { f(x.m); },
                 [&](const IntT& x) { f(x.i); },
                 [&](const ArrayT& x) { f(x.a); },
             },
             t.v);
}

}  // namespace Expression
