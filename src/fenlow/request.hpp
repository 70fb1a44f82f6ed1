#pragma once

#include <gmpxx.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The projection request of fenlow: the variables kept, the variables to
// eliminate and a conjunction of linear constraints over them.
//
//   vars x, y
//   exists main_z__k
//
//   x >= 0 & main_z__k' = main_z__k + 1 & y <= main_z__k
//
// A name in either list stands for its primed form as well (x covers x').
// A formula variable is eliminated when the "exists" line names it (or its
// unprimed form); every other variable, listed in "vars" or not, is kept.
namespace Fenlow {

// Largest number a request may hold and an answer may print: the range that
// every reader of the toolkit's integer constants accepts.
inline constexpr long kMaxNumber = 1073741823;

// A linear expression: the sum of coefficient * variable, plus the constant.
// Variables are indices into Request::names; no coefficient is zero.
struct Linexp {
  std::map<int, mpq_class> coeffs;
  mpq_class constant;

  bool is_constant() const { return coeffs.empty(); }
  bool operator==(const Linexp&) const = default;
};

// How a constraint compares its expression with zero.
enum class Relation { Eq, Leq, Less, Neq };

struct Constraint {
  Linexp expr;
  Relation rel;  // expr = 0, expr <= 0, expr < 0, expr != 0

  bool operator==(const Constraint&) const = default;
};

struct Request {
  std::vector<std::string> names;       // every variable, by index: the "vars" line first
  std::vector<bool> eliminated;         // per index
  std::vector<Constraint> constraints;  // the formula; "false" is the constraint 1 = 0
};

// A request that cannot be read. line is 0 when the error has no line.
class Request_error : public std::runtime_error {
 public:
  Request_error(const std::string& file, int line, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  int line_;
  std::string message_;
};

// Reads the request TEXT; FILE names it in error messages.
Request read_request(const std::string& text, const std::string& file);

// Reads the request file at PATH.
Request read_request_file(const std::string& path);

}  // namespace Fenlow
