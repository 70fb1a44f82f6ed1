/*
 * Turns a table of options into behaviour: the factory functions fill in Option records, and parse
 * walks the argument words once, left to right, finds the record a word names and runs its action.
 * Actions run as their words are met, so an error in a later word does not undo what earlier
 * actions did. An action that returns a status stops the walk at once, while an empty optional
 * means go on. The help and error texts are built from the same table.
 */
#include "support/command_line.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "support/join.hpp"
#include "support/strprintf.hpp"

namespace CommandLine {

Option flag(std::string name, std::string help, bool& b) {
  // A lambda cannot bind to bool&, so this call picks the Action overload. The lambda holds a
  // reference to b, which must outlive the option.
  return flag(std::move(name), std::move(help), [&b](const Value&) {
    b = true;
    return go_on;
  });
}

Option flag(std::string name, std::string help, Action action) {
  return {std::move(name), Kind::flag,  std::move(help), std::move(action), {},
          std::nullopt,    std::nullopt};
}

Option integer(std::string name, std::string help, Action action, std::optional<int> at_most,
               std::optional<int> at_least) {
  return {std::move(name), Kind::integer, std::move(help), std::move(action), {},
          at_most,         at_least};
}

Option choice(std::string name, std::vector<std::string> words, std::string help, Action action) {
  return {std::move(name),  Kind::choice, std::move(help), std::move(action),
          std::move(words), std::nullopt, std::nullopt};
}

Option string(std::string name, std::string help, Action action) {
  return {std::move(name), Kind::string, std::move(help), std::move(action), {},
          std::nullopt,    std::nullopt};
}

Option attached(std::string name, std::string help, Action action) {
  return {std::move(name), Kind::attached, std::move(help), std::move(action), {},
          std::nullopt,    std::nullopt};
}

std::string option_lines(const Table& table) {
  std::string out;
  for (const Option& o : table.options) {
    // No space follows the closing brace, so a choice's help text has to bring its own; the other
    // kinds get one here.
    if (o.kind == Kind::choice)
      out += "  " + o.name + " {" + join(o.choices, "|") + "}" + o.help + "\n";
    else
      out += "  " + o.name + " " + o.help + "\n";
  }
  out += "  -help  Display this list of options\n";
  out += "  --help  Display this list of options\n";
  return out;
}

std::string help_text(const Table& table) {
  return table.usage + "\n" + option_lines(table);
}

std::string program_name(const Table& table, const std::vector<std::string>& args) {
  return args.empty() || args[0].empty() ? table.program : args[0];
}

int usage_error(const Table& table, const std::string& message, int status) {
  // Flushing first puts output already buffered ahead of the message when both streams go to the
  // same place.
  std::fflush(stdout);
  const std::string text = message + "\n" + help_text(table);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return status;
}

std::optional<int> parse_int(std::string_view text) {
  const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Catches empty text and a sign alone, which the digit loop would let through.
  if (first == text.size()) return std::nullopt;
  // strtol would skip leading blanks and stop quietly at a stray character, so " 7" and "7x" have
  // to be refused here.
  for (std::size_t k = first; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  const std::string digits(text);
  errno = 0;
  const long v = std::strtol(digits.c_str(), nullptr, 10);
  // Where long is wider than int, 3000000000 converts without ERANGE and only the INT_MAX test
  // stops it.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

namespace {

// What the option expects when it does not accept the word; "" when it does.
std::string rejected(const Option& o, const std::string& word, Value& value) {
  switch (o.kind) {
    case Kind::integer: {
      const std::optional<int> n = parse_int(word);
      if (!n) return "an integer";
      // Tested before the single bounds so that the message names the whole range: 12 against 1 to
      // 10 gives "an integer from 1 to 10".
      if (o.at_least && o.at_most && (*n < *o.at_least || *n > *o.at_most))
        return strprintf("an integer from %d to %d", *o.at_least, *o.at_most);
      if (o.at_least && *n < *o.at_least)
        return strprintf("an integer of at least %d", *o.at_least);
      if (o.at_most && *n > *o.at_most) return strprintf("an integer of at most %d", *o.at_most);
      value.number = *n;
      return "";
    }
    case Kind::choice:
      for (const std::string& w : o.choices)
        if (word == w) return "";
      return "one of: " + join(o.choices, " ");
    case Kind::flag:
    case Kind::string:
    case Kind::attached:
      break;
  }
  return "";
}

// The option the word names: the one of that name, or the attached option
// whose name and "=" begin the word (its text then goes to `text`).
const Option* find_option(const Table& table, const std::string& word, std::string& text) {
  const Option* found = nullptr;
  for (const Option& o : table.options) {
    if (o.kind == Kind::attached) {
      // compare stops at the end of a shorter word, which then simply does not match. For the name
      // "-D", the word "-D=a=b" matches on its first three characters and leaves "a=b" as the
      // text.
      if (word.compare(0, o.name.size() + 1, o.name + "=") == 0) {
        found = &o;
        text = word.substr(o.name.size() + 1);
      }
    } else if (word == o.name) {
      found = &o;
    }
  }
  // The loop runs on after a match, so of two options with the same name the later one wins.
  return found;
}

}  // namespace

std::optional<int> parse(const Table& table, const std::vector<std::string>& args) {
  const Conventions& conv = table.conventions;
  const std::string prog = program_name(table, args);
  bool options_done = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Only the first "--" is dropped; a second one is a file argument.
    if (!options_done && conv.double_dash_ends_options && word == "--") {
      options_done = true;
      continue;
    }
    if (!options_done) {
      // Help words are tried before the table, so they hide an option of the same name.
      for (const std::string& h : conv.help_words) {
        if (word != h) continue;
        if (conv.help) return conv.help();
        // Left in the buffer: the program's handler flushes it and reports a
        // write that fails.
        std::fputs(help_text(table).c_str(), stdout);
        return 0;
      }
    }
    // An empty word counts as a file argument, and the test on its size must come before word[0]
    // is looked at.
    if (options_done || word.empty() || word[0] != '-' || (conv.lone_dash_is_file && word == "-")) {
      if (table.file)
        if (std::optional<int> status = table.file(Value{word, 0})) return status;
      continue;
    }
    Value value;
    const Option* found = find_option(table, word, value.text);
    if (found == nullptr) {
      if (conv.unknown) return conv.unknown(word);
      return usage_error(table, strprintf("%s: unknown option `%s'.", prog.c_str(), word.c_str()));
    }
    if (found->kind != Kind::flag && found->kind != Kind::attached) {
      if (i + 1 >= args.size())
        return usage_error(
            table, strprintf("%s: option `%s' needs an argument.", prog.c_str(), word.c_str()));
      // Stepping i over the value keeps the loop from reading it as an option: in "-n -5" the "-5"
      // belongs to "-n".
      value.text = args[++i];
      const std::string expects = rejected(*found, value.text, value);
      if (!expects.empty())
        return usage_error(
            table, strprintf("%s: wrong argument `%s'; option `%s' expects %s.", prog.c_str(),
                             value.text.c_str(), word.c_str(), expects.c_str()));
    }
    if (found->action)
      if (std::optional<int> status = found->action(value)) return status;
  }
  return go_on;
}

std::optional<int> parse(const Table& table, int argc, char** argv) {
  std::vector<std::string> args;
  // A null entry becomes an empty word, so the later words keep their positions.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return parse(table, args);
}

}  // namespace CommandLine
