#include "support/vorn_debug.hpp"

#include <cstdarg>
#include <cstdio>

namespace VornDebug {

bool debug_enabled = false;

void enable_debug() {
  debug_enabled = true;
}
void disable_debug() {
  debug_enabled = false;
}
bool is_debug_enabled() {
  return debug_enabled;
}

void debug(const char* format, ...) {
  if (!debug_enabled) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
}

void flush() {
  if (debug_enabled) std::fflush(stderr);
}

}  // namespace VornDebug
