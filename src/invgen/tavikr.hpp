#pragma once

// The reader of the answer language (lexer Trslexer). Without a name table
// the answer's names are read as the language spells them: "a_b" is the
// variable b of procedure a, "x__i1" the variable x of thread i1. With the
// name table of the problem that was sent, every name of the table is read
// back as the problem's own variable.

#include "formula/expression.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trslexer.hpp"
#include "support/vorn_error.hpp"

#include <string>
#include <vector>

namespace Tavikr {

// An answer that does not follow the grammar; the last token and the line
// are Global's.
class Parse_error : public VornError {
 public:
  Parse_error() : VornError("Parsing.Parse_error") {}
};

// The largest integer literal of the problem language (the analyzers
// refuse a larger one); the reader leaves out a constraint it cannot write.
inline constexpr long long max_literal = 1073741823;

// Declared, never raised.
VORN_EXCEPTION(WrongType, "Tavikr.WrongType");

// The conjunction after the last answer marker of a projection answer,
// between "(" and ")"; nothing after the ")" is read.
Expression::formula exists_projector(const std::string& text,
                                     const Trslexer::name_table* names = nullptr);

// The invariant blocks of an analyzer answer (which must end after the last
// block). Several blocks of one location are all kept; a lookup gives the
// first of the text.
Numprog::inv_table invariant_info(const std::string& text,
                                  const Trslexer::name_table* names = nullptr);

// A bare conjunction ending at the end of the input or at ")".
std::vector<Expression::formula> conj_list(const std::string& text,
                                           const Trslexer::name_table* names = nullptr);

// The name table of a list of problem variables (their printed names).
Trslexer::name_table names_of(const std::vector<Expression::variable>& vars);

}  // namespace Tavikr
