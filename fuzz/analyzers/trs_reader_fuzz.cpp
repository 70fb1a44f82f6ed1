// Reads the input as a trs problem file in both dialects, then once more as
// a second file of the same run, and links and prints what was read. Only
// the reader's own failures may come out; the tables are reset before
// each dialect.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "analyzers/system.hpp"
#include "analyzers/trs_parsr.hpp"
#include "large_stack_worker.hpp"

namespace {

// Returns whether the problem was read to its end.
bool read_one(std::string_view text) {
  Trs_lexer::state().line_number = 1;
  try {
    Trs_lexer::lexbuf buf(text);
    Trs_parsr::prgram(buf);
    System::fill_up_missing_fields();
    return true;
  } catch (const Trs_parsr::Parse_error&) {
  } catch (const Glbdefs::Failure&) {
  } catch (const Trs::Preserved_and_modified&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader reports dropped self-loops and rejected transitions on
  // standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

namespace {

void read_both_dialects(std::string_view text) {
  for (System::Dialect d : {System::Dialect::SharedLocal, System::Dialect::Var}) {
    System::reset();
    System::set_dialect(d);
    if (read_one(text)) read_one(text);
    (void)System::pretty_print_text();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Deeply nested expressions are walked recursively: each input is read on
  // the large stack of the target's worker thread.
  FuzzWorker::run_on_worker(read_both_dialects,
                            std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
