/*
 * Builds immutable type descriptions and answers questions about them by recursion over their
 * kind. Types refer to their parts through shared pointers, so one node can serve inside many
 * larger types. The equality test and the shape key draw the same lines: both treat int and
 * subranges as one, tell scalar and uninterpreted types apart by id, and ignore defined names. A
 * change to one of them needs the same change in the other, or types that compare equal would get
 * different keys.
 */
#include "yices/types.hpp"

namespace vorn::yices {

namespace {
TypeP basic(Type::Kind k, const char* name) {
  Type t;
  t.kind = k;
  t.name = name;
  return std::make_shared<const Type>(std::move(t));
}
}  // namespace

TypeP bool_type() {
  // Built once on first use; later calls share this node, so the pointer test in same_shape
  // settles such pairs at once.
  static const TypeP t = basic(Type::Kind::Bool, "bool");
  return t;
}
TypeP int_type() {
  static const TypeP t = basic(Type::Kind::Int, "int");
  return t;
}
TypeP real_type() {
  static const TypeP t = basic(Type::Kind::Real, "real");
  return t;
}
TypeP make_type(Type t) {
  return std::make_shared<const Type>(std::move(t));
}

std::string type_to_str(const Type& t) {
  // A defined name wins at every level, so a named type nested in an unnamed record or function
  // prints as its name.
  if (!t.name.empty()) return t.name;
  switch (t.kind) {
    case Type::Kind::Bool:
      return "bool";
    case Type::Kind::Int:
      return "int";
    case Type::Kind::Real:
      return "real";
    case Type::Kind::Subrange:
      return "(subrange " + std::to_string(t.lo) + " " + std::to_string(t.hi) + ")";
    case Type::Kind::Scalar: {
      std::string s = "(scalar";
      for (const auto& e : t.elems) s += " " + e;
      return s + ")";
    }
    case Type::Kind::Uninterpreted:
      return "uninterpreted type";
    case Type::Kind::Fun: {
      std::string s = "(->";
      for (const auto& d : t.doms) s += " " + type_to_str(*d);
      return s + " " + type_to_str(*t.range) + ")";
    }
    case Type::Kind::Record: {
      std::string s = "(record";
      for (const auto& [n, ft] : t.fields) s += " " + n + "::" + type_to_str(*ft);
      return s + ")";
    }
  }
  return "?";
}

bool same_shape(const Type& a, const Type& b) {
  if (&a == &b) return true;
  // Must come before the kind test, which would reject an int against a subrange.
  if (a.is_intlike() && b.is_intlike()) return true;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Type::Kind::Bool:
    case Type::Kind::Real:
      return true;
    case Type::Kind::Int:
    case Type::Kind::Subrange:
      return true;
    case Type::Kind::Scalar:
    case Type::Kind::Uninterpreted:
      return a.id == b.id;
    case Type::Kind::Fun:
      // Currying counts: (-> int int bool) has two domains and (-> int (-> int bool)) has one, so
      // they differ.
      if (a.doms.size() != b.doms.size() || !same_shape(*a.range, *b.range)) return false;
      for (size_t i = 0; i < a.doms.size(); ++i) {
        if (!same_shape(*a.doms[i], *b.doms[i])) return false;
      }
      return true;
    case Type::Kind::Record:
      if (a.fields.size() != b.fields.size()) return false;
      for (size_t i = 0; i < a.fields.size(); ++i) {
        // Fields are compared by position, so the same fields in another order make a different
        // shape.
        if (a.fields[i].first != b.fields[i].first ||
            !same_shape(*a.fields[i].second, *b.fields[i].second)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

bool assignable(const Type& expected, const Type& actual) {
  // The widening is one-way and applies only at the top: a function returning int does not fit
  // where one returning real is wanted.
  return same_shape(expected, actual) || (expected.kind == Type::Kind::Real && actual.is_intlike());
}

std::string shape_key(const Type& t) {
  switch (t.kind) {
    case Type::Kind::Bool:
      return "b";
    case Type::Kind::Int:
    case Type::Kind::Subrange:
      return "i";
    case Type::Kind::Real:
      return "r";
    case Type::Kind::Scalar:
      return "s" + std::to_string(t.id);
    case Type::Kind::Uninterpreted:
      return "u" + std::to_string(t.id);
    // For example, (-> (subrange 0 3) bool) gives "(f i b)", the same key as (-> int bool).
    case Type::Kind::Fun: {
      std::string s = "(f";
      for (const auto& d : t.doms) s += " " + shape_key(*d);
      return s + " " + shape_key(*t.range) + ")";
    }
    case Type::Kind::Record: {
      std::string s = "(c";
      for (const auto& [n, ft] : t.fields) s += " " + n + ":" + shape_key(*ft);
      return s + ")";
    }
  }
  return "?";
}

std::optional<uint64_t> finite_size(const Type& t, uint64_t limit) {
  switch (t.kind) {
    case Type::Kind::Bool:
      return 2 <= limit ? std::optional<uint64_t>(2) : std::nullopt;
    case Type::Kind::Subrange: {
      if (t.hi < t.lo) return 0;
      // Subtracting as unsigned avoids signed overflow: -2 to 3 wraps round to 5, plus 1 gives 6.
      uint64_t n = static_cast<uint64_t>(t.hi) - static_cast<uint64_t>(t.lo) + 1;
      if (n == 0 || n > limit) return std::nullopt;  // n == 0: the whole 64-bit range
      return n;
    }
    case Type::Kind::Scalar:
      if (t.elems.size() > limit) return std::nullopt;
      return t.elems.size();
    case Type::Kind::Record: {
      uint64_t n = 1;
      for (const auto& f : t.fields) {
        auto k = finite_size(*f.second, limit);
        if (!k) return std::nullopt;
        // An empty field empties the record, and leaving here also keeps the next line from
        // dividing by zero.
        if (*k == 0) return 0;
        // Tests the product before forming it, so it cannot overflow: with limit 4096, n 100 and a
        // field of 50 values, 100 > 81 gives nothing.
        if (n > limit / *k) return std::nullopt;
        n *= *k;
      }
      return n;
    }
    default:
      return std::nullopt;
  }
}

bool needs_range(const Type& t) {
  switch (t.kind) {
    case Type::Kind::Subrange:
      return true;
    case Type::Kind::Fun:
      // Only the result counts, since arguments are not values the function yields; curried levels
      // are followed through their ranges.
      return needs_range(*t.range);
    case Type::Kind::Record:
      for (const auto& f : t.fields) {
        if (needs_range(*f.second)) return true;
      }
      return false;
    default:
      return false;
  }
}

bool has_subrange(const Type& t) {
  switch (t.kind) {
    case Type::Kind::Subrange:
      return true;
    case Type::Kind::Record:
      for (const auto& f : t.fields) {
        if (has_subrange(*f.second)) return true;
      }
      return false;
    // Function types end here too, whatever their domains or range hold, unlike in needs_range.
    default:
      return false;
  }
}

}  // namespace vorn::yices
