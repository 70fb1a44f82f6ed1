#pragma once

// Reading the two file languages from a text, for the tests.

#include <string>

#include "checker/spec_lexer.hpp"
#include "checker/spec_parser.hpp"

namespace spec_text {

inline Specparser::specs read_specs(const std::string& text) {
  Speclexer::lexbuf buf(text, "spec");
  return Specparser::specification(Speclexer::norm, buf);
}

inline Specparser::invariants read_invs(const std::string& text) {
  Speclexer::lexbuf buf(text, "invs");
  return Specparser::invariant_list(Speclexer::norm, buf);
}

}  // namespace spec_text
