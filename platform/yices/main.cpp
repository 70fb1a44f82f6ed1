#include "yices/driver.hpp"

int main(int argc, char** argv) {
  return vorn::yices::yices_main(argc, argv);
}
