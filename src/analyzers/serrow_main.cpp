// serrow: computes an invariant for every location of the transition systems
// in its problem files.
#include "analyzers/brask_main.hpp"

int main(int argc, char** argv) {
  return BraskMain::main_guarded(argc, argv, BraskMain::Program::Serrow);
}
