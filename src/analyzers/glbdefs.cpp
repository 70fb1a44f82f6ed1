/*
 * Turns variable numbers and string or integer sets into text, raises a failure again with a
 * suffix added, and reads the process size from procfs.
 */
#include "analyzers/glbdefs.hpp"

namespace Glbdefs {

std::string getName(const std::vector<std::string>& names, int i) {
  if (i < 0) throw Invalid_argument("List.nth");
  const size_t len = names.size();
  const size_t k = static_cast<size_t>(i);
  if (k < len) return names[k];
  // k is at least len here, so the unsigned k - len cannot wrap. With two names, 3 gives names[1]
  // + "_PRIME" and 4 reaches the failure below.
  if (k - len < len) return names[k - len] + "_PRIME";
  throw Failure(strprintf("Glbdefs.getName: could not find a name for variable %d", i));
}

std::string string_of_intset(const IntSet& s) {
  std::string out;
  for (int x : s) {
    if (!out.empty()) out += ',';
    out += std::to_string(x);
  }
  return out;
}

void detail::rethrow_weave(const Failure& f) {
  throw Failure(f.msg() + "Glbdefs.weave");
}

std::string sset_to_string(const std::string& sep, const StringSet& s) {
  std::string out;
  for (const std::string& x : s) out += sep + x;
  return out;
}

long get_memory_used() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0;
  const bool ok = f != nullptr && std::fscanf(f, "%ld", &pages) == 1;
  // Closed before the result is checked, so a failed parse does not leak the handle.
  if (f != nullptr) std::fclose(f);
  if (!ok) {
    std::fputs("Error: cannot read the process size from /proc/self/statm\n", stdout);
    return -1;
  }
  return pages * 4;
}

}  // namespace Glbdefs
