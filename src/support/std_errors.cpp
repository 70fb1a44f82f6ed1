/*
 * Builds the message text for failed system calls and broken preconditions, then throws the
 * matching Sys exception.
 */
#include "support/std_errors.hpp"

#include <cstring>

#include "support/strprintf.hpp"

namespace Sys {

void throw_errno(const std::string& what, int err) {
  throw Error(what + ": " + std::strerror(err));
}

void assert_failed(const char* file, int line, const char* condition) {
  throw Assert_failure(strprintf("%s:%d: %s", file, line, condition));
}

}  // namespace Sys
