// Feeds arbitrary bytes to the request reader; every request it accepts is
// projected, and the answer printed must read back, with the reader of the
// answer language, as exactly the projection.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fenlow/answer.hpp"
#include "fenlow/answer_reader.hpp"
#include "fenlow/projection.hpp"
#include "fenlow/request.hpp"

namespace {

// Polyhedra grow exponentially with their dimension; keep every input
// within the fuzzer's time limit.
constexpr size_t kMaxVariables = 8;
constexpr size_t kMaxConstraints = 16;

[[noreturn]] void fail(const std::string& what, const std::string& output) {
  std::fprintf(stderr, "%s\n%s\n", what.c_str(), output.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Fenlow::Request request;
  try {
    request = Fenlow::read_request(text, "fuzz.in");
  } catch (const Fenlow::Request_error&) {
    return 0;
  }
  std::set<int> used;
  for (const Fenlow::Constraint& c : request.constraints)
    for (const auto& [v, q] : c.expr.coeffs) used.insert(v);
  if (used.size() > kMaxVariables || request.constraints.size() > kMaxConstraints) return 0;

  Fenlow::Projection p = Fenlow::project(request);
  std::string out = Fenlow::output_to_str("fuzz.in", Fenlow::answer_of(p, request.names));
  std::string diff = Answer_reader::check_answer(out, p, request.names);
  if (!diff.empty()) fail(diff, out);

  std::string full = Fenlow::output_to_str("fuzz.in", Fenlow::answer_request(request));
  Answer_reader::Result r = Answer_reader::read_projection(full);
  if (!r.error.empty()) fail(r.error, full);
  return 0;
}
