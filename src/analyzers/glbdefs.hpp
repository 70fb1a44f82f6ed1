#pragma once

// What every module of the two analyzers shares about variables: numbering,
// names of identifiers, the containers keyed by identifiers or names, the
// failures the modules raise, and a few small list and set helpers.
//
// Variables are numbered 0 .. n-1 in declaration order; the primed copy of
// variable i (its value after a transition) is i + n and prints as the name
// followed by "_PRIME"; identifier -1 is the constant term of a linear
// expression and is never a variable.

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/strprintf.hpp"

namespace Glbdefs {

// Containers, in ascending key order (ints by value, strings byte-wise).
using IntSet = std::set<int>;
template <class V>
using IntMap = std::map<int, V>;
template <class V>
using StringMap = std::map<std::string, V>;
using StringSet = std::set<std::string>;
template <class V>
using IntHashtbl = std::unordered_map<int, V>;
template <class V>
using StringHashtbl = std::unordered_map<std::string, V>;

// Base of every failure the analyzers raise; what() is the text an uncaught
// report prints.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
};

// A failure that carries a message (what() is Failure("<message>")).
class Failure : public Error {
 public:
  explicit Failure(const std::string& msg) : Error("Failure(\"" + msg + "\")"), msg_(msg) {}
  const std::string& msg() const { return msg_; }

 private:
  std::string msg_;
};

// A lookup that found nothing; it carries no message.
class Not_found : public Error {
 public:
  Not_found() : Error("Not_found") {}
};

// A failure of the operating system, such as a file that cannot be read.
class Sys_error : public Error {
 public:
  explicit Sys_error(const std::string& msg) : Error("Sys_error(\"" + msg + "\")") {}
};

// A caller error such as an index out of range.
class Invalid_argument : public Error {
 public:
  explicit Invalid_argument(const std::string& what)
      : Error("Invalid_argument(\"" + what + "\")") {}
};

// printf-style formatting into a string, the one of the support layer.
using ::strprintf;

// The name of identifier i for the name list names: names[i] for i < L,
// names[i - L] + "_PRIME" for L <= i < 2L (L the length of names).
// Failure "Glbdefs.getName: could not find a name for variable %d" beyond;
// Invalid_argument for a negative i.
std::string getName(const std::vector<std::string>& names, int i);

// "1,2,3": the elements in ascending order joined by ","; "" for the empty set.
std::string string_of_intset(const IntSet& s);

namespace detail {
[[noreturn]] void rethrow_weave(const Failure& f);
}

// Visits every y of l2 (outer loop) and every x of l1 (inner loop) and calls
// f(x, y); a Failure raised inside is raised again with "Glbdefs.weave"
// appended to its message.
template <class A, class B, class F>
void weave_iter(F f, const std::vector<A>& l1, const std::vector<B>& l2) {
  try {
    for (const B& y : l2)
      for (const A& x : l1) f(x, y);
  } catch (const Failure& e) {
    detail::rethrow_weave(e);
  }
}

// f(x, y) for every pair of the visiting order of weave_iter, the result
// listing them in the reverse of that order (the pair of the last elements
// first).
template <class A, class B, class F>
auto weave(F f, const std::vector<A>& l1, const std::vector<B>& l2) {
  std::vector<decltype(f(l1.front(), l2.front()))> out;
  weave_iter([&](const A& x, const B& y) { out.push_back(f(x, y)); }, l1, l2);
  return std::vector(out.rbegin(), out.rend());
}

// True when cmp(l[i], l[i+1]) < 0 for every consecutive pair.
template <class T, class Cmp>
bool check_ascending_sorted(const std::vector<T>& l, Cmp cmp) {
  for (size_t i = 1; i < l.size(); ++i)
    if (cmp(l[i - 1], l[i]) >= 0) return false;
  return true;
}

// The values of the present options, in order.
template <class T>
std::vector<T> strip_some(const std::vector<std::optional<T>>& l) {
  std::vector<T> out;
  for (const auto& o : l)
    if (o) out.push_back(*o);
  return out;
}

// sep followed by the element, for every element in ascending order.
std::string sset_to_string(const std::string& sep, const StringSet& s);

// Two blanks followed by f(x), for every x of l in order.
template <class T, class F>
std::string lst_to_string(F f, const std::vector<T>& l) {
  std::string out;
  for (const T& x : l) out += "  " + f(x);
  return out;
}

// The process size in kilobytes (pages of /proc/self/statm times 4); -1 after
// an error line on standard output when it cannot be read. A long: the
// size of a process can exceed what an int holds.
long get_memory_used();

}  // namespace Glbdefs
