// Joins and splits of conjunctions and disjunctions, the disjunctive and
// conjunctive normal forms, the transition-system form, the removal of true
// operands and repeated conjuncts, formula information and required sorts.

#include "formula/expression.hpp"
#include "formula/term_part.hpp"

#include <iterator>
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

struct Sorts {
  SortSet& s;

  void operator()(const tid& t) const {
    s.insert(sort::Thid);
    std::visit(overloaded{
                   [](const NoThid&) {},
                   [](const VarTh&) {},
                   [&](const CellLockId& x) { (*this)(*x.c); },
                   [&](const ThidArrayRd& x) { read(*x.a, *x.t); },
               },
               t.v);
  }
  void operator()(const elem& e) const {
    s.insert(sort::Elem);
    std::visit(overloaded{
                   [&](const CellData& x) { (*this)(*x.c); },
                   [&](const ElemArrayRd& x) { read(*x.a, *x.t); },
                   [](const auto&) {},
               },
               e.v);
  }
  void operator()(const addr& a) const {
    s.insert(sort::Addr);
    std::visit(overloaded{
                   [&](const Next& x) { (*this)(*x.c); },
                   [&](const FirstLocked& x) {
                     (*this)(*x.m);
                     (*this)(*x.p);
                   },
                   [&](const AddrArrayRd& x) { read(*x.a, *x.t); },
                   [](const auto&) {},
               },
               a.v);
  }
  void operator()(const cell& c) const {
    s.insert(sort::Cell);
    std::visit(overloaded{
                   [&](const MkCell& x) {
                     (*this)(*x.e);
                     (*this)(*x.a);
                     (*this)(*x.t);
                   },
                   [&](const CellLock& x) { (*this)(*x.c); },
                   [&](const CellUnlock& x) { (*this)(*x.c); },
                   [&](const CellAt& x) {
                     (*this)(*x.m);
                     (*this)(*x.a);
                   },
                   [&](const CellArrayRd& x) { read(*x.a, *x.t); },
                   [](const auto&) {},
               },
               c.v);
  }
  void operator()(const set& x) const {
    s.insert(sort::Set);
    std::visit(overloaded{
                   [&](const Singl& y) { (*this)(*y.a); },
                   [&](const Union& y) { both(*y.x, *y.y); },
                   [&](const Intr& y) { both(*y.x, *y.y); },
                   [&](const SetDiff& y) { both(*y.x, *y.y); },
                   [&](const PathToSet& y) { (*this)(*y.p); },
                   [&](const AddrToSet& y) {
                     (*this)(*y.m);
                     (*this)(*y.a);
                   },
                   [&](const SetArrayRd& y) { read(*y.a, *y.t); },
                   [](const auto&) {},
               },
               x.v);
  }
  void operator()(const setth& x) const {
    s.insert(sort::SetTh);
    std::visit(overloaded{
                   [&](const SinglTh& y) { (*this)(*y.t); },
                   [&](const UnionTh& y) { both(*y.x, *y.y); },
                   [&](const IntrTh& y) { both(*y.x, *y.y); },
                   [&](const SetDiffTh& y) { both(*y.x, *y.y); },
                   [&](const SetThArrayRd& y) { read(*y.a, *y.t); },
                   [](const auto&) {},
               },
               x.v);
  }
  void operator()(const setint& x) const {
    s.insert(sort::SetInt);
    std::visit(overloaded{
                   [&](const SinglInt& y) { (*this)(*y.i); },
                   [&](const UnionInt& y) { both(*y.x, *y.y); },
                   [&](const IntrInt& y) { both(*y.x, *y.y); },
                   [&](const SetDiffInt& y) { both(*y.x, *y.y); },
                   [&](const SetIntArrayRd& y) { read(*y.a, *y.t); },
                   [](const auto&) {},
               },
               x.v);
  }
  void operator()(const setelem& x) const {
    s.insert(sort::SetElem);
    std::visit(overloaded{
                   [&](const SinglElem& y) { (*this)(*y.e); },
                   [&](const UnionElem& y) { both(*y.x, *y.y); },
                   [&](const IntrElem& y) { both(*y.x, *y.y); },
                   [&](const SetDiffElem& y) { both(*y.x, *y.y); },
                   [&](const SetToElems& y) {
                     (*this)(*y.s);
                     (*this)(*y.m);
                   },
                   [&](const SetElemArrayRd& y) { read(*y.a, *y.t); },
                   [](const auto&) {},
               },
               x.v);
  }
  void operator()(const path& p) const {
    s.insert(sort::Path);
    std::visit(overloaded{
                   [&](const SimplePath& x) { (*this)(*x.a); },
                   [&](const GetPath& x) {
                     (*this)(*x.m);
                     (*this)(*x.from);
                     (*this)(*x.to);
                   },
                   [&](const PathArrayRd& x) { read(*x.a, *x.t); },
                   [](const auto&) {},
               },
               p.v);
  }
  void operator()(const mem& m) const {
    s.insert(sort::Mem);
    std::visit(overloaded{
                   [&](const Update& x) {
                     (*this)(*x.m);
                     (*this)(*x.a);
                     (*this)(*x.c);
                   },
                   [&](const MemArrayRd& x) { read(*x.a, *x.t); },
                   [](const VarMem&) {},
               },
               m.v);
  }
  void operator()(const integer& i) const {
    s.insert(sort::Int);
    std::visit(overloaded{
                   [&](const IntNeg& x) { (*this)(*x.i); },
                   [&](const IntAdd& x) { both(*x.x, *x.y); },
                   [&](const IntSub& x) { both(*x.x, *x.y); },
                   [&](const IntMul& x) { both(*x.x, *x.y); },
                   [&](const IntDiv& x) { both(*x.x, *x.y); },
                   [&](const IntArrayRd& x) { read(*x.a, *x.t); },
                   [&](const IntSetMin& x) { (*this)(*x.s); },
                   [&](const IntSetMax& x) { (*this)(*x.s); },
                   [](const auto&) {},
               },
               i.v);
  }
  void operator()(const arrays& a) const {
    s.insert(sort::Array);
    if (const auto* x = std::get_if<ArrayUp>(&a.v)) {
      (*this)(*x->a);
      (*this)(*x->t);
      (*this)(*x->e);
    }
  }
  void operator()(const term& t) const {
    visit_term_part(t, overloaded{
                           [&](const VarT& x) { s.insert(x.v->sort); },
                           [&](const auto& part) { (*this)(part); },
                       });
  }
  void operator()(const expr& e) const {
    std::visit(overloaded{
                   [&](const Term& x) { (*this)(x.t); },
                   [&](const Formula& x) { (*this)(*x.f); },
               },
               e.v);
  }
  void operator()(const atom& a) const {
    // Every predicate but equality, disequality and the program-counter
    // atoms needs bool.
    auto pred = [&](const auto&... xs) {
      s.insert(sort::Bool);
      ((*this)(xs), ...);
    };
    std::visit(overloaded{
                   [&](const Append& x) { pred(x.p, x.q, x.r); },
                   [&](const Reach& x) { pred(x.m, x.a, x.b, x.p); },
                   [&](const OrderList& x) { pred(x.m, x.a, x.b); },
                   [&](const In& x) { pred(x.a, x.s); },
                   [&](const SubsetEq& x) { pred(x.x, x.y); },
                   [&](const InTh& x) { pred(x.t, x.s); },
                   [&](const SubsetEqTh& x) { pred(x.x, x.y); },
                   [&](const InInt& x) { pred(x.i, x.s); },
                   [&](const SubsetEqInt& x) { pred(x.x, x.y); },
                   [&](const InElem& x) { pred(x.e, x.s); },
                   [&](const SubsetEqElem& x) { pred(x.x, x.y); },
                   [&](const Less& x) { pred(x.x, x.y); },
                   [&](const Greater& x) { pred(x.x, x.y); },
                   [&](const LessEq& x) { pred(x.x, x.y); },
                   [&](const GreaterEq& x) { pred(x.x, x.y); },
                   [&](const LessTid& x) { pred(x.x, x.y); },
                   [&](const LessElem& x) { pred(x.x, x.y); },
                   [&](const GreaterElem& x) { pred(x.x, x.y); },
                   [&](const Eq& x) { both(x.e->left, x.e->right); },
                   [&](const InEq& x) { both(x.d->left, x.d->right); },
                   [&](const BoolVar&) { pred(); },
                   [&](const BoolArrayRd& x) { pred(x.a, x.t); },
                   [](const PC&) {},
                   [](const PCUpdate&) {},
                   [](const PCRange&) {},
               },
               a.v);
  }
  void operator()(const formula& f) const {
    std::visit(
        overloaded{
            [](const True&) {},
            [](const False&) {},
            [&](const Literal& x) { std::visit([&](const auto& y) { (*this)(y.a); }, x.l->v); },
            [&](const And& x) { both(*x.x, *x.y); },
            [&](const Or& x) { both(*x.x, *x.y); },
            [&](const Not& x) { (*this)(*x.f); },
            [&](const Implies& x) { both(*x.x, *x.y); },
            [&](const Iff& x) { both(*x.x, *x.y); },
        },
        f.v);
  }

  template <class T>
  void operator()(const Box<T>& b) const {
    (*this)(*b);
  }
  template <class T>
  void both(const T& x, const T& y) const {
    (*this)(x);
    (*this)(y);
  }
  void read(const arrays& a, const tid& t) const {
    (*this)(a);
    (*this)(t);
  }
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
  Sorts{s}(f);
  return std::vector<sort>(s.begin(), s.end());
}

}  // namespace Expression
