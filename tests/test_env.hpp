#pragma once

#include <cstdlib>
#include <string>

// Where the tests find the checkout and the built programs: the environment
// (VORN_SOURCE_DIR, VORN_BIN_DIR) when set, else the folders of this build.
namespace vorn_test {

inline std::string source_dir() {
  const char* d = std::getenv("VORN_SOURCE_DIR");
  return d && *d ? d : VORN_TEST_SOURCE_DIR;
}

inline std::string bin_dir() {
  const char* d = std::getenv("VORN_BIN_DIR");
  return d && *d ? d : VORN_TEST_BIN_DIR;
}

// The folder for the tests' temporary files: TMPDIR when set, else /tmp.
inline std::string temp_dir() {
  const char* d = std::getenv("TMPDIR");
  return d && *d ? d : "/tmp";
}

// A mkstemp or mkdtemp template for a temporary file named after prefix.
inline std::string temp_template(const std::string& prefix) {
  return temp_dir() + "/" + prefix + "_XXXXXX";
}

}  // namespace vorn_test
