/*
 * Implements linear expressions as shared, unmodified lists of (identifier, coefficient) entries,
 * strictly ascending by identifier and without zero coefficients; the constant sits under
 * identifier -1, ahead of the variables. Operations build a new list or hand back an existing
 * expression. Lookup by binary search, sums by merging and comparison entry by entry all rely on
 * that form, so each new list must keep it. The text reader at the end descends recursively over
 * one token stream: of_string enters parse_linexp, parse_sum and parse_more_sum split the text
 * into terms, parse_term calls back into parse_linexp for parentheses, and the results are
 * combined with the same arithmetic.
 */
#include "analyzers/linexp.hpp"

#include <algorithm>
#include <cassert>

namespace Linexp {

namespace {

// Gives entries() a list to refer to when terms_ is null, which is how the zero expression is
// held.
const std::vector<term> no_entries;

bool id_less(const term& t, int v) {
  return t.first < v;
}

// Merges the entries of e1 and of sign * e2 in one ascending walk.
linexp merge(const linexp& e1, const linexp& e2, int sign) {
  std::vector<term> out;
  out.reserve(e1.size() + e2.size());
  auto i = e1.begin();
  auto j = e2.begin();
  while (i != e1.end() || j != e2.end()) {
    if (j == e2.end() || (i != e1.end() && i->first < j->first)) {
      out.push_back(*i++);
    } else if (i == e1.end() || j->first < i->first) {
      out.emplace_back(j->first, sign > 0 ? j->second : Coeff::coeff(-j->second));
      ++j;
    } else {
      Coeff::coeff c = i->second;
      if (sign > 0)
        c += j->second;
      else
        c -= j->second;
      // Terms that cancel are left out, as a zero entry would break the form: 2x + y minus 2x
      // keeps only y.
      if (!Coeff::is_zero(c)) out.emplace_back(i->first, std::move(c));
      ++i;
      ++j;
    }
  }
  return linexp(std::move(out));
}

// The kept entries are not sorted again, so renumber must preserve their strict order.
template <class Keep, class Renumber>
linexp filter(const linexp& e, Keep keep, Renumber renumber) {
  std::vector<term> out;
  for (const term& t : e)
    if (keep(t.first)) out.emplace_back(renumber(t.first), t.second);
  return linexp(std::move(out));
}

}  // namespace

// The entries must arrive sorted, without repeats or zeros; the asserts check this only when
// NDEBUG is not defined. An empty list leaves terms_ null, so no allocation is made for zero.
linexp::linexp(std::vector<term> entries) {
  assert(std::adjacent_find(entries.begin(), entries.end(), [](const term& a, const term& b) {
           return a.first >= b.first;
         }) == entries.end());
  assert(std::none_of(entries.begin(), entries.end(),
                      [](const term& t) { return Coeff::is_zero(t.second); }));
  if (!entries.empty()) terms_ = std::make_shared<const std::vector<term>>(std::move(entries));
}

const std::vector<term>& linexp::entries() const {
  return terms_ ? *terms_ : no_entries;
}

// The pointer refers into the shared list and is valid only while some expression still holds that
// list.
const Coeff::coeff* linexp::find(int v) const {
  auto it = std::lower_bound(begin(), end(), v, id_less);
  return it != end() && it->first == v ? &it->second : nullptr;
}

bool operator==(const linexp& a, const linexp& b) {
  // Expressions sharing one list are equal without a walk; otherwise the unique form makes
  // comparing entries enough.
  return a.terms_ == b.terms_ || a.entries() == b.entries();
}

linexp expr_of(const Coeff::coeff& c, int v) {
  if (Coeff::is_zero(c)) return empty;
  return linexp({term(v, c)});
}

linexp const_expr(const Coeff::coeff& c) {
  return expr_of(c, -1);
}

Coeff::coeff get_coefficient(int v, const linexp& e) {
  const Coeff::coeff* c = e.find(v);
  return c ? *c : Coeff::zero;
}

Coeff::coeff get_constant(const linexp& e) {
  return get_coefficient(-1, e);
}

// Works on a copy, since other expressions may share e's list. A zero coefficient removes the
// entry, and the lower bound is also the place where a new one keeps the order.
linexp set_coefficient(int v, const Coeff::coeff& c, const linexp& e) {
  std::vector<term> out(e.begin(), e.end());
  auto it = std::lower_bound(out.begin(), out.end(), v, id_less);
  const bool present = it != out.end() && it->first == v;
  if (Coeff::is_zero(c)) {
    if (!present) return e;
    out.erase(it);
  } else if (present) {
    it->second = c;
  } else {
    out.insert(it, term(v, c));
  }
  return linexp(std::move(out));
}

linexp add_term_t(int v, const Coeff::coeff& c, const linexp& e) {
  return set_coefficient(v, get_coefficient(v, e) + c, e);
}

linexp add_term(int v, const Coeff::coeff& c, const linexp& e) {
  if (Coeff::is_zero(c)) return e;
  return add_term_t(v, c, e);
}

linexp subtract_term(int v, const Coeff::coeff& c, const linexp& e) {
  return add_term(v, Coeff::negate(c), e);
}

linexp add_constant(const Coeff::coeff& c, const linexp& e) {
  return add_term(-1, c, e);
}

// The same results as binop_linexp with add_term and subtract_term, in one
// walk over both expressions.
linexp add_linexp(const linexp& e1, const linexp& e2) {
  return merge(e1, e2, 1);
}
linexp subtract_linexp(const linexp& e1, const linexp& e2) {
  return merge(e1, e2, -1);
}

linexp multiply_linexp(const Coeff::coeff& c, const linexp& e) {
  // Multiplying through by zero would store zero entries, so the result is the empty expression
  // instead.
  if (Coeff::is_zero(c)) return empty;
  std::vector<term> out;
  out.reserve(e.size());
  for (const term& t : e) out.emplace_back(t.first, t.second * c);
  return linexp(std::move(out));
}

bool is_zero(const linexp& e) {
  return e.size() == 0;
}

// The zero expression counts as constant too, since it has no entry that could fail the test.
bool is_constant(const linexp& e) {
  return std::all_of(e.begin(), e.end(), [](const term& t) { return t.first == -1; });
}

Glbdefs::IntSet get_variable_set(const linexp& e) {
  Glbdefs::IntSet s;
  for (const term& t : e)
    if (t.first != -1) s.insert(t.first);
  return s;
}

// Unlike get_variable_set, this also lists -1 when the expression has a constant.
std::vector<int> collect_variables(const linexp& e) {
  std::vector<int> out;
  for (const term& t : e) out.push_back(t.first);
  return out;
}

// Lexicographic over the entries, identifier before coefficient. A proper prefix comes first: x
// sorts before x + y when y has the higher number.
int compare(const linexp& e1, const linexp& e2) {
  auto i = e1.begin();
  auto j = e2.begin();
  for (; i != e1.end() && j != e2.end(); ++i, ++j) {
    if (i->first != j->first) return i->first - j->first;
    const int c = Coeff::compare(i->second, j->second);
    if (c != 0) return c;
  }
  if (i == e1.end()) return j == e2.end() ? 0 : -1;
  return 1;
}

linexp strip_constant(const linexp& e) {
  if (e.find(-1) == nullptr) return e;
  return filter(
      e, [](int v) { return v != -1; }, [](int v) { return v; });
}

bool strip_eq(const linexp& e1, const linexp& e2) {
  return strip_compare(e1, e2) == 0;
}

int strip_compare(const linexp& e1, const linexp& e2) {
  return compare(strip_constant(e1), strip_constant(e2));
}

// The constants are kept out of the sum and multiplied separately: 2x + 3 and 5x + 4 give the pair
// (10, 12).
std::pair<Coeff::coeff, Coeff::coeff> dot_product(const linexp& e1, const linexp& e2) {
  Coeff::coeff sum(0);
  for (const term& t : e1)
    if (t.first != -1) sum += t.second * get_coefficient(t.first, e2);
  return {sum, get_constant(e1) * get_constant(e2)};
}

// Evaluates e at the point p, whose coefficient for a variable is that variable's value. With p =
// 3x and e = 2x + 1 the result is 7. A variable absent from p counts as zero, and p's own constant
// is ignored.
Coeff::coeff apply(const linexp& p, const linexp& e) {
  Coeff::coeff value = get_constant(e);
  for (const term& t : e)
    if (t.first != -1) value += t.second * get_coefficient(t.first, p);
  return value;
}

// For n >= 0 the constant is dropped with the variables below n; with n = 2, variable 3 becomes
// variable 1. cropVars keeps the other part, constant included.
linexp selectVars(int n, const linexp& e) {
  return filter(
      e, [n](int v) { return v >= n; }, [n](int v) { return v - n; });
}

linexp cropVars(int n, const linexp& e) {
  return filter(
      e, [n](int v) { return v < n; }, [](int v) { return v; });
}

bool is_well_behaved(const linexp&) {
  return true;
}

std::string to_string(const std::vector<std::string>& names, const linexp& e) {
  if (is_zero(e)) return " 0 ";
  std::string out;
  bool first = true;
  for (const term& t : e) {
    out += first ? " " : (Coeff::geq(t.second, Coeff::zero) ? " + " : " ");
    first = false;
    out += Coeff::to_string(t.second);
    if (t.first != -1) out += " * " + Glbdefs::getName(names, t.first);
  }
  return out;
}

// ---- text reader ----------------------------------------------------------

namespace {

using Tokstream::token;

// Parenthesised expressions nest by recursion; deeper nesting is rejected
// as a syntax error rather than exhausting the stack.
constexpr int max_nesting = 1000;

bool is_kwd(const token* t, const char* k) {
  return t && t->k == token::kind::Kwd && t->text == k;
}

// The first match wins when a name is listed twice. An unknown name raises Not_found, which the
// handlers for No_match let through.
int lookup(const assoc_list& assoc, const std::string& name) {
  for (const auto& [n, id] : assoc)
    if (n == name) return id;
  throw Glbdefs::Not_found();
}

// A term where one must follow: a no-match becomes a syntax error.
linexp required_term(const assoc_list& assoc, Tokstream::stream& s) {
  try {
    return parse_term(assoc, s);
  } catch (const Tokstream::No_match&) {
    throw Tokstream::Syntax_error("");
  }
}

}  // namespace

// Without a "*" the number stands alone as a constant. After one, only an identifier may follow,
// so "2 * (x)" is a syntax error.
linexp parse_term_rest(const assoc_list& assoc, Tokstream::stream& s, const Coeff::coeff& c) {
  if (!is_kwd(s.peek(), "*")) return const_expr(c);
  s.junk();
  const token* t = s.peek();
  if (t == nullptr || t->k != token::kind::Ident) throw Tokstream::Syntax_error("");
  const std::string name = t->text;
  s.junk();
  return expr_of(c, lookup(assoc, name));
}

// No_match tells the caller that no term starts here, before this function has taken a token, so
// parse_more_sum can end its sum there.
linexp parse_term(const assoc_list& assoc, Tokstream::stream& s) {
  const token* t = s.peek();
  if (t == nullptr) throw Tokstream::No_match();
  if (t->k == token::kind::Int) {
    const Coeff::coeff c = Coeff::parse_coeff(s);
    return parse_term_rest(assoc, s, c);
  }
  if (t->k == token::kind::Ident) {
    const std::string name = t->text;
    s.junk();
    return expr_of(Coeff::one, lookup(assoc, name));
  }
  if (!is_kwd(t, "(")) throw Tokstream::No_match();
  s.junk();
  if (s.depth() >= max_nesting) throw Tokstream::Syntax_error("");
  // The count lives in the stream, shared by all recursion levels; the destructor lowers it on
  // exceptions as well as on return.
  struct depth_guard {
    int& depth;
    explicit depth_guard(int& d) : depth(d) { ++depth; }
    ~depth_guard() { --depth; }
  } guard(s.depth());
  linexp inner;
  try {
    inner = parse_linexp(assoc, s);
  } catch (const Tokstream::No_match&) {
    // The "(" is already consumed, so a No_match passed on would make parse_more_sum end its sum
    // as if nothing had been read.
    throw Tokstream::Syntax_error("");
  }
  if (!is_kwd(s.peek(), ")")) throw Tokstream::Syntax_error("");
  s.junk();
  return inner;
}

// more := ("+" term | "-" term | term)*, summed; the terms are added one
// after the other instead of by right recursion, which gives the same value.
linexp parse_more_sum(const assoc_list& assoc, Tokstream::stream& s) {
  linexp acc;
  for (;;) {
    const token* t = s.peek();
    if (is_kwd(t, "+")) {
      s.junk();
      acc = add_linexp(acc, required_term(assoc, s));
    } else if (is_kwd(t, "-")) {
      s.junk();
      acc = subtract_linexp(acc, required_term(assoc, s));
    } else {
      // Terms may follow each other without a sign and are added, so "2 x" reads as 2 + x, not as
      // a product.
      try {
        acc = add_linexp(acc, parse_term(assoc, s));
      } catch (const Tokstream::No_match&) {
        return acc;
      }
    }
  }
}

linexp parse_sum(const assoc_list& assoc, Tokstream::stream& s) {
  if (is_kwd(s.peek(), "-")) {
    s.junk();
    const linexp t = required_term(assoc, s);
    // The leading minus covers the first term only: "- x + y" becomes y - x.
    return subtract_linexp(parse_more_sum(assoc, s), t);
  }
  const linexp t = parse_term(assoc, s);
  return add_linexp(t, parse_more_sum(assoc, s));
}

linexp parse_linexp(const assoc_list& assoc, Tokstream::stream& s) {
  return parse_sum(assoc, s);
}

linexp of_string(const assoc_list& assoc, const std::string& text) {
  Tokstream::stream s({"+", "-", "*", "/", "(", ")"}, text);
  linexp e = parse_linexp(assoc, s);
  // Parsing stops at the first token that cannot continue the sum, so leftovers such as the ")" in
  // "x )" are rejected here.
  if (!s.at_end()) throw Tokstream::Syntax_error("");
  return e;
}

}  // namespace Linexp
