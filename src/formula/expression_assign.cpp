// Initial-value formulas, the relations of assignments, the counters of the
// counting abstraction, the numeric check and focus lists.

#include "formula/expression.hpp"

#include "formula/interface.hpp"
#include "formula/vorn_lib.hpp"
#include "support/strprintf.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Expression {

namespace {

// N_p' = N_p op c, with op IntSub or IntAdd.
template <class Op>
formula counter_update(const integer& n, int c) {
  // The right side reads the unprimed counter, so the result ties the next state to the current
  // one. With c = 0 the equation still fixes the counter to its old value.
  return eq_int(prime_int(n), integer{Op{n, integer{IntVal{c}}}});
}

formula counter_present(const integer& n) {
  return atom_form(atom{GreaterEq{n, integer{IntVal{1}}}});
}

bool contains(const std::vector<std::string>& list, const std::string& x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

// A counter variable: global (procedure present and empty), unprimed,
// without thread parameter.
integer counter_var(const std::string& name) {
  return integer{VarInt{variable{name, sort::Int, false, {}, std::string(), kind::Normal}}};
}

// True when the variable under t belongs to a procedure (absent and empty
// procedures are global).
bool owned(const term& t) {
  const var_info i = get_var_info(t);
  return i.proc && !i.proc->empty();
}

// The base form of an assigned variable: no thread parameter, unprimed.
variable base(const variable& v) {
  // Modified-term lists name variables in this form, so the same variable yields the same entry
  // whichever thread makes the assignment.
  return unprime_variable(clean_var_th(v));
}

// The variable of a cell that is a cell variable, else nullptr.
const variable* cell_var(const cell& c) {
  const auto* x = std::get_if<VarCell>(&c.v);
  return x ? &*x->v : nullptr;
}

// True when the value of a term type is its type's variable constructor.
template <class U>
bool is_var(const U& u) {
  return std::visit(
      [](const auto& c) {
        // The requires test skips alternatives without a member v, and the type test then rejects
        // those whose v is something other than a boxed variable. This lets one template serve
        // each term type.
        if constexpr (requires { c.v; })
          return std::is_same_v<std::remove_cvref_t<decltype(c.v)>, Box<variable>>;
        return false;
      },
      u.v);
}

// True for the terms an assignment can change besides variable terms (VarT):
// a variable of any sort and the data, next address and lock owner of a cell
// variable.
bool assignable(const term& t) {
  // VarT answers false because construct_term_eq handles it before asking here. A field counts
  // only when its cell is directly a variable, so the data of a computed cell is refused.
  return std::visit(overloaded{
                        [](const VarT&) { return false; },
                        [](const ElemT& x) {
                          const auto* d = std::get_if<CellData>(&x.e->v);
                          return d ? cell_var(*d->c) != nullptr : is_var(*x.e);
                        },
                        [](const TidT& x) {
                          const auto* l = std::get_if<CellLockId>(&x.t->v);
                          return l ? cell_var(*l->c) != nullptr : is_var(*x.t);
                        },
                        [](const AddrT& x) {
                          const auto* n = std::get_if<Next>(&x.a->v);
                          return n ? cell_var(*n->c) != nullptr : is_var(*x.a);
                        },
                        [](const SetT& x) { return is_var(*x.s); },
                        [](const CellT& x) { return is_var(*x.c); },
                        [](const SetThT& x) { return is_var(*x.s); },
                        [](const SetIntT& x) { return is_var(*x.s); },
                        [](const SetElemT& x) { return is_var(*x.s); },
                        [](const PathT& x) { return is_var(*x.p); },
                        [](const MemT& x) { return is_var(*x.m); },
                        [](const IntT& x) { return is_var(*x.i); },
                        [](const ArrayT& x) { return is_var(*x.a); },
                    },
                    t.v);
}

// Reports the mismatch and then throws. Callers rely on it not returning: construct_term_eq
// dereferences the value pointer right after this check.
[[noreturn]] void incompatible(const term& t, const expr& e) {
  const bool is_formula = std::holds_alternative<Formula>(e.v);
  Interface::msg("Unexpected assignment",
                 strprintf(is_formula ? "When construction transition relation for assignment "
                                        "between term \"%s\" and formula expression \"%s\"."
                                      : "When construction transition relation for assignment "
                                        "between term \"%s\" and expression \"%s\".",
                           term_to_str(t).c_str(), expr_to_str(e).c_str()));
  throw Incompatible_assignment(t, e);
}

// The cell variable v of t = CellT (VarCell v) when e is the term
// CellT (CellLock (VarCell w)): the assignment that locks a cell.
const variable* lock_assignment(const term& t, const term& e) {
  const auto* tc = std::get_if<CellT>(&t.v);
  const auto* ec = std::get_if<CellT>(&e.v);
  const variable* v = tc ? cell_var(*tc->c) : nullptr;
  const auto* lock = ec ? std::get_if<CellLock>(&ec->c->v) : nullptr;
  // A lock applied to a cell that is not a variable gives nullptr, and the assignment is then
  // treated as an ordinary cell equation.
  return v && lock && cell_var(*lock->c) ? v : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Initial values and assignments

std::vector<formula> assign_var(const std::optional<std::string>& proc, const std::string& name,
                                const var_entry& entry) {
  // Without an initial value there is no constraint on the variable. An initial formula is used
  // unchanged, while an initial term becomes a single equation between the variable and that term.
  if (!entry.initial) return {};
  if (const auto* f = std::get_if<Formula>(&entry.initial->v)) return {*f->f};
  const term& t = *std::get<Term>(entry.initial->v).t;
  return {eq_term(construct_var_from_sort(name, entry.th, proc, entry.sort, entry.kind), t)};
}

// Globals drop the thread here, because one copy is shared by all threads, while variables of a
// procedure keep the thread that indexes their copy.
std::optional<tid> pres_th_param(const term& t, const std::optional<tid>& th) {
  return owned(t) ? th : std::nullopt;
}

// Returns the modified terms together with the transition relation. The left side is primed and
// the right side describes the state before the step. For local x and y and thread i, x := y
// relates x' of i to y of i, and the modified list holds plain x.
assignment construct_term_eq(const term& t, const std::optional<tid>& th, const expr& e) {
  const std::optional<tid> own_th = pres_th_param(t, th);
  if (const auto* x = std::get_if<VarT>(&t.v)) {
    std::vector<term> modified{term{VarT{base(*x->v)}}};
    if (const auto* f = std::get_if<Formula>(&e.v)) {
      // A formula cannot stand in a term equation, so the new truth value of the variable is tied
      // to the formula by an equivalence instead.
      const variable vb = prime_variable(set_var_th(*x->v, own_th));
      return {modified, formula{Iff{boolvar(vb), param(th, *f->f)}}};
    }
    const term& value = *std::get<Term>(e.v).t;
    return {modified, eq_term(prime_term(param_term(own_th, t)), param_term(th, value))};
  }
  // Past this point only a term can be assigned, since a formula fits no target other than VarT.
  const auto* value = std::get_if<Term>(&e.v);
  if (!value) incompatible(t, e);
  // This test has to come before the general case: a cell variable also passes assignable, which
  // would leave the lock operation as an opaque term instead of spelling out the new cell.
  if (const variable* v = lock_assignment(t, *value->t)) {
    // The locked cell keeps its data and next address; its owner is th.
    const term c1 =
        prime_term(term{CellT{cell{VarCell{unprime_variable(set_var_th(*v, own_th))}}}});
    // This is the cell before the step. Reading data and next address from it is what carries them
    // over into the primed cell.
    const cell c = param_cell(th, cell{VarCell{*v}});
    const tid owner = th ? *th : tid{NoThid{}};
    // Although the equation describes the whole cell, only its lock owner is listed as modified,
    // because the other two fields keep their values.
    return {{term{TidT{tid{CellLockId{cell{VarCell{base(*v)}}}}}}},
            eq_term(c1, term{CellT{cell{MkCell{elem{CellData{c}}, addr{Next{c}}, owner}}}})};
  }
  if (!assignable(t)) incompatible(t, e);
  // The term with its variable in base form.
  term modified = param_term(std::nullopt, unprime_term(t));
  return {{modified}, eq_term(prime_term(param_term(th, t)), param_term(th, *value->t))};
}

// Preservation is expressed as assigning the term to itself, so primed and unprimed values are
// related by the same rules as a real assignment. The modified list is dropped since nothing
// changes, and a term that cannot be assigned throws here too.
formula construct_pres_term(const term& t, const std::optional<tid>& th) {
  if (const auto* x = std::get_if<VarT>(&t.v))
    return construct_term_eq(t, th, expr{Formula{boolvar(*x->v)}}).second;
  return construct_term_eq(t, th, expr{Term{param_term(th, t)}}).second;
}

// Treats a procedure's variable as an array indexed by thread and expresses the assignment as an
// update at one index: a' equals a with position x replaced. Globals have no such array and go
// through construct_term_eq, so they need no thread.
assignment construct_term_eq_as_array(const term& t, const std::optional<tid>& th, const expr& e) {
  if (!owned(t)) return construct_term_eq(t, th, e);
  // A local assignment must know which array position it writes, and th is dereferenced just
  // below.
  if (!th) {
    Interface::msg("Invalid argument",
                   strprintf("When trying to construct a local array assignment for term \"%s\" "
                             "with expression \"%s\", no thread identifier to denote the array "
                             "position to be modified was provided.",
                             term_to_str(t).c_str(), expr_to_str(e).c_str()));
    throw Invalid_argument();
  }
  const tid& x = *th;
  const arrays a{VarArray{*array_var_from_term(t, false)}};
  const arrays a_primed{VarArray{*array_var_from_term(t, true)}};
  // The thread's current entry. It is meant as a cell only in the field cases below, where it
  // supplies the fields that do not change.
  const cell r{CellArrayRd{a, x}};
  const auto* value = std::get_if<Term>(&e.v);
  auto new_cell = [](elem d, addr n, tid o) {
    return expr{Term{term{CellT{cell{MkCell{std::move(d), std::move(n), std::move(o)}}}}}};
  };
  // The stored value: a whole new cell when one field of the thread's cell
  // changes or the cell is locked, else the value itself.
  std::optional<expr> stored;
  if (value) {
    const term& v = *value->t;
    const auto* te = std::get_if<ElemT>(&t.v);
    const auto* tt = std::get_if<TidT>(&t.v);
    const auto* ta = std::get_if<AddrT>(&t.v);
    const auto* tc = std::get_if<CellT>(&t.v);
    const auto* ve = std::get_if<ElemT>(&v.v);
    const auto* vt = std::get_if<TidT>(&v.v);
    const auto* va = std::get_if<AddrT>(&v.v);
    const auto* vc = std::get_if<CellT>(&v.v);
    // The array holds whole cells, so changing one field means storing a complete cell. Assigning
    // e to the data of the cell of thread i stores a cell with data e and the next address and
    // owner read from r. The two branches after this do the same for owner and next address.
    if (te && ve && std::holds_alternative<CellData>(te->e->v)) {
      stored = new_cell(param_elem(th, *ve->e), addr{Next{r}}, tid{CellLockId{r}});
    } else if (tt && vt && std::holds_alternative<CellLockId>(tt->t->v)) {
      stored = new_cell(elem{CellData{r}}, addr{Next{r}}, param_th(th, *vt->t));
    } else if (ta && va && std::holds_alternative<Next>(ta->a->v)) {
      stored = new_cell(elem{CellData{r}}, param_addr(th, *va->a), tid{CellLockId{r}});
    } else if (tc && vc && std::holds_alternative<VarCell>(tc->c->v)) {
      if (const auto* lock = std::get_if<CellLock>(&vc->c->v)) {
        // Data and next address come from the cell being locked, not from r, since the right side
        // may name a different cell than the target. The owner becomes the acting thread.
        const cell c = param_cell(th, *lock->c);
        stored = new_cell(elem{CellData{c}}, addr{Next{c}}, x);
      }
    }
  }
  // Reached by plain variables, by formulas and by cell values that are not locks, whose value
  // replaces the array entry directly.
  if (!stored) stored = param_expr(th, e);
  // The whole unprimed array is reported as modified, even though only position x receives a new
  // value.
  return {{term{ArrayT{a}}},
          eq_term(term{ArrayT{a_primed}}, term{ArrayT{arrays{ArrayUp{a, x, *stored}}}})};
}

// ---------------------------------------------------------------------------
// Counters

std::string new_num_pos_var_id(const std::string& prefix, int pos) {
  // Prefix and number are joined without a separator, so prefix "N" and position 12 give "N12".
  return strprintf("%s%i", prefix.c_str(), pos);
}

std::string new_label_pos_var_id(const std::string& prefix, const std::string& label) {
  return strprintf("%s%s", prefix.c_str(), label.c_str());
}

integer new_num_pos_var(const std::string& prefix, int pos) {
  return counter_var(new_num_pos_var_id(prefix, pos));
}

integer new_label_pos_var(const std::string& prefix, const std::string& label) {
  return counter_var(new_label_pos_var_id(prefix, label));
}

// Must have the same fields as the variable built by counter_var, so that both denote the same
// counter.
variable countAbs_var(int pos) {
  return variable{new_num_pos_var_id(count_prefix, pos), sort::Int, false, {}, {}, kind::Normal};
}

formula someone_at(int pos) {
  return counter_present(new_num_pos_var(count_prefix, pos));
}

// The counters are joined by conjunction: each listed label must have a count of at least 1, not
// just one of them.
formula someone_at_labels(const std::vector<std::string>& labels) {
  std::vector<formula> fs;
  fs.reserve(labels.size());
  for (const std::string& l : labels)
    fs.push_back(counter_present(new_label_pos_var(count_prefix, l)));
  return conj_list(fs);
}

formula build_assign(const integer& x, const integer& e) {
  return eq_int(prime_int(x), e);
}

formula build_pos_change(int from, int to) {
  // A move from 3 to 5 lowers counter 3 by one and raises counter 5 by one. When both positions
  // are equal the step must be 0, because N' = N - 1 and N' = N + 1 together would be
  // unsatisfiable.
  const int c = from == to ? 0 : 1;
  return expr_and_removing_true(counter_update<IntSub>(new_num_pos_var(count_prefix, from), c),
                                counter_update<IntAdd>(new_num_pos_var(count_prefix, to), c));
}

// From {a, b} to {b, c}, the counter of a drops by 1, that of c rises by 1 and that of b stays.
// Labels in neither list get no conjunct. A label repeated in a list only repeats its equation, so
// it is still counted once.
formula build_label_change(const std::vector<std::string>& from_labels,
                           const std::vector<std::string>& to_labels) {
  std::vector<std::string> both;
  std::vector<std::string> left;
  for (const std::string& l : from_labels) (contains(to_labels, l) ? both : left).push_back(l);
  std::vector<formula> fs;
  for (const std::string& l : left)
    fs.push_back(counter_update<IntSub>(new_label_pos_var(count_prefix, l), 1));
  for (const std::string& l : to_labels)
    if (!contains(both, l))
      fs.push_back(counter_update<IntAdd>(new_label_pos_var(count_prefix, l), 1));
  // Shared labels need an explicit equation, as this formula would otherwise leave their primed
  // counters free.
  for (const std::string& l : both) {
    integer n = new_label_pos_var(count_prefix, l);
    fs.push_back(eq_int(prime_int(n), n));
  }
  return conj_list(fs);
}

// Only a literal True at the top of either side is dropped. If both are True the result is True,
// and no other simplification takes place.
formula expr_and_removing_true(const formula& a, const formula& b) {
  if (std::holds_alternative<True>(a.v)) return b;
  if (std::holds_alternative<True>(b.v)) return a;
  return formula{And{a, b}};
}

// ---------------------------------------------------------------------------
// Numeric check and focus lists

void check_numeric(const std::string& name, const var_entry& entry) {
  // Thread identifiers are accepted as numeric alongside integers.
  if (entry.sort == sort::Thid || entry.sort == sort::Int) return;
  Interface::msg("Non-numeric variable",
                 strprintf("Variables are expected to be numeric, but variable %s has sort %s.",
                           name.c_str(), sort_to_str(entry.sort).c_str()));
  throw No_numeric_variable(name, entry.sort);
}

std::vector<int> gen_focus_list(int n, const std::vector<int>& focus,
                                const std::vector<int>& ignore) {
  // An empty focus stands for the whole range, and n matters only then. The choice is made before
  // exclusions, so ignoring every focused position yields an empty list rather than the full
  // range. Focus {2, 5, 7} with ignore {5, 9} leaves 2 and 7.
  const std::vector<int> start = focus.empty() ? VornLib::rangeList(0, n) : focus;
  PositionSet s(start.begin(), start.end());
  for (int i : ignore) s.erase(i);
  return std::vector<int>(s.begin(), s.end());
}

}  // namespace Expression
