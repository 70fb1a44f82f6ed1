// Reads the input as a linear expression over x, y, z and as a coefficient,
// and prints what was read. Only the readers' own failures may come out.
#include <cstdint>
#include <string>

#include "analyzers/linexp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const Linexp::linexp e = Linexp::of_string({{"x", 0}, {"y", 1}, {"z", 2}}, text);
    (void)Linexp::to_string({"x", "y", "z"}, e);
  } catch (const Tokstream::No_match&) {
  } catch (const Tokstream::Syntax_error&) {
  } catch (const Glbdefs::Not_found&) {
  }
  try {
    (void)Coeff::to_string(Coeff::of_string(text));
  } catch (const Tokstream::No_match&) {
  } catch (const Tokstream::Syntax_error&) {
  }
  return 0;
}
