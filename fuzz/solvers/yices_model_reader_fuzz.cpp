// Reads the input as a Yices evidence. Only the reader's own failures may come
// out, and every model read must print.
#include <cstdint>
#include <cstdio>
#include <string>

#include "formula/global.hpp"
#include "solvers/generic_model.hpp"
#include "solvers/yices_model_reader.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad tokens are reported on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Global::reset_linenum();
  try {
    YicesModelLexer::lexbuf buf(text);
    const GenericModel::model m = YicesModelParser::generic_model(YicesModelLexer::norm, buf);
    (void)GenericModel::model_to_str(m);
  } catch (const YicesModelLexer::LexerError&) {
  } catch (const YicesModelParser::Parse_error&) {
  }
  return 0;
}
