#pragma once

// What the answer grammar's actions and the reader share.

#include "formula/expression.hpp"
#include "invgen/numprog.hpp"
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
  std::string text;  // the whole answer
  yyscan_t scanner = nullptr;
  lex_state lex;
  bool start_sent = false;
  bool closed = false;  // projection: the closing parenthesis was read
  Expression::formula projection{Expression::True{}};
  Numprog::inv_table table;
  formula_list conjunction;
};

}  // namespace tavikr_grammar

namespace Tavikr::detail {

enum class cmp { eq, le, ge };

// The comparison of two terms; a side holding a quotient of numbers (a
// rational coefficient) is read with the whole comparison scaled to integer
// coefficients.
Expression::formula comparison(cmp c, const Expression::integer& a, const Expression::integer& b);
Expression::integer variable_term(const std::string& name,
                                  const std::optional<std::string>& owner,
                                  const std::optional<Expression::tid>& th, bool primed);
Expression::integer resolved_term(const Expression::variable& v, bool primed);
void add_blocks(tavikr_grammar::reader_state& st, tavikr_grammar::block_list blocks);

}  // namespace Tavikr::detail
