// wendle: proves every specification of a spec file at every location of an
// invariants file.
//
//   wendle --invs FILE --spec FILE [-v] [--show_stats] [--debug N]

#include "checker/wendle.hpp"
#include "support/main_guard.hpp"

int main(int argc, char** argv) {
  return main_guard([&] {
    Wendle::start_up();
    return Wendle::main_flow(argc, argv);
  });
}
