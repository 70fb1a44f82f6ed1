// Initial-value formulas, the relations of assignments, the counters of the
// counting abstraction, the numeric check and focus lists.

#include "formula/expression.hpp"

#include "formula/interface.hpp"
#include "formula/strprintf.hpp"
#include "formula/vorn_lib.hpp"

#include <algorithm>
#include <utility>

namespace Expression {

namespace {

formula lit(atom a) {
  return formula{Literal{literal{Atom{std::move(a)}}}};
}

formula int_eq(integer x, integer y) {
  return lit(atom{Eq{eq{term{IntT{std::move(x)}}, term{IntT{std::move(y)}}}}});
}

// N_p' = N_p op c, with op IntSub or IntAdd.
template <class Op>
formula counter_update(const integer& n, int c) {
  return int_eq(prime_int(n), integer{Op{n, integer{IntVal{c}}}});
}

formula counter_present(const integer& n) {
  return lit(atom{GreaterEq{n, integer{IntVal{1}}}});
}

bool contains(const std::vector<std::string>& list, const std::string& x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

// A counter variable: global (procedure present and empty), unprimed,
// without thread parameter.
integer counter_var(const std::string& name) {
  return integer{VarInt{variable{name, sort::Int, false, {}, std::string(), kind::Normal}}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Counters

std::string new_num_pos_var_id(const std::string& prefix, int pos) {
  return strprintf("%s%i", prefix.c_str(), pos);
}

std::string new_label_pos_var_id(const std::string& prefix, const std::string& label) {
  return strprintf("%s%s", prefix.c_str(), label.c_str());
}

integer new_num_pos_var(const std::string& prefix, int pos) {
  return counter_var(new_num_pos_var_id(prefix, pos));
}

integer new_label_pos_var(const std::string& prefix, const std::string& label) {
  return counter_var(new_label_pos_var_id(prefix, label));
}

variable countAbs_var(int pos) {
  return variable{new_num_pos_var_id(count_prefix, pos), sort::Int, false, {}, {}, kind::Normal};
}

formula someone_at(int pos) {
  return counter_present(new_num_pos_var(count_prefix, pos));
}

formula someone_at_labels(const std::vector<std::string>& labels) {
  std::vector<formula> fs;
  fs.reserve(labels.size());
  for (const std::string& l : labels)
    fs.push_back(counter_present(new_label_pos_var(count_prefix, l)));
  return conj_list(fs);
}

formula build_assign(const integer& x, const integer& e) {
  return int_eq(prime_int(x), e);
}

formula build_pos_change(int from, int to) {
  const int c = from == to ? 0 : 1;
  return expr_and_removing_true(counter_update<IntSub>(new_num_pos_var(count_prefix, from), c),
                                counter_update<IntAdd>(new_num_pos_var(count_prefix, to), c));
}

formula build_label_change(const std::vector<std::string>& from_labels,
                           const std::vector<std::string>& to_labels) {
  std::vector<std::string> both;
  std::vector<std::string> left;
  for (const std::string& l : from_labels) (contains(to_labels, l) ? both : left).push_back(l);
  std::vector<formula> fs;
  for (const std::string& l : left)
    fs.push_back(counter_update<IntSub>(new_label_pos_var(count_prefix, l), 1));
  for (const std::string& l : to_labels)
    if (!contains(both, l))
      fs.push_back(counter_update<IntAdd>(new_label_pos_var(count_prefix, l), 1));
  for (const std::string& l : both) {
    integer n = new_label_pos_var(count_prefix, l);
    fs.push_back(int_eq(prime_int(n), n));
  }
  return conj_list(fs);
}

formula expr_and_removing_true(const formula& a, const formula& b) {
  if (std::holds_alternative<True>(a.v)) return b;
  if (std::holds_alternative<True>(b.v)) return a;
  return formula{And{a, b}};
}

// ---------------------------------------------------------------------------
// Numeric check and focus lists

void check_numeric(const std::string& name, const var_entry& entry) {
  if (entry.sort == sort::Thid || entry.sort == sort::Int) return;
  Interface::msg("Non-numeric variable",
                 strprintf("Variables are expected to be numeric, but variable %s has sort %s.",
                           name.c_str(), sort_to_str(entry.sort).c_str()));
  throw No_numeric_variable(name, entry.sort);
}

std::vector<int> gen_focus_list(int n, const std::vector<int>& focus,
                                const std::vector<int>& ignore) {
  const std::vector<int> start = focus.empty() ? VornLib::rangeList(0, n) : focus;
  PositionSet s(start.begin(), start.end());
  for (int i : ignore) s.erase(i);
  return std::vector<int>(s.begin(), s.end());
}

}  // namespace Expression
