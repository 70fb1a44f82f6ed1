/*
 * Turns the text of an answer into formulas or an invariant table. Each of the three reading entry
 * points builds a fresh reader_state for its kind of answer and gives it to parse, whose parser
 * takes its tokens from yylex. That state joins the steps: it holds the scanner, the reasons for
 * constraints left out, and the result handed back at the end. A number too large is noted there
 * first, then the comparison holding it is dropped, and report_dropped shows the reasons collected
 * so far.
 */
#include "invgen/tavikr.hpp"

#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "invgen/linear_form.hpp"
#include "invgen/tavikr_reader.hpp"
#include "support/strprintf.hpp"

#include <climits>
#include <memory>

struct yy_buffer_state;
int tavikr_yylex_init_extra(tavikr_grammar::lex_state* extra, yyscan_t* scanner);
yy_buffer_state* tavikr_yy_scan_bytes(const char* bytes, int len, yyscan_t scanner);
int tavikr_yylex_destroy(yyscan_t scanner);
tavikr_grammar::parser::symbol_type tavikr_yylex_raw(yyscan_t scanner);

namespace E = Expression;

namespace tavikr_grammar {

namespace {

const char kMarker[] = "ANSWER:";

// The answer marker can only be the first token: it runs from the start of
// the input to the end of the last "ANSWER:" that has at least one character
// before it. The scan then starts after it.
parser::symbol_type first_token(reader_state& st) {
  std::size_t at = st.text.rfind(kMarker);
  std::size_t from = 0;
  bool marker = at != std::string::npos && at >= 1;
  // sizeof counts the terminating null, hence the minus one. For " ANSWER:(" the marker is found
  // at 1 and the scan starts at 1 + 8 - 1 = 8, on the "(".
  if (marker) from = at + sizeof kMarker - 1;
  st.scanner.emplace(std::string_view(st.text).substr(from), "",
                     ReaderKit::flex_scanner_extra<tavikr_yylex_init_extra, tavikr_yy_scan_bytes,
                                                   tavikr_yylex_destroy>,
                     &st.lex);
  if (marker) {
    // The marker is cut off before the scanner sees the text, so the last token has to be recorded
    // by hand for error reports.
    Global::last("ANSWER");
    return parser::make_ANSWER();
  }
  return tavikr_yylex_raw(st.scanner->scanner());
}

}  // namespace

// One grammar serves three kinds of answer: the first call returns an artificial token that
// selects the rule to parse by, before any text is looked at. The scanner is made on the second
// call, and later calls go straight to it.
parser::symbol_type yylex(reader_state& st) {
  if (!st.start_sent) {
    st.start_sent = true;
    switch (st.what) {
      case entry::projection:
        return parser::make_START_PROJECTION();
      case entry::invariants:
        return parser::make_START_INVARIANTS();
      case entry::conjunction:
        return parser::make_START_CONJUNCTION();
    }
  }
  // A projection answer is not read past its closing parenthesis.
  if (st.closed) return parser::make_END_OF_INPUT();
  parser::symbol_type t = st.scanner ? tavikr_yylex_raw(st.scanner->scanner()) : first_token(st);
  // The parenthesis itself is still returned; only the next call reports the end of input.
  if (st.what == entry::projection && t.kind() == parser::symbol_kind::S_CLOSE_PAREN)
    st.closed = true;
  return t;
}

}  // namespace tavikr_grammar

namespace Tavikr {

namespace detail {

namespace {

bool has_quotient(const E::integer& i) {
  return std::visit(overloaded{
                        [](const E::IntDiv&) { return true; },
                        [](const E::IntNeg& x) { return has_quotient(*x.i); },
                        [](const E::IntAdd& x) { return has_quotient(*x.x) || has_quotient(*x.y); },
                        [](const E::IntSub& x) { return has_quotient(*x.x) || has_quotient(*x.y); },
                        [](const E::IntMul& x) { return has_quotient(*x.x) || has_quotient(*x.y); },
                        [](const E::IntVal&) { return false; },
                        [](const E::VarInt&) { return false; },
                        // Not linear: the caller keeps such a comparison as it
                        // stands and never reads the answer.
                        [](const E::IntArrayRd&) { return false; },
                        [](const E::IntSetMin&) { return false; },
                        [](const E::IntSetMax&) { return false; },
                    },
                    i.v);
}

E::formula build(cmp c, const E::integer& a, const E::integer& b) {
  switch (c) {
    case cmp::eq:
      return E::eq_int(a, b);
    case cmp::le:
      return E::lesseq_form(a, b);
    case cmp::ge:
      return E::greatereq_form(a, b);
  }
  return E::formula{E::True{}};
}

// Whether every coefficient and the constant of e can be written in the
// problem language; else the reason.
std::optional<std::string> unwritable(const LinearForm::linexp& e) {
  // Only numerators are tested, so a form with fractions must be scaled to whole numbers first.
  // Zero can mean "nothing found" in worst because zero is itself never too big.
  auto too_big = [](std::int64_t n) { return n > max_literal || n < -max_literal; };
  std::int64_t worst = 0;
  for (const auto& [v, q] : e.terms)
    if (too_big(q.n)) worst = q.n;
  if (too_big(e.constant.n)) worst = e.constant.n;
  if (worst == 0) return std::nullopt;
  // The magnitude, in unsigned arithmetic so that no value overflows.
  const unsigned long long size = worst < 0 ? 0ULL - static_cast<unsigned long long>(worst)
                                            : static_cast<unsigned long long>(worst);
  return strprintf("the number %llu is larger than %lld", size, max_literal);
}

}  // namespace

std::optional<E::formula> comparison(tavikr_grammar::reader_state& st, cmp c, const E::integer& a,
                                     const E::integer& b) {
  if (st.too_large) {
    st.dropped.push_back("the number " + *st.too_large + " is larger than " +
                         std::to_string(max_literal));
    // Cleared so that the next comparison is not dropped for this one's number.
    st.too_large.reset();
    return std::nullopt;
  }
  namespace L = LinearForm;
  const bool quotient = has_quotient(a) || has_quotient(b);
  try {
    auto la = L::linear(a, L::division::rational_quotient, nullptr);
    auto lb = L::linear(b, L::division::rational_quotient, nullptr);
    // What is not linear is left as it stands for the problem writer to judge.
    if (!la || !lb) return build(c, a, b);
    // Both sides are multiplied by the same number, which keeps the comparison equivalent. With a
    // common denominator of 6, (1/2)*x <= (1/3)*y + 1 becomes 3*x <= 2*y + 6.
    if (quotient) {
      L::rational m{L::common_denominator(*la, *lb), 1};
      la = L::scale(*la, m);
      lb = L::scale(*lb, m);
    }
    // The limit is tested after scaling, which can itself push a number over it: 1073741823*x <=
    // (1/2)*y, scaled by 2, has the coefficient 2147483646 and is dropped.
    std::optional<std::string> why = unwritable(*la);
    if (!why) why = unwritable(*lb);
    if (why) {
      st.dropped.push_back(*why);
      return std::nullopt;
    }
    if (quotient) return build(c, L::to_integer(*la), L::to_integer(*lb));
    // Without a quotient the linear forms serve only for the size check, and the terms keep the
    // shape they were read in.
    return build(c, a, b);
  } catch (const L::Overflow&) {
    st.dropped.push_back("a coefficient is larger than 64-bit integers hold");
    return std::nullopt;
  }
}

E::integer too_large(tavikr_grammar::reader_state& st, const std::string& digits) {
  // The first such number of a comparison is the one reported. The zero returned does not reach a
  // formula through comparison, which gives up as soon as too_large is set.
  if (!st.too_large) st.too_large = digits;
  return E::integer{E::IntVal{0}};
}

void number_out_of_range(const std::string& digits) {
  std::string shown = digits;
  // Up to 40 digits are shown whole; 41 digits become the first 36 and "...". The exception
  // carries the same shortened text.
  if (shown.size() > 40) shown = shown.substr(0, 36) + "...";
  Interface::msg("Number out of range",
                 strprintf("The answer holds the number %s, which is larger than the largest "
                           "integer %d.",
                           shown.c_str(), INT_MAX));
  throw Trslexer::LexerError(shown);
}

void report_dropped(tavikr_grammar::reader_state& st, const std::string& what,
                    const std::string& weakened) {
  if (st.dropped.empty()) return;
  const std::size_t n = st.dropped.size();
  std::string text = what + " holds " +
                     (n == 1 ? std::string("a constraint") : std::to_string(n) + " constraints") +
                     " that the problem language cannot carry (" +
                     (n == 1 ? std::string("") : "the first: ") + st.dropped.front() + "). " +
                     (n == 1 ? "It is" : "They are") + " left out, which only weakens the " +
                     weakened + ".";
  Interface::msg(n == 1 ? "Constraint left out" : "Constraints left out", text);
  // Emptied so that a later report does not repeat these reasons.
  st.dropped.clear();
}

E::integer variable_term(const std::string& name, const std::optional<std::string>& owner,
                         const std::optional<E::tid>& th, bool primed) {
  return E::integer{
      E::VarInt{E::build_var(name, E::sort::Int, primed, th, owner, E::kind::Normal)}};
}

// Name, owner and thread come from the given variable, while the prime is the caller's, so one
// table entry serves both x and x'.
E::integer resolved_term(const E::variable& v, bool primed) {
  E::variable w = v;
  w.sort = E::sort::Int;
  w.primed = primed;
  w.kind = E::kind::Normal;
  return E::integer{E::VarInt{w}};
}

void add_blocks(tavikr_grammar::reader_state& st, tavikr_grammar::block_list blocks) {
  // Goes from the back of the list to the front. The order matters when a location has several
  // blocks, since a lookup must give the first of the text.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    st.table.add(std::move(it->first), std::move(it->second));
}

}  // namespace detail

namespace {

void parse(tavikr_grammar::reader_state& st, const Trslexer::name_table* names) {
  // Set before parsing starts, because the lexer consults it while reading. Only the pointer is
  // kept, so the table must outlive the parse.
  st.lex.names = names;
  st.lex.begin_names = names != nullptr && !names->empty();
  tavikr_grammar::parser p(st);
  if (p.parse() != 0) throw Parse_error();
}

}  // namespace

E::formula exists_projector(const std::string& text, const Trslexer::name_table* names) {
  tavikr_grammar::reader_state st(tavikr_grammar::entry::projection, text);
  parse(st, names);
  return st.projection;
}

Numprog::inv_table invariant_info(const std::string& text, const Trslexer::name_table* names) {
  tavikr_grammar::reader_state st(tavikr_grammar::entry::invariants, text);
  parse(st, names);
  // A member of a local object is not moved implicitly on return, so without std::move the table
  // would be copied.
  return std::move(st.table);
}

std::vector<E::formula> conj_list(const std::string& text, const Trslexer::name_table* names) {
  tavikr_grammar::reader_state st(tavikr_grammar::entry::conjunction, text);
  parse(st, names);
  return std::move(st.conjunction);
}

Trslexer::name_table names_of(const std::vector<E::variable>& vars) {
  Trslexer::name_table t;
  for (const E::variable& v : vars)
    t.emplace(Numprog::numvariable_to_str(E::unprime_variable(v)), v);
  return t;
}

}  // namespace Tavikr
