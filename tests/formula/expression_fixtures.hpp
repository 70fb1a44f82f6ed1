#pragma once

// Short builders of formula-language values for the tests.

#include "formula/expression.hpp"

#include <optional>
#include <string>

namespace fx {

namespace E = Expression;

inline E::variable var(const std::string& id, E::sort s = E::sort::Int, bool primed = false,
                       const std::optional<E::tid>& th = std::nullopt,
                       const std::optional<std::string>& proc = std::nullopt,
                       E::kind k = E::kind::Normal) {
  return E::build_var(id, s, primed, th, proc, k);
}

// Thread identifiers.
inline E::tid th(const std::string& name) {
  return E::build_var_tid(name);
}
inline E::tid num(int i) {
  return E::build_num_tid(i);
}
inline E::tid nothid() {
  return E::tid{E::NoThid{}};
}

// Integers.
inline E::integer ival(int n) {
  return E::integer{E::IntVal{n}};
}
inline E::integer ivar(const std::string& name, const std::optional<E::tid>& t = std::nullopt,
                       bool primed = false) {
  return E::integer{E::VarInt{var(name, E::sort::Int, primed, t)}};
}

// Variables of the other sorts.
inline E::arrays avar(const std::string& name, bool primed = false) {
  return E::arrays{E::VarArray{var(name, E::sort::Int, primed)}};
}
inline E::cell cvar(const std::string& name) {
  return E::cell{E::VarCell{var(name, E::sort::Cell)}};
}
inline E::addr advar(const std::string& name) {
  return E::addr{E::VarAddr{var(name, E::sort::Addr)}};
}
inline E::elem evar(const std::string& name) {
  return E::elem{E::VarElem{var(name, E::sort::Elem)}};
}
inline E::set svar(const std::string& name) {
  return E::set{E::VarSet{var(name, E::sort::Set)}};
}
inline E::setth stvar(const std::string& name) {
  return E::setth{E::VarSetTh{var(name, E::sort::SetTh)}};
}
inline E::setint sivar(const std::string& name) {
  return E::setint{E::VarSetInt{var(name, E::sort::SetInt)}};
}
inline E::setelem sevar(const std::string& name) {
  return E::setelem{E::VarSetElem{var(name, E::sort::SetElem)}};
}
inline E::path pvar(const std::string& name) {
  return E::path{E::VarPath{var(name, E::sort::Path)}};
}
inline E::mem mvar(const std::string& name) {
  return E::mem{E::VarMem{var(name, E::sort::Mem)}};
}

// Terms.
inline E::term it(const E::integer& i) {
  return E::term{E::IntT{i}};
}
inline E::term tt(const E::tid& t) {
  return E::term{E::TidT{t}};
}
inline E::term ct(const E::cell& c) {
  return E::term{E::CellT{c}};
}
inline E::term at(const E::addr& a) {
  return E::term{E::AddrT{a}};
}
inline E::term et(const E::elem& e) {
  return E::term{E::ElemT{e}};
}

// Formulas.
inline E::formula lit(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::Atom{a}}}};
}
inline E::formula neg(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::NegAtom{a}}}};
}
inline E::atom less(const E::integer& x, const E::integer& y) {
  return E::atom{E::Less{x, y}};
}
inline E::atom eq(const E::term& x, const E::term& y) {
  return E::atom{E::Eq{E::eq{x, y}}};
}
inline E::formula conj(const E::formula& f, const E::formula& g) {
  return E::formula{E::And{f, g}};
}

}  // namespace fx
