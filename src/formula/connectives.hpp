#pragma once

// The connectives the formula trees share: the constants, a literal, the
// binary connectives and negation, over a tree's own formula type F (and
// literal type L). Each tree names them in its own namespace,
//
//   using And = Connectives::And<formula>;
//
// so every tree has types of its own (a True of one tree is no True of
// another) with the same components, declared here once.

#include "formula/box.hpp"
#include "formula/components.hpp"

#include <compare>

namespace Connectives {

template <class F>
struct True {
  VORN_LEAF(True);
};
template <class F>
struct False {
  VORN_LEAF(False);
};
template <class L>
struct Literal {
  Box<L> l;
  VORN_NODE(Literal, l);
};
template <class F>
struct And {
  Box<F> x, y;
  VORN_NODE(And, x, y);
};
template <class F>
struct Or {
  Box<F> x, y;
  VORN_NODE(Or, x, y);
};
template <class F>
struct Not {
  Box<F> f;
  VORN_NODE(Not, f);
};
template <class F>
struct Implies {
  Box<F> x, y;
  VORN_NODE(Implies, x, y);
};
template <class F>
struct Iff {
  Box<F> x, y;
  VORN_NODE(Iff, x, y);
};

}  // namespace Connectives
