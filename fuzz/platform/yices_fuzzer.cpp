// Any text given to the `yices` stand-in: it must answer or report an
// error, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "yices/driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorn::yices::SolveOptions opt;
  opt.evidence = true;
  opt.timeout_ms = 300;
  std::string out;
  vorn::yices::run_query(text, "input", opt, [&](const std::string& s) { out += s; });
  return 0;
}
