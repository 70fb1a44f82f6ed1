#pragma once

#include <string>

// printf-style formatting into a std::string, so every fixed format string
// stands verbatim in the code. The result keeps every byte the format
// produces (also a NUL written by %c).
[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* fmt, ...);
