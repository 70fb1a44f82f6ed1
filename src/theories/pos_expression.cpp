#include "theories/pos_expression.hpp"

#include "formula/vorn_lib.hpp"

#include <cassert>
#include <cstring>
#include <map>
#include <set>

namespace PosExpression {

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

void text(std::string& out, const std::string& s) {
  out += s;
}
void text(std::string& out, int n) {
  out += std::to_string(n);
}
void text(std::string& out, const variable& v);
void text(std::string& out, const tid& t);
void text(std::string& out, Param p);
void text(std::string& out, OptParam p);
void text(std::string& out, const expression& e);
template <class T>
void text(std::string& out, const Box<T>& b) {
  text(out, *b);
}

// Appends the pattern f with each "%s" or "%i" replaced by the text of the
// next part, in order.
void fmt(std::string& out, const char* f) {
  out += f;
}
template <class P, class... Ps>
void fmt(std::string& out, const char* f, const P& part, const Ps&... parts) {
  const char* at = std::strchr(f, '%');
  assert(at && (at[1] == 's' || at[1] == 'i'));
  out.append(f, at);
  text(out, part);
  fmt(out, at + 2, parts...);
}

template <class T>
std::string str(const T& x) {
  std::string out;
  text(out, x);
  return out;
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

void text(std::string& out, const expression& e) {
  std::visit(overloaded{
                 [&](const True&) { out += "true"; },
                 [&](const False&) { out += "false"; },
                 [&](const TidEq& x) { fmt(out, "%s = %s", x.x, x.y); },
                 [&](const TidInEq& x) { fmt(out, "%s != %s", x.x, x.y); },
                 [&](const Pred& x) { out += x.name; },
                 [&](const PC& x) {
                   // The thread of a primed atom is shown primed as well.
                   const auto th = x.primed ? priming_option_tid(true, x.th) : x.th;
                   fmt(out, "%s%s=%i", pc_prefix(x.primed), OptParam{th}, x.pos);
                 },
                 [&](const PCUpdate& x) {
                   fmt(out, "%s' = %s{%s<-%i}", Expression::pc_name, Expression::pc_name, x.th,
                       x.pos);
                 },
                 [&](const PCRange& x) {
                   const auto th = x.primed ? priming_option_tid(true, x.th) : x.th;
                   fmt(out, "%i <= %s%s <=%i", x.lo, pc_prefix(x.primed), OptParam{th}, x.hi);
                 },
                 [&](const And& x) { fmt(out, "(%s /\\ %s)", x.x, x.y); },
                 [&](const Or& x) { fmt(out, "(%s \\/ %s)", x.x, x.y); },
                 [&](const Not& x) { fmt(out, "(~ %s)", x.x); },
                 [&](const Implies& x) { fmt(out, "(%s -> %s)", x.x, x.y); },
                 [&](const Iff& x) { fmt(out, "(%s <-> %s)", x.x, x.y); },
             },
             e.v);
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

tid priming_tid(bool flag, const tid& t) {
  return std::visit(
      overloaded{
          [&](const NoThid&) { return t; },
          [&](const VarTh& x) { return tid{VarTh{prime_variable(flag, *x.v)}}; },
          [&](const CellLockId& x) { return tid{CellLockId{prime_variable(flag, *x.v)}}; },
      },
      t.v);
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

// Calls f on every atom of e (everything but the connectives).
template <class F>
void for_each_atom(const expression& e, F& f) {
  std::visit(overloaded{
                 [&](const Not& x) { for_each_atom(*x.x, f); },
                 [&](const And& x) { for_each_atom(*x.x, f), for_each_atom(*x.y, f); },
                 [&](const Or& x) { for_each_atom(*x.x, f), for_each_atom(*x.y, f); },
                 [&](const Implies& x) { for_each_atom(*x.x, f), for_each_atom(*x.y, f); },
                 [&](const Iff& x) { for_each_atom(*x.x, f), for_each_atom(*x.y, f); },
                 [&](const auto& x) { f(x); },
             },
             e.v);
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

std::vector<std::string> all_preds(const expression& e) {
  std::set<std::string> names;
  auto f = overloaded{
      [&](const Pred& x) { names.insert(x.name); },
      [](const auto&) {},
  };
  for_each_atom(e, f);
  return to_vector(names);
}

std::vector<tid> voc(const expression& e) {
  std::set<tid> threads;
  auto add = [&](const std::optional<tid>& t) {
    if (t) threads.insert(*t);
  };
  auto f = overloaded{
      [&](const TidEq& x) { threads.insert(x.x), threads.insert(x.y); },
      [&](const TidInEq& x) { threads.insert(x.x), threads.insert(x.y); },
      [&](const PC& x) { add(x.th); },
      [&](const PCUpdate& x) { threads.insert(x.th); },
      [&](const PCRange& x) { add(x.th); },
      [](const auto&) {},
  };
  for_each_atom(e, f);
  return to_vector(threads);
}

std::vector<int> pos(const expression& e) {
  std::set<int> positions;
  auto f = overloaded{
      [&](const PC& x) { positions.insert(x.pos); },
      [&](const PCUpdate& x) { positions.insert(x.pos); },
      [&](const PCRange& x) {
        for (int k : VornLib::rangeList(x.lo, x.hi)) positions.insert(k);
      },
      [](const auto&) {},
  };
  for_each_atom(e, f);
  return to_vector(positions);
}

// ---------------------------------------------------------------------------
// Normal forms

expression expand_pc_range(const expression& e) {
  return std::visit(
      overloaded{
          [&](const PCRange& x) {
            // An empty range holds no position: no thread stands in it.
            if (x.hi < x.lo) return expression{False{}};
            expression r{PC{x.lo, x.th, x.primed}};
            // Counted in 64 bits so that hi = INT_MAX ends the loop.
            for (long long k = static_cast<long long>(x.lo) + 1; k <= x.hi; ++k)
              r = expression{Or{r, expression{PC{static_cast<int>(k), x.th, x.primed}}}};
            return r;
          },
          [](const And& x) {
            return expression{And{expand_pc_range(*x.x), expand_pc_range(*x.y)}};
          },
          [](const Or& x) {
            return expression{Or{expand_pc_range(*x.x), expand_pc_range(*x.y)}};
          },
          [](const Not& x) { return expression{Not{expand_pc_range(*x.x)}}; },
          [](const Implies& x) {
            return expression{Implies{expand_pc_range(*x.x), expand_pc_range(*x.y)}};
          },
          [](const Iff& x) {
            return expression{Iff{expand_pc_range(*x.x), expand_pc_range(*x.y)}};
          },
          [&](const auto&) { return e; },
      },
      e.v);
}

namespace {

expression mk_not(const expression& e) {
  return expression{Not{e}};
}

void append(clause_list& to, clause_list&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

clause_list cnf_and(const expression& a, const expression& b) {
  clause_list r = cnf(a);
  append(r, cnf(b));
  return r;
}

// Every clause of a joined with every clause of b, the last ones first.
clause_list cnf_or(const expression& a, const expression& b) {
  const clause_list ca = cnf(a);
  const clause_list cb = cnf(b);
  clause_list r;
  r.reserve(ca.size() * cb.size());
  for (auto i = ca.rbegin(); i != ca.rend(); ++i) {
    for (auto j = cb.rbegin(); j != cb.rend(); ++j) {
      clause c;
      c.reserve(i->size() + j->size());
      c.insert(c.end(), i->begin(), i->end());
      c.insert(c.end(), j->begin(), j->end());
      r.push_back(std::move(c));
    }
  }
  return r;
}

clause_list cnf_implies(const expression& a, const expression& b) {
  return cnf_or(mk_not(a), b);
}

clause_list cnf_iff(const expression& a, const expression& b) {
  return cnf_and(expression{Implies{a, b}}, expression{Implies{b, a}});
}

// The clauses of Not e.
clause_list cnf_not(const expression& e) {
  return std::visit(
      overloaded{
          [](const And& x) { return cnf_or(mk_not(*x.x), mk_not(*x.y)); },
          [](const Or& x) { return cnf_and(mk_not(*x.x), mk_not(*x.y)); },
          [](const Not& x) { return cnf(*x.x); },
          [](const Implies& x) { return cnf_and(*x.x, mk_not(*x.y)); },
          [](const Iff& x) {
            return cnf_or(expression{And{*x.x, mk_not(*x.y)}}, expression{And{mk_not(*x.x), *x.y}});
          },
          [&](const auto&) { return clause_list{{mk_not(e)}}; },
      },
      e.v);
}

}  // namespace

clause_list cnf(const expression& e) {
  return std::visit(overloaded{
                        [](const And& x) { return cnf_and(*x.x, *x.y); },
                        [](const Or& x) { return cnf_or(*x.x, *x.y); },
                        [](const Not& x) { return cnf_not(*x.x); },
                        [](const Implies& x) { return cnf_implies(*x.x, *x.y); },
                        [](const Iff& x) { return cnf_iff(*x.x, *x.y); },
                        [&](const auto&) { return clause_list{{e}}; },
                    },
                    e.v);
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

// The state of one keep_locations call: the proposition counter and the
// table from literals to their names.
class Abstraction {
 public:
  expression conv(const Expression::formula& f) {
    namespace E = Expression;
    return std::visit(
        overloaded{
            [](const E::True&) { return expression{True{}}; },
            [](const E::False&) { return expression{False{}}; },
            [&](const E::Literal& x) { return literal(*x.l); },
            [&](const E::And& x) { return binary<And>(*x.x, *x.y); },
            [&](const E::Or& x) { return binary<Or>(*x.x, *x.y); },
            [&](const E::Not& x) { return expression{Not{conv(*x.f)}}; },
            [&](const E::Implies& x) { return binary<Implies>(*x.x, *x.y); },
            [&](const E::Iff& x) {
              // As And(Implies(a, b), Implies(b, a)), a converted
              // first; each operand is converted once and shared.
              const expression a = conv(*x.x);
              const expression b = conv(*x.y);
              return expression{And{expression{Implies{a, b}}, expression{Implies{b, a}}}};
            },
        },
        f.v);
  }

  std::vector<std::string> names() const { return names_; }

 private:
  // The second operand is converted before the first.
  template <class C>
  expression binary(const Expression::formula& a, const Expression::formula& b) {
    const expression cb = conv(b);
    const expression ca = conv(a);
    return expression{C{ca, cb}};
  }

  expression literal(const Expression::literal& l) {
    if (auto kept = kept_atom(l)) return *kept;
    auto [it, added] = table_.try_emplace(l);
    if (added) {
      it->second = "pred" + std::to_string(names_.size());
      names_.push_back(it->second);
    }
    return expression{Pred{it->second}};
  }

  // The position atom of a literal that stays one: program-counter atoms and
  // (dis)equalities of two thread terms.
  static std::optional<expression> kept_atom(const Expression::literal& l) {
    namespace E = Expression;
    const bool positive = std::holds_alternative<E::Atom>(l.v);
    const E::atom& a = positive ? *std::get<E::Atom>(l.v).a : *std::get<E::NegAtom>(l.v).a;
    auto threads = [](const E::term& x, const E::term& y) -> std::optional<std::pair<tid, tid>> {
      const auto* tx = std::get_if<E::TidT>(&x.v);
      const auto* ty = std::get_if<E::TidT>(&y.v);
      if (!tx || !ty) return std::nullopt;
      tid cx = conv_th(*tx->t);
      tid cy = conv_th(*ty->t);
      return std::pair{std::move(cx), std::move(cy)};
    };
    auto equality = [&](const E::term& x, const E::term& y,
                        bool equal) -> std::optional<expression> {
      auto p = threads(x, y);
      if (!p) return std::nullopt;
      if (equal) return expression{TidEq{p->first, p->second}};
      return expression{TidInEq{p->first, p->second}};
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

  static std::optional<tid> conv_option_th(const std::optional<Expression::tid>& t) {
    if (!t) return std::nullopt;
    return conv_th(*t);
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
  expression e = abs.conv(f);
  return {std::move(e), abs.names()};
}

}  // namespace PosExpression
