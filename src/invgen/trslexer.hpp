#pragma once

// The lexer of the answer language: the invariant blocks of the analyzers
// and the answer of the projection tool. Every token records its text as
// the last token of Global; every newline adds 1 to Global's line counter.

#include "formula/expression.hpp"
#include "support/vorn_error.hpp"

#include <map>
#include <string>

namespace Trslexer {

// A character outside the answer tokens ("Bad token: " and the character are
// printed on standard output first), or a number too large for an integer
// where it names a position or a thread (after its message box).
VORN_EXCEPTION(LexerError, "Trslexer.LexerError");

// Names the answer may hold for the variables of the problem that was sent:
// the printed name (without prime) -> the variable. A word made of letters,
// digits, "_", "/" and "@" that is one of these names is read as that
// variable, whatever the answer language would make of its pieces.
using name_table = std::map<std::string, Expression::variable>;

}  // namespace Trslexer
