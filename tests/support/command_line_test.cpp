/*
 * Feeds whole argument lists to CL::parse and compares the status it returns, the actions that ran
 * and the text on both output streams. The actions append to one list, so the order of its entries
 * is the order in which they ran. Fixture serves the built-in conventions: read captures the
 * streams around a single parse and hands everything back as a Reading. A Fixture fits one
 * reading, since its list and its flag carry over to the next. A later test builds its own table
 * to replace the help words, the unknown-word handling and the meaning of the dashes, and
 * parse_int is called directly.
 */
#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace CL = CommandLine;

// What one reading did: its status, what the actions saw, and the two
// output streams.
struct Reading {
  // Empty when the words were read to the end; otherwise the status the program should end with,
  // such as 0 after help, 2 after a rejected word or the number an action returned.
  std::optional<int> status;
  std::vector<std::string> seen;
  std::string out;
  std::string err;
};

// A table with one option of each kind; every action records what it got.
struct Fixture {
  // The table's actions capture this, so they write to the very object they were built in; a
  // copied Fixture would still record into the original.
  std::vector<std::string> seen;
  // -v has no action here: the table sets this variable, and read turns it into an entry of seen.
  bool v = false;
  CL::Table table{"prog",
                  "Usage: prog [files]",
                  {
                      CL::flag("-v", "verbose", v),
                      CL::integer(
                          "-n", "a number",
                          [this](const CL::Value& x) {
                            seen.push_back("n=" + std::to_string(x.number));
                            // 50 is below the limit of 64, so the word itself is accepted and it
                            // is the action that stops the reading, with 7.
                            return x.number == 50 ? std::optional<int>(7) : CL::go_on;
                          },
                          64),
                      CL::choice("-d", {"poly", "oct"}, "a domain",
                                 [this](const CL::Value& x) {
                                   seen.push_back("d=" + x.text);
                                   return CL::go_on;
                                 }),
                      CL::string("--out", "a file",
                                 [this](const CL::Value& x) {
                                   seen.push_back("out=" + x.text);
                                   return CL::go_on;
                                 }),
                  },
                  [this](const CL::Value& x) {
                    seen.push_back("file=" + x.text);
                    return CL::go_on;
                  }};

  Reading read(const std::vector<std::string>& args) {
    Reading r;
    // Text still in the stdio buffers would otherwise be flushed into the capture and counted as
    // output of the parse.
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.status = CL::parse(table, args);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    // Added after the parse, so "v" stands last in the list wherever -v stood among the words.
    if (v) seen.push_back("v");
    r.seen = seen;
    return r;
  }
};

// Compared byte for byte: the choices of -d run straight into its description, and the two help
// rows appear although the table declares neither word.
const char kHelp[] =
    "Usage: prog [files]\n"
    "  -v verbose\n"
    "  -n a number\n"
    "  -d {poly|oct}a domain\n"
    "  --out a file\n"
    "  -help  Display this list of options\n"
    "  --help  Display this list of options\n";

TEST(CommandLine, HelpTextListsEveryOptionInOrder) {
  Fixture f;
  EXPECT_EQ(CL::help_text(f.table), kHelp);
  for (const char* word : {"-help", "--help"}) {
    Fixture g;
    // -x would be rejected with status 2; status 0 shows that the help word ends the reading
    // before -x is looked at.
    const Reading r = g.read({"prog", "-n", "3", word, "-x"});
    EXPECT_EQ(r.status, std::optional<int>(0)) << word;
    EXPECT_EQ(r.out, kHelp) << word;
    EXPECT_EQ(r.err, "") << word;
  }
}

TEST(CommandLine, ActionsRunInTheOrderOfTheWords) {
  Fixture f;
  // "-12" and "-weird" start with a dash but follow options that need an argument, so they are
  // taken as values and not as options.
  const Reading r =
      f.read({"prog", "a.txt", "-n", "-12", "-d", "oct", "--out", "-weird", "b.txt", "-v"});
  EXPECT_EQ(r.status, std::nullopt);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"file=a.txt", "n=-12", "d=oct", "out=-weird",
                                              "file=b.txt", "v"}));
  EXPECT_EQ(r.out + r.err, "");
}

TEST(CommandLine, RejectedWordsEndWithStatusTwoAndTheHelpText) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The first word names the program in the message, and an empty one falls back to the table's
  // "prog". The limit is mentioned only for a number that fits an int: 65 gets "of at most 64",
  // while 99999999999 gets the plain integer message.
  const Case cases[] = {
      {{"prog", "-x"}, "prog: unknown option `-x'."},
      {{"prog", "-"}, "prog: unknown option `-'."},
      {{"", "-x"}, "prog: unknown option `-x'."},
      {{"./bin/p", "-n"}, "./bin/p: option `-n' needs an argument."},
      {{"prog", "-d"}, "prog: option `-d' needs an argument."},
      {{"prog", "-n", "12a"}, "prog: wrong argument `12a'; option `-n' expects an integer."},
      {{"prog", "-n", ""}, "prog: wrong argument `'; option `-n' expects an integer."},
      {{"prog", "-n", "-"}, "prog: wrong argument `-'; option `-n' expects an integer."},
      {{"prog", "-n", " 3"}, "prog: wrong argument ` 3'; option `-n' expects an integer."},
      {{"prog", "-n", "65"},
       "prog: wrong argument `65'; option `-n' expects an integer of at most 64."},
      {{"prog", "-n", "99999999999"},
       "prog: wrong argument `99999999999'; option `-n' expects an integer."},
      {{"prog", "-d", "box"}, "prog: wrong argument `box'; option `-d' expects one of: poly oct."},
  };
  for (const Case& c : cases) {
    Fixture f;
    const Reading r = f.read(c.args);
    EXPECT_EQ(r.status, std::optional<int>(2)) << c.message;
    EXPECT_EQ(r.err, std::string(c.message) + "\n" + kHelp);
    EXPECT_EQ(r.out, "");
    // The value is checked before the action is called, so a rejected one leaves no entry.
    EXPECT_TRUE(r.seen.empty()) << c.message;
  }
}

TEST(CommandLine, AnActionsStatusEndsTheReading) {
  Fixture f;
  const Reading r = f.read({"prog", "-n", "50", "a.txt"});
  EXPECT_EQ(r.status, std::optional<int>(7));
  EXPECT_EQ(r.seen, (std::vector<std::string>{"n=50"}));
}

// A program with conventions of its own: its help words and texts, an
// attached value, "--" ending the options and "-" as a file.
TEST(CommandLine, AProgramsOwnConventions) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> status;
    std::vector<std::string> seen;
  };
  // An attached option needs its equals sign and its exact name: "--limit=" gives an empty value,
  // while "--limit" and "--limits=3" are unknown. Only the first "--" is dropped; after it "-h", a
  // second "--" and even an empty word are files.
  const Case cases[] = {
      {{"prog", "-h", "-x"}, 5, {"help"}},
      {{"prog", "--help"}, 5, {"help"}},
      {{"prog", "-help"}, 2, {"unknown=-help"}},
      {{"prog", "--limit=7", "--limit=", "a"}, std::nullopt, {"limit=7", "limit=", "file=a"}},
      {{"prog", "--limit"}, 2, {"unknown=--limit"}},
      {{"prog", "--limits=3"}, 2, {"unknown=--limits=3"}},
      {{"prog", "-", "--", "-h", "--", "--limit=1"},
       std::nullopt,
       {"file=-", "file=-h", "file=--", "file=--limit=1"}},
      {{"prog", "-e", "--", ""}, std::nullopt, {"e", "file="}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    CL::Table table{"prog",
                    "Usage: prog",
                    {
                        CL::flag("-e", "",
                                 [&seen](const CL::Value&) {
                                   seen.push_back("e");
                                   return CL::go_on;
                                 }),
                        CL::attached("--limit", "",
                                     [&seen](const CL::Value& x) {
                                       seen.push_back("limit=" + x.text);
                                       return CL::go_on;
                                     }),
                    },
                    [&seen](const CL::Value& x) {
                      seen.push_back("file=" + x.text);
                      return CL::go_on;
                    }};
    // This list replaces the built-in help words, which is why "-help" ends up in the unknown
    // handler below.
    table.conventions.help_words = {"-h", "--help"};
    table.conventions.help = [&seen] {
      seen.push_back("help");
      return 5;
    };
    table.conventions.unknown = [&seen](const std::string& word) {
      seen.push_back("unknown=" + word);
      return 2;
    };
    table.conventions.double_dash_ends_options = true;
    table.conventions.lone_dash_is_file = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CL::parse(table, c.args), c.status) << c.args[1];
    // With both handlers replaced, the parser prints nothing of its own, neither the help text nor
    // a message.
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "")
        << c.args[1];
    EXPECT_EQ(seen, c.seen) << c.args[1];
  }
}

TEST(CommandLine, ParseIntTakesOnlyASignedDecimalThatFitsAnInt) {
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign is applied only after the literal has its type.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"0", 0},
      {"+7", 7},
      {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(CL::parse_int(text), want) << text;
}

}  // namespace
