#include "formula/global.hpp"

#include <cstdio>

namespace Global {

int linenum = 1;
std::string last_token = "INIT";

void last(const std::string& text) {
  last_token = text;
}
std::string get_last() {
  return last_token;
}

void reset_linenum() {
  linenum = 1;
}
void incr_linenum() {
  ++linenum;
}
int get_linenum() {
  return linenum;
}

void pln() {
  std::printf("%i\n", linenum);
  std::fflush(stdout);
}

}  // namespace Global
