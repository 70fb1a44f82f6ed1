#pragma once

// One debug switch, off at start-up, and formatted traces on standard error.
// The switch is reset (off) with the other modules' records.
namespace VornDebug {

void enable_debug();
void disable_debug();
bool is_debug_enabled();

// printf-style text on standard error while the switch is on; nothing
// otherwise.
[[gnu::format(printf, 1, 2)]] void debug(const char* format, ...);

// Flushes standard error while the switch is on.
void flush();

}  // namespace VornDebug
