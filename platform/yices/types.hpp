#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::yices {

struct Type;
using TypeP = std::shared_ptr<const Type>;

// A checked type. Scalar and uninterpreted types are told apart by `id`;
// function and record types are structural. Subranges are integers whose
// values stay between `lo` and `hi`.
struct Type {
  enum class Kind { Bool, Int, Real, Subrange, Scalar, Uninterpreted, Fun, Record };
  Kind kind = Kind::Bool;
  std::string name;                                   // the defined name, if any
  int id = 0;                                         // Scalar, Uninterpreted
  int64_t lo = 0, hi = 0;                             // Subrange
  std::vector<std::string> elems;                     // Scalar
  std::vector<TypeP> doms;                            // Fun
  TypeP range;                                        // Fun
  std::vector<std::pair<std::string, TypeP>> fields;  // Record

  bool is_fun() const { return kind == Kind::Fun; }
  bool is_intlike() const { return kind == Kind::Int || kind == Kind::Subrange; }
  bool is_arith() const { return is_intlike() || kind == Kind::Real; }
};

TypeP bool_type();
TypeP int_type();
TypeP real_type();
TypeP make_type(Type t);

// The type as a person reads it: its name, or its structure.
std::string type_to_str(const Type& t);

// Same values up to the bounds of subranges (subranges and int share a shape).
bool same_shape(const Type& a, const Type& b);

// A value of type `actual` may stand where `expected` is wanted: same shape,
// or an integer where a real is wanted.
bool assignable(const Type& expected, const Type& actual);

// The text that identifies the shape of a type (for sort caches).
std::string shape_key(const Type& t);

// Number of values of a finite type, or nothing for an infinite or
// uninterpreted type or one with more than `limit` values.
std::optional<uint64_t> finite_size(const Type& t, uint64_t limit);

// Whether the values of this type must be kept in a range (a subrange
// somewhere among its values).
bool needs_range(const Type& t);

// Whether two functions of this domain can differ where the domain has no
// value (a subrange domain read over all integers).
bool has_subrange(const Type& t);

}  // namespace vorn::yices
