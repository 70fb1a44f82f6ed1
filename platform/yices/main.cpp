/*
 * Runs the driver and turns a std::bad_alloc that escapes it into the solver-failure status.
 */
#include <cstdio>
#include <new>
#include <string>

#include "yices/driver.hpp"

int main(int argc, char** argv) {
  try {
    return vorn::yices::yices_main(argc, argv);
  } catch (const std::bad_alloc&) {
    return vorn::yices::out_of_memory(
        [](const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); });
  }
}
