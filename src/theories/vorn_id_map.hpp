#pragma once

// A two-way map between elements and integer ids, several elements per id:
// the classes of a partition, the declarations and model values of the
// solver query writers.
//
// Both directions are ordered maps, so every listing (dom, codom, iter, fold)
// is in ascending order of elements or ids and therefore reproducible.
// Invariant: x stands in the list of id exactly when elem_to_id maps x to id.
// An id whose last element moved to another id by add stays listed with an
// empty list.

#include "support/vorn_error.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace VornIdMap {

// An element or id that is not in the map.
VORN_EXCEPTION(Not_found, "Not_found");

template <class E>
class id_map {
 public:
  // Every caller passes a size hint; the ordered maps need none.
  static id_map create(int /*hint*/) { return id_map(); }

  void clear() {
    elem_to_id_.clear();
    id_to_elems_.clear();
  }
  id_map copy() const { return *this; }

  // Binds x to i; x is first taken out of the list of its former id (i
  // itself included), then put at the front of i's list.
  void add(const E& x, int i) {
    auto at = elem_to_id_.find(x);
    if (at != elem_to_id_.end()) {
      std::vector<E>& old = id_to_elems_[at->second];
      old.erase(std::remove(old.begin(), old.end(), x), old.end());
    }
    elem_to_id_[x] = i;
    std::vector<E>& list = id_to_elems_[i];
    list.insert(list.begin(), x);
  }

  bool mem(const E& x) const { return elem_to_id_.count(x) > 0; }

  std::vector<E> dom() const {
    std::vector<E> r;
    for (const auto& [x, i] : elem_to_id_) r.push_back(x);
    return r;
  }
  std::vector<int> codom() const {
    std::vector<int> r;
    for (const auto& [i, xs] : id_to_elems_) r.push_back(i);
    return r;
  }

  int find_id(const E& x) const {
    auto at = elem_to_id_.find(x);
    if (at == elem_to_id_.end()) throw Not_found();
    return at->second;
  }
  const std::vector<E>& find_dom(int i) const {
    auto at = id_to_elems_.find(i);
    if (at == id_to_elems_.end()) throw Not_found();
    return at->second;
  }

  int dom_size() const { return static_cast<int>(elem_to_id_.size()); }
  int codom_size() const { return static_cast<int>(id_to_elems_.size()); }

  // Moves class i into class j: each element of i's list in order is bound
  // to j as add does, then i is no longer listed. Nothing when i equals j or
  // i is not listed.
  void unify_id(int i, int j) {
    if (i == j) return;
    auto at = id_to_elems_.find(i);
    if (at == id_to_elems_.end()) return;
    const std::vector<E> moved = at->second;
    for (const E& x : moved) add(x, j);
    id_to_elems_.erase(i);
  }

  template <class F>
  void iter(F f) const {
    for (const auto& [x, i] : elem_to_id_) f(x, i);
  }
  template <class F, class A>
  A fold(F f, A init) const {
    for (const auto& [x, i] : elem_to_id_) init = f(x, i, std::move(init));
    return init;
  }

 private:
  std::map<E, int> elem_to_id_;
  std::map<int, std::vector<E>> id_to_elems_;
};

}  // namespace VornIdMap
