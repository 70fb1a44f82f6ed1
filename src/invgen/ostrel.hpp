#pragma once

// The whole run of ostrel: the command line, the program file, the numeric
// abstraction, and either its problem text or the invariant iteration.

#include "formula/expression.hpp"
#include "invgen/numprog.hpp"
#include "support/vorn_error.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// The run's settings, set while the command line is read.
struct Settings {
  bool verbose = false;
  bool show_program = false;
  bool iterate = false;
  std::string inv_file;
  std::vector<Expression::tid> threads{Expression::build_var_tid("i1")};
  Numprog::abs_domain domain = Numprog::abs_domain::PolyDom;
  std::optional<Numprog::round_tactic> tactic;
  bool update_locations = false;
  Numprog::abs_int_mode mode = Numprog::abs_int_mode::Eager;
  bool use_labels = false;
  bool hide_problem = false;
  bool no_selfloop = false;
  bool statistics = false;
  std::string input_file;
  bool input_given = false;

  void reset() { *this = Settings{}; }
};
Settings& settings();

VORN_EXCEPTION(MoreThanOneInputFile, "Ostrel.MoreThanOneInputFile");
VORN_EXCEPTION(No_file, "Ostrel.No_file");
VORN_EXCEPTION(File_not_found, "Ostrel.File_not_found");

// The usage text: its first line and one line per option.
std::string usage_text();

// Reads the command line (argv[0] is the program's name) into fresh
// settings (reset_settings first). Returns the exit status when the run ends
// here (help, a command-line error, a rejected widening value), nothing when
// the run goes on.
std::optional<int> parse_args(const std::vector<std::string>& args);

// Puts every setting back to its initial value: ostrel's own and the
// iteration's (Numprog::iter_state()).
void reset_settings();

// The problem name of an input file name: its base name cut before its
// first "." (a "." at the start of the base name is skipped).
std::string problem_name(const std::string& file);

void set_domain(const std::string& word);
void set_tactic(const std::string& word);
void set_mode(const std::string& word);
void set_compose_threads(int n);
// Each returns the exit status when the value is rejected.
std::optional<int> set_widening(int n);
std::optional<int> set_trs_widening(int n);
void set_inv_out_file(const std::string& name);

// The main flow after the command line; the exit status. The fixpoint
// checks' totals start from 0.
int run(const Settings& s);
// run(settings()).
int run();

// parse_args and run inside the program's handler.
int main(int argc, char** argv);

}  // namespace Ostrel
