// Variable collection, thread vocabulary, variable terms of a kind, and the
// scope and array views of declared variables.

#include "formula/expression.hpp"

#include "formula/interface.hpp"
#include "formula/traversal.hpp"
#include "support/strprintf.hpp"

#include <tuple>
#include <type_traits>
#include <utility>

namespace Expression {

namespace {

// ---------------------------------------------------------------------------
// One traversal for the three walker families. The policy P decides what a
// variable occurrence and the thread of a program-counter atom add to
// P::out; everything else is the generic walk: components are entered in
// declaration order, except that a conjunction gives its last literal's list
// first, and the index thread of array reads and updates is never entered.

// A constructor whose only component is a variable: an occurrence of it.
template <class C>
concept Occurrence = requires(const C& c) {
  requires std::tuple_size_v<decltype(c.fields())>
  == 1;
  requires std::is_same_v < std::tuple_element_t<0, decltype(c.fields())>,
  const Box<variable>& > ;
};

template <class P>
struct Walk : traversal::Walk<Walk<P>> {
  P& p;

  explicit Walk(P& policy) : p(policy) {}

  using traversal::Walk<Walk<P>>::operator();
  void index(const tid&) {}

  template <Occurrence C>
  void on(const C& x) {
    p.var(x, *this);
  }
  void on(const PC& x) {
    if (x.th) p.pc_thread(*x.th, *this);
  }
  void on(const PCUpdate& x) { p.pc_thread(*x.th, *this); }
  void on(const PCRange& x) {
    if (x.th) p.pc_thread(*x.th, *this);
  }
  void on(const Conj& x) {
    // Each literal's list goes in front of those gathered before it.
    for (auto it = x.ls.rbegin(); it != x.ls.rend(); ++it) (*this)(*it);
  }
};

// The selected variables; a thread parameter (of a variable or of a
// program-counter atom) adds the variables of its own walk.
struct VarsPolicy {
  const var_selector& select;
  std::vector<variable> out;

  template <class Occurrence>
  void var(const Occurrence& x, Walk<VarsPolicy>& w) {
    std::vector<variable> r = select(*x.v);
    out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    if (x.v->th) w(*x.v->th);
  }
  void pc_thread(const tid& t, Walk<VarsPolicy>& w) { w(t); }
};

// Thread identifiers as they stand: a thread variable (or a variable term
// of sort tid) is one, then the thread parameter of any variable.
struct VocPolicy {
  std::vector<tid> out;

  template <class Occurrence>
  void var(const Occurrence& x, Walk<VocPolicy>&) {
    if constexpr (std::is_same_v<Occurrence, VarTh>) {
      out.push_back(tid{x});
    } else if constexpr (std::is_same_v<Occurrence, VarT>) {
      if (x.v->sort == sort::Thid) out.push_back(tid{VarTh{x.v}});
    }
    if (x.v->th) out.push_back(*x.v->th);
  }
  void pc_thread(const tid& t, Walk<VocPolicy>&) { out.push_back(t); }
};

// An occurrence as the term of its constructor.
term occurrence_term(const VarT& x) {
  return term{x};
}
term occurrence_term(const VarTh& x) {
  return term{TidT{tid{x}}};
}
term occurrence_term(const VarElem& x) {
  return term{ElemT{elem{x}}};
}
term occurrence_term(const VarAddr& x) {
  return term{AddrT{addr{x}}};
}
term occurrence_term(const VarCell& x) {
  return term{CellT{cell{x}}};
}
term occurrence_term(const VarSet& x) {
  return term{SetT{set{x}}};
}
term occurrence_term(const VarSetTh& x) {
  return term{SetThT{setth{x}}};
}
term occurrence_term(const VarSetInt& x) {
  return term{SetIntT{setint{x}}};
}
term occurrence_term(const VarSetElem& x) {
  return term{SetElemT{setelem{x}}};
}
term occurrence_term(const VarPath& x) {
  return term{PathT{path{x}}};
}
term occurrence_term(const VarMem& x) {
  return term{MemT{mem{x}}};
}
term occurrence_term(const VarInt& x) {
  return term{IntT{integer{x}}};
}
term occurrence_term(const VarArray& x) {
  return term{ArrayT{arrays{x}}};
}
term occurrence_term(const BoolVar& x) {
  return term{VarT{x.v}};
}

// The occurrences of one kind; thread parameters are not entered.
struct KindPolicy {
  kind k;
  std::vector<term> out;

  template <class Occurrence>
  void var(const Occurrence& x, Walk<KindPolicy>&) {
    if (x.v->kind == k) out.push_back(occurrence_term(x));
  }
  void pc_thread(const tid&, Walk<KindPolicy>&) {}
};

template <class P, class T>
auto walk(P p, const T& x) {
  Walk<P> w{p};
  w(x);
  return std::move(p.out);
}

std::vector<variable> select_if(bool keep, const variable& v) {
  if (keep) return {v};
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Walkers

#define VORN_VAR_WALKERS(SUFFIX, TYPE)                                            \
  std::vector<variable> get_vars_##SUFFIX(const TYPE& x, const var_selector& s) { \
    return walk(VarsPolicy{s, {}}, x);                                            \
  }                                                                               \
  std::vector<tid> voc_##SUFFIX(const TYPE& x) {                                  \
    return walk(VocPolicy{}, x);                                                  \
  }                                                                               \
  std::vector<term> var_kind_##SUFFIX(kind k, const TYPE& x) {                    \
    return walk(KindPolicy{k, {}}, x);                                            \
  }

VORN_VAR_WALKERS(formula, formula)
VORN_VAR_WALKERS(conjunctive_formula, conjunctive_formula)
VORN_VAR_WALKERS(literal, literal)
VORN_VAR_WALKERS(atom, atom)
VORN_VAR_WALKERS(eq, eq)
VORN_VAR_WALKERS(ineq, diseq)
VORN_VAR_WALKERS(expr, expr)
VORN_VAR_WALKERS(term, term)
VORN_VAR_WALKERS(array, arrays)
VORN_VAR_WALKERS(set, set)
VORN_VAR_WALKERS(setth, setth)
VORN_VAR_WALKERS(setint, setint)
VORN_VAR_WALKERS(setelem, setelem)
VORN_VAR_WALKERS(tid, tid)
VORN_VAR_WALKERS(elem, elem)
VORN_VAR_WALKERS(addr, addr)
VORN_VAR_WALKERS(cell, cell)
VORN_VAR_WALKERS(path, path)
VORN_VAR_WALKERS(mem, mem)
VORN_VAR_WALKERS(int, integer)

#undef VORN_VAR_WALKERS

// ---------------------------------------------------------------------------
// Variable queries

VariableSet get_vars_as_set(const formula& f, const var_selector& s) {
  VariableSet r;
  for (const variable& v : get_vars_formula(f, s)) r.insert(unprime_variable(v));
  return r;
}

std::vector<variable> get_vars(const formula& f, const var_selector& s) {
  VariableSet r = get_vars_as_set(f, s);
  return std::vector<variable>(r.begin(), r.end());
}

VariableSet all_vars_as_set(const formula& f) {
  return get_vars_as_set(f, [](const variable& v) { return select_if(true, v); });
}

std::vector<variable> all_vars(const formula& f) {
  return get_vars(f, [](const variable& v) { return select_if(true, v); });
}

std::vector<variable> primed_vars(const formula& f) {
  return get_vars(f, [](const variable& v) { return select_if(v.primed, v); });
}

std::vector<variable> all_local_vars(const formula& f) {
  return get_vars(f, [](const variable& v) { return select_if(is_local_var(v), v); });
}

std::vector<variable> all_local_owned_vars(const formula& f) {
  // An owned variable is a procedure-local one.
  return all_local_vars(f);
}

std::vector<variable> all_global_vars(const formula& f) {
  return get_vars(f, [](const variable& v) { return select_if(!is_local_var(v), v); });
}

formula prime_modified(const formula& r, const formula& f) {
  return prime_only(construct_var_set(primed_vars(r)), f);
}

term prime_modified_term(const formula& r, const term& t) {
  return prime_term_only(construct_var_set(primed_vars(r)), t);
}

// ---------------------------------------------------------------------------
// Vocabulary queries

ThreadSet all_voc(const formula& f) {
  std::vector<tid> l = voc_formula(f);
  return ThreadSet(l.begin(), l.end());
}

std::vector<tid> voc(const formula& f) {
  ThreadSet s = all_voc(f);
  return std::vector<tid>(s.begin(), s.end());
}

std::vector<tid> unprimed_voc(const formula& f) {
  std::vector<tid> r;
  for (const tid& t : all_voc(f))
    if (!is_primed_tid(t)) r.push_back(t);
  return r;
}

std::vector<term> var_kind(kind k, const expr& e) {
  std::vector<term> l = var_kind_expr(k, e);
  TermSet s(l.begin(), l.end());
  return std::vector<term>(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Scope of a term

std::optional<std::string> get_term_scope(const term& t) {
  try {
    return term_to_var(t).proc.value_or("");
  } catch (const No_variable_term&) {
    return std::nullopt;
  }
}

bool is_global(const term& t) {
  std::optional<std::string> s = get_term_scope(t);
  return s && s->empty();
}

bool is_local(const term& t) {
  std::optional<std::string> s = get_term_scope(t);
  return s && !s->empty();
}

// ---------------------------------------------------------------------------
// Terms and arrays of declared variables

term construct_var_from_sort(const std::string& name, const std::optional<tid>& th,
                             const std::optional<std::string>& proc, sort s, kind k) {
  return var_to_term(build_var(name, s, false, th, proc, k));
}

term convert_var_to_term(const std::optional<std::string>& proc, const std::string& name,
                         const var_entry& entry) {
  return construct_var_from_sort(name, entry.th, proc, entry.sort, entry.kind);
}

namespace {

// The variable of a cell term when it is a cell variable.
const variable* cell_variable(const cell& c) {
  const auto* x = std::get_if<VarCell>(&c.v);
  return x ? &*x->v : nullptr;
}

// The variable of an occurrence constructor, or nullptr.
template <class Occurrence, class U>
const variable* occurrence_var(const U& u) {
  const auto* x = std::get_if<Occurrence>(&u->v);
  return x ? &*x->v : nullptr;
}

}  // namespace

std::optional<variable> array_var_from_term(const term& t, bool flag) {
  const variable* v = std::visit(overloaded{
                                     [](const VarT& x) -> const variable* { return &*x.v; },
                                     [](const SetT& x) { return occurrence_var<VarSet>(x.s); },
                                     [](const ElemT& x) {
                                       if (const auto* y = std::get_if<CellData>(&x.e->v))
                                         return cell_variable(*y->c);
                                       return occurrence_var<VarElem>(x.e);
                                     },
                                     [](const TidT& x) {
                                       if (const auto* y = std::get_if<CellLockId>(&x.t->v))
                                         return cell_variable(*y->c);
                                       return occurrence_var<VarTh>(x.t);
                                     },
                                     [](const AddrT& x) {
                                       if (const auto* y = std::get_if<Next>(&x.a->v))
                                         return cell_variable(*y->c);
                                       return occurrence_var<VarAddr>(x.a);
                                     },
                                     [](const CellT& x) { return occurrence_var<VarCell>(x.c); },
                                     [](const SetThT& x) { return occurrence_var<VarSetTh>(x.s); },
                                     [](const SetIntT&) -> const variable* { return nullptr; },
                                     [](const SetElemT&) -> const variable* { return nullptr; },
                                     [](const PathT& x) { return occurrence_var<VarPath>(x.p); },
                                     [](const MemT& x) { return occurrence_var<VarMem>(x.m); },
                                     [](const IntT& x) { return occurrence_var<VarInt>(x.i); },
                                     [](const ArrayT& x) { return occurrence_var<VarArray>(x.a); },
                                 },
                                 t.v);
  if (!v) {
    Interface::msg("Invalid argument",
                   strprintf("A non variable or cell field term was passed to function "
                             "\"array_var_from_term\". A variable was expected, but \"%s\" was "
                             "given.",
                             term_to_str(t).c_str()));
    throw Invalid_argument();
  }
  return set_var_pr(*v, flag || v->primed);
}

namespace {

// The read of the array a at k as a term of sort s; nullopt for the sorts
// that have no array read.
std::optional<term> array_read_term(sort s, const arrays& a, const tid& k) {
  switch (s) {
    case sort::Set:
      return term{SetT{set{SetArrayRd{a, k}}}};
    case sort::Elem:
      return term{ElemT{elem{ElemArrayRd{a, k}}}};
    case sort::Thid:
      return term{TidT{tid{ThidArrayRd{a, k}}}};
    case sort::Addr:
      return term{AddrT{addr{AddrArrayRd{a, k}}}};
    case sort::Cell:
      return term{CellT{cell{CellArrayRd{a, k}}}};
    case sort::SetTh:
      return term{SetThT{setth{SetThArrayRd{a, k}}}};
    case sort::SetInt:
      return term{SetIntT{setint{SetIntArrayRd{a, k}}}};
    case sort::Path:
      return term{PathT{path{PathArrayRd{a, k}}}};
    case sort::Mem:
      return term{MemT{mem{MemArrayRd{a, k}}}};
    case sort::Int:
      return term{IntT{integer{IntArrayRd{a, k}}}};
    case sort::SetElem:
    case sort::Bool:
    case sort::Array:
    case sort::Unknown:
      break;
  }
  return std::nullopt;
}

// The array variable of sort s built from the variable under the term x:
// its name, primed flag, procedure and kind, without thread parameter.
// get_var_info sees no variable under a set-of-integers term, so the
// variable of a VarSetInt is taken directly: a condition on a set of
// integers would otherwise give an array without a name.
arrays array_of(const term& x, sort s) {
  var_info i = get_var_info(x);
  if (const auto* si = std::get_if<SetIntT>(&x.v)) {
    if (const auto* v = std::get_if<VarSetInt>(&si->s->v))
      i = var_info{v->v->id, v->v->primed, v->v->th, v->v->proc, v->v->kind};
  }
  return arrays{VarArray{build_var(i.id, s, i.primed, std::nullopt, i.proc, i.kind)}};
}

// The condition q on a variable moved onto the read of its array at k, or
// nullopt when q is not a condition on its first operand.
std::optional<atom> condition_on_array(const atom& q, const tid& k) {
  auto int_read = [&k](const integer& x) {
    return integer{IntArrayRd{array_of(term{IntT{x}}, sort::Int), k}};
  };
  return std::visit(
      overloaded{
          [&](const In& x) -> std::optional<atom> {
            return atom{In{addr{AddrArrayRd{array_of(term{AddrT{x.a}}, sort::Addr), k}}, x.s}};
          },
          [&](const SubsetEq& x) -> std::optional<atom> {
            return atom{SubsetEq{set{SetArrayRd{array_of(term{SetT{x.x}}, sort::Set), k}}, x.y}};
          },
          [&](const InTh& x) -> std::optional<atom> {
            return atom{InTh{tid{ThidArrayRd{array_of(term{TidT{x.t}}, sort::Thid), k}}, x.s}};
          },
          [&](const SubsetEqTh& x) -> std::optional<atom> {
            return atom{
                SubsetEqTh{setth{SetThArrayRd{array_of(term{SetThT{x.x}}, sort::SetTh), k}}, x.y}};
          },
          [&](const InInt& x) -> std::optional<atom> {
            return atom{InInt{int_read(*x.i), x.s}};
          },
          [&](const SubsetEqInt& x) -> std::optional<atom> {
            return atom{SubsetEqInt{
                setint{SetIntArrayRd{array_of(term{SetIntT{x.x}}, sort::SetInt), k}}, x.y}};
          },
          [&](const Less& x) -> std::optional<atom> {
            return atom{Less{int_read(*x.x), x.y}};
          },
          [&](const Greater& x) -> std::optional<atom> {
            return atom{Greater{int_read(*x.x), x.y}};
          },
          [&](const LessEq& x) -> std::optional<atom> {
            return atom{LessEq{int_read(*x.x), x.y}};
          },
          [&](const GreaterEq& x) -> std::optional<atom> {
            return atom{GreaterEq{int_read(*x.x), x.y}};
          },
          [](const auto&) -> std::optional<atom> { return std::nullopt; },
      },
      q.v);
}

// The positive atom of a literal formula, or nullptr.
const atom* positive_atom(const formula& f) {
  const auto* lit = std::get_if<Literal>(&f.v);
  const auto* pos = lit ? std::get_if<Atom>(&lit->l->v) : nullptr;
  return pos ? &*pos->a : nullptr;
}

}  // namespace

std::vector<formula> cons_arrayRd_eq_from_var(sort s, const tid& k, const arrays& a,
                                              const std::optional<expr>& init) {
  if (!init) return {};
  if (const auto* t = std::get_if<Term>(&init->v)) {
    std::optional<term> r = array_read_term(s, a, k);
    if (!r) {
      Interface::msg("Invalid argument", "By now it is impossible to build an array of arrays.");
      throw Invalid_argument();
    }
    return {atom_form(atom{Eq{eq{*r, *t->t}}})};
  }
  // A condition: the array comes from the condition itself.
  const formula& g = *std::get<Formula>(init->v).f;
  if (const atom* q = positive_atom(g)) {
    if (std::optional<atom> moved = condition_on_array(*q, k)) return {atom_form(*moved)};
    return {g};
  }
  if (const auto* x = std::get_if<Iff>(&g.v)) {
    const atom* q = positive_atom(*x->x);
    const auto* b = q ? std::get_if<BoolVar>(&q->v) : nullptr;
    if (b) {
      arrays w{VarArray{clean_var_th(*b->v)}};
      return {formula{Iff{atom_form(atom{BoolArrayRd{w, k}}), x->y}}};
    }
  }
  return {g};
}

}  // namespace Expression
