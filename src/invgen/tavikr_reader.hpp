#pragma once

// What the answer grammar's actions and the reader share.

#include "formula/expression.hpp"
#include "invgen/numprog.hpp"
#include "support/reader_kit.hpp"
#include "tavikr_gen.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef void* yyscan_t;

namespace tavikr_grammar {

struct reader_state {
  reader_state(entry w, std::string t) : what(w), text(std::move(t)) {}
  reader_state(const reader_state&) = delete;
  reader_state& operator=(const reader_state&) = delete;

  entry what;
  std::string text;                              // the whole answer
  std::optional<ReaderKit::ScanBuffer> scanner;  // made at the first token
  lex_state lex;
  bool start_sent = false;
  bool closed = false;  // projection: the closing parenthesis was read
  // The digits of a number too large for an int, read in the comparison
  // being parsed.
  std::optional<std::string> too_large;
  // Why each constraint of the block or answer being parsed was left out.
  std::vector<std::string> dropped;
  Expression::formula projection{Expression::True{}};
  Numprog::inv_table table;
  formula_list conjunction;
};

}  // namespace tavikr_grammar

namespace Tavikr::detail {

enum class cmp { eq, le, ge };

// The comparison of two terms; a side holding a quotient of numbers (a
// rational coefficient) is read with the whole comparison scaled to integer
// coefficients. Nothing, with the reason noted in st, when the comparison
// holds a number the problem language cannot carry: leaving a constraint out
// of a conjunction only weakens it, so the invariants stay sound.
std::optional<Expression::formula> comparison(tavikr_grammar::reader_state& st, cmp c,
                                              const Expression::integer& a,
                                              const Expression::integer& b);
// Notes the number's digits in st for the comparison that holds it; the
// term stands in for it until that comparison is left out.
Expression::integer too_large(tavikr_grammar::reader_state& st, const std::string& digits);
// After its box, raises Trslexer::LexerError: a position or a thread number
// that an int cannot hold.
[[noreturn]] void number_out_of_range(const std::string& digits);
// The box that says which constraints of `what` were left out (nothing when
// none was); `weakened` names what the reader gets.
void report_dropped(tavikr_grammar::reader_state& st, const std::string& what,
                    const std::string& weakened);
Expression::integer variable_term(const std::string& name, const std::optional<std::string>& owner,
                                  const std::optional<Expression::tid>& th, bool primed);
Expression::integer resolved_term(const Expression::variable& v, bool primed);
void add_blocks(tavikr_grammar::reader_state& st, tavikr_grammar::block_list blocks);

}  // namespace Tavikr::detail
