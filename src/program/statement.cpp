// Program variables, the position record and the builders of conditions.

#include "program/statement.hpp"

namespace Statement {

stm_variable build_var(const std::string& id, Expression::sort s,
                       const std::optional<std::string>& proc, Expression::kind k) {
  return stm_variable{id, s, proc, k};
}

// The reference points into v and is valid only while v lives.
const std::string& var_id(const stm_variable& v) {
  return v.id;
}

Expression::sort var_sort(const stm_variable& v) {
  return v.sort;
}

const std::optional<std::string>& var_proc(const stm_variable& v) {
  return v.proc;
}

Expression::kind var_k(const stm_variable& v) {
  return v.kind;
}

stm_variable var_replace_sort(const stm_variable& v, Expression::sort s) {
  stm_variable r = v;
  r.sort = s;
  return r;
}

// Each call allocates a separate record; to share one, copy the returned handle instead.
info_ref new_info(int pos, int next_pos, int else_pos, std::vector<int> choice_targets) {
  return info_ref(st_info{pos, next_pos, else_pos, std::move(choice_targets)});
}

stm_boolean conj_list(const std::vector<stm_boolean>& bs) {
  if (bs.empty()) return stm_boolean{True{}};
  // A single element comes back bare, without an And; {a, b, c} gives And{And{a, b}, c}.
  stm_boolean r = bs.front();
  for (std::size_t i = 1; i < bs.size(); ++i) r = stm_boolean{And{r, bs[i]}};
  return r;
}

unit_op get_unit_op(const unit_cmd& c) {
  // Unlock is chosen by elimination, so a new alternative in unit_cmd would be reported as
  // UnlockOp until it is tested here.
  return std::holds_alternative<Lock>(c.v) ? unit_op::LockOp : unit_op::UnlockOp;
}

}  // namespace Statement
