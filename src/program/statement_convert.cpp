// Casts of program terms, their conversion into the formula language, the
// variables of one kind in an expression, the position queries of statements
// and the enabling condition of a statement.

#include "program/statement.hpp"

#include "formula/interface.hpp"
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

E::tid tid_to_expr_tid(const stm_tid& t) {
  return std::visit(
      overloaded{
          [&](const ThidArrayRd& x) {
            return E::tid{E::ThidArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
          [](const PointerLockid& x) { return E::tid{E::CellLockId{heap_cell(*x.a)}}; },
          [&](const auto&) { return tid_to_expr_th(t); },
      },
      t.v);
}

E::elem elem_to_expr_elem(const stm_elem& e) {
  return std::visit(
      overloaded{
          [](const VarElem& x) { return E::elem{E::VarElem{variable_to_expr_var(*x.v)}}; },
          [](const CellData& x) { return E::elem{E::CellData{cell_to_expr_cell(*x.c)}}; },
          [](const ElemArrayRd& x) {
            return E::elem{E::ElemArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
          [](const PointerData& x) { return E::elem{E::CellData{heap_cell(*x.a)}}; },
      },
      e.v);
}

E::addr addr_to_expr_addr(const stm_addr& a) {
  return std::visit(
      overloaded{
          [](const Null&) { return E::addr{E::Null{}}; },
          [](const VarAddr& x) { return E::addr{E::VarAddr{variable_to_expr_var(*x.v)}}; },
          [](const Next& x) { return E::addr{E::Next{cell_to_expr_cell(*x.c)}}; },
          [](const FirstLocked& x) {
            return E::addr{E::FirstLocked{mem_to_expr_mem(*x.m), path_to_expr_path(*x.p)}};
          },
          [](const AddrArrayRd& x) {
            return E::addr{E::AddrArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
          [&](const Malloc&) -> E::addr { throw Not_supported_conversion(addr_to_str(true, a)); },
          [](const PointerNext& x) { return E::addr{E::Next{heap_cell(*x.a)}}; },
      },
      a.v);
}

E::cell cell_to_expr_cell(const stm_cell& c) {
  return std::visit(
      overloaded{
          [](const Error&) { return E::cell{E::Error{}}; },
          [](const VarCell& x) { return E::cell{E::VarCell{variable_to_expr_var(*x.v)}}; },
          [](const MkCell& x) {
            return E::cell{
                E::MkCell{elem_to_expr_elem(*x.e), addr_to_expr_addr(*x.a), tid_to_expr_tid(*x.t)}};
          },
          [](const CellLock& x) { return E::cell{E::CellLock{cell_to_expr_cell(*x.c)}}; },
          [](const CellUnlock& x) { return E::cell{E::CellUnlock{cell_to_expr_cell(*x.c)}}; },
          [](const CellAt& x) {
            return E::cell{E::CellAt{mem_to_expr_mem(*x.m), addr_to_expr_addr(*x.a)}};
          },
          [](const CellArrayRd& x) {
            return E::cell{E::CellArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      c.v);
}

E::set set_to_expr_set(const stm_set& s) {
  return std::visit(
      overloaded{
          [](const EmptySet&) { return E::set{E::EmptySet{}}; },
          [](const VarSet& x) { return E::set{E::VarSet{variable_to_expr_var(*x.v)}}; },
          [](const Singl& x) { return E::set{E::Singl{addr_to_expr_addr(*x.a)}}; },
          [](const Union& x) {
            return E::set{E::Union{set_to_expr_set(*x.x), set_to_expr_set(*x.y)}};
          },
          [](const Intr& x) {
            return E::set{E::Intr{set_to_expr_set(*x.x), set_to_expr_set(*x.y)}};
          },
          [](const SetDiff& x) {
            return E::set{E::SetDiff{set_to_expr_set(*x.x), set_to_expr_set(*x.y)}};
          },
          [](const PathToSet& x) { return E::set{E::PathToSet{path_to_expr_path(*x.p)}}; },
          [](const AddrToSet& x) {
            return E::set{E::AddrToSet{mem_to_expr_mem(*x.m), addr_to_expr_addr(*x.a)}};
          },
          [](const SetArrayRd& x) {
            return E::set{E::SetArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      s.v);
}

E::setth setth_to_expr_setth(const stm_setth& s) {
  return std::visit(
      overloaded{
          [](const EmptySetTh&) { return E::setth{E::EmptySetTh{}}; },
          [](const VarSetTh& x) { return E::setth{E::VarSetTh{variable_to_expr_var(*x.v)}}; },
          [](const SinglTh& x) { return E::setth{E::SinglTh{tid_to_expr_tid(*x.t)}}; },
          [](const UnionTh& x) {
            return E::setth{E::UnionTh{setth_to_expr_setth(*x.x), setth_to_expr_setth(*x.y)}};
          },
          [](const IntrTh& x) {
            return E::setth{E::IntrTh{setth_to_expr_setth(*x.x), setth_to_expr_setth(*x.y)}};
          },
          [](const SetDiffTh& x) {
            return E::setth{E::SetDiffTh{setth_to_expr_setth(*x.x), setth_to_expr_setth(*x.y)}};
          },
          [](const SetThArrayRd& x) {
            return E::setth{E::SetThArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      s.v);
}

E::setint setint_to_expr_setint(const stm_setint& s) {
  return std::visit(
      overloaded{
          [](const EmptySetInt&) { return E::setint{E::EmptySetInt{}}; },
          [](const VarSetInt& x) { return E::setint{E::VarSetInt{variable_to_expr_var(*x.v)}}; },
          [](const SinglInt& x) { return E::setint{E::SinglInt{integer_to_expr_integer(*x.i)}}; },
          [](const UnionInt& x) {
            return E::setint{E::UnionInt{setint_to_expr_setint(*x.x), setint_to_expr_setint(*x.y)}};
          },
          [](const IntrInt& x) {
            return E::setint{E::IntrInt{setint_to_expr_setint(*x.x), setint_to_expr_setint(*x.y)}};
          },
          [](const SetDiffInt& x) {
            return E::setint{
                E::SetDiffInt{setint_to_expr_setint(*x.x), setint_to_expr_setint(*x.y)}};
          },
          [](const SetIntArrayRd& x) {
            return E::setint{E::SetIntArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      s.v);
}

E::path path_to_expr_path(const stm_path& p) {
  return std::visit(
      overloaded{
          [](const Epsilon&) { return E::path{E::Epsilon{}}; },
          [](const VarPath& x) { return E::path{E::VarPath{variable_to_expr_var(*x.v)}}; },
          [](const SimplePath& x) { return E::path{E::SimplePath{addr_to_expr_addr(*x.a)}}; },
          [](const GetPath& x) {
            return E::path{E::GetPath{mem_to_expr_mem(*x.m), addr_to_expr_addr(*x.from),
                                      addr_to_expr_addr(*x.to)}};
          },
          [](const PathArrayRd& x) {
            return E::path{E::PathArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      p.v);
}

E::mem mem_to_expr_mem(const stm_mem& m) {
  return std::visit(
      overloaded{
          [](const VarMem& x) { return E::mem{E::VarMem{variable_to_expr_var(*x.v)}}; },
          [](const Update& x) {
            return E::mem{
                E::Update{mem_to_expr_mem(*x.m), addr_to_expr_addr(*x.a), cell_to_expr_cell(*x.c)}};
          },
          [](const MemArrayRd& x) {
            return E::mem{E::MemArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
      },
      m.v);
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

}  // namespace

E::integer integer_to_expr_integer(const stm_integer& i) {
  using I = E::integer;
  const auto conv = [](const Box<stm_integer>& x) { return integer_to_expr_integer(*x); };
  return std::visit(
      overloaded{
          [](const IntVal& x) { return I{E::IntVal{x.n}}; },
          [](const VarInt& x) { return I{E::VarInt{variable_to_expr_var(*x.v)}}; },
          [&](const IntNeg& x) { return I{E::IntNeg{conv(x.i)}}; },
          [&](const IntAdd&) { return sum_to_expr_integer(i); },
          [&](const IntSub&) { return sum_to_expr_integer(i); },
          [&](const IntMul& x) {
            return I{E::IntMul{conv(x.x), conv(x.y)}};
          },
          [&](const IntDiv& x) {
            return I{E::IntDiv{conv(x.x), conv(x.y)}};
          },
          [](const IntArrayRd& x) {
            return I{E::IntArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
          },
          [](const IntSetMin& x) { return I{E::IntSetMin{setint_to_expr_setint(*x.s)}}; },
          [](const IntSetMax& x) { return I{E::IntSetMax{setint_to_expr_setint(*x.s)}}; },
      },
      i.v);
}

E::arrays array_to_expr_array(const stm_arrays& a) {
  return std::visit(
      overloaded{
          [](const VarArray& x) { return E::arrays{E::VarArray{variable_to_expr_var(*x.v)}}; },
          [](const ArrayUp& x) {
            return E::arrays{E::ArrayUp{array_to_expr_array(*x.a), tid_to_expr_th(*x.t),
                                        expr_to_expr_expr(*x.e)}};
          },
      },
      a.v);
}

E::eq eq_to_expr_eq(const stm_eq& e) {
  return E::eq{term_to_expr_term(e.left), term_to_expr_term(e.right)};
}

E::diseq diseq_to_expr_diseq(const stm_diseq& d) {
  return E::diseq{term_to_expr_term(d.left), term_to_expr_term(d.right)};
}

E::term term_to_expr_term(const stm_term& t) {
  using T = E::term;
  return std::visit(overloaded{
                        [](const VarT& x) { return T{E::VarT{variable_to_expr_var(*x.v)}}; },
                        [](const SetT& x) { return T{E::SetT{set_to_expr_set(*x.s)}}; },
                        [](const ElemT& x) { return T{E::ElemT{elem_to_expr_elem(*x.e)}}; },
                        [](const TidT& x) { return T{E::TidT{tid_to_expr_tid(*x.t)}}; },
                        [](const AddrT& x) { return T{E::AddrT{addr_to_expr_addr(*x.a)}}; },
                        [](const CellT& x) { return T{E::CellT{cell_to_expr_cell(*x.c)}}; },
                        [](const SetThT& x) { return T{E::SetThT{setth_to_expr_setth(*x.s)}}; },
                        [](const SetIntT& x) { return T{E::SetIntT{setint_to_expr_setint(*x.s)}}; },
                        [](const PathT& x) { return T{E::PathT{path_to_expr_path(*x.p)}}; },
                        [](const MemT& x) { return T{E::MemT{mem_to_expr_mem(*x.m)}}; },
                        [](const IntT& x) { return T{E::IntT{integer_to_expr_integer(*x.i)}}; },
                        [](const ArrayT& x) { return T{E::ArrayT{array_to_expr_array(*x.a)}}; },
                    },
                    t.v);
}

E::expr expr_to_expr_expr(const stm_expr& e) {
  return std::visit(
      overloaded{
          [](const Term& x) { return E::expr{E::Term{term_to_expr_term(*x.t)}}; },
          [](const Formula& x) { return E::expr{E::Formula{boolean_to_expr_formula(*x.f)}}; },
      },
      e.v);
}

E::literal literal_to_expr_literal(const stm_literal& l) {
  using A = E::atom;
  const auto i = [](const Box<stm_integer>& x) { return integer_to_expr_integer(*x); };
  const auto s = [](const Box<stm_set>& x) { return set_to_expr_set(*x); };
  const auto st = [](const Box<stm_setth>& x) { return setth_to_expr_setth(*x); };
  const auto si = [](const Box<stm_setint>& x) { return setint_to_expr_setint(*x); };
  const auto p = [](const Box<stm_path>& x) { return path_to_expr_path(*x); };
  const auto a = [](const Box<stm_addr>& x) { return addr_to_expr_addr(*x); };
  A atom =
      std::visit(overloaded{
                     [&](const Append& x) {
                       return A{E::Append{p(x.p), p(x.q), p(x.r)}};
                     },
                     [&](const Reach& x) {
                       return A{E::Reach{mem_to_expr_mem(*x.m), a(x.a), a(x.b), p(x.p)}};
                     },
                     [&](const In& x) {
                       return A{E::In{a(x.a), s(x.s)}};
                     },
                     [&](const SubsetEq& x) {
                       return A{E::SubsetEq{s(x.x), s(x.y)}};
                     },
                     [&](const InTh& x) {
                       return A{E::InTh{tid_to_expr_tid(*x.t), st(x.s)}};
                     },
                     [&](const SubsetEqTh& x) {
                       return A{E::SubsetEqTh{st(x.x), st(x.y)}};
                     },
                     [&](const InInt& x) {
                       return A{E::InInt{i(x.i), si(x.s)}};
                     },
                     [&](const SubsetEqInt& x) {
                       return A{E::SubsetEqInt{si(x.x), si(x.y)}};
                     },
                     [&](const Less& x) {
                       return A{E::Less{i(x.x), i(x.y)}};
                     },
                     [&](const Greater& x) {
                       return A{E::Greater{i(x.x), i(x.y)}};
                     },
                     [&](const LessEq& x) {
                       return A{E::LessEq{i(x.x), i(x.y)}};
                     },
                     [&](const GreaterEq& x) {
                       return A{E::GreaterEq{i(x.x), i(x.y)}};
                     },
                     [](const LessTid& x) {
                       return A{E::LessTid{tid_to_expr_th(*x.x), tid_to_expr_th(*x.y)}};
                     },
                     [](const Eq& x) { return A{E::Eq{eq_to_expr_eq(*x.e)}}; },
                     [](const InEq& x) { return A{E::InEq{diseq_to_expr_diseq(*x.d)}}; },
                     [](const BoolVar& x) { return A{E::BoolVar{variable_to_expr_var(*x.v)}}; },
                     [](const BoolArrayRd& x) {
                       return A{E::BoolArrayRd{array_to_expr_array(*x.a), tid_to_expr_th(*x.t)}};
                     },
                 },
                 l.v);
  return E::literal{E::Atom{std::move(atom)}};
}

namespace {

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

}  // namespace

E::formula boolean_to_expr_formula(const stm_boolean& b) {
  using F = E::formula;
  const auto f = [](const Box<stm_boolean>& x) { return boolean_to_expr_formula(*x); };
  return std::visit(
      overloaded{
          [](const True&) { return F{E::True{}}; },
          [](const False&) { return F{E::False{}}; },
          [](const Literal& x) { return F{E::Literal{literal_to_expr_literal(*x.l)}}; },
          [&](const And&) { return chain_to_expr_formula<And, E::And>(b); },
          [&](const Or&) { return chain_to_expr_formula<Or, E::Or>(b); },
          [&](const Not& x) { return F{E::Not{f(x.f)}}; },
          [&](const Implies& x) {
            return F{E::Implies{f(x.x), f(x.y)}};
          },
          [&](const Iff& x) {
            return F{E::Iff{f(x.x), f(x.y)}};
          },
      },
      b.v);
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

// Collects the variables of one kind, each wrapped as the term of its
// occurrence. The index thread of an array read or update is not searched.
struct KindWalk {
  E::kind k;
  std::set<stm_term> found;

  void var(const Box<stm_variable>& v, stm_term as) {
    if (v->kind == k) found.insert(std::move(as));
  }
  template <class T>
  void walk(const Box<T>& b) {
    walk(*b);
  }
  template <class R>
  void read(const R& r) {
    walk(r.a);  // the index r.t is not searched
  }

  void walk(const stm_tid& t) {
    std::visit(overloaded{
                   [](const NoThid&) {},
                   [&](const VarTh& x) { var(x.v, stm_term{TidT{t}}); },
                   [&](const CellLockId& x) { walk(x.c); },
                   [&](const ThidArrayRd& x) { read(x); },
                   [&](const PointerLockid& x) { walk(x.a); },
               },
               t.v);
  }
  void walk(const stm_elem& e) {
    std::visit(overloaded{
                   [&](const VarElem& x) { var(x.v, stm_term{ElemT{e}}); },
                   [&](const CellData& x) { walk(x.c); },
                   [&](const ElemArrayRd& x) { read(x); },
                   [&](const PointerData& x) { walk(x.a); },
               },
               e.v);
  }
  void walk(const stm_addr& a) {
    std::visit(overloaded{
                   [](const Null&) {},
                   [&](const VarAddr& x) { var(x.v, stm_term{AddrT{a}}); },
                   [&](const Next& x) { walk(x.c); },
                   [&](const FirstLocked& x) { walk(x.m), walk(x.p); },
                   [&](const AddrArrayRd& x) { read(x); },
                   [&](const Malloc& x) { walk(x.e), walk(x.a), walk(x.t); },
                   [&](const PointerNext& x) { walk(x.a); },
               },
               a.v);
  }
  void walk(const stm_cell& c) {
    std::visit(overloaded{
                   [](const Error&) {},
                   [&](const VarCell& x) { var(x.v, stm_term{CellT{c}}); },
                   [&](const MkCell& x) { walk(x.e), walk(x.a), walk(x.t); },
                   [&](const CellLock& x) { walk(x.c); },
                   [&](const CellUnlock& x) { walk(x.c); },
                   [&](const CellAt& x) { walk(x.m), walk(x.a); },
                   [&](const CellArrayRd& x) { read(x); },
               },
               c.v);
  }
  void walk(const stm_set& s) {
    std::visit(overloaded{
                   [](const EmptySet&) {},
                   [&](const VarSet& x) { var(x.v, stm_term{SetT{s}}); },
                   [&](const Singl& x) { walk(x.a); },
                   [&](const Union& x) { walk(x.x), walk(x.y); },
                   [&](const Intr& x) { walk(x.x), walk(x.y); },
                   [&](const SetDiff& x) { walk(x.x), walk(x.y); },
                   [&](const PathToSet& x) { walk(x.p); },
                   [&](const AddrToSet& x) { walk(x.m), walk(x.a); },
                   [&](const SetArrayRd& x) { read(x); },
               },
               s.v);
  }
  void walk(const stm_setth& s) {
    std::visit(overloaded{
                   [](const EmptySetTh&) {},
                   [&](const VarSetTh& x) { var(x.v, stm_term{SetThT{s}}); },
                   [&](const SinglTh& x) { walk(x.t); },
                   [&](const UnionTh& x) { walk(x.x), walk(x.y); },
                   [&](const IntrTh& x) { walk(x.x), walk(x.y); },
                   [&](const SetDiffTh& x) { walk(x.x), walk(x.y); },
                   [&](const SetThArrayRd& x) { read(x); },
               },
               s.v);
  }
  void walk(const stm_setint& s) {
    std::visit(overloaded{
                   [](const EmptySetInt&) {},
                   [&](const VarSetInt& x) { var(x.v, stm_term{SetIntT{s}}); },
                   [&](const SinglInt& x) { walk(x.i); },
                   [&](const UnionInt& x) { walk(x.x), walk(x.y); },
                   [&](const IntrInt& x) { walk(x.x), walk(x.y); },
                   [&](const SetDiffInt& x) { walk(x.x), walk(x.y); },
                   [&](const SetIntArrayRd& x) { read(x); },
               },
               s.v);
  }
  void walk(const stm_path& p) {
    std::visit(overloaded{
                   [](const Epsilon&) {},
                   [&](const VarPath& x) { var(x.v, stm_term{PathT{p}}); },
                   [&](const SimplePath& x) { walk(x.a); },
                   [&](const GetPath& x) { walk(x.m), walk(x.from), walk(x.to); },
                   [&](const PathArrayRd& x) { read(x); },
               },
               p.v);
  }
  void walk(const stm_mem& m) {
    std::visit(overloaded{
                   [&](const VarMem& x) { var(x.v, stm_term{MemT{m}}); },
                   [&](const Update& x) { walk(x.m), walk(x.a), walk(x.c); },
                   [&](const MemArrayRd& x) { read(x); },
               },
               m.v);
  }
  void walk(const stm_integer& i) {
    std::visit(overloaded{
                   [](const IntVal&) {},
                   [&](const VarInt& x) { var(x.v, stm_term{IntT{i}}); },
                   [&](const IntNeg& x) { walk(x.i); },
                   [&](const IntAdd&) { walk_sum(i); },
                   [&](const IntSub&) { walk_sum(i); },
                   [&](const IntMul& x) { walk(x.x), walk(x.y); },
                   [&](const IntDiv& x) { walk(x.x), walk(x.y); },
                   [&](const IntArrayRd& x) { read(x); },
                   [&](const IntSetMin& x) { walk(x.s); },
                   [&](const IntSetMax& x) { walk(x.s); },
               },
               i.v);
  }
  void walk_sum(const stm_integer& i) {
    const stm_integer* first = nullptr;
    const auto rights = sum_spine(i, &first);
    walk(*first);
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) walk(*it->first);
  }
  void walk(const stm_arrays& a) {
    std::visit(overloaded{
                   [&](const VarArray& x) { var(x.v, stm_term{ArrayT{a}}); },
                   [&](const ArrayUp& x) { walk(x.a), walk(x.e); },
               },
               a.v);
  }
  void walk(const stm_term& t) {
    std::visit(overloaded{
                   [&](const VarT& x) { var(x.v, t); },
                   [&](const SetT& x) { walk(x.s); },
                   [&](const ElemT& x) { walk(x.e); },
                   [&](const TidT& x) { walk(x.t); },
                   [&](const AddrT& x) { walk(x.a); },
                   [&](const CellT& x) { walk(x.c); },
                   [&](const SetThT& x) { walk(x.s); },
                   [&](const SetIntT& x) { walk(x.s); },
                   [&](const PathT& x) { walk(x.p); },
                   [&](const MemT& x) { walk(x.m); },
                   [&](const IntT& x) { walk(x.i); },
                   [&](const ArrayT& x) { walk(x.a); },
               },
               t.v);
  }
  void walk(const stm_expr& e) {
    std::visit(overloaded{
                   [&](const Term& x) { walk(x.t); },
                   [&](const Formula& x) { walk(x.f); },
               },
               e.v);
  }
  void walk(const stm_literal& l) {
    std::visit(overloaded{
                   [&](const Append& x) { walk(x.p), walk(x.q), walk(x.r); },
                   [&](const Reach& x) { walk(x.m), walk(x.a), walk(x.b), walk(x.p); },
                   [&](const In& x) { walk(x.a), walk(x.s); },
                   [&](const SubsetEq& x) { walk(x.x), walk(x.y); },
                   [&](const InTh& x) { walk(x.t), walk(x.s); },
                   [&](const SubsetEqTh& x) { walk(x.x), walk(x.y); },
                   [&](const InInt& x) { walk(x.i), walk(x.s); },
                   [&](const SubsetEqInt& x) { walk(x.x), walk(x.y); },
                   [&](const Less& x) { walk(x.x), walk(x.y); },
                   [&](const Greater& x) { walk(x.x), walk(x.y); },
                   [&](const LessEq& x) { walk(x.x), walk(x.y); },
                   [&](const GreaterEq& x) { walk(x.x), walk(x.y); },
                   [&](const LessTid& x) { walk(x.x), walk(x.y); },
                   [&](const Eq& x) { walk(x.e->left), walk(x.e->right); },
                   [&](const InEq& x) { walk(x.d->left), walk(x.d->right); },
                   [&](const BoolVar& x) { var(x.v, stm_term{VarT{x.v}}); },
                   [&](const BoolArrayRd& x) { read(x); },
               },
               l.v);
  }
  void walk(const stm_boolean& b) {
    std::visit(overloaded{
                   [](const True&) {},
                   [](const False&) {},
                   [&](const Literal& x) { walk(x.l); },
                   [&](const And& x) { walk(x.x), walk(x.y); },
                   [&](const Or& x) { walk(x.x), walk(x.y); },
                   [&](const Not& x) { walk(x.f); },
                   [&](const Implies& x) { walk(x.x), walk(x.y); },
                   [&](const Iff& x) { walk(x.x), walk(x.y); },
               },
               b.v);
  }
};

}  // namespace

std::vector<stm_term> var_kind(E::kind k, const stm_expr& e) {
  KindWalk w{k, {}};
  w.walk(e);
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
