#include "vcgen/exprsymtable.hpp"

namespace Exprsymtable {

namespace {

System::system& stored() {
  static System::system s = System::make_empty_system();
  return s;
}

}  // namespace

void load_system(const System::system& s) {
  stored() = s;
}

const System::system& system() {
  return stored();
}

}  // namespace Exprsymtable
