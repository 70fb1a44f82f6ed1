// Reads the input as an invariants file and as a spec file. Only the
// reader's own failures may come out, and every value read prints as a
// fully parenthesized spec formula that reads back as the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checker/spec_lexer.hpp"
#include "checker/spec_parser.hpp"
#include "formula/global.hpp"
#include "large_stack_worker.hpp"
#include "support/std_errors.hpp"
#include "theories/num_expression.hpp"

namespace {

namespace NE = NumExpression;

NE::int_formula read_back(const NE::int_formula& f) {
  const std::string text = "s: " + NE::int_formula_to_par_string(f);
  Speclexer::lexbuf buf(text, "printed");
  Specparser::specs s = Specparser::specification(Speclexer::norm, buf);
  if (s.size() != 1) std::abort();
  return s[0].second;
}

void check_round_trip(const NE::int_formula& f) {
  if (!(read_back(f) == f)) std::abort();
}

template <class Read>
void read_one(std::string_view text, Read read) {
  Global::reset_linenum();
  try {
    Speclexer::lexbuf buf(text, "fuzz");
    read(buf);
  } catch (const Speclexer::LexerError&) {
  } catch (const Specparser::Parse_error&) {
  } catch (const Sys::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad tokens are reported on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

void read_both(std::string_view text) {
  read_one(text, [](Speclexer::lexbuf& buf) {
    for (const auto& [name, inv] : Specparser::invariant_list(Speclexer::norm, buf)) {
      if (name.empty()) std::abort();
      check_round_trip(NE::conj_literals_to_formula(inv));
    }
  });
  read_one(text, [](Speclexer::lexbuf& buf) {
    for (const auto& [name, f] : Specparser::specification(Speclexer::norm, buf)) {
      if (name.empty()) std::abort();
      check_round_trip(f);
    }
  });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Formulas nest as deeply as the reader allows, and building, printing and
  // freeing them recurses: each input is read on the large stack of the
  // target's worker thread.
  FuzzWorker::run_on_worker(read_both, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
