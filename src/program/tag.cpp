// Tag tables.

#include "program/tag.hpp"

#include "support/module_state.hpp"

namespace Tag {

// Stores for each tag a stack of bindings and, beside it, a total count that adding and clearing
// keep in step. Lookups read the top of the stack through tag_table_find, so both getters raise
// its error for an absent tag.
tag new_tag(const std::string& name) {
  return name;
}

std::string tag_id(const tag& t) {
  return t;
}

void tag_table_clear(tag_table& t) {
  t.bindings_.clear();
  t.count_ = 0;
}

namespace {
const ModuleState::Registration registered{[] { tag_table_clear(module_tag_table); }};
}  // namespace

void tag_table_add(tag_table& t, const tag& g, const Expression::formula& f, const information& i) {
  // The first use of a tag creates its vector and fills it at once, so a tag that is present has
  // at least one binding; tag_table_find relies on this when it calls back().
  t.bindings_[g].emplace_back(f, i);
  ++t.count_;
}

bool tag_table_mem(const tag_table& t, const tag& g) {
  return t.bindings_.count(g) != 0;
}

const std::pair<Expression::formula, information>& tag_table_find(const tag_table& t,
                                                                  const tag& g) {
  auto it = t.bindings_.find(g);
  if (it == t.bindings_.end()) throw Undefined_tag(g);
  return it->second.back();
}

const Expression::formula& tag_table_get_formula(const tag_table& t, const tag& g) {
  return tag_table_find(t, g).first;
}

const information& tag_table_get_info(const tag_table& t, const tag& g) {
  return tag_table_find(t, g).second;
}

int tag_table_size(const tag_table& t) {
  return static_cast<int>(t.count_);
}

}  // namespace Tag
