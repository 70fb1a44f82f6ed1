#pragma once

// Reads a program description file with a fresh parser state and describes
// the outcome as text: the system listing, the formula parameters, the
// procedures' first and last positions, every position with its next and
// else positions and choice targets, the labels, and the guarded effects of
// every main statement (memory flag off, no thread identifier); or, when
// reading fails, the exception and the lexer state. What was printed on
// standard output and standard error follows either way.

#include "formula/global.hpp"
#include "program/bridge.hpp"
#include "program/parser.hpp"
#include "program/stmparser.hpp"
#include "support/reset_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace program_report {

inline std::string ints(const std::vector<int>& l) {
  std::string out;
  for (int i : l) out += " " + std::to_string(i);
  return out;
}

inline std::string describe(const Stmparser::result& r) {
  const System::system& sys = r.first;
  std::string out = "== system\n" + System::system_to_str(sys);
  out += "== formula parameters\n";
  for (const std::string& p : r.second) out += p + "\n";
  out += "== procedures\n";
  for (const std::string& p : System::get_proc_name_list(sys, true)) {
    out += p + ": first " + std::to_string(System::get_fLine_by_name(sys, p)) + ", last " +
           std::to_string(System::get_lLine_by_name(sys, p)) + "\n";
  }
  out += "== positions\n";
  const int n = System::get_trans_num(sys);
  for (int pos = 1; pos <= n; ++pos) {
    const auto& [proc, st] = System::get_statement_at(sys, pos);
    const Statement::info_ref i = Statement::get_st_info(st);
    out += std::to_string(pos) + " " + proc + ": next " + std::to_string(i->next_pos) + ", else " +
           std::to_string(i->else_pos);
    if (!i->choice_targets.empty()) out += ", targets" + ints(i->choice_targets);
    out += "\n";
  }
  out += "== labels\n";
  auto labels = System::get_labels_list(System::get_labels(sys));
  std::sort(labels.begin(), labels.end());
  for (const auto& [l, ps] : labels) out += l + ":" + ints(ps) + "\n";
  out += "== guarded effects\n";
  for (int pos = 1; pos <= n; ++pos) {
    out += std::to_string(pos) + ":\n";
    try {
      for (const Bridge::cond_effect& ce :
           Bridge::gen_st_cond_effect(false, System::get_statement_at(sys, pos).second)) {
        out += "\t" + std::to_string(ce.pos) + " -> " + std::to_string(ce.next_pos) + " when " +
               Expression::formula_to_str(ce.cond) + "\n\t\tdo " +
               Expression::formula_to_str(ce.effect) + "\n";
      }
    } catch (const Bridge::Not_implemented& e) {
      out += std::string("\traises ") + e.what() + "\n";
    }
  }
  return out;
}

// Every exception that reading a program may end with.
inline std::string run(const std::string& file) {
  vorn_test::reset_all_state();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string out;
  try {
    out = describe(Parser::open_and_parse<Stmlexer::lexbuf>(file, Stmparser::program));
  } catch (const VornError& e) {
    // Errors name the file; the report shows its base name, the same in
    // every checkout.
    std::string what = e.what();
    const std::string base = std::filesystem::path(file).filename().string();
    for (std::size_t at = what.find(file); at != std::string::npos; at = what.find(file, at)) {
      what.replace(at, file.size(), base);
      at += base.size();
    }
    out = std::string("== failure\n") + what + "\nlast token \"" + Global::get_last() +
          "\" at line " + std::to_string(Global::get_linenum()) + "\n";
  }
  out += "== stdout\n" + testing::internal::GetCapturedStdout();
  out += "== stderr\n" + testing::internal::GetCapturedStderr();
  return out;
}

}  // namespace program_report
