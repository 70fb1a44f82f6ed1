// The texts of the invariant generator: names, the debug formula printers,
// the condition printer of the trs problem file, the problem, the invariants
// file, the projection request and the statistics.

#include "formula/interface.hpp"
#include "invgen/linear_form.hpp"
#include "invgen/numprog.hpp"
#include "support/join.hpp"
#include "support/strprintf.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

namespace Numprog {

namespace E = Expression;
namespace L = LinearForm;

// ---------------------------------------------------------------------------
// The invariant table

void inv_table::add(const location& l, E::formula f) {
  // The index is taken before the append, so it is the slot the new entry is about to get. A
  // second add for a location keeps the older entry in entries_ and turns lookups to the newer
  // one: adding A, B, A leaves A at 2 and B at 1.
  latest_[l] = entries_.size();
  entries_.emplace_back(l, std::move(f));
}

// The result points into entries_, so it ends with a clear and must not be held across a later
// add, which may move the entries. Null means that the location has no entry.
const E::formula* inv_table::find_opt(const location& l) const {
  auto it = latest_.find(l);
  return it == latest_.end() ? nullptr : &entries_[it->second].second;
}

// For callers that cannot go on without an entry: a missing location raises No_invariant_for with
// its printed name. A caller with a fallback of its own uses find_opt instead.
const E::formula& inv_table::find(const location& l) const {
  if (const E::formula* f = find_opt(l)) return *f;
  throw No_invariant_for(loc_to_str(l));
}

// Both go together, since latest_ holds indexes into entries_ and a stale index would make
// find_opt read past the end.
void inv_table::clear() {
  entries_.clear();
  latest_.clear();
}

// ---------------------------------------------------------------------------
// Names

namespace {

// The process comes first: x of process P becomes P_x. A plain variable named P_x gets the same
// text, a clash that check_variable_names reports.
std::string num_localize_var_id(const std::string& name, const std::string& proc) {
  return strprintf("%s_%s", proc.c_str(), name.c_str());
}

// An empty process name counts as none. Otherwise x would become "_x", which does not begin with a
// letter and so is no name of the problem language.
std::string num_loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  if (proc && !proc->empty()) return num_localize_var_id(name, *proc);
  return name;
}

}  // namespace

// The thread part of a variable's name, put behind the identifier by numvar_to_str. No thread
// gives the empty text, so shared variables keep their bare names.
std::string num_th_to_str(const std::optional<E::tid>& th) {
  if (!th) return "";
  // A thread that is neither a variable nor the null thread has no spelling inside a name, so it
  // raises No_numerical_expression instead of getting a made-up suffix.
  return std::visit(
      overloaded{
          [](const E::VarTh& x) { return "__" + E::variable_to_str(*x.v); },
          [](const E::NoThid&) { return std::string("noThid"); },
          [&](const auto&) -> std::string { throw No_numerical_expression(E::tid_to_str(*th)); },
      },
      th->v);
}

// The parts are process, identifier, thread and prime, in that order: x of process P for a thread
// printed as k, primed, gives P_x__k'. The prime stands last, so the primed name is the unprimed
// one plus one character.
std::string numvar_to_str(const std::string& id, bool primed, const std::optional<E::tid>& th,
                          const std::optional<std::string>& proc) {
  return num_loc_var_option(id, proc) + num_th_to_str(th) + (primed ? "'" : "");
}

std::string numvariable_to_str(const E::variable& v) {
  return numvar_to_str(v.id, v.primed, v.th, v.proc);
}

// A location is a list of positions, so {3, 7} gives loc_3_7. The problem text, the invariants
// file and the error messages share this spelling.
std::string loc_to_str(const location& l) {
  return "loc_" + join(l, "_");
}

// From {1, 2} to {1, 3} by branch 0 gives tran_f1_2_t1_3_v0. The branch number keeps apart several
// transitions between the same two locations.
std::string new_tran_label(const location& from, const location& to, int branch) {
  return strprintf("%s_f%s_t%s_v%i", "tran", join(from, "_").c_str(), join(to, "_").c_str(),
                   branch);
}

// A selfloop's from and to are positions of the other thread, so the location it stays at and the
// thread index must be in the label too. With sloc {4}, from {1}, to {2}, branch 0 and thread
// index 1 it is selfloop_l4_f1_t2_v0_sub1.
std::string new_selfloop_label(const num_transition& t) {
  std::string sub = "_sub" + std::to_string(t.thread_index);
  return strprintf("%s_l%s_f%s_t%s_v%i%s", "selfloop", join(t.info.sloc, "_").c_str(),
                   join(t.from, "_").c_str(), join(t.to, "_").c_str(), t.branch, sub.c_str());
}

// ---------------------------------------------------------------------------
// Debug formula printers

E::formula clean_trues_in_ands(const E::formula& f) {
  // The descent goes through And nodes and stops at anything else, so a "true" under an Or or a
  // Not stays. When both sides are true the result is True itself, which leaves the caller a
  // formula to print.
  if (const auto* a = std::get_if<E::And>(&f.v)) {
    E::formula x = clean_trues_in_ands(*a->x);
    E::formula y = clean_trues_in_ands(*a->y);
    if (std::holds_alternative<E::True>(x.v)) return y;
    if (std::holds_alternative<E::True>(y.v)) return x;
    return E::formula{E::And{x, y}};
  }
  return f;
}

namespace {

// Declared ahead because put_operand and put_integer call each other.
void put_integer(std::string& out, const E::integer& i);

// One operand of a sum or difference: anything but a + or - node.
void put_operand(std::string& out, const E::integer& i) {
  // No parentheses are written here, so -(a + b) and (-a) + b both come out as "-a + b". That is
  // enough for messages; for the problem file readable_side decides first whether this text may be
  // used.
  std::visit(overloaded{
                 [&](const E::VarInt& x) { out += numvariable_to_str(*x.v); },
                 [&](const E::IntNeg& x) {
                   out += '-';
                   put_integer(out, *x.i);
                 },
                 [&](const E::IntMul& x) {
                   put_integer(out, *x.x);
                   out += " * ";
                   put_integer(out, *x.y);
                 },
                 [&](const E::IntDiv& x) {
                   put_integer(out, *x.x);
                   out += " / ";
                   put_integer(out, *x.y);
                 },
                 [&](const auto&) { out += E::integer_to_str(i); },
             },
             i.v);
}

// The operators and right operands of the left spine of + and - under i,
// from the top down, and the operand at its foot. Sums are left-nested
// chains as long as the input they come from, so the spine is walked in a
// loop.
using spine = std::vector<std::pair<const char*, const E::integer*>>;
// For (a - b) + c this records " + " with c, then " - " with b, and returns a. The pointers refer
// to nodes inside i, which must outlive rights.
const E::integer* walk_left_spine(const E::integer& i, spine& rights) {
  const E::integer* cur = &i;
  for (;;) {
    if (const auto* a = std::get_if<E::IntAdd>(&cur->v)) {
      rights.emplace_back(" + ", &*a->y);
      cur = &*a->x;
    } else if (const auto* d = std::get_if<E::IntSub>(&cur->v)) {
      rights.emplace_back(" - ", &*d->y);
      cur = &*d->x;
    } else {
      return cur;
    }
  }
}

// Appends the text of i, every piece once: the cost is linear in the text.
void put_integer(std::string& out, const E::integer& i) {
  // The left spine costs no call depth; recursion happens for right operands and for the operands
  // of products, quotients and negations.
  spine rights;
  const E::integer* cur = walk_left_spine(i, rights);
  put_operand(out, *cur);
  // The operators were recorded from the top down, so the text order is the reverse: a, then " -
  // b", then " + c".
  for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
    out += it->first;
    put_integer(out, *it->second);
  }
}

}  // namespace

std::string num_integer_to_str(const E::integer& i) {
  std::string out;
  put_integer(out, i);
  return out;
}

namespace {

// A thread variable names a problem variable; a numbered thread is its
// number.
std::string num_tid_to_str(const E::tid& t) {
  // A VarTh can hold a number as well as a name, which is_tid_val tells apart. A number must not
  // go through numvariable_to_str, which could add process or thread parts to it.
  if (const auto* x = std::get_if<E::VarTh>(&t.v)) {
    if (!E::is_tid_val(t)) return numvariable_to_str(*x->v);
  }
  return E::tid_to_str(t);
}

// Kinds without a numeric reading fall back to the general printer instead of failing, because the
// error messages of the writers below use this function to show the very term they turn down.
std::string num_term_to_str(const E::term& t) {
  return std::visit(overloaded{
                        [](const E::VarT& x) { return numvariable_to_str(*x.v); },
                        [](const E::IntT& x) { return num_integer_to_str(*x.i); },
                        [](const E::TidT& x) { return num_tid_to_str(*x.t); },
                        [&](const auto&) { return E::term_to_str(t); },
                    },
                    t.v);
}

std::string num_eq_to_str(const E::eq& e) {
  return strprintf("%s = %s", num_term_to_str(e.left).c_str(), num_term_to_str(e.right).c_str());
}

std::string num_diseq_to_str(const E::diseq& d) {
  return strprintf("%s != %s", num_term_to_str(d.left).c_str(), num_term_to_str(d.right).c_str());
}

// The format must hold exactly two %s, for the left and the right side.
std::string bin(const char* fmt, const E::integer& x, const E::integer& y) {
  return strprintf(fmt, num_integer_to_str(x).c_str(), num_integer_to_str(y).c_str());
}

// Like num_term_to_str this has a fallback for the remaining atoms, among them comparisons of
// thread identifiers, so that a message such as "has no numeric meaning" can still show the atom.
std::string num_atom_to_str(const E::atom& a) {
  return std::visit(overloaded{
                        [](const E::Less& x) { return bin("%s < %s", *x.x, *x.y); },
                        [](const E::Greater& x) { return bin("%s > %s", *x.x, *x.y); },
                        [](const E::LessEq& x) { return bin("%s <= %s", *x.x, *x.y); },
                        [](const E::GreaterEq& x) { return bin("%s >= %s", *x.x, *x.y); },
                        [](const E::Eq& x) { return num_eq_to_str(*x.e); },
                        [](const E::InEq& x) { return num_diseq_to_str(*x.d); },
                        [&](const auto&) { return E::atom_to_str(a); },
                    },
                    a.v);
}

// A negated atom keeps its negation sign here. TrsWriter and InvFileWriter do not use this text
// for output; they turn the negation into the opposite comparison.
std::string num_literal_to_str(const E::literal& l) {
  return std::visit(overloaded{
                        [](const E::Atom& x) { return num_atom_to_str(*x.a); },
                        [](const E::NegAtom& x) { return "~ " + num_atom_to_str(*x.a); },
                    },
                    l.v);
}

// Declared ahead because put_chain prints its operands through put_formula, which in turn starts a
// chain for And and Or.
void put_formula(std::string& out, const E::formula& g, const char* and_sep);

// Appends the operands of a chain of one binary connective (nested either
// way, as the printed text has no parentheses) joined by sep. The chain is
// walked with an explicit stack: conjunctions as long as the input occur.
template <class Node>
void put_chain(std::string& out, const E::formula& g, const char* sep, const char* and_sep) {
  // The call depth grows where connectives of different kinds alternate, not with the length of
  // one chain.
  std::vector<const E::formula*> todo{&g};
  bool first = true;
  while (!todo.empty()) {
    const E::formula* f = todo.back();
    todo.pop_back();
    if (const auto* n = std::get_if<Node>(&f->v)) {
      // The right operand is pushed first so that the left one is popped first: (a & b) & (c & d)
      // gives a, b, c, d in reading order.
      todo.push_back(&*n->y);
      todo.push_back(&*n->x);
      continue;
    }
    if (!first) out += sep;
    first = false;
    // The operand is not a Node at this point, so put_formula cannot start the same chain over
    // again.
    put_formula(out, *f, and_sep);
  }
}

// Only the top conjunction is cleared of "true" (by the callers).
void put_formula(std::string& out, const E::formula& g, const char* and_sep) {
  // Implications and equivalences are printed by plain recursion on both sides, with the same
  // conjunction sign passed on to nested formulas.
  auto two = [&](const char* sep, const E::formula& x, const E::formula& y) {
    put_formula(out, x, and_sep);
    out += sep;
    put_formula(out, y, and_sep);
  };
  std::visit(overloaded{
                 [&](const E::True&) { out += "true"; },
                 [&](const E::False&) { out += "false"; },
                 [&](const E::Literal& x) { out += num_literal_to_str(*x.l); },
                 [&](const E::And&) { put_chain<E::And>(out, g, and_sep, and_sep); },
                 [&](const E::Or&) { put_chain<E::Or>(out, g, " \\/ ", and_sep); },
                 [&](const E::Not& x) {
                   out += "~ ";
                   put_formula(out, *x.f, and_sep);
                 },
                 [&](const E::Implies& x) { two(" -> ", *x.x, *x.y); },
                 [&](const E::Iff& x) { two(" <-> ", *x.x, *x.y); },
             },
             g.v);
}

std::string formula_text(const E::formula& g, const char* and_sep) {
  std::string out;
  put_formula(out, g, and_sep);
  return out;
}

}  // namespace

std::string num_formula_to_str(const E::formula& f) {
  return formula_text(clean_trues_in_ands(f), " & ");
}

std::string spec_inv_formula_to_str(const E::formula& f) {
  return formula_text(clean_trues_in_ands(f), " /\\ ");
}

// ---------------------------------------------------------------------------
// Conditions of the trs problem file

namespace {

// Largest integer literal the analyzers read.
constexpr std::int64_t kMaxLiteral = 1073741823;

// The range is symmetric: 1073741823 and -1073741823 pass, 1073741824 does not. The comparison
// needs no negation of n, so it is sound for the smallest 64-bit value too.
bool literal_ok(std::int64_t n) {
  return n >= -kMaxLiteral && n <= kMaxLiteral;
}

// The debug text of one side of a comparison reads back as the same tree:
// a left-nested chain of + and - over terms c * x, x and c (c >= 0), with
// a minus sign or a negative constant allowed only in front of the first.
bool simple_term(const E::integer& i) {
  // The constant must be the left factor: 3 * x passes, while x * 3 fails and so makes atom_text
  // take the rebuilding path. A negative constant fails because after an operator it would print
  // as "x + -3".
  return std::visit(overloaded{
                        [](const E::IntVal& x) { return x.n >= 0 && literal_ok(x.n); },
                        [](const E::VarInt&) { return true; },
                        [](const E::IntMul& x) {
                          const auto* c = std::get_if<E::IntVal>(&x.x->v);
                          return c && c->n >= 0 && literal_ok(c->n) &&
                                 std::holds_alternative<E::VarInt>(x.y->v);
                        },
                        [](const auto&) { return false; },
                    },
                    i.v);
}

// At the foot of the spine no operator stands before the text, so a negative constant or one minus
// sign is accepted there in addition to the simple terms.
bool first_term(const E::integer& i) {
  if (simple_term(i)) return true;
  if (const auto* x = std::get_if<E::IntVal>(&i.v)) return literal_ok(x->n);
  if (const auto* x = std::get_if<E::IntNeg>(&i.v)) return simple_term(*x->i);
  return false;
}

// Going down the left spine, each right operand has to be a single simple term. This turns down x
// - (y + 1), whose text without parentheses, "x - y + 1", would read back as a different value.
bool readable_side(const E::integer& i) {
  const E::integer* cur = &i;
  for (;;) {
    if (const auto* x = std::get_if<E::IntAdd>(&cur->v)) {
      if (!simple_term(*x->y)) return false;
      cur = &*x->x;
    } else if (const auto* x = std::get_if<E::IntSub>(&cur->v)) {
      if (!simple_term(*x->y)) return false;
      cur = &*x->x;
    } else {
      return first_term(*cur);
    }
  }
}

// False is not an error: it sends the atom to compare, which rebuilds both sides from their linear
// form. A numbered thread takes that way, and so does a plain variable term.
bool readable_term(const E::term& t) {
  if (const auto* x = std::get_if<E::IntT>(&t.v)) return readable_side(*x->i);
  if (const auto* x = std::get_if<E::TidT>(&t.v))
    return std::holds_alternative<E::VarTh>(x->t->v) && !E::is_tid_val(*x->t);
  return false;
}

// The atom prints as it stands: a non-strict comparison or an equality of
// readable sides.
bool readable_atom(const E::atom& a) {
  // Strict comparisons and disequalities answer false even when their sides are readable, because
  // they must first be rewritten or refused by compare.
  return std::visit(
      overloaded{
          [](const E::LessEq& x) { return readable_side(*x.x) && readable_side(*x.y); },
          [](const E::GreaterEq& x) { return readable_side(*x.x) && readable_side(*x.y); },
          [](const E::Eq& x) { return readable_term(x.e->left) && readable_term(x.e->right); },
          [](const auto&) { return false; },
      },
      a.v);
}

// Writes the terms, then the constant: -1 for x, 2 for y and the constant -3 give "-x + 2 * y -
// 3". Only the numerators are read, so the coefficients must be whole numbers, which normalised
// brings about by scaling both sides.
std::string side_text(const L::linexp& e) {
  auto limit = [](std::int64_t a) {
    if (a > kMaxLiteral)
      throw Unreadable_formula(strprintf("the number %lld is larger than %lld",
                                         static_cast<long long>(a),
                                         static_cast<long long>(kMaxLiteral)));
    // The callers pass magnitudes and write the sign themselves, so one upper bound covers both
    // signs. Scaling can push a number over it even when the formula's own numbers were small.
    return std::to_string(a);
  };
  std::string out;
  for (const auto& [v, q] : e.terms) {
    std::int64_t c = q.n;
    std::int64_t a = c < 0 ? -c : c;
    std::string name = numvariable_to_str(v);
    // A coefficient of 1 or -1 is left out, so the term is the bare name; the sign is added below.
    std::string term = a == 1 ? name : limit(a) + " * " + name;
    if (out.empty())
      out = (c < 0 ? "-" : "") + term;
    else
      out += (c < 0 ? " - " : " + ") + term;
  }
  std::int64_t k = e.constant.n;
  std::int64_t a = k < 0 ? -k : k;
  // A side without variables still needs a number, so zero prints as "0" here, while a zero
  // constant after some terms is dropped.
  if (out.empty()) return (k < 0 ? "-" : "") + limit(a);
  if (k != 0) out += (k < 0 ? " - " : " + ") + limit(a);
  return out;
}

enum class rel { le, ge, eq };

// Writes a formula as comparisons joined by " & ", which is the one shape a condition may have,
// and throws Unreadable_formula for what does not fit it. A null `declared` switches the check for
// known variables off; the set is borrowed and must outlive the writer.
struct TrsWriter {
  bool primes_allowed;
  const E::VariableSet* declared;

  [[noreturn]] void fail(const std::string& why) const { throw Unreadable_formula(why); }

  void check_primes(const E::formula& f) const {
    // The check covers the whole formula before anything is simplified, so a primed variable is
    // refused even in a part that would later drop out as true or false.
    if (primes_allowed) return;
    for (const E::variable& v : E::primed_vars(f))
      fail("the primed variable " + numvariable_to_str(E::prime_variable(v)) +
           " stands where the analyzers take no primed variable");
  }

  // Brings a term into linear form, or fails with the reason that linear_term gives. With a
  // declared set it also refuses variables from outside the problem. They are looked up without
  // their prime, so x' in a relation counts as x.
  L::linexp side(const E::term& t) const {
    std::string why;
    auto e = L::linear_term(t, L::division::exact_only, &why);
    if (!e) fail(why);
    if (declared) {
      for (const auto& [v, q] : e->terms)
        if (!declared->count(E::unprime_variable(v)))
          fail("the variable " + numvariable_to_str(v) + " is not a variable of the problem");
    }
    return *e;
  }

  // Over integers a < b is the same as a + 1 <= b. The argument is a copy, so the caller's side
  // stays as it was. The one is added before normalised scales, and so is scaled along with the
  // side: with the common denominator 2 it becomes 2.
  static L::linexp plus_one(L::linexp e) {
    e.constant = L::add(e.constant, L::rational{1, 1});
    return e;
  }

  // Both sides are multiplied by the same common denominator, which clears the fractions without
  // changing the relation and gives side_text the whole numbers it relies on.
  std::string normalised(const L::linexp& a, rel r, const L::linexp& b) const {
    L::rational m{L::common_denominator(a, b), 1};
    const char* op = r == rel::le ? " <= " : r == rel::ge ? " >= " : " = ";
    return side_text(L::scale(a, m)) + op + side_text(L::scale(b, m));
  }

  // The comparison of x and y; strict ones and negations become non-strict
  // comparisons over integers.
  std::string compare(const E::term& x, const E::term& y, const char* kind, bool neg) const {
    std::string k = kind;
    // Both sides are made linear before the kind is looked at, so a side that is not linear is
    // reported ahead of a disequality that could not be written anyway.
    L::linexp a = side(x), b = side(y);
    if (k == "<=") return neg ? normalised(a, rel::ge, plus_one(b)) : normalised(a, rel::le, b);
    if (k == ">=") return neg ? normalised(plus_one(a), rel::le, b) : normalised(a, rel::ge, b);
    // For x < 5 this gives "x + 1 <= 5", and for its negation "x >= 5". A negated non-strict
    // comparison gets the one on the side that has to be smaller: not x <= 5 gives "x >= 6".
    if (k == "<") return neg ? normalised(a, rel::ge, b) : normalised(plus_one(a), rel::le, b);
    if (k == ">") return neg ? normalised(a, rel::le, b) : normalised(a, rel::ge, plus_one(b));
    if (k == "=") {
      // A negated equality means less or greater, a choice that a conjunction cannot express. It
      // is refused rather than weakened, since a weaker condition would change the problem.
      if (neg)
        fail("the disequality " + num_term_to_str(x) + " != " + num_term_to_str(y) +
             " is not a conjunction of comparisons");
      return normalised(a, rel::eq, b);
    }
    // "!="
    if (!neg)
      fail("the disequality " + num_term_to_str(x) + " != " + num_term_to_str(y) +
           " is not a conjunction of comparisons");
    // What is left is a negated "!=", which is a plain equality.
    return normalised(a, rel::eq, b);
  }

  // The sides are linear when the atom is readable as it stands.
  void check_declared(const E::atom& a) const {
    // The sides are computed for their refusals alone and the results dropped. An atom printed as
    // it stands does not go through compare, so without this call an undeclared variable would
    // pass unnoticed.
    std::visit(overloaded{
                   [&](const E::LessEq& x) { side(it(x.x)), side(it(x.y)); },
                   [&](const E::GreaterEq& x) { side(it(x.x)), side(it(x.y)); },
                   [&](const E::Eq& x) { side(x.e->left), side(x.e->right); },
                   [](const auto&) {},
               },
               a.v);
  }

  // Wraps an integer as a term, as th does for a thread, so that compare and side handle both
  // through the same linear form.
  static E::term it(const Box<E::integer>& i) { return E::term{E::IntT{i}}; }
  static E::term th(const Box<E::tid>& t) { return E::term{E::TidT{t}}; }

  std::string atom_text(const E::atom& a, bool neg) const {
    try {
      // A readable atom keeps its own text, which leaves the order of its terms as in the source.
      // A negated one has to go through compare even when its sides are readable, because its
      // operator changes.
      if (!neg && readable_atom(a)) {
        if (declared) check_declared(a);
        return num_atom_to_str(a);
      }
      return std::visit(
          overloaded{
              [&](const E::Less& x) { return compare(it(x.x), it(x.y), "<", neg); },
              [&](const E::Greater& x) { return compare(it(x.x), it(x.y), ">", neg); },
              [&](const E::LessEq& x) { return compare(it(x.x), it(x.y), "<=", neg); },
              [&](const E::GreaterEq& x) { return compare(it(x.x), it(x.y), ">=", neg); },
              [&](const E::LessTid& x) { return compare(th(x.x), th(x.y), "<", neg); },
              [&](const E::Eq& x) { return compare(x.e->left, x.e->right, "=", neg); },
              [&](const E::InEq& x) { return compare(x.d->left, x.d->right, "!=", neg); },
              [&](const auto&) -> std::string {
                fail("the atom " + num_atom_to_str(a) + " has no numeric meaning");
              },
          },
          a.v);
    } catch (const L::Overflow&) {
      // Overflow while the linear form is built or scaled becomes the same exception as other
      // refusals, so the callers have one kind to handle.
      fail("a coefficient of " + num_atom_to_str(a) + " is out of range");
    }
  }

  // Appends the conjuncts of f (negated when neg is set); false when f is
  // false.
  bool conjuncts(const E::formula& f, bool neg, std::vector<std::string>& out) const {
    // True with nothing appended means the formula is true. After a false result `out` may still
    // hold conjuncts collected on the way, and the caller has to ignore them, as text and
    // disjunction do.
    return std::visit(
        overloaded{
            [&](const E::True&) { return !neg; },
            [&](const E::False&) { return neg; },
            [&](const E::Literal& x) {
              std::visit(overloaded{
                             [&](const E::Atom& y) { out.push_back(atom_text(*y.a, neg)); },
                             [&](const E::NegAtom& y) { out.push_back(atom_text(*y.a, !neg)); },
                         },
                         x.l->v);
              // A comparison is not evaluated: 1 <= 0 is written out like the others and does not
              // make the result false.
              return true;
            },
            [&](const E::And& x) {
              // The negation of x & y is ~x \/ ~y, so it goes to disjunction with the negation
              // still to be applied to both sides.
              if (neg) return disjunction(*x.x, *x.y, true, out);
              // Both results are taken before they are combined. Joining the calls with && would
              // skip the right side after a false left one, and an atom there that cannot be
              // written would go unreported.
              bool a = conjuncts(*x.x, false, out);
              bool b = conjuncts(*x.y, false, out);
              return a && b;
            },
            [&](const E::Or& x) {
              if (neg) {
                bool a = conjuncts(*x.x, true, out);
                bool b = conjuncts(*x.y, true, out);
                return a && b;
              }
              return disjunction(*x.x, *x.y, false, out);
            },
            [&](const E::Not& x) { return conjuncts(*x.f, !neg, out); },
            [&](const E::Implies& x) {
              // a -> b is ~a \/ b; its negation a & ~b.
              if (neg) {
                bool a = conjuncts(*x.x, false, out);
                bool b = conjuncts(*x.y, true, out);
                return a && b;
              }
              // disjunction applies one negation flag to both sides, but here just the left one is
              // negated, so the negation is put into the formula and the flag stays off.
              return disjunction(E::formula{E::Not{x.x}}, *x.y, false, out);
            },
            [&](const E::Iff& x) -> bool {
              // An equivalence is refused under either sign, also when one side is a plain true or
              // false.
              fail("the equivalence " + num_formula_to_str(E::formula{x}) +
                   " is not a conjunction of comparisons");
            },
        },
        f.v);
  }

  // x \/ y (negated: ~x \/ ~y): readable only when one side is false.
  bool disjunction(const E::formula& x, const E::formula& y, bool neg,
                   std::vector<std::string>& out) const {
    // The sides are collected in lists of their own, so that what a false side left behind does
    // not get into `out`.
    std::vector<std::string> a, b;
    bool xa = conjuncts(x, neg, a);
    bool yb = conjuncts(y, neg, b);
    // The tests for false must come before the test for empty lists, because a false side can have
    // an empty list as well. For false \/ x <= 1 the left list is empty and xa is false, and the
    // result is x <= 1, not true.
    if (!xa) {
      out.insert(out.end(), b.begin(), b.end());
      return yb;
    }
    if (!yb) {
      out.insert(out.end(), a.begin(), a.end());
      return xa;
    }
    if (a.empty() || b.empty()) return true;  // one side is true
    E::formula shown = neg ? E::formula{E::Not{E::formula{E::Or{x, y}}}} : E::formula{E::Or{x, y}};
    fail("the disjunction " + num_formula_to_str(shown) + " is not a conjunction of comparisons");
  }

  std::string text(const E::formula& f) const {
    check_primes(f);
    std::vector<std::string> parts;
    // False replaces the conjuncts collected so far, and an empty list stands for true, so the
    // text of a condition is never empty.
    if (!conjuncts(f, false, parts)) return "false";
    if (parts.empty()) return "true";
    return join(parts, " & ");
  }
};

}  // namespace

// `what` names the place of the formula and is put in front of the reason on failure, since the
// writer itself does not know which guard, relation or condition it prints.
std::string trs_formula_to_str(const E::formula& f, bool primes_allowed, const std::string& what,
                               const E::VariableSet* declared) {
  try {
    return TrsWriter{primes_allowed, declared}.text(f);
  } catch (const Unreadable_formula& e) {
    throw Unreadable_formula(what + ": " + e.arg());
  }
}

// ---------------------------------------------------------------------------
// Problem text

std::string num_location_to_str(const num_location& l) {
  std::string name = loc_to_str(l.first);
  std::string cond = trs_formula_to_str(l.second, false, "the condition of location " + name);
  return strprintf("location %s [\n\tinitial\n\t\t%s\n]", name.c_str(), cond.c_str());
}

namespace {

std::string trans_body(const trans_info& info, const std::string& name) {
  // A guard speaks of the state before the step and takes no primed variables, while the relation
  // links both states and may have them. `name` is used for the error texts alone.
  std::string guard = trs_formula_to_str(info.guard, false, "the guard of " + name);
  std::string relat = trs_formula_to_str(info.relat, true, "the relation of " + name);
  std::string body =
      strprintf("\t%s, %s,\n\t(%s),\n\t(\n\t  %s\n\t)", loc_to_str(info.sloc).c_str(),
                loc_to_str(info.eloc).c_str(), guard.c_str(), relat.c_str());
  // The analyzers read no empty preserve clause; without one nothing is
  // preserved.
  if (!info.pres.empty()) {
    std::vector<std::string> names;
    for (const E::variable& v : info.pres) names.push_back(numvariable_to_str(v));
    body += strprintf(",\n\tpres {%s}", join(names, ", ").c_str());
  }
  return body;
}

}  // namespace

std::string num_trans_info_to_str(const trans_info& info) {
  return trans_body(info, "a transition");
}

std::string num_problem_to_str(const num_problem& p) {
  std::vector<std::string> locs;
  for (const num_location& l : p.locations) locs.push_back(num_location_to_str(l));
  std::vector<std::string> trans;
  for (const num_transition& t : p.transitions) {
    // The same label heads the block and appears in error messages, so a refused guard can be
    // traced to its transition.
    std::string name = new_tran_label(t.from, t.to, t.branch);
    trans.push_back(
        strprintf("transition %s [\n%s\n]", name.c_str(), trans_body(t.info, name).c_str()));
  }
  std::string selfloops;
  // The selfloops are written out in lazy mode alone; the other modes declare shared and local
  // variables instead and leave the last block empty.
  if (p.options.mode == abs_int_mode::Lazy) {
    for (const num_transition& t : p.selfloops) {
      // A selfloop whose guard is false can never be taken. finish_selfloop_update sets this guard
      // when the projection for the other thread's step comes out false, so the selfloop stays in
      // the problem but not in the text.
      if (std::holds_alternative<E::False>(t.info.guard.v)) continue;
      std::string name = new_selfloop_label(t);
      selfloops +=
          strprintf("transition %s [\n%s\n]\n\n", name.c_str(), trans_body(t.info, name).c_str());
    }
  }
  std::string loc_text = join(locs, "\n\n");
  std::string trans_text = join(trans, "\n\n");
  if (p.options.mode == abs_int_mode::Lazy) {
    std::vector<std::string> names;
    for (const E::variable& v : p.vars) names.push_back(numvariable_to_str(v));
    return strprintf("problem %s\n\nvar %s \n\n%s\n\n%s\n\n%s\n\n end \n", p.name.c_str(),
                     join(names, " , ").c_str(), loc_text.c_str(), trans_text.c_str(),
                     selfloops.c_str());
  }
  // The list of locals starts with "me", so the problem's own variable of that name without a
  // thread is left out of the shared ones below; otherwise it would be declared twice.
  std::vector<std::string> shared, local{"me"};
  for (const E::variable& v : p.vars) {
    if (E::is_local_var(v))
      local.push_back(numvariable_to_str(v));
    else if (!(v.id == "me" && !v.th))
      shared.push_back(numvariable_to_str(v));
  }
  return strprintf("problem %s\n\nshared %s \n\nlocal %s\n\n%s\n\n%s\n\n%s\n\n end \n",
                   p.name.c_str(), join(shared, " , ").c_str(), join(local, " , ").c_str(),
                   loc_text.c_str(), trans_text.c_str(), "");
}

// ---------------------------------------------------------------------------
// Invariants, projection request, statistics

namespace {

// The entries by ascending location; several entries of one location in
// the order of the answer that gave them (the reverse of their adding).
std::vector<std::pair<location, E::formula>> walk_order(const inv_table& t) {
  // Entries added as B1, A1, B2 are reversed to B2, A1, B1 and sorted to A1, B2, B1. The sort has
  // to be stable, or the order within one location would be lost. The result is a copy and the
  // table keeps its own order.
  std::vector<std::pair<location, E::formula>> es(t.entries().rbegin(), t.entries().rend());
  std::stable_sort(es.begin(), es.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return es;
}

// The invariant of one location as the invariants file reads it: "true",
// "false", or comparisons joined by " /\\ ". The tables are conjunctions of
// comparisons, but the interval invariants conjoined to a table, the
// widening and the program's own conditions (through the location
// conditions) can give nested conjunctions holding true or false, repeated
// conjuncts and negated terms: a conjunction holding false is false, true
// and repeated conjuncts are left out, a negated comparison becomes the
// opposite one, and a negated term that is not a constant is written as a
// difference from 0, which the checker's queries can state. An integer is
// written so that it reads back as the same tree, with parentheses where
// the file's operators would group it otherwise.
class InvFileWriter {
 public:
  // `where` is the location's name and goes into error messages, not into the written text.
  explicit InvFileWriter(std::string where) : where_(std::move(where)) {}

  std::string text(const E::formula& f) {
    // Conjunctions are taken apart with an explicit stack, so a long chain does not deepen the
    // calls.
    std::vector<const E::formula*> todo{&f};
    std::vector<std::string> parts;
    std::set<std::string> seen;
    auto add = [&](std::string part) {
      // Repeats are recognised by their text, so two different trees that print alike count as
      // one. The first appearance fixes the position. The set takes a copy, which leaves the
      // string free to be moved afterwards.
      if (seen.insert(part).second) parts.push_back(std::move(part));
    };
    while (!todo.empty()) {
      const E::formula* g = todo.back();
      todo.pop_back();
      if (const auto* a = std::get_if<E::And>(&g->v)) {
        // Right before left, so that the conjuncts come off the stack in reading order.
        todo.push_back(&*a->y);
        todo.push_back(&*a->x);
        continue;
      }
      if (std::holds_alternative<E::True>(g->v)) continue;
      // False ends the walk at once: the parts collected so far are dropped and the conjuncts
      // still on the stack are not looked at, so one that could not be written raises no error.
      if (std::holds_alternative<E::False>(g->v)) return "false";
      if (const auto* x = std::get_if<E::Literal>(&g->v)) {
        add(literal(*x->l, false));
        continue;
      }
      if (const auto* x = std::get_if<E::Not>(&g->v)) {
        // Negation is accepted directly over a literal. Over a conjunction or disjunction it falls
        // through to the failure below.
        if (const auto* y = std::get_if<E::Literal>(&x->f->v)) {
          add(literal(*y->l, true));
          continue;
        }
      }
      fail("the formula " + num_formula_to_str(*g) + " is not a conjunction of comparisons");
    }
    if (parts.empty()) return "true";
    return join(parts, " /\\ ");
  }

 private:
  std::string where_;

  [[noreturn]] void fail(const std::string& why) const {
    throw Unreadable_formula("the invariant of " + where_ + ": " + why);
  }

  // Two negations cancel: a NegAtom under a Not arrives with negated set, is passed on with it
  // cleared, and is written as the plain comparison.
  std::string literal(const E::literal& l, bool negated) const {
    return std::visit(overloaded{
                          [&](const E::Atom& x) { return atom(*x.a, negated); },
                          [&](const E::NegAtom& x) { return atom(*x.a, !negated); },
                      },
                      l.v);
  }

  std::string atom(const E::atom& a, bool neg) const {
    // The operator and its opposite are given side by side, so x < 5 negated is written "x >= 5".
    // Strict comparisons and disequalities are written directly here, whereas TrsWriter has to
    // rewrite or refuse them.
    auto cmp = [&](const std::string& x, const char* op, const char* opposite,
                   const std::string& y) { return x + (neg ? opposite : op) + y; };
    return std::visit(
        overloaded{
            [&](const E::Less& x) { return cmp(integer(*x.x), " < ", " >= ", integer(*x.y)); },
            [&](const E::Greater& x) { return cmp(integer(*x.x), " > ", " <= ", integer(*x.y)); },
            [&](const E::LessEq& x) { return cmp(integer(*x.x), " <= ", " > ", integer(*x.y)); },
            [&](const E::GreaterEq& x) { return cmp(integer(*x.x), " >= ", " < ", integer(*x.y)); },
            [&](const E::LessTid& x) { return cmp(tid(*x.x), " < ", " >= ", tid(*x.y)); },
            [&](const E::Eq& x) { return cmp(term(x.e->left), " = ", " != ", term(x.e->right)); },
            [&](const E::InEq& x) { return cmp(term(x.d->left), " != ", " = ", term(x.d->right)); },
            [&](const auto&) -> std::string {
              fail("the atom " + num_atom_to_str(a) + " has no numeric meaning");
            },
        },
        a.v);
  }

  std::string term(const E::term& t) const {
    return std::visit(overloaded{
                          [&](const E::VarT& x) { return numvariable_to_str(*x.v); },
                          [&](const E::IntT& x) { return integer(*x.i); },
                          [&](const E::TidT& x) { return tid(*x.t); },
                          [&](const auto&) -> std::string {
                            fail("the term " + E::term_to_str(t) + " is not an integer");
                          },
                      },
                      t.v);
  }

  // A thread variable is a variable of the problem; a numbered thread is
  // its number.
  std::string tid(const E::tid& t) const {
    // A numbered thread is written from the parsed number, not from its identifier. The null
    // thread and other kinds have no number and are refused.
    if (const auto* x = std::get_if<E::VarTh>(&t.v)) {
      if (!E::is_tid_val(t)) return numvariable_to_str(*x->v);
      if (std::optional<int> n = E::read_int(x->v->id)) return std::to_string(*n);
    }
    fail("the thread identifier " + E::tid_to_str(t) + " has no integer value");
  }

  // How tightly an integer's text binds: a sum or difference, a product or
  // quotient, or a single operand (a name, a number, a negated number).
  enum class binding { sum, product, operand };

  // put compares these values with <, so the enumerators must stay ordered from loosest to
  // tightest. A negation counts as an operand because put_operand writes it as a single number.
  static binding binding_of(const E::integer& i) {
    if (std::holds_alternative<E::IntAdd>(i.v) || std::holds_alternative<E::IntSub>(i.v))
      return binding::sum;
    if (std::holds_alternative<E::IntMul>(i.v) || std::holds_alternative<E::IntDiv>(i.v))
      return binding::product;
    return binding::operand;
  }

  // The text of i where an operand binding at least `need` stands.
  void put(std::string& out, const E::integer& i, binding need) const {
    // In x * (y + 1) the right factor must bind as an operand, but a sum binds less, so it gets
    // parentheses.
    if (binding_of(i) < need) {
      out += '(';
      // The need drops to a sum inside the parentheses. Passing `need` on would meet the same test
      // again and recurse without end.
      put(out, i, binding::sum);
      out += ')';
      return;
    }
    spine rights;
    const E::integer* cur = walk_left_spine(i, rights);
    put_operand(out, *cur);
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
      out += it->first;
      // A right operand that is itself a sum or difference gets parentheses: x - (y - z) keeps
      // them, while (x - y) - z is written "x - y - z", which groups to the left when read back.
      put(out, *it->second, binding::product);
    }
  }

  void put_operand(std::string& out, const E::integer& i) const {
    auto number = [&](long long n) { out += std::to_string(n); };
    std::visit(overloaded{
                   [&](const E::IntVal& x) { number(x.n); },
                   [&](const E::VarInt& x) { out += numvariable_to_str(*x.v); },
                   [&](const E::IntNeg& x) {
                     // Only a negated number is left: it is written as the
                     // number it stands for.
                     const auto* c = std::get_if<E::IntVal>(&x.i->v);
                     // inv_file_formula_to_str has already turned other negations into
                     // differences, so one that arrives here over anything but a constant is
                     // refused.
                     if (!c) fail("the negation " + num_integer_to_str(i) + " is left");
                     // The sign is worked into the number: the negation of 3 is written "-3" and
                     // the negation of -3 is written "3", so no two minus signs meet.
                     number(-static_cast<long long>(c->n));
                   },
                   [&](const E::IntMul& x) { product(out, " * ", *x.x, *x.y); },
                   [&](const E::IntDiv& x) { product(out, " / ", *x.x, *x.y); },
                   [&](const E::IntAdd&) { put(out, i, binding::sum); },
                   [&](const E::IntSub&) { put(out, i, binding::sum); },
                   [&](const auto&) {
                     fail("the term " + num_integer_to_str(i) + " is not a number of the file");
                   },
               },
               i.v);
  }

  void product(std::string& out, const char* op, const E::integer& x, const E::integer& y) const {
    // The left factor may be a product or quotient, since these group to the left: (a * b) / c
    // becomes "a * b / c". The right one must be a single operand, so a * (b / c) keeps its
    // parentheses.
    put(out, x, binding::product);
    out += op;
    put(out, y, binding::operand);
  }

  // The outermost need is the loosest one, so a whole side gets no parentheses around it.
  std::string integer(const E::integer& i) const {
    std::string out;
    put(out, i, binding::sum);
    return out;
  }
};

}  // namespace

std::string inv_file_formula_to_str(const E::formula& f, const std::string& where) {
  // The rewriting of negations has to come first: InvFileWriter accepts a negated constant but
  // fails on a negated variable, which by then stands as a difference from 0.
  return InvFileWriter(where).text(L::negations_as_differences(f));
}

std::string invs_for_spec(const inv_table& t) {
  std::string out;
  // Locations with several entries are written once per entry, the newest first. One entry that
  // cannot be written raises an error for the whole text, so no partial file content is returned.
  for (const auto& [l, f] : walk_order(t)) {
    const std::string name = loc_to_str(l);
    out += name + ": " + inv_file_formula_to_str(f, name) + "\n\n";
  }
  return out;
}

std::string inv_table_to_str(const inv_table& t) {
  std::string out;
  // Same order as the invariants file, but printed with the debug printer, which shows
  // disjunctions and other shapes that the file's writer refuses.
  for (const auto& [l, f] : walk_order(t))
    out = strprintf("%s%s:\n%s\n\n", out.c_str(), loc_to_str(l).c_str(),
                    num_formula_to_str(f).c_str());
  return out;
}

std::string exist_elimination_to_str(const std::vector<E::variable>& kept,
                                     const std::vector<E::variable>& eliminated,
                                     const E::formula& f) {
  std::vector<std::string> k, e;
  // Both lists use the spelling that the formula text uses, so the names match. The formula is
  // written without a declared set: a variable in neither list is not noticed here.
  for (const E::variable& v : kept) k.push_back(numvariable_to_str(v));
  for (const E::variable& v : eliminated) e.push_back(numvariable_to_str(v));
  std::string text = trs_formula_to_str(f, true, "the projection request");
  return strprintf("vars %s\nexists %s\n\n%s\n", join(k, ", ").c_str(), join(e, ", ").c_str(),
                   text.c_str());
}

std::string stat_info_str(const System::system&, const num_problem& p) {
  std::vector<std::string> keys;
  for (const auto& [key, info] : p.trans_infos) {
    (void)info;
    // The key holds the position before, the position after and the branch, so branch 0 from 1 to
    // 2 reads 1->2[0].
    keys.push_back(strprintf("%i->%i[%i]", std::get<0>(key), std::get<1>(key), std::get<2>(key)));
  }
  // "Transitions" counts the steps of the single program, held in trans_infos, and "Composed
  // transitions" those of the whole problem. The system argument is not used.
  return strprintf(
      "Program positions : %i\nTotal variables : %i\nLocations : %i\nTransitions : %i\n%s\n"
      "Composed transitions : %i\nSelfloops : %i \n",
      p.positions, static_cast<int>(p.vars.size()), static_cast<int>(p.locations.size()),
      static_cast<int>(p.trans_infos.size()), join(keys, ", ").c_str(),
      static_cast<int>(p.transitions.size()), static_cast<int>(p.selfloops.size()));
}

// ---------------------------------------------------------------------------
// Variable names

namespace {

bool trs_identifier(const std::string& s) {
  // The cast to unsigned char is needed because the character tests are undefined for negative
  // values, which plain char can have. Names such as "_x" and "x'" are turned down, so primed
  // variables do not pass.
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Words the problem language reserves (in either dialect) and the words the
// answer language reads as its own.
const std::set<std::string>& reserved_words() {
  // The comparison is exact in case, which is why both "true" and "TRUE" are listed. The set is
  // built on the first call and shared afterwards.
  static const std::set<std::string> words{
      "problem", "var",        "shared",   "global",    "local", "nat",  "real",
      "init",    "initial",    "inv",      "invariant", "final", "loc",  "location",
      "trs",     "transition", "preserve", "pres",      "goto",  "true", "false",
      "end",     "TRUE",       "FALSE",    "Invariant"};
  return words;
}

}  // namespace

// Tests the printed names, since these are what the analyzers see, and stops at the first bad one.
// The same variable listed twice also counts as a clash.
void check_variable_names(const std::vector<E::variable>& vars) {
  std::map<std::string, E::variable> seen;
  for (const E::variable& v : vars) {
    std::string name = numvariable_to_str(v);
    std::string why;
    if (!trs_identifier(name))
      why = "is not a name of the problem language (a letter, then letters, digits and \"_\")";
    else if (reserved_words().count(name))
      why = "is a reserved word of the problem language or of the analyzers' answers";
    else if (auto it = seen.find(name); it != seen.end())
      why = "names two variables, " + E::variable_to_str(it->second) + " and " +
            E::variable_to_str(v);
    if (!why.empty()) {
      // The user gets the full reason as a message, while the exception carries just the name.
      std::string text = "The variable name \"" + name + "\" " + why + ".";
      Interface::msg("Variable name not expressible", text);
      throw Bad_variable_name(name);
    }
    // Reached after the name has passed the tests, so a later clash can be reported with the
    // variable that took the name first.
    seen.emplace(name, v);
  }
}

}  // namespace Numprog
