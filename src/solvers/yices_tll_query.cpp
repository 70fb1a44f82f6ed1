/*
 * Turns formulas over heaps, paths, sets and threads into Yices text over finite domains. An entry
 * point picks the domain sizes, one walk over the formula collects the sorts, operations, havoc
 * elements and counters it uses, and the head of the query then declares just the types and
 * definitions these need, followed by the variables. Only after that does the printer write the
 * formula itself, with names that must match the head. Quantified facts are unrolled over the
 * domain, so many definitions grow with its size. The sort map is shared state: formula and
 * literal queries clear it first and fill it as they declare.
 */
#include "solvers/yices_tll_query.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>

#include "formula/traversal.hpp"
#include "solvers/tll_thread_ids.hpp"
#include "support/module_state.hpp"

namespace YicesTllQuery {

namespace T = TllExpression;
namespace GM = GenericModel;
using T::sort;
using T::special_op;

namespace {

// This writer's state: the sort map of the last query and the number of
// program positions, both back to start-up with the rest of the module state.
struct writer_state {
  // Filled as a side effect of writing declarations, so the text of a query and this map are
  // produced in the same pass and stay in step.
  GM::sort_map sorts = GM::new_sort_map();
  // Read by the entry points that take no position count. It is 0 until a caller sets it through
  // prog_lines().
  int prog_lines = 0;
  // Assigning a fresh object restores the member initializers, so a member added later is reset
  // too as long as it has one.
  void reset() { *this = writer_state{}; }
};

writer_state& state() {
  // A local static is built on the first call, which keeps it usable from the registration below
  // and from other static set-up code.
  static writer_state s;
  return s;
}

const ModuleState::Registration registered{[] { state().reset(); }};

GM::sort_map& sm() {
  return state().sorts;
}

std::string num(int i) {
  return std::to_string(i);
}

// ---- Preamble ------------------------------------------------------------

// The sorts and operations a query asks for, with what their texts rest on:
// a heap holds cells, a cell an element, an address and a thread, an element
// set ranges over elements, and the path operations over paths.
struct needs {
  // Sets, so callers may pass lists with repeated sorts or operations; a type or definition is
  // still written once.
  std::set<sort> sorts;
  std::set<special_op> ops;

  needs(const std::vector<sort>& s, const std::vector<special_op>& o)
      : sorts(s.begin(), s.end()), ops(o.begin(), o.end()) {
    // The definitions of these four operations take or return the path record, so its type has to
    // be there even when no term of sort Path was listed.
    if (has(special_op::Getp) || has(special_op::Reachable) || has(special_op::FirstLock) ||
        has(special_op::Path2Set))
      sorts.insert(sort::Path);
    // A listed Mem brings in Cell here, and the predicates below then see Cell, which brings in
    // addresses, threads and elements. A query that lists Mem alone thus gets the types address,
    // thid, elem, cell and heap.
    if (has(sort::Mem)) sorts.insert(sort::Cell);
    if (has(sort::SetElem)) sorts.insert(sort::Elem);
  }
  bool has(sort s) const { return sorts.count(s) > 0; }
  bool has(special_op o) const { return ops.count(o) > 0; }
  // The two overloads differ in the enum of the list, so a braced list of sorts or of operations
  // picks the right one. An empty list gives false.
  bool any(std::initializer_list<sort> ss) const {
    return std::any_of(ss.begin(), ss.end(), [&](sort s) { return has(s); });
  }
  bool any(std::initializer_list<special_op> os) const {
    return std::any_of(os.begin(), os.end(), [&](special_op o) { return has(o); });
  }
  // These three predicates name the sorts whose type texts mention the base type. A new sort built
  // over addresses, threads or elements must be added here, or its type would refer to an
  // undeclared one.
  bool addresses() const { return any({sort::Addr, sort::Cell, sort::Path, sort::Set, sort::Mem}); }
  bool threads() const { return any({sort::Thid, sort::Cell, sort::SetTh}); }
  bool elements() const { return any({sort::Elem, sort::Cell, sort::Mem}); }
};

void yices_addr_preamble(std::string& out, int A) {
  // With A = 2 the type is (scalar null aa_1 aa_2) and range_address is 0..2. There are thus as
  // many positions as addresses, null included, which is what lets a path hold each address once.
  out += "(define-type address (scalar null";
  for (int i = 1; i <= A; ++i) out += " aa_" + num(i);
  out += "))\n";
  GM::sm_decl_const(sm(), "max_address", "int");
  out += "(define max_address::int " + num(A) +
         ")\n(define-type range_address (subrange 0 max_address))\n";
}

void yices_tid_preamble(std::string& out, int Tn) {
  // NoThread is a value beside the Tn threads: Tn = 2 gives NoThread, tt_1 and tt_2, and range_tid
  // runs over 0..2.
  out += "(define-type thid (scalar NoThread";
  for (int i = 1; i <= Tn; ++i) out += " tt_" + num(i);
  out += "))\n";
  GM::sm_decl_const(sm(), "max_tid", "int");
  out += "(define max_tid::int " + num(Tn) + ")\n(define-type range_tid (subrange 0 max_tid))\n";
}

void yices_element_preamble(std::string& out, int E) {
  // The two ends come on top of the E ordinary elements, so even E = 0 leaves a type with two
  // values. Their place in the order is not fixed here but by the assertions of
  // yices_elemorder_def.
  out += "(define-type elem (scalar lowestElem highestElem ";
  for (int i = 1; i <= E; ++i) out += " ee_" + num(i);
  out += "))\n";
}

void yices_cell_preamble(std::string& out) {
  // The record type comes first because the three functions take it. They give the fields a
  // function form, so that a term can be printed as (next c) like an ordinary application. The
  // types elem, address and thid must already be written.
  out +=
      "(define-type cell (record data::elem                           next::address          "
      "                 lock::thid))\n"
      "(define next::(-> cell address)   (lambda (c::cell) (select c next)))\n"
      "(define data::(-> cell elem)   (lambda (c::cell) (select c data)))\n"
      "(define lock::(-> cell thid)       (lambda (c::cell) (select c lock)))\n";
}

// A path's positions and its addresses' places agree both ways: the place
// of the address at each position is that position, and an address with a
// place within the length is the address at that place. Without the
// second half an address off the path could claim a place on it, and the
// path's set of addresses would take it in.
void yices_ispath_def(std::string& out, int A) {
  // Both checks are guarded by the length, so positions and places beyond the end of a path are
  // left unconstrained by them. For a path of length 1 holding aa_1, position 0 must hold aa_1 and
  // the place of aa_1 must be 0, while at 1 may be anything.
  out +=
      "(define check_position::(-> path range_address bool)\n"
      "  (lambda (p::path i::range_address)\n"
      "    (=> (< i (select p length)) (= i ((select p where) ((select p at) i))))))\n"
      "(define check_where::(-> path address bool)\n"
      "  (lambda (p::path a::address)\n"
      "    (=> (< ((select p where) a) (select p length)) (= a ((select p at) ((select p where) "
      "a))))))\n"
      "(define ispath::(-> path bool)\n  (lambda (p::path)\n     (and";
  // The conjunction lists the whole of range_address, then null and the A other addresses. With A
  // = 1 that is positions 0 and 1 and addresses null and aa_1; a bound one too low would leave a
  // position or an address unchecked.
  for (int i = 0; i <= A; ++i) out += "\n          (check_position p " + num(i) + ")";
  out += "\n          (check_where p null)";
  for (int i = 1; i <= A; ++i) out += "\n          (check_where p aa_" + num(i) + ")";
  out += ")))\n";
}

void yices_path_preamble(std::string& out, int A) {
  // The length goes up to max_address + 1, one more than the last position: with A = 2 the
  // positions are 0, 1 and 2, and a path through all three addresses has length 3. The types build
  // on each other, so their order matters.
  out +=
      "(define-type path_length (subrange 0 (+ 1 max_address)))\n"
      "(define-type pathat (-> range_address address))\n"
      "(define-type pathwhere (-> address range_address))\n"
      "(define-type path  (record length::path_length at::pathat where::pathwhere))\n"
      "(define eqpath_pos::(-> path path range_address bool)\n"
      "    (lambda (p::path r::path i::range_address)\n"
      "        (=> (and (< i (select p length))\n"
      "                 (< i (select r length)))\n"
      "            (= ((select p at) i) ((select r at) i)))))\n"
      "(define eqpath::(-> path path bool)\n"
      "    (lambda (p::path r::path)\n"
      "        (and (= (select p length) (select r length))\n";
  // Positions are compared under the guard i < length on both sides. Two paths of length 1 that
  // agree at position 0 are therefore equal here even if their at functions differ at position 1.
  for (int i = 0; i <= A; ++i) out += "             (eqpath_pos p r " + num(i) + ")\n";
  out += ")))\n";
}

void yices_pos_preamble(std::string& out, bool with_counters, int positions) {
  // The position type is written whether or not the counters are. Positions count from 1, so 5
  // program lines give the range 1..5.
  out += "(define-type loc (subrange 1 " + num(positions) + "))\n";
  if (!with_counters) return;
  // Recorded after the early return, so the sort map lists the counters just when their
  // definitions are in the text.
  GM::sm_decl_fun(sm(), "pc", {"thid"}, {"loc"});
  GM::sm_decl_fun(sm(), "pc_prime", {"thid"}, {"loc"});
  out += "(define pc::(-> thid loc))\n(define pc_prime::(-> thid loc))\n";
}

// `counters`: whether the program counters are declared. They range over
// threads and positions; with no position at all no thread could have one,
// so they are declared only for the formulas that speak of them.
void preamble(std::string& out, int A, int Tn, int E, const needs& n, bool counters,
              int positions) {
  // The order follows the references between the types: cell names address, thid and elem, heap
  // names cell, and the path and set types name address. Moving a line up past what it refers to
  // would make the query use an undeclared type.
  if (n.addresses()) yices_addr_preamble(out, A);
  if (n.threads()) yices_tid_preamble(out, Tn);
  if (n.elements()) yices_element_preamble(out, E);
  if (n.has(sort::Cell)) yices_cell_preamble(out);
  if (n.has(sort::Mem)) out += "(define-type heap    (-> address cell))\n";
  if (n.has(sort::Set)) out += "(define-type set     (-> address bool))\n";
  if (n.has(sort::SetTh)) out += "(define-type setth   (-> thid bool))\n";
  if (n.has(sort::SetElem)) out += "(define-type setElem   (-> elem bool))\n";
  if (n.has(sort::Path)) {
    yices_path_preamble(out, A);
    // The well-formedness test takes the path record, so it follows the path types.
    yices_ispath_def(out, A);
  }
  if (n.has(sort::Unknown)) out += "(define-type unknown)\n";
  // The counters are functions from thid, so they are dropped when the thread type was not
  // written, whatever the caller asked for.
  yices_pos_preamble(out, counters && n.threads(), positions);
}

// ---- Definitions ----------------------------------------------------------

void yices_elemorder_def(std::string& out, int E) {
  // The order is an uninterpreted function fixed by assertions alone. Its converse is a definition
  // that swaps the arguments, so greaterelem needs no assertions of its own.
  out +=
      "(define lesselem::(-> elem elem bool))\n"
      "(define greaterelem::(-> elem elem bool)\n  (lambda (x::elem y::elem)\n    (lesselem y "
      "x)))\n"
      "(assert (not (lesselem lowestElem lowestElem)))\n"
      "(assert (not (lesselem highestElem highestElem)))\n"
      "(assert (lesselem lowestElem highestElem))\n";
  // For the ordinary elements this states irreflexivity, a place between the two ends, and, for j
  // above i, that one of each pair is the lesser. With E = 2 the inner loop writes one
  // disjunction, for ee_1 and ee_2.
  for (int i = 1; i <= E; ++i) {
    const std::string e = "ee_" + num(i);
    out += "(assert (not (lesselem " + e + " " + e + ")))\n";
    out += "(assert (lesselem lowestElem " + e + "))\n";
    out += "(assert (lesselem " + e + " highestElem))\n";
    for (int j = i + 1; j <= E; ++j) {
      const std::string f = "ee_" + num(j);
      out += "(assert (or (lesselem " + e + " " + f + ") (lesselem " + f + " " + e + ")))\n";
    }
  }
  // Transitivity is unrolled over ordered triples, which makes this the part that grows with the
  // cube of E: E = 2 writes none, E = 3 writes 6 and E = 4 writes 24.
  for (int i = 1; i <= E; ++i)
    for (int j = 1; j <= E; ++j)
      for (int k = 1; k <= E; ++k) {
        // Triples with a repeated element are left out; the irreflexivity above and the asymmetry
        // below settle those cases.
        if (i == j || j == k || i == k) continue;
        const std::string a = "ee_" + num(i), b = "ee_" + num(j), c = "ee_" + num(k);
        out += "(assert (=> (and (lesselem " + a + " " + b + ") (lesselem " + b + " " + c +
               ")) (lesselem " + a + " " + c + ")))\n";
      }
  // The assertions above leave two elements free to be less than each
  // other (transitivity is stated for three distinct ones only), and
  // lowestElem and highestElem free to have elements beneath and above
  // them; these make the order strict and its ends the least and the
  // greatest.
  out += "(assert (not (lesselem highestElem lowestElem)))\n";
  for (int i = 1; i <= E; ++i) {
    const std::string e = "ee_" + num(i);
    out += "(assert (not (lesselem " + e + " lowestElem)))\n";
    out += "(assert (not (lesselem highestElem " + e + ")))\n";
    // A pair is visited once, with j above i, since the assertion reads the same with its two
    // elements swapped.
    for (int j = i + 1; j <= E; ++j) {
      const std::string f = "ee_" + num(j);
      out += "(assert (not (and (lesselem " + e + " " + f + ") (lesselem " + f + " " + e + "))))\n";
    }
  }
}

void yices_cell_defs(std::string& out) {
  GM::sm_decl_const(sm(), "error", "cell");
  // The error cell is a constant of which the lock and the next address are fixed but the data is
  // left open. The definitions below it lean on mkcell, so that one has to stay ahead of cell_lock
  // and cell_unlock, which rebuild the cell with another lock and keep its data and next.
  out +=
      "(define error::cell)\n(assert (= (lock error) NoThread))\n(assert (= (next error) null))\n"
      "(define mkcell::(-> elem address thid cell)\n"
      "   (lambda (e::elem  a::address k::thid)\n"
      "       (mk-record data::e next::a lock::k)))\n"
      "(define cell_lock::(-> cell thid cell)\n"
      "  (lambda (c::cell t::thid)\n"
      "    (mkcell (data c) (next c) t)))\n"
      "(define cell_unlock::(-> cell cell)\n"
      "  (lambda (c::cell)\n"
      "    (mkcell (data c) (next c) NoThread)))\n";
}

void yices_heap_defs(std::string& out) {
  // A well-formed heap maps null to the error cell, so these texts must follow the cell
  // definitions. With the assertions on error, reading null in such a heap gives a cell that is
  // unlocked and points back to null. The update leaves its argument heap alone and yields a new
  // function.
  out +=
      "(define isheap::(-> heap bool)\n    (lambda (h::heap)\n        (= (h null) error)))\n"
      "(define deref::(-> heap address cell)\n    (lambda (h::heap a::address)\n        (h a)))\n"
      "(define update_heap::(-> heap address cell heap)\n"
      "    (lambda (h::heap a::address c::cell)\n"
      "       (update h (a) c)))\n";
}

// The empty memory: no address holds a cell.
void yices_emp_heap_def(std::string& out) {
  GM::sm_decl_const(sm(), "emp", "heap");
  out += "(define emp::heap\n  (lambda (a::address) error))\n";
}

void yices_set_defs(std::string& out, int A) {
  GM::sm_decl_const(sm(), "empty", "set");
  // A set is its membership function, so the operations are pointwise connectives. For union, an
  // address belongs to the result when (or (s a) (r a)) holds.
  out +=
      "(define empty::set\n  (lambda (a::address) false))\n"
      "(define singleton::(-> address set)\n    (lambda (a::address)\n        (lambda "
      "(b::address)\n            (= a b))))\n"
      "(define union::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda "
      "(a::address)\n            (or (s a) (r a)))))\n"
      "(define intersection::(-> set set set)\n   (lambda (s::set r::set)\n       (lambda "
      "(a::address)\n           (and (s a) (r a)))))\n"
      "(define setdiff::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda "
      "(a::address)\n            (and (s a) (not (r a))))))\n";
  // Inclusion is a finite conjunction, one implication for null and one for each other address.
  // With A = 1 it checks null and aa_1, which is the whole address type.
  out +=
      "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and (=> (s1 null) "
      "(s2 null))";
  for (int i = 1; i <= A; ++i)
    out += "\n         (=> (s1 aa_" + num(i) + ") (s2 aa_" + num(i) + "))";
  out += ")))\n";
  out +=
      "(define seteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and (ite (s1 null) (s2 "
      "null) (not (s2 null)))";
  // The ite reads as agreement: if the first set holds the address the second must hold it,
  // otherwise the second must lack it. Null was handled before the loop, as it does not follow the
  // aa_ naming.
  for (int i = 1; i <= A; ++i) {
    const std::string a = "aa_" + num(i);
    out += "\n         (ite (s1 " + a + ") (s2 " + a + ") (not (s2 " + a + ")))";
  }
  out += ")))\n";
}

void yices_nextiter_def(std::string& out, int A) {
  // These are written even when A is 0, because isreachable, the whole orderlist and getp refer to
  // the first steps for any A.
  out +=
      "(define next0::(-> heap address address)\n    (lambda (h::heap a::address) a))\n"
      "(define next1::(-> heap address address)\n    (lambda (h::heap a::address) (next (h a))))\n";
  // Step i is one dereference on top of step i - 1, hence the rising order: next2 at a is the next
  // field of the cell at next1 of a. The users of these functions go no further than max(A, 1)
  // steps.
  for (int i = 2; i <= A; ++i)
    out += "(define next" + num(i) +
           "::(-> heap address address)\n    (lambda (h::heap a::address)        (next (h (next" +
           num(i - 1) + " h a)))))\n";
}

void yices_reachable_def(std::string& out, int A) {
  // Zero steps and one step are spelled out, so the definition is complete for A = 0 and A = 1
  // without the loop.
  out +=
      "(define isreachable::(-> heap address address bool)\n"
      "    (lambda (h::heap from::address to::address)\n"
      "         (or (=        from  to)\n"
      "             (= (next (h from)) to)";
  // A steps are enough: there are A + 1 addresses, so a route without repeats has at most A steps,
  // and a longer one revisits an address already tried. With A = 3 the loop adds next2 and next3.
  for (int i = 2; i <= A; ++i) out += "\n             (= (next" + num(i) + " h from) to)";
  out += ")))\n";
}

void yices_address2set_def(std::string& out) {
  // The result is itself a function, from an address to whether the list from the given start
  // reaches it. This is the form of the set type, so it can be passed to union, subseteq and the
  // rest. It needs isreachable ahead of it.
  out +=
      "(define address2set::(-> heap address set)\n  (lambda (h::heap from::address)\n         "
      "(lambda (to::address)\n             (isreachable h from to))))\n";
}

// The unrolling ends in a "true" base; with no address at all the base is
// the first step, which the whole list's definition names.
void yices_orderlist_def(std::string& out, int A) {
  // Raising the base to 1 keeps orderlist1 defined for A = 0, where the loop below writes nothing
  // and the final definition still calls it.
  const int base = std::max(A, 1);
  out += "(define orderlist" + num(base) +
         "::(-> heap address address bool)\n  (lambda (h::heap a::address b::address)\n    "
         "true))\n";
  // Written from the highest index down, because each step calls the one after it. With A = 3,
  // orderlist3 is true, orderlist2 compares the data at next2 and next3, and orderlist1 compares
  // those at next1 and next2.
  for (int i = base - 1; i >= 1; --i)
    out += "(define orderlist" + num(i) +
           "::(-> heap address address bool)\n  (lambda (h::heap a::address b::address)\n    (or "
           "(= (next" +
           num(i) + " h a) b)\n        (and (lesselem (data (h (next" + num(i) +
           " h a)))\n                       (data (h (next" + num(i + 1) +
           " h a))))\n             (orderlist" + num(i + 1) + " h a b)))))\n";
  // The start of the chain: an empty segment, where a equals b, counts as ordered. Otherwise the
  // data must rise strictly from a to its successor before the rest is examined. As lesselem is
  // irreflexive, equal neighbours are rejected.
  out +=
      "(define orderlist::(-> heap address address bool)\n  (lambda (h::heap a::address "
      "b::address)\n    (or (= a b)\n        (and (lesselem (data (h a))\n                       "
      "(data (h (next1 h a))))\n             (orderlist1 h a b)))))\n";
}

void yices_path2set_def(std::string& out) {
  // Membership is read off the place function instead of searching the positions: an address
  // belongs when its place is below the length. That is right for paths whose at and where
  // functions agree, which ispath asserts for path variables.
  out +=
      "(define path2set::(-> path set)\n    (lambda (p::path)\n        (lambda (a::address)\n    "
      "        (< ((select p where) a) (select p length)))))\n";
}

void yices_setth_defs(std::string& out, int Tn) {
  GM::sm_decl_const(sm(), "emptyth", "setth");
  // The thread sets repeat the address set operations under names ending in th, since a definition
  // here has one fixed argument type.
  out +=
      "(define emptyth::setth\n  (lambda (t::thid) false))\n"
      "(define singletonth::(-> thid setth)\n    (lambda (t::thid)\n        (lambda (r::thid)\n  "
      "          (= t r))))\n"
      "(define unionth::(-> setth setth setth)\n    (lambda (s::setth r::setth)\n        (lambda "
      "(t::thid)\n            (or (s t) (r t)))))\n"
      "(define intersectionth::(-> setth setth setth)\n    (lambda (s::setth r::setth)\n        "
      "(lambda (t::thid)\n            (and (s t) (r t)))))\n"
      "(define setdiffth::(-> setth setth setth)\n    (lambda (s::setth r::setth)\n        "
      "(lambda (t::thid)\n            (and (s t) (not (r t))))))\n";
  out +=
      "(define subseteqth::(-> setth setth bool)\n  (lambda (r::setth s::setth)\n    (and (=> (r "
      "NoThread) (s NoThread))\n";
  // NoThread was covered before the loop, so together with tt_1 to tt_Tn the implications range
  // over the whole thread type.
  for (int i = 1; i <= Tn; ++i)
    out += "\n        (=> (r tt_" + num(i) + ")       (s tt_" + num(i) + "))";
  out += ")))\n";
  out +=
      "(define seteqth::(-> setth setth bool)\n  (lambda (s1::setth s2::setth)\n    (and (ite (s1 "
      "NoThread) (s2 NoThread) (not (s2 NoThread)))";
  for (int i = 1; i <= Tn; ++i) {
    const std::string t = "tt_" + num(i);
    out += "\n         (ite (s1 " + t + ") (s2 " + t + ") (not (s2 " + t + ")))";
  }
  out += ")))\n";
}

void yices_setelem_defs(std::string& out, int E) {
  GM::sm_decl_const(sm(), "emptyelem", "setElem");
  // Element sets get their own copies of the set operations, ending in elem. They need the elem
  // type, which the presence of the SetElem sort brings with it.
  out +=
      "(define emptyelem::setElem\n  (lambda (e::elem) false))\n"
      "(define singletonelem::(-> elem setElem)\n    (lambda (e::elem)\n        (lambda "
      "(r::elem)\n            (= e r))))\n"
      "(define unionelem::(-> setElem setElem setElem)\n    (lambda (s::setElem r::setElem)\n    "
      "    (lambda (e::elem)\n            (or (s e) (r e)))))\n"
      "(define intersectionelem::(-> setElem setElem setElem)\n    (lambda (s::setElem "
      "r::setElem)\n        (lambda (e::elem)\n            (and (s e) (r e)))))\n"
      "(define setdiffelem::(-> setElem setElem setElem)\n    (lambda (s::setElem r::setElem)\n "
      "       (lambda (e::elem)\n            (and (s e) (not (r e))))))\n";
  // The ends of the element order are elements as well: inclusion and
  // equality take them in, as the address and thread versions take null and
  // NoThread, and so agree with "=" of element sets.
  out +=
      "(define subseteqelem::(-> setElem setElem bool)\n  (lambda (r::setElem s::setElem)\n    "
      "(and \n";
  for (const char* end : {"lowestElem", "highestElem"})
    out += std::string("\n        (=> (r ") + end + ") (s " + end + "))";
  // The loop covers the ordinary elements and writes nothing when E is 0; the two ends have been
  // written by then.
  for (int i = 1; i <= E; ++i) out += "\n        (=> (r ee_" + num(i) + ") (s ee_" + num(i) + "))";
  out += ")))\n";
  out +=
      "(define seteqelem::(-> setElem setElem bool)\n  (lambda (s1::setElem s2::setElem)\n    "
      "(and ";
  for (const char* end : {"lowestElem", "highestElem"})
    out += std::string("\n         (ite (s1 ") + end + ") (s2 " + end + ") (not (s2 " + end + ")))";
  for (int i = 1; i <= E; ++i) {
    const std::string e = "ee_" + num(i);
    out += "\n         (ite (s1 " + e + ") (s2 " + e + ") (not (s2 " + e + ")))";
  }
  out += ")))\n";
}

void yices_settoelems_def(std::string& out, int A) {
  // An element is in the result when some address of the set has a cell with that element as data.
  // With A = 1 the disjunction tries null and aa_1. The text names set, heap and setElem at once,
  // so the three types must have been written.
  out +=
      "(define set2elem::(-> set heap setElem)\n  (lambda (s::set m::heap)\n    (lambda "
      "(e::elem)\n      (or (and (= e (data (m null))) (s null))\n";
  for (int i = 1; i <= A; ++i)
    out += "          (and (= e (data (m aa_" + num(i) + "))) (s aa_" + num(i) + "))\n";
  out += "))))\n";
}

// With no address beyond null the only position is 0, and the first locked
// address is found there or nowhere.
void yices_firstlock_def(std::string& out, int A) {
  // A position counts as locked when it lies within the path and the cell of its address has a
  // lock other than NoThread. The length guard keeps addresses beyond the end of the path from
  // being reported.
  out +=
      "(define getlockat::(-> heap path range_address thid)\n  (lambda (h::heap p::path "
      "i::range_address)\n    (lock (h ((select p at) i)))))\n"
      "(define getaddrat::(-> path range_address address)\n  (lambda (p::path "
      "i::range_address)\n    ((select p at) i)))\n"
      "(define islockedpos::(-> heap path range_address bool)\n    (lambda (h::heap p::path "
      "i::range_address)\n        (and (< i (select p length)) (/= NoThread (getlockat h p "
      "i)))))\n";
  // The last position has no successor to try, so it falls back to null. In a heap that meets
  // isheap null itself is unlocked, so a null result means that no address of the path is locked.
  if (A >= 1) {
    out += "(define firstlockfrom" + num(A) +
           "::(-> heap path address)\n   (lambda (h::heap p::path)\n     (if (islockedpos h p " +
           num(A) + ") (getaddrat p " + num(A) + ") null)))\n";
    // Emitted from A - 1 down to 1 so that the function a step falls through to is already
    // defined. With A = 3 the text holds firstlockfrom3, then 2, then 1.
    for (int i = A - 1; i >= 1; --i)
      out += "(define firstlockfrom" + num(i) +
             "::(-> heap path address)\n   (lambda (h::heap p::path)\n     (if (islockedpos h p " +
             num(i) + ") (getaddrat p " + num(i) + ") (firstlockfrom" + num(i + 1) + " h p))))\n";
  }
  // The search starts at position 0 and moves upward, so the first hit is the locked address
  // nearest the start of the path.
  out +=
      "(define firstlock::(-> heap path address)\n   (lambda (h::heap p::path)\n     (if "
      "(islockedpos h p 0) (getaddrat p 0) ";
  out += A >= 1 ? "(firstlockfrom1 h p)" : "null";
  out += ")))\n";
}

// An address off a path has its place at max_address or beyond the length
// (the paths that the definitions build only grow, and a path with a place
// for every address holds them all), so the paths built from a single one
// keep their sets of addresses to the addresses added.
void yices_path_defs(std::string& out, int A) {
  out +=
      "(define rev_position::(-> path path range_address bool)\n  (lambda (p::path p_rev::path "
      "i::range_address)\n     (=> (< i (select p length))\n         (= ((select p at) i) "
      "((select p_rev at) (- (select p length) i))))))\n"
      "(define rev::(-> path path bool)\n  (lambda (p::path p_rev::path)\n  (and (= (select p "
      "length) (select p_rev length))";
  for (int i = 0; i <= A; ++i) out += "\n      (rev_position p p_rev " + num(i) + ")";
  out += ")))\n";
  GM::sm_decl_const(sm(), "epsilon", "path");
  // The empty path has length 0, so the values its two functions give are out of its range: no
  // place is below 0, and path2set of it holds nothing. The builders for single paths follow the
  // same record layout.
  out +=
      "(define epsilonat::pathat\n  (lambda (r::range_address) null))\n"
      "(define epsilonwhere::pathwhere\n  (lambda (a::address) 0))\n"
      "(define epsilon::path\n   (mk-record length::0 at::epsilonat where::epsilonwhere))\n"
      "(define singletonat::(-> address pathat)\n  (lambda (a::address)\n    (lambda "
      "(r::range_address)\n      (if (= r 0) a null))))\n"
      "(define singletonwhere::(-> address pathwhere)\n  (lambda (a::address)\n    (lambda "
      "(b::address)\n      (if (= a b) 0 max_address))))\n"
      "(define singlepath::(-> address path)\n   (lambda (a::address)\n     (mk-record length::1 "
      "at::(singletonat a)         where::(singletonwhere a))))\n"
      "(define is_singlepath::(-> address path bool)\n    (lambda (a::address p::path)\n        "
      "(and (ispath p)\n             (= (select p length) 1)\n             (= ((select p at) 0) "
      "a))))\n"
      "(define path_length::(-> path range_address)\n    (lambda (p1::path)\n        (select p1 "
      "length)))\n"
      "(define at_path::(-> path range_address address)\n    (lambda (p1::path "
      "i::range_address)\n        ((select p1 at) i)))\n"
      "(define equal_paths_at::(-> path range_address path range_address bool)\n    (lambda "
      "(p1::path i::range_address p2::path j::range_address)\n        (ite (< i (path_length "
      "p1))\n      (= (at_path p1 i) (at_path p2 j))\n             true)))\n";
  // Appending is a relation on three paths, not a function: the result is a given path whose
  // length and contents are checked. Lengths must add up, so 2 and 1 require 3.
  out +=
      "(define is_append::(-> path path path bool)\n   (lambda (p1::path p2::path p_res::path)\n "
      "     (and (= (+ (path_length p1) (path_length p2)) (path_length p_res))";
  // The first path must sit at the front of the result, position for position. Positions at or
  // beyond its length hold trivially through the guard in equal_paths_at.
  for (int i = 0; i <= A; ++i)
    out += "\n           (equal_paths_at p1 " + num(i) + " p_res " + num(i) + ")";
  // The second path is compared shifted by the length of the first: when p1 has length 2, position
  // 0 of p2 is matched with position 2 of the result.
  for (int i = 0; i <= A; ++i)
    out +=
        "\n           (equal_paths_at p2 " + num(i) + " p_res (+ (path_length p1) " + num(i) + "))";
  out += ")))\n";
}

// path_i is the path of the i addresses from `from` on; getp_i returns it
// when the last of them is `to`, so every step, the last one (A+1
// addresses) too, returns a path that ends at `to`.
void yices_getp_def(std::string& out, int A) {
  // Adding an address writes it at the old length, records that same number as its place and
  // raises the length by one. Both functions are updated together, because ispath and path2set
  // rely on their agreement. The base path1 uses singlepath, so the path definitions must come
  // first.
  out +=
      "(define update_pathat::(-> pathat range_address address pathat)\n    (lambda (f::pathat "
      "i::range_address a::address)\n        (lambda (j::range_address)\n            (if (= i "
      "j) a (f j)))))\n"
      "(define update_pathwhere::(-> pathwhere address range_address pathwhere)\n    (lambda "
      "(g::pathwhere a::address i::range_address)\n        (lambda (b::address)\n            "
      "(if (= b a) i (g b)))))\n"
      "(define add_to_path::(-> path address path)\n    (lambda (p::path a::address)\n        "
      "(mk-record length::(+ 1 (select p length ))\n                   at::(update_pathat "
      "(select p at) (select p length) a)\n                   where::(update_pathwhere (select "
      "p where) a (select p length)))))\n"
      "(define path1::(-> heap address path)\n     (lambda (h::heap a::address)\n        "
      "(singlepath a)))\n";
  // Goes to A + 1 because a path can hold that many addresses. The i-th path adds the address
  // reached after i - 1 steps: path3 is path2 followed by next2 of the start.
  for (int i = 2; i <= A + 1; ++i)
    out += "(define path" + num(i) +
           "::(-> heap address path)\n    (lambda (h::heap a::address)\n        (add_to_path "
           "(path" +
           num(i - 1) + " h a) (next" + num(i - 1) + " h a))))\n";
  // The longest attempt comes first in the text since the shorter ones call it. If A steps do not
  // lead to the target either, the answer is epsilon, the sign that there is no path.
  out += "(define getp" + num(A + 1) +
         "::(-> heap address address path)\n    (lambda (h::heap from::address to::address)\n   "
         "     (if (= (next" +
         num(A) + " h from) to) \n            (path" + num(A + 1) +
         " h from)\n            epsilon)))\n";
  // Evaluation runs the other way, from getp1 upward, so the shortest route wins and holds no
  // address twice. With A = 1, getp1 tests whether from equals to and returns path1; otherwise
  // getp2 tests next1 and returns path2 or epsilon.
  for (int i = A; i >= 1; --i)
    out += "(define getp" + num(i) +
           "::(-> heap address address path)\n    (lambda (h::heap from::address to::address)\n "
           "       (if (= (next" +
           num(i - 1) + " h from) to) \n            (path" + num(i) +
           " h from)\n            (getp" + num(i + 1) + " h from to))))\n";
  // The public name starts the chain at its shortest attempt. The companion isgetp compares with
  // eqpath, so values beyond the length of the two paths do not count.
  out +=
      "(define getp::(-> heap address address path)\n    (lambda (h::heap from::address "
      "to::address)\n       (getp1 h from to)))\n"
      "(define isgetp::(-> heap address address path bool)\n   (lambda (h::heap from::address "
      "to::address p::path)\n      (eqpath p (getp h from to))))\n";
}

void yices_reach_def(std::string& out) {
  // The test against epsilon is what makes this a reachability claim: without it, an unreachable
  // target and an empty p would satisfy the first conjunct.
  out +=
      "(define reach::(-> heap address address path bool)\n    (lambda (h::heap from::address "
      "to::address p::path)\n      (and (= (getp h from to) p) (not (= p epsilon)))))\n";
}

void defs(std::string& out, int A, int Tn, int E, const needs& n, bool emp) {
  // Ordered lists compare data with lesselem, so they need the order axioms even if the formula
  // has no element comparison of its own. These stand first, ahead of yices_orderlist_def.
  if (n.any({special_op::ElemOrder, special_op::OrderedList})) yices_elemorder_def(out, E);
  if (n.has(sort::Cell)) yices_cell_defs(out);
  // The heap access rests on the heap type, written for memories only.
  if (n.has(sort::Mem)) {
    // Comes after the cell definitions, whose error cell both the well-formed heap and the empty
    // memory name. A listed Mem implies Cell through needs, so those definitions are present.
    yices_heap_defs(out);
    if (emp) yices_emp_heap_def(out);
  }
  if (n.has(sort::Set)) yices_set_defs(out, A);
  // These operations follow next pointers. The step functions have to stand before isreachable,
  // orderlist and getp, and are left out when nothing walks the heap.
  if (n.any(
          {special_op::Addr2Set, special_op::OrderedList, special_op::Getp, special_op::Reachable}))
    yices_nextiter_def(out, A);
  if (n.has(special_op::Addr2Set)) {
    // The set is defined through isreachable, so the two go out as a pair in this order.
    yices_reachable_def(out, A);
    yices_address2set_def(out);
  }
  if (n.has(special_op::OrderedList)) yices_orderlist_def(out, A);
  if (n.has(special_op::Path2Set)) yices_path2set_def(out);
  if (n.has(sort::SetTh)) yices_setth_defs(out, Tn);
  if (n.has(sort::SetElem)) yices_setelem_defs(out, E);
  if (n.has(special_op::Set2Elem)) yices_settoelems_def(out, A);
  if (n.has(special_op::FirstLock)) yices_firstlock_def(out, A);
  // Gives epsilon, which getp and reach name, and singlepath, which path1 calls, so it stays ahead
  // of the next two lines. The Getp and Reachable operations force the Path sort in needs, hence
  // they cannot be written without it.
  if (n.has(sort::Path)) yices_path_defs(out, A);
  if (n.any({special_op::Getp, special_op::Reachable})) yices_getp_def(out, A);
  // Reach calls getp, which the line above writes under this operation too.
  if (n.has(special_op::Reachable)) yices_reach_def(out);
}

// ---- Formulas ---------------------------------------------------------------

// What a formula uses beyond its sorts and operations: program counters
// (over threads), the empty memory, and havoc elements (each an element of
// its own).
struct Uses : traversal::Walk<Uses> {
  // Decides whether the counters are declared and, through declared_sorts, whether the thread type
  // is asked for.
  bool pc = false;
  bool emp = false;
  // The number of havoc elements met on the walk. It has to cover those the printer will number,
  // because define_havocs declares exactly this many names.
  int havocs = 0;
  using Walk::operator();
  // A variable can carry a thread term as its parameter, and that term may itself hold a memory or
  // a havoc element, so it is walked as well.
  void operator()(const T::variable& v) {
    if (v.th) (*this)(*v.th);
  }
  void on(const T::Emp&) { emp = true; }
  void on(const T::HavocListElem&) { ++havocs; }
  void on(const T::PC& x) {
    pc = true;
    // This handler takes the place of the plain descent for the atom, so it continues into the
    // parts itself; otherwise a use inside the thread term would be missed.
    traversal::walk(*this, x);
  }
  void on(const T::PCUpdate& x) {
    pc = true;
    traversal::walk(*this, x);
  }
  void on(const T::PCRange& x) {
    pc = true;
    traversal::walk(*this, x);
  }
};

std::string havoc_name(int i) {
  // Shared by the declarations and the printer, so the two cannot drift apart in spelling. Numbers
  // start at 1.
  return "havoc_elem_" + num(i);
}

// The terms that only wrap a term of one sort, printed as that term.
template <class X>
constexpr bool is_wrapped_term =
    std::is_same_v<X, T::SetT> || std::is_same_v<X, T::ElemT> || std::is_same_v<X, T::TidT> ||
    std::is_same_v<X, T::AddrT> || std::is_same_v<X, T::CellT> || std::is_same_v<X, T::SetThT> ||
    std::is_same_v<X, T::SetElemT> || std::is_same_v<X, T::PathT> || std::is_same_v<X, T::MemT>;

// Prints terms, atoms, literals and formulas onto the query. Every visit
// names each constructor and ends with a static_assert, so that a new
// constructor cannot print nothing.
struct Printer {
  // Held by reference: the printer appends to the caller's string, which must outlive it.
  std::string& out;
  // Raised before use, so a fresh printer starts with havoc_elem_1. One printer must write a whole
  // query, or separate havoc elements would get the same name and be forced equal.
  int havocs = 0;  // havoc elements printed so far

  void name(const T::variable& v) {
    // A local x of procedure main, primed, becomes main_x'. This text is also what
    // yices_define_var declares, so a change here reaches declarations and uses alike.
    if (v.proc) out += *v.proc + "_";
    out += v.id;
    if (v.primed) out += "'";
  }
  // A global names one value whatever thread it is read at; a local is a
  // function over threads, read at its thread parameter when it has one.
  void var(const T::variable& v) {
    // Needs both a procedure and a thread: local x of main at thread t gives (main_x t). A local
    // with no thread falls through to the bare name, which denotes the whole function, and a
    // global ignores a thread it may carry.
    if (v.proc && v.th) {
      out += " (";
      name(v);
      out += " ";
      tid(*v.th);
      out += ")";
    } else {
      out += " ";
      name(v);
    }
  }

  void app(const char* head, const auto&... args) {
    // Writes a prefix application, folding over the arguments in order with a space before each.
    // The overload of print picks the text by argument type, so app("union", x, y) gives (union x
    // y) with both sides expanded.
    out += "(";
    out += head;
    ((out += " ", print(args)), ...);
    out += ")";
  }

  void tid(const T::tid& t) { print(t); }

  void print(const T::variable& v) { var(v); }
  template <class U>
  void print(const Box<U>& b) {
    // Boxes are only the indirection of the recursive types and leave no trace in the text.
    print(*b);
  }
  void print(const T::tid& t) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::NoThid>)
            out += "NoThread";
          else if constexpr (std::is_same_v<X, T::VarTh>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::CellLockId>)
            app("lock", x.c);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        t.v);
  }
  void print(const T::elem& e) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::HavocListElem>)
            out += havoc_name(++havocs);
          else if constexpr (std::is_same_v<X, T::LowestElem>)
            out += "lowestElem";
          else if constexpr (std::is_same_v<X, T::HighestElem>)
            out += "highestElem";
          else if constexpr (std::is_same_v<X, T::VarElem>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::CellData>)
            app("data", x.c);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        e.v);
  }
  void print(const T::addr& a) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Null>)
            out += "null";
          else if constexpr (std::is_same_v<X, T::VarAddr>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::Next>)
            app("next", x.c);
          else if constexpr (std::is_same_v<X, T::FirstLocked>)
            app("firstlock", x.m, x.p);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        a.v);
  }
  void print(const T::cell& c) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Error>)
            out += "error";
          else if constexpr (std::is_same_v<X, T::VarCell>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::MkCell>)
            app("mkcell", x.e, x.a, x.t);
          else if constexpr (std::is_same_v<X, T::CellLock>)
            app("cell_lock", x.c, x.t);
          else if constexpr (std::is_same_v<X, T::CellUnlock>)
            app("cell_unlock", x.c);
          else if constexpr (std::is_same_v<X, T::CellAt>) {
            // A memory is a function from addresses to cells, so reading one is plain application:
            // heap h at a is (h a), the same value deref would give.
            out += "(";
            print(x.m);
            out += " ";
            print(x.a);
            out += ")";
          } else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        c.v);
  }
  void print(const T::set& s) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::EmptySet>)
            out += "empty";
          else if constexpr (std::is_same_v<X, T::VarSet>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::Singl>)
            app("singleton", x.a);
          else if constexpr (std::is_same_v<X, T::Union>)
            app("union", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::Intr>)
            app("intersection", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::SetDiff>)
            app("setdiff", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::PathToSet>)
            app("path2set", x.p);
          else if constexpr (std::is_same_v<X, T::AddrToSet>)
            app("address2set", x.m, x.a);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        s.v);
  }
  void print(const T::setth& s) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::EmptySetTh>)
            out += "emptyth";
          else if constexpr (std::is_same_v<X, T::VarSetTh>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::SinglTh>)
            app("singletonth", x.t);
          else if constexpr (std::is_same_v<X, T::UnionTh>)
            app("unionth", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::IntrTh>)
            app("intersectionth", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::SetDiffTh>)
            app("setdiffth", x.x, x.y);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        s.v);
  }
  void print(const T::setelem& s) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::EmptySetElem>)
            out += "emptyelem";
          else if constexpr (std::is_same_v<X, T::VarSetElem>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::SinglElem>)
            app("singletonelem", x.e);
          else if constexpr (std::is_same_v<X, T::UnionElem>)
            app("unionelem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::IntrElem>)
            app("intersectionelem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::SetDiffElem>)
            app("setdiffelem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::SetToElems>)
            app("set2elem", x.s, x.m);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        s.v);
  }
  void print(const T::path& p) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Epsilon>)
            out += "epsilon";
          else if constexpr (std::is_same_v<X, T::VarPath>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::SimplePath>)
            app("singlepath", x.a);
          else if constexpr (std::is_same_v<X, T::GetPath>)
            app("getp", x.m, x.a1, x.a2);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        p.v);
  }
  void print(const T::mem& m) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Emp>)
            out += "emp";
          else if constexpr (std::is_same_v<X, T::VarMem>)
            var(*x.v);
          else if constexpr (std::is_same_v<X, T::Update>)
            app("update_heap", x.m, x.a, x.c);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        m.v);
  }
  void print(const T::term& t) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::VarT>) {
            var(*x.v);
          } else if constexpr (std::is_same_v<X, T::VarUpdate>) {
            // Updates a thread-indexed function at one point. A local with no thread parameter
            // prints as the function's name, so the result is that function with a new value at
            // the given thread and the old values elsewhere.
            out += "(update ";
            var(*x.v);
            out += " (";
            print(x.t);
            out += ") ";
            print(x.x);
            out += ")";
          } else if constexpr (is_wrapped_term<X>) {
            // The field tuple is unpacked into a lambda with one parameter, so listing a
            // constructor with two fields in is_wrapped_term fails to compile instead of dropping
            // a part.
            std::apply([&](const auto& inner) { print(inner); }, x.fields());
          } else {
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
          }
        },
        t.v);
  }

  // How two terms of the left term's kind are compared: sets and paths by
  // their members (a path's cells beyond its length, and a set's
  // representation, play no part), everything else by "=". A variable of
  // those sorts counts when it names one value (not a local read at no
  // thread, which is a function over threads).
  static const char* comparison(const T::term& l) {
    // Starts as Unknown, which ends in "=". Updates and locals read at no thread keep it, since
    // both denote functions over threads and eqpath or seteq would not accept them.
    sort s = sort::Unknown;
    if (const auto* v = std::get_if<T::VarT>(&l.v)) {
      if (!v->v->proc || v->v->th) s = v->v->sort;
    } else if (!std::holds_alternative<T::VarUpdate>(l.v)) {
      // For a term that is neither a variable nor an update the sort follows from its constructor.
      // The right term is not looked at, so the two sides are taken to have the same sort.
      s = T::get_sort_from_term(l);
    }
    // Each sort has its own case and there is no default, so a compiler that checks enum switches
    // can point out a sort added later. A null result tells the caller to use the built-in
    // equality.
    switch (s) {
      case sort::Set:
        return "seteq";
      case sort::SetTh:
        return "seteqth";
      case sort::Path:
        return "eqpath";
      case sort::Elem:
      case sort::Thid:
      case sort::Addr:
      case sort::Cell:
      case sort::SetElem:
      case sort::Mem:
      case sort::Unknown:
        return nullptr;
    }
    return nullptr;
  }

  void pc(int pos, const std::optional<T::tid>& th, bool primed) {
    // Thread t at position 3 gives (= (pc t) 3), or (= (pc_prime t) 3) for the next state.
    out += "(= (";
    out += primed ? "pc_prime" : "pc";
    out += " ";
    counter_thread(th);
    out += ") " + num(pos) + ")";
  }
  // A counter read at no thread is the counter of NoThread.
  void counter_thread(const std::optional<T::tid>& th) {
    if (th)
      tid(*th);
    else
      out += "NoThread";
  }

  void print(const T::atom& a) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Append>)
            app("is_append", x.p1, x.p2, x.p3);
          else if constexpr (std::is_same_v<X, T::Reach>)
            app("reach", x.m, x.a1, x.a2, x.p);
          else if constexpr (std::is_same_v<X, T::OrderList>)
            app("orderlist", x.m, x.a1, x.a2);
          else if constexpr (std::is_same_v<X, T::In>)
            member(x.s, x.a);
          else if constexpr (std::is_same_v<X, T::SubsetEq>)
            app("subseteq", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::InTh>)
            member(x.s, x.t);
          else if constexpr (std::is_same_v<X, T::SubsetEqTh>)
            app("subseteqth", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::InElem>)
            member(x.s, x.e);
          else if constexpr (std::is_same_v<X, T::SubsetEqElem>)
            app("subseteqelem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::LessElem>)
            app("lesselem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::GreaterElem>)
            app("greaterelem", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::Eq>) {
            // A set equation becomes (seteq s r), while an address equation stays (= a b). The
            // comparison functions exist in the text because the sort that selects them also
            // selects their definitions.
            if (const char* c = comparison(*x.e.l))
              app(c, x.e.l, x.e.r);
            else
              app("=", x.e.l, x.e.r);
          } else if constexpr (std::is_same_v<X, T::InEq>) {
            if (const char* c = comparison(*x.e.l)) {
              // The comparison functions have no negative twin, so their result is negated. The
              // built-in equality has "/=" and needs no wrapper.
              out += "(not ";
              app(c, x.e.l, x.e.r);
              out += ")";
            } else {
              app("/=", x.e.l, x.e.r);
            }
          } else if constexpr (std::is_same_v<X, T::PC>)
            pc(x.pos, x.th, x.primed);
          else if constexpr (std::is_same_v<X, T::PCUpdate>) {
            // Constrains the whole next-state function: the named thread goes to the given
            // position and every other thread keeps its current one. A mere equality at one thread
            // would leave the others free to jump.
            out += "(= pc_prime (update pc (";
            tid(*x.th);
            out += ") " + num(x.pos) + "))";
          } else if constexpr (std::is_same_v<X, T::PCRange>) {
            // An inclusive range, with the thread printed twice since the counter appears in both
            // bounds. Positions 2 to 4 at thread t give (and (<= 2 (pc t)) (<= (pc t) 4)).
            const char* c = x.primed ? "pc_prime" : "pc";
            out += "(and (<= " + num(x.lo) + " (" + c + " ";
            counter_thread(x.th);
            out += ")) (<= (" + std::string(c) + " ";
            counter_thread(x.th);
            out += ") " + num(x.hi) + "))";
          } else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        a.v);
  }
  // The set applied to the member.
  template <class S, class M>
  void member(const S& s, const M& m) {
    // Sets are functions to bool, so applying one to a candidate member is the membership test: a
    // in s prints as (s a). The same text serves address, thread and element sets.
    out += "(";
    print(s);
    out += " ";
    print(m);
    out += ")";
  }

  void print(const T::literal& l) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::Atom>) {
            print(x.a);
          } else if constexpr (std::is_same_v<X, T::NegAtom>) {
            // Negation wraps the finished atom, so it works for atoms of every kind, including an
            // inequation that is itself printed as a negated comparison.
            out += "(not ";
            print(x.a);
            out += ")";
          } else {
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
          }
        },
        l.v);
  }

  void print(const T::formula& f) {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, T::True>)
            out += " true ";
          else if constexpr (std::is_same_v<X, T::False>)
            out += " false ";
          else if constexpr (std::is_same_v<X, T::Literal>)
            print(x.l);
          else if constexpr (std::is_same_v<X, T::And>)
            binary("(and ", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::Or>)
            binary("(or ", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::Not>) {
            out += "(not ";
            print(x.f);
            out += ")";
          } else if constexpr (std::is_same_v<X, T::Implies>)
            binary("(=> ", x.x, x.y);
          else if constexpr (std::is_same_v<X, T::Iff>)
            binary("(= ", x.x, x.y);
          else
            static_assert(!std::is_same_v<X, X>, "a constructor without a text");
        },
        f.v);
  }
  void binary(const char* head, const Box<T::formula>& a, const Box<T::formula>& b) {
    // The head brings its own opening parenthesis and trailing space, and the closing one is added
    // here. Equivalence is passed in with the head "(= ", as equality of two truth values.
    out += head;
    print(a);
    out += " ";
    print(b);
    out += ")";
  }
};

// ---- Variables ----------------------------------------------------------------

constexpr sort kDeclarationOrder[] = {sort::Set,  sort::Elem,   sort::Thid,    sort::Addr,
                                      sort::Cell, sort::SetTh,  sort::SetElem, sort::Path,
                                      sort::Mem,  sort::Unknown};

// The assertion that keeps a variable's value well formed, if its sort has
// one; `ref` is its reference. A thread is well formed when it is a running
// thread, which only the condition's thread identifiers are known to be
// (`thread_id`): a program's variable of sort tid may hold NoThread.
void well_formed(std::string& out, sort s, const std::string& ref, bool thread_id) {
  switch (s) {
    case sort::Thid:
      // Excluding NoThread from a variable that may hold it would discard models the formula
      // allows, so the assertion is tied to the flag.
      if (thread_id) out += "(assert (/= " + ref + " NoThread))\n";
      break;
    case sort::Path:
      // Keeps the solver from choosing a path whose at and where functions contradict each other,
      // on which path2set rests.
      out += "(assert (ispath " + ref + "))\n";
      break;
    case sort::Mem:
      out += "(assert (isheap " + ref + "))\n";
      break;
    case sort::Set:
    case sort::Elem:
    case sort::Addr:
    case sort::Cell:
    case sort::SetTh:
    case sort::SetElem:
    case sort::Unknown:
      break;
  }
}

void yices_define_var(std::string& out, const std::vector<T::variable>& threads,
                      const std::set<TllThreadIds::key>& ids, const T::variable& v) {
  // The bare name without a thread, since this is what gets declared; the references used in
  // assertions are built separately.
  std::string n;
  Printer{n}.name(v);
  const std::string type = sort_str(v.sort);
  if (!v.proc) {
    // The map records a global as a constant of its sort. The definition that follows uses the
    // type name from sort_str, which has to match the preamble.
    GM::sm_decl_const(sm(), n, GM::conv_sort(v.sort));
    out += "(define " + n + "::" + type + ")\n";
    well_formed(out, v.sort, n, TllThreadIds::is_thread_id(ids, v));
    return;
  }
  // A local is declared once as a function from thid, however many threads read it: local x of
  // main with sort Addr gives (define main_x::(-> thid address)).
  GM::sm_decl_fun(sm(), n, {"thid"}, {type});
  out += "(define " + n + "::(-> thid " + type + "))\n";
  // A local is a program's variable: its value at a thread, if a thread,
  // may be NoThread.
  for (const T::variable& t : threads) {
    // Builds the value at one thread constant, for instance (main_p t) for a local path p of main.
    // With no thread constants in the formula the loop writes nothing and the function stays
    // unconstrained.
    std::string ref;
    Printer{ref}.var(T::param_var(v, T::tid{T::VarTh{t}}));
    well_formed(out, v.sort, ref, false);
  }
}

// Each variable once, whatever threads it is read at; the thread constants
// (globals of sort Thid) are the threads at which the locals are kept well
// formed, and those of `ids` are the running threads.
void define_variables(std::string& out, const T::VariableSet& vs,
                      const std::set<TllThreadIds::key>& ids) {
  // Collected before anything is declared, because the assertions of every local are written at
  // these threads.
  std::vector<T::variable> threads;
  for (const T::variable& t : T::varset_of_sort(vs, sort::Thid))
    if (!t.proc) threads.push_back(t);
  // Sorts are declared in the order of the table, and one absent from it would never be declared.
  // Thid stands before Path and Mem there, whose assertions for locals name the thread constants.
  // Set and Elem may come earlier because well_formed writes nothing for them.
  for (sort s : kDeclarationOrder) {
    const T::VariableSet of_sort = T::varset_of_sort(vs, s);
    // The thread constants come before the thread-local threads, whose
    // assertions read them.
    if (s == sort::Thid)
      for (const T::variable& t : threads) yices_define_var(out, threads, ids, t);
    // The thread constants were declared just above, so they are skipped here; a second definition
    // of the same name would otherwise follow. For sort Thid this leaves the locals.
    for (const T::variable& v : of_sort)
      if (s != sort::Thid || v.proc) yices_define_var(out, threads, ids, v);
  }
}

void define_havocs(std::string& out, int n) {
  // Runs from 1 to n to meet the printer's numbering: two havoc elements in the formula need
  // havoc_elem_1 and havoc_elem_2. With n = 0 nothing is written.
  for (int i = 1; i <= n; ++i) {
    GM::sm_decl_const(sm(), havoc_name(i), GM::conv_sort(sort::Elem));
    out += "(define " + havoc_name(i) + "::elem)\n";
  }
}

// The sorts a query's declarations need besides those of its terms: the
// sorts of its variables, and threads for thread-local variables and
// program counters.
std::vector<sort> declared_sorts(std::vector<sort> sorts, const T::VariableSet& vs, bool pc) {
  for (const T::variable& v : vs) {
    // Repeats are harmless, since needs keeps the sorts in a set. A variable's own sort has to be
    // here because its declaration names the type, and for paths and memories its assertion names
    // ispath or isheap.
    sorts.push_back(v.sort);
    if (v.proc) sorts.push_back(sort::Thid);
  }
  if (pc) sorts.push_back(sort::Thid);
  return sorts;
}

// The head of a query: domains, definitions and variables.
void head(std::string& out, const SmpTll::model_size& size, const needs& n, const Uses& uses,
          const T::VariableSet& vs, const std::set<TllThreadIds::key>& ids, int positions) {
  // Each step refers to names from the ones before: definitions use the types, and variable
  // declarations use the types and the tests ispath and isheap. The counters and the empty memory
  // go in only if the walk has met them.
  preamble(out, size.num_addrs, size.num_tids, size.num_elems, n, uses.pc, positions);
  defs(out, size.num_addrs, size.num_tids, size.num_elems, n, uses.emp);
  define_variables(out, vs, ids);
  define_havocs(out, uses.havocs);
}

}  // namespace

int& prog_lines() {
  // Hands out a reference into the shared state, so callers both read and set the count through
  // it. A module reset brings it back to 0.
  return state().prog_lines;
}

std::string sort_str(sort s) {
  // These texts are the type names the preamble writes, capital letters included, as in setElem; a
  // memory is called heap there. Changing one side alone would leave variables with an undeclared
  // type.
  switch (s) {
    case sort::Set:
      return "set";
    case sort::Elem:
      return "elem";
    case sort::Thid:
      return "thid";
    case sort::Addr:
      return "address";
    case sort::Cell:
      return "cell";
    case sort::SetTh:
      return "setth";
    case sort::SetElem:
      return "setElem";
    case sort::Path:
      return "path";
    case sort::Mem:
      return "heap";
    case sort::Unknown:
      return "unknown";
  }
  // Reached only for a value outside the enumerators, as each of them returns above.
  return "unknown";
}

void yices_preamble(std::string& out, int A, int Tn, int E, const std::vector<sort>& sorts) {
  // Built without operations, so no sort is added on their account. A caller who will also ask
  // yices_defs for getp, reach, firstlock or path2set has to list Path here, or the path types
  // will be absent. Counters are declared whenever threads are.
  const needs n(sorts, {});
  preamble(out, A, Tn, E, n, n.threads(), prog_lines());
}

void yices_defs(std::string& out, int A, int Tn, int E, const std::vector<sort>& sorts,
                const std::vector<special_op>& ops) {
  // Takes operations as well as sorts, and must follow a preamble with the same sizes, as the
  // unrolled texts name its constants. The empty memory is not defined on this route.
  defs(out, A, Tn, E, needs(sorts, ops), false);
}

namespace {

// The common end of the formula entry points, which have already cleared the sort map and chosen
// the sizes. It fills the map again while the head is written.
std::string sized_query(const T::formula& f, const SmpTll::model_size& size, int positions) {
  Uses uses;
  // The walk comes first, because the declarations depend on its findings and have to stand ahead
  // of the formula in the text.
  uses(f);
  const T::VariableSet vs = T::get_varset_from_formula(f);
  // Two sources are joined: the sorts of the terms and those that variables and counters call for.
  // A local of any sort, for example, adds Thid even if no thread term occurs.
  const needs n(declared_sorts(T::required_sorts(f), vs, uses.pc), T::special_ops(f));
  std::string out;
  out.reserve(1024);
  head(out, size, n, uses, vs, TllThreadIds::of(f), positions);
  out += "(assert+\n";
  // A fresh printer for the whole formula, so its havoc numbering starts at 1 and lines up with
  // the names declared in the head.
  Printer{out}.print(f);
  out += ")\n(check)";
  return out;
}

std::string literals_query(const std::vector<T::literal>& ls, const SmpTll::model_size& size,
                           int positions) {
  // The literals are wrapped as a conjunction just to collect their variables in one set, so that
  // a variable shared by two literals is declared once.
  const T::conjunctive_formula c{T::Conj{ls}};
  std::vector<sort> sorts;
  std::vector<special_op> ops;
  Uses uses;
  // Sorts and operations are gathered literal by literal, each wrapped as a formula, while a
  // single walk object adds up over the list. Two literals with one havoc element each thus give a
  // count of 2.
  for (const T::literal& l : ls) {
    const T::formula f{T::Literal{l}};
    for (sort s : T::required_sorts(f)) sorts.push_back(s);
    for (special_op o : T::special_ops(f)) ops.push_back(o);
    uses(l);
  }
  const T::VariableSet vs = T::get_varset_from_conj(c);
  const needs n(declared_sorts(sorts, vs, uses.pc), ops);
  std::string out;
  out.reserve(1024);
  head(out, size, n, uses, vs, TllThreadIds::of_all(ls), positions);
  out += "(assert+\n    (and";
  // One printer across the loop, because it carries the havoc counter: a new one per literal would
  // restart at havoc_elem_1 and identify elements that should be independent.
  Printer p{out};
  for (const T::literal& l : ls) {
    out += "\n         ";
    p.print(l);
  }
  out += "))\n(check)";
  return out;
}

}  // namespace

// The first argument has no effect on the text. The strategy and options decide the domain sizes,
// and the position count comes from the module state.
std::string formula_to_str(bool /*co_opt*/, SmpTll::cutoff_strategy strategy,
                           const SmpTll::options_ref& options, const T::formula& f) {
  // Cleared before anything is declared, so that entries of an earlier query do not mix with the
  // ones recorded now.
  GM::clear_sort_map(sm());
  return sized_query(f, SmpTll::cut_off(strategy, options, f), prog_lines());
}

std::string formula_to_str(bool /*co_opt*/, SmpTll::cutoff_strategy strategy,
                           const SmpTll::cutoff_options& options, const T::formula& f,
                           int positions) {
  // Same path as the overload above, but the position count is an argument, so the stored
  // prog_lines value plays no part in the result.
  GM::clear_sort_map(sm());
  return sized_query(f, SmpTll::cut_off(strategy, options, f), positions);
}

std::string formula_to_str_sized(const T::formula& f, const SmpTll::model_size& size,
                                 int positions) {
  // For callers that have the domain sizes already: no cutoff is computed, and the given sizes go
  // straight into the preamble and the unrolled definitions.
  GM::clear_sort_map(sm());
  return sized_query(f, size, positions);
}

std::string literal_list_to_str(const std::vector<T::literal>& ls) {
  GM::clear_sort_map(sm());
  // The sizes come from the literals taken as one conjunction, so they account for the list as a
  // whole and not for each literal alone.
  return literals_query(ls, SmpTll::cut_off_normalized(T::conjunctive_formula{T::Conj{ls}}),
                        prog_lines());
}

std::string literal_list_to_str(const std::vector<T::literal>& ls,
                                const SmpTll::cutoff_options& options, int positions) {
  GM::clear_sort_map(sm());
  // The sizes follow the given options here, and the positions come from the argument instead of
  // the module state.
  return literals_query(
      ls, SmpTll::cut_off_normalized(T::conjunctive_formula{T::Conj{ls}}, options), positions);
}

std::string conjformula_to_str(const T::conjunctive_formula& c) {
  // The constant cases need no types, sizes or variables, so they are complete queries by
  // themselves and are answered before any cutoff is computed.
  if (std::holds_alternative<T::FalseConj>(c.v)) return "(assert+ false)\n(check)";
  if (std::holds_alternative<T::TrueConj>(c.v)) return "(assert+ true)\n(check)";
  // With both constants handled, the literal list is what remains to be read; std::get would throw
  // for another alternative.
  return literal_list_to_str(std::get<T::Conj>(c.v).ls);
}

std::string conjformula_to_str(const T::conjunctive_formula& c,
                               const SmpTll::cutoff_options& options, int positions) {
  if (std::holds_alternative<T::FalseConj>(c.v)) return "(assert+ false)\n(check)";
  if (std::holds_alternative<T::TrueConj>(c.v)) return "(assert+ true)\n(check)";
  // Passes the options and positions through, so the result is that of the literal list overload
  // with the same arguments.
  return literal_list_to_str(std::get<T::Conj>(c.v).ls, options, positions);
}

GM::sort_map get_sort_map() {
  // Hands out a copy, so the caller's map is not emptied when the next query clears the shared
  // one.
  return GM::copy_sort_map(sm());
}

}  // namespace YicesTllQuery
