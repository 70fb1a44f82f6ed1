/*
 * Builds, inspects and converts the values of the expression trees: variables, terms, atoms,
 * formulas and thread identifiers. The functions that change a variable or a term set work on a
 * copy and return it, so their arguments stay as they were. Formula builders end in atom_formula,
 * and reading a variable back out of a term goes through var_of. The state shared between calls is
 * TermPool, the term numbering, which a registered reset empties. Conversions that cannot succeed
 * throw, and those into one sort print a message box first.
 */
#include "formula/expression.hpp"

#include "formula/interface.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

#include <cassert>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace Expression {

namespace {

// The message box printed before an input error is raised.
void msg(const std::string& title, const std::string& text) {
  Interface::msg(title, text);
}

// The variable of a term whose constructor is its sort's variable
// constructor; nullptr for any other constructor.
template <class U>
const variable* var_of(const U& u) {
  // The test is on the type of a member called v, so one template serves the different sorts: a
  // constructor matches when its v is a Box<variable>. The pointer returned points into u and is
  // valid only as long as u is.
  return std::visit(
      [](const auto& c) -> const variable* {
        if constexpr (requires {
                        { c.v } -> std::same_as<const Box<variable>&>;
                      }) {
          return &*c.v;
        } else {
          return nullptr;
        }
      },
      u.v);
}

// Adds the layers between an atom and a formula: the atom becomes a positive literal, and the
// literal a formula.
formula atom_formula(atom a) {
  return formula{Literal{literal{Atom{std::move(a)}}}};
}

variable thread_var(const std::string& name) {
  return variable{name, sort::Thid, false, {}, {}, kind::Normal};
}

// The value of one digit in the given base, or -1.
int digit_value(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  // A character that is no digit leaves d at -1, which passes the test and is returned. '9' in
  // base 8 gives 9, which fails the test and so also yields -1, while 'a' in base 16 gives 10.
  return d < base ? d : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exceptions

No_variable_term::No_variable_term(term t)
    : VornError("Expression.No_variable_term(\"" + term_to_str(t) + "\")"), t_(std::move(t)) {}

// The base class is initialised before the members, so the message is built from t and e before
// they are moved from. The same order holds for the other exceptions here.
Incompatible_assignment::Incompatible_assignment(term t, expr e)
    : VornError("Expression.Incompatible_assignment(\"" + term_to_str(t) + "\", \"" +
                expr_to_str(e) + "\")"),
      t_(std::move(t)),
      e_(std::move(e)) {}

No_numeric_variable::No_numeric_variable(std::string name, Expression::sort s)
    : VornError("Expression.No_numeric_variable(\"" + name + "\", \"" + sort_to_str(s) + "\")"),
      name_(std::move(name)),
      s_(s) {}

// ---------------------------------------------------------------------------
// Numbering

int Pool::tag(const term& key) {
  // The size is read before the insertion, so a new key gets the count of keys already present and
  // a known key keeps its number: tagging a, b, a on an empty pool gives 0, 1, 0.
  auto [it, added] = numbers_.try_emplace(key, static_cast<int>(numbers_.size()));
  (void)added;
  return it->second;
}

int tag(Pool& table, const term& key) {
  return table.tag(key);
}

namespace {
// After a reset the numbering starts again at 0, so tags obtained before it must not be compared
// with tags obtained after it.
const ModuleState::Registration pool_registered{[] { TermPool = Pool(); }};
}  // namespace

// ---------------------------------------------------------------------------
// Variables

variable build_var(const std::string& id, sort s, bool primed, const std::optional<tid>& th,
                   const std::optional<std::string>& proc, kind k) {
  return variable{id, s, primed, th, proc, k};
}

const std::string& var_id(const variable& v) {
  return v.id;
}
sort var_sort(const variable& v) {
  return v.sort;
}
bool var_pr(const variable& v) {
  return v.primed;
}
const std::optional<tid>& var_th(const variable& v) {
  return v.th;
}
const std::optional<std::string>& var_proc(const variable& v) {
  return v.proc;
}
kind var_k(const variable& v) {
  return v.kind;
}
const variable& var_full_info(const variable& v) {
  return v;
}

// Drops the thread alone. The procedure stays, so a local variable is still local by is_local_var
// afterwards.
variable var_clear_param_info(const variable& v) {
  variable r = v;
  r.th.reset();
  return r;
}

variable clean_var_th(const variable& v) {
  return var_clear_param_info(v);
}

// Relabels the variable without checking how it is used. Since var_compare ignores the sort, the
// result still counts as the same variable as v.
variable inject_var_sort(const variable& v, sort s) {
  variable r = v;
  r.sort = s;
  return r;
}

variable set_var_pr(const variable& v, bool b) {
  variable r = v;
  r.primed = b;
  return r;
}

variable set_var_th(const variable& v, const std::optional<tid>& th) {
  variable r = v;
  r.th = th;
  return r;
}

// An empty procedure name counts as no procedure, so both forms make the variable global.
bool is_local_var(const variable& v) {
  return v.proc.has_value() && !v.proc->empty();
}
bool is_global_var(const variable& v) {
  return !is_local_var(v);
}

// Compares by name, then primed mark, then thread, then procedure, and returns -1, 0 or 1. Sort
// and kind take no part: an x of sort Int and an x of sort Set are equal here if the other four
// agree. An unprimed variable comes before its primed form, and one without a thread before one
// with a thread.
int var_compare(const variable& a, const variable& b) {
  auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); };
  if (auto c = a.id <=> b.id; c != 0) return sign(c);
  if (auto c = a.primed <=> b.primed; c != 0) return sign(c);
  if (auto c = a.th <=> b.th; c != 0) return sign(c);
  // An absent and an empty procedure are the same (global) procedure.
  auto global = [](const std::optional<std::string>& p) { return !p || p->empty(); };
  if (global(a.proc) && global(b.proc)) return 0;
  // At least one side names a procedure here. An absent and an empty name both order before it, so
  // the two global forms give the same answer against a local variable.
  return sign(a.proc <=> b.proc);
}

bool same_var(const variable& a, const variable& b) {
  return var_compare(a, b) == 0;
}

// Reads an optional minus sign, an optional lower-case prefix 0x, 0o or 0b, and digits that may
// have underscores after the first one. The whole text must match and the value must fit 32 bits,
// otherwise the result is empty. "-0x1F" gives -31 and "1_000" gives 1000, while "+5" and "12a"
// give nothing.
std::optional<int> read_int(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && text[i] == '-') {
    negative = true;
    ++i;
  }
  int base = 10;
  // Needs a character after the zero, so a lone "0" is read as decimal. A leading zero without a
  // prefix letter does not change the base: "012" is 12.
  if (i + 1 < n && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  // Demands a real digit right after the sign and prefix. This turns away "", "-", "0x" and "_1",
  // which the loop below would otherwise accept as 0 or 1, since it skips underscores and may run
  // zero times.
  if (i >= n || digit_value(text[i], base) < 0) return std::nullopt;
  // The magnitude may reach 2^31 for a negative value.
  const std::uint64_t limit = negative ? (std::uint64_t{1} << 31) : (std::uint64_t{1} << 31) - 1;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    if (text[i] == '_') continue;
    int d = digit_value(text[i], base);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // Testing after each digit keeps value at no more than 2^31 before the next multiplication, so
    // the 64-bit arithmetic cannot overflow however long the text is. "2147483648" is refused,
    // "-2147483648" is accepted.
    if (value > limit) return std::nullopt;
  }
  // The sign is applied in 64 bits because 2^31 does not fit an int until it has been negated.
  auto signed_value = static_cast<std::int64_t>(value);
  return static_cast<int>(negative ? -signed_value : signed_value);
}

// The value of a variable is the number its name spells; a name that read_int refuses raises
// Failure.
int var_val(const variable& v) {
  if (auto n = read_int(v.id)) return *n;
  throw Failure(strprintf("not a numeric name: %s", v.id.c_str()));
}

// A numbered thread is a thread variable whose name is the decimal numeral: 3 becomes the variable
// "3". is_tid_val later recognises it by parsing that name.
tid build_num_tid(int i) {
  return tid{VarTh{thread_var(strprintf("%i", i))}};
}

// The name is not checked, so build_var_tid("3") builds the same value as build_num_tid(3).
tid build_var_tid(const std::string& name) {
  return tid{VarTh{thread_var(name)}};
}

// ---------------------------------------------------------------------------
// Terms and sorts

term var_to_term(const variable& v) {
  // The sort field selects the constructor, and the variable is stored unchanged inside it. The
  // switch has no default, which lets a compiler warn when a sort is added without a case.
  switch (v.sort) {
    case sort::Set:
      return term{SetT{set{VarSet{v}}}};
    case sort::Elem:
      return term{ElemT{elem{VarElem{v}}}};
    case sort::Thid:
      return term{TidT{tid{VarTh{v}}}};
    case sort::Addr:
      return term{AddrT{addr{VarAddr{v}}}};
    case sort::Cell:
      return term{CellT{cell{VarCell{v}}}};
    case sort::SetTh:
      return term{SetThT{setth{VarSetTh{v}}}};
    case sort::SetInt:
      return term{SetIntT{setint{VarSetInt{v}}}};
    case sort::SetElem:
      return term{SetElemT{setelem{VarSetElem{v}}}};
    case sort::Path:
      return term{PathT{path{VarPath{v}}}};
    case sort::Mem:
      return term{MemT{mem{VarMem{v}}}};
    case sort::Int:
      return term{IntT{integer{VarInt{v}}}};
    case sort::Array:
      return term{ArrayT{arrays{VarArray{v}}}};
    // No constructor above serves these two sorts, so the variable goes into VarT, where its own
    // sort field is the record of its sort.
    case sort::Bool:
    case sort::Unknown:
      break;
  }
  return term{VarT{v}};
}

// Throws No_variable_term when the term is not a plain variable, such as the data field of a cell.
variable term_to_var(const term& t) {
  auto as = [&t](const variable* v, sort s) {
    if (!v) throw No_variable_term(t);
    // The sort is taken from the term's constructor and overrides the one stored in the variable,
    // so the result agrees with term_sort even if the two differed.
    return inject_var_sort(*v, s);
  };
  return std::visit(overloaded{
                        [](const VarT& x) { return *x.v; },
                        [&](const SetT& x) { return as(var_of(*x.s), sort::Set); },
                        [&](const ElemT& x) { return as(var_of(*x.e), sort::Elem); },
                        [&](const TidT& x) { return as(var_of(*x.t), sort::Thid); },
                        [&](const AddrT& x) { return as(var_of(*x.a), sort::Addr); },
                        [&](const CellT& x) { return as(var_of(*x.c), sort::Cell); },
                        [&](const SetThT& x) { return as(var_of(*x.s), sort::SetTh); },
                        [&](const SetIntT&) { return as(nullptr, sort::SetInt); },
                        [&](const SetElemT&) { return as(nullptr, sort::SetElem); },
                        [&](const PathT& x) { return as(var_of(*x.p), sort::Path); },
                        [&](const MemT& x) { return as(var_of(*x.m), sort::Mem); },
                        [&](const IntT& x) { return as(var_of(*x.i), sort::Int); },
                        [&](const ArrayT& x) { return as(var_of(*x.a), sort::Array); },
                    },
                    t.v);
}

// The outer constructor decides, without a look inside, so a variable stored under SetT counts as
// Set whatever its own sort field says. VarT is the exception and answers with the variable's
// sort.
sort term_sort(const term& t) {
  return std::visit(overloaded{
                        [](const VarT& x) { return x.v->sort; },
                        [](const SetT&) { return sort::Set; },
                        [](const ElemT&) { return sort::Elem; },
                        [](const TidT&) { return sort::Thid; },
                        [](const AddrT&) { return sort::Addr; },
                        [](const CellT&) { return sort::Cell; },
                        [](const SetThT&) { return sort::SetTh; },
                        [](const SetIntT&) { return sort::SetInt; },
                        [](const SetElemT&) { return sort::SetElem; },
                        [](const PathT&) { return sort::Path; },
                        [](const MemT&) { return sort::Mem; },
                        [](const IntT&) { return sort::Int; },
                        [](const ArrayT&) { return sort::Array; },
                    },
                    t.v);
}

// Both ends are included: 2 and 4 give 2, 3, 4. The result is empty when a is greater than b.
std::vector<int> build_pc_range(int a, int b) {
  std::vector<int> r;
  // The counter is wider than int, so the loop also ends when b is the largest int, where an int
  // counter would overflow on its last increment.
  for (long long i = a; i <= b; ++i) r.push_back(static_cast<int>(i));
  return r;
}

// ---------------------------------------------------------------------------
// Formula builders

formula eq_set(const set& x, const set& y) {
  // Wrapping both sides in the same term constructor is what keeps the equation within one sort;
  // the typed builders that follow do likewise and leave the rest to eq_term.
  return eq_term(term{SetT{x}}, term{SetT{y}});
}
formula eq_elem(const elem& x, const elem& y) {
  return eq_term(term{ElemT{x}}, term{ElemT{y}});
}
formula eq_tid(const tid& x, const tid& y) {
  return eq_term(term{TidT{x}}, term{TidT{y}});
}
formula eq_addr(const addr& x, const addr& y) {
  return eq_term(term{AddrT{x}}, term{AddrT{y}});
}
formula eq_cell(const cell& x, const cell& y) {
  return eq_term(term{CellT{x}}, term{CellT{y}});
}
formula eq_setth(const setth& x, const setth& y) {
  return eq_term(term{SetThT{x}}, term{SetThT{y}});
}
formula eq_setint(const setint& x, const setint& y) {
  return eq_term(term{SetIntT{x}}, term{SetIntT{y}});
}
formula eq_setelem(const setelem& x, const setelem& y) {
  return eq_term(term{SetElemT{x}}, term{SetElemT{y}});
}
formula eq_path(const path& x, const path& y) {
  return eq_term(term{PathT{x}}, term{PathT{y}});
}
formula eq_int(const integer& x, const integer& y) {
  return eq_term(term{IntT{x}}, term{IntT{y}});
}
formula eq_mem(const mem& x, const mem& y) {
  return eq_term(term{MemT{x}}, term{MemT{y}});
}
formula eq_array(const arrays& x, const arrays& y) {
  return eq_term(term{ArrayT{x}}, term{ArrayT{y}});
}
// Takes the terms as given and does not compare their sorts, so a caller that comes here directly
// has to pass two terms of one sort. The sides are not reordered either.
formula eq_term(const term& x, const term& y) {
  return atom_formula(atom{Eq{eq{x, y}}});
}

// The result is a positive literal over an InEq atom, not a negated Eq. Code that looks for
// disequalities has to expect this form as well as NegAtom over Eq.
formula ineq_addr(const addr& x, const addr& y) {
  return atom_formula(atom{InEq{diseq{term{AddrT{x}}, term{AddrT{y}}}}});
}
formula ineq_elem(const elem& x, const elem& y) {
  return atom_formula(atom{InEq{diseq{term{ElemT{x}}, term{ElemT{y}}}}});
}
formula ineq_tid(const tid& x, const tid& y) {
  return atom_formula(atom{InEq{diseq{term{TidT{x}}, term{TidT{y}}}}});
}

formula atom_form(const atom& a) {
  return atom_formula(a);
}
// The thread may be absent here, whereas pcupd_form requires one.
formula pc_form(int pos, const std::optional<tid>& th, bool primed) {
  return atom_formula(atom{PC{pos, th, primed}});
}
formula pcupd_form(int pos, const tid& th) {
  return atom_formula(atom{PCUpdate{pos, th}});
}
formula less_form(const integer& x, const integer& y) {
  return atom_formula(atom{Less{x, y}});
}
formula lesseq_form(const integer& x, const integer& y) {
  return atom_formula(atom{LessEq{x, y}});
}
// Kept as its own atom and not turned into Less with the operands swapped, so code that handles
// comparisons needs a case for each of the four.
formula greater_form(const integer& x, const integer& y) {
  return atom_formula(atom{Greater{x, y}});
}
formula greatereq_form(const integer& x, const integer& y) {
  return atom_formula(atom{GreaterEq{x, y}});
}
formula subset_form(const set& x, const set& y) {
  return atom_formula(atom{SubsetEq{x, y}});
}
formula subsetth_form(const setth& x, const setth& y) {
  return atom_formula(atom{SubsetEqTh{x, y}});
}
formula subsetint_form(const setint& x, const setint& y) {
  return atom_formula(atom{SubsetEqInt{x, y}});
}
formula in_form(const addr& x, const set& s) {
  return atom_formula(atom{In{x, s}});
}
formula inth_form(const tid& x, const setth& s) {
  return atom_formula(atom{InTh{x, s}});
}
formula inint_form(const integer& x, const setint& s) {
  return atom_formula(atom{InInt{x, s}});
}
// The variable's sort is not checked, so passing one of sort Bool is up to the caller.
formula boolvar(const variable& v) {
  return atom_formula(atom{BoolVar{v}});
}

// ---------------------------------------------------------------------------
// Sets

VarIdSet construct_varid_set(const std::vector<std::string>& names) {
  return VarIdSet(names.begin(), names.end());
}

VariableSet construct_var_set(const std::vector<variable>& vars) {
  return VariableSet(vars.begin(), vars.end());
}

TermSet construct_term_set(const std::vector<term>& terms) {
  return TermSet(terms.begin(), terms.end());
}

// Removes the terms from a copy of s, treating a whole cell as its data, lock and next fields.
// With s = {c} and terms = {data of c}, the result holds the next and lock fields of c. Adding the
// lock field to terms then leaves the next field alone.
TermSet filter_term_set(const std::vector<term>& terms, const TermSet& s) {
  TermSet r = s;
  // Takes t out of r if it is there; otherwise, if the whole cell c is
  // there, replaces it by the two fields other than t.
  auto take_field = [&r](const term& t, const Box<cell>& c, term other1, term other2) {
    // A field listed by itself is removed first, and then a whole cell c in the set is left
    // unsplit.
    if (r.erase(t) > 0) return;
    // The cell is erased before its two remaining fields go in, so the set does not hold both the
    // cell and the parts that replace it.
    if (r.erase(term{CellT{c}}) > 0) {
      r.insert(std::move(other1));
      r.insert(std::move(other2));
    }
  };
  // The order of terms can change the result, because a split replaces the cell. From {c}, taking
  // the data field and then c leaves the other two fields, while taking c first leaves nothing.
  for (const term& t : terms) {
    const auto* et = std::get_if<ElemT>(&t.v);
    const auto* data = et ? std::get_if<CellData>(&et->e->v) : nullptr;
    const auto* tt = std::get_if<TidT>(&t.v);
    const auto* lockid = tt ? std::get_if<CellLockId>(&tt->t->v) : nullptr;
    const auto* at = std::get_if<AddrT>(&t.v);
    const auto* next = at ? std::get_if<Next>(&at->a->v) : nullptr;
    if (data) {
      const Box<cell>& c = data->c;
      take_field(t, c, term{AddrT{addr{Next{c}}}}, term{TidT{tid{CellLockId{c}}}});
    } else if (lockid) {
      const Box<cell>& c = lockid->c;
      take_field(t, c, term{AddrT{addr{Next{c}}}}, term{ElemT{elem{CellData{c}}}});
    } else if (next && std::holds_alternative<VarCell>(next->c->v)) {
      const Box<cell>& c = next->c;
      take_field(t, c, term{TidT{tid{CellLockId{c}}}}, term{ElemT{elem{CellData{c}}}});
    } else {
      // Terms that are no cell field are removed only if they are in the set themselves. A Next
      // over something other than a cell variable also ends here, so it does not split a cell.
      r.erase(t);
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Thread identifiers

bool is_tid_var(const tid& t) {
  const auto* x = std::get_if<VarTh>(&t.v);
  return x && !read_int(x->v->id);
}

// Follows the range of read_int, so a thread named "2147483648" does not count as a value.
bool is_tid_val(const tid& t) {
  const auto* x = std::get_if<VarTh>(&t.v);
  return x && read_int(x->v->id).has_value();
}

bool is_tid_lockid(const tid& t) {
  return std::holds_alternative<CellLockId>(t.v);
}

// Both ends are included: 1 and 3 give the threads named "1", "2" and "3". The list is empty when
// a is greater than b.
std::vector<tid> gen_thread_list(int a, int b) {
  std::vector<tid> r;
  for (long long i = a; i <= b; ++i) r.push_back(build_num_tid(static_cast<int>(i)));
  return r;
}

std::vector<tid> gen_thread_list_except(int a, int b, const tid& t) {
  std::vector<tid> r;
  // The temporary list lives until the loop ends, so its elements can be moved out. If t is not
  // one of them, the full range is returned.
  for (tid& x : gen_thread_list(a, b))
    if (x != t) r.push_back(std::move(x));
  return r;
}

// Returns the first of k_0, k_1, k_2 and so on that is not in tids: with k_0 and k_2 taken, the
// result is k_1. The search ends because tids is finite. Only whole identifiers are compared, so a
// name that occurs inside another identifier does not count as taken.
tid gen_fresh_thread(const std::vector<tid>& tids) {
  for (int i = 0;; ++i) {
    tid k = build_var_tid(strprintf("k_%i", i));
    bool taken = false;
    for (const tid& x : tids)
      if (x == k) taken = true;
    if (!taken) return k;
  }
}

std::vector<tid> gen_fresh_thread_list(const std::vector<tid>& tids, int n) {
  assert(n >= 0);
  std::vector<tid> seen = tids;
  std::vector<tid> r;
  for (int i = 0; i < n; ++i) {
    tid k = gen_fresh_thread(seen);
    // Without this the next round would find the same name again. With tids = {k_1} and n = 2 the
    // rounds give k_0 and then k_2.
    seen.push_back(k);
    r.push_back(std::move(k));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Variable facts

sort var_info_sort(const var_entry& e) {
  return e.sort;
}
const std::optional<expr>& var_info_expr(const var_entry& e) {
  return e.initial;
}
const std::optional<tid>& var_info_tid(const var_entry& e) {
  return e.th;
}
kind var_info_kind(const var_entry& e) {
  return e.kind;
}

// Finds the variable a term rests on: its own, or the cell variable directly below a field access,
// a lock or an unlock. The data field of cell variable c thus reports the name, thread and
// procedure of c.
var_info get_var_info(const term& t) {
  // The variable of a cell variable, if c is one.
  auto cell_var = [](const cell& c) -> const variable* {
    const auto* x = std::get_if<VarCell>(&c.v);
    return x ? &*x->v : nullptr;
  };
  const variable* v = std::visit(overloaded{
                                     [](const VarT& x) -> const variable* { return &*x.v; },
                                     [](const SetT& x) { return var_of(*x.s); },
                                     [](const SetThT& x) { return var_of(*x.s); },
                                     [](const PathT& x) { return var_of(*x.p); },
                                     [](const MemT& x) { return var_of(*x.m); },
                                     [](const IntT& x) { return var_of(*x.i); },
                                     [&](const ElemT& x) {
                                       // Looks through one level only: the data field of a cell
                                       // that is not itself a variable has no variable to report.
                                       // The lock and next fields below follow the same rule.
                                       const auto* y = std::get_if<CellData>(&x.e->v);
                                       return y ? cell_var(*y->c) : var_of(*x.e);
                                     },
                                     [&](const TidT& x) {
                                       const auto* y = std::get_if<CellLockId>(&x.t->v);
                                       return y ? cell_var(*y->c) : var_of(*x.t);
                                     },
                                     [&](const AddrT& x) {
                                       const auto* y = std::get_if<Next>(&x.a->v);
                                       return y ? cell_var(*y->c) : var_of(*x.a);
                                     },
                                     [&](const CellT& x) {
                                       if (const auto* y = std::get_if<CellLock>(&x.c->v))
                                         return cell_var(*y->c);
                                       if (const auto* y = std::get_if<CellUnlock>(&x.c->v))
                                         return cell_var(*y->c);
                                       return var_of(*x.c);
                                     },
                                     [](const SetIntT&) -> const variable* { return nullptr; },
                                     [](const SetElemT&) -> const variable* { return nullptr; },
                                     [](const ArrayT&) -> const variable* { return nullptr; },
                                 },
                                 t.v);
  // A term without such a variable yields a default var_info and no exception, so callers have to
  // expect one.
  if (!v) return var_info{};
  return var_info{v->id, v->primed, v->th, v->proc, v->kind};
}

const std::string& get_var_id(const var_info& i) {
  return i.id;
}
bool get_var_primed(const var_info& i) {
  return i.primed;
}
const std::optional<tid>& get_var_thread(const var_info& i) {
  return i.th;
}
const std::optional<std::string>& get_var_owner(const var_info& i) {
  return i.proc;
}
kind get_var_kind(const var_info& i) {
  return i.kind;
}

// ---------------------------------------------------------------------------
// Conversions into one sort

expr get_initVal_restriction(const expr& e) {
  // A term is already a value and passes through; the rest of the function deals with conditions.
  if (std::holds_alternative<Term>(e.v)) return e;
  const formula& f = *std::get<Formula>(e.v).f;
  // The right side is taken as the value and the left side is not examined, so the variable being
  // restricted is expected on the left.
  if (const auto* x = std::get_if<Iff>(&f.v)) return expr{Formula{x->y}};
  const auto* lit = std::get_if<Literal>(&f.v);
  const auto* pos = lit ? std::get_if<Atom>(&lit->l->v) : nullptr;
  // Takes the right operand of the atom and drops the relation, so x < 5 and x >= 5 both give the
  // integer term 5, and membership in s gives s. A negated literal does not get here, and atoms
  // outside the listed ones give no value; both end in the message and exception below.
  if (pos) {
    std::optional<expr> r = std::visit(
        overloaded{
            [](const In& x) -> std::optional<expr> { return expr{Term{term{SetT{x.s}}}}; },
            [](const SubsetEq& x) -> std::optional<expr> { return expr{Term{term{SetT{x.y}}}}; },
            [](const InTh& x) -> std::optional<expr> { return expr{Term{term{SetThT{x.s}}}}; },
            [](const SubsetEqTh& x) -> std::optional<expr> {
              return expr{Term{term{SetThT{x.y}}}};
            },
            [](const InInt& x) -> std::optional<expr> { return expr{Term{term{SetIntT{x.s}}}}; },
            [](const SubsetEqInt& x) -> std::optional<expr> {
              return expr{Term{term{SetIntT{x.y}}}};
            },
            [](const Less& x) -> std::optional<expr> { return expr{Term{term{IntT{x.y}}}}; },
            [](const Greater& x) -> std::optional<expr> { return expr{Term{term{IntT{x.y}}}}; },
            [](const LessEq& x) -> std::optional<expr> { return expr{Term{term{IntT{x.y}}}}; },
            [](const GreaterEq& x) -> std::optional<expr> { return expr{Term{term{IntT{x.y}}}}; },
            [](const auto&) -> std::optional<expr> { return std::nullopt; },
        },
        pos->a->v);
    if (r) return *r;
  }
  msg("Invalid argument",
      strprintf("Function get_initVal_restrictions was expecting a condition over integers or "
                "sets. Instead, \"%s\" was received.",
                formula_to_str(f).c_str()));
  throw Invalid_argument();
}

namespace {

// The component of the term constructor W of t, or the box (title, text
// with the term's text) and Invalid_argument.
template <class W, class R>
R term_as(const term& t, Box<R> W::*component, const char* title, const char* text) {
  // The member pointer fixes both types at once: &IntT::i makes W IntT and R integer. The
  // component is returned as a copy. text serves as a format string and must hold exactly one %s,
  // for the printed term.
  if (const auto* x = std::get_if<W>(&t.v)) return *(x->*component);
  msg(title, strprintf(text, term_to_str(t).c_str()));
  throw Invalid_argument();
}

}  // namespace

// The constructor is tested, not term_sort, so a VarT whose variable has sort Int is refused as
// well.
integer term_to_integer(const term& t) {
  return term_as(t, &IntT::i, "Not an integer term",
                 "Impossible to convert to integer a non integer term. An integer term was "
                 "expected, but \"%s\" was received.");
}

set term_to_set(const term& t) {
  return term_as(t, &SetT::s, "Not a set term",
                 "Impossible to convert to set a non set term. A set term was expected, "
                 "but \"%s\" was received.");
}

// The set sorts are not converted into each other: a SetT or SetIntT passed here raises
// Invalid_argument, even if it stands for an empty set.
setth term_to_setth(const term& t) {
  return term_as(t, &SetThT::s, "Not a set of thread identifiers term",
                 "Impossible to convert to set of thread identifiers a non set of thread "
                 "identifiers term. A set of thread identifiers term was expected, but "
                 "\"%s\" was received.");
}

setint term_to_setint(const term& t) {
  return term_as(t, &SetIntT::s, "Not a set of integers term",
                 "Impossible to convert to set of integers a non set of integers term. "
                 "A set of integers term was expected, but \"%s\" was received.");
}

}  // namespace Expression
