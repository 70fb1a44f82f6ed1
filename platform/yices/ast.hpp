#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "yices/sexpr.hpp"
#include "yices/types.hpp"

namespace vorn::yices {

struct Expr;
using ExprP = std::unique_ptr<Expr>;
struct Symbol;

// A type as written: a type name, a function type (-> D1 .. Dn R), a scalar
// type, a subrange with two bound expressions, or a record type.
struct TypeExpr {
  enum class Kind { Name, Fun, Scalar, Subrange, Record };
  Kind kind = Kind::Name;
  Pos pos;
  std::string name;                                 // Name
  std::vector<TypeExpr> parts;                      // Fun: domains then range; Record: fields
  std::vector<std::pair<std::string, Pos>> labels;  // Scalar: elements; Record: field names
  std::shared_ptr<Expr> lo, hi;                     // Subrange bounds
};

enum class Op {
  True,
  False,
  Number,
  Name,
  App,     // args[0] applied to args[1..]
  Lambda,  // binders, args[0] is the body
  Update,  // args[0] the function, args[1..n-2] the point, args.back() the value
  If,      // two or three arguments; with two it reads as an implication
  And,
  Or,
  Not,
  Implies,
  Eq,
  Neq,
  Lt,
  Le,
  Gt,
  Ge,
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,       // integer quotient and remainder, the remainder never negative
  MkRecord,  // binders are the field names, args their values
  Select,    // args[0] the record, text the field
  Let,       // binders with args[i] their values, args.back() the body
};

// A bound name: a lambda parameter (with its type) or a let binding.
struct Binder {
  std::string name;
  Pos pos;
  std::optional<TypeExpr> type;
  int slot = -1;  // set by the checker: unique number of this binding
  TypeP checked;  // set by the checker
};

struct Expr {
  Op op = Op::True;
  Pos pos;
  std::string text;  // Number literal, Name, Select field, the operator word
  std::vector<ExprP> args;
  std::vector<Binder> binders;

  // Filled in by the checker.
  TypeP type;
  const Symbol* sym = nullptr;  // a Name of a global symbol
  int slot = -1;                // a Name of a bound variable
};

// One command of a query file.
struct Command {
  enum class Kind { DefineType, Define, Assert, Check, SetEvidence };
  Kind kind = Kind::Check;
  Pos pos;
  std::string name;  // DefineType, Define
  Pos name_pos;
  std::optional<TypeExpr> type;  // DefineType: its body when given; Define: the declared type
  ExprP body;                    // Define: the body when given; Assert: the formula
  bool flag = false;             // SetEvidence: the value
  const Symbol* sym = nullptr;   // Define: set by the checker
  bool repeated = false;         // Define: the same declaration written again
};

// Turns the s-expressions of a file into commands; throws InputError.
std::vector<Command> parse_commands(const std::vector<SExpr>& sexprs);

}  // namespace vorn::yices
