#pragma once

#include <string>

#include "support/vorn_error.hpp"

// The general errors that the platform layer and the small utility modules
// raise: failures of system calls on files and processes, the end of an input
// that was expected to go on, and the failures of the standard list and string
// operations. Each text is what an uncaught report prints.
namespace Sys {

// A system call on a file or process failed: "System_error(\"NAME: REASON\")".
VORN_EXCEPTION(Error, "System_error");
// Input ended before the expected text: "End_of_file".
VORN_EXCEPTION(End_of_file, "End_of_file");
// A standard operation refused its input: "Failure(\"tl\")".
VORN_EXCEPTION(Failure, "Failure");
// A standard operation got an argument outside its domain.
VORN_EXCEPTION(Invalid_argument, "Invalid_argument");
// A violated precondition of the caller (a programming error), raised by
// VORN_ASSERT in every build type: "Assert_failure(\"FILE:LINE: CONDITION\")".
VORN_EXCEPTION(Assert_failure, "Assert_failure");

// Raises Error with "WHAT: " and the text of the error number.
[[noreturn]] void throw_errno(const std::string& what, int err);

[[noreturn]] void assert_failed(const char* file, int line, const char* condition);

}  // namespace Sys

// A precondition check that stays on in release builds and raises
// Sys::Assert_failure instead of aborting.
#define VORN_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::Sys::assert_failed(__FILE__, __LINE__, #cond))
