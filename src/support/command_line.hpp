#pragma once

// The command line of every program: a table of its options, read by one
// call that also writes the help text and the command-line errors.
//
//   const CommandLine::Table table{
//       "fenlow", "Usage: fenlow <request file>",
//       {CommandLine::flag("-v", "verbose", verbose)},
//       [](const CommandLine::Value& v) { files.push_back(v.text); return CommandLine::go_on; }};
//   if (std::optional<int> status = CommandLine::parse(table, argc, argv)) return *status;
//
// The words are read in order. "-help" and "--help" print the help text on
// standard output (left in its buffer for the program to flush) and end the
// run with status 0. Another word that begins with "-" must be the name of
// an option of the table; an option that takes a value takes the next word,
// whatever it is. Every other word is a file argument, handed to the table's
// file action in its place among the options. An unknown option, a missing
// value or a value the option does not accept prints one of
//
//   "%s: unknown option `%s'."
//   "%s: option `%s' needs an argument."
//   "%s: wrong argument `%s'; option `%s' expects %s."
//
// (the program's name first) and the help text on standard error, and ends
// the run with status 2. A program with other conventions (other help
// words, its own help and error texts, "--" ending the options) states
// them in its table's Conventions.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommandLine {

enum class Kind {
  flag,      // no value
  integer,   // a decimal int, with an optional sign
  choice,    // one of a fixed list of words
  string,    // any word (a file name, ...)
  attached,  // any text joined to the name by "=", in one word (NAME=TEXT)
};

// What an action receives: the word as written (empty for a flag) and, for
// an integer option, its number.
struct Value {
  std::string text;
  int number = 0;
};

// An action's result: the exit status when the run ends there, go_on when
// the reading goes on.
using Action = std::function<std::optional<int>(const Value&)>;
inline constexpr std::nullopt_t go_on = std::nullopt;

struct Option {
  std::string name;
  Kind kind = Kind::flag;
  // The text after the name on the option's help line.
  std::string help;
  Action action;
  std::vector<std::string> choices;  // Kind::choice: the accepted words
  std::optional<int> at_most;        // Kind::integer: the largest value
  std::optional<int> at_least;       // Kind::integer: the smallest value
};

// A flag that sets b.
Option flag(std::string name, std::string help, bool& b);
Option flag(std::string name, std::string help, Action action);
// An integer option; a value above at_most is rejected as
// "an integer of at most %d", and with a smallest value too a value outside
// the range as "an integer from %d to %d".
Option integer(std::string name, std::string help, Action action,
               std::optional<int> at_most = std::nullopt,
               std::optional<int> at_least = std::nullopt);
// Its help line is "  NAME {W1|W2|...}HELP"; a value outside the words is
// rejected as "one of: W1 W2 ...".
Option choice(std::string name, std::vector<std::string> words, std::string help, Action action);
Option string(std::string name, std::string help, Action action);
// The word NAME=TEXT hands TEXT (possibly empty) to the action; NAME alone
// is another option (or unknown).
Option attached(std::string name, std::string help, Action action);

// A program's own command-line conventions; the defaults are those of the
// toolkit's analysis programs.
struct Conventions {
  // The words that print the help text.
  std::vector<std::string> help_words{"-help", "--help"};
  // Prints the help text and returns the exit status; without it the help
  // text is left on standard output and the status is 0.
  std::function<int()> help;
  // Reports an unknown option and returns the exit status; without it the
  // usage error "%s: unknown option `%s'." with status 2.
  std::function<int(const std::string& word)> unknown;
  // "--" ends the options: every later word is a file argument.
  bool double_dash_ends_options = false;
  // A lone "-" is a file argument, not an option.
  bool lone_dash_is_file = false;
};

struct Table {
  // The program's name in messages when the command line gives none.
  std::string program;
  // The first line of the help text.
  std::string usage;
  // In the order of the help lines.
  std::vector<Option> options;
  // Runs for each file argument, in order; without it a file argument is
  // ignored.
  Action file;
  Conventions conventions{};
};

// One line per option ("  NAME HELP"), then the lines of "-help" and
// "--help".
std::string option_lines(const Table& table);
// The usage line, a newline and the option lines.
std::string help_text(const Table& table);
// args[0] when it is there and not empty, else the table's program name.
std::string program_name(const Table& table, const std::vector<std::string>& args);

// Flushes standard output, prints the message, a newline and the help text
// on standard error; returns status.
int usage_error(const Table& table, const std::string& message, int status = 2);

// Reads args (args[0] is the program's name) by the table. Returns the exit
// status when the run ends while reading (help, a command-line error, or an
// action's status), nothing when it goes on.
std::optional<int> parse(const Table& table, const std::vector<std::string>& args);
std::optional<int> parse(const Table& table, int argc, char** argv);

// A decimal integer with an optional sign that fits an int, and nothing
// else.
std::optional<int> parse_int(std::string_view text);

}  // namespace CommandLine
