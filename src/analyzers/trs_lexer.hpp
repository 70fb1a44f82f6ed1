#pragma once

// The lexer of trs problem files. It knows the keywords of both dialects;
// the parser turns the words that the var dialect does not reserve back into
// names.

#include <cstdio>
#include <string>
#include <string_view>

#include "support/reader_kit.hpp"

namespace Trs_lexer {

enum class kind {
  LProblem,
  Lvar,
  LShared,  // "shared", "global"
  LLocal,
  Ltype,  // "nat", "real"
  Linit,  // "init", "initial"
  Linv,   // "inv", "invariant"
  Lfinal,
  Lloc,   // "loc", "location"
  Ltrs,   // "trs", "transition"
  LPres,  // "preserve", "pres"
  Lgoto,
  Ltrue,
  Lfalse,
  Lend,  // "end", and the end of the input
  LOpenCurly,
  LCloseCurly,
  Lopenround,
  Lcloseround,
  Lopensqbrace,
  Lclosesqbrace,
  Lcomma,
  Land,  // "&" and "/\"
  Leq,
  Lgeq,
  Lleq,
  Lplus,
  Lminus,
  Lmult,
  LPrime,
  Ldiv,
  Lassign,
  Lcolon,
  Larrow,
  Lint,    // value: a non-negative integer up to 1073741823
  Lident,  // text: the name
};

struct token {
  kind k;
  int value = 0;     // of Lint
  std::string text;  // the text of the token
};

// What the lexer keeps across its runs: the number of the line being read,
// which the reader of a file sets to 1.
struct State {
  int line_number = 1;
};
State& state();

// The input of one lexer run: an open file (read whole when the buffer is
// made) or a text.
class lexbuf : public ReaderKit::ScanBuffer {
 public:
  explicit lexbuf(FILE* in);
  explicit lexbuf(std::string_view text);
};

// The next token. Failure " Error: %c Line: %d \n" for a character that
// starts no token, Failure "int_of_string" for an integer above 1073741823.
token lexer(lexbuf& buf);

}  // namespace Trs_lexer
