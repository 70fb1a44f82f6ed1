/*
 * Keeps one process-wide switch that debug and flush test before they touch standard error; a
 * handler registered with ModuleState puts it back to off.
 */
#include "support/vorn_debug.hpp"

#include <cstdarg>
#include <cstdio>

#include "support/module_state.hpp"

namespace VornDebug {

namespace {

struct Settings {
  bool debug_enabled = false;
};
Settings settings;
// Assigning a fresh Settings also resets any field added later with its default.
const ModuleState::Registration registered{[] { settings = Settings(); }};

}  // namespace

void enable_debug() {
  settings.debug_enabled = true;
}
void disable_debug() {
  settings.debug_enabled = false;
}
bool is_debug_enabled() {
  return settings.debug_enabled;
}

void debug(const char* format, ...) {
  if (!settings.debug_enabled) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
}

void flush() {
  if (settings.debug_enabled) std::fflush(stderr);
}

}  // namespace VornDebug
