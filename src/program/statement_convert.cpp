// Casts of program terms, their conversion into the formula language, the
// variables of one kind in an expression, the position queries of statements
// and the enabling condition of a statement.

#include "program/statement.hpp"

#include "formula/interface.hpp"
#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "support/strprintf.hpp"

#include <set>
#include <utility>
#include <vector>

namespace Statement {

namespace E = Expression;

// ---------------------------------------------------------------------------
// Casts

namespace {

[[noreturn]] void cast_failure(const char* title, const char* text, const stm_term& t) {
  Interface::msg(title, strprintf(text, term_to_str(t).c_str()));
  throw Invalid_argument();
}

}  // namespace

stm_integer term_to_integer(const stm_term& t) {
  if (const auto* x = std::get_if<IntT>(&t.v)) return *x->i;
  cast_failure("Not an integer term",
               "Impossible to convert to integer a non integer term. An integer term was "
               "expected, but \"%s\" was received.",
               t);
}

stm_set term_to_set(const stm_term& t) {
  if (const auto* x = std::get_if<SetT>(&t.v)) return *x->s;
  cast_failure("Not a set term",
               "Impossible to convert to set a non set term. A set term was expected, but \"%s\" "
               "was received.",
               t);
}

stm_setth term_to_setth(const stm_term& t) {
  if (const auto* x = std::get_if<SetThT>(&t.v)) return *x->s;
  cast_failure("Not a set of thread identifiers term",
               "Impossible to convert to set of thread identifiers a non set of thread "
               "identifiers term. A set of thread identifiers term was expected, but \"%s\" was "
               "received.",
               t);
}

stm_setint term_to_setint(const stm_term& t) {
  if (const auto* x = std::get_if<SetIntT>(&t.v)) return *x->s;
  cast_failure("Not a set of integers term",
               "Impossible to convert to set of integers a non set of integers term. A set of "
               "integers term was expected, but \"%s\" was received.",
               t);
}

// ---------------------------------------------------------------------------
// Conversion into the formula language

E::variable variable_to_expr_var(const stm_variable& v) {
  return E::build_var(v.id, v.sort, false, std::nullopt, v.proc, v.kind);
}

namespace {

// The cell stored in the heap at the (converted) address a.
E::cell heap_cell(const stm_addr& a) {
  return E::cell{E::CellAt{E::heap, addr_to_expr_addr(a)}};
}

}  // namespace

E::tid tid_to_expr_th(const stm_tid& t) {
  return std::visit(
      overloaded{
          [](const NoThid&) { return E::tid{E::NoThid{}}; },
          [](const VarTh& x) { return E::tid{E::VarTh{variable_to_expr_var(*x.v)}}; },
          [](const CellLockId& x) { return E::tid{E::CellLockId{cell_to_expr_cell(*x.c)}}; },
          [](const ThidArrayRd& x) -> E::tid {
            throw Not_supported_conversion(tid_to_str(true, *x.t));
          },
          [&](const PointerLockid&) -> E::tid {
            throw Not_supported_conversion(tid_to_str(true, t));
          },
      },
      t.v);
}

namespace {

// The operands of the left spine of + and - in i, leftmost last, each with
// whether it is subtracted; *leftmost is set to the first operand. Sums in
// the input are left-nested chains as long as the sum, which the callers
// walk with this loop instead of one call per operator.
std::vector<std::pair<const stm_integer*, bool>> sum_spine(const stm_integer& i,
                                                           const stm_integer** leftmost) {
  std::vector<std::pair<const stm_integer*, bool>> rights;
  const stm_integer* cur = &i;
  for (;;) {
    if (const auto* a = std::get_if<IntAdd>(&cur->v)) {
      rights.emplace_back(&*a->y, false);
      cur = &*a->x;
    } else if (const auto* d = std::get_if<IntSub>(&cur->v)) {
      rights.emplace_back(&*d->y, true);
      cur = &*d->x;
    } else {
      break;
    }
  }
  *leftmost = cur;
  return rights;
}

E::integer sum_to_expr_integer(const stm_integer& i) {
  const stm_integer* first = nullptr;
  const auto rights = sum_spine(i, &first);
  E::integer acc = integer_to_expr_integer(*first);
  for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
    E::integer y = integer_to_expr_integer(*it->first);
    acc = it->second ? E::integer{E::IntSub{std::move(acc), std::move(y)}}
                     : E::integer{E::IntAdd{std::move(acc), std::move(y)}};
  }
  return acc;
}

// A chain of one connective nested to the right, as the grammar builds
// x /\ y /\ z, converted in a loop: conjunctions as long as the input occur.
template <class Node, class ExprNode>
E::formula chain_to_expr_formula(const stm_boolean& b) {
  std::vector<const stm_boolean*> lefts;
  const stm_boolean* cur = &b;
  while (const auto* n = std::get_if<Node>(&cur->v)) {
    lefts.push_back(&*n->x);
    cur = &*n->y;
  }
  E::formula acc = boolean_to_expr_formula(*cur);
  for (auto it = lefts.rbegin(); it != lefts.rend(); ++it) {
    acc = E::formula{ExprNode{boolean_to_expr_formula(**it), std::move(acc)}};
  }
  return acc;
}

// The counterpart of each program constructor that converts component by
// component: the formula constructor of the same name.
#define VORN_TO_EXPR(C) E::C counterpart(const C&) const;

// The conversion of program values into the formula language. A program
// constructor becomes its formula counterpart from its converted components,
// the thread of an array read or update as a thread position; the program's
// own constructors (access through a heap address, allocation), sums and
// chains of one connective (converted in a loop) and the comparison of
// threads are converted here.
struct ToExpr {
  E::variable operator()(const stm_variable& v) const { return variable_to_expr_var(v); }
  E::tid operator()(const stm_tid& t) const { return tid_to_expr_tid(t); }
  E::elem operator()(const stm_elem& e) const { return elem_to_expr_elem(e); }
  E::addr operator()(const stm_addr& a) const { return addr_to_expr_addr(a); }
  E::cell operator()(const stm_cell& c) const { return cell_to_expr_cell(c); }
  E::set operator()(const stm_set& s) const { return set_to_expr_set(s); }
  E::setth operator()(const stm_setth& s) const { return setth_to_expr_setth(s); }
  E::setint operator()(const stm_setint& s) const { return setint_to_expr_setint(s); }
  E::path operator()(const stm_path& p) const { return path_to_expr_path(p); }
  E::mem operator()(const stm_mem& m) const { return mem_to_expr_mem(m); }
  E::integer operator()(const stm_integer& i) const { return integer_to_expr_integer(i); }
  E::arrays operator()(const stm_arrays& a) const { return array_to_expr_array(a); }
  E::term operator()(const stm_term& t) const { return term_to_expr_term(t); }
  E::expr operator()(const stm_expr& e) const { return expr_to_expr_expr(e); }
  E::eq operator()(const stm_eq& e) const { return eq_to_expr_eq(e); }
  E::diseq operator()(const stm_diseq& d) const { return diseq_to_expr_diseq(d); }
  E::literal operator()(const stm_literal& l) const { return literal_to_expr_literal(l); }
  E::formula operator()(const stm_boolean& b) const { return boolean_to_expr_formula(b); }
  E::tid index(const stm_tid& t) const { return tid_to_expr_th(t); }

  E::tid on(const PointerLockid& x) const { return E::tid{E::CellLockId{heap_cell(*x.a)}}; }
  E::elem on(const PointerData& x) const { return E::elem{E::CellData{heap_cell(*x.a)}}; }
  E::addr on(const Malloc& x) const {
    throw Not_supported_conversion(addr_to_str(true, stm_addr{x}));
  }
  E::addr on(const PointerNext& x) const { return E::addr{E::Next{heap_cell(*x.a)}}; }
  E::integer on(const IntAdd& x) const { return sum_to_expr_integer(stm_integer{x}); }
  E::integer on(const IntSub& x) const { return sum_to_expr_integer(stm_integer{x}); }
  E::atom on(const LessTid& x) const {
    return E::atom{E::LessTid{tid_to_expr_th(*x.x), tid_to_expr_th(*x.y)}};
  }
  E::formula on(const And& x) const { return chain_to_expr_formula<And, E::And>(stm_boolean{x}); }
  E::formula on(const Or& x) const { return chain_to_expr_formula<Or, E::Or>(stm_boolean{x}); }

  E::eq counterpart(const stm_eq&) const;
  E::diseq counterpart(const stm_diseq&) const;
  // clang-format off
  VORN_TO_EXPR(NoThid) VORN_TO_EXPR(VarTh) VORN_TO_EXPR(CellLockId) VORN_TO_EXPR(ThidArrayRd)
  VORN_TO_EXPR(VarElem) VORN_TO_EXPR(CellData) VORN_TO_EXPR(ElemArrayRd)
  VORN_TO_EXPR(Null) VORN_TO_EXPR(VarAddr) VORN_TO_EXPR(Next) VORN_TO_EXPR(FirstLocked)
  VORN_TO_EXPR(AddrArrayRd)
  VORN_TO_EXPR(Error) VORN_TO_EXPR(VarCell) VORN_TO_EXPR(MkCell) VORN_TO_EXPR(CellLock)
  VORN_TO_EXPR(CellUnlock) VORN_TO_EXPR(CellAt) VORN_TO_EXPR(CellArrayRd)
  VORN_TO_EXPR(EmptySet) VORN_TO_EXPR(VarSet) VORN_TO_EXPR(Singl) VORN_TO_EXPR(Union)
  VORN_TO_EXPR(Intr) VORN_TO_EXPR(SetDiff) VORN_TO_EXPR(PathToSet) VORN_TO_EXPR(AddrToSet)
  VORN_TO_EXPR(SetArrayRd)
  VORN_TO_EXPR(EmptySetTh) VORN_TO_EXPR(VarSetTh) VORN_TO_EXPR(SinglTh) VORN_TO_EXPR(UnionTh)
  VORN_TO_EXPR(IntrTh) VORN_TO_EXPR(SetDiffTh) VORN_TO_EXPR(SetThArrayRd)
  VORN_TO_EXPR(EmptySetInt) VORN_TO_EXPR(VarSetInt) VORN_TO_EXPR(SinglInt) VORN_TO_EXPR(UnionInt)
  VORN_TO_EXPR(IntrInt) VORN_TO_EXPR(SetDiffInt) VORN_TO_EXPR(SetIntArrayRd)
  VORN_TO_EXPR(Epsilon) VORN_TO_EXPR(VarPath) VORN_TO_EXPR(SimplePath) VORN_TO_EXPR(GetPath)
  VORN_TO_EXPR(PathArrayRd)
  VORN_TO_EXPR(VarMem) VORN_TO_EXPR(Update) VORN_TO_EXPR(MemArrayRd)
  VORN_TO_EXPR(IntVal) VORN_TO_EXPR(VarInt) VORN_TO_EXPR(IntNeg) VORN_TO_EXPR(IntMul)
  VORN_TO_EXPR(IntDiv) VORN_TO_EXPR(IntArrayRd) VORN_TO_EXPR(IntSetMin) VORN_TO_EXPR(IntSetMax)
  VORN_TO_EXPR(VarArray) VORN_TO_EXPR(ArrayUp)
  VORN_TO_EXPR(VarT) VORN_TO_EXPR(SetT) VORN_TO_EXPR(ElemT) VORN_TO_EXPR(TidT) VORN_TO_EXPR(AddrT)
  VORN_TO_EXPR(CellT) VORN_TO_EXPR(SetThT) VORN_TO_EXPR(SetIntT) VORN_TO_EXPR(PathT)
  VORN_TO_EXPR(MemT) VORN_TO_EXPR(IntT) VORN_TO_EXPR(ArrayT)
  VORN_TO_EXPR(Term) VORN_TO_EXPR(Formula)
  VORN_TO_EXPR(Append) VORN_TO_EXPR(Reach) VORN_TO_EXPR(In) VORN_TO_EXPR(SubsetEq)
  VORN_TO_EXPR(InTh) VORN_TO_EXPR(SubsetEqTh) VORN_TO_EXPR(InInt) VORN_TO_EXPR(SubsetEqInt)
  VORN_TO_EXPR(Less) VORN_TO_EXPR(Greater) VORN_TO_EXPR(LessEq) VORN_TO_EXPR(GreaterEq)
  VORN_TO_EXPR(Eq) VORN_TO_EXPR(InEq) VORN_TO_EXPR(BoolVar) VORN_TO_EXPR(BoolArrayRd)
  VORN_TO_EXPR(True) VORN_TO_EXPR(False) VORN_TO_EXPR(Literal) VORN_TO_EXPR(Not)
  VORN_TO_EXPR(Implies) VORN_TO_EXPR(Iff)
  // clang-format on
};

#undef VORN_TO_EXPR

}  // namespace

E::tid tid_to_expr_tid(const stm_tid& t) {
  return traversal::convert<E::tid>(ToExpr{}, t);
}
E::elem elem_to_expr_elem(const stm_elem& e) {
  return traversal::convert<E::elem>(ToExpr{}, e);
}
E::addr addr_to_expr_addr(const stm_addr& a) {
  return traversal::convert<E::addr>(ToExpr{}, a);
}
E::cell cell_to_expr_cell(const stm_cell& c) {
  return traversal::convert<E::cell>(ToExpr{}, c);
}
E::set set_to_expr_set(const stm_set& s) {
  return traversal::convert<E::set>(ToExpr{}, s);
}
E::setth setth_to_expr_setth(const stm_setth& s) {
  return traversal::convert<E::setth>(ToExpr{}, s);
}
E::setint setint_to_expr_setint(const stm_setint& s) {
  return traversal::convert<E::setint>(ToExpr{}, s);
}
E::path path_to_expr_path(const stm_path& p) {
  return traversal::convert<E::path>(ToExpr{}, p);
}
E::mem mem_to_expr_mem(const stm_mem& m) {
  return traversal::convert<E::mem>(ToExpr{}, m);
}
E::integer integer_to_expr_integer(const stm_integer& i) {
  return traversal::convert<E::integer>(ToExpr{}, i);
}
E::arrays array_to_expr_array(const stm_arrays& a) {
  return traversal::convert<E::arrays>(ToExpr{}, a);
}
E::eq eq_to_expr_eq(const stm_eq& e) {
  return traversal::convert(ToExpr{}, e);
}
E::diseq diseq_to_expr_diseq(const stm_diseq& d) {
  return traversal::convert(ToExpr{}, d);
}
E::term term_to_expr_term(const stm_term& t) {
  return traversal::convert<E::term>(ToExpr{}, t);
}
E::expr expr_to_expr_expr(const stm_expr& e) {
  return traversal::convert<E::expr>(ToExpr{}, e);
}
E::literal literal_to_expr_literal(const stm_literal& l) {
  return E::literal{E::Atom{traversal::convert<E::atom>(ToExpr{}, l)}};
}
E::formula boolean_to_expr_formula(const stm_boolean& b) {
  return traversal::convert<E::formula>(ToExpr{}, b);
}

E::addr addr_used_in_unit_op(const unit_cmd& c) {
  return std::visit([](const auto& x) { return addr_to_expr_addr(*x.a); }, c.v);
}

// ---------------------------------------------------------------------------
// Typed variable terms

stm_term construct_var_from_sort(const std::string& id, const std::optional<std::string>& proc,
                                 E::sort s, E::kind k) {
  const stm_variable v = build_var(id, s, proc, k);
  using S = E::sort;
  switch (s) {
    case S::Set:
      return stm_term{SetT{stm_set{VarSet{v}}}};
    case S::Elem:
      return stm_term{ElemT{stm_elem{VarElem{v}}}};
    case S::Thid:
      return stm_term{TidT{stm_tid{VarTh{v}}}};
    case S::Addr:
      return stm_term{AddrT{stm_addr{VarAddr{v}}}};
    case S::Cell:
      return stm_term{CellT{stm_cell{VarCell{v}}}};
    case S::SetTh:
      return stm_term{SetThT{stm_setth{VarSetTh{v}}}};
    case S::SetInt:
      return stm_term{SetIntT{stm_setint{VarSetInt{v}}}};
    case S::Path:
      return stm_term{PathT{stm_path{VarPath{v}}}};
    case S::Mem:
      return stm_term{MemT{stm_mem{VarMem{v}}}};
    case S::Int:
      return stm_term{IntT{stm_integer{VarInt{v}}}};
    case S::Array:
      return stm_term{ArrayT{stm_arrays{VarArray{v}}}};
    case S::SetElem:  // no program term of its own
    case S::Bool:
    case S::Unknown:
      break;
  }
  return stm_term{VarT{v}};
}

// ---------------------------------------------------------------------------
// Variables of a kind

namespace {

// The term a variable occurrence forms: the value of its sort.
stm_term as_term(const stm_tid& t) {
  return stm_term{TidT{t}};
}
stm_term as_term(const stm_elem& e) {
  return stm_term{ElemT{e}};
}
stm_term as_term(const stm_addr& a) {
  return stm_term{AddrT{a}};
}
stm_term as_term(const stm_cell& c) {
  return stm_term{CellT{c}};
}
stm_term as_term(const stm_set& s) {
  return stm_term{SetT{s}};
}
stm_term as_term(const stm_setth& s) {
  return stm_term{SetThT{s}};
}
stm_term as_term(const stm_setint& s) {
  return stm_term{SetIntT{s}};
}
stm_term as_term(const stm_path& p) {
  return stm_term{PathT{p}};
}
stm_term as_term(const stm_mem& m) {
  return stm_term{MemT{m}};
}
stm_term as_term(const stm_integer& i) {
  return stm_term{IntT{i}};
}
stm_term as_term(const stm_arrays& a) {
  return stm_term{ArrayT{a}};
}
stm_term as_term(const stm_term& t) {
  return t;
}

// A constructor whose only component is a variable: an occurrence of it.
template <class C>
concept VarOccurrence = requires(const C& c) {
  { c.fields() } -> std::same_as<std::tuple<const Box<stm_variable>&>>;
};

// Collects the variables of one kind, each wrapped as the term of its
// occurrence (a boolean variable as a variable term). The index thread of an
// array read or update is not searched.
struct KindWalk {
  E::kind k;
  std::set<stm_term> found;

  void var(const Box<stm_variable>& v, stm_term as) {
    if (v->kind == k) found.insert(std::move(as));
  }
  // A template of its own, so that the term of the occurrence is formed only
  // for the unions that hold variable occurrences.
  template <class C, class U>
  void occurrence(const C& c, const U& u) {
    var(c.v, as_term(u));
  }

  template <traversal::Union U>
  void operator()(const U& u) {
    std::visit(
        [&](const auto& c) {
          if constexpr (requires { this->on(c); })
            this->on(c);
          else if constexpr (VarOccurrence<std::decay_t<decltype(c)>>)
            occurrence(c, u);
          else
            traversal::walk(*this, c);
        },
        u.v);
  }
  template <traversal::Constructor C>
  void operator()(const C& c) {
    traversal::walk(*this, c);
  }
  void index(const stm_tid&) {}

  void on(const BoolVar& x) { var(x.v, stm_term{VarT{x.v}}); }
  // A sum is a left-nested chain as long as the sum: walked in a loop.
  void on(const IntAdd& x) { walk_sum(stm_integer{x}); }
  void on(const IntSub& x) { walk_sum(stm_integer{x}); }
  void walk_sum(const stm_integer& i) {
    const stm_integer* first = nullptr;
    const auto rights = sum_spine(i, &first);
    (*this)(*first);
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) (*this)(*it->first);
  }
};

}  // namespace

std::vector<stm_term> var_kind(E::kind k, const stm_expr& e) {
  KindWalk w{k, {}};
  w(e);
  return {w.found.begin(), w.found.end()};
}

// ---------------------------------------------------------------------------
// Positions

namespace {

// The own position record: the info field, or a sequence's last statement's.
info_opt own_info(const statement& s) {
  return std::visit(overloaded{
                        [](const StSeq& x) { return own_info(*VornLib::lastElem(x.sts)); },
                        [](const auto& x) -> info_opt { return x.info; },
                    },
                    s.v);
}

}  // namespace

info_ref get_st_info(const statement& s) {
  if (info_opt i = own_info(s)) return *i;
  Interface::msg("Information unavailable",
                 strprintf("Information for statement\n%s\n could not be found",
                           statement_to_str(1, s).c_str()));
  throw Statement_info_unavailable();
}

int get_st_pos(const statement& s) {
  return get_st_info(s)->pos;
}
int get_st_next_pos(const statement& s) {
  return get_st_info(s)->next_pos;
}
int get_st_else_pos(const statement& s) {
  return get_st_info(s)->else_pos;
}

int get_forced_st_pos(const statement& s) {
  info_opt i = own_info(s);
  return i ? (*i)->pos : -1;
}
int get_forced_st_next_pos(const statement& s) {
  info_opt i = own_info(s);
  return i ? (*i)->next_pos : -1;
}
int get_forced_st_else_pos(const statement& s) {
  info_opt i = own_info(s);
  return i ? (*i)->else_pos : -1;
}

info_ref get_last_st_info(const statement& s) {
  return std::visit(overloaded{
                        [](const StIf& x) {
                          return get_last_st_info(x.else_part ? **x.else_part : *x.then_part);
                        },
                        [](const StWhile& x) { return get_last_st_info(*x.body); },
                        [](const StSeq& x) {
                          if (x.sts.empty()) throw Empty_sequence();
                          return get_last_st_info(*x.sts.back());
                        },
                        [&](const auto&) { return get_st_info(s); },
                    },
                    s.v);
}

int get_last_st_pos(const statement& s) {
  return get_last_st_info(s)->pos;
}

int get_fst_st_pos(const statement& s) {
  if (const auto* x = std::get_if<StSeq>(&s.v)) {
    if (x->sts.empty()) throw Empty_sequence();
    return get_fst_st_pos(*x->sts.front());
  }
  return get_st_pos(s);
}

// ---------------------------------------------------------------------------
// Enabling condition

namespace {

using branch = std::vector<E::formula>;

std::vector<branch> branches(bool positions, const std::optional<E::tid>& th, const statement& s);

// The lock owner that a lock or an unlock of the cell c requires.
E::formula lock_requirement(bool lock, const std::optional<E::tid>& th, const E::cell& c) {
  const E::tid owner{E::CellLockId{c}};
  if (lock) return E::eq_tid(owner, E::tid{E::NoThid{}});
  if (th) return E::eq_tid(owner, *th);
  return E::ineq_tid(owner, E::tid{E::NoThid{}});
}

branch lock_list(const std::optional<E::tid>& th, const statement& s) {
  if (const auto* u = std::get_if<StUnit>(&s.v)) {
    const bool lock = std::holds_alternative<Lock>(u->cmd.v);
    return {lock_requirement(lock, th, E::cell{E::CellAt{E::heap, addr_used_in_unit_op(u->cmd)}})};
  }
  if (const auto* a = std::get_if<StAssign>(&s.v)) {
    if (const auto* t = std::get_if<Term>(&a->value->v)) {
      if (const auto* c = std::get_if<CellT>(&t->t->v)) {
        if (const auto* l = std::get_if<CellLock>(&c->c->v))
          return {lock_requirement(true, th, cell_to_expr_cell(*l->c))};
        if (const auto* l = std::get_if<CellUnlock>(&c->c->v))
          return {lock_requirement(false, th, cell_to_expr_cell(*l->c))};
      }
    }
  }
  return {};
}

// The conditions of a piece of ghost code (or of any sequence): ghost code
// runs whole, in the step of its statement, so it is one branch holding, for
// each statement in order, the formulas of its only branch, or the
// disjunction of its branches when it has several. The statements are taken
// with positions off.
std::vector<branch> seq_branches(const std::optional<E::tid>& th, const StSeq& seq) {
  branch all;
  for (const auto& st : seq.sts) {
    std::vector<branch> bs = branches(false, th, *st);
    if (bs.size() == 1) {
      all.insert(all.end(), bs[0].begin(), bs[0].end());
    } else {
      std::vector<E::formula> alts;
      for (const auto& b : bs) alts.push_back(E::conj_list(b));
      all.push_back(E::disj_list(alts));
    }
  }
  return {all};
}

// The kinds of statement that carry ghost code and a position record.
template <class S>
std::vector<branch> main_branches(bool positions, const std::optional<E::tid>& th,
                                  const statement& s, const S& x) {
  branch pcs;
  if (positions && x.info) pcs.push_back(E::atom_form(E::atom{E::PC{(*x.info)->pos, th, false}}));
  branch ghost;
  if (x.ghost) {
    for (const auto& b : branches(false, th, **x.ghost))
      ghost.insert(ghost.end(), b.begin(), b.end());
  }
  const auto make = [&](branch first) {
    first.insert(first.end(), pcs.begin(), pcs.end());
    first.insert(first.end(), ghost.begin(), ghost.end());
    return first;
  };
  const auto guard = [&](const stm_boolean& c) { return E::param(th, boolean_to_expr_formula(c)); };

  if constexpr (std::is_same_v<S, StAssert> || std::is_same_v<S, StAwait>) {
    return {make({guard(*x.cond)})};
  } else if constexpr (std::is_same_v<S, StIf> || std::is_same_v<S, StWhile>) {
    return {make({guard(*x.cond)}), make({guard(stm_boolean{Not{x.cond}})})};
  } else if constexpr (std::is_same_v<S, StAssign> || std::is_same_v<S, StUnit>) {
    return {make(lock_list(th, s))};
  } else {
    return {make({})};
  }
}

std::vector<branch> branches(bool positions, const std::optional<E::tid>& th, const statement& s) {
  return std::visit(overloaded{
                        [&](const StSeq& x) { return seq_branches(th, x); },
                        [&](const auto& x) { return main_branches(positions, th, s, x); },
                    },
                    s.v);
}

}  // namespace

std::vector<E::formula> enabling_condition(const std::optional<E::tid>& th, const statement& s) {
  std::vector<E::formula> out;
  for (const auto& b : branches(true, th, s)) out.push_back(E::conj_list(b));
  return out;
}

}  // namespace Statement
