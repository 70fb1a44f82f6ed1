/*
 * Takes a system and a formula through an invariance check to a yes or no. A check first prepares
 * the system, then generates the conditions from the prepared copy and passes them to apply_dp,
 * which numbers them in a table and hands it to the driver of the list-and-lock or the numeric
 * procedure. The settings in solver_info choose the procedure and the preparation, and the checks
 * run inside JobRun::with_large_stack.
 */
#include "vcgen/check.hpp"

#include "formula/interface.hpp"
#include "support/job_run.hpp"
#include "support/std_errors.hpp"
#include "vcgen/transition.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>

namespace Vcgen {

namespace E = Expression;

vc_table& support_formula_table(const std::vector<E::formula>& supports, vc_table& table) {
  JobRun::with_large_stack([&] {
    for (auto& [n, entry] : table) {
      if (entry.status != vc_status::Unverified) continue;
      const auto* imp = std::get_if<E::Implies>(&entry.formula.v);
      if (!imp) {
        Interface::smsg("support_formula_table", "Unsupported formula");
        continue;
      }
      // Only the value under the existing key is replaced, so the iteration over the table stays
      // valid.
      entry = new_vc_entry(support(supports, *imp->x, *imp->y, false));
    }
  });
  return table;
}

void clear_file(const std::string& name) {
  if (name.empty()) return;
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone still counts as present and is
  // removed.
  if (::lstat(name.c_str(), &st) != 0) return;
  if (std::remove(name.c_str()) != 0) Sys::throw_errno(name, errno);
}

System::system filter_system(bool use_tll, const System::system& s) {
  if (use_tll) return s;
  return System::del_global_var(s, System::heap_name);
}

System::system prepare_system(const System::system& s, const solver_info& info) {
  clear_file(info.out_file);
  System::system r = filter_system(info.use_tll, s);
  if (info.count_abs) r = include_count_abs(r);
  return r;
}

bool apply_dp(const std::vector<E::formula>& vcs, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    vc_table table = formula_list_to_table(vcs);
    return info.use_tll ? use_full_tll_dp(table, info, "") : use_full_num_dp(table, info, "");
  });
}

solver_info covering(const solver_info& info, const System::system& s) {
  solver_info r = info;
  const int reachable = static_cast<int>(System::get_statements(s).size()) + 1;
  // The setting is raised but never lowered: with 5 statements reachable is 6, so 4 becomes 6 and
  // 10 stays 10.
  if (r.prog_lines < reachable) r.prog_lines = reachable;
  return r;
}

bool check_with_pinv(const System::system& s, const E::formula& inv, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    // Preparation comes first because it clears the results file, and because both the conditions
    // and the line count of covering are taken from p.
    const System::system p = prepare_system(s, info);
    return apply_dp(pinv(info.no_frame, info.count_abs, p, inv, info.lines), covering(info, p));
  });
}

bool check_with_pinv_plus(const System::system& s, const E::formula& inv, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    const System::system p = prepare_system(s, info);
    return apply_dp(pinv_plus(info.no_frame, info.count_abs, p, inv, info.lines),
                    covering(info, p));
  });
}

bool check_with_spinv(const System::system& s, const std::vector<E::formula>& supports,
                      const E::formula& inv, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    const System::system p = prepare_system(s, info);
    return apply_dp(spinv(info.no_frame, info.count_abs, p, supports, inv, info.lines),
                    covering(info, p));
  });
}

}  // namespace Vcgen
