#pragma once

// What every reader of input shares: the input buffer of a flex scanner,
// the whole-file read before a scan, the bad-token report and the depth
// kept in place of a parser position. Each reader still raises its own
// errors with its own messages; the kit only holds the code they repeat.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace ReaderKit {

// The whole text of an open file, read before a scan: a token that spans
// the scanner's read buffers would otherwise be rescanned at every refill.
// Returns 0, or the errno of a failed read (with what was read in text).
int read_whole(std::FILE* in, std::string& text);

// The same, raising the system error of a failed read under the name.
std::string read_whole_file(std::FILE* in, const std::string& name);

// The bad-token report of a byte at which no token starts: "Bad token: "
// and the byte as a message shows it (InputLimits::shown_byte) on standard
// output, a line of its own. Returns the byte as shown, for the reader's
// own error.
std::string report_bad_token(unsigned char c);

// The value of a decimal literal of an int, or the failure "NAME: line N:
// integer literal DIGITS is out of range" (the digits cut after 24).
int int_of_digits(const char* digits, const std::string& name, int line);

// Refuses a name of more than limit bytes before it is stored: the failure
// "NAME: line N: a name of LENGTH characters is longer than the limit of
// LIMIT".
void check_name_length(size_t length, int limit, const std::string& name, int line);

// How a flex scanner of one prefix is made over a text (with the extra
// data its rules reach as yyextra, if any) and freed.
struct FlexScanner {
  void* (*start)(std::string_view text, void* extra);
  void (*stop)(void* scanner);
};

// A scanner that cannot be made (no memory) is a system error.
[[noreturn]] void scanner_not_made(int err);

template <class F>
struct first_parameter;
template <class R, class A, class... More>
struct first_parameter<R (*)(A, More...)> {
  using type = A;
};

// The start and stop of the reentrant scanner whose prefixed functions are
// Init (yylex_init), ScanBytes (yy_scan_bytes) and Destroy (yylex_destroy).
template <auto Init, auto ScanBytes, auto Destroy>
inline constexpr FlexScanner flex_scanner{[](std::string_view text, void*) -> void* {
                                            void* s = nullptr;
                                            if (Init(&s) != 0) scanner_not_made(errno);
                                            ScanBytes(text.data(), static_cast<int>(text.size()),
                                                      s);
                                            return s;
                                          },
                                          [](void* s) { Destroy(s); }};

// The same for a scanner with extra data, made by InitExtra
// (yylex_init_extra); the buffer's extra must be of its first parameter's
// type.
template <auto InitExtra, auto ScanBytes, auto Destroy>
inline constexpr FlexScanner flex_scanner_extra{
    [](std::string_view text, void* extra) -> void* {
      using extra_type = typename first_parameter<decltype(InitExtra)>::type;
      void* s = nullptr;
      if (InitExtra(static_cast<extra_type>(extra), &s) != 0) scanner_not_made(errno);
      ScanBytes(text.data(), static_cast<int>(text.size()), s);
      return s;
    },
    [](void* s) { Destroy(s); }};

// The input of one scanner run: the scanner made over a copy of the text,
// freed with the buffer, and the name of the input for the reader's
// messages.
class ScanBuffer {
 public:
  ScanBuffer(std::string_view text, std::string name, const FlexScanner& flex,
             void* extra = nullptr)
      : name_(std::move(name)), stop_(flex.stop), scanner_(flex.start(text, extra)) {}
  ~ScanBuffer() { stop_(scanner_); }
  ScanBuffer(const ScanBuffer&) = delete;
  ScanBuffer& operator=(const ScanBuffer&) = delete;

  void* scanner() { return scanner_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  void (*stop_)(void*);
  void* scanner_;
};

// A token of a reader whose parser takes values apart from the kind: an
// identifier's text and the line it was read at, a number's value.
template <class Kind>
struct Token {
  Kind k;
  std::string text;  // an identifier
  int line = 0;      // the line at which an identifier was read
  int value = 0;     // a number
};

// A scan buffer whose reader counts lines in a counter that goes on across
// buffers: the counter's value when the buffer was made gives the line of
// this input the counter is at.
class CountedScanBuffer : public ScanBuffer {
 public:
  CountedScanBuffer(std::string_view text, std::string name, const FlexScanner& flex,
                    int first_line)
      : ScanBuffer(text, std::move(name), flex), first_line_(first_line) {}

  int line_at(int counter) const { return counter - first_line_ + 1; }

 private:
  int first_line_;
};

// What a parser tracks of every symbol in place of a position: the depth
// of the tree built for it.
struct TreeDepth {
  int depth = 0;
};

// The deepest of the n parts of a rule (rhs[1] to rhs[n], the parser's
// right-hand side as its location default sees it).
template <class Rhs>
int deepest_part(const Rhs& rhs, int n) {
  int deepest = 0;
  for (int k = 1; k <= n; ++k) deepest = std::max(deepest, rhs[k].location.depth);
  return deepest;
}

// depth + 1 for a formula nested one level deeper, or the failure naming
// the input and line when that passes InputLimits::max_nesting.
int formula_one_deeper(int depth, const std::string& name, int line);

}  // namespace ReaderKit
