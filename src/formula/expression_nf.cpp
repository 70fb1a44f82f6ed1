// Joins and splits of conjunctions and disjunctions, the disjunctive and
// conjunctive normal forms, the transition-system form, the removal of true
// operands and repeated conjuncts, formula information and required sorts.

#include "formula/expression.hpp"
#include "formula/traversal.hpp"

#include <iterator>
#include <type_traits>
#include <utility>

namespace Expression {

namespace {

formula lit(atom a) {
  return formula{Literal{literal{Atom{std::move(a)}}}};
}
formula mk_not(formula f) {
  return formula{Not{std::move(f)}};
}
formula mk_and(formula a, formula b) {
  return formula{And{std::move(a), std::move(b)}};
}
formula mk_or(formula a, formula b) {
  return formula{Or{std::move(a), std::move(b)}};
}

// The left-nested join of the list, `empty` for an empty list.
template <class Join>
formula join_list(const std::vector<formula>& fs, formula empty, Join join) {
  if (fs.empty()) return empty;
  formula r = fs.front();
  for (std::size_t i = 1; i < fs.size(); ++i) r = join(std::move(r), fs[i]);
  return r;
}

std::vector<formula> literal_formulas(const std::vector<literal>& ls) {
  std::vector<formula> fs;
  fs.reserve(ls.size());
  for (const literal& l : ls) fs.push_back(formula{Literal{l}});
  return fs;
}

// Left to right, with an explicit stack so that long chains do not deepen
// the call stack.
void collect_conjuncts(const formula& f, std::vector<formula>& out) {
  std::vector<const formula*> todo{&f};
  while (!todo.empty()) {
    const formula* g = todo.back();
    todo.pop_back();
    if (const auto* x = std::get_if<And>(&g->v)) {
      todo.push_back(&*x->y);
      todo.push_back(&*x->x);
    } else {
      out.push_back(*g);
    }
  }
}

// ---------------------------------------------------------------------------
// Normal forms

// Rewrites the top of f until it is a leaf, an And or an Or.
formula rewrite_top(formula f) {
  for (;;) {
    if (const auto* x = std::get_if<Implies>(&f.v)) {
      f = mk_or(mk_not(*x->x), *x->y);
      continue;
    }
    if (const auto* x = std::get_if<Iff>(&f.v)) {
      f = mk_and(formula{Implies{x->x, x->y}}, formula{Implies{x->y, x->x}});
      continue;
    }
    const auto* n = std::get_if<Not>(&f.v);
    if (!n) return f;
    const formula& g = *n->f;
    if (const auto* x = std::get_if<And>(&g.v)) {
      f = mk_or(mk_not(*x->x), mk_not(*x->y));
    } else if (const auto* x = std::get_if<Or>(&g.v)) {
      f = mk_and(mk_not(*x->x), mk_not(*x->y));
    } else if (const auto* x = std::get_if<Not>(&g.v)) {
      f = *x->f;
    } else if (const auto* x = std::get_if<Implies>(&g.v)) {
      f = mk_and(*x->x, mk_not(*x->y));
    } else if (const auto* x = std::get_if<Iff>(&g.v)) {
      f = mk_or(mk_and(*x->x, mk_not(*x->y)), mk_and(mk_not(*x->x), *x->y));
    } else {
      return f;
    }
  }
}

// Every xi ++ yj, i descending as the outer key and j descending as the
// inner one: the order of folding over a and, for each xi, over b, each
// time pushing onto the front of an accumulator. The last use of xi takes
// it over instead of copying it.
normal_form product(normal_form a, const normal_form& b) {
  normal_form r;
  r.reserve(a.size() * b.size());
  for (auto x = a.rbegin(); x != a.rend(); ++x) {
    for (auto y = b.rbegin(); y != b.rend(); ++y) {
      std::vector<formula> xy = std::next(y) == b.rend() ? std::move(*x) : *x;
      xy.insert(xy.end(), y->begin(), y->end());
      r.push_back(std::move(xy));
    }
  }
  return r;
}

normal_form concat(normal_form a, const normal_form& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One step down the left spine of a formula: the connective (And or Or) and
// its right operand.
struct SpineStep {
  bool conj;
  formula right;
};

// Rewrites the top of f and, while it is And or Or, records the step and
// goes on with the left operand. Gives the leftmost node that is neither;
// the steps come out outermost first. Walking the spine in a loop keeps
// long left-nested chains (such as those of conj_list) off the call stack.
formula left_spine(const formula& f, std::vector<SpineStep>& steps) {
  formula g = rewrite_top(f);
  for (;;) {
    if (const auto* x = std::get_if<And>(&g.v)) {
      steps.push_back({true, *x->y});
      g = rewrite_top(formula{*x->x});
    } else if (const auto* x = std::get_if<Or>(&g.v)) {
      steps.push_back({false, *x->y});
      g = rewrite_top(formula{*x->x});
    } else {
      return g;
    }
  }
}

// The disjunctive (disjunctive = true) or conjunctive normal form: a leaf
// gives [[leaf]]; the connective of the form's outer list concatenates, the
// other one takes the product.
normal_form normal(const formula& f, bool disjunctive) {
  std::vector<SpineStep> steps;
  normal_form r{{left_spine(f, steps)}};
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    const normal_form b = normal(s->right, disjunctive);
    r = s->conj == disjunctive ? product(std::move(r), b) : concat(std::move(r), b);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Transition-system form

integer plus_one(const integer& x) {
  return integer{IntAdd{x, integer{IntVal{1}}}};
}

// A thread variable read as an integer variable over the same record.
integer tid_as_int(const tid& t) {
  if (const auto* x = std::get_if<VarTh>(&t.v)) return integer{VarInt{x->v}};
  throw Not_implemented("Tid to int conversion in to_trs");
}

// x + 1 <= y \/ x >= y + 1: the integer disequality.
formula int_diseq(const Box<integer>& x, const Box<integer>& y) {
  return mk_or(lit(atom{LessEq{plus_one(*x), y}}), lit(atom{GreaterEq{x, plus_one(*y)}}));
}

// The two integer sides of an equality or disequality, when both are
// integer terms.
std::optional<std::pair<Box<integer>, Box<integer>>> int_sides(const term& l, const term& r) {
  const auto* x = std::get_if<IntT>(&l.v);
  const auto* y = std::get_if<IntT>(&r.v);
  if (!x || !y) return std::nullopt;
  return std::make_pair(x->i, y->i);
}

// The atom a, negated when neg is set.
formula atom_trs(const atom& a, bool neg) {
  auto unchanged = [&]() { return neg ? mk_not(lit(a)) : lit(a); };
  return std::visit(
      overloaded{
          [&](const Less& x) {
            return neg ? lit(atom{GreaterEq{x.x, x.y}}) : lit(atom{LessEq{plus_one(*x.x), x.y}});
          },
          [&](const Greater& x) {
            return neg ? lit(atom{LessEq{x.x, x.y}}) : lit(atom{GreaterEq{x.x, plus_one(*x.y)}});
          },
          [&](const LessEq& x) {
            return neg ? lit(atom{GreaterEq{x.x, plus_one(*x.y)}}) : lit(a);
          },
          [&](const GreaterEq& x) {
            return neg ? lit(atom{LessEq{plus_one(*x.x), x.y}}) : lit(a);
          },
          [&](const LessTid& x) {
            integer i = tid_as_int(*x.x);
            integer j = tid_as_int(*x.y);
            return neg ? lit(atom{GreaterEq{i, j}}) : lit(atom{LessEq{plus_one(i), j}});
          },
          [&](const Eq& x) {
            auto s = int_sides(x.e->left, x.e->right);
            if (!s) return unchanged();
            return neg ? int_diseq(s->first, s->second) : lit(a);
          },
          [&](const InEq& x) {
            auto s = int_sides(x.d->left, x.d->right);
            if (!s) return unchanged();
            return neg ? lit(atom{Eq{eq{x.d->left, x.d->right}}}) : int_diseq(s->first, s->second);
          },
          [&](const auto&) { return unchanged(); },
      },
      a.v);
}

// f, or its negation when neg is set, with negations at the atoms.
formula trs(const formula& f, bool neg) {
  return std::visit(
      overloaded{
          [&](const True&) { return neg ? formula{False{}} : formula{True{}}; },
          [&](const False&) { return neg ? formula{True{}} : formula{False{}}; },
          [&](const Literal& x) {
            return std::visit(overloaded{
                                  [&](const Atom& y) { return atom_trs(*y.a, neg); },
                                  [&](const NegAtom& y) { return atom_trs(*y.a, !neg); },
                              },
                              x.l->v);
          },
          [&](const And& x) {
            formula a = trs(*x.x, neg);
            formula b = trs(*x.y, neg);
            return neg ? mk_or(std::move(a), std::move(b)) : mk_and(std::move(a), std::move(b));
          },
          [&](const Or& x) {
            formula a = trs(*x.x, neg);
            formula b = trs(*x.y, neg);
            return neg ? mk_and(std::move(a), std::move(b)) : mk_or(std::move(a), std::move(b));
          },
          [&](const Not& x) { return trs(*x.f, !neg); },
          [&](const Implies& x) {
            // a -> b is ~a \/ b; its negation a /\ ~b.
            if (neg) return mk_and(trs(*x.x, false), trs(*x.y, true));
            formula a = trs(*x.x, true);
            return mk_or(std::move(a), trs(*x.y, false));
          },
          [&](const Iff& x) {
            formula pa = trs(*x.x, false);
            formula na = trs(*x.x, true);
            formula pb = trs(*x.y, false);
            formula nb = trs(*x.y, true);
            if (neg) return mk_or(mk_and(pa, nb), mk_and(na, pb));
            return mk_and(mk_or(na, pb), mk_or(pa, nb));
          },
      },
      f.v);
}

// ---------------------------------------------------------------------------
// Required sorts

// The sort of the values of each term type.
sort sort_of(const tid&) {
  return sort::Thid;
}
sort sort_of(const elem&) {
  return sort::Elem;
}
sort sort_of(const addr&) {
  return sort::Addr;
}
sort sort_of(const cell&) {
  return sort::Cell;
}
sort sort_of(const set&) {
  return sort::Set;
}
sort sort_of(const setth&) {
  return sort::SetTh;
}
sort sort_of(const setint&) {
  return sort::SetInt;
}
sort sort_of(const setelem&) {
  return sort::SetElem;
}
sort sort_of(const path&) {
  return sort::Path;
}
sort sort_of(const mem&) {
  return sort::Mem;
}
sort sort_of(const integer&) {
  return sort::Int;
}
sort sort_of(const arrays&) {
  return sort::Array;
}

// Every value of a term type needs its sort, a variable term the sort of
// its variable, and every predicate but equality, disequality and the
// program-counter atoms needs bool. Array indices are entered; thread
// parameters and the threads of the program-counter atoms are not.
struct Sorts {
  SortSet& s;

  template <traversal::Node T>
  void operator()(const T& x) {
    if constexpr (requires { sort_of(x); }) s.insert(sort_of(x));
    traversal::walk(*this, x);
  }
  void operator()(const atom& a) {
    const bool predicate = std::visit(
        [](const auto& x) {
          using A = std::decay_t<decltype(x)>;
          return !std::is_same_v<A, Eq> && !std::is_same_v<A, InEq> && !std::is_same_v<A, PC> &&
                 !std::is_same_v<A, PCUpdate> && !std::is_same_v<A, PCRange>;
        },
        a.v);
    if (predicate) s.insert(sort::Bool);
    traversal::walk(*this, a);
  }
  void operator()(const variable&) {}
  void index(const tid& t) { (*this)(t); }

  void on(const VarT& x) { s.insert(x.v->sort); }
  void on(const PC&) {}
  void on(const PCUpdate&) {}
  void on(const PCRange&) {}
};

}  // namespace

// ---------------------------------------------------------------------------
// Joining and splitting

formula conj_list(const std::vector<formula>& fs) {
  return join_list(fs, formula{True{}}, mk_and);
}

formula disj_list(const std::vector<formula>& fs) {
  return join_list(fs, formula{False{}}, mk_or);
}

formula conj_literals(const std::vector<literal>& ls) {
  return conj_list(literal_formulas(ls));
}

formula disj_literals(const std::vector<literal>& ls) {
  return disj_list(literal_formulas(ls));
}

std::vector<formula> to_conj_list(const formula& f) {
  std::vector<formula> r;
  collect_conjuncts(f, r);
  return r;
}

// ---------------------------------------------------------------------------
// Normal forms

std::pair<double, double> dnf_count(const formula& f) {
  std::vector<SpineStep> steps;
  left_spine(f, steps);
  double count = 1.0;
  double width = 1.0;
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    const auto [c, w] = dnf_count(s->right);
    count = s->conj ? count * c : count + c;
    width = w > width ? w : width;
  }
  return {count, width};
}

normal_form dnf(const formula& f) {
  return normal(f, true);
}

normal_form cnf(const formula& f) {
  return normal(f, false);
}

formula to_trs(const formula& f) {
  return trs(f, false);
}

// ---------------------------------------------------------------------------
// Clean-up

formula cleanup(const formula& f) {
  return std::visit(overloaded{
                        [&](const And& x) {
                          if (std::holds_alternative<True>(x.y->v)) return cleanup(*x.x);
                          if (std::holds_alternative<True>(x.x->v)) return cleanup(*x.y);
                          return mk_and(cleanup(*x.x), cleanup(*x.y));
                        },
                        [&](const Or& x) {
                          if (std::holds_alternative<False>(x.y->v)) return cleanup(*x.x);
                          if (std::holds_alternative<False>(x.x->v)) return cleanup(*x.y);
                          return mk_or(cleanup(*x.x), cleanup(*x.y));
                        },
                        [&](const Not& x) { return mk_not(cleanup(*x.f)); },
                        [&](const Implies& x) {
                          return formula{Implies{cleanup(*x.x), cleanup(*x.y)}};
                        },
                        [&](const Iff& x) {
                          return formula{Iff{cleanup(*x.x), cleanup(*x.y)}};
                        },
                        [&](const auto&) { return f; },
                    },
                    f.v);
}

std::vector<formula> cleanup_dup(const std::vector<formula>& fs) {
  FormulaSet seen;
  std::vector<formula> r;
  r.reserve(fs.size());
  for (const formula& f : fs) {
    std::vector<formula> kept;
    for (formula& c : to_conj_list(f))
      if (seen.insert(c).second) kept.push_back(std::move(c));
    r.push_back(conj_list(kept));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Formula information and required sorts

formula_info new_formula_info(const formula& f) {
  return formula_info{f, prime(f), voc(f), all_vars(f)};
}

std::vector<sort> required_sorts(const formula& f) {
  SortSet s;
  Sorts sorts{s};
  sorts(f);
  return std::vector<sort>(s.begin(), s.end());
}

}  // namespace Expression
