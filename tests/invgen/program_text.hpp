#pragma once

// Programs of the tests, read from their text.

#include "program/parser.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "program/system.hpp"

#include <string>

namespace invgen_test {

inline System::system program(const std::string& text) {
  // The parse starts from a fresh reader state and line 1 by itself, and
  // leaves the settings a test has made as they are.
  Stmlexer::lexbuf buf(Parser::remove_comments_from_str(text));
  System::system s = Stmparser::program(buf).first;
  return System::del_global_var(s, System::heap_name);
}

// One counter, a lk taken by an await and a local copy.
inline const char* const kCounter = R"(global
  int c := 0
  int lk := 0

procedure main
  int t := 0
begin
  { await lk = 0; lk := 1; }
  t := c;
  c := t + 1;
  lk := 0;
end
)";

}  // namespace invgen_test
