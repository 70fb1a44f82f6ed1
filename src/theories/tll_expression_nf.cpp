// List-and-lock formulas: negation and disjunctive normal forms, conjuncts,
// repeated literals and address equalities.

#include "theories/tll_expression.hpp"

namespace TllExpression {

namespace {

// Takes the constructor by value and moves it in, so a freshly built And or Or is not copied when
// it becomes a formula.
formula mk(auto c) {
  return formula{std::move(c)};
}

// Flips the wrapper and keeps the atom untouched, so a negation ends up inside the literal and
// nnf_not needs no Not node for it.
literal complement(const literal& l) {
  return std::visit(overloaded{
                        [](const Atom& x) { return literal{NegAtom{x.a}}; },
                        [](const NegAtom& x) { return literal{Atom{x.a}}; },
                    },
                    l.v);
}

// Declared ahead because nnf_pos and nnf_not call each other: a Not switches from one to the
// other, and so does the left side of an Implies.
formula nnf_not(const formula& g);

// Rewrites f under an even number of negations. The result holds only True, False, Literal, And
// and Or, the shapes to_dnf accepts. True, False and literals come back as they are.
formula nnf_pos(const formula& f) {
  return std::visit(
      overloaded{
          [&](const True&) { return f; },
          [&](const False&) { return f; },
          [&](const Literal&) { return f; },
          [](const And& x) {
            return mk(And{nnf_pos(*x.x), nnf_pos(*x.y)});
          },
          [](const Or& x) {
            return mk(Or{nnf_pos(*x.x), nnf_pos(*x.y)});
          },
          [](const Not& x) { return nnf_not(*x.f); },
          [](const Implies& x) {
            return mk(Or{nnf_not(*x.x), nnf_pos(*x.y)});
          },
          [](const Iff& x) {
            // Goes through two Implies nodes, so the result is (not x or y) and (not y or x). Each
            // operand is converted twice, once per polarity, so nested Iffs grow the output
            // exponentially with depth.
            return mk(And{nnf_pos(mk(Implies{x.x, x.y})), nnf_pos(mk(Implies{x.y, x.x}))});
          },
      },
      f.v);
}

// The negation normal form of Not(g).
formula nnf_not(const formula& g) {
  return std::visit(overloaded{
                        [](const True&) { return mk(False{}); },
                        [](const False&) { return mk(True{}); },
                        [](const Literal& x) { return mk(Literal{complement(*x.l)}); },
                        [](const And& x) {
                          // De Morgan: the connective flips and the negation is pushed into both
                          // sides. For not (p and not q) this gives not p or q.
                          return mk(Or{nnf_not(*x.x), nnf_not(*x.y)});
                        },
                        [](const Or& x) {
                          return mk(And{nnf_not(*x.x), nnf_not(*x.y)});
                        },
                        [](const Not& x) { return nnf_pos(*x.f); },
                        [](const Implies& x) {
                          // An implication fails exactly when its left side holds and its right
                          // side does not, hence one positive and one negated call.
                          return mk(And{nnf_pos(*x.x), nnf_not(*x.y)});
                        },
                        [](const Iff& x) {
                          // The two sides of an Iff differ in one of two ways: x without y, or y
                          // without x. As in nnf_pos, both operands are converted twice.
                          return mk(Or{mk(And{nnf_pos(*x.x), nnf_not(*x.y)}),
                                       mk(And{nnf_not(*x.x), nnf_pos(*x.y)})});
                        },
                    },
                    g.v);
}

using Dnf = std::vector<conjunctive_formula>;

// True when d is the single entry c. to_dnf uses it to spot the one-element lists that stand for
// true and false.
bool is_only(const Dnf& d, const conjunctive_formula& c) {
  return d.size() == 1 && d[0] == c;
}

ErrorInNNF not_in_nnf(const formula& f) {
  return ErrorInNNF("Formula " + formula_to_str(f) + " is not in NNF.\n");
}

// Returns a reference into c, so c must outlive its use. TrueConj and FalseConj have no literal
// list and raise the error for at, the formula being converted.
const std::vector<literal>& literals(const conjunctive_formula& c, const formula& at) {
  const auto* x = std::get_if<Conj>(&c.v);
  if (!x) throw not_in_nnf(at);
  return x->ls;
}

// Every pair of conjunctions, the last of d1 with the last of d2 first.
Dnf product(const Dnf& d1, const Dnf& d2, const formula& at) {
  Dnf r;
  // The result has exactly one entry per pair, so this reservation is the final size; conjunctions
  // of disjunctions multiply quickly.
  r.reserve(d1.size() * d2.size());
  // With d1 = [A, B] and d2 = [C, D] the result is [BD, BC, AD, AC]. Inside each entry the
  // literals of d1 come before those of d2.
  for (auto i = d1.rbegin(); i != d1.rend(); ++i) {
    const auto& xs = literals(*i, at);
    for (auto j = d2.rbegin(); j != d2.rend(); ++j) {
      const auto& ys = literals(*j, at);
      std::vector<literal> ls = xs;
      ls.insert(ls.end(), ys.begin(), ys.end());
      r.push_back(conjunctive_formula{Conj{std::move(ls)}});
    }
  }
  return r;
}

// Builds the list bottom up and keeps one invariant: the result is either exactly [TrueConj],
// exactly [FalseConj], or a list made only of Conj entries. The shortcuts in the Or and And cases
// maintain it, and product relies on it.
Dnf to_dnf(const formula& f) {
  const conjunctive_formula t{TrueConj{}}, ff{FalseConj{}};
  return std::visit(overloaded{
                        [&](const True&) { return Dnf{t}; },
                        [&](const False&) { return Dnf{ff}; },
                        [](const Literal& x) { return Dnf{conjunctive_formula{Conj{{*x.l}}}}; },
                        [&](const Or& x) {
                          Dnf d1 = to_dnf(*x.x), d2 = to_dnf(*x.y);
                          // True absorbs the whole disjunction, and false is its neutral element.
                          // Handling both before the insert keeps TrueConj and FalseConj out of
                          // longer lists.
                          if (is_only(d1, t) || is_only(d2, t)) return Dnf{t};
                          if (is_only(d1, ff)) return d2;
                          if (is_only(d2, ff)) return d1;
                          d1.insert(d1.end(), d2.begin(), d2.end());
                          return d1;
                        },
                        [&](const And& x) {
                          Dnf d1 = to_dnf(*x.x), d2 = to_dnf(*x.y);
                          // The dual of the Or case: false absorbs and true is neutral. After
                          // these three tests both lists hold only Conj entries, as product needs.
                          // Contradictory literals are not detected, so p and not p yields one
                          // entry with both.
                          if (is_only(d1, ff) || is_only(d2, ff)) return Dnf{ff};
                          if (is_only(d1, t)) return d2;
                          if (is_only(d2, t)) return d1;
                          return product(d1, d2, f);
                        },
                        [&](const auto&) -> Dnf { throw not_in_nnf(f); },
                    },
                    f.v);
}

// Joins equalities with equalities and disequalities with disequalities, keeping order and
// repeats.
void append(addr_eqs& to, addr_eqs from) {
  to.first.insert(to.first.end(), from.first.begin(), from.first.end());
  to.second.insert(to.second.end(), from.second.begin(), from.second.end());
}

// In an addr_eqs, first holds the equal pairs and second the unequal ones, so negating a single
// literal is just exchanging the two lists.
addr_eqs swapped(addr_eqs e) {
  std::swap(e.first, e.second);
  return e;
}

// An equality or disequality atom between two address terms.
addr_eqs atom_eqs(const atom& a) {
  // Gives a pair only if both sides are AddrT terms. A side of another kind, VarT included, yields
  // nullopt and the atom contributes nothing.
  auto addrs = [](const Box<term>& l, const Box<term>& r) -> std::optional<addr_pair> {
    const auto* x = std::get_if<AddrT>(&l->v);
    const auto* y = std::get_if<AddrT>(&r->v);
    if (!x || !y) return std::nullopt;
    return addr_pair{*x->a, *y->a};
  };
  addr_eqs r;
  if (const auto* e = std::get_if<Eq>(&a.v)) {
    if (auto p = addrs(e->e.l, e->e.r)) r.first.push_back(*p);
  } else if (const auto* d = std::get_if<InEq>(&a.v)) {
    if (auto p = addrs(d->e.l, d->e.r)) r.second.push_back(*p);
  }
  return r;
}

addr_eqs literal_eqs(const literal& l) {
  return std::visit(overloaded{
                        [](const Atom& x) { return atom_eqs(*x.a); },
                        [](const NegAtom& x) { return swapped(atom_eqs(*x.a)); },
                    },
                    l.v);
}

addr_eqs negated_eqs(const formula& g);

// Collects only what must hold whenever f holds, so it descends through And and Not. A disjunction
// gives nothing, since neither side is certain on its own.
addr_eqs formula_eqs(const formula& f) {
  return std::visit(overloaded{
                        [](const Literal& x) { return literal_eqs(*x.l); },
                        [](const And& x) {
                          addr_eqs r = formula_eqs(*x.x);
                          append(r, formula_eqs(*x.y));
                          return r;
                        },
                        [](const Not& x) { return negated_eqs(*x.f); },
                        [](const auto&) { return addr_eqs{}; },
                    },
                    f.v);
}

// What Not(g) asserts on its conjunctive spine. Only a negated literal, a
// double negation and a negated disjunction assert something of every model;
// a negated conjunction asserts nothing about its conjuncts taken alone.
addr_eqs negated_eqs(const formula& g) {
  return std::visit(overloaded{
                        [](const Literal& x) { return swapped(literal_eqs(*x.l)); },
                        [](const Not& x) { return formula_eqs(*x.f); },
                        [](const Or& x) {
                          // Not (a = b or c != d) asserts both negations, so for address terms the
                          // result has (c, d) among the equalities and (a, b) among the
                          // disequalities.
                          addr_eqs r = negated_eqs(*x.x);
                          append(r, negated_eqs(*x.y));
                          return r;
                        },
                        [](const auto&) { return addr_eqs{}; },
                    },
                    g.v);
}

}  // namespace

formula nnf(const formula& f) {
  return nnf_pos(f);
}

// Runs nnf first because to_dnf throws ErrorInNNF on Not, Implies and Iff.
std::vector<conjunctive_formula> dnf(const formula& f) {
  return to_dnf(nnf(f));
}

// Flattens nested And nodes from left to right: (p and q) and r gives [p, q, r]. It does not
// normalise, so a formula with any other top connective, such as a negated disjunction, comes back
// as a single entry.
std::vector<formula> split_conj(const formula& f) {
  if (const auto* x = std::get_if<And>(&f.v)) {
    std::vector<formula> r = split_conj(*x->x);
    std::vector<formula> s = split_conj(*x->y);
    r.insert(r.end(), s.begin(), s.end());
    return r;
  }
  return {f};
}

// Keeps the first occurrence of each literal in its original place: [p, q, p] becomes [p, q]. The
// set only answers whether a literal was seen; the vector carries the order. TrueConj and
// FalseConj pass through unchanged.
conjunctive_formula cleanup_dup(const conjunctive_formula& c) {
  const auto* x = std::get_if<Conj>(&c.v);
  if (!x) return c;
  std::set<literal> seen;
  std::vector<literal> kept;
  for (const literal& l : x->ls)
    if (seen.insert(l).second) kept.push_back(l);
  return conjunctive_formula{Conj{std::move(kept)}};
}

addr_eqs get_addrs_eqs(const formula& f) {
  return formula_eqs(f);
}

// Every literal of a Conj is asserted, so all of them contribute. TrueConj and FalseConj both give
// two empty lists.
addr_eqs get_addrs_eqs_conj(const conjunctive_formula& c) {
  addr_eqs r;
  if (const auto* x = std::get_if<Conj>(&c.v))
    for (const literal& l : x->ls) append(r, literal_eqs(l));
  return r;
}

}  // namespace TllExpression
