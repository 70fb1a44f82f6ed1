#pragma once

#include <stdexcept>
#include <string>

// Base of every exception that the toolkit's modules raise. what() is the
// text an uncaught report prints after "Fatal error: exception ".
class VornError : public std::runtime_error {
 public:
  explicit VornError(const std::string& text) : std::runtime_error(text) {}
};

// Declares an exception class NAME derived from VornError whose uncaught text
// is its qualified name, followed by the argument in parentheses when one is
// given: Expression.Invalid_argument("...").
#define VORN_EXCEPTION(NAME, QUALIFIED)                                                            \
  class NAME : public VornError {                                                                  \
   public:                                                                                         \
    NAME() : VornError(QUALIFIED) {}                                                               \
    explicit NAME(const std::string& arg) : VornError(QUALIFIED "(\"" + arg + "\")"), arg_(arg) {} \
    const std::string& arg() const { return arg_; }                                                \
                                                                                                   \
   private:                                                                                        \
    std::string arg_;                                                                              \
  }
