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
  const Expr* body = nullptr;              // Defined
  int elem_index = -1;                     // Element: its place in the scalar type
  std::optional<int64_t> const_value;      // Defined integer with a constant value
};

// A checked query: every expression carries its type and the binding of
// every name it uses.
struct Program {
  std::vector<Command> commands;
  std::deque<Symbol> symbols;              // stable addresses
};

// Checks the commands in their order: names are defined before use and
// defined once, every expression is well typed, subrange bounds are
// constant. Throws InputError at the first fault.
Program check_program(std::vector<Command> commands);

}  // namespace vorn::yices
