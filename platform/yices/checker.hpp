#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "yices/ast.hpp"
#include "yices/types.hpp"

namespace vorn::yices {

// A global name: a declared constant or function (no body), a defined one
// (with a body), or an element of a scalar type.
struct Symbol {
  enum class Kind { Declared, Defined, Element };
  Kind kind = Kind::Declared;
  std::string name;
  Pos pos;
  TypeP type;
  const Expr* body = nullptr;          // Defined
  int elem_index = -1;                 // Element: its place in the scalar type
  std::optional<int64_t> const_value;  // Defined integer with a constant value
  int depth = 0;                       // Defined: the translation depth of its value
};

// Deepest translation of an assertion or a definition: the nesting of its
// expressions, where the name of a defined function counts as the
// translation depth of its value (the translation goes into it where the
// function is applied). Chains of function definitions, each applying the
// previous one, reach it.
inline constexpr int kMaxTranslationDepth = 2 * kMaxDepth;

// A checked query: every expression carries its type and the binding of
// every name it uses.
struct Program {
  std::vector<Command> commands;
  std::deque<Symbol> symbols;  // stable addresses
};

// Checks the commands in their order: names are defined before use and
// defined once, every expression is well typed, subrange bounds are
// constant, no translation is deeper than kMaxTranslationDepth. Throws
// InputError at the first fault.
Program check_program(std::vector<Command> commands);

}  // namespace vorn::yices
