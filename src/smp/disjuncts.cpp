// The disjuncts of a list-and-lock formula's normal form, one at a time.

#include "smp/disjuncts.hpp"

#include "formula/traversal.hpp"

namespace SmpTll {

namespace T = TllExpression;

namespace {

// Walks the disjuncts of a formula by backtracking instead of building their list. DnfTree first
// records the shape of every node from the leaves up, which also rejects formulas outside negation
// normal form. The walk then enters only operands that contribute literals, keeps the current
// disjunct on one shared stack and calls a continuation whenever a disjunct is complete. A true
// result from the callback passes back through every level and ends the walk.
T::ErrorInNNF not_in_nnf(const T::formula& f) {
  return T::ErrorInNNF("Formula " + T::formula_to_str(f) + " is not in NNF.\n");
}

// Calls k once per disjunct of f (of shape Conjs), in the order of the
// normal form's list (forward) or in the reverse order, with the disjunct's
// literals on top of `stack`, up to the first call that returns true;
// whether one did. The list of a product takes the disjuncts of both
// operands from their last; so its reverse takes both from their first.
bool each_disjunct(const DnfTree& tree, const T::formula& f, bool forward,
                   std::vector<T::literal>& stack, const std::function<bool()>& k) {
  return std::visit(overloaded{
                        [&](const T::Literal& x) {
                          // The literal is on the stack only while k runs. Popping it even when k
                          // asks to stop leaves the stack as the caller had it, which the next
                          // alternative depends on.
                          stack.push_back(*x.l);
                          const bool stop = k();
                          stack.pop_back();
                          return stop;
                        },
                        [&](const T::Or& x) {
                          const auto [a, b] = tree.parts(&*x.x, &*x.y);
                          const T::formula* first = forward ? a : b;
                          const T::formula* second = forward ? b : a;
                          // At least one operand is set, because an Or whose operands both
                          // collapse has shape True or False and is never entered.
                          if (first && each_disjunct(tree, *first, forward, stack, k)) return true;
                          return second && each_disjunct(tree, *second, forward, stack, k);
                        },
                        [&](const T::And& x) {
                          // Plain names, not a structured binding: clang 14
                          // lets no lambda capture one.
                          const auto parts = tree.parts(&*x.x, &*x.y);
                          const T::formula* a = parts.first;
                          const T::formula* b = parts.second;
                          // With one operand collapsed to True no product is formed, so the other
                          // one is walked in the unchanged direction. Both cannot be null here,
                          // since such an And would itself have collapsed.
                          if (!a || !b) return each_disjunct(tree, a ? *a : *b, forward, stack, k);
                          // For each disjunct of a, whose literals are still on the stack, the
                          // continuation runs through all disjuncts of b. For (p or q) and (r or
                          // s) walked forward, both operands run in reverse, and k sees q s, q r,
                          // p s, p r.
                          return each_disjunct(tree, *a, !forward, stack, [&] {
                            return each_disjunct(tree, *b, !forward, stack, k);
                          });
                        },
                        // Shape Conjs holds none of these.
                        [](const T::True&) { return false; },
                        [](const T::False&) { return false; },
                        [](const T::Not&) { return false; },
                        [](const T::Implies&) { return false; },
                        [](const T::Iff&) { return false; },
                    },
                    f.v);
}

}  // namespace

DnfTree::DnfTree(const T::formula& root) : root_(root) {
  // Computing all shapes up front means a misplaced connective throws here, before the callback
  // has seen any disjunct.
  shape(root);
}

dnf_shape DnfTree::shape(const T::formula& f) {
  const dnf_shape s = std::visit(overloaded{
                                     [](const T::True&) { return dnf_shape::True; },
                                     [](const T::False&) { return dnf_shape::False; },
                                     [](const T::Literal&) { return dnf_shape::Conjs; },
                                     [&](const T::Or& x) {
                                       // Both operands are visited before any collapse is decided,
                                       // so every node gets the entry that of() requires, and a
                                       // misplaced connective is found even beside a True.
                                       const dnf_shape a = shape(*x.x), b = shape(*x.y);
                                       if (a == dnf_shape::True || b == dnf_shape::True)
                                         return dnf_shape::True;
                                       // Once True is ruled out, a False operand simply drops out:
                                       // False or a literal is Conjs, while False or False stays
                                       // False.
                                       if (a == dnf_shape::False) return b;
                                       return b == dnf_shape::False ? a : dnf_shape::Conjs;
                                     },
                                     [&](const T::And& x) {
                                       // The dual of Or: False decides the result, and True drops
                                       // out.
                                       const dnf_shape a = shape(*x.x), b = shape(*x.y);
                                       if (a == dnf_shape::False || b == dnf_shape::False)
                                         return dnf_shape::False;
                                       if (a == dnf_shape::True) return b;
                                       return b == dnf_shape::True ? a : dnf_shape::Conjs;
                                     },
                                     [&](const T::Not&) -> dnf_shape { throw not_in_nnf(f); },
                                     [&](const T::Implies&) -> dnf_shape { throw not_in_nnf(f); },
                                     [&](const T::Iff&) -> dnf_shape { throw not_in_nnf(f); },
                                 },
                                 f.v);
  // The key is the node's address, so a lookup must pass this very node; an equal copy elsewhere
  // has no entry.
  shapes_[&f] = s;
  return s;
}

// The pointers refer into f and last only as long as its nodes. Not, Implies, Iff and the
// constants give a null pair too, just as a literal does.
std::pair<const T::formula*, const T::formula*> operands(const T::formula& f) {
  return std::visit(
      overloaded{
          [](const T::And& x) {
            return std::pair<const T::formula*, const T::formula*>{&*x.x, &*x.y};
          },
          [](const T::Or& x) {
            return std::pair<const T::formula*, const T::formula*>{&*x.x, &*x.y};
          },
          [](const T::Literal&) { return std::pair<const T::formula*, const T::formula*>{}; },
          [](const T::True&) { return std::pair<const T::formula*, const T::formula*>{}; },
          [](const T::False&) { return std::pair<const T::formula*, const T::formula*>{}; },
          [](const T::Not&) { return std::pair<const T::formula*, const T::formula*>{}; },
          [](const T::Implies&) { return std::pair<const T::formula*, const T::formula*>{}; },
          [](const T::Iff&) { return std::pair<const T::formula*, const T::formula*>{}; },
      },
      f.v);
}

bool any_disjunct(const DnfTree& tree,
                  const std::function<bool(const T::conjunctive_formula&)>& k) {
  // A constant root is answered here because the walk would never call k for it. So k is asked
  // exactly once, with the single TrueConj or FalseConj.
  switch (tree.of(tree.root())) {
    case dnf_shape::True:
      return k(T::conjunctive_formula{T::TrueConj{}});
    case dnf_shape::False:
      return k(T::conjunctive_formula{T::FalseConj{}});
    case dnf_shape::Conjs:
      break;
  }
  // The stack belongs to this one call, so literals left on it when k throws vanish with it.
  std::vector<T::literal> stack;
  return each_disjunct(tree, tree.root(), true, stack,
                       [&] { return k(T::conjunctive_formula{T::Conj{stack}}); });
}

bool any_disjunct(const T::formula& f,
                  const std::function<bool(const T::conjunctive_formula&)>& k) {
  // The normal form needs a name because the tree keeps a reference to it and pointers to its
  // nodes; g lives until the walk has returned.
  const T::formula g = T::nnf(f);
  return any_disjunct(DnfTree(g), k);
}

}  // namespace SmpTll
