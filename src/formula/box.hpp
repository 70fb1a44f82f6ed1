#pragma once

#include <compare>
#include <memory>
#include <utility>

// A shared, immutable value compared by value: the recursive component of a
// tagged union. Copying a Box copies a pointer.
template <class T>
class Box {
 public:
  Box(T v) : p_(std::make_shared<const T>(std::move(v))) {}  // NOLINT: implicit by design
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  const T& get() const { return *p_; }

  friend bool operator==(const Box& a, const Box& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend std::strong_ordering operator<=>(const Box& a, const Box& b) {
    if (a.p_ == b.p_) return std::strong_ordering::equal;
    return *a.p_ <=> *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};

// The defaulted structural comparisons of a constructor or tagged-union
// struct T: members compare from the first on, and a std::variant compares
// the index of its alternative first.
#define VORN_ORDERED(T)                                       \
  std::strong_ordering operator<=>(const T&) const = default; \
  bool operator==(const T&) const = default

// The visitor idiom: std::visit(overloaded{[](const A&) {...}, ...}, v).
template <class... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;
