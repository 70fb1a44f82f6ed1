#pragma once

// Named formulas with an information value; the verification-condition
// layer keeps the tags of its invariants in the module table.

#include "formula/expression.hpp"
#include "support/vorn_error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tag {

// A tag is its name.
using tag = std::string;
// What a binding carries besides its formula; the verification-condition
// layer binds none.
using information = std::optional<std::string>;

VORN_EXCEPTION(Undefined_tag, "Tag.Undefined_tag");
// Raised by the verification-condition layer when a tag is declared twice.
VORN_EXCEPTION(Duplicated_tag, "Tag.Duplicated_tag");

// Tag to (formula, information). Adding a tag again hides its earlier
// binding, which stays counted by tag_table_size.
class tag_table {
 public:
  // The initial size is a hint.
  explicit tag_table(std::size_t initial = 1) { bindings_.reserve(initial); }

 private:
  friend void tag_table_clear(tag_table& t);
  friend void tag_table_add(tag_table& t, const tag& g, const Expression::formula& f,
                            const information& i);
  friend bool tag_table_mem(const tag_table& t, const tag& g);
  friend const std::pair<Expression::formula, information>& tag_table_find(const tag_table& t,
                                                                           const tag& g);
  friend int tag_table_size(const tag_table& t);

  // Per tag, its bindings, the newest last.
  std::unordered_map<tag, std::vector<std::pair<Expression::formula, information>>> bindings_;
  std::size_t count_ = 0;
};

tag new_tag(const std::string& name);
std::string tag_id(const tag& t);

void tag_table_clear(tag_table& t);
void tag_table_add(tag_table& t, const tag& g, const Expression::formula& f, const information& i);
bool tag_table_mem(const tag_table& t, const tag& g);
// The newest binding; raises Undefined_tag (without a message) when absent.
const std::pair<Expression::formula, information>& tag_table_find(const tag_table& t, const tag& g);
const Expression::formula& tag_table_get_formula(const tag_table& t, const tag& g);
const information& tag_table_get_info(const tag_table& t, const tag& g);
// The number of bindings, hidden ones included.
int tag_table_size(const tag_table& t);

// The module's table; emptied with the other modules' records.
inline tag_table module_tag_table{20};

}  // namespace Tag
