// Integer formulas: conversions from and to general formulas, the integer
// tests of general formulas, and conjunctions of literals.

#include "formula/traversal.hpp"
#include "support/strprintf.hpp"
#include "theories/num_expression.hpp"

#include <cstdio>

namespace NumExpression {

namespace E = Expression;

// The base class is initialised before f_, so the message is printed from f while it still holds
// the formula; the move into f_ comes afterwards.
NotConjunctiveExpr::NotConjunctiveExpr(int_formula f)
    : VornError("NumExpression.NotConjunctiveExpr(\"" + int_formula_to_string(f) + "\")"),
      f_(std::move(f)) {}

// ---------------------------------------------------------------------------
// Sorts and variables

int_sort sort_to_int_sort(E::sort s) {
  switch (s) {
    case E::sort::Thid:
      return int_sort::Thid;
    case E::sort::SetInt:
      return int_sort::SetInt;
    case E::sort::Int:
      return int_sort::Int;
    // Any general sort other than the three above ends here, so a variable of such a sort stops
    // the conversion of the whole formula around it.
    default:
      throw NotIntSort(E::sort_to_str(s));
  }
}

E::sort int_sort_to_sort(int_sort s) {
  switch (s) {
    case int_sort::Thid:
      return E::sort::Thid;
    case int_sort::SetInt:
      return E::sort::SetInt;
    case int_sort::Int:
      return E::sort::Int;
  }
  // Each enumerator has returned inside the switch; this line only gives the function a result on
  // the path after it.
  return E::sort::Int;
}

// The kind of v is dropped. int_variable_to_variable fills in E::kind::Normal, so a round trip
// keeps the other fields but not the kind.
int_variable variable_to_int_variable(const E::variable& v) {
  return int_variable{v.id, sort_to_int_sort(v.sort), v.primed, v.th, v.proc};
}

E::variable int_variable_to_variable(const int_variable& v) {
  return E::variable{v.id, int_sort_to_sort(v.sort), v.primed, v.th, v.proc, E::kind::Normal};
}

// ---------------------------------------------------------------------------
// From general to integer values. Threads and arrays are shared, not copied.
// The parts of a construct are converted from the left (the elements of a
// braced list are evaluated in order), so the first construct without integer
// counterpart is the one reported.

namespace {

// The converted variable is put into a new Box by the implicit conversion on return. Needed where
// array_to_funterm builds its VarArray by hand instead of through ToInt.
Box<int_variable> int_var(const Box<E::variable>& v) {
  return variable_to_int_variable(*v);
}

// The counterpart of each general constructor that converts component by
// component: the integer constructor of the same name.
#define VORN_TO_INT(C) C counterpart(const E::C&) const;

// The rules handed to traversal::convert. The call operators send each nested component back to
// the public conversion of its type, so the recursion runs through those functions. The
// counterpart overloads name the result constructor, and the on overloads build the result of a
// constructor by hand.
struct ToInt {
  int_integer operator()(const E::integer& i) const { return integer_to_int_integer(i); }
  int_set operator()(const E::setint& s) const { return set_to_int_set(s); }
  int_atom operator()(const E::atom& a) const { return atom_to_int_atom(a); }
  int_literal operator()(const E::literal& l) const { return literal_to_int_literal(l); }
  int_formula operator()(const E::formula& f) const { return formula_to_int_formula(f); }
  int_variable operator()(const E::variable& v) const { return variable_to_int_variable(v); }

  // These members are declared without a body, so they can serve for their return type but cannot
  // be called. For example, the entry for IntAdd says that E::IntAdd becomes an IntAdd.
  VORN_TO_INT(IntVal)
  VORN_TO_INT(VarInt)
  VORN_TO_INT(IntNeg)
  VORN_TO_INT(IntAdd)
  VORN_TO_INT(IntSub)
  VORN_TO_INT(IntMul)
  VORN_TO_INT(IntDiv)
  VORN_TO_INT(IntSetMin)
  VORN_TO_INT(IntSetMax)
  VORN_TO_INT(EmptySetInt)
  VORN_TO_INT(VarSetInt)
  VORN_TO_INT(SinglInt)
  VORN_TO_INT(UnionInt)
  VORN_TO_INT(IntrInt)
  VORN_TO_INT(SetDiffInt)
  VORN_TO_INT(Atom)
  VORN_TO_INT(NegAtom)
  VORN_TO_INT(True)
  VORN_TO_INT(False)
  VORN_TO_INT(Literal)
  VORN_TO_INT(And)
  VORN_TO_INT(Or)
  VORN_TO_INT(Not)
  VORN_TO_INT(Implies)
  VORN_TO_INT(Iff)

  // The array and its index are shared as they are.
  IntArrayRd on(const E::IntArrayRd& x) const { return IntArrayRd{x.a, x.t}; }
  // int_set has no alternative for a set read from an array, so this overload has the result type
  // the conversion needs but throws. The printer takes a whole set, hence x is wrapped in an
  // E::setint again.
  int_set on(const E::SetIntArrayRd& x) const {
    throw NotAnIntExpression(E::setint_to_str(E::setint{x}));
  }
};

#undef VORN_TO_INT

}  // namespace

// Set terms are refused here too, although integer sets exist, because the result type can hold
// nothing but an integer. Equalities and array updates, which accept both, look at the term
// themselves.
int_integer term_to_int_integer(const E::term& t) {
  if (const auto* x = std::get_if<E::IntT>(&t.v)) return integer_to_int_integer(*x->i);
  throw NotAnIntExpression(E::term_to_str(t));
}

int_integer integer_to_int_integer(const E::integer& i) {
  return traversal::convert<int_integer>(ToInt{}, i);
}

int_set set_to_int_set(const E::setint& s) {
  return traversal::convert<int_set>(ToInt{}, s);
}

// The integer form of an array is a variable under zero or more updates. The recursion goes
// through the updated array, so the error text for a bad stored value shows the update at that
// level, with the arrays inside it, and not the updates around it.
funterm array_to_funterm(const E::arrays& a) {
  return std::visit(overloaded{
                        [](const E::VarArray& x) { return funterm{VarArray{int_var(x.v)}}; },
                        [&](const E::ArrayUp& x) {
                          // The stored value is converted before the inner array.
                          const auto* t = std::get_if<E::Term>(&x.e->v);
                          // Stays empty when the stored expression is a formula, or a term that is
                          // neither an integer nor a set; the check below turns that into the
                          // exception.
                          std::optional<int_term> value;
                          if (t) {
                            if (const auto* s = std::get_if<E::SetIntT>(&t->t->v))
                              value = int_term{SetIntT{set_to_int_set(*s->s)}};
                            else if (const auto* i = std::get_if<E::IntT>(&t->t->v))
                              value = int_term{IntT{integer_to_int_integer(*i->i)}};
                          }
                          if (!value) throw NotAnIntExpression(E::arrays_to_str(a));
                          // The inner array is converted only now, so when both an outer and an
                          // inner update store something unsuitable, the outer one is reported.
                          // The index x.t is passed on as a shared Box.
                          return funterm{ArrayUp{array_to_funterm(*x.a), x.t, std::move(*value)}};
                        },
                    },
                    a.v);
}

namespace {

// The kinds of sides an integer (dis)equality can have.
enum class side_kind { Tid, Int, SetInt, Array, Other };

// Looks at the outermost constructor alone and converts nothing, so it can be asked before any
// work is done. Both equality and is_int_atom build on it.
side_kind kind_of(const E::term& t) {
  if (std::holds_alternative<E::TidT>(t.v)) return side_kind::Tid;
  if (std::holds_alternative<E::IntT>(t.v)) return side_kind::Int;
  if (std::holds_alternative<E::SetIntT>(t.v)) return side_kind::SetInt;
  if (std::holds_alternative<E::ArrayT>(t.v)) return side_kind::Array;
  return side_kind::Other;
}

// Precondition: t is an integer or a set term. For anything else std::get throws
// std::bad_variant_access; equality calls this only after it has checked the kinds.
int_term int_term_of(const E::term& t) {
  if (const auto* i = std::get_if<E::IntT>(&t.v))
    return int_term{IntT{integer_to_int_integer(*i->i)}};
  return int_term{SetIntT{set_to_int_set(*std::get<E::SetIntT>(t.v).s)}};
}

// The integer equality (or disequality) of the two general sides: TidA over
// two threads, TermA over two integers or two integer sets, FunA over two
// arrays; the sides are converted left first.
template <class TidA, class TermA, class FunA>
int_atom equality(const E::atom& whole, const E::term& l, const E::term& r) {
  side_kind k = kind_of(l);
  // The test for Other comes first because two sides of kind Other would otherwise count as
  // matching. With an integer on the left and a set on the right, k is Int and the right kind is
  // SetInt, so the whole atom is reported.
  if (k == side_kind::Other || k != kind_of(r)) throw NotAnIntExpression(E::atom_to_str(whole));
  switch (k) {
    case side_kind::Tid:
      return int_atom{TidA{std::get<E::TidT>(l.v).t, std::get<E::TidT>(r.v).t}};
    case side_kind::Array: {
      // The left array is finished before the right one is touched, so if both fail, the exception
      // tells of the left.
      funterm fl = array_to_funterm(*std::get<E::ArrayT>(l.v).a);
      return int_atom{FunA{std::move(fl), array_to_funterm(*std::get<E::ArrayT>(r.v).a)}};
    }
    // Only Int and SetInt get this far, and both sides have the same kind. An Eq or InEq built
    // here therefore meets the condition that same_kind_sides checks on the way back.
    default: {
      int_term tl = int_term_of(l);
      return int_atom{TermA{std::move(tl), int_term_of(r)}};
    }
  }
}

// A is the integer constructor to build, so one body serves the four order relations. The left
// side is converted into a local first, which fixes which failure is reported.
template <class A>
int_atom comparison(const E::integer& x, const E::integer& y) {
  int_integer a = integer_to_int_integer(x);
  return int_atom{A{std::move(a), integer_to_int_integer(y)}};
}

}  // namespace

int_atom atom_to_int_atom(const E::atom& a) {
  // The cases are written out rather than left to traversal::convert because one general equality
  // can become three different integer atoms, depending on its sides.
  return std::visit(
      overloaded{
          [](const E::Less& x) { return comparison<Less>(*x.x, *x.y); },
          [](const E::Greater& x) { return comparison<Greater>(*x.x, *x.y); },
          [](const E::LessEq& x) { return comparison<LessEq>(*x.x, *x.y); },
          [](const E::GreaterEq& x) { return comparison<GreaterEq>(*x.x, *x.y); },
          [](const E::LessTid& x) {
            return int_atom{LessTid{x.x, x.y}};
          },
          [&](const E::Eq& x) { return equality<TidEq, Eq, FunEq>(a, x.e->left, x.e->right); },
          [&](const E::InEq& x) {
            // The three template arguments are the results for threads, for integers or sets, and
            // for arrays, in that order; a swap would build the wrong atom. The whole atom a is
            // passed along for the error text.
            return equality<TidInEq, InEq, FunInEq>(a, x.d->left, x.d->right);
          },
          [](const E::PC& x) {
            // Positions, the optional thread and the primed flag carry over unchanged; nothing in
            // a program counter atom needs converting.
            return int_atom{PC{x.pos, x.th, x.primed}};
          },
          [](const E::PCUpdate& x) {
            return int_atom{PCUpdate{x.pos, x.th}};
          },
          [](const E::PCRange& x) {
            return int_atom{PCRange{x.lo, x.hi, x.th, x.primed}};
          },
          [&](const auto&) -> int_atom { throw NotAnIntExpression(E::atom_to_str(a)); },
      },
      a.v);
}

int_literal literal_to_int_literal(const E::literal& l) {
  return traversal::convert<int_literal>(ToInt{}, l);
}

// An exception from any nested atom passes straight through, so a caller gets either a complete
// integer formula or none at all.
int_formula formula_to_int_formula(const E::formula& f) {
  return traversal::convert<int_formula>(ToInt{}, f);
}

// ---------------------------------------------------------------------------
// From integer to general values

namespace {

// The reverse of int_var, used for the array variable in funterm_to_array; the result has the kind
// Normal like every variable converted in this direction.
Box<E::variable> general_var(const Box<int_variable>& v) {
  return int_variable_to_variable(*v);
}

// The counterpart of each integer constructor that converts component by
// component: the general constructor of the same name.
#define VORN_FROM_INT(C) E::C counterpart(const C&) const;

// The mirror image of ToInt. No overload here throws by itself: each integer constructor has a
// general one, and the one failure raised in this direction is the check of mixed sides in
// int_atom_to_atom.
struct FromInt {
  E::integer operator()(const int_integer& i) const { return int_integer_to_integer(i); }
  E::setint operator()(const int_set& s) const { return int_set_to_set(s); }
  E::atom operator()(const int_atom& a) const { return int_atom_to_atom(a); }
  E::literal operator()(const int_literal& l) const { return int_literal_to_literal(l); }
  E::formula operator()(const int_formula& f) const { return int_formula_to_formula(f); }
  E::variable operator()(const int_variable& v) const { return int_variable_to_variable(v); }

  VORN_FROM_INT(IntVal)
  VORN_FROM_INT(VarInt)
  VORN_FROM_INT(IntNeg)
  VORN_FROM_INT(IntAdd)
  VORN_FROM_INT(IntSub)
  VORN_FROM_INT(IntMul)
  VORN_FROM_INT(IntDiv)
  VORN_FROM_INT(IntSetMin)
  VORN_FROM_INT(IntSetMax)
  VORN_FROM_INT(EmptySetInt)
  VORN_FROM_INT(VarSetInt)
  VORN_FROM_INT(SinglInt)
  VORN_FROM_INT(UnionInt)
  VORN_FROM_INT(IntrInt)
  VORN_FROM_INT(SetDiffInt)
  VORN_FROM_INT(Atom)
  VORN_FROM_INT(NegAtom)
  VORN_FROM_INT(True)
  VORN_FROM_INT(False)
  VORN_FROM_INT(Literal)
  VORN_FROM_INT(And)
  VORN_FROM_INT(Or)
  VORN_FROM_INT(Not)
  VORN_FROM_INT(Implies)
  VORN_FROM_INT(Iff)

  E::IntArrayRd on(const IntArrayRd& x) const { return E::IntArrayRd{x.a, x.t}; }
};

#undef VORN_FROM_INT

}  // namespace

E::integer int_integer_to_integer(const int_integer& i) {
  return traversal::convert<E::integer>(FromInt{}, i);
}

E::term int_integer_to_term(const int_integer& i) {
  return E::term{E::IntT{int_integer_to_integer(i)}};
}

E::setint int_set_to_set(const int_set& s) {
  return traversal::convert<E::setint>(FromInt{}, s);
}

namespace {

// Total on both alternatives. It does not compare two sides with each other, so same_kind_sides
// must run before the results are paired in an equality.
E::term int_term_to_term(const int_term& t) {
  return std::visit(
      overloaded{
          [](const IntT& x) { return E::term{E::IntT{int_integer_to_integer(*x.i)}}; },
          [](const SetIntT& x) { return E::term{E::SetIntT{int_set_to_set(*x.s)}}; },
      },
      t.v);
}

E::term array_term(const Box<funterm>& f) {
  return E::term{E::ArrayT{funterm_to_array(*f)}};
}

// Puts the shared Box of the thread into the term, so that thread equalities can use the same
// general_eq and general_ineq as the others.
E::term tid_term(const Box<E::tid>& t) {
  return E::term{E::TidT{t}};
}

// Takes both sides by value and moves them into the pair. C++ leaves the order of evaluating
// function arguments open, which is why callers that convert their sides build the left one in a
// local first.
E::atom general_eq(E::term l, E::term r) {
  return E::atom{E::Eq{E::eq{std::move(l), std::move(r)}}};
}

E::atom general_ineq(E::term l, E::term r) {
  return E::atom{E::InEq{E::diseq{std::move(l), std::move(r)}}};
}

// Both sides integers or both sets; MalformedExpression otherwise.
template <class Pair>
void same_kind_sides(const int_atom& whole, const Pair& x) {
  // The variant index is 0 for an integer and 1 for a set. Comparing the number 3 with the empty
  // set gives 0 against 1 and throws, with the text of the whole atom.
  if (x.x->v.index() != x.y->v.index()) throw MalformedExpression(int_atom_to_string(whole));
}

// Here A is the general constructor, the opposite of comparison, where it is the integer one.
template <class A>
E::atom general_comparison(const Box<int_integer>& x, const Box<int_integer>& y) {
  E::integer l = int_integer_to_integer(*x);
  return E::atom{A{std::move(l), int_integer_to_integer(*y)}};
}

}  // namespace

E::arrays funterm_to_array(const funterm& f) {
  return std::visit(
      overloaded{
          [](const VarArray& x) { return E::arrays{E::VarArray{general_var(x.v)}}; },
          [](const ArrayUp& x) {
            // The general update stores an expression, so the term is wrapped in E::Term, the
            // layer that array_to_funterm takes off. The value is again converted before the inner
            // array.
            E::expr value{E::Term{int_term_to_term(*x.e)}};
            return E::arrays{E::ArrayUp{funterm_to_array(*x.f), x.t, std::move(value)}};
          },
      },
      f.v);
}

E::atom int_atom_to_atom(const int_atom& a) {
  return std::visit(
      overloaded{
          [](const Less& x) { return general_comparison<E::Less>(x.x, x.y); },
          [](const Greater& x) { return general_comparison<E::Greater>(x.x, x.y); },
          [](const LessEq& x) { return general_comparison<E::LessEq>(x.x, x.y); },
          [](const GreaterEq& x) { return general_comparison<E::GreaterEq>(x.x, x.y); },
          [](const LessTid& x) {
            return E::atom{E::LessTid{x.x, x.y}};
          },
          [](const InInt& x) {
            // The two sides have different types, so this case cannot go through
            // general_comparison; it keeps the same order, left side first.
            E::integer i = int_integer_to_integer(*x.i);
            return E::atom{E::InInt{std::move(i), int_set_to_set(*x.s)}};
          },
          [](const SubsetEqInt& x) {
            E::setint l = int_set_to_set(*x.x);
            return E::atom{E::SubsetEqInt{std::move(l), int_set_to_set(*x.y)}};
          },
          [&](const Eq& x) {
            // Must come before the conversion: once both sides are general terms, nothing below
            // would stop a mixed pair from being built.
            same_kind_sides(a, x);
            E::term l = int_term_to_term(*x.x);
            return general_eq(std::move(l), int_term_to_term(*x.y));
          },
          [&](const InEq& x) {
            same_kind_sides(a, x);
            E::term l = int_term_to_term(*x.x);
            return general_ineq(std::move(l), int_term_to_term(*x.y));
          },
          [](const TidEq& x) { return general_eq(tid_term(x.x), tid_term(x.y)); },
          [](const TidInEq& x) { return general_ineq(tid_term(x.x), tid_term(x.y)); },
          [](const FunEq& x) {
            // Arrays need no check of kinds, since both sides have the type funterm. The local
            // keeps the conversion order from left to right.
            E::term l = array_term(x.x);
            return general_eq(std::move(l), array_term(x.y));
          },
          [](const FunInEq& x) {
            E::term l = array_term(x.x);
            return general_ineq(std::move(l), array_term(x.y));
          },
          [](const PC& x) {
            return E::atom{E::PC{x.pos, x.th, x.primed}};
          },
          [](const PCUpdate& x) {
            return E::atom{E::PCUpdate{x.pos, x.th}};
          },
          [](const PCRange& x) {
            return E::atom{E::PCRange{x.lo, x.hi, x.th, x.primed}};
          },
      },
      a.v);
}

E::literal int_literal_to_literal(const int_literal& l) {
  return traversal::convert<E::literal>(FromInt{}, l);
}

// A mixed equality anywhere inside f makes the whole conversion throw MalformedExpression, so
// callers that want general text for a message have to expect it as well.
E::formula int_formula_to_formula(const int_formula& f) {
  return traversal::convert<E::formula>(FromInt{}, f);
}

// ---------------------------------------------------------------------------
// Integer tests of general values

bool is_int_integer(const E::term& t) {
  // Tests the outermost constructor only. The minimum of a set read from an array passes here, yet
  // term_to_int_integer throws for it.
  return std::holds_alternative<E::IntT>(t.v);
}

bool is_int_atom(const E::atom& a) {
  // Accepts two threads or two integers. Pairs of sets or of arrays give false, although equality
  // can convert them, so a false answer does not mean that atom_to_int_atom would throw.
  auto sides = [](const E::term& l, const E::term& r) {
    side_kind k = kind_of(l);
    return (k == side_kind::Tid || k == side_kind::Int) && k == kind_of(r);
  };
  // The answer for an order relation depends on the constructor alone; its operands are not
  // inspected. LessElem and GreaterElem count as integer here but have no case in
  // atom_to_int_atom, which throws for them.
  return std::visit(overloaded{
                        [](const E::Less&) { return true; },
                        [](const E::Greater&) { return true; },
                        [](const E::LessEq&) { return true; },
                        [](const E::GreaterEq&) { return true; },
                        [](const E::LessTid&) { return true; },
                        [](const E::LessElem&) { return true; },
                        [](const E::GreaterElem&) { return true; },
                        [](const E::PC&) { return true; },
                        [](const E::PCUpdate&) { return true; },
                        [](const E::PCRange&) { return true; },
                        [&](const E::Eq& x) { return sides(x.e->left, x.e->right); },
                        [&](const E::InEq& x) { return sides(x.d->left, x.d->right); },
                        [](const auto&) { return false; },
                    },
                    a.v);
}

bool is_int_literal(const E::literal& l) {
  // Both alternatives name their atom a, so one generic lambda serves them and the sign has no
  // influence.
  return std::visit([](const auto& x) { return is_int_atom(*x.a); }, l.v);
}

bool is_int_formula(const E::formula& f) {
  // Works for each connective with members x and y. The right side is skipped when the left one
  // already fails.
  auto both = [](const auto& x) { return is_int_formula(*x.x) && is_int_formula(*x.y); };
  return std::visit(overloaded{
                        [](const E::True&) { return true; },
                        [](const E::False&) { return true; },
                        [](const E::Literal& x) { return is_int_literal(*x.l); },
                        [&](const E::And& x) { return both(x); },
                        [&](const E::Or& x) { return both(x); },
                        [](const E::Not& x) { return is_int_formula(*x.f); },
                        [&](const E::Implies& x) { return both(x); },
                        [&](const E::Iff& x) { return both(x); },
                    },
                    f.v);
}

bool is_int_expression(const E::expr& e) {
  return std::visit(overloaded{
                        [](const E::Term& x) { return is_int_integer(*x.t); },
                        [](const E::Formula& x) { return is_int_formula(*x.f); },
                    },
                    e.v);
}

// ---------------------------------------------------------------------------
// Conjunctions of literals

int_literal false_literal() {
  // A literal has no constant for false, so a comparison without variables takes its place: 1 <= 0
  // fails under every assignment.
  return int_literal{Atom{int_atom{LessEq{int_integer{IntVal{1}}, int_integer{IntVal{0}}}}}};
}

// Accepts the same formulas as spine_literals, so a change to the accepted connectives has to be
// made in both. This one recurses, one call level for each nested And.
bool is_conjunctive(const int_formula& f) {
  return std::visit(overloaded{
                        [](const True&) { return true; },
                        [](const False&) { return true; },
                        [](const Literal&) { return true; },
                        [](const And& x) { return is_conjunctive(*x.x) && is_conjunctive(*x.y); },
                        [](const auto&) { return false; },
                    },
                    f.v);
}

namespace {

// Appends the literals of the conjunctive spine of g, left to right; false
// when g is not conjunctive. Walks with its own stack: long conjunctions are
// deeply nested left chains.
bool spine_literals(const int_formula& g, std::vector<int_literal>& out) {
  // The entries point into g and are not copies; they stay valid because g is not changed during
  // the walk.
  std::vector<const int_formula*> todo{&g};
  while (!todo.empty()) {
    const int_formula* f = todo.back();
    todo.pop_back();
    const bool ok = std::visit(overloaded{
                                   [](const True&) { return true; },
                                   [&](const False&) {
                                     // The walk goes on after a False, so the literals beside it
                                     // are kept in the list as well; the added literal alone makes
                                     // the conjunction false.
                                     out.push_back(false_literal());
                                     return true;
                                   },
                                   [&](const Literal& x) {
                                     out.push_back(*x.l);
                                     return true;
                                   },
                                   [&](const And& x) {
                                     // The right side goes on the stack first so that the left one
                                     // is popped first. For (a and b) and c the stack holds c and
                                     // (a and b), then c, b and a, which gives the output a, b, c.
                                     todo.push_back(&*x.y);
                                     todo.push_back(&*x.x);
                                     return true;
                                   },
                                   [](const auto&) { return false; },
                               },
                               f->v);
    // out may already hold the literals found so far, so it must not be used after a false result;
    // the caller leaves by an exception and drops it.
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::vector<int_literal> formula_to_conj_literals(const int_formula& f) {
  std::vector<int_literal> out;
  if (!spine_literals(f, out)) {
    // The text is made before anything is printed. If f holds a mixed equality,
    // MalformedExpression leaves from this line, with no output and no NotConjunctiveExpr.
    std::string text = E::formula_to_str(int_formula_to_formula(f));
    // The finished text goes through fputs and not through a second format call, so a percent sign
    // in the formula is printed as it stands.
    std::fputs(strprintf("Error: %s\n", text.c_str()).c_str(), stdout);
    throw NotConjunctiveExpr(f);
  }
  return out;
}

int_formula list_literals_to_formula(const std::vector<int_literal>& ls) {
  // True is the neutral element of conjunction. It also keeps the access to ls[0] below within
  // bounds.
  if (ls.empty()) return int_formula{True{}};
  // Starting from the first literal avoids a leading True. The list a, b, c grows from a to (a and
  // b) to ((a and b) and c), and formula_to_conj_literals turns that back into a, b, c.
  int_formula r{Literal{ls[0]}};
  for (std::size_t k = 1; k < ls.size(); ++k)
    r = int_formula{And{std::move(r), int_formula{Literal{ls[k]}}}};
  return r;
}

int_formula conj_literals_to_formula(const conjunctive_formula& cf) {
  // A Conj with an empty list gives True, just like TrueConj. FalseConj gives the constant False,
  // which formula_to_conj_literals would return as the literal 1 <= 0 and not as an empty list.
  return std::visit(overloaded{
                        [](const TrueConj&) { return int_formula{True{}}; },
                        [](const FalseConj&) { return int_formula{False{}}; },
                        [](const Conj& x) { return list_literals_to_formula(x.ls); },
                    },
                    cf.v);
}

}  // namespace NumExpression
