#pragma once

// The solver-independent form of a satisfying assignment read back from an
// outside solver (`model`), and of the declarations a query writer made
// (`sort_map`), with their printers.
//
// A model binds constants and function applications to value identifiers
// (1, 2, 3, ... in the order they are handed out) and identifiers to values;
// several names may share an identifier after `unify`, and then show one
// value. A sort map binds every declared name to its declaration; one
// declaration groups all names declared with it.
//
// Every listing of a model or sort map runs in ascending order of its keys,
// so printed models are stable from run to run.

#include "formula/box.hpp"
#include "support/vorn_error.hpp"

#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace GenericModel {

// ---------------------------------------------------------------------------
// Model sort names: the texts that stand in sort maps.

inline const std::string sort_bool = "Bool";
inline const std::string sort_int = "Int";
inline const std::string sort_addr = "Address";
inline const std::string sort_set = "Set";
inline const std::string sort_elem = "Elem";
inline const std::string sort_tid = "Thid";
inline const std::string sort_cell = "Cell";
inline const std::string sort_setth = "Setth";
inline const std::string sort_setelem = "SetElem";
inline const std::string sort_path = "Path";
inline const std::string sort_heap = "Heap";
inline const std::string sort_unknown = "Unknown";
inline const std::string sort_loc = "Loc";

// ---------------------------------------------------------------------------
// A two-way map between elements and identifiers, several elements per
// identifier. The element side gives each element at most one identifier;
// the identifier side lists, for every identifier ever used, its elements,
// the most recently added first. An identifier whose elements all moved to
// other identifiers stays listed with no elements.

template <class E, class I>
class IdMap {
 public:
  // Binds x to id; an element bound before first leaves its old list.
  void add(const E& x, const I& id) {
    auto it = elem_to_id_.find(x);
    if (it != elem_to_id_.end()) {
      auto& old = id_to_elems_[it->second];
      for (auto e = old.begin(); e != old.end(); ++e) {
        if (*e == x) {
          old.erase(e);
          break;
        }
      }
      it->second = id;
    } else {
      elem_to_id_.emplace(x, id);
    }
    id_to_elems_[id].push_back(x);
  }

  bool mem(const E& x) const { return elem_to_id_.count(x) != 0; }

  // The identifier of x, or nothing.
  const I* find_id(const E& x) const {
    auto it = elem_to_id_.find(x);
    return it == elem_to_id_.end() ? nullptr : &it->second;
  }

  // The elements of id, the most recently added first; empty when none.
  std::vector<E> find_dom(const I& id) const {
    auto it = id_to_elems_.find(id);
    if (it == id_to_elems_.end()) return {};
    return std::vector<E>(it->second.rbegin(), it->second.rend());
  }

  // Whether id is listed on the identifier side.
  bool has_id(const I& id) const { return id_to_elems_.count(id) != 0; }

  // Every bound element.
  std::vector<E> dom() const {
    std::vector<E> out;
    out.reserve(elem_to_id_.size());
    for (const auto& [x, id] : elem_to_id_) out.push_back(x);
    return out;
  }

  // Every listed identifier, also those left without elements.
  std::vector<I> codom() const {
    std::vector<I> out;
    out.reserve(id_to_elems_.size());
    for (const auto& [id, xs] : id_to_elems_) out.push_back(id);
    return out;
  }

  // Moves every element of `from` to `to` (in list order, as add does) and
  // drops `from` from the identifier side; nothing when they are equal or
  // `from` is not listed.
  void unify_id(const I& from, const I& to) {
    if (from == to) return;
    auto it = id_to_elems_.find(from);
    if (it == id_to_elems_.end()) return;
    std::vector<E> moved = std::move(it->second);
    id_to_elems_.erase(it);
    auto& target = id_to_elems_[to];
    for (auto x = moved.rbegin(); x != moved.rend(); ++x) {
      elem_to_id_[*x] = to;
      target.push_back(*x);
    }
  }

  void clear() {
    elem_to_id_.clear();
    id_to_elems_.clear();
  }

  // The element side, in ascending order of the elements.
  const std::map<E, I>& bindings() const { return elem_to_id_; }
  std::size_t dom_size() const { return elem_to_id_.size(); }
  std::size_t codom_size() const { return id_to_elems_.size(); }

 private:
  std::map<E, I> elem_to_id_;
  std::map<I, std::vector<E>> id_to_elems_;  // oldest first
};

// ---------------------------------------------------------------------------
// Values, argument lists, model terms

// A plain value as the solver printed it.
struct Single {
  std::string text;
  VORN_ORDERED(Single);
};
// A structured value: record name and (field name, field value) pairs.
struct Record {
  std::string name;
  std::vector<std::pair<std::string, std::string>> fields;
  VORN_ORDERED(Record);
};
struct value {
  std::variant<Single, Record> v;
  VORN_ORDERED(value);
};

// One entry per argument position; an absent entry is the wildcard, which
// stands for every other argument value and prints as "_".
using params = std::vector<std::optional<std::string>>;

struct ConstTerm {
  std::string name;
  VORN_ORDERED(ConstTerm);
};
struct FunTerm {
  std::string name;
  params args;
  VORN_ORDERED(FunTerm);
};
struct model_term {
  std::variant<ConstTerm, FunTerm> v;
  VORN_ORDERED(model_term);
};

// ---------------------------------------------------------------------------
// Models

using id = int;

struct model {
  id fresh_id = 0;                                // the last identifier handed out
  IdMap<std::string, id> consts;                  // constant name -> identifier
  std::map<std::string, IdMap<params, id>> funs;  // function -> argument list -> identifier
  std::map<id, value> values;                     // identifier -> value
};

// A model shared between its holder and those it was handed to: the
// current model of a solver back end is one.
using model_ref = std::shared_ptr<model>;

// get_const of a name that is no constant of the model, or has no value.
VORN_EXCEPTION(Undefined, "GenericModel.Undefined");

id gen_fresh_id(model& m);
model new_model();
void clear_model(model& m);
// A copy with its own tables and its own identifier counter, which starts
// where the source's stands.
model copy_model(const model& m);

void decl_const(model& m, const std::string& name, const value& v);
void decl_fun(model& m, const std::string& fun, const params& args, const value& v);
// Makes the two terms share one identifier.
void unify(model& m, const model_term& t1, const model_term& t2);

// Raises Undefined with the name when it has no value.
value get_const(const model& m, const std::string& name);
std::optional<value> get_fun_def(const model& m, const std::string& name);
// Every argument list of the function whose identifier has a value.
std::map<params, value> get_fun(const model& m, const std::string& fun);

// ---------------------------------------------------------------------------
// Sort maps

struct Const {
  std::string sort;
  VORN_ORDERED(Const);
};
struct Fun {
  std::vector<std::string> dom;
  std::vector<std::string> codom;
  VORN_ORDERED(Fun);
};
struct typedecl {
  std::variant<Const, Fun> v;
  VORN_ORDERED(typedecl);
};

using sort_map = IdMap<std::string, typedecl>;

sort_map new_sort_map();
void clear_sort_map(sort_map& sm);
sort_map copy_sort_map(const sort_map& sm);
// The text with its first character upper-cased.
std::string normalize_sort(const std::string& s);
void sm_decl_const(sort_map& sm, const std::string& name, const std::string& sort);
void sm_decl_fun(sort_map& sm, const std::string& name, const std::vector<std::string>& dom,
                 const std::vector<std::string>& codom);
std::vector<std::string> sm_dom(const sort_map& sm);
std::vector<typedecl> sm_codom(const sort_map& sm);
// The names declared with the declaration, the most recent first.
std::vector<std::string> sm_dom_of_type(const sort_map& sm, const typedecl& t);

// The model sort name of a list-and-lock sort. Works on any enumeration with
// the constants Set, Elem, Thid, Addr, Cell, SetTh, SetElem, Path, Mem and
// Unknown, so the fragment's own type is taken as it stands.
template <class TllSort>
const std::string& conv_sort(TllSort s) {
  switch (s) {
    case TllSort::Set:
      return sort_set;
    case TllSort::Elem:
      return sort_elem;
    case TllSort::Thid:
      return sort_tid;
    case TllSort::Addr:
      return sort_addr;
    case TllSort::Cell:
      return sort_cell;
    case TllSort::SetTh:
      return sort_setth;
    case TllSort::SetElem:
      return sort_setelem;
    case TllSort::Path:
      return sort_path;
    case TllSort::Mem:
      return sort_heap;
    case TllSort::Unknown:
      return sort_unknown;
  }
  return sort_unknown;
}

// ---------------------------------------------------------------------------
// Printers

std::string value_to_str(const value& v);
std::string params_to_str(const params& ps);
std::string model_to_str(const model& m);
std::string typedecl_to_str(const typedecl& t);
std::string const_to_str(const model& m, const std::string& name);
std::string fun_to_str(const model& m, const std::string& fun);
std::string model_with_sorts_to_str(const model& m, const sort_map& sm);
std::string id_to_str(const model& m, const std::string& name);
std::string id_list_to_str(const model& m, const std::vector<std::string>& names);

}  // namespace GenericModel
