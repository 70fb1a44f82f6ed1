/*
 * Both overloads put the separator before each part but the first, so none trails: 1, 2, 3 with
 * "|" gives "1|2|3".
 */
#include "support/join.hpp"

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string join(const std::vector<int>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += std::to_string(parts[i]);
  }
  return out;
}
