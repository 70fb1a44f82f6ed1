// The Yices list-and-lock writer: its texts piece by piece, whole queries,
// and list-and-lock formulas decided by the built `yices`, with the evidence
// of a satisfiable query read back and checked against the formula.
#include "solvers/yices_tll_query.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_solver.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/yices_model_reader.hpp"
#include "support/process.hpp"
#include "support/reset_state.hpp"
#include "test_env.hpp"
#include "theories/tll_builders.hpp"

namespace {

namespace T = TllExpression;
namespace GM = GenericModel;
namespace Q = YicesTllQuery;
using namespace tll_builders;
using S = T::sort;
using O = T::special_op;

// Appends to an empty string, so the result is the preamble alone. A, Tn and E count the
// addresses, threads and elements besides the built-in ones: null, NoThread, and the two ends
// lowestElem and highestElem. With A = 2 the address type is null, aa_1 and aa_2, which makes
// three values.
std::string preamble(int A, int Tn, int E, const std::vector<S>& sorts) {
  std::string out;
  Q::yices_preamble(out, A, Tn, E, sorts);
  return out;
}

// Works like preamble() for the function definitions, with the same three counts. The sorts bring
// the basic definitions of each group, and ops brings the unrolled list operations, which a sort
// does not bring by itself.
std::string defs(int A, int Tn, int E, const std::vector<S>& sorts, const std::vector<O>& ops) {
  std::string out;
  Q::yices_defs(out, A, Tn, E, sorts, ops);
  return out;
}

// The match is byte for byte, blanks and line breaks included. Expected pieces must therefore
// repeat the writer's exact layout, and a mere change of indentation there fails these tests.
bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// With no thread given, the atom is still written over a thread: the counter of NoThread. The
// primed form reads pc_prime instead of pc.
T::atom pc_atom(int pos, std::optional<T::tid> t, bool primed) {
  return T::atom{T::PC{pos, t, primed}};
}

// The writer's number of program positions for one test; every module's
// state is back to start-up after it.
struct ProgLines {
  // prog_lines() returns a reference to the writer's own setting, so this assignment holds for
  // every query written while the guard lives. Build the guard before any text that contains the
  // position type.
  explicit ProgLines(int n) { Q::prog_lines() = n; }
  // Resets all modules, not just the line count, so the sort map and anything else a test left
  // behind is cleared too. Copying is deleted because the destruction of a copy would reset the
  // state while the first guard is still in use.
  ~ProgLines() { vorn_test::reset_all_state(); }
  ProgLines(const ProgLines&) = delete;
  ProgLines& operator=(const ProgLines&) = delete;
};

// ---- Pieces -------------------------------------------------------------------

TEST(YicesTllPreambleTest, DomainsAndTypes) {
  // The guard must come first: the texts in the table are computed while the table is built, and
  // each of them ends with or contains the range 1 to 7.
  ProgLines lines(7);
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The position type does not depend on the sorts asked for, so it is part of each expected text
  // below.
  const std::string loc = "(define-type loc (subrange 1 7))\n";
  // Both counters map threads to positions, so they can be declared only after thid and loc. They
  // appear in the cases that declare thid and are absent from the others.
  const std::string counters = "(define pc::(-> thid loc))\n(define pc_prime::(-> thid loc))\n";
  // A count matters only when its sort is asked for: with 2, 2, 2 and no sorts, no domain is
  // written. A count of 0 still leaves the built-in values, so the address type becomes null alone
  // and max_address 0. Asking for Thid twice declares it once.
  const std::vector<Case> cases = {
      {"nothing asked for: the position type alone", preamble(2, 2, 2, {}), loc},
      {"addresses", preamble(2, 1, 1, {S::Addr}),
       "(define-type address (scalar null aa_1 aa_2))\n(define max_address::int 2)\n"
       "(define-type range_address (subrange 0 max_address))\n" +
           loc},
      {"no address beyond null", preamble(0, 1, 1, {S::Set}),
       "(define-type address (scalar null))\n(define max_address::int 0)\n"
       "(define-type range_address (subrange 0 max_address))\n"
       "(define-type set     (-> address bool))\n" +
           loc},
      {"threads, with the counters over them", preamble(1, 0, 1, {S::Thid, S::Thid}),
       "(define-type thid (scalar NoThread))\n(define max_tid::int 0)\n"
       "(define-type range_tid (subrange 0 max_tid))\n" +
           loc + counters},
      {"element sets bring the elements", preamble(1, 1, 0, {S::SetElem}),
       "(define-type elem (scalar lowestElem highestElem ))\n"
       "(define-type setElem   (-> elem bool))\n" +
           loc},
      {"thread sets", preamble(1, 2, 1, {S::SetTh}),
       "(define-type thid (scalar NoThread tt_1 tt_2))\n(define max_tid::int 2)\n"
       "(define-type range_tid (subrange 0 max_tid))\n(define-type setth   (-> thid bool))\n" +
           loc + counters},
      {"unknown", preamble(0, 0, 0, {S::Unknown}), "(define-type unknown)\n" + loc},
  };
  // Compares whole texts rather than pieces, so a domain that nobody asked for fails the case just
  // as a missing one does.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(YicesTllPreambleTest, MemoriesBringCellsAndEveryDomainOfACell) {
  // Only the memory sort is asked for. A heap maps addresses to cells, and a cell record has an
  // element, an address and a thread, so all three domains have to come along although the list
  // does not name them.
  const std::string text = preamble(1, 1, 1, {S::Mem});
  const std::string cell =
      "(define-type cell (record data::elem                           next::address          "
      "                 lock::thid))\n(define next::(-> cell address)   (lambda (c::cell) "
      "(select c next)))\n(define data::(-> cell elem)   (lambda (c::cell) (select c "
      "data)))\n(define lock::(-> cell thid)       (lambda (c::cell) (select c lock)))\n"
      "(define-type heap    (-> address cell))\n";
  EXPECT_TRUE(contains(text, cell)) << text;
  EXPECT_TRUE(contains(text, "(define-type thid (scalar NoThread tt_1))\n")) << text;
  EXPECT_TRUE(contains(text, "(define-type elem (scalar lowestElem highestElem  ee_1))\n")) << text;
  // Cell is already implied by Mem, so naming it, repeating Mem or swapping the two must give the
  // identical text. A second declaration of a type would show up here as a longer string.
  EXPECT_EQ(preamble(1, 1, 1, {S::Mem, S::Cell, S::Mem}), text);
  EXPECT_EQ(preamble(1, 1, 1, {S::Cell, S::Mem}), text);
}

TEST(YicesTllPreambleTest, PathsAndTheirChecks) {
  // With one address besides null, a path can hold two addresses, at positions 0 and 1, and its
  // length runs from 0 to max_address + 1 = 2. The checks are unrolled over the same ranges:
  // eqpath_pos and check_position at 0 and 1, check_where at null and aa_1.
  const std::string text = preamble(1, 0, 0, {S::Path});
  EXPECT_TRUE(
      contains(text,
               "(define-type path_length (subrange 0 (+ 1 max_address)))\n(define-type pathat (-> "
               "range_address address))\n(define-type pathwhere (-> address range_address))\n"
               "(define-type path  (record length::path_length at::pathat where::pathwhere))\n"))
      << text;
  EXPECT_TRUE(contains(text,
                       "(define eqpath::(-> path path bool)\n    (lambda (p::path r::path)\n       "
                       " (and (= (select p length) (select r length))\n             (eqpath_pos "
                       "p r 0)\n             (eqpath_pos p r 1)\n)))\n"))
      << text;
  EXPECT_TRUE(contains(text,
                       "(define ispath::(-> path bool)\n  (lambda (p::path)\n     (and\n         "
                       " (check_position p 0)\n          (check_position p 1)\n          "
                       "(check_where p null)\n          (check_where p aa_1))))\n"))
      << text;
}

TEST(YicesTllDefsTest, UnrolledDefinitions) {
  struct Case {
    const char* what;
    std::string text;
    std::string piece;
  };
  // Definitions over a finite domain are written out value by value. Inclusion with A = 2 has
  // three conjuncts, for null, aa_1 and aa_2. The successor functions go from next0, which returns
  // its argument, up to next3 for A = 3. A get-path step getpK compares next(K-1) with the target
  // and returns pathK, and the last step falls back to epsilon. With A = 2 that last step is
  // getp3, so a path through all three addresses can still be found.
  const std::vector<Case> cases = {
      {"inclusion over null and two addresses", defs(2, 0, 0, {S::Set}, {}),
       "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and (=> (s1 null) "
       "(s2 null))\n         (=> (s1 aa_1) (s2 aa_1))\n         (=> (s1 aa_2) (s2 aa_2)))))\n"},
      {"equality over null alone", defs(0, 0, 0, {S::Set}, {}),
       "(define seteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and (ite (s1 null) "
       "(s2 null) (not (s2 null))))))\n"},
      {"thread inclusion", defs(0, 1, 0, {S::SetTh}, {}),
       "(define subseteqth::(-> setth setth bool)\n  (lambda (r::setth s::setth)\n    (and (=> (r "
       "NoThread) (s NoThread))\n\n        (=> (r tt_1)       (s tt_1)))))\n"},
      {"element inclusion over no element but the ends", defs(0, 0, 0, {S::SetElem}, {}),
       "(define subseteqelem::(-> setElem setElem bool)\n  (lambda (r::setElem s::setElem)\n    "
       "(and \n\n        (=> (r lowestElem) (s lowestElem))\n        (=> (r highestElem) (s "
       "highestElem)))))\n"},
      {"element equality over one element and the ends", defs(0, 0, 1, {S::SetElem}, {}),
       "(define seteqelem::(-> setElem setElem bool)\n  (lambda (s1::setElem s2::setElem)\n    "
       "(and \n         (ite (s1 lowestElem) (s2 lowestElem) (not (s2 lowestElem)))\n         "
       "(ite (s1 highestElem) (s2 highestElem) (not (s2 highestElem)))\n         (ite (s1 ee_1) "
       "(s2 ee_1) (not (s2 ee_1))))))\n"},
      {"successors", defs(3, 0, 0, {S::Mem}, {O::Addr2Set}),
       "(define next0::(-> heap address address)\n    (lambda (h::heap a::address) a))\n"
       "(define next1::(-> heap address address)\n    (lambda (h::heap a::address) (next (h "
       "a))))\n(define next2::(-> heap address address)\n    (lambda (h::heap a::address)      "
       "  (next (h (next1 h a)))))\n(define next3::(-> heap address address)\n    (lambda "
       "(h::heap a::address)        (next (h (next2 h a)))))\n"},
      {"reachability", defs(2, 0, 0, {S::Mem}, {O::Addr2Set}),
       "(define isreachable::(-> heap address address bool)\n    (lambda (h::heap from::address "
       "to::address)\n         (or (=        from  to)\n             (= (next (h from)) to)\n    "
       "         (= (next2 h from) to))))\n"},
      {"element order over two elements", defs(0, 0, 2, {S::Elem}, {O::ElemOrder}),
       "(define lesselem::(-> elem elem bool))\n(define greaterelem::(-> elem elem bool)\n  "
       "(lambda (x::elem y::elem)\n    (lesselem y x)))\n(assert (not (lesselem lowestElem "
       "lowestElem)))\n(assert (not (lesselem highestElem highestElem)))\n(assert (lesselem "
       "lowestElem highestElem))\n(assert (not (lesselem ee_1 ee_1)))\n(assert (lesselem "
       "lowestElem ee_1))\n(assert (lesselem ee_1 highestElem))\n(assert (or (lesselem ee_1 "
       "ee_2) (lesselem ee_2 ee_1)))\n(assert (not (lesselem ee_2 ee_2)))\n(assert (lesselem "
       "lowestElem ee_2))\n(assert (lesselem ee_2 highestElem))\n"},
      {"ordered list over one address: the base is the first step",
       defs(1, 0, 0, {S::Mem}, {O::OrderedList}),
       "(define orderlist1::(-> heap address address bool)\n  (lambda (h::heap a::address "
       "b::address)\n    true))\n(define orderlist::(-> heap address address bool)\n  (lambda "
       "(h::heap a::address b::address)\n    (or (= a b)\n        (and (lesselem (data (h a))\n  "
       "                     (data (h (next1 h a))))\n             (orderlist1 h a b)))))\n"},
      {"ordered list over no address names a written base",
       defs(0, 0, 0, {S::Mem}, {O::OrderedList}),
       "(define orderlist1::(-> heap address address bool)\n  (lambda (h::heap a::address "
       "b::address)\n    true))\n"},
      {"first lock over two addresses", defs(2, 0, 0, {S::Mem}, {O::FirstLock}),
       "(define firstlockfrom2::(-> heap path address)\n   (lambda (h::heap p::path)\n     (if "
       "(islockedpos h p 2) (getaddrat p 2) null)))\n(define firstlockfrom1::(-> heap path "
       "address)\n   (lambda (h::heap p::path)\n     (if (islockedpos h p 1) (getaddrat p 1) "
       "(firstlockfrom2 h p))))\n(define firstlock::(-> heap path address)\n   (lambda (h::heap "
       "p::path)\n     (if (islockedpos h p 0) (getaddrat p 0) (firstlockfrom1 h p))))\n"},
      {"first lock over no address", defs(0, 0, 0, {S::Mem}, {O::FirstLock}),
       "(define firstlock::(-> heap path address)\n   (lambda (h::heap p::path)\n     (if "
       "(islockedpos h p 0) (getaddrat p 0) null)))\n"},
      {"the last get-path step returns the path that ends at its target",
       defs(2, 0, 0, {S::Mem}, {O::Getp}),
       "(define getp3::(-> heap address address path)\n    (lambda (h::heap from::address "
       "to::address)\n        (if (= (next2 h from) to) \n            (path3 h from)\n          "
       "  epsilon)))\n(define getp2::(-> heap address address path)\n    (lambda (h::heap "
       "from::address to::address)\n        (if (= (next1 h from) to) \n            (path2 h "
       "from)\n            (getp3 h from to))))\n"},
      {"get path over no address returns the start alone", defs(0, 0, 0, {S::Mem}, {O::Getp}),
       "(define getp1::(-> heap address address path)\n    (lambda (h::heap from::address "
       "to::address)\n        (if (= (next0 h from) to) \n            (path1 h from)\n          "
       "  epsilon)))\n(define getp::"},
      {"set to elements", defs(1, 0, 0, {S::Set}, {O::Set2Elem}),
       "(define set2elem::(-> set heap setElem)\n  (lambda (s::set m::heap)\n    (lambda "
       "(e::elem)\n      (or (and (= e (data (m null))) (s null))\n          (and (= e (data (m "
       "aa_1))) (s aa_1))\n))))\n"},
  };
  // Searches for a piece because defs() also returns the other definitions of the group. The whole
  // text is printed on failure, since a layout difference is hard to spot from the piece alone.
  for (const Case& c : cases) EXPECT_TRUE(contains(c.text, c.piece)) << c.what << "\n" << c.text;
}

TEST(YicesTllDefsTest, GroupsFollowWhatTheyRestOn) {
  // The counts alone request nothing; only sorts and operations do.
  EXPECT_EQ(defs(2, 2, 2, {}, {}), "");
  // Cells alone have no heap to access.
  const std::string cells = defs(1, 1, 1, {S::Cell}, {});
  // The error cell needs no more than the cell type, and its lock is fixed to NoThread, so no
  // thread holds it.
  EXPECT_TRUE(contains(cells, "(define error::cell)\n(assert (= (lock error) NoThread))\n"));
  // isheap takes a heap argument, and the heap type is not declared when only cells are asked for.
  // Writing it here would refer to an undeclared type.
  EXPECT_FALSE(contains(cells, "isheap"));
  // With the memory sort the heap type exists, and the well-formedness check for heaps comes with
  // it even without any operation.
  EXPECT_TRUE(contains(defs(1, 1, 1, {S::Mem}, {}), "(define isheap::(-> heap bool)\n"));
  // The paths between addresses step along the successors.
  const std::string getp = defs(2, 1, 1, {S::Mem, S::Path}, {O::Getp});
  // Addr2Set is not in the list, yet the successors must be present, because each get-path step
  // compares a successor with its target.
  EXPECT_TRUE(contains(getp, "(define next2::"));
  EXPECT_TRUE(contains(getp, "(define epsilon::path\n"));
  // Reachable rests on getp, and getp on the successors, so asking for the last of the chain must
  // bring all three groups.
  const std::string reach = defs(2, 1, 1, {S::Mem, S::Path}, {O::Reachable});
  for (const char* name : {"(define next2::", "(define getp::", "(define reach::"})
    EXPECT_TRUE(contains(reach, name)) << name;
  // A memory alone does not unroll successors. They come with an operation that uses them, which
  // keeps simple heap queries short.
  EXPECT_TRUE(defs(1, 1, 1, {S::Mem}, {}).find("next0") == std::string::npos);
  // The order of the lists and repeats do not matter.
  EXPECT_EQ(defs(2, 2, 2, {S::Set, S::Mem, S::Set}, {O::Getp, O::Addr2Set}),
            defs(2, 2, 2, {S::Mem, S::Set}, {O::Addr2Set, O::Getp, O::Getp}));
}

// Only a thread the formula runs (the thread of a program counter, or the
// thread a variable is read or updated at) is declared to differ from
// NoThread; a tid variable it only compares, global or local, may hold it.
TEST(YicesTllDeclarationsTest, OnlyRunningThreadsDifferFromNoThread) {
  // Keeps the guard alive over both entry points below; the counter atom uses position 1, which
  // lies in the range 1 to 2.
  const ProgLines lines(2);
  // A thread-valued local of p, read at thread u. Reading it at u makes u a running thread, while
  // the value read is only compared and may be NoThread.
  const T::tid o_u = T::tid{T::VarTh{var("o", S::Thid, false, th("u"), std::string("p"))}};
  const T::tid none = T::tid{T::NoThid{}};
  // Two of the literals equate a tid with NoThread. If the writer also asserted that t, or the
  // value of o at u, differs from NoThread, the query would contradict itself and come out
  // unsatisfiable.
  const std::vector<T::literal> ls = {pos(eq(T::term{T::TidT{th("t")}}, T::term{T::TidT{none}})),
                                      pos(pc_atom(1, th("u"), false)),
                                      pos(eq(T::term{T::TidT{o_u}}, T::term{T::TidT{none}}))};
  // Folds the literals into one conjunction, so that the formula and the literal list say the same
  // thing and can be checked against the same texts.
  T::formula phi = lit(ls[0]);
  for (std::size_t i = 1; i < ls.size(); ++i) phi = f_and(phi, lit(ls[i]));
  // The two writers collect their variables from different inputs, a formula and a plain list, so
  // the rule is checked on both.
  for (const std::string& q :
       {Q::formula_to_str(false, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), phi),
        Q::literal_list_to_str(ls)}) {
    // The piece covers both rules at once: t is followed directly by the declaration of u, with no
    // assertion in between, and u is followed by its assertion.
    EXPECT_TRUE(contains(q, "(define t::thid)\n(define u::thid)\n(assert (/= u NoThread))\n")) << q;
    EXPECT_TRUE(contains(q, "(define p_o::(-> thid thid))\n")) << q;
    EXPECT_FALSE(contains(q, "(assert (/= t NoThread))")) << q;
    // Variables are written with a blank in front, so an assertion about the local would have two
    // blanks after the sign. The single blank used for plain thread names would never match here.
    EXPECT_FALSE(contains(q, "(assert (/=  (p_o")) << q;
  }
}

// ---- Formulas and queries ---------------------------------------------------

const std::string kEnd = ")\n(check)";

// The shortest way to a full query: the DNF strategy and no cut-off options. The sort map can be
// read after the call, as the counter test does.
std::string query(const T::formula& f) {
  return Q::formula_to_str(false, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), f);
}

// The text of the asserted formula.
std::string asserted(const T::formula& f) {
  // Cuts the formula out from between the opening marker and the closing text. The marker is 9
  // characters long with its line break, hence at + 9. For a true formula the query ends in
  // "(assert+\n true )\n(check)" and the result is " true ", blanks included.
  const std::string q = query(f);
  const auto at = q.find("(assert+\n");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(q.substr(q.size() - kEnd.size()), kEnd);
  return q.substr(at + 9, q.size() - at - 9 - kEnd.size());
}

// Builds a variable owned by p, which the writer names p_x for id x, and p_x' when primed. With a
// thread it is the value at that thread, written as an application; without one it is the whole
// function from threads to values, as the update atoms need.
T::variable local(const std::string& id, S s, std::optional<T::tid> t = {}, bool primed = false) {
  return var(id, s, primed, t, std::string("p"));
}

TEST(YicesTllFormulaTest, TermsAtomsAndConnectives) {
  // Terms of different sorts, because the comparison written depends on the sort: address sets use
  // seteq, paths use eqpath, and the rest, element sets among them, use the plain equality sign.
  const T::term s = tt(se("s")), r = tt(se("r"));
  const T::term es{T::SetElemT{sel("s")}}, er{T::SetElemT{sel("r")}};
  const T::term thr{T::TidT{th("t")}};
  // These are wrapped as untyped variable terms below, so the writer has to take the path sort
  // from the variable itself to choose eqpath.
  const T::variable pv = var("p", S::Path), qv = var("q", S::Path);
  struct Case {
    const char* what;
    T::formula f;
    std::string text;
  };
  // The blanks in the expected texts are exact: a variable carries a blank in front and constants
  // such as null do not, which gives "(=  (p_x'  t) null)". A global read at a thread drops the
  // thread, as it has one value for all. Each havoc element gets its own number, since the two may
  // differ.
  const std::vector<Case> cases = {
      {"true", f_true(), " true "},
      {"sets compared by their members", lit(pos(ineq(s, r))), "(not (seteq  s  r))"},
      {"element sets compared with =", lit(eq(es, er)), "(=  s  r)"},
      {"paths held in variables compared as paths",
       lit(eq(T::term{T::VarT{pv}}, T::term{T::VarT{qv}})), "(eqpath  p  q)"},
      {"paths compared as paths", lit(ineq(tt(pa("p")), tt(pa("q")))), "(not (eqpath  p  q))"},
      {"primed counter of a thread", lit(pc_atom(3, th("t"), true)), "(= (pc_prime  t) 3)"},
      {"a counter at no thread reads NoThread's", lit(pc_atom(3, std::nullopt, false)),
       "(= (pc NoThread) 3)"},
      {"a counter range", lit(T::atom{T::PCRange{2, 5, th("t"), false}}),
       "(and (<= 2 (pc  t)) (<= (pc  t) 5))"},
      {"a counter update", lit(T::atom{T::PCUpdate{4, th("t")}}),
       "(= pc_prime (update pc ( t) 4))"},
      {"a local at a thread, primed",
       lit(eq(tt(ad(local("x", S::Addr, th("t"), true))), tt(T::addr{T::Null{}}))),
       "(=  (p_x'  t) null)"},
      {"a global read at a thread names its one value",
       lit(eq(tt(ad(var("g", S::Addr, false, th("t")))), tt(ad("y")))), "(=  g  y)"},
      {"membership, cells and connectives",
       f_imp(lit(T::atom{T::In{ad("a"), se("s")}}),
             f_not(lit(
                 eq(tt(T::cell{T::CellAt{me("h"), ad("a")}}),
                    tt(T::cell{T::MkCell{el("e"), T::addr{T::Null{}}, T::tid{T::NoThid{}}}}))))),
       "(=> ( s  a) (not (= ( h  a) (mkcell  e null NoThread))))"},
      {"the cell lock and an updated memory",
       f_iff(lit(eq(thr, T::term{T::TidT{T::tid{T::CellLockId{ce("c")}}}})),
             lit(eq(T::term{T::MemT{T::mem{T::Update{me("h"), ad("a"), ce("c")}}}},
                    T::term{T::MemT{me("h", true)}}))),
       "(= (=  t (lock  c)) (= (update_heap  h  a  c)  h'))"},
      {"two havoc elements are two elements",
       lit(eq(T::term{T::ElemT{T::elem{T::HavocListElem{}}}},
              T::term{T::ElemT{T::elem{T::HavocListElem{}}}})),
       "(= havoc_elem_1 havoc_elem_2)"},
      {"list atoms",
       f_and(lit(T::atom{T::Reach{me("h"), ad("a"), T::addr{T::Next{ce("c")}}, pa("p")}}),
             f_or(lit(T::atom{T::OrderList{me("h"), ad("a"), ad("b")}}),
                  lit(T::atom{T::Append{pa("p"), T::path{T::Epsilon{}},
                                        T::path{T::GetPath{me("h"), ad("a"), ad("b")}}}}))),
       "(and (reach  h  a (next  c)  p) (or (orderlist  h  a  b) (is_append  p epsilon (getp  h  a "
       " b))))"},
      {"address sets",
       lit(T::atom{T::SubsetEq{
           T::set{T::Union{T::set{T::EmptySet{}}, T::set{T::Singl{ad("a")}}}},
           T::set{T::Intr{T::set{T::PathToSet{T::path{T::SimplePath{ad("a")}}}},
                          T::set{T::SetDiff{se("s"), T::set{T::AddrToSet{me("h"), ad("a")}}}}}}}}),
       "(subseteq (union empty (singleton  a)) (intersection (path2set (singlepath  a)) (setdiff  "
       "s "
       "(address2set  h  a))))"},
      {"thread sets",
       lit(T::atom{T::SubsetEqTh{
           T::setth{T::UnionTh{T::setth{T::EmptySetTh{}}, T::setth{T::SinglTh{th("t")}}}},
           T::setth{T::IntrTh{st("r"), T::setth{T::SetDiffTh{st("r"), st("q")}}}}}}),
       "(subseteqth (unionth emptyth (singletonth  t)) (intersectionth  r (setdiffth  r  q)))"},
      {"element sets and the order",
       f_and(lit(T::atom{T::SubsetEqElem{
                 T::setelem{T::UnionElem{T::setelem{T::EmptySetElem{}},
                                         T::setelem{T::SinglElem{T::elem{T::LowestElem{}}}}}},
                 T::setelem{T::IntrElem{
                     sel("x"), T::setelem{T::SetDiffElem{
                                   sel("x"), T::setelem{T::SetToElems{se("s"), me("h")}}}}}}}}),
             f_and(lit(T::atom{T::InElem{el("e"), sel("x")}}),
                   lit(T::atom{
                       T::GreaterElem{T::elem{T::HighestElem{}}, T::elem{T::CellData{ce("c")}}}}))),
       "(and (subseteqelem (unionelem emptyelem (singletonelem lowestElem)) (intersectionelem  x "
       "(setdiffelem  x (set2elem  s  h)))) (and ( x  e) (greaterelem highestElem (data  c))))"},
      {"locks and the first locked address",
       lit(eq(tt(T::cell{T::CellUnlock{T::cell{T::CellLock{T::cell{T::Error{}}, th("t")}}}}),
              tt(T::cell{T::CellAt{T::mem{T::Emp{}}, T::addr{T::FirstLocked{me("h"), pa("p")}}}}))),
       "(= (cell_unlock (cell_lock error  t)) (emp (firstlock  h  p)))"},
      {"a thread in a thread set", lit(T::atom{T::InTh{th("t"), st("r")}}), "( r  t)"},
      {"a thread-indexed update",
       lit(eq(T::term{T::VarT{local("x", S::Addr, std::nullopt, true)}},
              T::term{T::VarUpdate{local("x", S::Addr), th("t"), tt(ad("y"))}})),
       "(=  p_x' (update  p_x ( t)  y))"},
  };
  // Each case goes through a complete query, so its variables and operations are collected and
  // declared on the way, although only the asserted part is compared.
  for (const Case& c : cases) EXPECT_EQ(asserted(c.f), c.text) << c.what;
}

TEST(YicesTllQueryTest, WholeQueries) {
  // With five positions, the whole text of a small query can be compared, including its position
  // type.
  ProgLines lines(5);
  // The constant conjunctions take a short path: no types or definitions are written, not even the
  // position type.
  EXPECT_EQ(Q::conjformula_to_str(T::conjunctive_formula{T::TrueConj{}}),
            "(assert+ true)\n(check)");
  EXPECT_EQ(Q::conjformula_to_str(T::conjunctive_formula{T::FalseConj{}}),
            "(assert+ false)\n(check)");
  // An empty list keeps the normal frame and writes a conjunction without members, which stands
  // for true. The solver test at the end confirms that such a query is accepted as satisfiable.
  EXPECT_EQ(Q::literal_list_to_str({}),
            "(define-type loc (subrange 1 5))\n(assert+\n    (and))\n(check)");
  EXPECT_EQ(query(f_true()), "(define-type loc (subrange 1 5))\n(assert+\n true )\n(check)");

  // A thread variable, and a local path kept well formed at each thread.
  const T::literal l1 = pos(eq(tt(T::path{T::VarPath{local("x", S::Path, th("t"))}}),
                               tt(T::path{T::VarPath{local("x", S::Path, th("u"))}})));
  // Inequality of threads is written with the solver's own sign, unlike sets and paths, whose
  // inequality is a negated call.
  const T::literal l2 = pos(ineq(T::term{T::TidT{th("t")}}, T::term{T::TidT{th("u")}}));
  const std::string q = Q::literal_list_to_str({l1, l2});
  EXPECT_TRUE(contains(q,
                       "(define t::thid)\n(assert (/= t NoThread))\n(define u::thid)\n"
                       "(assert (/= u NoThread))\n(define p_x::(-> thid path))\n"
                       "(assert (ispath  (p_x  t)))\n(assert (ispath  (p_x  u)))\n(assert+"))
      << q;
  // The first and the last occurrence coincide only if there is exactly one, so this rules out one
  // declaration per use.
  EXPECT_EQ(q.find("(define p_x::"), q.rfind("(define p_x::"));
  EXPECT_TRUE(contains(q,
                       "(assert+\n    (and\n         (eqpath  (p_x  t)  (p_x  u))\n         "
                       "(/=  t  u)))\n(check)"))
      << q;
  // Threads are present here, but no literal reads a program counter, so the counters stay out of
  // the query.
  EXPECT_FALSE(contains(q, "(define pc::"));

  // The map describes the names of the query just written. It holds the variables and also
  // built-in names such as max_address and epsilon, so that a reader of the evidence can find the
  // sort of either.
  const GM::sort_map sm = Q::get_sort_map();
  for (const char* n : {"t", "u", "p_x", "max_address", "epsilon"}) EXPECT_TRUE(sm.mem(n)) << n;
  EXPECT_EQ(Q::conjformula_to_str(T::conjunctive_formula{T::TrueConj{}}),
            "(assert+ true)\n(check)");
  // The constant conjunction written just before declares nothing and leaves the map as it was, so
  // the names of the earlier query are still there.
  EXPECT_TRUE(Q::get_sort_map().mem("p_x"));

  // The first argument makes no difference to the text of this formula: both values must give the
  // same string.
  const T::formula f = lit(pos(T::atom{T::In{ad("a"), se("s")}}));
  EXPECT_EQ(Q::formula_to_str(true, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), f),
            query(f));
}

TEST(YicesTllQueryTest, DeclarationsComeInTheirOrder) {
  // Reachability needs a heap, addresses and a path, the membership needs a set, and the
  // comparison needs elements and a cell. One small formula thus pulls in nearly all groups, which
  // makes it a good probe for their order.
  const T::formula f = f_and(
      lit(T::atom{T::Reach{me("h"), ad("a"), ad("b"), pa("p")}}),
      f_and(
          lit(T::atom{T::In{ad("a"), se("s")}}),
          lit(eq(T::term{T::ElemT{el("e")}},
                 T::term{T::ElemT{T::elem{T::CellData{T::cell{T::CellAt{me("h"), ad("a")}}}}}}))));
  const std::string q = query(f);
  size_t last = 0;
  // The solver reads from top to bottom, so a name must be declared before its use: types first,
  // then definitions, then variables, then the formula. The blank after "set" in its piece keeps
  // it from matching setElem or setth.
  for (const char* piece : {"(define-type address",
                            "(define-type thid",
                            "(define-type elem",
                            "(define-type cell",
                            "(define-type heap",
                            "(define-type set ",
                            "(define-type path_length",
                            "(define-type loc",
                            "(define error::cell)",
                            "(define isheap::",
                            "(define empty::set",
                            "(define next0::",
                            "(define epsilon::path",
                            "(define getp::",
                            "(define reach::",
                            "(define s::set)",
                            "(define e::elem)",
                            "(define a::address)",
                            "(define b::address)",
                            "(define p::path)\n(assert (ispath p))\n",
                            "(define h::heap)\n(assert (isheap h))\n",
                            "(assert+\n(and (reach  h  a  b  p)"}) {
    const size_t at = q.find(piece);
    // Stops the test at once, since a position that was not found is the largest number and would
    // make the order checks that follow meaningless.
    ASSERT_NE(at, std::string::npos) << piece << "\n" << q;
    EXPECT_GE(at, last) << piece;
    // Going one past the match makes the next comparison strict: two pieces cannot be accepted at
    // the same position.
    last = at + 1;
  }
  // Each name is declared once.
  for (const char* name : {"(define a::", "(define h::", "(define next1::", "(define-type cell "})
    EXPECT_EQ(q.find(name), q.rfind(name)) << name;
}

TEST(YicesTllQueryTest, CountersAreDeclaredForTheFormulasThatReadThem) {
  ProgLines lines(3);
  // One atom on a counter is enough to bring both pc and pc_prime, because they are declared as a
  // pair.
  const std::string q = query(lit(pc_atom(2, th("t"), false)));
  EXPECT_TRUE(contains(q,
                       "(define-type loc (subrange 1 3))\n(define pc::(-> thid loc))\n"
                       "(define pc_prime::(-> thid loc))\n"))
      << q;
  EXPECT_TRUE(Q::get_sort_map().mem("pc_prime"));
}

TEST(YicesTllQueryTest, TheBackEndsProgramPositionsSizeTheQueries) {
  // Goes through the back end instead of the ProgLines guard, to show that both settings are one:
  // the value arrives in the writer and in the queries of the translator taken from the default
  // back end. Without a guard, the state has to be reset by hand at the end.
  BackendSolvers::Yices().set_prog_lines(9);
  EXPECT_EQ(Q::prog_lines(), 9);
  auto tll = BackendSolvers::defaultTll().translators().tll;
  ASSERT_TRUE(tll);
  SmpTll::cutoff_options o;
  EXPECT_TRUE(contains(tll->formula_to_str(false, SmpTll::cutoff_strategy::Union, o, f_true()),
                       "(subrange 1 9)"));
  vorn_test::reset_all_state();
}

// ---- Decided by the solver ----------------------------------------------------

struct Answer {
  // The first line of the output, without its line break. For "sat" followed by assignments, this
  // is "sat" and the assignments go to evidence.
  std::string verdict;
  std::string evidence;
};

// Runs the built solver on the query, with evidence.
Answer decide(const std::string& q) {
  // A file of its own: the tests run side by side.
  std::string name = testing::TempDir() + "vorn_tll_test_XXXXXX";
  // mkstemp replaces the six X characters inside name and creates the file, so the name is final
  // only after this call. The descriptor is closed directly, as the file is written through a
  // stream by name.
  const int fd = mkstemp(name.data());
  EXPECT_GE(fd, 0);
  close(fd);
  const std::string file = name;
  {
    // The inner block ends the stream's life, which flushes and closes the file before the solver
    // opens it. Without the block the solver could read a truncated query.
    std::ofstream out(file);
    // The option stands in front of the query because it has to be set before the check command
    // runs; the writer's own text does not include it.
    out << "(set-evidence! true)\n" << q;
  }
  // The quotes keep paths with blanks in one piece, and the time limit stops a hard query from
  // hanging the test. Error output is merged in, so a complaint from the solver ends up in the
  // answer and is shown by the failing comparison.
  const std::string cmd = "'" + vorn_test::bin_dir() + "/yices' --timeout=60 '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string all;
  char buf[4096];
  // Reads blocks until nothing more comes, so evidence longer than the buffer is collected whole.
  // The pipe is drained before pclose, which waits for the solver to finish.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
  pclose(p);
  std::remove(file.c_str());
  const auto nl = all.find('\n');
  // Output of a single unterminated line, or none, is all verdict and has no evidence.
  if (nl == std::string::npos) return {all, ""};
  return {all.substr(0, nl), all.substr(nl + 1)};
}

// A check that a model read back makes the formula false; empty where the
// test cannot evaluate the formula.
using model_check = std::function<void(const GM::model&)>;

// A formula with its expected status. The tests decide its negation: a valid formula must give
// "unsat", and one that is not valid must give "sat" with a model that refutes it.
struct Known {
  const char* what;
  T::formula f;
  bool valid;
  // Left empty for valid formulas, which have no counter-model, and where there is nothing to
  // evaluate. Callers must test it before the call, as an empty std::function throws when called.
  model_check refutes = {};
};

// Gives the printed form of a constant, such as "aa_1", which can be used directly as an argument
// for at().
std::string val(const GM::model& m, const std::string& name) {
  return GM::value_to_str(GM::get_const(m, name));
}

// The value of the function at the arguments, or "" when the model has none.
std::string at(const GM::model& m, const std::string& fun, const GM::params& args) {
  // Looks up the whole argument list as one key, so the number and order of the arguments must
  // match the model's. A missing entry becomes an empty string, which differs from every expected
  // "true" or position and fails with a readable message.
  const auto all = GM::get_fun(m, fun);
  const auto it = all.find(args);
  return it == all.end() ? "" : GM::value_to_str(it->second);
}

T::formula in(const T::addr& a, const T::set& s) {
  return lit(T::atom{T::In{a, s}});
}
T::formula aeq(const T::addr& a, const T::addr& b) {
  return lit(eq(tt(a), tt(b)));
}
T::addr null_() {
  return T::addr{T::Null{}};
}
T::formula f_lit_th(const T::tid& t, const T::setth& s) {
  return lit(T::atom{T::InTh{t, s}});
}
T::set singl(const T::addr& a) {
  return T::set{T::Singl{a}};
}
T::set uni(const T::set& a, const T::set& b) {
  return T::set{T::Union{a, b}};
}
// The successor is taken from the cell stored in m at a, so the term depends on the memory as well
// as on the address; an update of m at a changes it.
T::addr next_of(const T::mem& m, const T::addr& a) {
  return T::addr{T::Next{T::cell{T::CellAt{m, a}}}};
}

// Builds the table afresh on each call, as two tests go through it with different strategies.
// Counters in it use positions up to 3, so a caller must allow at least three program positions.
std::vector<Known> known_formulas() {
  const T::mem h = me("h");
  const T::addr a = ad("a"), b = ad("b"), c = ad("c");
  const T::set s = se("s"), r = se("r");
  const T::path p = pa("p");
  const T::formula reach_ab = lit(T::atom{T::Reach{h, a, b, p}});
  const T::elem e = el("e"), d = el("d");
  const T::formula lt = lit(T::atom{T::LessElem{e, d}});
  const T::formula gt = lit(T::atom{T::GreaterElem{d, e}});
  const T::tid t = th("t"), u = th("u");
  // Locks c for t and then asks for its lock; the answer must be t whatever c held before, which
  // makes the formula valid.
  const T::formula cell_lock =
      lit(eq(T::term{T::TidT{T::tid{T::CellLockId{T::cell{T::CellLock{ce("c"), t}}}}}},
             T::term{T::TidT{t}}));
  // Valid and invalid entries are both needed. A domain that is too small would turn an invalid
  // formula into an unsatisfiable negation, and a definition that is too weak would give a valid
  // formula a counter-model.
  return {
      {"a member of a singleton is its address", f_imp(in(a, singl(b)), aeq(a, b)), true},
      {"a member of a union is in one part", f_imp(in(a, uni(s, r)), f_or(in(a, s), in(a, r))),
       true},
      {"a member of one part is in the other", f_imp(in(a, s), in(a, r)), false,
       [](const GM::model& m) {
         // The negated implication needs the premise true and the conclusion false: the model's
         // value of a must be in s and not in r. The value of a is looked up first and then used
         // as the argument of both sets.
         EXPECT_EQ(at(m, "s", {val(m, "a")}), "true");
         EXPECT_EQ(at(m, "r", {val(m, "a")}), "false");
       }},
      {"two sets with the same members are equal",
       f_imp(f_and(lit(T::atom{T::SubsetEq{s, r}}), lit(T::atom{T::SubsetEq{r, s}})),
             lit(eq(tt(s), tt(r)))),
       true},
      {"two addresses are equal", aeq(a, b), false,
       [](const GM::model& m) { EXPECT_NE(val(m, "a"), val(m, "b")); }},
      {"three addresses, two of them equal", f_or(aeq(a, b), f_or(aeq(b, c), aeq(a, c))), false,
       [](const GM::model& m) {
         // A set drops repeated names, so size 3 means that all three addresses differ. This works
         // only if the writer's bound gives at least three addresses, null included; with two, two
         // of the variables would have to be equal and the query would be unsat.
         const std::set<std::string> distinct{val(m, "a"), val(m, "b"), val(m, "c")};
         EXPECT_EQ(distinct.size(), 3u);
       }},
      {"the successor in the heap is reachable",
       lit(T::atom{T::In{next_of(h, a), T::set{T::AddrToSet{h, a}}}}), true},
      {"the start of a list is reachable", lit(T::atom{T::In{a, T::set{T::AddrToSet{h, a}}}}),
       true},
      {"any address is reachable", lit(T::atom{T::In{b, T::set{T::AddrToSet{h, a}}}}), false,
       [](const GM::model& m) {
         // b is not on the list from a.
         std::string x = val(m, "a");
         // Follows the heap from a and expects never to meet b. The walk is bounded because a list
         // may loop, and then it would not end by itself.
         for (int i = 0; i < 8; ++i) {
           EXPECT_NE(x, val(m, "b")) << i;
           // Uses the current address as the only argument of h. at() throws if the model has no
           // cell there, so an incomplete heap is noticed instead of ending the walk early.
           const GM::value c = GM::get_fun(m, "h").at({x});
           // The record's fields keep their declared order of data, next and lock, so index 1 is
           // the successor. A change of order in the cell type would break this line.
           x = std::get<GM::Record>(c.v).fields.at(1).second;
         }
       }},
      {"a reach path starts at its start",
       f_imp(reach_ab, lit(T::atom{T::In{a, T::set{T::PathToSet{p}}}})), true},
      {"a reach path holds a third address",
       f_imp(reach_ab, lit(T::atom{T::In{c, T::set{T::PathToSet{p}}}})), false},
      {"the path of a list to its start is the start alone",
       lit(eq(tt(T::path{T::GetPath{h, a, a}}), tt(T::path{T::SimplePath{a}}))), true},
      {"less and greater agree", f_iff(lt, gt), true},
      {"the element order is strict", f_not(f_and(lt, lit(T::atom{T::LessElem{d, e}}))), true},
      {"any two elements are ordered", lt, false,
       [](const GM::model&
              m) { EXPECT_EQ(at(m, "lesselem", {val(m, "e"), val(m, "d")}), "false"); }},
      {"a locked cell is held by the locker", cell_lock, true},
      {"two thread variables are equal", lit(eq(T::term{T::TidT{t}}, T::term{T::TidT{u}})), false,
       [](const GM::model& m) {
         EXPECT_NE(val(m, "t"), val(m, "u"));
         EXPECT_NE(val(m, "t"), "NoThread");
       }},
      {"a thread in a singleton",
       f_imp(lit(T::atom{T::InTh{t, T::setth{T::SinglTh{u}}}}),
             lit(eq(T::term{T::TidT{t}}, T::term{T::TidT{u}}))),
       true},
      {"a counter has one value",
       f_not(f_and(lit(pc_atom(2, t, false)), lit(pc_atom(3, t, false)))), true},
      {"a counter in its range",
       f_imp(lit(pc_atom(2, t, false)), lit(T::atom{T::PCRange{1, 3, t, false}})), true},
      {"a counter at no thread", lit(pc_atom(2, std::nullopt, false)), false},
      {"a stored cell is read back",
       lit(eq(tt(T::cell{T::CellAt{T::mem{T::Update{h, a, ce("c")}}, a}}), tt(ce("c")))), true},
      {"the empty memory holds no cell but error",
       lit(eq(tt(T::cell{T::CellAt{T::mem{T::Emp{}}, a}}), tt(T::cell{T::Error{}}))), true},
      {"a local differs between threads",
       lit(eq(tt(ad(local("x", S::Addr, t))), tt(ad(local("x", S::Addr, u))))), false,
       [](const GM::model& m) {
         // The evidence gives p_x as a function of the thread, so the two reads use the values of
         // t and u as arguments. They must differ for the equality to be false.
         EXPECT_NE(at(m, "p_x", {val(m, "t")}), at(m, "p_x", {val(m, "u")}));
       }},
      {"an element set with one member",
       f_imp(lit(T::atom{T::InElem{e, T::setelem{T::SinglElem{d}}}}),
             lit(eq(T::term{T::ElemT{e}}, T::term{T::ElemT{d}}))),
       true},
      {"the elements of a singleton set",
       lit(T::atom{T::InElem{T::elem{T::CellData{T::cell{T::CellAt{h, a}}}},
                             T::setelem{T::SetToElems{singl(a), h}}}}),
       true},
      {"the first locked address of a path is null or locked",
       f_or(aeq(T::addr{T::FirstLocked{h, p}}, null_()),
            lit(ineq(T::term{T::TidT{T::tid{
                         T::CellLockId{T::cell{T::CellAt{h, T::addr{T::FirstLocked{h, p}}}}}}}},
                     T::term{T::TidT{T::tid{T::NoThid{}}}}))),
       true},
      {"an ordered list from an address to itself", lit(T::atom{T::OrderList{h, a, a}}), true},
      {"element sets with the same members are equal",
       f_imp(f_and(lit(T::atom{T::SubsetEqElem{sel("x"), sel("y")}}),
                   lit(T::atom{T::SubsetEqElem{sel("y"), sel("x")}})),
             lit(eq(T::term{T::SetElemT{sel("x")}}, T::term{T::SetElemT{sel("y")}}))),
       true},
      {"element sets differ",
       lit(eq(T::term{T::SetElemT{sel("x")}}, T::term{T::SetElemT{sel("y")}})), false},
      {"a thread in a union of thread sets",
       f_imp(f_lit_th(t, T::setth{T::UnionTh{st("x"), st("y")}}),
             f_or(f_lit_th(t, st("x")), f_lit_th(t, st("y")))),
       true},
      {"thread sets with the same members are equal",
       f_imp(f_and(lit(T::atom{T::SubsetEqTh{st("x"), st("y")}}),
                   lit(T::atom{T::SubsetEqTh{st("y"), st("x")}})),
             lit(eq(T::term{T::SetThT{st("x")}}, T::term{T::SetThT{st("y")}}))),
       true},
      {"a counter moved by an update",
       f_imp(lit(T::atom{T::PCUpdate{3, t}}), lit(pc_atom(3, t, true))), true},
      {"an update of a local changes only its thread",
       f_imp(f_and(lit(eq(T::term{T::VarT{local("x", S::Addr, std::nullopt, true)}},
                          T::term{T::VarUpdate{local("x", S::Addr), t, tt(ad("y"))}})),
                   lit(ineq(T::term{T::TidT{t}}, T::term{T::TidT{u}}))),
             f_and(lit(eq(tt(ad(local("x", S::Addr, t, true))), tt(ad("y")))),
                   lit(eq(tt(ad(local("x", S::Addr, u, true))), tt(ad(local("x", S::Addr, u))))))),
       true},
      {"paths equal to a third are equal",
       f_imp(f_and(lit(eq(tt(pa("p")), tt(pa("q")))), lit(eq(tt(pa("q")), tt(pa("w"))))),
             lit(eq(tt(pa("p")), tt(pa("w"))))),
       true},
      {"a single path is not empty",
       lit(ineq(tt(T::path{T::SimplePath{a}}), tt(T::path{T::Epsilon{}}))), true},
      {"the set of a single path",
       lit(eq(tt(T::set{T::PathToSet{T::path{T::SimplePath{a}}}}), tt(singl(a)))), true},
      {"two paths are equal", lit(eq(tt(pa("p")), tt(pa("q")))), false},
      {"the list from a stored cell starts at its address",
       f_imp(f_and(lit(eq(T::term{T::MemT{me("h", true)}},
                          T::term{T::MemT{
                              T::mem{T::Update{h, a, T::cell{T::MkCell{e, null_(), t}}}}}})),
                   f_and(lit(ineq(tt(a), tt(null_()))),
                         lit(T::atom{T::Reach{me("h", true), a, null_(), p}}))),
             in(a, T::set{T::PathToSet{p}})),
       true},
      {"the end of a reach path is reachable",
       f_imp(lit(T::atom{T::Reach{h, a, b, p}}), in(b, T::set{T::AddrToSet{h, a}})), true},
      {"an ordered list orders its first two cells",
       f_imp(f_and(lit(T::atom{T::OrderList{h, a, b}}),
                   f_and(aeq(next_of(h, a), b), lit(ineq(tt(a), tt(b))))),
             lit(T::atom{T::LessElem{T::elem{T::CellData{T::cell{T::CellAt{h, a}}}},
                                     T::elem{T::CellData{T::cell{T::CellAt{h, b}}}}}})),
       true},
      {"a path equal to a single path holds its address alone",
       f_imp(lit(eq(tt(p), tt(T::path{T::SimplePath{a}}))),
             lit(eq(tt(T::set{T::PathToSet{p}}), tt(singl(a))))),
       true},
      {"two single paths appended hold both addresses",
       f_imp(lit(T::atom{T::Append{T::path{T::SimplePath{a}}, T::path{T::SimplePath{b}}, p}}),
             f_and(in(a, T::set{T::PathToSet{p}}), in(b, T::set{T::PathToSet{p}}))),
       true},
      {"a list of three cells has a reach path (its negation is not valid)",
       f_not(f_and(lit(T::atom{T::Reach{h, a, c, p}}),
                   f_and(f_and(aeq(next_of(h, a), b), aeq(next_of(h, b), c)),
                         f_and(lit(ineq(tt(a), tt(b))),
                               f_and(lit(ineq(tt(b), tt(c))), lit(ineq(tt(a), tt(c)))))))),
       false},
      {"the addresses of a path between two addresses are reachable",
       lit(T::atom{T::SubsetEq{T::set{T::PathToSet{T::path{T::GetPath{h, a, b}}}},
                               T::set{T::AddrToSet{h, a}}}}),
       true},
      {"a reach path of three cells holds no fourth address",
       f_imp(
           f_and(lit(T::atom{T::Reach{h, a, c, p}}),
                 f_and(f_and(aeq(next_of(h, a), b), aeq(next_of(h, b), c)),
                       f_and(lit(ineq(tt(ad("d")), tt(a))),
                             f_and(lit(ineq(tt(ad("d")), tt(b))), lit(ineq(tt(ad("d")), tt(c))))))),
           f_not(in(ad("d"), T::set{T::PathToSet{p}}))),
       true},
      {"a local at a thread is null", aeq(ad(local("x", S::Addr, t)), null_()), false},
      {"a thread is at a position", lit(pc_atom(2, t, false)), false},
      {"a thread set holds a thread", f_lit_th(t, st("x")), false},
      {"a cell is locked by a thread",
       lit(eq(T::term{T::TidT{T::tid{T::CellLockId{ce("c")}}}}, T::term{T::TidT{t}})), false},
      {"an empty path appended", lit(T::atom{T::Append{T::path{T::Epsilon{}}, p, p}}), true},
      // The path from a to b ends at b, also when it holds every address.
      {"a reach path holds its end", f_imp(reach_ab, in(b, T::set{T::PathToSet{p}})), true},
      {"a list of two cells reaches null",
       f_imp(f_and(lit(ineq(tt(a), tt(null_()))), aeq(next_of(h, a), null_())),
             in(null_(), T::set{T::PathToSet{T::path{T::GetPath{h, a, null_()}}}})),
       true},
  };
}

TEST(YicesTllSolverTest, KnownVerdicts) {
  // Allows positions 1 to 4, which covers the positions 2 and 3 and the range 1 to 3 used in the
  // table.
  ProgLines lines(4);
  for (const Known& k : known_formulas()) {
    // Asserts the negation: no model of it within the computed bounds means that the formula holds
    // in all of them, and a model is a counter-example to the formula.
    const Answer a = decide(query(f_not(k.f)));
    EXPECT_EQ(a.verdict, k.valid ? "unsat" : "sat") << k.what << "\n"
                                                    << query(f_not(k.f)) << "\n"
                                                    << a.evidence;
    // There is evidence to read only when the solver really said "sat"; a wrong verdict has
    // already been reported above.
    if (!k.valid && a.verdict == "sat") {
      // The lexer gets the evidence without the verdict line, which decide() has split off.
      YicesModelLexer::lexbuf buf(a.evidence);
      GM::model m;
      // A parse error is recorded without ending the loop, so one run reports on all the formulas.
      EXPECT_NO_THROW(m = YicesModelParser::generic_model(YicesModelLexer::norm, buf))
          << k.what << "\n"
          << a.evidence;
      if (k.refutes) {
        // The checks inside refutes do not name their formula, so the trace adds it to any message
        // from them.
        SCOPED_TRACE(k.what);
        k.refutes(m);
      }
    }
  }
}

TEST(YicesTllSolverTest, NoProgramPositionsLeaveFormulasWithoutCountersSatisfiable) {
  // With 0 there is no position between 1 and 0. The formula below only compares two threads and
  // reads no counter, so it must stay satisfiable.
  ProgLines lines(0);
  const T::formula f = lit(ineq(T::term{T::TidT{th("t")}}, T::term{T::TidT{th("u")}}));
  EXPECT_EQ(decide(query(f)).verdict, "sat");
}

// Evidence for variables of every sort, global and thread-local, is read
// back whole.
TEST(YicesTllSolverTest, EvidenceOfEverySortReadsBack) {
  // Two positions are the fewest that admit the counter value 2 used below.
  ProgLines lines(2);
  const T::tid t = th("t");
  std::vector<T::formula> parts;
  // The first round makes global variables and the second makes locals of p read at t. The same
  // ids give s and p_s, or a and p_a, so the two kinds do not clash in one query.
  for (bool is_local : {false, true}) {
    auto v = [&](const std::string& n, S s) { return is_local ? local(n, s, t) : var(n, s); };
    // Memberships and equalities tie the variables to each other, which makes the values
    // comparable in the evidence: a must be in s, k in r, e in x, and c must be the cell at a in
    // h.
    parts.push_back(lit(T::atom{T::In{ad(v("a", S::Addr)), T::set{T::VarSet{v("s", S::Set)}}}}));
    parts.push_back(lit(T::atom{
        T::InTh{T::tid{T::VarTh{v("k", S::Thid)}}, T::setth{T::VarSetTh{v("r", S::SetTh)}}}}));
    parts.push_back(lit(T::atom{T::InElem{T::elem{T::VarElem{v("e", S::Elem)}},
                                          T::setelem{T::VarSetElem{v("x", S::SetElem)}}}}));
    parts.push_back(
        lit(eq(tt(T::cell{T::VarCell{v("c", S::Cell)}}),
               tt(T::cell{T::CellAt{T::mem{T::VarMem{v("h", S::Mem)}}, ad(v("a", S::Addr))}}))));
    // Excluding epsilon forces a path with something in it, so its record has to be read back too.
    parts.push_back(lit(ineq(tt(T::path{T::VarPath{v("p", S::Path)}}), tt(T::path{T::Epsilon{}}))));
    // Added in both rounds, as it does not depend on is_local; the repeated conjunct changes
    // nothing.
    parts.push_back(lit(pc_atom(2, t, false)));
  }
  T::formula f = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) f = f_and(f, parts[i]);
  const Answer a = decide(query(f));
  // The rest reads a model, so there is no point in going on without one.
  ASSERT_EQ(a.verdict, "sat") << a.evidence;
  YicesModelLexer::lexbuf buf(a.evidence);
  GM::model m;
  ASSERT_NO_THROW(m = YicesModelParser::generic_model(YicesModelLexer::norm, buf)) << a.evidence;
  EXPECT_EQ(at(m, "s", {val(m, "a")}), "true") << a.evidence;
  EXPECT_EQ(at(m, "r", {val(m, "k")}), "true") << a.evidence;
  EXPECT_EQ(at(m, "x", {val(m, "e")}), "true") << a.evidence;
  // Reads the thread's own address first, because the membership of the local pair is about p_a at
  // t and not about a.
  const std::string ta = at(m, "p_a", {val(m, "t")});
  // A local set is a function of the thread and then of the address. The model holds it with both
  // arguments in one key, the thread first.
  EXPECT_EQ(at(m, "p_s", {val(m, "t"), ta}), "true") << a.evidence;
  EXPECT_EQ(at(m, "pc", {val(m, "t")}), "2") << a.evidence;
  // Compares the two cells by their printed records, so all three fields have to agree.
  EXPECT_EQ(GM::value_to_str(GM::get_const(m, "c")), at(m, "h", {val(m, "a")})) << a.evidence;
}

// Several addresses make long unrollings (successors, paths, first locks,
// ordered lists), which the solver still takes.
TEST(YicesTllSolverTest, LargeBoundsAreDecided) {
  ProgLines lines(3);
  const T::mem h = me("h");
  // Combines a reach path, an ordered list and a first lock on the same heap, so each of these
  // families is unrolled to the full bound in one query.
  T::formula f = f_and(lit(T::atom{T::Reach{h, ad("a0"), ad("b"), pa("p")}}),
                       f_and(lit(T::atom{T::OrderList{h, ad("a0"), ad("b")}}),
                             lit(ineq(tt(T::addr{T::FirstLocked{h, pa("p")}}), tt(ad("b"))))));
  // Adds that a1 differs from a0 and a2 from a1. More address variables and inequalities give the
  // cut-off computation more to count and so lengthen the unrolling.
  for (int i = 1; i <= 2; ++i)
    f = f_and(f, lit(ineq(tt(ad("a" + std::to_string(i))), tt(ad("a" + std::to_string(i - 1))))));
  const std::string q = query(f);
  // The last get-path step is numbered one above the address count, as getp3 is for two addresses,
  // so getp9 shows that the bound is at least 8. The failure message is cut to 200 characters
  // because the query is long.
  EXPECT_TRUE(contains(q, "(define getp9::")) << q.substr(0, 200);
  EXPECT_EQ(decide(q).verdict, "sat");
}

TEST(YicesTllSolverTest, EveryStrategyAndTheLiteralLists) {
  // The same table as in the first verdict test, so the same four positions apply.
  ProgLines lines(4);
  for (const Known& k : known_formulas())
    for (auto strategy : {SmpTll::cutoff_strategy::Union, SmpTll::cutoff_strategy::Pruning}) {
      // The strategies may arrive at different bounds, but each bound must be large enough to keep
      // the verdict. A strategy that counts too few addresses would answer "unsat" where a
      // counter-model exists.
      const std::string q = Q::formula_to_str(false, strategy, SmpTll::opt_empty(), f_not(k.f));
      EXPECT_EQ(decide(q).verdict, k.valid ? "unsat" : "sat")
          << k.what << " " << SmpTll::strategy_to_str(strategy);
    }
  // Literal lists: a list that forces three addresses apart, and one that
  // cannot hold.
  const T::literal ab = pos(ineq(tt(ad("a")), tt(ad("b"))));
  const T::literal bc = pos(ineq(tt(ad("b")), tt(ad("c"))));
  const T::literal ac = pos(ineq(tt(ad("a")), tt(ad("c"))));
  // Removes null as a possible value of a.
  const T::literal null_a = pos(ineq(tt(ad("a")), tt(T::addr{T::Null{}})));
  EXPECT_EQ(decide(Q::literal_list_to_str({ab, bc, ac})).verdict, "sat");
  // The list states both that a and b differ and that they are equal, so no size of the domain can
  // satisfy it.
  EXPECT_EQ(decide(Q::literal_list_to_str({ab, pos(addr_eq("a", "b"))})).verdict, "unsat");
  // The fourth literal makes the model check sharper: besides three distinct values, a has to be
  // one of the non-null addresses.
  const Answer a = decide(Q::literal_list_to_str({ab, bc, ac, null_a}));
  ASSERT_EQ(a.verdict, "sat");
  YicesModelLexer::lexbuf buf(a.evidence);
  const GM::model m = YicesModelParser::generic_model(YicesModelLexer::norm, buf);
  // The extra parentheses keep the commas of the braces from being read as separate macro
  // arguments.
  EXPECT_EQ((std::set<std::string>{val(m, "a"), val(m, "b"), val(m, "c")}).size(), 3u);
  EXPECT_NE(val(m, "a"), "null");
  EXPECT_EQ(decide(Q::literal_list_to_str({})).verdict, "sat");
}

// The back end itself, running the built solver.
class YicesTllBackEndTest : public fake_solver::FakeSolverTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the command prefix set below is the one in force when the
    // test body starts.
    FakeSolverTest::SetUp();
    // Puts the directory of the built solver first in the search path, so the real solver is found
    // by its name. The system directories follow for the ordinary tools, and the quoting keeps a
    // directory with blanks in one piece.
    SolverRun::testing::set_command_prefix("PATH=" + Process::shell_quote(vorn_test::bin_dir()) +
                                           ":/usr/bin:/bin; ");
  }
};

TEST_F(YicesTllBackEndTest, DecidesAndReadsTheModelBack) {
  BackendSolvers::backend_view b = BackendSolvers::defaultTll();
  b.set_prog_lines(3);
  // Must precede the call to sat, as it decides whether the request for evidence is put in front
  // of the query. Without evidence there would be no model to read back.
  b.compute_model(true);
  // Takes the writer that belongs to this back end, so the sort map checked further down is that
  // of the queries sent through b.
  const auto& tll = BackendSolvers::tll_of(b);
  // Each literal has a check on the model below: a differs from b, a is not null, and t is at
  // position 2, which lies within the three positions set above.
  const std::vector<T::literal> ls = {pos(ineq(tt(ad("a")), tt(ad("b")))),
                                      pos(ineq(tt(ad("a")), tt(T::addr{T::Null{}}))),
                                      pos(pc_atom(2, th("t"), false))};
  ASSERT_TRUE(b.sat(tll.literal_list_to_str(ls)));
  // One call leaves one query file, and the next check reads exactly that file.
  ASSERT_EQ(query_files().size(), 1u);
  // The evidence option must come directly before the first declaration, which shows that the back
  // end adds it in front of the writer's unchanged text.
  EXPECT_TRUE(
      contains(fake_solver::read(query_files()[0]), "(set-evidence! true)\n(define-type address"));
  const GM::model_ref m = b.get_model();
  EXPECT_NE(val(*m, "a"), val(*m, "b"));
  EXPECT_NE(val(*m, "a"), "null");
  EXPECT_EQ(at(*m, "pc", {val(*m, "t")}), "2");
  EXPECT_TRUE(tll.get_sort_map().mem("a"));

  // An address cannot differ from itself, so this query has no model.
  EXPECT_TRUE(b.unsat(tll.literal_list_to_str({pos(ineq(tt(ad("a")), tt(ad("a"))))})));
  // m still refers to the back end's model and is emptied by the unsatisfiable query. Values
  // needed later must therefore be taken from it before the next call.
  EXPECT_TRUE(m->values.empty());
  // Both calls count, the satisfiable and the unsatisfiable one.
  EXPECT_EQ(b.calls_count(), 2);
}

}  // namespace
