/*
 * Turns names, numbers and subformulas into Expression trees by nesting constructor calls.
 * Builders of variable terms go through var for the variable itself, then wrap it in the
 * alternative that matches its sort. The connectives take finished formulas and put one node on
 * top, without simplifying. No state is kept between calls.
 */
#pragma once

// Short builders of general formulas for the tests of the verification
// layer.

#include "formula/expression.hpp"

#include <optional>
#include <string>

namespace general_builders {

namespace E = Expression;

// By default the variable is unprimed, of normal kind, with no thread or procedure. The argument
// order differs from build_var, which takes primed before th and proc.
inline E::variable var(const std::string& id, E::sort s, std::optional<E::tid> th = {},
                       std::optional<std::string> proc = {}, bool primed = false,
                       E::kind k = E::kind::Normal) {
  return E::build_var(id, s, primed, th, proc, k);
}
inline E::tid th(const std::string& n) {
  return E::tid{E::VarTh{var(n, E::sort::Thid)}};
}
inline E::addr ad(const std::string& n) {
  return E::addr{E::VarAddr{var(n, E::sort::Addr)}};
}
inline E::cell ce(const std::string& n) {
  return E::cell{E::VarCell{var(n, E::sort::Cell)}};
}
inline E::elem el(const std::string& n) {
  return E::elem{E::VarElem{var(n, E::sort::Elem)}};
}
// The empty braces leave thread and procedure unset, only to reach the primed argument.
inline E::mem me(const std::string& n, bool primed = false) {
  return E::mem{E::VarMem{var(n, E::sort::Mem, {}, {}, primed)}};
}
inline E::path pa(const std::string& n) {
  return E::path{E::VarPath{var(n, E::sort::Path)}};
}
inline E::set se(const std::string& n) {
  return E::set{E::VarSet{var(n, E::sort::Set)}};
}
inline E::setth st(const std::string& n) {
  return E::setth{E::VarSetTh{var(n, E::sort::SetTh)}};
}
inline E::integer in(const std::string& n) {
  return E::integer{E::VarInt{var(n, E::sort::Int)}};
}
inline E::integer iv(int n) {
  return E::integer{E::IntVal{n}};
}
// The caller chooses the sort here, and own fills var's thread argument.
inline E::arrays arr(const std::string& n, E::sort s, std::optional<E::tid> own = {}) {
  return E::arrays{E::VarArray{var(n, s, own)}};
}

inline E::formula lit(const E::atom& a) {
  return E::atom_form(a);
}
inline E::formula neg(const E::formula& f) {
  return E::formula{E::Not{f}};
}
// The trailing underscore is needed because "and" is an operator token in C++, as is "or".
inline E::formula and_(const E::formula& a, const E::formula& b) {
  return E::formula{E::And{a, b}};
}
inline E::formula or_(const E::formula& a, const E::formula& b) {
  return E::formula{E::Or{a, b}};
}
inline E::formula imp(const E::formula& a, const E::formula& b) {
  return E::formula{E::Implies{a, b}};
}
inline E::formula iff(const E::formula& a, const E::formula& b) {
  return E::formula{E::Iff{a, b}};
}
// The thread is given by name and becomes a variable: pc(1, "k") yields pc_form(1, th("k"),
// false).
inline E::formula pc(int pos, const std::string& t, bool primed = false) {
  return E::pc_form(pos, th(t), primed);
}
inline E::formula tt() {
  return E::formula{E::True{}};
}
inline E::formula ff() {
  return E::formula{E::False{}};
}

}  // namespace general_builders
