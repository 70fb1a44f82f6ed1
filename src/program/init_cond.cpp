// Initial-value equations of the globals and of a procedure's variables.

#include "program/init_cond.hpp"

namespace Vcgen {

namespace {

// The formulas of every entry, each entry's placed before those of the
// entries visited earlier.
std::vector<Expression::formula> init_conds(const System::var_table& t,
                                            const std::optional<std::string>& proc,
                                            bool clear_thread) {
  std::vector<Expression::formula> out;
  const auto& entries = t.entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Expression::var_entry e = it->second;
    if (clear_thread) e.th.reset();
    for (auto& f : Expression::assign_var(proc, it->first, e)) out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

std::vector<Expression::formula> gen_global_init_cond(const System::system& s) {
  return init_conds(System::get_global(s), std::nullopt, false);
}

std::vector<Expression::formula> gen_local_init_cond(const System::system& s,
                                                     const std::string& proc) {
  return init_conds(System::get_accvars_by_name(s, proc).second, proc, true);
}

}  // namespace Vcgen
