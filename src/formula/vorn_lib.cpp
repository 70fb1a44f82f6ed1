/*
 * Builds integer ranges, compares a string with another's tail, and measures CPU time. The timer
 * subtracts getrusage snapshots: start() takes the first, and the second is the one stop() saved
 * or, while the timer runs, a fresh reading.
 */
#include "formula/vorn_lib.hpp"

#include <sys/resource.h>

namespace VornLib {

std::vector<int> rangeList(int a, int b) {
  std::vector<int> out;
  if (b < a) return out;
  // Counted in 64 bits so that b = INT_MAX ends the loop.
  const long long first = a, last = b;
  out.reserve(static_cast<std::size_t>(last - first + 1));
  for (long long i = first; i <= last; ++i) out.push_back(static_cast<int>(i));
  return out;
}

namespace {
// Lower case of one ISO 8859-1 byte.
unsigned char latin1_lower(unsigned char c) {
  // Skips 215, the multiplication sign, which has no lower case; 192 becomes 192 + 32 = 224.
  if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 214) || (c >= 216 && c <= 222))
    return static_cast<unsigned char>(c + 32);
  return c;
}
}  // namespace

bool match_last_n_chars(int n, const std::string& s1, const std::string& s2) {
  if (n < 0 || static_cast<std::size_t>(n) > s2.size())
    throw Sys::Invalid_argument("substring out of range");
  const std::size_t len = static_cast<std::size_t>(n);
  if (s1.size() != len) return false;
  // Cannot wrap, since n <= s2.size() was checked above; n = 2 with a 5-character s2 starts at 3.
  const std::size_t from = s2.size() - len;
  for (std::size_t i = 0; i < len; ++i) {
    if (latin1_lower(static_cast<unsigned char>(s1[i])) !=
        latin1_lower(static_cast<unsigned char>(s2[from + i])))
      return false;
  }
  return true;
}

namespace {
double seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}
}  // namespace

process_times read_process_times() {
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return {seconds(self.ru_utime), seconds(self.ru_stime), seconds(children.ru_utime),
          seconds(children.ru_stime)};
}

timer::timer() : started_(read_process_times()), ended_(read_process_times()) {}

void timer::start() {
  running_ = true;
  started_ = read_process_times();
}

void timer::stop() {
  ended_ = read_process_times();
  running_ = false;
}

process_times timer::current_or_ended() const {
  // Before any start(), this is the constructor's second reading, so elapsed times are near zero.
  return running_ ? read_process_times() : ended_;
}

double timer::elapsed_time() const {
  const process_times t = current_or_ended();
  // A child's time is added only once it is waited for, so one begun before start() can count in
  // full.
  return (t.user + t.children_user) - (started_.user + started_.children_user);
}

double timer::proc_elapsed_time() const {
  return current_or_ended().user - started_.user;
}

}  // namespace VornLib
