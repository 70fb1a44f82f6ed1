#pragma once

// The generic traversals of the formula trees: rebuilding a value from its
// mapped components, and walking its components in order.
//
// A tree is made of tagged unions (a struct whose member v is a std::variant
// of constructors) and of constructors and records that declare their
// components with VORN_NODE (formula/components.hpp). An operation is a
// policy: a function object that the engine calls on every component, and
// that names only what it treats specially:
//
//   m(x)         the new form (rebuild) or the visit (walk) of a component x
//                that is a union or a constructor; Rewrite and Walk below
//                give the generic descent, a policy overloads it for the
//                types it treats itself (and must for the leaf records, such
//                as variables, which declare no components);
//   m.on(c)      a constructor c that the policy treats itself; found by
//                overload, so it names the constructors one by one;
//   m.index(t)   the thread at which an array is read or updated (required).
//
// A conversion into another tree whose constructors have the same components
// (traversal::convert) names the counterpart of each constructor it converts
// generically (m.counterpart(c), a declaration only: its type is used);
// m(x) gives the converted form of a component x.
//
// Components are taken in declaration order; boxed and inline components go
// through m, optional ones when present, lists element by element, numbers,
// flags and names are copied (rebuild) or skipped (walk). A component of any other
// type does not compile.

#include "formula/components.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace traversal {

template <class U>
concept Union = requires(const U& u) {
  std::variant_size<decltype(u.v)>::value;
};

template <class C>
concept Constructor = requires(const C& c) {
  c.fields();
};

template <class T>
concept Node = Union<T> || Constructor<T>;

// Numbers, flags and names: copied by a rebuild, skipped by a walk.
template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

// ---------------------------------------------------------------------------
// Rebuild

template <class M, Constructor C>
C rebuild(const M& m, const C& c);

template <class M, class T>
Box<T> rebuild_component(const M& m, const Box<T>& b) {
  return Box<T>(m(*b));
}
template <class M, class T>
Box<T> rebuild_component(const M& m, Index<T> i) {
  return Box<T>(m.index(*i.at));
}
template <class M, class T>
std::optional<T> rebuild_component(const M& m, const std::optional<T>& o) {
  if (!o) return std::nullopt;
  return m(*o);
}
template <class M, class T>
std::vector<T> rebuild_component(const M& m, const std::vector<T>& xs) {
  std::vector<T> out;
  out.reserve(xs.size());
  for (const T& x : xs) out.push_back(m(x));
  return out;
}
template <class M, Scalar T>
T rebuild_component(const M&, const T& x) {
  return x;
}
template <class M, Node T>
T rebuild_component(const M& m, const T& x) {
  return m(x);
}

// The constructor (or record) c rebuilt from its mapped components.
template <class M, Constructor C>
C rebuild(const M& m, const C& c) {
  return std::apply([&](const auto&... f) { return C{rebuild_component(m, f)...}; }, c.fields());
}

// The union value u rebuilt: m.on for the constructors the policy names,
// the generic rebuild for the others.
template <class M, Union U>
U rebuild(const M& m, const U& u) {
  return std::visit(
      [&](const auto& c) -> U {
        if constexpr (requires { m.on(c); })
          return U{m.on(c)};
        else
          return U{traversal::rebuild(m, c)};
      },
      u.v);
}

// The generic descent of a rewriting policy Self:
//   struct P : traversal::Rewrite<P> {
//     using Rewrite::operator();
//     variable operator()(const variable& v) const { ... }
//     tid index(const tid& t) const { ... }
//     atom on(const PC& x) const { ... }
//   };
template <class Self>
struct Rewrite {
  template <Node T>
  T operator()(const T& x) const {
    return traversal::rebuild(static_cast<const Self&>(*this), x);
  }
};

// ---------------------------------------------------------------------------
// Walk

template <class W, Constructor C>
void walk(W& w, const C& c);

template <class W, class T>
void walk_component(W& w, const Box<T>& b) {
  w(*b);
}
template <class W, class T>
void walk_component(W& w, Index<T> i) {
  w.index(*i.at);
}
template <class W, class T>
void walk_component(W& w, const std::optional<T>& o) {
  if (o) w(*o);
}
template <class W, class T>
void walk_component(W& w, const std::vector<T>& xs) {
  for (const T& x : xs) w(x);
}
template <class W, Scalar T>
void walk_component(W&, const T&) {}
template <class W, Node T>
void walk_component(W& w, const T& x) {
  w(x);
}

// Visits the components of the constructor (or record) c in order.
template <class W, Constructor C>
void walk(W& w, const C& c) {
  std::apply([&](const auto&... f) { (walk_component(w, f), ...); }, c.fields());
}

// Visits the constructor of u: w.on for those the policy names, its
// components for the others.
template <class W, Union U>
void walk(W& w, const U& u) {
  std::visit(
      [&](const auto& c) {
        if constexpr (requires { w.on(c); })
          w.on(c);
        else
          traversal::walk(w, c);
      },
      u.v);
}

// The generic descent of a walking policy Self (see Rewrite).
template <class Self>
struct Walk {
  template <Node T>
  void operator()(const T& x) {
    traversal::walk(static_cast<Self&>(*this), x);
  }
};

// ---------------------------------------------------------------------------
// Convert

template <class M, Constructor C>
auto convert(const M& m, const C& c);

template <class M, class T>
auto convert_component(const M& m, const Box<T>& b) {
  return Box<std::remove_cvref_t<decltype(m(*b))>>(m(*b));
}
template <class M, class T>
auto convert_component(const M& m, Index<T> i) {
  return Box<std::remove_cvref_t<decltype(m.index(*i.at))>>(m.index(*i.at));
}
template <class M, Scalar T>
T convert_component(const M&, const T& x) {
  return x;
}
template <class M, Node T>
auto convert_component(const M& m, const T& x) {
  return m(x);
}

// The counterpart of the constructor c, built from its converted components
// from the left.
template <class M, Constructor C>
auto convert(const M& m, const C& c) {
  using D = decltype(m.counterpart(c));
  return std::apply([&](const auto&... f) { return D{convert_component(m, f)...}; }, c.fields());
}

// The union value u as a value of the union R: m.on for the constructors the
// policy converts itself, the counterpart for the others. A constructor with
// neither does not compile.
template <class R, class M, Union U>
R convert(const M& m, const U& u) {
  return std::visit(
      [&](const auto& c) -> R {
        if constexpr (requires { m.on(c); })
          return R{m.on(c)};
        else
          return R{traversal::convert(m, c)};
      },
      u.v);
}

}  // namespace traversal
