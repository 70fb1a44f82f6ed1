#include "invgen/tavikr.hpp"

#include "formula/global.hpp"
#include "invgen/linear_form.hpp"
#include "invgen/tavikr_reader.hpp"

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
  if (marker) from = at + sizeof kMarker - 1;
  if (tavikr_yylex_init_extra(&st.lex, &st.scanner) != 0)
    throw Trslexer::LexerError("cannot start the scanner");
  tavikr_yy_scan_bytes(st.text.data() + from, static_cast<int>(st.text.size() - from),
                       st.scanner);
  if (marker) {
    Global::last("ANSWER");
    return parser::make_ANSWER();
  }
  return tavikr_yylex_raw(st.scanner);
}

}  // namespace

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
  parser::symbol_type t = st.scanner ? tavikr_yylex_raw(st.scanner) : first_token(st);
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
                        [](const auto&) { return false; },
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

}  // namespace

E::formula comparison(cmp c, const E::integer& a, const E::integer& b) {
  if (!has_quotient(a) && !has_quotient(b)) return build(c, a, b);
  namespace L = LinearForm;
  auto la = L::linear(a, L::division::rational_quotient, nullptr);
  auto lb = L::linear(b, L::division::rational_quotient, nullptr);
  if (!la || !lb) return build(c, a, b);
  try {
    L::rational m{L::common_denominator(*la, *lb), 1};
    return build(c, L::to_integer(L::scale(*la, m)), L::to_integer(L::scale(*lb, m)));
  } catch (const L::Overflow&) {
    throw Trslexer::LexerError("a coefficient of the answer is out of range");
  }
}

E::integer variable_term(const std::string& name, const std::optional<std::string>& owner,
                         const std::optional<E::tid>& th, bool primed) {
  return E::integer{E::VarInt{E::build_var(name, E::sort::Int, primed, th, owner,
                                           E::kind::Normal)}};
}

E::integer resolved_term(const E::variable& v, bool primed) {
  E::variable w = v;
  w.sort = E::sort::Int;
  w.primed = primed;
  w.kind = E::kind::Normal;
  return E::integer{E::VarInt{w}};
}

void add_blocks(tavikr_grammar::reader_state& st, tavikr_grammar::block_list blocks) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    st.table.add(std::move(it->first), std::move(it->second));
}

}  // namespace detail

namespace {

struct scanner_closer {
  tavikr_grammar::reader_state& st;
  ~scanner_closer() {
    if (st.scanner) tavikr_yylex_destroy(st.scanner);
    st.scanner = nullptr;
  }
};

void parse(tavikr_grammar::reader_state& st, const Trslexer::name_table* names) {
  st.lex.names = names;
  st.lex.begin_names = names != nullptr && !names->empty();
  scanner_closer closer{st};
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
  return std::move(st.table);
}

std::vector<E::formula> conj_list(const std::string& text, const Trslexer::name_table* names) {
  tavikr_grammar::reader_state st(tavikr_grammar::entry::conjunction, text);
  parse(st, names);
  return std::move(st.conjunction);
}

Trslexer::name_table names_of(const std::vector<E::variable>& vars) {
  Trslexer::name_table t;
  for (const E::variable& v : vars) t.emplace(Numprog::numvariable_to_str(E::unprime_variable(v)), v);
  return t;
}

}  // namespace Tavikr
