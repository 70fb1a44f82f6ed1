/*
 * Wraps the constructors of the expression types in short functions that nest as the types do:
 * variables become integers, integers become atoms, and atoms become literals and then formulas.
 * Nothing is simplified or checked on the way, so a test gets exactly the tree it spells out and
 * can compare it with a result.
 */
#pragma once

// Small builders of integer formulas for the solver tests.

#include "formula/expression.hpp"
#include "theories/num_expression.hpp"

#include <optional>
#include <string>

namespace num_fixtures {

namespace E = Expression;
namespace N = NumExpression;

inline E::tid th(const std::string& name) {
  return E::build_var_tid(name);
}

// The procedure comes before the thread here, but build_var takes them the other way round. The
// defaults give an unprimed Int variable without procedure or thread.
inline N::int_variable iv(const std::string& id, std::optional<std::string> proc = {},
                          std::optional<E::tid> t = {}, bool primed = false,
                          N::int_sort s = N::int_sort::Int) {
  return N::build_var(id, s, primed, t, proc);
}

inline N::int_integer num(int n) {
  return {N::IntVal{n}};
}
inline N::int_integer var(const N::int_variable& v) {
  return {N::VarInt{v}};
}
inline N::int_integer var(const std::string& id) {
  return var(iv(id));
}
inline N::int_integer add(N::int_integer a, N::int_integer b) {
  return {N::IntAdd{a, b}};
}
inline N::int_integer neg(N::int_integer a) {
  return {N::IntNeg{a}};
}
inline N::int_set setvar(const std::string& id) {
  // The variable must carry the sort SetInt, since iv would otherwise make it an Int.
  return {N::VarSetInt{iv(id, {}, {}, false, N::int_sort::SetInt)}};
}

inline N::int_atom less(N::int_integer a, N::int_integer b) {
  return {N::Less{a, b}};
}
inline N::int_atom greater(N::int_integer a, N::int_integer b) {
  return {N::Greater{a, b}};
}
inline N::int_atom less_eq(N::int_integer a, N::int_integer b) {
  return {N::LessEq{a, b}};
}
inline N::int_atom eq(N::int_integer a, N::int_integer b) {
  // Eq holds terms rather than integers, so both sides are wrapped first; the order atoms take
  // integers directly.
  return {N::Eq{N::int_term{N::IntT{a}}, N::int_term{N::IntT{b}}}};
}

inline N::int_literal pos(N::int_atom a) {
  return {N::Atom{a}};
}
inline N::int_formula lit(N::int_atom a) {
  return {N::Literal{pos(a)}};
}
inline N::int_formula f_true() {
  return {N::True{}};
}
inline N::int_formula f_false() {
  return {N::False{}};
}
inline N::int_formula f_and(N::int_formula a, N::int_formula b) {
  return {N::And{a, b}};
}
inline N::int_formula f_or(N::int_formula a, N::int_formula b) {
  return {N::Or{a, b}};
}
inline N::int_formula f_not(N::int_formula a) {
  return {N::Not{a}};
}

}  // namespace num_fixtures
