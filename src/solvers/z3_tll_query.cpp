/*
 * Writes Z3 queries that ask whether a formula over heaps, cells, paths and sets is satisfiable in
 * a finite model, where addresses, threads and elements are enumerations of a given size, often
 * taken from a cutoff. The formula is printed first, because printing reveals which extra
 * constants the text needs; then come sorts, definitions, variables, counter ranges, an optional
 * case split and the assertion itself. Notions such as reachability are unrolled up to the number
 * of addresses, so no quantifier is written. The sort map filled on the way describes the last
 * query and is cleared when the next one is built.
 */
#include "solvers/z3_tll_query.hpp"

#include "formula/traversal.hpp"
#include "smp/partition.hpp"
#include "solvers/tll_thread_ids.hpp"
#include "support/module_state.hpp"
#include "support/vorn_debug.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>

namespace Z3TllQuery {

namespace T = TllExpression;
namespace GM = GenericModel;
using T::sort;
using T::special_op;

namespace {

// This writer's state: the sort map of the last query and the number of
// program positions, both back to start-up with the rest of the module state.
struct writer_state {
  // The entry points clear this map and the writing functions then only add to it, so two queries
  // must not be built in an interleaved way.
  GM::sort_map sorts = GM::new_sort_map();
  // Zero until a caller assigns it through prog_lines(); the overloads that take `positions` do
  // not read it.
  int prog_lines = 0;
  void reset() { *this = writer_state{}; }
};

writer_state& state() {
  // Built on first use, so the registration below can run during static initialisation without
  // finding the state unbuilt.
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

template <class X>
bool has(const std::vector<X>& xs, X x) {
  return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// A name as an SMT-LIB 2 symbol: as it stands when it is a simple symbol,
// otherwise quoted in bars (a name holding "'" or starting with a digit).
std::string symbol(const std::string& name) {
  // An empty name is not simple and gives ||; p_x stays as it is, while a name such as x' is
  // written |x'|.
  static const char* const kExtra = "~!@$%^&*_-+=<>.?/";
  bool simple = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(kExtra, c) == nullptr)
      simple = false;
  return simple ? name : "|" + name + "|";
}

// The sorts a query declares for the needed sorts `req`: with each sort the
// sorts it is built from, and always the threads, over which the program
// counters range.
std::set<sort> declared_sorts(const std::vector<sort>& req) {
  // The rules run from the outer sort inwards, since a sort added by one line can trigger a later
  // one: Mem brings in Cell, which then brings in Elem, Addr and Thid. With the Cell line placed
  // first, a request for Mem alone would leave the address sort undeclared.
  std::set<sort> s(req.begin(), req.end());
  s.insert(sort::Thid);
  if (s.count(sort::Mem)) s.insert(sort::Cell);
  if (s.count(sort::Cell)) s.insert({sort::Elem, sort::Addr, sort::Thid});
  if (s.count(sort::Path)) s.insert({sort::Addr, sort::Set});
  if (s.count(sort::Set)) s.insert(sort::Addr);
  if (s.count(sort::SetElem)) s.insert(sort::Elem);
  return s;
}

// The operations whose definitions are written: a path between two
// addresses is built by the get-path unrolling that reachability calls.
std::set<special_op> written_ops(const std::vector<special_op>& ops) {
  // The definition of reach compares a path with the result of getp, so a request for Reachable
  // alone must also bring in getp and, through it, next0.
  std::set<special_op> s(ops.begin(), ops.end());
  if (s.count(special_op::Reachable)) s.insert(special_op::Getp);
  return s;
}

// The empty constant and the five operations of one set sort.
struct set_family {
  const char* sort;
  const char* member;
  const char* empty;
  const char* singleton;
  // The name of the singleton's parameter in the written definition.
  char param;
  const char* unite;
  const char* intersect;
  const char* diff;
  const char* subset;
};

// The sort names in these tables have to match the ones that preamble defines, and the operation
// names the ones that the printer writes for set terms.
constexpr set_family kAddrSets{"Set",      "Address",      "empty",   "singleton", 'a',
                               "setunion", "intersection", "setdiff", "subseteq"};
constexpr set_family kTidSets{"Setth",   "Thid",           "emptyth",   "singletonth", 't',
                              "unionth", "intersectionth", "setdiffth", "subseteqth"};
constexpr set_family kElemSets{"SetElem",          "Elem",        "emptyelem",
                               "singletonelem",    'e',           "unionelem",
                               "intersectionelem", "setdiffelem", "subseteqelem"};

// A set is an array from its member sort to Bool, so the operations are pointwise maps: union is
// `or`, intersection is `and`, and r minus s is r and not s. Only the empty set enters the sort
// map, being the one constant here; the others are functions. The sort itself must already stand
// in the text.
void set_defs(std::string& b, const set_family& f) {
  const std::string s = f.sort;
  GM::sm_decl_const(sm(), f.empty, s);
  b += "(declare-const " + std::string(f.empty) + " " + s + ")\n(assert (= " + f.empty +
       " ((as const " + s + ") false)))\n";
  b += "(define-fun " + std::string(f.singleton) + " ((" + f.param + " " + f.member + ")) " + s +
       "\n  (store ((as const " + s + ") false) " + f.param + " true))\n";
  b += "(define-fun " + std::string(f.unite) + " ((s " + s + ") (r " + s + ")) " + s +
       "\n  ((_ map or) r s))\n";
  b += "(define-fun " + std::string(f.intersect) + " ((s " + s + ") (r " + s + ")) " + s +
       "\n  ((_ map and) r s))\n";
  b += "(define-fun " + std::string(f.diff) + " ((r " + s + ") (s " + s + ")) " + s +
       "\n  ((_ map and) r ((_ map not) s)))\n";
  // Inclusion is tested through the intersection: {a} is a subset of {a, b} because their
  // intersection is {a} again. The intersection therefore has to be defined first.
  b += "(define-fun " + std::string(f.subset) + " ((s1 " + s + ") (s2 " + s + ")) Bool\n(= (" +
       f.intersect + " s1 s2) s1))\n";
}

}  // namespace

// Hands out the stored count itself, so assigning to the result changes the last program position
// for later queries that use the shared count.
int& prog_lines() {
  return state().prog_lines;
}

std::string sort_str(sort s) {
  return GM::conv_sort(s);
}

std::string linenum_to_str(int i) {
  return num(i);
}
std::string range_addr_to_str(int i) {
  return num(i);
}
std::string path_len_to_str(int i) {
  return num(i);
}
// Thread ranges alone carry a prefix: 3 becomes rg_tid_3, where the three functions above give a
// plain 3.
std::string range_tid_to_str(int i) {
  return "rg_tid_" + num(i);
}

// ---- Preamble -------------------------------------------------------------------

void z3_addr_preamble(std::string& b, int A) {
  // Constructors of a datatype are distinct and exhaustive, so A = 2 gives exactly three
  // addresses: null, aa_1 and aa_2. Range addresses are the integers from 0 to max_address and
  // number the places of a path. As there are A + 1 addresses, a path without repeats needs no
  // further place.
  b += "(declare-datatypes () ((Address null";
  for (int i = 1; i <= A; ++i) b += " aa_" + num(i);
  b += ")))\n";
  GM::sm_decl_const(sm(), "max_address", "Int");
  b += "(declare-const max_address Int)\n(assert (= max_address " + num(A) + "))\n";
  b += "(define-sort RangeAddress () Int)\n(define-fun is_valid_range_address ((i RangeAddress)) "
       "Bool (and (<= 0 i) (<= i max_address)))\n";
}

void z3_tid_preamble(std::string& b, int T) {
  // NoThread is an extra value beside the T threads: T = 2 gives NoThread, tt_1 and tt_2.
  b += "(declare-datatypes () ((Thid NoThread";
  for (int i = 1; i <= T; ++i) b += " tt_" + num(i);
  b += ")))\n";
  // The newline ends the comment inside the written text; without it the declaration that follows
  // would be commented out as well.
  b += "; I need the line below to prevent an unknown constant error\n";
  GM::sm_decl_const(sm(), "tid_witness", "Thid");
  b += "(declare-const tid_witness Thid)\n";
  GM::sm_decl_const(sm(), "max_tid", "Int");
  b += "(declare-const max_tid Int)\n(assert (= max_tid " + num(T) + "))\n";
}

void z3_element_preamble(std::string& b, int E) {
  // The two bounds are written for any E, which counts only the other elements: E = 0 still gives
  // a sort of two values.
  b += "(declare-datatypes () ((Elem LowestElem HighestElem";
  for (int i = 1; i <= E; ++i) b += " ee_" + num(i);
  b += ")))\n";
}

void z3_path_preamble(std::string& b, int A) {
  // A length may be one more than the highest place: with A = 2 the places are 0 to 2, and a path
  // through null, aa_1 and aa_2 has length 3.
  b += "(define-sort PathLength () Int)\n(define-fun is_valid_path_length ((i PathLength)) Bool "
       "(and (<= 0 i) (<= i (+ max_address 1))))\n";
  // A path is a record of its length, the address at each place, the place of each address and the
  // set of its addresses. Arrays are total, so entries past the length hold arbitrary values, and
  // the predicates on paths have to guard their reads by the length. The record names Set, which
  // must be defined before it.
  b += "(define-sort PathAt () (Array RangeAddress Address))\n(define-sort PathWhere () (Array "
       "Address RangeAddress))\n(declare-datatypes () ((Path (mkpath (length PathLength) (at "
       "PathAt) (where PathWhere) (addrs Set)))))\n";
  b += "(define-fun eqpath_pos ((p Path) (r Path) (i RangeAddress)) Bool\n  (=> (and "
       "(is_valid_range_address i) (< i (length p)) (< i (length r)))\n      (= (select (at p) i) "
       "(select (at r) i))))\n";
  b += "(define-fun eqpath ((p Path) (r Path)) Bool\n  (and (= (length p) (length r))\n";
  // One instance per place takes the position of a quantifier. Places at or past either length
  // hold trivially through the implication in eqpath_pos.
  for (int i = 0; i <= A; ++i) b += "     (eqpath_pos p r " + num(i) + ")\n";
  b += "))\n";
}

void z3_ispath_def(std::string& b, int A) {
  // Going from a place to its address and back must return the same place, which rules out
  // repeats: if places 0 and 1 both held aa_1, its single entry in `where` would have to be 0 and
  // 1 at once.
  b += "(define-fun check_position ((p Path) (i RangeAddress)) Bool\n  (=> (and "
       "(is_valid_range_address i)\n           (< i (length p)))\n      (= i (select (where p) "
       "(select (at p) i)))))\n";
  // The converse: an address placed within the length is the address at
  // its place, and the path's set holds exactly the addresses so placed.
  // Without it an address off the path could claim a place on it, and the
  // set of a path held in a variable would be free.
  b += "(define-fun check_where ((p Path) (a Address)) Bool\n  (and (=> (and (<= 0 (select "
       "(where p) a)) (< (select (where p) a) (length p)))\n           (= a (select (at p) "
       "(select (where p) a))))\n       (= (select (addrs p) a) (and (<= 0 (select (where p) a)) "
       "(< (select (where p) a) (length p))))))\n";
  b += "(define-fun ispath ((p Path)) Bool\n  (and\n          (is_valid_path_length (length p))";
  // Places run from 0 to A, while addresses are null and aa_1 to aa_A, so either check is written
  // A + 1 times.
  for (int i = 0; i <= A; ++i) b += "\n          (check_position p " + num(i) + ")";
  b += "\n          (check_where p null)";
  for (int i = 1; i <= A; ++i) b += "\n          (check_where p aa_" + num(i) + ")";
  b += "))\n";
}

namespace {

void pos_preamble(std::string& b, int positions) {
  // A counter is a total array, so NoThread has an entry too. in_pos_range is only defined here
  // and restricts nothing until it is asserted for a thread. The sort map records pc and pc_prime
  // as functions from threads to locations, although the text declares arrays.
  b += "(define-sort Loc () Int)\n";
  GM::sm_decl_fun(sm(), "pc", {"Thid"}, {"Loc"});
  GM::sm_decl_fun(sm(), "pc_prime", {"Thid"}, {"Loc"});
  b += "(declare-const pc (Array Thid Loc))\n";
  b += "(declare-const pc_prime (Array Thid Loc))\n";
  const std::string n = num(positions);
  b += "(define-fun in_pos_range ((t Thid)) Bool\n(and (<= 1 (select pc t))\n(<= (select pc t) " +
       n + ")\n(<= 1 (select pc_prime t))\n(<= (select pc_prime t) " + n + "))\n)\n";
}

void preamble(std::string& b, int A, int T, int E, const std::vector<sort>& req, int positions) {
  // Z3 reads from top to bottom and rejects a name that is not yet declared, so the sorts follow
  // their dependencies: Cell names Elem, Address and Thid, Heap names Cell, and the Path record
  // names Set. The counters come last and range over Thid, which declared_sorts adds to whatever
  // was requested.
  const std::set<sort> s = declared_sorts(req);
  if (s.count(sort::Addr)) z3_addr_preamble(b, A);
  if (s.count(sort::Thid)) z3_tid_preamble(b, T);
  if (s.count(sort::Elem)) z3_element_preamble(b, E);
  if (s.count(sort::Cell))
    b += "(declare-datatypes () ((Cell (mkcell (data Elem) (next Address) (lock Thid)))))\n";
  if (s.count(sort::Mem)) b += "(define-sort Heap () (Array Address Cell))\n";
  if (s.count(sort::Set)) b += "(define-sort Set () (Array Address Bool))\n";
  if (s.count(sort::SetTh)) b += "(define-sort Setth () (Array Thid Bool))\n";
  if (s.count(sort::SetElem)) b += "(define-sort SetElem () (Array Elem Bool))\n";
  if (s.count(sort::Path)) {
    z3_path_preamble(b, A);
    z3_ispath_def(b, A);
  }
  // An uninterpreted sort: Z3 is free to choose its values, and no size is fixed for it.
  if (s.count(sort::Unknown)) b += "(declare-sort Unknown)\n";
  pos_preamble(b, positions);
}

}  // namespace

void z3_pos_preamble(std::string& b) {
  pos_preamble(b, prog_lines());
}

void z3_preamble(std::string& b, int A, int T, int E, const std::vector<sort>& req) {
  preamble(b, A, T, E, req, prog_lines());
}

// ---- Definitions -------------------------------------------------------------------

void z3_elemorder_def(std::string& b, int E) {
  // lesselem is uninterpreted, so the order is pinned down by ground assertions over the
  // enumeration, and Z3 chooses how ee_1 to ee_E are arranged. greaterelem is the same relation
  // with its arguments swapped.
  b += "(declare-fun lesselem (Elem Elem) Bool)\n";
  b += "(define-fun greaterelem ((x Elem) (y Elem)) Bool\n  (lesselem y x))\n";
  b += "(assert (not (lesselem LowestElem LowestElem)))\n(assert (not (lesselem HighestElem "
       "HighestElem)))\n(assert (lesselem LowestElem HighestElem))\n";
  for (int i = 1; i <= E; ++i) {
    const std::string e = "ee_" + num(i);
    b += "(assert (not (lesselem " + e + " " + e + ")))\n";
    b += "(assert (lesselem LowestElem " + e + "))\n";
    b += "(assert (lesselem " + e + " HighestElem))\n";
    // Starting after i meets each unordered pair once: E = 3 gives the pairs (1,2), (1,3) and
    // (2,3).
    for (int j = i + 1; j <= E; ++j) {
      const std::string f = "ee_" + num(j);
      b += "(assert (or (lesselem " + e + " " + f + ") (lesselem " + f + " " + e + ")))\n";
    }
  }
  for (int i = 1; i <= E; ++i)
    for (int j = 1; j <= E; ++j)
      for (int k = 1; k <= E; ++k) {
        // For E = 3, six of the 27 triples remain. The number of assertions grows with the cube of
        // E, so large element counts make long queries.
        if (i == j || j == k || i == k) continue;
        const std::string x = "ee_" + num(i), y = "ee_" + num(j), z = "ee_" + num(k);
        b += "(assert (=> (and (lesselem " + x + " " + y + ") (lesselem " + y + " " + z +
             ")) (lesselem " + x + " " + z + ")))\n";
      }
  // The order is strict and total, LowestElem its least and HighestElem its
  // greatest element: nothing lies below the one or above the other, and no
  // two elements are less than each other. With these every transitivity
  // that involves an end or repeats an element holds as well.
  b += "(assert (not (lesselem HighestElem LowestElem)))\n";
  for (int i = 1; i <= E; ++i) {
    const std::string e = "ee_" + num(i);
    b += "(assert (not (lesselem " + e + " LowestElem)))\n";
    b += "(assert (not (lesselem HighestElem " + e + ")))\n";
    for (int j = i + 1; j <= E; ++j) {
      const std::string f = "ee_" + num(j);
      b += "(assert (not (and (lesselem " + e + " " + f + ") (lesselem " + f + " " + e + "))))\n";
    }
  }
}

void z3_nextiter_def(std::string& b, int A, bool with_next0) {
  // next_i is the address reached after i steps: next0 is `a` itself and next2 is the successor of
  // next1. next1 does not call next0, but the getp unrolling calls it for any A, hence the flag.
  if (A >= 2 || with_next0) b += "(define-fun next0 ((h Heap) (a Address)) Address a)\n";
  b += "(define-fun next1 ((h Heap) (a Address)) Address\n  (next (select h a)))\n";
  for (int i = 2; i <= A; ++i)
    b += "(define-fun next" + num(i) + " ((h Heap) (a Address)) Address\n (next (select h (next" +
         num(i - 1) + " h a))))\n";
}

void z3_reachable_def(std::string& b, int A) {
  // A chain through A + 1 addresses meets at most that many different ones, so steps 0 to A are
  // enough. The fixed part covers steps 0 and 1 and the loop steps 2 to A: A = 3 gives four
  // alternatives.
  b += "(define-fun isreachable ((h Heap) (from Address) (to Address)) Bool\n  (or (= from to) (= "
       "(next (select h from)) to)\n";
  for (int i = 2; i <= A; ++i) b += "\n             (= (next" + num(i) + " h from) to)";
  b += "))\n";
}

void z3_address2set_def(std::string& b, int A) {
  b += "(define-fun address2set ((h Heap) (from Address)) Set";
  // With null as the only address, the start is already the whole set.
  if (A == 0) {
    b += "\n  (singleton from))\n";
    return;
  }
  if (A == 1) {
    b += "\n  (union (singleton from) (singleton (next (select h from)))))\n";
    return;
  }
  std::string body = "\n  (union (singleton from) (singleton (next (select h from))))";
  // Each round wraps the text built so far in another setunion, so the farthest address stands
  // outermost: A = 3 first adds next2 and then next3.
  for (int i = 2; i <= A; ++i)
    body = "\n  (setunion (singleton (next" + num(i) + " h from)) " + body + ")";
  b += body + ")\n";
}

// With no address beyond null the unrolling still has its first step, which
// the entry definition calls.
void z3_orderlist_def(std::string& b, int A) {
  // Steps are written from the last to the first, because each calls the one after it. With A = 3,
  // orderlist3 is plain true, orderlist2 compares the data at next2 and next3, and orderlist1
  // those at next1 and next2.
  const int n = std::max(A, 1);
  b += "(define-fun orderlist" + num(n) + " ((h Heap) (a Address) (b Address)) Bool \n  true)\n";
  for (int i = n - 1; i >= 1; --i)
    b += "(define-fun orderlist" + num(i) +
         " ((h Heap) (a Address) ( b Address)) Bool\n  (or (= (next" + num(i) +
         " h a) b)\n      (and (lesselem (data (select h (next" + num(i) +
         " h a)))\n                     (data (select h (next" + num(i + 1) +
         " h a))))\n           (orderlist" + num(i + 1) + " h a b))))\n";
  // The entry step compares `a` with its successor and hands over to orderlist1. The test ends
  // with true as soon as the chain stands at b, so the data of b is still compared with that of
  // its predecessor, while nothing after b matters.
  b += "(define-fun orderlist ((h Heap) (a Address) (b Address)) Bool\n  (or (= a b)\n      (and "
       "(lesselem (data (select h a))\n                     (data (select h (next1 h a))))\n    "
       "       (orderlist1 h a b))))\n";
}

void z3_settoelems_def(std::string& b, int A) {
  // Storing (select s a) instead of true gives, for each address, the set of its own datum if it
  // is in s and the empty set otherwise. The results are joined by unionelem and not by a single
  // chain of stores, in which an address outside s could write false over a datum that another
  // address had added. With A = 2 the union covers null, aa_1 and aa_2.
  std::string body = "    (store emptyelem (data (select m null)) (select s null))\n";
  for (int i = 1; i <= A; ++i) {
    const std::string a = "aa_" + num(i);
    body = "  (unionelem\n" + body + "    (store emptyelem (data (select m " + a + ")) (select s " +
           a + ")))\n";
  }
  b += "(define-fun set2elem ((s Set) (m Heap)) SetElem\n" + body + ")\n";
}

// As the ordered list: the first step is written also without addresses.
void z3_firstlock_def(std::string& b, int A) {
  const int n = std::max(A, 1);
  // islockedpos also demands a place below the length, so leftover entries of the path's array are
  // never taken for locked cells. The guards on the range make an index past max_address yield
  // NoThread, null or false.
  b += "(define-fun getlockat ((h Heap) (p Path) (i RangeAddress)) Thid\n  (if "
       "(is_valid_range_address i) (lock (select h (select (at p) i))) NoThread))\n(define-fun "
       "getaddrat ((p Path) (i RangeAddress)) Address\n  (if (is_valid_range_address i) (select "
       "(at p) i) null))\n(define-fun islockedpos ((h Heap) (p Path) (i RangeAddress)) Bool\n  (if "
       "(is_valid_range_address i) (and (< i (length p)) (not (= NoThread (getlockat h p i)))) "
       "false))\n";
  b += "(define-fun firstlockfrom" + num(n) +
       " ((h Heap) (p Path)) Address\n  (if (islockedpos h p " + num(n) + ") (getaddrat p " +
       num(n) + ") null))\n";
  // Places are tried upwards and the first locked one wins: for A = 2, firstlock looks at place 0,
  // firstlockfrom1 at 1 and firstlockfrom2 at 2, after which the answer is null. With A = 0 place
  // 1 is out of range, so firstlockfrom1 yields null.
  for (int i = n - 1; i >= 1; --i)
    b += "(define-fun firstlockfrom" + num(i) +
         " ((h Heap) (p Path)) Address\n  (if (islockedpos h p " + num(i) + ") (getaddrat p " +
         num(i) + ") (firstlockfrom" + num(i + 1) + " h p)))\n";
  b += "(define-fun firstlock ((h Heap) (p Path) ) Address\n  (if (islockedpos h p 0) (getaddrat p "
       "0) (firstlockfrom1 h p)))\n";
}

void z3_rev_def(std::string& b, int A) {
  b += "(define-fun rev_position ((p Path) (p_rev Path) (i RangeAddress)) Bool\n  (=> (and "
       "(is_valid_range_address i)\n           (< i (length p)))\n      (= (select (at p) i) "
       "(select (at p_rev) (- (length p) i)))))\n";
  b += "(define-fun rev ((p Path) (p_rev Path)) Bool\n  (and (= (length p) (length p_rev))";
  for (int i = 0; i <= A; ++i) b += "\n     (rev_position p p_rev " + num(i) + ")";
  b += "))\n";
}

void z3_is_append_def(std::string& b, int A) {
  b += "(define-fun is_append ((p1 Path) (p2 Path) (p_res Path)) Bool\n  (and (= (+ (path_length "
       "p1) (path_length p2)) (path_length p_res))";
  // The places of p1 must agree with the same places of p_res, those of p2 with places shifted by
  // the length of p1: if p1 has length 2, place 0 of p2 is matched with place 2. equal_paths_at is
  // true past the end of its first path, so the instances can be written without knowing the
  // lengths.
  for (int i = 0; i <= A; ++i)
    b += "\n           (equal_paths_at p1 " + num(i) + " p_res " + num(i) + ")";
  for (int i = 0; i <= A; ++i)
    b +=
        "\n           (equal_paths_at p2 " + num(i) + " p_res (+ (path_length p1) " + num(i) + "))";
  b += "))\n";
}

// path_i is the path of the i addresses from `from` on; getp_i returns it
// when the last of them is `to`. The last step, getp_(A+1), returns the
// path of A+1 addresses, which ends at `to` like every other step (the
// path one shorter would lack `to`).
void z3_getp_def(std::string& b, int A) {
  b += "(define-fun update_pathat ((f PathAt) (i RangeAddress) (a Address)) PathAt\n  (if "
       "(is_valid_range_address i) (store f i a) f))\n(define-fun update_pathwhere ((g PathWhere) "
       "(a Address) (i RangeAddress)) PathWhere\n  (if (is_valid_range_address i) (store g a i) "
       "g))\n";
  // Within the unrolling the new position (the length of a path of at most
  // A addresses) is always a valid range address, so add_to_path stores
  // without the guard of update_pathat: z3 cannot print a model of a query
  // whose definitions nest that guard.
  b += "(define-fun add_to_path ((p Path) (a Address)) Path\n  (mkpath (+ 1 (length p))\n          "
       "(store (at p) (length p) a)\n          (store (where p) a (length p))\n          "
       "(setunion (addrs p) (singleton a))))\n";
  b += "(define-fun path1 ((h Heap) (a Address)) Path\n  (singlepath a))\n";
  // Step i appends next_(i-1), so path3 holds from, next1 and next2 at the places 0 to 2. The loop
  // ends at A + 1, the length of a path through all addresses, and so needs the next functions up
  // to next_A.
  for (int i = 2; i <= A + 1; ++i)
    b += "(define-fun path" + num(i) + " ((h Heap) (a Address)) Path\n  (add_to_path (path" +
         num(i - 1) + " h a) (next" + num(i - 1) + " h a)))\n";
  // The last step has no further step to call: epsilon is the answer when `to` is not met within A
  // steps.
  b += "(define-fun getp" + num(A + 1) +
       " ((h Heap) (from Address) (to Address)) Path\n  (if (= (next" + num(A) +
       " h from) to)\n      (path" + num(A + 1) + " h from)\n      epsilon))\n";
  // getp1 tests next0, getp2 tests next1 and so on, so the shortest path wins. Its addresses are
  // therefore distinct: once a chain returns to an address, whatever follows has been tested
  // before. add_to_path relies on this, since a repeated address would overwrite its earlier place
  // in `where`.
  for (int i = A; i >= 1; --i)
    b += "(define-fun getp" + num(i) +
         " ((h Heap) (from Address) (to Address)) Path\n  (if (= (next" + num(i - 1) +
         " h from) to)\n      (path" + num(i) + " h from)\n       (getp" + num(i + 1) +
         " h from to)))\n";
  // No predicate "p is the path from a to b" follows: nothing prints one,
  // and the mere definition of eqpath over this unrolling keeps z3 from
  // ever answering.
  b += "(define-fun getp ((h Heap) (from Address) (to Address)) Path\n  (getp1 h from to))\n";
}

void z3_defs(std::string& b, int A, int T, int E, const std::vector<sort>& req,
             const std::vector<special_op>& op_list) {
  (void)T;
  // The order of writing matters throughout, because a definition may use only names that already
  // stand in the text. The element order precedes orderlist, the set operations and next functions
  // precede what is built from them, and getp comes after singlepath and epsilon.
  const std::set<sort> s = declared_sorts(req);
  const std::set<special_op> ops = written_ops(op_list);
  auto op = [&](special_op o) { return ops.count(o) != 0; };
  if (op(special_op::ElemOrder) || op(special_op::OrderedList)) z3_elemorder_def(b, E);
  if (s.count(sort::Cell)) {
    // The lock and the successor of the error cell are fixed, while its data is left for Z3 to
    // choose.
    GM::sm_decl_const(sm(), "error", "Cell");
    b += "(declare-const error Cell)\n(assert (= (lock error) NoThread))\n(assert (= (next error) "
         "null))\n";
    // Both build a new cell with the same data and successor. The previous holder of the lock is
    // not looked at.
    b += "(define-fun cell_lock ((c Cell) (t Thid)) Cell\n  (mkcell (data c) (next c) t))\n";
    b += "(define-fun cell_unlock ((c Cell)) Cell\n  (mkcell (data c) (next c) NoThread))\n";
  }
  // The heap access needs the heap sort, not only cells.
  if (s.count(sort::Mem)) {
    // A heap must map null to the error cell, whose successor is null. A chain that arrives at
    // null therefore stays there, however many further steps an unrolling takes.
    b += "(define-fun isheap ((h Heap)) Bool\n  (= (select h null) error))\n";
    b += "(define-fun deref ((h Heap) (a Address)) Cell\n  (select h a))\n";
    b += "(define-fun update_heap ((h Heap) (a Address) (c Cell)) Heap\n  (store h a c))\n";
  }
  if (s.count(sort::Set)) set_defs(b, kAddrSets);
  // Reachable needs no test of its own here, because written_ops has already added Getp for it.
  if (op(special_op::Addr2Set) || op(special_op::OrderedList) || op(special_op::Getp))
    z3_nextiter_def(b, A, op(special_op::Getp));
  if (op(special_op::Addr2Set)) {
    z3_reachable_def(b, A);
    z3_address2set_def(b, A);
  }
  if (op(special_op::OrderedList)) z3_orderlist_def(b, A);
  if (op(special_op::Path2Set)) b += "(define-fun path2set ((p Path)) Set (addrs p))\n";
  if (s.count(sort::SetTh)) set_defs(b, kTidSets);
  if (s.count(sort::SetElem)) set_defs(b, kElemSets);
  // Comes after the element sets, since set2elem is built from emptyelem and unionelem.
  if (op(special_op::Set2Elem)) z3_settoelems_def(b, A);
  if (op(special_op::FirstLock)) z3_firstlock_def(b, A);
  if (s.count(sort::Path)) {
    z3_rev_def(b, A);
    GM::sm_decl_const(sm(), "epsilon", "Path");
    // epsilon puts each address at place 0, yet with length 0 no place counts, so ispath still
    // holds for it. Its set is the constant `empty`, which is at hand because declared_sorts adds
    // Set to any request for Path.
    b += "(declare-const epsilonat PathAt)\n(assert (= epsilonat ((as const PathAt) "
         "null)))\n(declare-const epsilonwhere PathWhere)\n(assert (= epsilonwhere ((as const "
         "PathWhere) 0)))\n(declare-const epsilon Path)\n(assert (= epsilon (mkpath 0 epsilonat "
         "epsilonwhere empty)))\n";
    // Every address off a path has the place max_address, which no path
    // reaches unless it holds every address.
    b += "(define-fun singletonat ((a Address)) PathAt\n  (store ((as const (PathAt)) null) 0 "
         "a))\n(define-fun singletonwhere ((a Address)) PathWhere\n  (store ((as const "
         "(PathWhere)) max_address) a 0))\n(define-fun singlepath ((a Address)) Path\n  (mkpath 1 "
         "(singletonat a) (singletonwhere a) (singleton a)))\n";
    b += "(define-fun is_singlepath ((a Address) (p Path)) Bool\n  (and (ispath p)\n       (= "
         "(length p) 1)\n       (= (select (at p) 0) a)))\n";
    b += "(define-fun path_length ((p Path)) RangeAddress (length p))\n";
    b += "(define-fun at_path ((p Path) (i RangeAddress)) Address\n  (if (is_valid_range_address "
         "i) (select (at p) i) null))\n";
    // Only the length of p1 is checked, so a caller has to bound the place in p2 itself, as
    // is_append does by fixing the sum of the lengths.
    b += "(define-fun equal_paths_at ((p1 Path) (i RangeAddress) (p2 Path) (j RangeAddress)) "
         "Bool\n  (if (< i (path_length p1))\n      (= (at_path p1 i) (at_path p2 j))\n      "
         "true))\n";
    z3_is_append_def(b, A);
  }
  if (op(special_op::Getp)) z3_getp_def(b, A);
  // getp answers epsilon when `to` is not reached. Without the second conjunct the empty path
  // would count as a path between unconnected addresses.
  if (op(special_op::Reachable))
    b += "(define-fun reach ((h Heap) (from Address) (to Address) (p Path)) Bool\n  (and (= (getp "
         "h from to) p) (not (= p epsilon))))\n";
}

// ---- Printers ---------------------------------------------------------------------

namespace {

// Prints terms, atoms and formulas, and notes the names that they use
// beyond the variables and the definitions: the empty memory and one
// fresh element per havoc.
struct printer {
  // Set while printing and read by declare_extras, so the same object has to do both, in that
  // order.
  bool uses_emp = false;
  // The number of havoc elements printed so far, which is also the number in the name of the last
  // one.
  int havocs = 0;

  // A local with a thread becomes an array read: x of procedure p, primed, at thread t gives
  // (select p_x_prime t). A global ignores its thread, and a local without one is printed bare,
  // which stands for a constant or for a whole array, depending on how define_variables declares
  // it. The result starts with a blank, so it can directly follow another word.
  std::string var(const T::variable& v) {
    std::string name = v.proc ? *v.proc + "_" : "";
    name += v.id;
    if (v.primed) name += "_prime";
    name = symbol(name);
    if (!v.th || T::is_global_var(v)) return " " + name;
    return " (select " + name + " " + tid(*v.th) + ")";
  }

  // The braces at the call sites make the arguments evaluate from left to right, so the havoc
  // numbers follow the order of the arguments.
  std::string app(const char* head, std::initializer_list<std::string> args) const {
    std::string r = "(";
    r += head;
    for (const std::string& a : args) r += " " + a;
    return r + ")";
  }

  // Printing a thread can lead through cells and memories: the holder of the lock at address a in
  // heap m comes out as (lock (select m a)).
  std::string tid(const T::tid& t) {
    return std::visit(overloaded{
                          [](const T::NoThid&) -> std::string { return "NoThread"; },
                          [&](const T::VarTh& x) { return var(*x.v); },
                          [&](const T::CellLockId& x) { return app("lock", {cell(*x.c)}); },
                      },
                      t.v);
  }

  // A havoc element gets a new constant at each visit, so printing one term twice yields two
  // different names. Within a query a formula has to be turned into text once only.
  std::string elem(const T::elem& e) {
    return std::visit(overloaded{
                          [&](const T::HavocListElem&) { return " havoc_elem!" + num(++havocs); },
                          [](const T::LowestElem&) -> std::string { return "LowestElem"; },
                          [](const T::HighestElem&) -> std::string { return "HighestElem"; },
                          [&](const T::VarElem& x) { return var(*x.v); },
                          [&](const T::CellData& x) { return app("data", {cell(*x.c)}); },
                      },
                      e.v);
  }

  // Addresses, cells and memories call each other's printers; the recursion ends at variables and
  // constants such as null, error and emp.
  std::string addr(const T::addr& a) {
    return std::visit(overloaded{
                          [](const T::Null&) -> std::string { return "null"; },
                          [&](const T::VarAddr& x) { return var(*x.v); },
                          [&](const T::Next& x) { return app("next", {cell(*x.c)}); },
                          [&](const T::FirstLocked& x) {
                            return app("firstlock", {mem(*x.m), path(*x.p)});
                          },
                      },
                      a.v);
  }

  // mkcell takes data, successor and lock in the order of the fields of the written Cell record.
  // CellAt becomes a plain array read.
  std::string cell(const T::cell& c) {
    return std::visit(overloaded{
                          [](const T::Error&) -> std::string { return "error"; },
                          [&](const T::VarCell& x) { return var(*x.v); },
                          [&](const T::MkCell& x) {
                            return app("mkcell", {elem(*x.e), addr(*x.a), tid(*x.t)});
                          },
                          [&](const T::CellLock& x) {
                            return app("cell_lock", {cell(*x.c), tid(*x.t)});
                          },
                          [&](const T::CellUnlock& x) { return app("cell_unlock", {cell(*x.c)}); },
                          [&](const T::CellAt& x) {
                            return app("select", {mem(*x.m), addr(*x.a)});
                          },
                      },
                      c.v);
  }

  // The operation names have to stay equal to those in kAddrSets. Among union, intersection and
  // difference the order of the arguments matters only for setdiff, which removes the second set
  // from the first.
  std::string set(const T::set& s) {
    return std::visit(overloaded{
                          [](const T::EmptySet&) -> std::string { return "empty"; },
                          [&](const T::VarSet& x) { return var(*x.v); },
                          [&](const T::Singl& x) { return app("singleton", {addr(*x.a)}); },
                          [&](const T::Union& x) {
                            return app("setunion", {set(*x.x), set(*x.y)});
                          },
                          [&](const T::Intr& x) {
                            return app("intersection", {set(*x.x), set(*x.y)});
                          },
                          [&](const T::SetDiff& x) {
                            return app("setdiff", {set(*x.x), set(*x.y)});
                          },
                          [&](const T::PathToSet& x) { return app("path2set", {path(*x.p)}); },
                          [&](const T::AddrToSet& x) {
                            return app("address2set", {mem(*x.m), addr(*x.a)});
                          },
                      },
                      s.v);
  }

  // Follows the scheme of set with the names of kTidSets. NoThread belongs to the member sort, so
  // it can be an element of such a set.
  std::string setth(const T::setth& s) {
    return std::visit(overloaded{
                          [](const T::EmptySetTh&) -> std::string { return "emptyth"; },
                          [&](const T::VarSetTh& x) { return var(*x.v); },
                          [&](const T::SinglTh& x) { return app("singletonth", {tid(*x.t)}); },
                          [&](const T::UnionTh& x) {
                            return app("unionth", {setth(*x.x), setth(*x.y)});
                          },
                          [&](const T::IntrTh& x) {
                            return app("intersectionth", {setth(*x.x), setth(*x.y)});
                          },
                          [&](const T::SetDiffTh& x) {
                            return app("setdiffth", {setth(*x.x), setth(*x.y)});
                          },
                      },
                      s.v);
  }

  // The names are those of kElemSets. set2elem takes the heap along with the set, since the data
  // found at an address depends on the heap in which it is read.
  std::string setelem(const T::setelem& s) {
    return std::visit(overloaded{
                          [](const T::EmptySetElem&) -> std::string { return "emptyelem"; },
                          [&](const T::VarSetElem& x) { return var(*x.v); },
                          [&](const T::SinglElem& x) { return app("singletonelem", {elem(*x.e)}); },
                          [&](const T::UnionElem& x) {
                            return app("unionelem", {setelem(*x.x), setelem(*x.y)});
                          },
                          [&](const T::IntrElem& x) {
                            return app("intersectionelem", {setelem(*x.x), setelem(*x.y)});
                          },
                          [&](const T::SetToElems& x) {
                            return app("set2elem", {set(*x.s), mem(*x.m)});
                          },
                          [&](const T::SetDiffElem& x) {
                            return app("setdiffelem", {setelem(*x.x), setelem(*x.y)});
                          },
                      },
                      s.v);
  }

  // getp takes the heap, the start and the end, in the order of the parameters in z3_getp_def.
  std::string path(const T::path& p) {
    return std::visit(overloaded{
                          [](const T::Epsilon&) -> std::string { return "epsilon"; },
                          [&](const T::VarPath& x) { return var(*x.v); },
                          [&](const T::SimplePath& x) { return app("singlepath", {addr(*x.a)}); },
                          [&](const T::GetPath& x) {
                            return app("getp", {mem(*x.m), addr(*x.a1), addr(*x.a2)});
                          },
                      },
                      p.v);
  }

  std::string mem(const T::mem& m) {
    return std::visit(overloaded{
                          [&](const T::Emp&) -> std::string {
                            // Without this note declare_extras would leave emp out, and the query
                            // would use an undeclared constant.
                            uses_emp = true;
                            return "emp";
                          },
                          [&](const T::VarMem& x) { return var(*x.v); },
                          [&](const T::Update& x) {
                            return app("update_heap", {mem(*x.m), addr(*x.a), cell(*x.c)});
                          },
                      },
                      m.v);
  }

  std::string term(const T::term& t) {
    return std::visit(overloaded{
                          [&](const T::VarT& x) { return var(*x.v); },
                          [&](const T::SetT& x) { return set(*x.s); },
                          [&](const T::ElemT& x) { return elem(*x.e); },
                          [&](const T::TidT& x) { return tid(*x.t); },
                          [&](const T::AddrT& x) { return addr(*x.a); },
                          [&](const T::CellT& x) { return cell(*x.c); },
                          [&](const T::SetThT& x) { return setth(*x.s); },
                          [&](const T::SetElemT& x) { return setelem(*x.s); },
                          [&](const T::PathT& x) { return path(*x.p); },
                          [&](const T::MemT& x) { return mem(*x.m); },
                          [&](const T::VarUpdate& x) {
                            // The store works on the whole array, so the name is written without
                            // the select that var would put around it: x{t <- a} becomes (store x
                            // t a). The spelling has to agree with solver_name, under which the
                            // variable is declared.
                            std::string name = x.v->proc ? *x.v->proc + "_" : "";
                            name += x.v->id;
                            if (x.v->primed) name += "_prime";
                            return app("store", {" " + symbol(name), tid(*x.t), term(*x.x)});
                          },
                      },
                      t.v);
  }

  // Paths are records whose arrays hold values beyond their length too, so
  // two paths are equal when eqpath says so, whichever side names them.
  static bool is_path(const T::term& t) {
    // A path variable may come as a bare VarT as well as inside PathT, so the sort of the variable
    // is looked at too.
    if (std::holds_alternative<T::PathT>(t.v)) return true;
    if (const auto* v = std::get_if<T::VarT>(&t.v)) return v->v->sort == sort::Path;
    return false;
  }

  std::string pc_thread(const std::optional<T::tid>& t) {
    // A counter without a thread is that of NoThread.
    return t ? tid(*t) : "NoThread";
  }

  // Membership in each of the three kinds of set is an array read, (select s a), because sets are
  // arrays to Bool. The other predicates are calls of functions that the definitions provide, with
  // arguments in the order of their parameters.
  std::string atom(const T::atom& a) {
    return std::visit(
        overloaded{
            [&](const T::Append& x) {
              return app("is_append", {path(*x.p1), path(*x.p2), path(*x.p3)});
            },
            [&](const T::Reach& x) {
              return app("reach", {mem(*x.m), addr(*x.a1), addr(*x.a2), path(*x.p)});
            },
            [&](const T::OrderList& x) {
              return app("orderlist", {mem(*x.m), addr(*x.a1), addr(*x.a2)});
            },
            [&](const T::In& x) {
              return app("select", {set(*x.s), addr(*x.a)});
            },
            [&](const T::SubsetEq& x) {
              return app("subseteq", {set(*x.x), set(*x.y)});
            },
            [&](const T::InTh& x) {
              return app("select", {setth(*x.s), tid(*x.t)});
            },
            [&](const T::SubsetEqTh& x) {
              return app("subseteqth", {setth(*x.x), setth(*x.y)});
            },
            [&](const T::InElem& x) {
              return app("select", {setelem(*x.s), elem(*x.e)});
            },
            [&](const T::SubsetEqElem& x) {
              return app("subseteqelem", {setelem(*x.x), setelem(*x.y)});
            },
            [&](const T::LessElem& x) {
              return app("lesselem", {elem(*x.x), elem(*x.y)});
            },
            [&](const T::GreaterElem& x) {
              return app("greaterelem", {elem(*x.x), elem(*x.y)});
            },
            [&](const T::Eq& x) {
              const bool p = is_path(*x.e.l) || is_path(*x.e.r);
              return app(p ? "eqpath" : "=", {term(*x.e.l), term(*x.e.r)});
            },
            [&](const T::InEq& x) {
              const bool p = is_path(*x.e.l) || is_path(*x.e.r);
              return "(not " + app(p ? "eqpath" : "=", {term(*x.e.l), term(*x.e.r)}) + ")";
            },
            [&](const T::PC& x) {
              return "(= (select " + std::string(x.primed ? "pc_prime" : "pc") + " " +
                     pc_thread(x.th) + ") " + num(x.pos) + ")";
            },
            [&](const T::PCUpdate& x) {
              // Equating the whole arrays also states that the counters of the other threads stay
              // as they were.
              return "(= pc_prime (store pc " + tid(*x.th) + " " + num(x.pos) + "))";
            },
            [&](const T::PCRange& x) {
              // Both ends belong to the range: lo 2 and hi 4 admit the positions 2, 3 and 4.
              const std::string p = x.primed ? "pc_prime" : "pc";
              const std::string t = pc_thread(x.th);
              return "(and (<= " + num(x.lo) + " (select " + p + " " + t + ")) (<= (select " + p +
                     " " + t + ") " + num(x.hi) + "))";
            },
        },
        a.v);
  }

  std::string literal(const T::literal& l) {
    return std::visit(overloaded{
                          [&](const T::Atom& x) { return atom(*x.a); },
                          [&](const T::NegAtom& x) { return "(not " + atom(*x.a) + ")"; },
                      },
                      l.v);
  }

  // Appends to a single buffer, so the text of a subformula is not copied again at each level. The
  // heads given to `two` carry the opening parenthesis, which it closes after the second operand.
  // Equivalence is written as =, which means the same on Bool.
  void formula(const T::formula& f, std::string& out) {
    auto two = [&](const char* head, const T::formula& x, const T::formula& y) {
      out += head;
      formula(x, out);
      out += " ";
      formula(y, out);
      out += ")";
    };
    std::visit(overloaded{
                   [&](const T::True&) { out += " true "; },
                   [&](const T::False&) { out += " false "; },
                   [&](const T::Literal& x) { out += literal(*x.l); },
                   [&](const T::And& x) { two("(and ", *x.x, *x.y); },
                   [&](const T::Or& x) { two("(or ", *x.x, *x.y); },
                   [&](const T::Not& x) {
                     out += "(not ";
                     formula(*x.f, out);
                     out += ")";
                   },
                   [&](const T::Implies& x) { two("(=> ", *x.x, *x.y); },
                   [&](const T::Iff& x) { two("(= ", *x.x, *x.y); },
               },
               f.v);
  }

  // The names the printed texts use beyond the definitions: the empty
  // memory (every cell the error cell) and the havoc elements.
  void declare_extras(std::string& b) const {
    // The text uses the Heap sort and the error cell, so it has to follow z3_defs. As null is
    // mapped to the error cell like the other addresses, emp satisfies isheap.
    if (uses_emp) {
      GM::sm_decl_const(sm(), "emp", "Heap");
      b += "(declare-const emp Heap)\n(assert (= emp ((as const Heap) error)))\n";
    }
    // Counts from 1, because elem raises the counter before it writes the name.
    for (int i = 1; i <= havocs; ++i) {
      const std::string n = "havoc_elem!" + num(i);
      GM::sm_decl_const(sm(), n, "Elem");
      b += "(declare-const " + n + " Elem)\n";
    }
  }
};

// The name that printer::var builds, but without bars: the key for the sort map, the array locals
// and the names already declared. The thread is left out, so x at t and x at u share one name.
std::string solver_name(const T::variable& v) {
  std::string n = v.proc ? *v.proc + "_" : "";
  n += v.id;
  return v.primed ? n + "_prime" : n;
}

// The solver names of the locals used as arrays over threads: those read at
// a thread, those updated at one, and those compared with such an array
// (x' = x{t <- a} makes both x and x' arrays).
struct ArrayLocals : traversal::Walk<ArrayLocals> {
  std::set<std::string> names;
  // Pairs of locals read at no thread that are compared with each other:
  // either is an array when the other is.
  std::vector<std::pair<std::string, std::string>> linked;

  using Walk::operator();
  // The thread of a read can itself contain variables read at threads, so the walk goes on into
  // it. A global adds no name, but its thread is visited all the same.
  void operator()(const T::variable& v) {
    if (!v.th) return;
    if (!T::is_global_var(v)) names.insert(solver_name(v));
    (*this)(*v.th);
  }
  // The updated variable is an array even when it is never read at a thread. The walk then
  // continues into the update, where the stored value may hold further reads.
  void on(const T::VarUpdate& x) {
    if (!T::is_global_var(*x.v)) names.insert(solver_name(*x.v));
    traversal::walk(*this, x);
  }
  void on(const T::Eq& x) {
    compared(*x.e.l, *x.e.r);
    traversal::walk(*this, x);
  }
  void on(const T::InEq& x) {
    compared(*x.e.l, *x.e.r);
    traversal::walk(*this, x);
  }

  // A local read at no thread, by its solver name: a variable term, bare or
  // in its sort's wrapper (x' = x between addresses compares two AddrT).
  static std::optional<std::string> bare_local(const T::term& t) {
    if (!T::is_term_var(t)) return std::nullopt;
    // A variable term yields a set of exactly one variable, whichever wrapper it comes in; the
    // size check guards the dereference below.
    const T::VariableSet vs = T::get_varset_term(t);
    if (vs.size() != 1) return std::nullopt;
    const T::variable& v = *vs.begin();
    if (v.th || T::is_global_var(v)) return std::nullopt;
    return solver_name(v);
  }
  // An update on one side shows at once that the other side is an array. Two bare locals show
  // nothing by themselves and are only remembered: y = x' makes y an array if x' turns out to be
  // one, perhaps through an atom visited later.
  void compared(const T::term& l, const T::term& r) {
    const auto x = bare_local(l), y = bare_local(r);
    const bool lu = std::holds_alternative<T::VarUpdate>(l.v);
    const bool ru = std::holds_alternative<T::VarUpdate>(r.v);
    if (x && ru) names.insert(*x);
    if (y && lu) names.insert(*y);
    if (x && y) linked.emplace_back(*x, *y);
  }

  // The names, closed under the links.
  std::set<std::string> closed() {
    // Repeats until a whole pass adds nothing, because links may be stored in any order. With c an
    // array and the links (a, b) and (b, c), the first pass adds b, the second adds a and the
    // third ends the loop. Names are only added, and from a finite list of links, so the loop
    // ends.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [x, y] : linked)
        if (names.count(x) != names.count(y)) {
          names.insert(x);
          names.insert(y);
          grew = true;
        }
    }
    return names;
  }
};

template <class X>
std::set<std::string> array_locals(const X& x) {
  ArrayLocals w;
  w(x);
  return w.closed();
}

// Whether a formula reads the program counters.
struct ReadsCounters : traversal::Walk<ReadsCounters> {
  bool found = false;
  using Walk::operator();
  // Stops the walk at variables, so their threads are not searched for counter atoms.
  void operator()(const T::variable&) {}
  void on(const T::PC&) { found = true; }
  void on(const T::PCUpdate&) { found = true; }
  void on(const T::PCRange&) { found = true; }
};

template <class X>
bool reads_counters(const X& x) {
  ReadsCounters w;
  w(x);
  return w.found;
}

// Variable declarations: the variables by sort (Set, Elem, Thid, Addr,
// Cell, SetTh, SetElem, Path, Mem, Unknown), each solver name once. A local
// used as an array (`per_thread`, see ArrayLocals) has one value per thread
// (an array over Thid); any other is a single constant, like a global.
// Only the condition's thread identifiers (`ids`) are running threads and so
// differ from NoThread; a program's variable of sort tid, global or local,
// may hold it.
void define_variables(std::string& b, const T::VariableSet& vs,
                      const std::set<std::string>& per_thread,
                      const std::set<TllThreadIds::key>& ids) {
  static const sort kOrder[] = {sort::Set,   sort::Elem,    sort::Thid, sort::Addr, sort::Cell,
                                sort::SetTh, sort::SetElem, sort::Path, sort::Mem,  sort::Unknown};
  // The threads the per-thread values are taken at: the thread variables
  // with a single value.
  std::vector<T::variable> threads;
  {
    // Entries of vs may share a solver name, and `seen` keeps the first of them. Thread variables
    // that are arrays themselves are left out, having no single value to read at.
    std::set<std::string> seen;
    for (const T::variable& v : vs)
      if (v.sort == sort::Thid && !v.th && !per_thread.count(solver_name(v)) &&
          seen.insert(solver_name(v)).second)
        threads.push_back(v);
  }
  printer p;
  std::set<std::string> declared;
  // A variable whose sort is missing from kOrder would get no declaration, so a new sort has to be
  // added to that list.
  for (sort s : kOrder) {
    const std::string S = sort_str(s);
    for (const T::variable& v : vs) {
      if (v.sort != s) continue;
      const std::string n = solver_name(v);
      // A variable read at two threads can occur twice in vs, and Z3 rejects a second declaration
      // of the same constant.
      if (!declared.insert(n).second) continue;
      const std::string q = symbol(n);
      if (!per_thread.count(n)) {
        GM::sm_decl_const(sm(), n, S);
        b += "(declare-const " + q + " " + S + ")\n";
        if (s == sort::Thid) {
          if (TllThreadIds::is_thread_id(ids, v)) b += "(assert (not (= " + q + " NoThread)))\n";
        } else if (s == sort::Path) {
          // Without this Z3 could choose a record whose length, arrays and set contradict each
          // other.
          b += "(assert (ispath " + q + "))\n";
        } else if (s == sort::Mem) {
          b += "(assert (isheap " + q + "))\n";
        }
        continue;
      }
      // The sort map records a function from threads while the text declares an array, as is done
      // for the program counters.
      GM::sm_decl_fun(sm(), n, {"Thid"}, {S});
      b += "(declare-const " + q + " (Array Thid " + S + "))\n";
      // The entries are constrained at the thread variables found above and not at tt_1, tt_2 and
      // so on: for a path x and the threads t and u, ispath is asserted of (select x t) and
      // (select x u).
      for (const T::variable& t : threads) {
        T::variable base = v;
        // The variable found in vs may already carry a thread, which is dropped before t is
        // attached.
        base.th.reset();
        const std::string V = p.var(T::param_var(base, T::tid{T::VarTh{t}}));
        if (s == sort::Path)
          b += "(assert (ispath " + V + "))\n";
        else if (s == sort::Mem)
          b += "(assert (isheap " + V + "))\n";
      }
    }
  }
}

// The case split over the partitions of phi's address terms (of its
// antecedent when phi is the negation of an implication): one conjunction
// of class equalities per partition, with the number of its classes
// without null.
struct split {
  std::vector<std::pair<int, std::string>> cases;
};

split case_split(const T::formula& phi) {
  using A = Partition::assumption<T::term>;
  // The negation of an implication can hold only where the antecedent does, so equalities found in
  // the antecedent may serve as assumptions. For any other shape the whole formula supplies the
  // address terms and nothing is assumed.
  const T::formula* domain_formula = &phi;
  std::vector<A> assumptions;
  if (const auto* n = std::get_if<T::Not>(&phi.v))
    if (const auto* i = std::get_if<T::Implies>(&n->f->v)) {
      domain_formula = &*i->x;
      const T::addr_eqs eqs = T::get_addrs_eqs(*domain_formula);
      // The first list gives pairs taken as equal, the second pairs taken as different.
      for (const auto& [x, y] : eqs.first)
        assumptions.push_back(Partition::Eq<T::term>{T::term{T::AddrT{x}}, T::term{T::AddrT{y}}});
      for (const auto& [x, y] : eqs.second)
        assumptions.push_back(Partition::Ineq<T::term>{T::term{T::AddrT{x}}, T::term{T::AddrT{y}}});
    }
  std::vector<T::term> domain;
  for (const T::term& t :
       T::termset_of_sort(T::get_termset_from_formula(*domain_formula), sort::Addr)) {
    const T::addr& a = *std::get<T::AddrT>(t.v).a;
    // A local read at no thread may stand for an array over threads, which cannot be equated with
    // a single address.
    if (const auto* v = std::get_if<T::VarAddr>(&a.v))
      if (!T::is_global_var(*v->v) && !v->v->th) continue;
    domain.push_back(t);
  }
  // Every address term may be null: without null among the classes each
  // would be given an address of its own.
  const T::term null_term{T::AddrT{T::addr{T::Null{}}}};
  // An empty domain is left empty, since null alone would split nothing.
  if (!domain.empty() && std::find(domain.begin(), domain.end(), null_term) == domain.end())
    domain.insert(domain.begin(), null_term);
  // An equality between locals read at no thread (x' = x) relates arrays,
  // not addresses of the domain: it prunes no partition.
  const auto outside = [&](const T::term& x) {
    return std::find(domain.begin(), domain.end(), x) == domain.end();
  };
  std::erase_if(assumptions, [&](const A& x) {
    return std::visit([&](const auto& r) { return outside(r.a) || outside(r.b); }, x);
  });
  VornDebug::debug("Domain: %i\n", static_cast<int>(domain.size()));
  VornDebug::debug("Assumptions: %i\n", static_cast<int>(assumptions.size()));
  const auto parts = Partition::gen_partitions(domain, assumptions);
  // The guard avoids building the text of each partition when debugging is off.
  if (VornDebug::is_debug_enabled())
    for (const auto& p : parts)
      VornDebug::debug("Partitions:\n%s\n", Partition::to_str(p, T::term_to_str).c_str());
  VornDebug::debug("Number of cases: %i\n", static_cast<int>(parts.size()));
  VornDebug::debug("Computation done!!!\n");
  VornDebug::debug("entering z3_partition_assumptions...\n");
  split out;
  printer pr;
  for (const auto& p : parts) {
    VornDebug::debug(".");
    std::string text = "(and ";
    int counter = 0;
    // The class holding null is named null and the others aa_1, aa_2 and so on, in the order of
    // the list. The classes {null, p}, {q} and {r, s} equate p with null, q with aa_1, and r and s
    // with aa_2, and the count is 2. The definitions treat the aa_ addresses alike, so one naming
    // per partition is enough, and distinct constructors keep the classes apart.
    for (const std::vector<T::term>& cls : Partition::to_list(p)) {
      const bool with_null =
          std::find(cls.begin(), cls.end(), T::term{T::AddrT{T::addr{T::Null{}}}}) != cls.end();
      const std::string name = with_null ? "null" : "aa_" + num(++counter);
      for (const T::term& t : cls) text += "(= " + pr.term(t) + " " + name + ") ";
    }
    out.cases.emplace_back(counter, text + ")\n");
  }
  return out;
}

// The case split's assertion in a model of A addresses besides null. A
// partition with more classes than that cannot hold in the model and is
// left out (when none is left the split is false); no partition at all
// (no address terms) splits nothing.
std::string z3_partition_assumptions(const split& s, int A) {
  if (s.cases.empty()) return "";
  std::string out = "(assert (or ";
  bool any = false;
  // With A = 1 a case of one class besides null stays, while a case of two is dropped, as its text
  // would name aa_2, which the query does not declare.
  for (const auto& [classes, text] : s.cases)
    if (classes <= A) {
      out += text;
      any = true;
    }
  return any ? out + "))\n" : "(assert false)\n";
}

}  // namespace

// Here and in the functions below each call uses a new printer, so havoc numbers start again at 1,
// and neither emp nor the havoc constants are declared. The caller receives the bare text.
std::string variable_invocation_to_str(const T::variable& v) {
  return printer{}.var(v);
}

std::string term_to_str(const T::term& t) {
  return printer{}.term(t);
}

std::string atom_to_str(const T::atom& a) {
  return printer{}.atom(a);
}

std::string literal_to_str(const T::literal& l) {
  return printer{}.literal(l);
}

std::string formula_to_str(const T::formula& f) {
  std::string out;
  printer{}.formula(f, out);
  return out;
}

void literal_to_z3(std::string& buf, const T::literal& l) {
  buf += printer{}.literal(l);
}

// ---- Queries ----------------------------------------------------------------

namespace {

// The assertion that every thread's counters lie within the program's
// positions, written only for a formula that reads them: over no position
// it could not hold, and would make every formula unsatisfiable.
void counter_ranges(std::string& b, int T) {
  // NoThread is included because a counter atom without a thread reads its entry. T = 2 gives
  // three assertions.
  b += "(assert (in_pos_range NoThread))\n";
  for (int i = 1; i <= T; ++i) b += "(assert (in_pos_range tt_" + num(i) + "))\n";
}

// The query of phi in a model of the given size over the given number of
// program positions, with the case split's cases (none without co_opt);
// the sort map is filled, not cleared.
std::string sized_query(const T::formula& phi, const SmpTll::model_size& size, const split& cases,
                        int positions) {
  const std::vector<sort> req = T::required_sorts(phi);
  const std::vector<special_op> ops = T::special_ops(phi);
  printer p;
  std::string text;
  // Printing has to come before declare_extras, which reads what the printer noted; the text
  // itself is appended at the very end.
  p.formula(phi, text);
  std::string b;
  // Only an estimate to save reallocations; the buffer grows if the definitions need more.
  b.reserve(1024 + text.size());
  preamble(b, size.num_addrs, size.num_tids, size.num_elems, req, positions);
  z3_defs(b, size.num_addrs, size.num_tids, size.num_elems, req, ops);
  p.declare_extras(b);
  // The assertions on variables call ispath and isheap, so both must already be defined.
  define_variables(b, T::get_varset_from_formula(phi), array_locals(phi), TllThreadIds::of(phi));
  if (reads_counters(phi)) counter_ranges(b, size.num_tids);
  // The split names the variables as well as the address constants, so it follows the declarations
  // of both.
  b += z3_partition_assumptions(cases, size.num_addrs);
  b += "(assert\n" + text + ")\n(check-sat)";
  return b;
}

std::string literals_query(const std::vector<T::literal>& ls, const SmpTll::model_size& size,
                           int positions) {
  const T::conjunctive_formula c{T::Conj{ls}};
  std::vector<sort> req;
  std::vector<special_op> ops;
  printer p;
  std::string text;
  std::set<std::string> arrays;
  bool counters = false;
  // Repeated sorts and operations do no harm, because declared_sorts and written_ops turn the
  // lists into sets. One printer serves all literals, so the havoc numbers run on from one literal
  // to the next.
  for (const T::literal& l : ls) {
    const T::formula f{T::Literal{l}};
    for (sort s : T::required_sorts(f)) req.push_back(s);
    for (special_op o : T::special_ops(f)) ops.push_back(o);
    text += "\n         " + p.literal(l);
    counters = counters || reads_counters(l);
  }
  {
    // A single walk covers all literals, because one may show that a local is an array and another
    // pass this on: x' = x{t <- a} in the first and y = x' in the second make y an array too.
    ArrayLocals w;
    for (const T::literal& l : ls) w(l);
    arrays = w.closed();
  }
  std::string b;
  b.reserve(1024 + text.size());
  preamble(b, size.num_addrs, size.num_tids, size.num_elems, req, positions);
  z3_defs(b, size.num_addrs, size.num_tids, size.num_elems, req, ops);
  p.declare_extras(b);
  define_variables(b, T::get_varset_from_conj(c), arrays, TllThreadIds::of_all(ls));
  if (counters) counter_ranges(b, size.num_tids);
  // An empty list is the true conjunction; asserting true avoids an `and` without arguments.
  b +=
      ls.empty() ? "(assert\n   true)\n(check-sat)" : "(assert\n   (and" + text + "))\n(check-sat)";
  return b;
}

}  // namespace

std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::options_ref& options, const T::formula& phi) {
  VornDebug::debug("entering Z3TllQuery.formula_to_str...\n");
  // The split is made before the model size is known. Each case keeps its number of classes, so
  // that z3_partition_assumptions can later leave out those that do not fit.
  const split cases = co_opt ? case_split(phi) : split{};
  // Has to come before sized_query, which only adds to the map; otherwise names of an earlier
  // query would remain in it.
  GM::clear_sort_map(sm());
  VornDebug::debug("Z3TllQuery will compute the cutoff...\n");
  const SmpTll::model_size size = SmpTll::cut_off(strategy, options, phi);
  std::string b = sized_query(phi, size, cases, prog_lines());
  VornDebug::debug("exiting Z3TllQuery.formula_to_str...\n");
  return b;
}

std::string formula_to_str(bool co_opt, SmpTll::cutoff_strategy strategy,
                           const SmpTll::cutoff_options& options, const T::formula& phi,
                           int positions) {
  // Differs from the overload above in taking the position count as an argument and not from the
  // shared state. The sort map is shared all the same.
  const split cases = co_opt ? case_split(phi) : split{};
  GM::clear_sort_map(sm());
  return sized_query(phi, SmpTll::cut_off(strategy, options, phi), cases, positions);
}

// The given size takes the place of a cutoff, so the query speaks only about models of that size.
// The position count is the shared one.
std::string formula_to_str_sized(const T::formula& phi, const SmpTll::model_size& size) {
  return formula_to_str_sized(phi, size, prog_lines());
}

std::string formula_to_str_sized(const T::formula& phi, const SmpTll::model_size& size,
                                 int positions, bool co_opt) {
  // The same case split as in formula_to_str; cases with more non-null classes than size.num_addrs
  // are left out of the text.
  const split cases = co_opt ? case_split(phi) : split{};
  GM::clear_sort_map(sm());
  return sized_query(phi, size, cases, positions);
}

std::string literal_list_to_str(const std::vector<T::literal>& ls) {
  GM::clear_sort_map(sm());
  const T::conjunctive_formula c{T::Conj{ls}};
  // The size is computed from the conjunction of the literals, with no strategy to choose and no
  // case split.
  return literals_query(ls, SmpTll::cut_off_normalized(c), prog_lines());
}

std::string literal_list_to_str(const std::vector<T::literal>& ls,
                                const SmpTll::cutoff_options& options, int positions) {
  GM::clear_sort_map(sm());
  const T::conjunctive_formula c{T::Conj{ls}};
  // The same steps with the cutoff options and the position count given by the caller.
  return literals_query(ls, SmpTll::cut_off_normalized(c, options), positions);
}

std::string conjformula_to_str(const T::conjunctive_formula& cf) {
  // The constant conjunctions need no sorts or sizes. They return before any writing starts and
  // leave the sort map as it was.
  if (std::holds_alternative<T::FalseConj>(cf.v)) return "(assert false)\n(check-sat)";
  if (std::holds_alternative<T::TrueConj>(cf.v)) return "(assert true)\n(check-sat)";
  return literal_list_to_str(std::get<T::Conj>(cf.v).ls);
}

std::string conjformula_to_str(const T::conjunctive_formula& cf,
                               const SmpTll::cutoff_options& options, int positions) {
  if (std::holds_alternative<T::FalseConj>(cf.v)) return "(assert false)\n(check-sat)";
  if (std::holds_alternative<T::TrueConj>(cf.v)) return "(assert true)\n(check-sat)";
  // With the two constants handled above, the conjunction is a list of literals; std::get would
  // throw for anything else.
  return literal_list_to_str(std::get<T::Conj>(cf.v).ls, options, positions);
}

// Has to be called after a query has been written and before the next one, which clears the map.
GM::sort_map get_sort_map() {
  return GM::copy_sort_map(sm());
}

}  // namespace Z3TllQuery
