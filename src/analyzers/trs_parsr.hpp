#pragma once

// The parser of trs problem files. It builds no syntax tree: its actions
// build the conditions and register every variable, location and transition
// in the System tables as soon as its text is complete.

#include <string>
#include <utility>

#include "analyzers/glbdefs.hpp"
#include "analyzers/trs_lexer.hpp"

namespace Trs_parsr {

// A token that does not fit the grammar. The parser prints nothing itself.
class Parse_error : public Glbdefs::Error {
 public:
  Parse_error() : Glbdefs::Error("Parsing.Parse_error") {}
};

// Parses one problem of the dialect System::dialect() from buf and registers
// its contents. Returns after the "end" (or the end of the input) that closes
// the problem, without reading further. Raises Parse_error for a token that
// does not fit; failures of the lexer and of the tables pass through. What
// was registered before a failure stays registered.
void prgram(Trs_lexer::lexbuf& buf);

// System::get_variable_id.
int getVariableID(const std::string& name);
// The identifier of the name, plus n when the primed flag is set.
int getPrimedVariableID(const std::pair<bool, std::string>& v);

}  // namespace Trs_parsr
