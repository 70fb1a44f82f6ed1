#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/std_errors.hpp"
#include "support/vorn_error.hpp"

// General utilities of the formula library: composition, integer ranges,
// positional list operations, enumeration of tuples and sublists, option
// helpers, list printing, a CPU-time timer and a counter. Every list
// operation takes its list by value semantics and returns a new one.
//
// Function application is a plain call, f(x); the identity is std::identity.
// Composition "f after g" is compose(f, g); "g after f" is compose(g, f).
namespace VornLib {

// ---- Errors ---------------------------------------------------------------

// lastElem of an empty list.
class Empty_list : public VornError {
 public:
  Empty_list() : VornError("VornLib.Empty_list") {}
};

// first_n with a negative count; carries the count.
class Negative_position : public VornError {
 public:
  explicit Negative_position(int n)
      : VornError("VornLib.Negative_position(" + std::to_string(n) + ")"), n_(n) {}
  int value() const { return n_; }

 private:
  int n_;
};

// list_of with a negative count; carries the count.
class Negative_number : public VornError {
 public:
  explicit Negative_number(int n)
      : VornError("VornLib.Negative_number(" + std::to_string(n) + ")"), n_(n) {}
  int value() const { return n_; }

 private:
  int n_;
};

// ---- Composition ----------------------------------------------------------

// The function taking x to f(g(x)).
template <class F, class G>
auto compose(F f, G g) {
  return [f = std::move(f), g = std::move(g)](auto&&... x) -> decltype(auto) {
    return std::invoke(f, std::invoke(g, std::forward<decltype(x)>(x)...));
  };
}

// ---- Ranges and positional list operations --------------------------------

// a, a+1, ..., b; empty when b < a.
std::vector<int> rangeList(int a, int b);

// The list with its element at position n replaced by x; same length.
// n equal to the length fails with Sys::Failure("tl"); a negative n or one
// past the length gives the list unchanged.
template <class T>
std::vector<T> insert_at(const T& x, const std::vector<T>& list, int n) {
  const auto len = static_cast<long long>(list.size());
  if (n == len) throw Sys::Failure("tl");
  std::vector<T> out = list;
  if (n >= 0 && n < len) out[static_cast<std::size_t>(n)] = x;
  return out;
}

// n copies of x; a negative n raises Negative_number.
template <class T>
std::vector<T> list_of(int n, const T& x) {
  if (n < 0) throw Negative_number(n);
  return std::vector<T>(static_cast<std::size_t>(n), x);
}

// The last element; an empty list raises Empty_list.
template <class T>
T lastElem(const std::vector<T>& list) {
  if (list.empty()) throw Empty_list();
  return list.back();
}

// The first n elements, or the whole list when it is shorter; a negative n
// raises Negative_position (also for an empty list).
template <class T>
std::vector<T> first_n(int n, const std::vector<T>& list) {
  if (n < 0) throw Negative_position(n);
  const auto k = std::min(static_cast<std::size_t>(n), list.size());
  return std::vector<T>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k));
}

// f(list) when the list is not empty, else d.
template <class F, class D, class T>
D apply_if_not_empty(F&& f, D d, const std::vector<T>& list) {
  if (list.empty()) return d;
  return std::invoke(std::forward<F>(f), list);
}

// True when s1 equals the last n characters of s2, ignoring letter case
// (ISO 8859-1). n < 0 or n > length(s2) raises Sys::Invalid_argument.
bool match_last_n_chars(int n, const std::string& s1, const std::string& s2);

// ---- Enumerations ---------------------------------------------------------

// Every length-n list over the list's elements, repetition allowed; the
// first position varies slowest. n = 0 gives one empty list.
template <class T>
std::vector<std::vector<T>> comb(const std::vector<T>& list, int n) {
  VORN_ASSERT(n >= 0);
  std::vector<std::vector<T>> acc{{}};
  for (int step = 0; step < n && !acc.empty(); ++step) {
    std::vector<std::vector<T>> next;
    next.reserve(acc.size() * list.size());
    for (const T& x : list) {
      for (const auto& r : acc) {
        std::vector<T> v;
        v.reserve(r.size() + 1);
        v.push_back(x);
        v.insert(v.end(), r.begin(), r.end());
        next.push_back(std::move(v));
      }
    }
    acc = std::move(next);
  }
  return acc;
}

namespace detail {
// part(a) ++ part(a+1) ++ ... ++ part(b).
template <class F>
auto concat_over_range(int a, int b, F part) {
  decltype(part(a)) out;
  for (int k : rangeList(a, b)) {
    auto p = part(k);
    out.insert(out.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
  }
  return out;
}
}  // namespace detail

// comb(list, a) ++ comb(list, a+1) ++ ... ++ comb(list, b).
template <class T>
std::vector<std::vector<T>> comb_range(const std::vector<T>& list, int a, int b) {
  return detail::concat_over_range(a, b, [&](int k) { return comb(list, k); });
}

// Every pair (p, q) with p from comb(list, k) and q from comb(list, n-k-1);
// p varies slowest. Requires 0 <= k < n.
template <class T>
std::vector<std::pair<std::vector<T>, std::vector<T>>> mid_comb_tuple(const std::vector<T>& list,
                                                                      int n, int k) {
  VORN_ASSERT(0 <= k && k < n);
  const auto before = comb(list, k);
  const auto after = comb(list, n - k - 1);
  std::vector<std::pair<std::vector<T>, std::vector<T>>> out;
  out.reserve(before.size() * after.size());
  for (const auto& p : before)
    for (const auto& q : after) out.emplace_back(p, q);
  return out;
}

// Every length-n list holding m at position k and elements of the list
// everywhere else, in the order of mid_comb_tuple. Requires 0 <= k < n.
template <class T>
std::vector<std::vector<T>> mid_comb(const std::vector<T>& list, int n, const T& m, int k) {
  VORN_ASSERT(0 <= k && k < n);
  std::vector<std::vector<T>> out;
  for (auto& [p, q] : mid_comb_tuple(list, n, k)) {
    std::vector<T> v = std::move(p);
    v.push_back(m);
    v.insert(v.end(), std::make_move_iterator(q.begin()), std::make_move_iterator(q.end()));
    out.push_back(std::move(v));
  }
  return out;
}

namespace detail {
template <class T>
void choose_from(const std::vector<T>& list, std::size_t from, std::size_t k, std::vector<T>& cur,
                 std::vector<std::vector<T>>& out) {
  if (cur.size() == k) {
    out.push_back(cur);
    return;
  }
  // Sublists holding list[i] come before those that skip it.
  for (std::size_t i = from; list.size() - i >= k - cur.size(); ++i) {
    cur.push_back(list[i]);
    choose_from(list, i + 1, k, cur, out);
    cur.pop_back();
  }
}
}  // namespace detail

// Every k-element sublist, elements in list order, those holding the earlier
// elements first. k = 0 gives one empty list; a negative k or one above the
// length gives none.
template <class T>
std::vector<std::vector<T>> choose(const std::vector<T>& list, int k) {
  std::vector<std::vector<T>> out;
  if (k < 0 || static_cast<std::size_t>(k) > list.size()) return out;
  std::vector<T> cur;
  cur.reserve(static_cast<std::size_t>(k));
  detail::choose_from(list, 0, static_cast<std::size_t>(k), cur, out);
  return out;
}

// choose(list, a) ++ choose(list, a+1) ++ ... ++ choose(list, b).
template <class T>
std::vector<std::vector<T>> choose_range(const std::vector<T>& list, int a, int b) {
  return detail::concat_over_range(a, b, [&](int k) { return choose(list, k); });
}

// ---- Printing -------------------------------------------------------------

// The texts f(x) of the elements joined by ", ", f applied once to each
// element in list order.
template <class F, class T>
std::string print_list(F&& f, const std::vector<T>& list) {
  std::string out;
  bool first = true;
  for (const T& x : list) {
    if (!first) out += ", ";
    first = false;
    out += std::invoke(f, x);
  }
  return out;
}

// ---- Option helpers -------------------------------------------------------

namespace Option {

// The option's value, else d ("default" is a keyword, hence the underscore).
template <class T, class D>
T default_(D&& d, const std::optional<T>& o) {
  if (o) return *o;
  return static_cast<T>(std::forward<D>(d));
}

// f applied to the option's value, else d.
template <class F, class D, class T>
D map_default(F&& f, D d, const std::optional<T>& o) {
  if (o) return std::invoke(std::forward<F>(f), *o);
  return d;
}

// Nothing stays nothing; a value x becomes the option holding f(x).
template <class F, class T>
auto lift(F&& f, const std::optional<T>& o)
    -> std::optional<std::decay_t<std::invoke_result_t<F, const T&>>> {
  if (o) return std::invoke(std::forward<F>(f), *o);
  return std::nullopt;
}

}  // namespace Option

using Option::default_;
using Option::lift;
using Option::map_default;

// ---- Classes --------------------------------------------------------------

// CPU times of the process and of its terminated, waited-for children, in
// seconds.
struct process_times {
  double user = 0;
  double system = 0;
  double children_user = 0;
  double children_system = 0;
};

process_times read_process_times();

// Measures the user CPU time of the process (and of its finished children).
class timer {
 public:
  timer();
  void start();
  void stop();
  // User time of the process and its children since start (up to stop).
  double elapsed_time() const;
  // User time of the process alone since start (up to stop).
  double proc_elapsed_time() const;
  // start(), f(x), stop(); when f raises, the timer stays running.
  template <class F, class X>
  std::invoke_result_t<F, X> timeIt(F&& f, X&& x) {
    using R = std::invoke_result_t<F, X>;
    start();
    if constexpr (std::is_void_v<R>) {
      std::invoke(std::forward<F>(f), std::forward<X>(x));
      stop();
    } else {
      R r = std::invoke(std::forward<F>(f), std::forward<X>(x));
      stop();
      return r;
    }
  }

 private:
  process_times current_or_ended() const;

  process_times started_;
  process_times ended_;
  bool running_ = false;
};

// An integer that counts up from its initial value.
class counter {
 public:
  explicit counter(int initial) : initial_(initial), n_(initial) {}
  void reset() { n_ = initial_; }
  void incr() { ++n_; }
  int get() const { return n_; }

 private:
  int initial_;
  int n_;
};

}  // namespace VornLib
