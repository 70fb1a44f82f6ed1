#include "theories/pos_expression.hpp"

#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "support/text_format.hpp"

#include <cassert>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace PosExpression {

// ---------------------------------------------------------------------------
// Traversals. Formulas can be nested very deeply (a long conjunction, a wide
// position range expanded), so no traversal here recurses: each keeps its own
// stack.

namespace {

// The operands of a node, in the order they are to be visited; none for an
// atom or a constant.
template <class Node>
struct Kids {
  const Node* k[2] = {nullptr, nullptr};
  int n = 0;
};

// The operands of a constructor are its components of the union's own type,
// in declaration order; threads, numbers, flags and names are none.
template <class Node>
void add_operand(Kids<Node>& ks, const Box<Node>& b) {
  ks.k[ks.n++] = &*b;
}
template <class Node>
void add_operand(Kids<Node>&, const tid&) {}
template <class Node>
void add_operand(Kids<Node>&, const std::optional<tid>&) {}
template <class Node, traversal::Scalar T>
void add_operand(Kids<Node>&, const T&) {}

template <class Node, class C>
Kids<Node> operands_of(const C& c) {
  Kids<Node> ks;
  std::apply([&](const auto&... f) { (add_operand(ks, f), ...); }, c.fields());
  return ks;
}

// A connective has operands; an atom or a constant has none.
template <class Fields>
struct has_operand;
template <class... A>
struct has_operand<std::tuple<A...>>
    : std::bool_constant<(std::is_same_v<std::remove_cvref_t<A>, Box<expression>> || ...)> {};
template <class C>
concept Connective = has_operand<decltype(std::declval<const C&>().fields())>::value;

Kids<expression> operands(const expression& e) {
  return std::visit([](const auto& x) { return operands_of<expression>(x); }, e.v);
}

// Evaluates a tree bottom-up: leaf(n) is the result of a node without
// operands, build(n, rs) that of an inner node from the results rs of its
// operands, in the order kids(n) gives them (which is also the order in which
// the nodes are visited).
template <class R, class Node, class KidsOf, class Leaf, class Build>
R postorder(const Node& root, KidsOf kids, Leaf leaf, Build build) {
  struct Frame {
    const Node* n;
    bool ready;  // its operands are done
  };
  std::vector<Frame> todo{{&root, false}};
  std::vector<R> done;
  while (!todo.empty()) {
    const Frame f = todo.back();
    todo.pop_back();
    const auto ks = kids(*f.n);
    if (ks.n == 0) {
      done.push_back(leaf(*f.n));
    } else if (!f.ready) {
      todo.push_back({f.n, true});
      for (int i = ks.n - 1; i >= 0; --i) todo.push_back({ks.k[i], false});
    } else {
      const auto first = done.end() - ks.n;
      R r = build(*f.n, &*first);
      done.erase(first, done.end());
      done.push_back(std::move(r));
    }
  }
  return std::move(done.back());
}

// Visits every atom and constant of e with the walking policy w: w.on for
// the constructors it names, their components (threads through w(t)) for
// the others.
template <class W>
void walk_atoms(const expression& root, W& w) {
  std::vector<const expression*> todo{&root};
  while (!todo.empty()) {
    const expression* e = todo.back();
    todo.pop_back();
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (Connective<C>) {
            const auto ks = operands_of<expression>(c);
            for (int i = ks.n - 1; i >= 0; --i) todo.push_back(ks.k[i]);
          } else if constexpr (requires { w.on(c); }) {
            w.on(c);
          } else {
            traversal::walk(w, c);
          }
        },
        e->v);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Concrete text. Every printer appends to one output string, so the text of
// an expression is built in time linear in its length.

namespace {

// The parameter form of a thread identifier, as a part of a pattern.
struct Param {
  const tid& t;
};
// The thread-parameter text of an optional thread, as a part of a pattern.
struct OptParam {
  const std::optional<tid>& t;
};

using TextFormat::text;
void text(std::string& out, const variable& v);
void text(std::string& out, const tid& t);
void text(std::string& out, Param p);
void text(std::string& out, OptParam p);
void text(std::string& out, const expression& root);
template <class T>
void text(std::string& out, const Box<T>& b) {
  text(out, *b);
}

// Fills a pattern, each part printed by the text overloads above.
constexpr TextFormat::Formatter fmt{[](std::string& out, const auto& part) { text(out, part); }};

template <class T>
std::string str(const T& x) {
  return fmt.str(x);
}

// The program-counter name, primed when the atom is.
std::string pc_prefix(bool primed) {
  return primed ? Expression::pc_name + "'" : Expression::pc_name;
}

void text(std::string& out, const variable& v) {
  out += loc_var_option(v.id, v.proc);
  text(out, OptParam{v.th});
  if (v.primed) out += "'";
}

void text(std::string& out, const tid& t) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "#"; },
                 [&](const VarTh& x) { text(out, x.v); },
                 [&](const CellLockId& x) { fmt(out, "%s.lockid", x.v); },
             },
             t.v);
}

void text(std::string& out, Param p) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "(#)"; },
                 [&](const VarTh& x) {
                   if (auto n = Expression::read_int(x.v->id)) {
                     fmt(out, "[%i]", *n);
                   } else {
                     fmt(out, "(%s)", x.v);
                   }
                 },
                 [&](const CellLockId&) { fmt(out, "(%s)", p.t); },
             },
             p.t.v);
}

void text(std::string& out, OptParam p) {
  if (p.t) text(out, Param{*p.t});
}

// The text of a connective: a pattern, each "%s" standing for the next
// operand.
const char* pattern(const And&) {
  return "(%s /\\ %s)";
}
const char* pattern(const Or&) {
  return "(%s \\/ %s)";
}
const char* pattern(const Not&) {
  return "(~ %s)";
}
const char* pattern(const Implies&) {
  return "(%s -> %s)";
}
const char* pattern(const Iff&) {
  return "(%s <-> %s)";
}

// The text of an atom or a constant.
struct AtomText {
  std::string& out;
  void operator()(const True&) const { out += "true"; }
  void operator()(const False&) const { out += "false"; }
  void operator()(const TidEq& x) const { fmt(out, "%s = %s", x.x, x.y); }
  void operator()(const TidInEq& x) const { fmt(out, "%s != %s", x.x, x.y); }
  void operator()(const Pred& x) const { out += x.name; }
  void operator()(const PC& x) const {
    // The thread of a primed atom is shown primed as well.
    const auto th = x.primed ? priming_option_tid(true, x.th) : x.th;
    fmt(out, "%s%s=%i", pc_prefix(x.primed), OptParam{th}, x.pos);
  }
  void operator()(const PCUpdate& x) const {
    fmt(out, "%s' = %s{%s<-%i}", Expression::pc_name, Expression::pc_name, x.th, x.pos);
  }
  void operator()(const PCRange& x) const {
    const auto th = x.primed ? priming_option_tid(true, x.th) : x.th;
    fmt(out, "%i <= %s%s <=%i", x.lo, pc_prefix(x.primed), OptParam{th}, x.hi);
  }
};

// A piece of text still to print: an expression, or a fixed text when e is
// null.
struct Piece {
  const expression* e;
  std::string_view s;
};

// Pushes the pieces of the pattern f, each "%s" standing for the next
// operand, so that they are printed in order.
void push_pattern(std::vector<Piece>& todo, const char* f, const Kids<expression>& ks) {
  Piece parts[5];
  int n = 0, k = 0;
  for (const char* at; (at = std::strstr(f, "%s")) != nullptr; f = at + 2) {
    assert(k < ks.n);
    parts[n++] = {nullptr, std::string_view(f, static_cast<std::size_t>(at - f))};
    parts[n++] = {ks.k[k++], {}};
  }
  parts[n++] = {nullptr, f};
  while (n > 0) todo.push_back(parts[--n]);
}

void text(std::string& out, const expression& root) {
  std::vector<Piece> todo{{&root, {}}};
  while (!todo.empty()) {
    const Piece p = todo.back();
    todo.pop_back();
    if (!p.e) {
      out += p.s;
      continue;
    }
    std::visit(
        [&](const auto& c) {
          if constexpr (Connective<std::decay_t<decltype(c)>>)
            push_pattern(todo, pattern(c), operands_of<expression>(c));
          else
            AtomText{out}(c);
        },
        p.e->v);
  }
}

}  // namespace

std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  if (!proc) return name;
  std::string out;
  fmt(out, "%s::%s", *proc, name);
  return out;
}

std::string variable_to_str(const variable& v) {
  return str(v);
}
std::string tid_to_str(const tid& t) {
  return str(t);
}
std::string param_tido_str(const tid& t) {
  return str(Param{t});
}
std::string th_option_to_str(const std::optional<tid>& t) {
  return str(OptParam{t});
}
std::string expr_to_str(const expression& e) {
  return str(e);
}

// ---------------------------------------------------------------------------
// Priming

variable prime_variable(bool flag, const variable& v) {
  variable r = v;
  r.primed = flag;
  return r;
}

namespace {

// The variables of a thread identifier with their primed flag set.
struct Priming : traversal::Rewrite<Priming> {
  bool flag;
  using traversal::Rewrite<Priming>::operator();
  variable operator()(const variable& v) const { return prime_variable(flag, v); }
};

}  // namespace

tid priming_tid(bool flag, const tid& t) {
  return Priming{{}, flag}(t);
}

std::optional<tid> priming_option_tid(bool flag, const std::optional<tid>& t) {
  if (!t) return t;
  return priming_tid(flag, *t);
}

// ---------------------------------------------------------------------------
// Lists and collections

namespace {

template <class C>
expression fold_list(const std::vector<expression>& xs, expression empty) {
  if (xs.empty()) return empty;
  expression r = xs.front();
  for (std::size_t i = 1; i < xs.size(); ++i) r = expression{C{xs[i], r}};
  return r;
}

template <class T>
std::vector<T> to_vector(const std::set<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}

}  // namespace

expression conj_list(const std::vector<expression>& xs) {
  return fold_list<And>(xs, expression{True{}});
}

expression disj_list(const std::vector<expression>& xs) {
  return fold_list<Or>(xs, expression{False{}});
}

namespace {

// The names of the propositions.
struct PredNames {
  std::set<std::string> names;
  void on(const Pred& x) { names.insert(x.name); }
  void operator()(const tid&) {}
};

// The thread identifiers as written: every thread component of an atom.
struct Threads {
  std::set<tid> threads;
  void operator()(const tid& t) { threads.insert(t); }
};

// The program positions of the program-counter atoms.
struct Positions {
  std::set<int> positions;
  void on(const PC& x) { positions.insert(x.pos); }
  void on(const PCUpdate& x) { positions.insert(x.pos); }
  void on(const PCRange& x) {
    for (int k : VornLib::rangeList(x.lo, x.hi)) positions.insert(k);
  }
  void operator()(const tid&) {}
};

}  // namespace

std::vector<std::string> all_preds(const expression& e) {
  PredNames w;
  walk_atoms(e, w);
  return to_vector(w.names);
}

std::vector<tid> voc(const expression& e) {
  Threads w;
  walk_atoms(e, w);
  return to_vector(w.threads);
}

std::vector<int> pos(const expression& e) {
  Positions w;
  walk_atoms(e, w);
  return to_vector(w.positions);
}

// ---------------------------------------------------------------------------
// Normal forms

namespace {

// The same connective over new operands rs (in operand order): its other
// components stay as they are.
struct WithOperands : traversal::Rewrite<WithOperands> {
  const expression* rs;
  mutable int next = 0;
  using traversal::Rewrite<WithOperands>::operator();
  expression operator()(const expression&) const { return rs[next++]; }
  tid operator()(const tid& t) const { return t; }
};

expression rebuild(const expression& e, const expression* rs) {
  return std::visit(
      [&](const auto& c) -> expression {
        if constexpr (Connective<std::decay_t<decltype(c)>>)
          return expression{traversal::rebuild(WithOperands{{}, rs}, c)};
        else
          return e;
      },
      e.v);
}

expression expand_atom(const expression& e) {
  const auto* r = std::get_if<PCRange>(&e.v);
  if (!r) return e;
  // An empty range holds no position: no thread stands in it.
  if (r->hi < r->lo) return expression{False{}};
  expression out{PC{r->lo, r->th, r->primed}};
  // Counted in 64 bits so that hi = INT_MAX ends the loop.
  for (long long k = static_cast<long long>(r->lo) + 1; k <= r->hi; ++k)
    out = expression{Or{out, expression{PC{static_cast<int>(k), r->th, r->primed}}}};
  return out;
}

}  // namespace

expression expand_pc_range(const expression& e) {
  return postorder<expression>(e, operands, expand_atom, rebuild);
}

namespace {

expression mk_not(const expression& e) {
  return expression{Not{e}};
}

// Appends to out every clause of a joined with every clause of b, the last
// ones first. A clause used only once is moved rather than copied.
void product(clause_list& a, clause_list& b, clause_list& out) {
  const bool a_once = b.size() == 1, b_once = a.size() == 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      clause c = a_once ? std::move(a[i]) : a[i];
      if (b_once) {
        c.insert(c.end(), std::make_move_iterator(b[j].begin()),
                 std::make_move_iterator(b[j].end()));
      } else {
        c.insert(c.end(), b[j].begin(), b[j].end());
      }
      out.push_back(std::move(c));
    }
  }
}

// One step of the clause form: the expression e, negated when neg, is to
// have its clauses appended to buffer `target`; or, for a Combine step, the
// two topmost buffers are to be joined into `target`.
struct CnfStep {
  bool combine;
  expression e;
  bool neg;
  std::size_t target;
};

// The shape of (e, neg) for the clause form: the clauses of both operands
// one after the other (Conj), every clause of the first joined with every
// clause of the second (Disj), those of one operand (Pass) or one clause
// holding the literal (Lit).
struct CnfShape {
  enum { Lit, Pass, Conj, Disj } kind = Lit;
  expression x, y;
  bool nx = false, ny = false;
};

// The shape of each connective; an atom or a constant is a literal.
struct Shape {
  using S = CnfShape;
  const expression& e;
  bool neg;

  S operator()(const And& a) const {
    return neg ? S{S::Disj, *a.x, *a.y, true, true} : S{S::Conj, *a.x, *a.y, false, false};
  }
  S operator()(const Or& a) const {
    return neg ? S{S::Conj, *a.x, *a.y, true, true} : S{S::Disj, *a.x, *a.y, false, false};
  }
  S operator()(const Not& a) const { return S{S::Pass, *a.x, {}, !neg, false}; }
  S operator()(const Implies& a) const {
    return neg ? S{S::Conj, *a.x, *a.y, false, true} : S{S::Disj, *a.x, *a.y, true, false};
  }
  S operator()(const Iff& a) const {
    if (neg)
      return S{S::Disj, expression{And{*a.x, mk_not(*a.y)}}, expression{And{mk_not(*a.x), *a.y}},
               false, false};
    return S{S::Conj, expression{Implies{*a.x, *a.y}}, expression{Implies{*a.y, *a.x}}, false,
             false};
  }
  template <class C>
  requires(!Connective<C>) S operator()(const C&) const {
    return S{S::Lit, neg ? mk_not(e) : e, {}, false, false};
  }
};

CnfShape shape(const expression& e, bool neg) {
  return std::visit(Shape{e, neg}, e.v);
}

}  // namespace

clause_list cnf(const expression& e) {
  std::vector<clause_list> buffers(1);
  std::vector<CnfStep> todo;
  todo.push_back({false, e, false, 0});
  while (!todo.empty()) {
    CnfStep step = std::move(todo.back());
    todo.pop_back();
    if (step.combine) {
      clause_list b = std::move(buffers.back());
      buffers.pop_back();
      clause_list a = std::move(buffers.back());
      buffers.pop_back();
      product(a, b, buffers[step.target]);
      continue;
    }
    CnfShape s = shape(step.e, step.neg);
    switch (s.kind) {
      case CnfShape::Lit:
        buffers[step.target].push_back(clause{std::move(s.x)});
        break;
      case CnfShape::Pass:
        todo.push_back({false, std::move(s.x), s.nx, step.target});
        break;
      case CnfShape::Conj:
        todo.push_back({false, std::move(s.y), s.ny, step.target});
        todo.push_back({false, std::move(s.x), s.nx, step.target});
        break;
      case CnfShape::Disj: {
        // The operands fill two new buffers, joined once both are done.
        const std::size_t first = buffers.size();
        buffers.resize(first + 2);
        todo.push_back({true, {}, false, step.target});
        todo.push_back({false, std::move(s.y), s.ny, first + 1});
        todo.push_back({false, std::move(s.x), s.nx, first});
        break;
      }
    }
  }
  return std::move(buffers.front());
}

// ---------------------------------------------------------------------------
// Abstraction of general formulas

namespace {

// The fresh variable "<prefix><n>", n the number of the thread term t in the
// process-wide term pool.
variable fresh_thread_var(const char* prefix, const Expression::tid& t) {
  const int n = Expression::tag(Expression::TermPool, Expression::term{Expression::TidT{t}});
  return variable{prefix + std::to_string(n), false, std::nullopt, std::nullopt};
}

std::optional<tid> conv_option_th(const std::optional<Expression::tid>& t) {
  if (!t) return std::nullopt;
  return conv_th(*t);
}

// The position atom of a literal that stays one: a program-counter atom, or
// an equality or disequality of two thread terms (negated, the other one).
std::optional<expression> kept_atom(const Expression::literal& l) {
  namespace E = Expression;
  const bool positive = std::holds_alternative<E::Atom>(l.v);
  const E::atom& a = positive ? *std::get<E::Atom>(l.v).a : *std::get<E::NegAtom>(l.v).a;
  auto equality = [](const E::term& x, const E::term& y, bool equal) -> std::optional<expression> {
    const auto* tx = std::get_if<E::TidT>(&x.v);
    const auto* ty = std::get_if<E::TidT>(&y.v);
    if (!tx || !ty) return std::nullopt;
    tid cx = conv_th(*tx->t);  // the left one first
    tid cy = conv_th(*ty->t);
    if (equal) return expression{TidEq{std::move(cx), std::move(cy)}};
    return expression{TidInEq{std::move(cx), std::move(cy)}};
  };
  return std::visit(
      overloaded{
          [&](const E::Eq& x) { return equality(x.e->left, x.e->right, positive); },
          [&](const E::InEq& x) { return equality(x.d->left, x.d->right, !positive); },
          [&](const E::PC& x) -> std::optional<expression> {
            if (!positive) return std::nullopt;
            return expression{PC{x.pos, conv_option_th(x.th), x.primed}};
          },
          [&](const E::PCUpdate& x) -> std::optional<expression> {
            if (!positive) return std::nullopt;
            return expression{PCUpdate{x.pos, conv_th(*x.th)}};
          },
          [&](const E::PCRange& x) -> std::optional<expression> {
            if (!positive) return std::nullopt;
            return expression{PCRange{x.lo, x.hi, conv_option_th(x.th), x.primed}};
          },
          [](const auto&) -> std::optional<expression> { return std::nullopt; },
      },
      a.v);
}

// The operands of a general formula in the order they are converted: the
// second before the first, but for Iff, whose first operand comes first.
struct ConversionOrder {
  using K = Kids<Expression::formula>;
  K operator()(const Expression::True&) const { return {}; }
  K operator()(const Expression::False&) const { return {}; }
  K operator()(const Expression::Literal&) const { return {}; }
  K operator()(const Expression::And& x) const { return {{&*x.y, &*x.x}, 2}; }
  K operator()(const Expression::Or& x) const { return {{&*x.y, &*x.x}, 2}; }
  K operator()(const Expression::Not& x) const { return {{&*x.f, nullptr}, 1}; }
  K operator()(const Expression::Implies& x) const { return {{&*x.y, &*x.x}, 2}; }
  K operator()(const Expression::Iff& x) const { return {{&*x.x, &*x.y}, 2}; }
};

Kids<Expression::formula> conversion_order(const Expression::formula& f) {
  return std::visit(ConversionOrder{}, f.v);
}

// The state of one keep_locations call: the proposition counter (the number
// of names made) and the table from literals to their names.
class Abstraction {
 public:
  // The position form of f from its converted operands rs (in conversion
  // order; none for a constant or a literal).
  expression convert(const Expression::formula& f, const expression* rs) {
    return std::visit([&](const auto& c) { return (*this)(c, rs); }, f.v);
  }

  expression operator()(const Expression::True&, const expression*) { return expression{True{}}; }
  expression operator()(const Expression::False&, const expression*) { return expression{False{}}; }
  expression operator()(const Expression::Literal& x, const expression*) { return literal(*x.l); }
  expression operator()(const Expression::And&, const expression* rs) {
    return expression{And{rs[1], rs[0]}};
  }
  expression operator()(const Expression::Or&, const expression* rs) {
    return expression{Or{rs[1], rs[0]}};
  }
  expression operator()(const Expression::Not&, const expression* rs) {
    return expression{Not{rs[0]}};
  }
  expression operator()(const Expression::Implies&, const expression* rs) {
    return expression{Implies{rs[1], rs[0]}};
  }
  // As And(Implies(a, b), Implies(b, a)), each operand converted once and
  // shared.
  expression operator()(const Expression::Iff&, const expression* rs) {
    return expression{And{expression{Implies{rs[0], rs[1]}}, expression{Implies{rs[1], rs[0]}}}};
  }

  const std::vector<std::string>& names() const { return names_; }

 private:
  expression literal(const Expression::literal& l) {
    if (auto kept = kept_atom(l)) return *kept;
    auto [it, added] = table_.try_emplace(l);
    if (added) {
      it->second = "pred" + std::to_string(names_.size());
      names_.push_back(it->second);
    }
    return expression{Pred{it->second}};
  }

  std::map<Expression::literal, std::string> table_;
  std::vector<std::string> names_;  // in the order of their numbers
};

}  // namespace

variable build_fresh_lockid_var(const Expression::cell& c) {
  return fresh_thread_var("abs_cell_lock_", Expression::tid{Expression::CellLockId{c}});
}

variable build_fresh_tid_array_var(const Expression::arrays& a, const Expression::tid& t) {
  return fresh_thread_var("abs_tid_array_", Expression::tid{Expression::ThidArrayRd{a, t}});
}

tid conv_th(const Expression::tid& t) {
  namespace E = Expression;
  return std::visit(
      overloaded{
          [](const E::NoThid&) { return tid{NoThid{}}; },
          [](const E::VarTh& x) { return tid{VarTh{conv_variable(*x.v)}}; },
          [](const E::CellLockId& x) { return tid{VarTh{build_fresh_lockid_var(*x.c)}}; },
          [](const E::ThidArrayRd& x) { return tid{VarTh{build_fresh_tid_array_var(*x.a, *x.t)}}; },
      },
      t.v);
}

variable conv_variable(const Expression::variable& v) {
  std::optional<tid> th;
  if (v.th) th = conv_th(*v.th);
  return variable{v.id, v.primed, std::move(th), v.proc};
}

std::pair<expression, std::vector<std::string>> keep_locations(const Expression::formula& f) {
  Abstraction abs;
  expression e = postorder<expression>(
      f, conversion_order, [&](const Expression::formula& x) { return abs.convert(x, nullptr); },
      [&](const Expression::formula& x, const expression* rs) { return abs.convert(x, rs); });
  return {std::move(e), abs.names()};
}

}  // namespace PosExpression
