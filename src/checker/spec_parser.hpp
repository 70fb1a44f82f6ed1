#pragma once

// The parser of invariants files and spec files: one grammar with two
// entries. Both build integer formulas directly, read their input to its end
// and stop at the first error.

#include <string>
#include <utility>
#include <vector>

#include "checker/spec_lexer.hpp"
#include "support/vorn_error.hpp"
#include "theories/num_expression.hpp"

namespace Specparser {

// An identifier as the lexer gives it: its text and the line it was read at.
struct ident {
  std::string text;
  int line = 0;
};
const std::string& get_name(const ident& id);

// (location name, invariant), in file order.
using invariants = std::vector<std::pair<std::string, NumExpression::conjunctive_formula>>;
// (spec name, formula), in file order.
using specs = std::vector<std::pair<std::string, NumExpression::int_formula>>;

using lexer_fn = Speclexer::token (*)(Speclexer::lexbuf&);

// A token that the grammar does not allow where it stands, or an input that
// ends before its last entry is complete. Carries the input's name, its line
// and the offending token.
VORN_EXCEPTION(Parse_error, "Specparser.Parse_error");

// The entries of an invariants file: each a name, ":" and "true", "false" or
// literals joined by conjunctions.
invariants invariant_list(lexer_fn lexer, Speclexer::lexbuf& buf);

// The entries of a spec file: each a name, ":" and a formula.
specs specification(lexer_fn lexer, Speclexer::lexbuf& buf);

}  // namespace Specparser
