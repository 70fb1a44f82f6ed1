/*
 * Computes an integer formula's cut-off in one recursive pass. cut_off starts a fresh Counter and
 * walks the formula down through connectives and literals to atoms, and from there into integer
 * terms, all adding to the same count. Occurrences are counted, not distinct terms, so a repeated
 * atom adds again each time.
 */
#include "smp/smp_num.hpp"

namespace SmpNum {

namespace N = NumExpression;

namespace {

// The count of one cut_off call, gathered over the formula.
struct Counter {
  // Starting at 1 and only ever incremented, so even a formula with nothing to count yields 1.
  int count = 1;

  void walk(const N::int_integer& i);
  void walk_both(const N::int_integer& x, const N::int_integer& y);
  void walk(const N::int_atom& a);
  void walk(const N::int_formula& f);
};

void Counter::walk_both(const N::int_integer& x, const N::int_integer& y) {
  walk(x);
  walk(y);
}

void Counter::walk(const N::int_integer& i) {
  // No catch-all case here or in the other visits: a new alternative in the variant fails to
  // compile until someone decides whether it counts.
  std::visit(overloaded{
                 // A minimum or a maximum counts; its set is not walked.
                 [this](const N::IntSetMin&) { ++count; },
                 [this](const N::IntSetMax&) { ++count; },
                 [this](const N::IntNeg& x) { walk(*x.i); },
                 [this](const N::IntAdd& x) { walk_both(*x.x, *x.y); },
                 [this](const N::IntSub& x) { walk_both(*x.x, *x.y); },
                 [this](const N::IntMul& x) { walk_both(*x.x, *x.y); },
                 [this](const N::IntDiv& x) { walk_both(*x.x, *x.y); },
                 // Constants, variables and array reads add nothing.
                 [](const N::IntVal&) {},
                 [](const N::VarInt&) {},
                 [](const N::IntArrayRd&) {},
             },
             i.v);
}

// A set-valued array: a variable of sort SetInt, or an update storing a set.
bool set_array(const N::funterm& f) {
  // An update is judged by the stored term alone; the array being updated is not inspected.
  return std::visit(
      overloaded{
          [](const N::VarArray& x) { return x.v->sort == N::int_sort::SetInt; },
          [](const N::ArrayUp& x) { return std::holds_alternative<N::SetIntT>(x.e->v); },
      },
      f.v);
}

void Counter::walk(const N::int_atom& a) {
  std::visit(overloaded{
                 [this](const N::Less& x) { walk_both(*x.x, *x.y); },
                 [this](const N::Greater& x) { walk_both(*x.x, *x.y); },
                 [this](const N::LessEq& x) { walk_both(*x.x, *x.y); },
                 [this](const N::GreaterEq& x) { walk_both(*x.x, *x.y); },
                 [this](const N::InInt& x) { walk(*x.i); },
                 [this](const N::SubsetEqInt&) { ++count; },
                 [this](const N::InEq& x) {
                   // Both sides must be set terms. Other operands are not walked, so a minimum
                   // nested in them adds nothing.
                   if (std::holds_alternative<N::SetIntT>(x.x->v) &&
                       std::holds_alternative<N::SetIntT>(x.y->v))
                     ++count;
                 },
                 [this](const N::FunInEq& x) {
                   if (set_array(*x.x)) ++count;
                 },
                 // Comparisons of threads, equalities of plain terms and
                 // arrays, and positions add nothing.
                 [](const N::LessTid&) {},
                 [](const N::Eq&) {},
                 [](const N::TidEq&) {},
                 [](const N::TidInEq&) {},
                 [](const N::FunEq&) {},
                 [](const N::PC&) {},
                 [](const N::PCUpdate&) {},
                 [](const N::PCRange&) {},
             },
             a.v);
}

void Counter::walk(const N::int_formula& f) {
  // Each side is walked once, for Iff too: it is not expanded into two implications, which would
  // double its count.
  auto both = [this](const auto& x) {
    walk(*x.x);
    walk(*x.y);
  };
  std::visit(overloaded{
                 [](const N::True&) {},
                 [](const N::False&) {},
                 [this](const N::Literal& x) {
                   // The sign is dropped here, as it is under Not: an atom and its negation add
                   // the same.
                   std::visit([this](const auto& l) { walk(*l.a); }, x.l->v);
                 },
                 [&](const N::And& x) { both(x); },
                 [&](const N::Or& x) { both(x); },
                 [this](const N::Not& x) { walk(*x.f); },
                 [&](const N::Implies& x) { both(x); },
                 [&](const N::Iff& x) { both(x); },
             },
             f.v);
}

}  // namespace

// For example, min(S) < x && !(S subseteq R) gives 1 + 1 for the minimum + 1 for the inclusion =
// 3.
int cut_off(const N::int_formula& f) {
  Counter c;
  c.walk(f);
  return c.count;
}

}  // namespace SmpNum
