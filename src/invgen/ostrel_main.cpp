// ostrel: the numeric invariant generator.
#include "invgen/ostrel.hpp"

int main(int argc, char** argv) {
  return Ostrel::main(argc, argv);
}
