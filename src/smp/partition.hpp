#pragma once

// Partitions of a finite domain of terms into classes, built from
// assumptions that two terms are equal or differ: the initial partition (the
// classes the equalities force) and the enumeration of every partition that
// respects the assumptions.
//
// Classes are kept in a VornIdMap from terms to class ids, with, per class,
// the bits of its members and of every term some member must differ from,
// over the domain numbered in list order. Ids are 1, 2, 3, ... in creation
// order; a merge gives no id back, so counter can exceed the number of
// classes. All orders come from ordered maps and sets: the same domain and
// assumptions give the same partitions in the same order.

#include "support/vorn_debug.hpp"
#include "support/vorn_error.hpp"
#include "theories/vorn_bit_set.hpp"
#include "theories/vorn_id_map.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Partition {

// An inequality inside one class.
VORN_EXCEPTION(Inconsistent_inequality, "Partition.Inconsistent_inequality");
// An assumption names a term outside the domain.
VORN_EXCEPTION(Not_in_domain, "Partition.Not_in_domain");

template <class T>
struct Eq {
  T a, b;
};
template <class T>
struct Ineq {
  T a, b;
};
template <class T>
using assumption = std::variant<Eq<T>, Ineq<T>>;

// Member bits, must-differ bits.
using class_bits = std::pair<VornBitSet::bit_set, VornBitSet::bit_set>;

template <class T>
struct partition {
  VornIdMap::id_map<T> ids;
  std::map<int, class_bits> table;
  int counter = 0;
};

template <class T>
partition<T> empty() {
  return partition<T>{VornIdMap::id_map<T>::create(10), {}, 0};
}

template <class T>
partition<T> copy(const partition<T>& p) {
  return p;
}

template <class T>
int id(const partition<T>& p, const T& t) {
  return p.ids.find_id(t);
}

template <class T>
const std::vector<T>& elems(const partition<T>& p, int i) {
  return p.ids.find_dom(i);
}

template <class T>
int size(const partition<T>& p) {
  return p.counter;
}

template <class T>
std::vector<T> elems_with(const partition<T>& p, const T& t) {
  if (!p.ids.mem(t)) return {};
  return p.ids.find_dom(p.ids.find_id(t));
}

template <class T>
int add_new(partition<T>& p, const T& t) {
  ++p.counter;
  p.ids.add(t, p.counter);
  return p.counter;
}

// t already in a class j: class i merges into j, j returned; t new: joins
// class i when i has been handed out, else gets a class of its own.
template <class T>
int add_to(partition<T>& p, const T& t, int i) {
  if (p.ids.mem(t)) {
    const int j = p.ids.find_id(t);
    p.ids.unify_id(i, j);
    return j;
  }
  if (i <= p.counter) {
    p.ids.add(t, i);
    return i;
  }
  return add_new(p, t);
}

// -1 and no change for the empty list.
template <class T>
int add_new_class(partition<T>& p, const std::vector<T>& ts) {
  if (ts.empty()) return -1;
  const int c = add_new(p, ts.front());
  for (std::size_t k = 1; k < ts.size(); ++k) add_to(p, ts[k], c);
  return c;
}

template <class T>
int add_with(partition<T>& p, const T& t, const T& u) {
  if (p.ids.mem(u)) return add_to(p, t, p.ids.find_id(u));
  return add_new(p, t);
}

template <class T>
void add_eq(partition<T>& p, const T& t, const T& u) {
  const bool has_t = p.ids.mem(t), has_u = p.ids.mem(u);
  if (!has_t && !has_u) {
    add_to(p, u, add_new(p, t));
  } else if (!has_t) {
    add_with(p, t, u);
  } else if (!has_u) {
    add_with(p, u, t);
  } else {
    p.ids.unify_id(p.ids.find_id(t), p.ids.find_id(u));
  }
}

template <class T>
partition<T> singleton(const T& t) {
  partition<T> p = empty<T>();
  add_new(p, t);
  return p;
}

template <class T>
std::vector<int> keys(const partition<T>& p) {
  return p.ids.codom();
}

template <class T>
std::vector<std::vector<T>> to_list(const partition<T>& p) {
  std::vector<std::vector<T>> r;
  for (int i : keys(p)) r.push_back(p.ids.find_dom(i));
  return r;
}

// "[m1,m2]" per class, side by side.
template <class T, class Print>
std::string to_str(const partition<T>& p, Print print) {
  std::string r;
  for (int i : keys(p)) {
    r += "[";
    const std::vector<T>& ms = p.ids.find_dom(i);
    for (std::size_t k = 0; k < ms.size(); ++k) r += (k ? "," : "") + print(ms[k]);
    r += "]";
  }
  return r;
}

// The classes the equalities force, closed under chains of equalities, and a
// singleton per other domain term; raises Not_in_domain before building any
// class, and Inconsistent_inequality when a class holds two terms that must
// differ.
template <class T>
partition<T> gen_init_partitions(const std::vector<T>& domain,
                                 const std::vector<assumption<T>>& assumptions) {
  VornDebug::debug("entering gen_init_partitions...\n");
  const std::set<T> dom(domain.begin(), domain.end());
  std::set<T> equated;
  std::map<T, std::set<T>> differ;
  std::vector<std::pair<T, T>> eqs;
  auto in_domain = [&](const T& a, const T& b) {
    if (!dom.count(a) || !dom.count(b)) throw Not_in_domain();
  };
  for (const assumption<T>& x : assumptions) {
    if (const auto* e = std::get_if<Eq<T>>(&x)) {
      in_domain(e->a, e->b);
      equated.insert(e->a);
      equated.insert(e->b);
      eqs.emplace_back(e->a, e->b);
    } else {
      const auto& d = std::get<Ineq<T>>(x);
      in_domain(d.a, d.b);
      if (d.a == d.b) throw Inconsistent_inequality();
      differ[d.a].insert(d.b);
      differ[d.b].insert(d.a);
    }
  }
  partition<T> p = empty<T>();
  for (auto e = eqs.rbegin(); e != eqs.rend(); ++e) add_eq(p, e->first, e->second);
  for (const T& t : dom)
    if (!equated.count(t)) add_new(p, t);

  std::map<T, int> number;
  for (std::size_t k = 0; k < domain.size(); ++k) number[domain[k]] = static_cast<int>(k);
  const int n = static_cast<int>(domain.size());
  auto index_of = [&](const T& t) { return number.at(t); };
  for (int i : keys(p)) {
    VornBitSet::bit_set members = VornBitSet::empty(n), must_differ = VornBitSet::empty(n);
    for (const T& m : p.ids.find_dom(i)) {
      VornBitSet::add(index_of, members, m);
      auto d = differ.find(m);
      if (d != differ.end())
        for (const T& u : d->second) VornBitSet::add(index_of, must_differ, u);
    }
    if (!VornBitSet::disjoint(members, must_differ)) throw Inconsistent_inequality();
    p.table[i] = class_bits{members, must_differ};
  }
  VornDebug::debug("exiting gen_init_partitions...\n");
  return p;
}

namespace detail {

template <class T>
struct initial_class {
  std::vector<T> members;
  class_bits bits;
};

template <class T>
std::vector<partition<T>> enumerate(const std::vector<initial_class<T>>& cs, std::size_t from) {
  if (from == cs.size()) return {};
  const initial_class<T>& c = cs[from];
  if (from + 1 == cs.size()) {
    partition<T> p = empty<T>();
    p.counter = 1;
    for (const T& m : c.members) p.ids.add(m, 1);
    p.table[1] = c.bits;
    return {p};
  }
  std::vector<partition<T>> out;
  for (const partition<T>& q : enumerate(cs, from + 1)) {
    std::vector<partition<T>> variants;
    partition<T> fresh = q;
    const int id = ++fresh.counter;
    for (const T& m : c.members) fresh.ids.add(m, id);
    fresh.table[id] = c.bits;
    variants.push_back(std::move(fresh));
    std::vector<partition<T>> merges;
    for (const auto& [k, bits] : q.table) {
      if (!VornBitSet::disjoint(bits.first, c.bits.second)) continue;
      partition<T> merged = q;
      for (const T& m : c.members) merged.ids.add(m, k);
      merged.table[k] = class_bits{VornBitSet::set_union(bits.first, c.bits.first),
                                   VornBitSet::set_union(bits.second, c.bits.second)};
      merges.push_back(std::move(merged));
    }
    variants.insert(variants.end(), merges.rbegin(), merges.rend());
    out.insert(out.begin(), variants.begin(), variants.end());
  }
  return out;
}

}  // namespace detail

// Every partition of the domain whose classes are unions of whole initial
// classes and in which no class holds two terms that must differ, each once.
template <class T>
std::vector<partition<T>> gen_partitions(const std::vector<T>& domain,
                                         const std::vector<assumption<T>>& assumptions) {
  VornDebug::debug("entering gen_partitions...\n");
  const partition<T> p0 = gen_init_partitions(domain, assumptions);
  std::vector<detail::initial_class<T>> cs;
  for (int i : keys(p0)) cs.insert(cs.begin(), {p0.ids.find_dom(i), p0.table.at(i)});
  std::vector<partition<T>> r = detail::enumerate(cs, 0);
  VornDebug::debug("exiting gen_partitions...\n");
  return r;
}

}  // namespace Partition
