#pragma once

// How a constructor of a formula tree declares its components.
//
// Each constructor struct names its components once, in declaration order,
// with VORN_NODE (or VORN_LEAF when it has none); the generic traversals in
// formula/traversal.hpp rebuild and walk a value through that list alone.
// A constructor without the declaration does not compile in any traversal.
//
//   struct Union {
//     Box<set> x, y;
//     VORN_NODE(Union, x, y);
//   };
//
// The thread at which an array is read or updated is declared as
// thread_index(t): most operations leave it alone, so every operation has to
// say how it treats it.

#include "formula/box.hpp"

#include <tuple>

namespace traversal {

// A component in index position, held by reference.
template <class T>
struct Index {
  const Box<T>& at;
};

template <class T>
Index<T> thread_index(const Box<T>& b) {
  return Index<T>{b};
}

namespace detail {
template <class T>
struct component_ref {
  using type = const T&;
};
template <class T>
struct component_ref<Index<T>> {
  using type = Index<T>;
};
}  // namespace detail

// The components of a constructor: references to its members, an index
// component as its marker.
template <class... A>
std::tuple<typename detail::component_ref<A>::type...> components(const A&... a) {
  return {a...};
}

}  // namespace traversal

// The comparisons of constructor T (see VORN_ORDERED) and its components.
#define VORN_NODE(T, ...)                        \
  VORN_ORDERED(T);                               \
  auto fields() const {                          \
    using ::traversal::thread_index;             \
    return ::traversal::components(__VA_ARGS__); \
  }

// A constructor without components.
#define VORN_LEAF(T)            \
  VORN_ORDERED(T);              \
  std::tuple<> fields() const { \
    return {};                  \
  }
