// Loading program description files: comment removal and reading whole
// channels and files.

#include "program/parser.hpp"

#include "formula/global.hpp"
#include "program/stmparser.hpp"
#include "support/reset_state.hpp"
#include "support/std_errors.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The comment sits between the declaration and the procedure, so the text parses only if the
// comment is removed and its line break stays. It yields one global, x, and one transition.
const char* const program = "global int x // the counter\nprocedure main begin\n x := 1; end\n";

// The program read from the channel by a fresh parser.
Stmparser::result load(std::FILE* f) {
  // Parser state outlives a single parse, so it is cleared first and the result does not depend on
  // which tests ran before. The channel is left open; the callers close it.
  vorn_test::reset_all_state();
  return Parser::parse<Stmlexer::lexbuf>(f, Stmparser::program);
}

}  // namespace

TEST(Parser, RemovesCommentsAndKeepsLines) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"x := 1; // note", "x := 1; "},
      {"x := 1;", "x := 1;"},
      {"a//b", "a"},
      {"// one\n// two\nskip;", "\n\nskip;"},
      {"a /// b\nc // d // e\n", "a \nc \n"},
      {"/ / /", "/ / /"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Parser::remove_comments_from_str(c.in), c.out) << c.in;
}

// A pipe has no size and cannot be rewound, so the reader has to go on until the end of the
// stream.
TEST(Parser, ReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = program;
  // The text is small enough to fit in the pipe before anyone reads. The write end must then be
  // closed, or the reader would wait forever for an end that never comes.
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  // The stream takes over the descriptor, so closing the stream also closes the read end.
  std::FILE* f = ::fdopen(fds[0], "r");
  ASSERT_NE(f, nullptr);
  const Stmparser::result r = load(f);
  std::fclose(f);
  EXPECT_EQ(System::get_trans_num(r.first), 1);
  EXPECT_TRUE(System::mem_var(System::get_global(r.first), "x"));
}

TEST(Parser, ReadsFromTheChannelsPosition) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string junk = "this is no program\n";
  std::fputs((junk + program).c_str(), f);
  // Moves just past the junk line. A reader that went back to the start of the file would meet
  // that line and fail to parse.
  std::fseek(f, static_cast<long>(junk.size()), SEEK_SET);
  const Stmparser::result r = load(f);
  std::fclose(f);
  EXPECT_EQ(System::get_trans_num(r.first), 1);
}

TEST(Parser, ALargeFileIsReadWhole) {
  std::string text = "global int x procedure main begin\n";
  // The text grows to more than 400,000 characters, well beyond a usual stream buffer, so it takes
  // several reads and a read may end in the middle of a comment.
  for (int i = 0; i < 20000; ++i) text += "x := x + 1; // " + std::to_string(i) + "\n";
  text += "end\n";
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  const Stmparser::result r = load(f);
  std::fclose(f);
  // One transition for each assignment: a lost or doubled block would change the count or break
  // the syntax.
  EXPECT_EQ(System::get_trans_num(r.first), 20000);
}

TEST(Parser, AFileThatCannotBeOpened) {
  const std::string name = "/nonexistent/dir/prog.prg";
  CaptureStderr();
  try {
    Parser::open_and_parse<Stmlexer::lexbuf>(name, Stmparser::program);
    // Unlike FAIL, this does not leave the test, so the capture of standard error is still ended
    // below.
    ADD_FAILURE();
  } catch (const Parser::File_not_found& e) {
    EXPECT_EQ(e.arg(), name);
  }
  EXPECT_EQ(
      GetCapturedStderr(),
      "\n**** File not found ****\n\nFile \"/nonexistent/dir/prog.prg\" could not be found\n\n");
}

TEST(Parser, ADirectoryFailsToBeRead) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  // On Linux a directory can be opened for reading and fails at the first read, so the error is a
  // system error and not File_not_found.
  EXPECT_THROW(Parser::open_and_parse<Stmlexer::lexbuf>(dir, Stmparser::program), Sys::Error);
}

// Two program files read one after the other in one process, as two runs of
// the invariant generator would: the second sees nothing of the first.
TEST(Parser, ASecondFileStartsFromAnEmptyParser) {
  // The process number keeps test processes running at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorn_two_files_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&dir](const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  };
  // Three statements, the first labelled a. The names w and v are not declared, so they come back
  // as formula parameters, in the order they are met.
  const std::string first =
      write("first.prg", "global int x\nprocedure main begin\n:a skip;\n skip;\n w := v;\n end\n");
  const std::string second =
      write("second.prg", "global int y\nprocedure main begin\n:b skip; end\n");
  // The right side of the assignment is missing on the third line, where the error is expected.
  const std::string broken =
      write("broken.prg", "global int y\nprocedure main begin\n y := ; end\n");

  // No state is reset by hand from here on: clearing what the previous file left behind is the
  // task of open_and_parse itself.
  const Stmparser::result r1 = Parser::open_and_parse<Stmlexer::lexbuf>(first, Stmparser::program);
  EXPECT_EQ(r1.second, (std::vector<std::string>{"w", "v"}));
  const Stmparser::result r2 = Parser::open_and_parse<Stmlexer::lexbuf>(second, Stmparser::program);
  EXPECT_EQ(System::get_trans_num(r2.first), 1);
  // Positions start again at 1; had the count gone on from the first file, this procedure would
  // begin at 4.
  EXPECT_EQ(System::get_fLine_by_name(r2.first, "main"), 1);
  EXPECT_TRUE(r2.second.empty());
  for (const char* old : {"x", "v", "w"})
    EXPECT_FALSE(System::mem_var(System::get_global(r2.first), old)) << old;
  EXPECT_TRUE(System::mem_var(System::get_global(r2.first), "y"));
  EXPECT_TRUE(System::get_lable_pos(System::get_labels(r2.first), "a").empty());
  EXPECT_EQ(System::get_lable_pos(System::get_labels(r2.first), "b"), (std::vector<int>{1}));
  // The first system keeps its own tables.
  EXPECT_EQ(System::get_trans_num(r1.first), 3);
  EXPECT_EQ(System::get_lable_pos(System::get_labels(r1.first), "a"), (std::vector<int>{1}));
  EXPECT_TRUE(System::get_lable_pos(System::get_labels(r1.first), "b").empty());
  // A syntax error in a third file is met on that file's own line.
  EXPECT_THROW(Parser::open_and_parse<Stmlexer::lexbuf>(broken, Stmparser::program),
               Stmparser::Parse_error);
  EXPECT_EQ(Global::get_linenum(), 3);
  std::filesystem::remove_all(dir);
}
