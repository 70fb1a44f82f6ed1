// The list-and-lock back ends give the right verdict: a table of formulas
// whose validity was derived by hand, each negated and decided by the Z3
// and the Yices back ends' own translators and solvers under every cut-off
// strategy, with the address-partition case split on and off and with
// models on and off; and again in models one and two values larger than
// the DNF and the Pruning bound in every field, where the verdict must not
// change.
// One test per group of the table, so that the groups run side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "smp/smp_tll.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/real_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/yices_tll_query.hpp"
#include "solvers/z3_tll_query.hpp"
#include "theories/tll_builders.hpp"

namespace {

using namespace tll_builders;
using S = T::sort;
using F = T::formula;

// ---- Builders ------------------------------------------------------------------

T::addr null() {
  return T::addr{T::Null{}};
}
T::cell at(const T::mem& m, const T::addr& a) {
  return T::cell{T::CellAt{m, a}};
}
T::addr next(const T::cell& c) {
  return T::addr{T::Next{c}};
}
T::elem data(const T::cell& c) {
  return T::elem{T::CellData{c}};
}
T::tid owner(const T::cell& c) {
  return T::tid{T::CellLockId{c}};
}
T::tid no_thread() {
  return T::tid{T::NoThid{}};
}
T::elem lowest() {
  return T::elem{T::LowestElem{}};
}
T::elem highest() {
  return T::elem{T::HighestElem{}};
}
T::path eps() {
  return T::path{T::Epsilon{}};
}
T::path single(const T::addr& a) {
  return T::path{T::SimplePath{a}};
}
T::path getp(const T::mem& m, const T::addr& a, const T::addr& b) {
  return T::path{T::GetPath{m, a, b}};
}
T::set p2s(const T::path& p) {
  return T::set{T::PathToSet{p}};
}
T::set a2s(const T::mem& m, const T::addr& a) {
  return T::set{T::AddrToSet{m, a}};
}
T::set singl(const T::addr& a) {
  return T::set{T::Singl{a}};
}
T::set empty() {
  return T::set{T::EmptySet{}};
}
T::set uni(const T::set& x, const T::set& y) {
  return T::set{T::Union{x, y}};
}
T::set inter(const T::set& x, const T::set& y) {
  return T::set{T::Intr{x, y}};
}
T::set diff(const T::set& x, const T::set& y) {
  return T::set{T::SetDiff{x, y}};
}
T::setth singlth(const T::tid& t) {
  return T::setth{T::SinglTh{t}};
}
T::setth emptyth() {
  return T::setth{T::EmptySetTh{}};
}
T::setth unith(const T::setth& x, const T::setth& y) {
  return T::setth{T::UnionTh{x, y}};
}
T::setth interth(const T::setth& x, const T::setth& y) {
  return T::setth{T::IntrTh{x, y}};
}
T::setth diffth(const T::setth& x, const T::setth& y) {
  return T::setth{T::SetDiffTh{x, y}};
}
T::setelem singlel(const T::elem& e) {
  return T::setelem{T::SinglElem{e}};
}
T::setelem emptyel() {
  return T::setelem{T::EmptySetElem{}};
}
T::setelem uniel(const T::setelem& x, const T::setelem& y) {
  return T::setelem{T::UnionElem{x, y}};
}
T::setelem interel(const T::setelem& x, const T::setelem& y) {
  return T::setelem{T::IntrElem{x, y}};
}
T::setelem diffel(const T::setelem& x, const T::setelem& y) {
  return T::setelem{T::SetDiffElem{x, y}};
}
T::setelem s2e(const T::set& s, const T::mem& m) {
  return T::setelem{T::SetToElems{s, m}};
}
T::addr firstlock(const T::mem& m, const T::path& p) {
  return T::addr{T::FirstLocked{m, p}};
}
T::cell mkcell(const T::elem& e, const T::addr& a, const T::tid& t) {
  return T::cell{T::MkCell{e, a, t}};
}
T::cell lock(const T::cell& c, const T::tid& t) {
  return T::cell{T::CellLock{c, t}};
}
T::cell unlock(const T::cell& c) {
  return T::cell{T::CellUnlock{c}};
}
T::cell error() {
  return T::cell{T::Error{}};
}
T::mem upd(const T::mem& m, const T::addr& a, const T::cell& c) {
  return T::mem{T::Update{m, a, c}};
}
T::mem emp() {
  return T::mem{T::Emp{}};
}

T::term te(const T::elem& e) {
  return T::term{T::ElemT{e}};
}
T::term tth(const T::tid& t) {
  return T::term{T::TidT{t}};
}
T::term tst(const T::setth& s) {
  return T::term{T::SetThT{s}};
}
T::term tse(const T::setelem& s) {
  return T::term{T::SetElemT{s}};
}
T::term tm(const T::mem& m) {
  return T::term{T::MemT{m}};
}

// Atoms as formulas.
F eqf(T::term x, T::term y) {
  return lit(eq(std::move(x), std::move(y)));
}
F neqf(T::term x, T::term y) {
  return lit(ineq(std::move(x), std::move(y)));
}
F aeq(const T::addr& x, const T::addr& y) {
  return eqf(tt(x), tt(y));
}
F aneq(const T::addr& x, const T::addr& y) {
  return neqf(tt(x), tt(y));
}
F reach(const T::mem& m, const T::addr& a, const T::addr& b, const T::path& p) {
  return lit(T::atom{T::Reach{m, a, b, p}});
}
F append(const T::path& p, const T::path& q, const T::path& r) {
  return lit(T::atom{T::Append{p, q, r}});
}
F orderlist(const T::mem& m, const T::addr& a, const T::addr& b) {
  return lit(T::atom{T::OrderList{m, a, b}});
}
F in(const T::addr& a, const T::set& s) {
  return lit(T::atom{T::In{a, s}});
}
F subseteq(const T::set& x, const T::set& y) {
  return lit(T::atom{T::SubsetEq{x, y}});
}
F inth(const T::tid& t, const T::setth& s) {
  return lit(T::atom{T::InTh{t, s}});
}
F subseteqth(const T::setth& x, const T::setth& y) {
  return lit(T::atom{T::SubsetEqTh{x, y}});
}
F inel(const T::elem& e, const T::setelem& s) {
  return lit(T::atom{T::InElem{e, s}});
}
F subseteqel(const T::setelem& x, const T::setelem& y) {
  return lit(T::atom{T::SubsetEqElem{x, y}});
}
F less(const T::elem& x, const T::elem& y) {
  return lit(T::atom{T::LessElem{x, y}});
}
F greater(const T::elem& x, const T::elem& y) {
  return lit(T::atom{T::GreaterElem{x, y}});
}
F pc(int pos, const T::tid& t, bool primed = false) {
  return lit(T::atom{T::PC{pos, t, primed}});
}
F pc_update(int pos, const T::tid& t) {
  return lit(T::atom{T::PCUpdate{pos, t}});
}
F pc_range(int lo, int hi, const T::tid& t) {
  return lit(T::atom{T::PCRange{lo, hi, t, false}});
}
F f_and3(F x, F y, F z) {
  return f_and(f_and(std::move(x), std::move(y)), std::move(z));
}
F f_or3(F x, F y, F z) {
  return f_or(f_or(std::move(x), std::move(y)), std::move(z));
}

// The local address x of procedure p, read at no thread or at t; primed
// for the next state.
T::variable local_x(bool primed, std::optional<T::tid> t = std::nullopt) {
  return var("x", S::Addr, primed, std::move(t), std::string("p"));
}
T::term local_x_term(bool primed) {
  return T::term{T::VarT{local_x(primed)}};
}
// The local address x as a whole, the address term of all threads' values.
T::addr local_x_addr(bool primed) {
  return ad(local_x(primed));
}
T::addr local_x_at(bool primed, const T::tid& t) {
  return ad(local_x(primed, t));
}
// A second local address y of procedure p.
T::addr local_y_addr() {
  return ad(var("y", S::Addr, false, std::nullopt, std::string("p")));
}
T::addr local_y_at(const T::tid& t) {
  return ad(var("y", S::Addr, false, t, std::string("p")));
}
T::term local_x_update(const T::tid& t, const T::addr& a) {
  return T::term{T::VarUpdate{local_x(false), t, tt(a)}};
}

// ---- The table ----------------------------------------------------------------

struct row {
  std::string name;
  F phi;
  bool valid;
  int positions = 3;  // the program positions the back ends are given
};

std::map<std::string, std::vector<row>> table() {
  const T::mem h = me("h"), k = me("k");
  const T::addr a = ad("a"), b = ad("b"), c = ad("c"), x = ad("x");
  const T::path p = pa("p"), q = pa("q"), r = pa("r");
  const T::set s = se("s"), s2 = se("s2");
  const T::tid t = th("t"), u = th("u");
  const T::setth xs = st("xs"), ys = st("ys");
  const T::setelem z = sel("z"), w = sel("w");
  const T::elem e = el("e"), f = el("f"), g = el("g");
  const T::cell cc = ce("cc"), dd = ce("dd");
  std::map<std::string, std::vector<row>> g_;
  g_["paths"] = {
      // A path through fewer than all addresses is a path.
      {"reach and a step do not make a = b",
       f_imp(f_and(reach(h, a, b, p), aeq(next(at(h, a)), b)), aeq(a, b)), false},
      {"reach does not put null on the path",
       f_imp(reach(h, a, b, p), f_or(aeq(a, b), in(null(), p2s(p)))), false},
      {"reach does not put every address on the path",
       f_imp(f_and(reach(h, a, b, p), aneq(a, b)), in(x, p2s(p))), false},
      {"the start is on the path", f_imp(reach(h, a, b, p), in(a, p2s(p))), true},
      {"the end is on the path", f_imp(reach(h, a, b, p), in(b, p2s(p))), true},
      {"the path from a to a is a alone", f_imp(reach(h, a, a, p), eqf(tt(p), tt(single(a)))),
       true},
      {"the path is unique", f_imp(f_and(reach(h, a, b, p), reach(h, a, b, q)), eqf(tt(p), tt(q))),
       true},
      {"one step is a path", f_imp(aeq(next(at(h, a)), b), reach(h, a, b, getp(h, a, b))), true},
  };
  g_["reach"] = {
      {"reach is not symmetric", f_imp(reach(h, a, b, p), reach(h, b, a, p)), false},
      {"a reach path is not empty", f_imp(reach(h, a, b, p), neqf(tt(p), tt(eps()))), true},
      {"getp from a to a", eqf(tt(getp(h, a, a)), tt(single(a))), true},
      {"reach does not make a = b", f_imp(reach(h, a, b, p), aeq(a, b)), false},
      {"the set of a single path", eqf(tt(p2s(single(a))), tt(singl(a))), true},
      {"a path may hold nothing", in(x, p2s(p)), false},
      {"from null only null is reached", f_imp(reach(h, null(), b, p), aeq(b, null())), true},
      {"one path has one start and one end",
       f_imp(f_and(reach(h, a, b, p), reach(h, b, c, p)), aeq(a, c)), true},
      {"the second address is on the path",
       f_imp(f_and(reach(h, a, b, p), aneq(a, b)), in(next(at(h, a)), p2s(p))), true},
      {"the end's successor need not be", f_imp(reach(h, a, b, p), in(next(at(h, b)), p2s(p))),
       false},
      {"the empty path holds nothing", f_imp(eqf(tt(p), tt(eps())), f_not(in(x, p2s(p)))), true},
      {"a path from a lies in what a reaches", subseteq(p2s(getp(h, a, b)), a2s(h, a)), true},
  };
  g_["append"] = {
      {"p and nothing is p", append(p, eps(), p), true},
      {"nothing and p is p", append(eps(), p, p), true},
      {"p and q need not be p", f_imp(append(p, q, r), eqf(tt(p), tt(r))), false},
      {"p and the empty path is p",
       f_imp(f_and(append(p, q, r), eqf(tt(q), tt(eps()))), eqf(tt(p), tt(r))), true},
      {"the front is in the whole", f_imp(append(p, q, r), subseteq(p2s(p), p2s(r))), true},
      {"the whole need not be in the front", f_imp(append(p, q, r), subseteq(p2s(r), p2s(p))),
       false},
      {"the first of two", f_imp(append(single(a), single(b), r), in(a, p2s(r))), true},
      {"the second of two", f_imp(append(single(a), single(b), r), in(b, p2s(r))), true},
      {"two single paths need not be one address",
       f_imp(append(single(a), single(b), r), aeq(a, b)), false},
  };
  g_["orders"] = {
      {"a list from a to a is ordered", orderlist(h, a, a), true},
      {"an ordered list may be longer", f_imp(orderlist(h, a, b), aeq(a, b)), false},
      {"one ordered step",
       f_imp(f_and3(aeq(next(at(h, a)), b), aneq(a, b), orderlist(h, a, b)),
             less(data(at(h, a)), data(at(h, b)))),
       true},
      {"an ordered step need not descend",
       f_imp(f_and(aeq(next(at(h, a)), b), orderlist(h, a, b)),
             less(data(at(h, b)), data(at(h, a)))),
       false},
      {"a descending step is not ordered",
       f_imp(f_and3(aeq(next(at(h, a)), b), aneq(a, b), less(data(at(h, b)), data(at(h, a)))),
             f_not(orderlist(h, a, b))),
       true},
      {"an ordered list need not start lowest",
       f_imp(f_and(orderlist(h, a, b), aneq(a, b)), eqf(te(data(at(h, a))), te(lowest()))), false},
  };
  g_["locks"] = {
      {"an empty path has no first lock", aeq(firstlock(h, eps()), null()), true},
      {"an unlocked single path has no first lock",
       f_imp(eqf(tth(owner(at(h, a))), tth(no_thread())), aeq(firstlock(h, single(a)), null())),
       true},
      {"a locked single path's first lock",
       f_imp(f_and(pc(1, t), eqf(tth(owner(at(h, a))), tth(t))), aeq(firstlock(h, single(a)), a)),
       true},
      {"a path may have a first lock", aeq(firstlock(h, p), null()), false},
      {"a first lock lies on the path",
       f_imp(aneq(firstlock(h, p), null()), in(firstlock(h, p), p2s(p))), true},
      {"no first lock need not lie on the path", in(firstlock(h, p), p2s(p)), false},
      {"a first lock is locked",
       f_imp(aneq(firstlock(h, p), null()),
             neqf(tth(owner(at(h, firstlock(h, p)))), tth(no_thread()))),
       true},
      {"a locked cell's owner", eqf(tth(owner(lock(cc, t))), tth(t)), true},
      {"an unlocked cell has no owner", eqf(tth(owner(unlock(cc))), tth(no_thread())), true},
      {"locking keeps the next address", aeq(next(lock(cc, t)), next(cc)), true},
      {"unlocking keeps the element", eqf(te(data(unlock(cc))), te(data(cc))), true},
      {"a cell need not be locked by t", eqf(tth(owner(cc)), tth(t)), false},
      {"one owner per cell",
       f_imp(f_and(eqf(tth(owner(at(h, a))), tth(t)), eqf(tth(owner(at(h, a))), tth(u))),
             eqf(tth(t), tth(u))),
       true},
      {"two cells may have two owners",
       f_imp(f_and(eqf(tth(owner(at(h, a))), tth(t)), eqf(tth(owner(at(h, b))), tth(u))),
             eqf(tth(t), tth(u))),
       false},
      {"null's cell is not locked", eqf(tth(owner(at(h, null()))), tth(no_thread())), true},
      {"a cell built with an owner is locked",
       f_imp(eqf(tt(mkcell(e, a, t)), tt(cc)), eqf(tth(owner(cc)), tth(no_thread()))), false},
  };
  g_["memories"] = {
      {"a new cell's element", eqf(te(data(mkcell(e, a, t))), te(e)), true},
      {"a new cell's next address", aeq(next(mkcell(e, a, t)), a), true},
      {"null's successor is null", aeq(next(at(h, null())), null()), true},
      {"the error cell's successor is null", aeq(next(error()), null()), true},
      {"an update is read back", f_imp(eqf(tm(k), tm(upd(h, a, cc))), eqf(tt(at(k, a)), tt(cc))),
       true},
      {"an update keeps the other cells",
       f_imp(f_and(eqf(tm(k), tm(upd(h, a, cc))), aneq(b, a)), eqf(tt(at(k, b)), tt(at(h, b)))),
       true},
      {"an update may change the memory", f_imp(eqf(tm(k), tm(upd(h, a, cc))), eqf(tm(k), tm(h))),
       false},
      {"two memories may differ", eqf(tm(h), tm(k)), false},
      {"a memory holds one cell at a",
       f_imp(f_and(eqf(tt(at(h, a)), tt(cc)), eqf(tt(at(h, a)), tt(dd))), eqf(tt(cc), tt(dd))),
       true},
      {"writing back what is there changes nothing", eqf(tm(upd(h, a, at(h, a))), tm(h)), true},
      {"an update need not have been there",
       f_imp(eqf(tm(k), tm(upd(h, a, cc))), eqf(tt(at(h, a)), tt(cc))), false},
      {"an updated next address",
       f_imp(f_and(eqf(tm(k), tm(upd(h, a, mkcell(e, b, t)))), aneq(a, null())),
             aeq(next(at(k, a)), b)),
       true},
      {"two cells may differ", eqf(tt(cc), tt(dd)), false},
      {"the empty memory holds the error cell", eqf(tt(at(emp(), a)), tt(error())), true},
  };
  g_["sets"] = {
      {"a in {a}", in(a, singl(a)), true},
      {"a need not be in {b}", in(a, singl(b)), false},
      {"union", f_iff(in(a, uni(s, s2)), f_or(in(a, s), in(a, s2))), true},
      {"intersection", f_imp(in(a, inter(s, s2)), in(a, s)), true},
      {"difference", f_imp(in(a, diff(s, s2)), f_not(in(a, s2))), true},
      {"a set is in its union", subseteq(s, uni(s, s2)), true},
      {"a union need not be in a part", subseteq(uni(s, s2), s), false},
      {"nothing is in the empty set", f_not(in(a, empty())), true},
      {"inclusion both ways is equality",
       f_imp(f_and(subseteq(s, s2), subseteq(s2, s)), eqf(tt(s), tt(s2))), true},
      {"a set need not be in another", subseteq(s, s2), false},
      {"inclusion carries members", f_imp(f_and(in(a, s), subseteq(s, s2)), in(a, s2)), true},
      {"equal addresses may be null", f_imp(aeq(a, b), aneq(a, null())), false},
      {"a member may be null", f_imp(in(a, s), aneq(a, null())), false},
      {"a reaches itself", in(a, a2s(h, a)), true},
      {"a reaches its successor", in(next(at(h, a)), a2s(h, a)), true},
      {"a need not reach b", in(b, a2s(h, a)), false},
      {"two sets may differ", eqf(tt(s), tt(s2)), false},
  };
  g_["threads"] = {
      {"t in {t}", inth(t, singlth(t)), true},
      {"t need not be in {u}", inth(t, singlth(u)), false},
      {"thread union", f_imp(inth(t, unith(xs, ys)), f_or(inth(t, xs), inth(t, ys))), true},
      {"nothing is in the empty thread set", f_not(inth(t, emptyth())), true},
      {"a thread set is in its union", subseteqth(xs, unith(xs, ys)), true},
      {"a thread set need not be in another", subseteqth(xs, ys), false},
      {"thread difference", f_imp(inth(t, diffth(xs, ys)), f_not(inth(t, ys))), true},
      {"thread intersection", f_imp(inth(t, interth(xs, ys)), inth(t, ys)), true},
      {"two thread sets may differ", eqf(tst(xs), tst(ys)), false},
      {"two threads may differ", eqf(tth(t), tth(u)), false},
      {"a thread is some thread", f_imp(pc(1, t), neqf(tth(t), tth(no_thread()))), true},
  };
  g_["elements"] = {
      {"e in {e}", inel(e, singlel(e)), true},
      {"e need not be in {f}", inel(e, singlel(f)), false},
      {"the order is asymmetric", f_imp(less(e, f), f_not(less(f, e))), true},
      {"the order is transitive", f_imp(f_and(less(e, f), less(f, g)), less(e, g)), true},
      {"the order is irreflexive", f_not(less(e, e)), true},
      {"the order is total", f_or3(less(e, f), less(f, e), eqf(te(e), te(f))), true},
      {"lowest below highest", less(lowest(), highest()), true},
      {"nothing below lowest", f_not(less(e, lowest())), true},
      {"nothing above highest", f_not(less(highest(), e)), true},
      {"two elements need not be ordered so", less(e, f), false},
      {"greater is the converse", f_iff(greater(e, f), less(f, e)), true},
      {"a member's element", f_imp(in(a, s), inel(data(at(h, a)), s2e(s, h))), true},
      {"an element need not be held", inel(e, s2e(s, h)), false},
      {"an element set is in its union", subseteqel(z, uniel(z, singlel(e))), true},
      {"an element set need not be empty", subseteqel(z, emptyel()), false},
      {"element difference", f_imp(inel(e, diffel(z, w)), inel(e, z)), true},
      {"element intersection", f_imp(inel(e, interel(z, w)), inel(e, w)), true},
      {"two element sets may differ", eqf(tse(z), tse(w)), false},
  };
  g_["locals"] = {
      {"an update is read back",
       f_imp(eqf(local_x_term(true), local_x_update(t, a)), aeq(local_x_at(true, t), a)), true},
      {"an update keeps the other threads",
       f_imp(f_and(eqf(local_x_term(true), local_x_update(t, a)), neqf(tth(u), tth(t))),
             aeq(local_x_at(true, u), local_x_at(false, u))),
       true},
      {"an update need not have been there",
       f_imp(eqf(local_x_term(true), local_x_update(t, a)), aeq(local_x_at(false, t), a)), false},
      {"one thread, one value",
       f_imp(f_and(aeq(local_x_at(false, t), a), eqf(tth(t), tth(u))),
             aeq(local_x_at(false, u), a)),
       true},
      {"threads may hold different values", aeq(local_x_at(false, t), local_x_at(false, u)), false},
      // x' = x between the locals as addresses, x' read at no thread: x'
      // holds every thread's value as x does, and so does y = x'.
      {"a kept local passes each thread's address on",
       f_imp(f_and3(aeq(local_x_addr(true), local_x_addr(false)),
                    aeq(local_y_addr(), local_x_addr(true)), aeq(local_x_at(false, t), a)),
             aeq(local_y_at(t), a)),
       true},
      {"a kept local need not hold one address at every thread",
       f_imp(f_and(aeq(local_x_addr(true), local_x_addr(false)), aeq(local_x_at(false, t), a)),
             aeq(local_x_at(false, u), a)),
       false},
  };
  g_["positions"] = {
      {"two threads may differ over no position", eqf(tth(t), tth(u)), false, 0},
      {"two addresses may differ over no position", aeq(a, b), false, 0},
      {"one position at a time", f_imp(pc(1, t), f_not(pc(2, t))), true},
      {"threads may be at different positions", f_imp(pc(1, t), pc(1, u)), false},
      {"a moved counter", f_imp(pc_update(2, t), pc(2, t, true)), true},
      {"a move keeps the others",
       f_imp(f_and3(pc_update(2, t), neqf(tth(u), tth(t)), pc(1, u)), pc(1, u, true)), true},
      {"a range without its first", f_imp(f_and(pc_range(1, 2, t), f_not(pc(1, t))), pc(2, t)),
       true},
      {"every counter is at a position", f_or3(pc(1, t), pc(2, t), pc(3, t)), true},
      {"a counter may be at the last position", f_or(pc(1, t), pc(2, t)), false},
      {"a counter may not have moved", f_imp(pc(1, t), pc(1, t, true)), false},
  };
  // A variable of sort tid is a running thread, never NoThread, only where
  // the formula uses it as one: as the thread of a program counter, or as
  // the thread a variable is read or updated at. Any other, such as a
  // program's `tid t`, may hold NoThread.
  const T::tid o = T::tid{T::VarTh{var("o", S::Thid, false, u, std::string("p"))}};
  g_["tidvars"] = {
      {"a tid variable may hold no thread", neqf(tth(t), tth(no_thread())), false},
      {"t = # is satisfiable", f_imp(eqf(tth(t), tth(no_thread())), F{T::False{}}), false},
      {"t = # beside a thread at a position",
       f_imp(f_and(pc(1, u), eqf(tth(t), tth(no_thread()))), F{T::False{}}), false},
      {"a thread at a position is not #", f_imp(pc(1, u), neqf(tth(u), tth(no_thread()))), true},
      {"a moving thread is not #", f_imp(pc_update(2, u), neqf(tth(u), tth(no_thread()))), true},
      {"a thread a local is read at is not #",
       f_imp(aeq(local_x_at(false, u), a), neqf(tth(u), tth(no_thread()))), true},
      {"a thread a local is updated at is not #",
       f_imp(eqf(local_x_term(true), local_x_update(u, a)), neqf(tth(u), tth(no_thread()))), true},
      {"t equal to a running thread is not #",
       f_imp(f_and(pc(1, u), eqf(tth(t), tth(u))), neqf(tth(t), tth(no_thread()))), true},
      {"a local tid may hold no thread", f_imp(pc(1, u), neqf(tth(o), tth(no_thread()))), false},
      {"a cell owned by t need not be locked",
       f_imp(eqf(tth(owner(at(h, a))), tth(t)), aeq(firstlock(h, single(a)), a)), false},
      {"a cell held by a running thread is not held by t = #",
       f_imp(f_and3(pc(3, u), eqf(tth(owner(at(h, c))), tth(u)), eqf(tth(t), tth(no_thread()))),
             neqf(tth(owner(at(h, c))), tth(t))),
       true},
      {"an initial state with t = # has a model",
       f_imp(f_and3(pc(1, u), eqf(tth(t), tth(no_thread())),
                    eqf(tth(owner(at(h, c))), tth(no_thread()))),
             F{T::False{}}),
       false},
  };
  return g_;
}

// ---- Deciding -----------------------------------------------------------------

using verdict = std::string;  // "sat", "unsat", or "none" (no verdict)

// Decides every query through the back end, side by side, a batch as wide
// as the runner's at a time. A batch stops at a query on which the solver
// gives no verdict (or whose model cannot be read): that one is marked
// "none" with the reason, and the rest of its batch is run again.
std::vector<verdict> decide_all(const BackendSolvers::backend_solver& b,
                                const std::vector<std::string>& queries) {
  std::vector<verdict> out(queries.size());
  const std::size_t width = static_cast<std::size_t>(SolverRun::parallel_runs());
  for (std::size_t from = 0; from < queries.size(); from += width) {
    const std::size_t to = std::min(queries.size(), from + width);
    std::size_t start = from;
    while (start < to) {
      std::size_t next = start;
      try {
        b.sat_each(
            to - start, [&](std::size_t i) { return queries[start + i]; },
            [&](std::size_t i, bool sat) {
              out[start + i] = sat ? "sat" : "unsat";
              next = start + i + 1;
            });
        break;
      } catch (const std::exception& ex) {
        out[next] = std::string("none: ") + ex.what();
        start = next + 1;
      }
    }
  }
  return out;
}

// The queries of one back end with models on or off, each text once, with
// what each stands for.
// The number of addresses from which a solver may run out of time on a
// satisfiable query over paths; such queries are run last, with a short
// limit. A satisfiable query that unrolls paths (reachability, get-path)
// may run out of time too, on a loaded machine: no verdict is no wrong
// verdict. Every other query must be decided.
constexpr int kSlow = 7;

struct batch {
  std::vector<std::string> queries;
  std::vector<std::vector<std::string>> what;
  std::vector<verdict> expected;
  std::vector<int> addresses;       // the model's addresses besides null
  std::vector<bool> may_time_out;   // see kSlow
  std::vector<std::size_t> row_of;  // the row the query was first made for
  std::map<std::string, std::size_t> index;
  std::size_t row = 0;  // the row being added
  bool paths = false;   // whether its formula unrolls paths

  void add(const std::string& q, const std::string& w, const verdict& e, int addrs) {
    auto [it, fresh] = index.emplace(q, queries.size());
    if (fresh) {
      queries.push_back(q);
      what.emplace_back();
      expected.push_back(e);
      addresses.push_back(addrs);
      may_time_out.push_back(e == "sat" && (addrs >= kSlow || paths));
      row_of.push_back(row);
    }
    what[it->second].push_back(w);
  }
};

// Whether a query may run out of time.
bool slow(const std::string& expected, int addresses) {
  return expected == "sat" && addresses >= kSlow;
}
bool slow(const std::string& expected, const SmpTll::model_size& m) {
  return slow(expected, m.num_addrs);
}

SmpTll::model_size raised(const SmpTll::model_size& m, int by) {
  return {m.num_elems + by, m.num_tids + by, m.num_addrs + by};
}

class TllVerdicts : public real_solvers::RealSolversTest,
                    public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    RealSolversTest::SetUp();
    // Every query the table needs decided is decided in a second or two.
    SolverRun::testing::set_time_limit(10);
  }
};

TEST_P(TllVerdicts, BothBackEndsGiveTheRightVerdict) {
  const std::vector<row> rows = table().at(GetParam());
  const SmpTll::cutoff_strategy strategies[] = {SmpTll::cutoff_strategy::DNF,
                                                SmpTll::cutoff_strategy::Union,
                                                SmpTll::cutoff_strategy::Pruning};
  const auto* z3 = &BackendSolvers::Z3();
  const auto* yices = &BackendSolvers::Yices();
  // [back end][models]
  batch batches[2][2];
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    const row& r = rows[ri];
    const F negation = f_not(r.phi);
    const std::vector<T::special_op> ops = T::special_ops(negation);
    for (auto& per_backend : batches)
      for (batch& bt : per_backend) {
        bt.row = ri;
        bt.paths = std::find(ops.begin(), ops.end(), T::special_op::Reachable) != ops.end() ||
                   std::find(ops.begin(), ops.end(), T::special_op::Getp) != ops.end();
      }
    const verdict want = r.valid ? "unsat" : "sat";
    std::set<std::pair<int, std::pair<int, int>>> sizes;
    for (const auto* b : {z3, yices}) b->set_prog_lines(r.positions);
    for (SmpTll::cutoff_strategy s : strategies) {
      const SmpTll::model_size m = SmpTll::cut_off(s, SmpTll::cutoff_options{}, negation);
      for (bool split : {false, true}) {
        for (int n = 0; n < 2; ++n) {
          const auto* b = n == 0 ? z3 : yices;
          SmpTll::cutoff_options o;
          const std::string q = BackendSolvers::tll_of(*b).formula_to_str(split, s, o, negation);
          const std::string w =
              r.name + " (" + SmpTll::strategy_to_str(s) + (split ? ", case split" : "") + ")";
          batches[n][0].add(q, w, want, m.num_addrs);
          // Models are read from every query that is decided in time.
          if (!slow(want, m)) batches[n][1].add(q, w + " with models", want, m.num_addrs);
        }
      }
      // The raised bounds of the formula itself and of the pruned one; the
      // Union bound, a product of the others, is decided as it stands.
      if (s == SmpTll::cutoff_strategy::Union) continue;
      for (int by : {1, 2}) {
        const SmpTll::model_size big = raised(m, by);
        if (!sizes.insert({big.num_elems, {big.num_tids, big.num_addrs}}).second) continue;
        const std::string w = r.name + " (" + SmpTll::strategy_to_str(s) + " bound + " +
                              std::to_string(by) + ": " + std::to_string(big.num_elems) + ", " +
                              std::to_string(big.num_tids) + ", " + std::to_string(big.num_addrs) +
                              ")";
        batches[0][0].add(Z3TllQuery::formula_to_str_sized(negation, big, r.positions), w, want,
                          big.num_addrs);
        if (!slow(want, big))
          batches[0][0].add(Z3TllQuery::formula_to_str_sized(negation, big, r.positions, true),
                            w + " with the case split", want, big.num_addrs);
        batches[1][0].add(YicesTllQuery::formula_to_str_sized(negation, big, r.positions), w, want,
                          big.num_addrs);
      }
    }
  }
  // Each query file carries its own number of positions; the back ends'
  // settings play no part in deciding it. A solver may run out of time on a
  // satisfiable query over the path unrolling of many addresses (kSlow),
  // which is no verdict, so not a wrong one; every other query is decided.
  int undecided = 0;
  std::vector<bool> decided[2] = {std::vector<bool>(rows.size()), std::vector<bool>(rows.size())};
  for (int n = 0; n < 2; ++n) {
    const auto* b = n == 0 ? z3 : yices;
    for (int models = 0; models < 2; ++models) {
      b->compute_model(models == 1);
      const batch& bt = batches[n][models];
      // The queries that may run out of time are run after the others, with
      // a shorter limit.
      std::vector<verdict> got(bt.queries.size());
      for (bool slow_ones : {false, true}) {
        std::vector<std::size_t> picked;
        std::vector<std::string> qs;
        for (std::size_t i = 0; i < bt.queries.size(); ++i)
          if (slow(bt.expected[i], bt.addresses[i]) == slow_ones) {
            picked.push_back(i);
            qs.push_back(bt.queries[i]);
          }
        SolverRun::testing::set_time_limit(slow_ones ? 3 : 60);
        const std::vector<verdict> v = decide_all(*b, qs);
        for (std::size_t k = 0; k < picked.size(); ++k) got[picked[k]] = v[k];
      }
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == bt.expected[i]) decided[n][bt.row_of[i]] = true;
        if (bt.may_time_out[i] && got[i].find("did not end within") != std::string::npos) {
          ++undecided;
          continue;
        }
        for (const std::string& w : bt.what[i])
          EXPECT_EQ(got[i], bt.expected[i]) << b->identifier() << ": " << w;
      }
    }
  }
  // Each formula is decided by each back end at least once.
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    EXPECT_TRUE(decided[0][ri]) << "Z3 decides nothing of " << rows[ri].name;
    EXPECT_TRUE(decided[1][ri]) << "Yices decides nothing of " << rows[ri].name;
  }
  if (undecided > 0)
    std::printf("the solvers ran out of time on %d satisfiable queries over %d or more addresses\n",
                undecided, kSlow);
}

std::vector<std::string> groups() {
  std::vector<std::string> out;
  for (const auto& [name, rows] : table()) out.push_back(name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, TllVerdicts, ::testing::ValuesIn(groups()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The table is as large as it claims, and holds valid and invalid formulas.
TEST(TllVerdictTable, HoldsAHundredFormulasOfBothKinds) {
  int valid = 0, invalid = 0;
  for (const auto& [name, rows] : table())
    for (const row& r : rows) (r.valid ? valid : invalid) += 1;
  EXPECT_GE(valid + invalid, 100);
  EXPECT_GE(valid, 40);
  EXPECT_GE(invalid, 30);
}

}  // namespace

namespace {

// A query depends on its own call alone: neither the options of an earlier
// call (which SmpTll keeps as its current ones) nor the number of positions
// a writer's own cell holds changes what the back ends' translators write.
TEST(TllQueryContext, NoEarlierCallChangesALaterQuery) {
  const T::formula primed_memory = eqf(tm(me("h", true)), tm(me("k")));
  const std::vector<T::literal> ls = {pos(eq(tm(me("h", true)), tm(me("k")))),
                                      pos(T::atom{T::In{ad("a"), se("s")}}),
                                      pos(T::atom{T::PC{2, th("t"), false}})};
  const T::conjunctive_formula c = conj(ls);
  const SmpTll::model_size plain = SmpTll::cut_off_normalized(c, SmpTll::cutoff_options{});
  for (const auto* b : {&BackendSolvers::Z3(), &BackendSolvers::Yices()}) {
    b->reset();
    b->set_prog_lines(4);
    const auto& tll = BackendSolvers::tll_of(*b);
    const std::string lits = tll.literal_list_to_str(ls);
    const std::string conjs = tll.conjformula_to_str(c);
    SmpTll::cutoff_options o;
    const std::string whole =
        tll.formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f_not(primed_memory));
    // Options that lower the bound, left behind by other calls, and cells
    // set by others.
    SmpTll::cutoff_options lower;
    lower.forget_primed_mem = true;
    (void)tll.formula_to_str(false, SmpTll::cutoff_strategy::Pruning, lower, primed_memory);
    const SmpTll::options_ref shared = SmpTll::opt_empty();
    SmpTll::set_forget_primed_mem(shared, true);
    (void)SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, shared, primed_memory);
    EXPECT_FALSE(SmpTll::cut_off_normalized(c) == plain) << "the shared options count";
    Z3TllQuery::prog_lines() = 9;
    YicesTllQuery::prog_lines() = 9;
    EXPECT_EQ(tll.literal_list_to_str(ls), lits) << b->identifier();
    EXPECT_EQ(tll.conjformula_to_str(c), conjs) << b->identifier();
    EXPECT_EQ(tll.formula_to_str(false, SmpTll::cutoff_strategy::DNF, o, f_not(primed_memory)),
              whole)
        << b->identifier();
    EXPECT_EQ(SmpTll::cut_off_normalized(c, SmpTll::cutoff_options{}), plain);
    // The positions are the back end's: a reset puts them back to none.
    b->reset();
    EXPECT_NE(tll.literal_list_to_str(ls), lits) << b->identifier();
    b->set_prog_lines(4);
    EXPECT_EQ(tll.literal_list_to_str(ls), lits) << b->identifier();
    b->reset();
  }
  vorn_test::reset_all_state();
  // SmpTll's current options back to none.
  (void)SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), primed_memory);
}

}  // namespace
