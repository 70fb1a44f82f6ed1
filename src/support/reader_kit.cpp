/*
 * Reads input files whole and checks what readers take from them: literals, name lengths, nesting
 * depth. A failed read comes back as an errno, which the by-name form raises. A passed limit
 * throws Sys::Failure with the input's name and line.
 */
#include "support/reader_kit.hpp"

#include <climits>

#include "support/input_limits.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

namespace ReaderKit {

int read_whole(std::FILE* in, std::string& text) {
  char chunk[65536];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, in);
    text.append(chunk, n);
    // A short count means end of file or an error, and ferror tells which; a file of exactly 65536
    // bytes takes a second, empty read.
    if (n < sizeof chunk) return std::ferror(in) ? errno : 0;
  }
}

std::string read_whole_file(std::FILE* in, const std::string& name) {
  std::string text;
  if (const int err = read_whole(in, text); err != 0) Sys::throw_errno(name, err);
  return text;
}

std::string report_bad_token(unsigned char c) {
  std::string shown = InputLimits::shown_byte(c);
  std::fputs(("Bad token: " + shown + "\n").c_str(), stdout);
  return shown;
}

int int_of_digits(const char* digits, const std::string& name, int line) {
  long long value = 0;
  for (const char* p = digits; *p; ++p) {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so value cannot overflow however long the literal is: 2147483648
    // fails at its tenth digit. No digits give 0.
    if (value > INT_MAX) {
      std::string shown(digits);
      if (shown.size() > 24) shown = shown.substr(0, 24) + "...";
      throw Sys::Failure(strprintf("%s: line %d: integer literal %s is out of range", name.c_str(),
                                   line, shown.c_str()));
    }
  }
  return static_cast<int>(value);
}

void check_name_length(size_t length, int limit, const std::string& name, int line) {
  if (length <= static_cast<size_t>(limit)) return;
  throw Sys::Failure(
      strprintf("%s: line %d: a name of %zu characters is longer than the limit of %d",
                name.c_str(), line, length, limit));
}

void scanner_not_made(int err) {
  Sys::throw_errno("yylex_init", err);
}

int formula_one_deeper(int depth, const std::string& name, int line) {
  // The result never exceeds max_nesting: a depth one below it still passes, a depth equal to it
  // throws.
  if (depth < InputLimits::max_nesting) return depth + 1;
  throw Sys::Failure(
      strprintf("%s: line %d: formulas nest deeper than the limit of %d levels "
                "(each operator of an unbracketed chain such as a + b + c counts as one level)",
                name.c_str(), line, InputLimits::max_nesting));
}

}  // namespace ReaderKit
