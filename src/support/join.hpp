#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parts in order with sep between each two of them; "" for no parts.
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// The same for numbers, each in decimal.
std::string join(const std::vector<int>& parts, std::string_view sep);
