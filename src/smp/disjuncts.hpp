#pragma once

// The disjuncts of a list-and-lock formula's disjunctive normal form
// (TllExpression::dnf), one at a time, without building that list: a
// formula of n two-way disjunctions under conjunctions has 2^n disjuncts.
//
// The disjuncts are those of the negation normal form's And/Or tree: an Or
// gives the disjuncts of both operands, an And every concatenation of a
// disjunct of each, and True and False collapse as the normal form
// collapses them.

#include "theories/tll_expression.hpp"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SmpTll {

// What the normal form of a subformula is: the single TrueConj, the single
// FalseConj, or a list of Conj.
enum class dnf_shape { True, False, Conjs };

// The shapes of every subformula of a formula in negation normal form. The
// tree refers to the formula's nodes: the formula must outlive it.
class DnfTree {
 public:
  // Throws TllExpression::ErrorInNNF, with the text of the normal form's
  // own error, when root holds a Not, Implies or Iff.
  explicit DnfTree(const TllExpression::formula& root);

  const TllExpression::formula& root() const { return root_; }
  dnf_shape of(const TllExpression::formula& f) const { return shapes_.at(&f); }

  // The operands of an And or Or node of shape Conjs whose disjuncts take
  // part: an operand that collapses to True under And or to False under Or
  // adds nothing. Null when that operand does not take part.
  std::pair<const TllExpression::formula*, const TllExpression::formula*> parts(
      const TllExpression::formula* x, const TllExpression::formula* y) const {
    return {of(*x) == dnf_shape::Conjs ? x : nullptr, of(*y) == dnf_shape::Conjs ? y : nullptr};
  }

 private:
  dnf_shape shape(const TllExpression::formula& f);

  const TllExpression::formula& root_;
  std::unordered_map<const TllExpression::formula*, dnf_shape> shapes_;
};

// The operands of a binary connective, null for a literal.
std::pair<const TllExpression::formula*, const TllExpression::formula*> operands(
    const TllExpression::formula& f);

// Asks k of each disjunct of the tree's normal form in the list's order,
// holding one disjunct at a time, and stops at the first for which k is
// true. Whether k was true of one. Nothing is caught: an exception of k
// ends the walk.
bool any_disjunct(const DnfTree& tree,
                  const std::function<bool(const TllExpression::conjunctive_formula&)>& k);
// The same over TllExpression::dnf(f), for any formula f.
bool any_disjunct(const TllExpression::formula& f,
                  const std::function<bool(const TllExpression::conjunctive_formula&)>& k);

}  // namespace SmpTll
