/*
 * Wraps variables, terms, conditions and statements in the nested structs of the program language,
 * so that a test can write a whole statement as one expression. A variable starts in var, gets the
 * wrapper of its sort, then a term wrapper, and for an assignment passes through term to become an
 * expression. Conditions take the other path, through lit. Builders keep no state between calls.
 * Positions and ghost code are absent unless the caller passes them, which is the form of
 * statements inside atomic blocks and ghost code.
 */
#pragma once

// Short builders of program values for the tests.

#include "program/statement.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pf {

namespace S = Statement;
namespace E = Expression;

using proc_opt = std::optional<std::string>;

// The sort builders below go through here, each passing the sort that matches its wrapper. A
// variable whose sort disagrees with its wrapper would convert to an ill-sorted formula.
inline S::stm_variable var(const std::string& id, E::sort s = E::sort::Int,
                           const proc_opt& proc = std::nullopt, E::kind k = E::kind::Normal) {
  return S::build_var(id, s, proc, k);
}

// Variables of each sort.
inline S::stm_integer ivar(const std::string& id, const proc_opt& proc = std::nullopt,
                           E::kind k = E::kind::Normal) {
  return S::stm_integer{S::VarInt{var(id, E::sort::Int, proc, k)}};
}
// A negative number stays one literal: ival(-3) holds -3 and is not an IntNeg around 3.
inline S::stm_integer ival(int n) {
  return S::stm_integer{S::IntVal{n}};
}
inline S::stm_tid tvar(const std::string& id, const proc_opt& proc = std::nullopt,
                       E::kind k = E::kind::Normal) {
  return S::stm_tid{S::VarTh{var(id, E::sort::Thid, proc, k)}};
}
inline S::stm_addr avar(const std::string& id, const proc_opt& proc = std::nullopt,
                        E::kind k = E::kind::Normal) {
  return S::stm_addr{S::VarAddr{var(id, E::sort::Addr, proc, k)}};
}
inline S::stm_cell cvar(const std::string& id, const proc_opt& proc = std::nullopt) {
  return S::stm_cell{S::VarCell{var(id, E::sort::Cell, proc)}};
}
inline S::stm_elem evar(const std::string& id, const proc_opt& proc = std::nullopt) {
  return S::stm_elem{S::VarElem{var(id, E::sort::Elem, proc)}};
}
inline S::stm_set svar(const std::string& id, const proc_opt& proc = std::nullopt) {
  return S::stm_set{S::VarSet{var(id, E::sort::Set, proc)}};
}
// For this sort and the next three no procedure or kind can be given, so the variables are global
// and Normal; other forms need var directly.
inline S::stm_setth stvar(const std::string& id) {
  return S::stm_setth{S::VarSetTh{var(id, E::sort::SetTh)}};
}
inline S::stm_setint sivar(const std::string& id) {
  return S::stm_setint{S::VarSetInt{var(id, E::sort::SetInt)}};
}
inline S::stm_path pvar(const std::string& id) {
  return S::stm_path{S::VarPath{var(id, E::sort::Path)}};
}
inline S::stm_mem mvar(const std::string& id) {
  return S::stm_mem{S::VarMem{var(id, E::sort::Mem)}};
}
// The variable says only that it is an array. The read around it decides the element sort, so the
// same array can stand in an IntArrayRd and in a SetArrayRd.
inline S::stm_arrays arr(const std::string& id, const proc_opt& proc = std::nullopt,
                         E::kind k = E::kind::Normal) {
  return S::stm_arrays{S::VarArray{var(id, E::sort::Array, proc, k)}};
}

// Terms and values.
inline S::stm_term it(const S::stm_integer& i) {
  return S::stm_term{S::IntT{i}};
}
inline S::stm_term tt(const S::stm_tid& t) {
  return S::stm_term{S::TidT{t}};
}
inline S::stm_term at(const S::stm_addr& a) {
  return S::stm_term{S::AddrT{a}};
}
inline S::stm_term ct(const S::stm_cell& c) {
  return S::stm_term{S::CellT{c}};
}
inline S::stm_term et(const S::stm_elem& e) {
  return S::stm_term{S::ElemT{e}};
}
inline S::stm_expr term(const S::stm_term& t) {
  return S::stm_expr{S::Term{t}};
}

// Conditions.
inline S::stm_boolean lit(const S::stm_literal& l) {
  return S::stm_boolean{S::Literal{l}};
}
inline S::stm_boolean less(const S::stm_integer& a, const S::stm_integer& b) {
  return lit(S::stm_literal{S::Less{a, b}});
}
inline S::stm_boolean greater(const S::stm_integer& a, const S::stm_integer& b) {
  return lit(S::stm_literal{S::Greater{a, b}});
}
inline S::stm_boolean eq(const S::stm_term& a, const S::stm_term& b) {
  return lit(S::stm_literal{S::Eq{S::stm_eq{a, b}}});
}
// A boolean variable used as a condition. As a term it would be an S::VarT instead, since booleans
// have no term wrapper of their own.
inline S::stm_boolean bvar(const std::string& id, const proc_opt& proc = std::nullopt,
                           E::kind k = E::kind::Normal) {
  return lit(S::stm_literal{S::BoolVar{var(id, E::sort::Bool, proc, k)}});
}
inline S::stm_integer add(const S::stm_integer& a, const S::stm_integer& b) {
  return S::stm_integer{S::IntAdd{a, b}};
}

// Statements.
inline S::statement seq(const std::vector<S::statement>& sts) {
  // A sequence holds boxed statements, so each one is copied into a box. An empty list is allowed
  // and gives an empty sequence, which the position queries reject.
  std::vector<Box<S::statement>> boxed(sts.begin(), sts.end());
  return S::statement{S::StSeq{boxed}};
}
inline S::ghost_code ghost(const std::vector<S::statement>& sts) {
  return seq(sts);
}
// Next and else positions are both p + 1: at_pos(5) gives 5, 6, 6. A test that must tell the two
// apart calls new_info itself.
inline S::info_opt at_pos(int p) {
  return S::new_info(p, p + 1, p + 1);
}
// The position comes before the ghost code here, while the struct stores them the other way round,
// because tests give a position more often.
inline S::statement assign(const S::stm_term& t, const S::stm_expr& v, S::info_opt i = std::nullopt,
                           S::ghost_code g = std::nullopt) {
  return S::statement{S::StAssign{t, v, std::move(g), std::move(i)}};
}
// The procedure and the kind belong to the assigned variable alone; v keeps whatever its own
// builder gave it.
inline S::statement assign_int(const std::string& x, const S::stm_integer& v,
                               S::info_opt i = std::nullopt, S::ghost_code g = std::nullopt,
                               const proc_opt& proc = std::nullopt, E::kind k = E::kind::Normal) {
  return assign(it(ivar(x, proc, k)), term(it(v)), std::move(i), std::move(g));
}
inline S::statement skip(S::info_opt i = std::nullopt, S::ghost_code g = std::nullopt) {
  return S::statement{S::StSkip{std::move(g), std::move(i)}};
}

}  // namespace pf
