#pragma once

#include <ostream>
#include <string>

// Prints a test case's text as the label of a parameterised test, keeping
// only characters that are safe in a test name.
inline void print_label(const std::string& text, std::ostream* os) {
  std::string s;
  for (char c : text) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string(" <>=!+-*/'_&~(),").find(c) != std::string::npos;
    s += safe ? c : '_';
  }
  *os << s;
}
