// The conversion of general formulas into the list-and-lock fragment, as
// one traversal policy: the constructors that copy component by component
// name their counterpart, those that change shape or are rejected have an
// `on` of their own. A constructor with neither does not compile, so a new
// one has to be given its rule here.

#include "vcgen/tllinterface.hpp"

#include "formula/traversal.hpp"
#include "support/job_run.hpp"

#include <optional>

namespace Tllinterface {

namespace E = Expression;
namespace T = TllExpression;

namespace {

// The general variable v read at the thread t: v's name, sort, prime and
// procedure with t as its parameter.
E::variable read_at(const E::variable& v, const E::tid& t) {
  return E::variable{v.id, v.sort, v.primed, t, v.proc, E::kind::Normal};
}

// The array variable of an array read, or nothing when the array is an
// update.
const E::variable* array_variable(const E::arrays& a) {
  const auto* x = std::get_if<E::VarArray>(&a.v);
  return x ? &*x->v : nullptr;
}

#define VORN_TO_TLL(C) T::C counterpart(const E::C&) const;

struct ToTll {
  T::variable operator()(const E::variable& v) const { return variable_to_tll_var(v); }
  T::tid operator()(const E::tid& t) const { return traversal::convert<T::tid>(*this, t); }
  T::elem operator()(const E::elem& e) const { return traversal::convert<T::elem>(*this, e); }
  T::addr operator()(const E::addr& a) const { return traversal::convert<T::addr>(*this, a); }
  T::cell operator()(const E::cell& c) const { return traversal::convert<T::cell>(*this, c); }
  T::set operator()(const E::set& s) const { return traversal::convert<T::set>(*this, s); }
  T::setth operator()(const E::setth& s) const { return traversal::convert<T::setth>(*this, s); }
  T::path operator()(const E::path& p) const { return traversal::convert<T::path>(*this, p); }
  T::mem operator()(const E::mem& m) const { return traversal::convert<T::mem>(*this, m); }
  T::term operator()(const E::term& t) const { return traversal::convert<T::term>(*this, t); }
  T::atom operator()(const E::atom& a) const { return traversal::convert<T::atom>(*this, a); }
  T::literal operator()(const E::literal& l) const {
    return traversal::convert<T::literal>(*this, l);
  }
  T::formula operator()(const E::formula& f) const {
    return traversal::convert<T::formula>(*this, f);
  }

  VORN_TO_TLL(NoThid)
  VORN_TO_TLL(VarTh)
  VORN_TO_TLL(CellLockId)
  VORN_TO_TLL(VarElem)
  VORN_TO_TLL(CellData)
  VORN_TO_TLL(Null)
  VORN_TO_TLL(VarAddr)
  VORN_TO_TLL(Next)
  VORN_TO_TLL(FirstLocked)
  VORN_TO_TLL(Error)
  VORN_TO_TLL(VarCell)
  VORN_TO_TLL(MkCell)
  VORN_TO_TLL(CellUnlock)
  VORN_TO_TLL(CellAt)
  VORN_TO_TLL(EmptySet)
  VORN_TO_TLL(VarSet)
  VORN_TO_TLL(Singl)
  VORN_TO_TLL(Union)
  VORN_TO_TLL(Intr)
  VORN_TO_TLL(SetDiff)
  VORN_TO_TLL(PathToSet)
  VORN_TO_TLL(AddrToSet)
  VORN_TO_TLL(EmptySetTh)
  VORN_TO_TLL(VarSetTh)
  VORN_TO_TLL(SinglTh)
  VORN_TO_TLL(UnionTh)
  VORN_TO_TLL(IntrTh)
  VORN_TO_TLL(SetDiffTh)
  VORN_TO_TLL(Epsilon)
  VORN_TO_TLL(VarPath)
  VORN_TO_TLL(SimplePath)
  VORN_TO_TLL(GetPath)
  VORN_TO_TLL(VarMem)
  VORN_TO_TLL(Update)
  VORN_TO_TLL(VarT)
  VORN_TO_TLL(SetT)
  VORN_TO_TLL(ElemT)
  VORN_TO_TLL(TidT)
  VORN_TO_TLL(AddrT)
  VORN_TO_TLL(CellT)
  VORN_TO_TLL(SetThT)
  VORN_TO_TLL(PathT)
  VORN_TO_TLL(MemT)
  VORN_TO_TLL(Append)
  VORN_TO_TLL(Reach)
  VORN_TO_TLL(In)
  VORN_TO_TLL(SubsetEq)
  VORN_TO_TLL(InTh)
  VORN_TO_TLL(SubsetEqTh)
  VORN_TO_TLL(PCUpdate)
  VORN_TO_TLL(Atom)
  VORN_TO_TLL(NegAtom)
  VORN_TO_TLL(True)
  VORN_TO_TLL(False)
  VORN_TO_TLL(Literal)
  VORN_TO_TLL(And)
  VORN_TO_TLL(Or)
  VORN_TO_TLL(Not)
  VORN_TO_TLL(Implies)
  VORN_TO_TLL(Iff)

  // Thread identifiers: a thread read from an array has no counterpart.
  T::tid on(const E::ThidArrayRd& x) const { throw UnsupportedTllExpr(E::tid_to_str(E::tid{x})); }

  // Elements: the element constants are not taken from here.
  T::elem on(const E::HavocListElem& x) const { return reject(E::elem{x}); }
  T::elem on(const E::LowestElem& x) const { return reject(E::elem{x}); }
  T::elem on(const E::HighestElem& x) const { return reject(E::elem{x}); }

  // Reads of array variables at a thread become variables with that thread
  // as their parameter; a read of an updated array is rejected.
  T::elem on(const E::ElemArrayRd& x) const {
    return T::elem{T::VarElem{read(E::elem{x}, *x.a, *x.t)}};
  }
  T::addr on(const E::AddrArrayRd& x) const {
    return T::addr{T::VarAddr{read(E::addr{x}, *x.a, *x.t)}};
  }
  T::cell on(const E::CellArrayRd& x) const {
    return T::cell{T::VarCell{read(E::cell{x}, *x.a, *x.t)}};
  }
  T::set on(const E::SetArrayRd& x) const { return T::set{T::VarSet{read(E::set{x}, *x.a, *x.t)}}; }
  T::setth on(const E::SetThArrayRd& x) const {
    return T::setth{T::VarSetTh{read(E::setth{x}, *x.a, *x.t)}};
  }
  T::mem on(const E::MemArrayRd& x) const { return T::mem{T::VarMem{read(E::mem{x}, *x.a, *x.t)}}; }
  T::path on(const E::PathArrayRd& x) const { return reject(E::path{x}); }

  // The fragment's lock names its thread; a general lock names none.
  T::cell on(const E::CellLock& x) const {
    return T::cell{T::CellLock{(*this)(*x.c), T::tid{T::NoThid{}}}};
  }

  // Terms without counterpart.
  T::term on(const E::SetIntT& x) const { return reject(E::term{x}); }
  T::term on(const E::IntT& x) const { return reject(E::term{x}); }
  T::term on(const E::SetElemT& x) const { return reject(E::term{x}); }

  // An array variable as a whole term is the variable as a term of its
  // sort, with its own thread parameter; an array variable updated at a
  // thread with a term is the fragment's variable update.
  T::term on(const E::ArrayT& x) const {
    return std::visit(
        overloaded{
            [&](const E::VarArray& a) { return build_term_var(*a.v); },
            [&](const E::ArrayUp& u) {
              const E::variable* v = array_variable(*u.a);
              const auto* value = std::get_if<E::Term>(&u.e->v);
              if (v == nullptr || value == nullptr) throw UnsupportedTllExpr(E::expr_to_str(*u.e));
              T::variable tv = (*this)(*v);
              T::tid t = (*this)(*u.t);
              return T::term{T::VarUpdate{std::move(tv), std::move(t), (*this)(*value->t)}};
            },
        },
        x.a->v);
  }

  // Atoms: (dis)equalities hold their sides inline here; the program
  // counter keeps its position and prime and converts its thread.
  T::atom on(const E::Eq& x) const {
    T::term l = (*this)(x.e->left);
    return T::atom{T::Eq{T::eq{std::move(l), (*this)(x.e->right)}}};
  }
  T::atom on(const E::InEq& x) const {
    T::term l = (*this)(x.d->left);
    return T::atom{T::InEq{T::diseq{std::move(l), (*this)(x.d->right)}}};
  }
  T::atom on(const E::PC& x) const {
    std::optional<T::tid> th;
    if (x.th) th = (*this)(*x.th);
    return T::atom{T::PC{x.pos, std::move(th), x.primed}};
  }
  T::atom on(const E::OrderList& x) const { return reject(E::atom{x}); }
  T::atom on(const E::InInt& x) const { return reject(E::atom{x}); }
  T::atom on(const E::SubsetEqInt& x) const { return reject(E::atom{x}); }
  T::atom on(const E::InElem& x) const { return reject(E::atom{x}); }
  T::atom on(const E::SubsetEqElem& x) const { return reject(E::atom{x}); }
  T::atom on(const E::Less& x) const { return reject(E::atom{x}); }
  T::atom on(const E::Greater& x) const { return reject(E::atom{x}); }
  T::atom on(const E::LessEq& x) const { return reject(E::atom{x}); }
  T::atom on(const E::GreaterEq& x) const { return reject(E::atom{x}); }
  T::atom on(const E::LessTid& x) const { return reject(E::atom{x}); }
  T::atom on(const E::LessElem& x) const { return reject(E::atom{x}); }
  T::atom on(const E::GreaterElem& x) const { return reject(E::atom{x}); }
  T::atom on(const E::BoolVar& x) const { return reject(E::atom{x}); }
  T::atom on(const E::BoolArrayRd& x) const { return reject(E::atom{x}); }
  T::atom on(const E::PCRange& x) const { return reject(E::atom{x}); }

 private:
  // The variable v(t) of a read of the array a at t, or the rejection of
  // the whole read when a is an update.
  template <class W>
  Box<T::variable> read(const W& whole, const E::arrays& a, const E::tid& t) const {
    const E::variable* v = array_variable(a);
    if (v == nullptr) reject(whole);
    return Box<T::variable>((*this)(read_at(*v, t)));
  }

  [[noreturn]] static T::elem reject(const E::elem& e) {
    throw UnsupportedTllExpr(E::elem_to_str(e));
  }
  [[noreturn]] static T::addr reject(const E::addr& a) {
    throw UnsupportedTllExpr(E::addr_to_str(a));
  }
  [[noreturn]] static T::cell reject(const E::cell& c) {
    throw UnsupportedTllExpr(E::cell_to_str(c));
  }
  [[noreturn]] static T::set reject(const E::set& s) { throw UnsupportedTllExpr(E::set_to_str(s)); }
  [[noreturn]] static T::setth reject(const E::setth& s) {
    throw UnsupportedTllExpr(E::setth_to_str(s));
  }
  [[noreturn]] static T::path reject(const E::path& p) {
    throw UnsupportedTllExpr(E::path_to_str(p));
  }
  [[noreturn]] static T::mem reject(const E::mem& m) { throw UnsupportedTllExpr(E::mem_to_str(m)); }
  [[noreturn]] static T::term reject(const E::term& t) {
    throw UnsupportedTllExpr(E::term_to_str(t));
  }
  [[noreturn]] static T::atom reject(const E::atom& a) {
    throw UnsupportedTllExpr(E::atom_to_str(a));
  }

  // v as a term of its sort; the sorts without counterpart are rejected
  // before anything else.
  T::term build_term_var(const E::variable& v) const {
    const Box<T::variable> tv((*this)(v));
    switch (v.sort) {
      case E::sort::Set:
        return T::term{T::SetT{T::set{T::VarSet{tv}}}};
      case E::sort::Elem:
        return T::term{T::ElemT{T::elem{T::VarElem{tv}}}};
      case E::sort::Thid:
        return T::term{T::TidT{T::tid{T::VarTh{tv}}}};
      case E::sort::Addr:
        return T::term{T::AddrT{T::addr{T::VarAddr{tv}}}};
      case E::sort::Cell:
        return T::term{T::CellT{T::cell{T::VarCell{tv}}}};
      case E::sort::SetTh:
        return T::term{T::SetThT{T::setth{T::VarSetTh{tv}}}};
      case E::sort::Path:
        return T::term{T::PathT{T::path{T::VarPath{tv}}}};
      case E::sort::Mem:
        return T::term{T::MemT{T::mem{T::VarMem{tv}}}};
      case E::sort::Unknown:
        return T::term{T::VarT{tv}};
      case E::sort::SetInt:
      case E::sort::SetElem:
      case E::sort::Bool:
      case E::sort::Int:
      case E::sort::Array:
        break;
    }
    throw UnsupportedSort(E::sort_to_str(v.sort));
  }
};

#undef VORN_TO_TLL

}  // namespace

T::sort sort_to_tll_sort(E::sort s) {
  switch (s) {
    case E::sort::Set:
      return T::sort::Set;
    case E::sort::Elem:
      return T::sort::Elem;
    case E::sort::Thid:
      return T::sort::Thid;
    case E::sort::Addr:
      return T::sort::Addr;
    case E::sort::Cell:
      return T::sort::Cell;
    case E::sort::SetTh:
      return T::sort::SetTh;
    case E::sort::Path:
      return T::sort::Path;
    case E::sort::Mem:
      return T::sort::Mem;
    case E::sort::Unknown:
      return T::sort::Unknown;
    case E::sort::SetInt:
    case E::sort::SetElem:
    case E::sort::Bool:
    case E::sort::Int:
    case E::sort::Array:
      break;
  }
  throw UnsupportedSort(E::sort_to_str(s));
}

T::variable variable_to_tll_var(const E::variable& v) {
  T::sort s = sort_to_tll_sort(v.sort);
  std::optional<T::tid> th;
  if (v.th) th = tid_to_tll_thid(*v.th);
  // The empty procedure is the general language's other way to say global.
  std::optional<std::string> proc = v.proc && !v.proc->empty() ? v.proc : std::nullopt;
  return T::variable{v.id, s, v.primed, std::move(th), std::move(proc)};
}

T::tid tid_to_tll_thid(const E::tid& t) {
  return JobRun::with_large_stack([&] { return ToTll{}(t); });
}

T::term term_to_tll_term(const E::term& t) {
  return JobRun::with_large_stack([&] { return ToTll{}(t); });
}

T::atom atom_to_tll_atom(const E::atom& a) {
  return JobRun::with_large_stack([&] { return ToTll{}(a); });
}

T::literal literal_to_tll_literal(const E::literal& l) {
  return JobRun::with_large_stack([&] { return ToTll{}(l); });
}

T::formula formula_to_tll_formula(const E::formula& f) {
  return JobRun::with_large_stack([&] { return ToTll{}(f); });
}

}  // namespace Tllinterface
