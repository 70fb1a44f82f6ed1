#pragma once

// The mutable hash tables of the program model (variables, procedures,
// statements by position, labels, transitions).

#include "support/vorn_error.hpp"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace System {

// A lookup of a key that the table does not hold.
VORN_EXCEPTION(Not_found, "Not_found");

// A hash table with one binding per key, held through a shared handle: a
// copy of the handle (or of a record that holds it) sees and changes the same
// entries; copy() makes an independent table. Only a handle that is not const
// changes the entries, so a const table (a module's constant, a table handed
// to a reader) stays as it is unless its holder copies the handle on purpose. Entries are visited
// in the order in which their keys were first bound; replacing a binding keeps its place.
template <class K, class V>
class Table {
 public:
  // The initial size is a hint.
  explicit Table(std::size_t initial = 1) : d_(std::make_shared<Data>()) {
    d_->index.reserve(initial);
  }

  std::size_t size() const { return d_->items.size(); }
  bool mem(const K& k) const { return d_->index.count(k) != 0; }

  // The bound value, or nullptr when the key is absent.
  const V* find_opt(const K& k) const {
    auto it = d_->index.find(k);
    return it == d_->index.end() ? nullptr : &d_->items[it->second].second;
  }
  // The bound value; raises Not_found when the key is absent.
  const V& find(const K& k) const {
    if (const V* v = find_opt(k)) return *v;
    throw Not_found();
  }

  // Binds k to v, replacing an earlier binding of k.
  void replace(const K& k, V v) {
    auto it = d_->index.find(k);
    if (it != d_->index.end()) {
      d_->items[it->second].second = std::move(v);
    } else {
      d_->index.emplace(k, d_->items.size());
      d_->items.emplace_back(k, std::move(v));
    }
  }

  // Removes the binding of k, if any.
  void remove(const K& k) {
    remove_if([&](const K& key, const V&) { return key == k; });
  }

  // Removes every binding for which pred(key, value) holds.
  template <class P>
  void remove_if(P pred) {
    std::vector<std::pair<K, V>> kept;
    kept.reserve(d_->items.size());
    for (auto& kv : d_->items) {
      if (!pred(kv.first, kv.second)) kept.push_back(std::move(kv));
    }
    if (kept.size() == d_->items.size()) {
      d_->items = std::move(kept);
      return;
    }
    d_->items = std::move(kept);
    d_->index.clear();
    for (std::size_t i = 0; i < d_->items.size(); ++i) d_->index.emplace(d_->items[i].first, i);
  }

  void clear() {
    d_->items.clear();
    d_->index.clear();
  }

  Table copy() const {
    Table t;
    *t.d_ = *d_;
    return t;
  }

  // The bindings in visiting order. Not on a temporary handle, which may be
  // the table's last owner.
  const std::vector<std::pair<K, V>>& entries() const& { return d_->items; }
  void entries() const&& = delete;

  // Both handles name the same table.
  bool same(const Table& o) const { return d_ == o.d_; }

 private:
  struct Data {
    std::vector<std::pair<K, V>> items;
    std::unordered_map<K, std::size_t> index;
  };
  std::shared_ptr<Data> d_;
};

}  // namespace System
