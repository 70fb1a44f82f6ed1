// Writes random programs of the property tests' generator, one file per
// seed, for the octagon benchmark:
//
//   random_programs DIR FIRST_SEED COUNT MIN_STATEMENTS MAX_STATEMENTS
//
// DIR/pSEED.prog for each of the COUNT seeds from FIRST_SEED.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "program_gen.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: random_programs DIR FIRST_SEED COUNT MIN_STATEMENTS MAX_STATEMENTS\n");
    return 2;
  }
  const std::string dir = argv[1];
  const unsigned long first = std::strtoul(argv[2], nullptr, 10);
  const int count = std::atoi(argv[3]);
  program_model::GenOptions o;
  o.min_statements = std::atoi(argv[4]);
  o.max_statements = std::atoi(argv[5]);
  if (count < 0 || o.min_statements < 1 || o.max_statements < o.min_statements) {
    std::fprintf(stderr, "random_programs: bad counts\n");
    return 2;
  }
  for (int i = 0; i < count; ++i) {
    program_model::Generator g(first + i, o);
    const std::string path = dir + "/p" + std::to_string(first + i) + ".prog";
    std::ofstream out(path);
    out << program_model::program_text(g.program());
    if (!out) {
      std::fprintf(stderr, "random_programs: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
