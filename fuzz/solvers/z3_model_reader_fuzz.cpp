// Reads the input as a Z3 model. Only the reader's own failures may come
// out, and every model read must print.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "formula/global.hpp"
#include "large_stack_worker.hpp"
#include "solvers/generic_model.hpp"
#include "solvers/z3_model_reader.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad tokens are reported on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

namespace {

void read_model(std::string_view text) {
  Global::reset_linenum();
  try {
    Z3ModelLexer::lexbuf buf(text);
    const GenericModel::model m = Z3ModelParser::generic_model(Z3ModelLexer::norm, buf);
    (void)GenericModel::model_to_str(m);
  } catch (const Z3ModelLexer::LexerError&) {
  } catch (const Z3ModelParser::Parse_error&) {
  } catch (const Z3ModelParser::Not_implemented&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Deeply nested values are read and freed recursively: each input is read
  // on the large stack of the target's worker thread, as the programs read
  // models on the stack of their job.
  FuzzWorker::run_on_worker(read_model,
                            std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
