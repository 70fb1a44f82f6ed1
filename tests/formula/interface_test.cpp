/*
 * Checks the printed message forms, whole-file reading and writing, and the reading of a command's
 * output. Printing runs inside a child so that its two output streams can be compared apart. File
 * cases work in a scratch directory or on special files such as a FIFO and /dev/full. The last
 * test asks whether the process has any child left, so a test that forks in this process has to
 * reap its child.
 */
#include "formula/interface.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/child_run.hpp"
#include "support/std_errors.hpp"

namespace {

using test_child::ScratchDir;

TEST(InterfaceMsg, PrintsTheBoxOnStandardError) {
  const auto o = test_child::run([] {
    Interface::msg("Undefined label", "Label \"L\" at line 3.");
    return 0;
  });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "\n**** Undefined label ****\n\nLabel \"L\" at line 3.\n\n");
}

// The text is data and not a format string, so %s and %d come out unchanged. An empty title leaves
// its two surrounding spaces between the stars.
TEST(InterfaceMsg, EmptyTitleAndPercentSignsStandAsGiven) {
  const auto o = test_child::run([] {
    Interface::msg("", "100% %s %d");
    return 0;
  });
  EXPECT_EQ(o.err, "\n****  ****\n\n100% %s %d\n\n");
}

TEST(InterfaceSmsg, PrintsTheShortForm) {
  const auto o = test_child::run([] {
    Interface::smsg("support_formula_table", "Unsupported formula");
    return 0;
  });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "**** support_formula_table: Unsupported formula ****\n");
}

TEST(InterfaceFiles, WriteThenReadKeepsEveryByte) {
  ScratchDir dir;
  const char raw[] = "line 1\nno newline at the end\0and a NUL\xff";
  // The explicit length keeps the embedded NUL: the array has 40 bytes, and dropping the
  // terminator leaves 39. Building from the pointer alone would stop after "end".
  const std::string text(raw, sizeof raw - 1);
  ASSERT_EQ(text.size(), 39u);
  Interface::writeFile(dir / "f", text);
  EXPECT_EQ(Interface::readFile(dir / "f"), text);
  Interface::writeFile(dir / "empty", "");
  EXPECT_EQ(Interface::readFile(dir / "empty"), "");
}

TEST(InterfaceFiles, WriteTruncatesAndCreatesWith0666UnderUmask) {
  ScratchDir dir;
  Interface::writeFile(dir / "f", std::string(10000, 'x'));
  // Without truncation the file would still hold 10000 bytes, "short" followed by 9995 x's.
  Interface::writeFile(dir / "f", "short");
  EXPECT_EQ(Interface::readFile(dir / "f"), "short");
  // The umask belongs to the whole process, so it is put back right after the write. 0666 with the
  // 022 bits cleared gives 0644.
  const mode_t old = umask(022);
  Interface::writeFile(dir / "g", "x");
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat((dir / "g").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(InterfaceFiles, ReadsFilesOfUnknownSizeToTheEnd) {
  // /proc files report size 0 but have content.
  const std::string status = Interface::readFile("/proc/self/status");
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_EQ(status.back(), '\n');
  // A pipe: more than one pipe buffer, written by a child.
  ScratchDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big(300000, 'q');
  // Opening a FIFO blocks until the other end is open too, so writer and reader must be separate
  // processes. The child leaves by _exit, which skips the destructors and the rest of the test
  // run.
  const pid_t writer = fork();
  if (writer == 0) {
    Interface::writeFile(fifo, big);
    _exit(0);
  }
  const std::string got = Interface::readFile(fifo);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(got, big);
}

TEST(InterfaceFiles, FailuresAreSystemErrorsNamingTheFile) {
  ScratchDir dir;
  try {
    Interface::readFile(dir / "missing");
    FAIL();
  } catch (const Sys::Error& e) {
    EXPECT_EQ(e.arg(), dir / "missing" + ": No such file or directory");
    EXPECT_EQ(std::string(e.what()),
              "System_error(\"" + dir / "missing" + ": No such file or directory\")");
  }
  EXPECT_THROW(Interface::readFile(dir.path()), Sys::Error);  // a directory
  EXPECT_THROW(Interface::writeFile(dir / "no/such/dir", "x"), Sys::Error);
  // Opening /dev/full succeeds and writing to it fails with ENOSPC, so this covers an error that
  // comes after the open.
  EXPECT_THROW(Interface::writeFile("/dev/full", "x"), Sys::Error);
}

// A missing final newline is added, an existing one is not doubled, blank lines survive, and empty
// output stays empty.
TEST(InterfaceReadChannel, EveryLineEndsWithNewline) {
  EXPECT_EQ(Interface::readChannel(Process::open_read(Process::Command("printf 'a\\nb'"))),
            "a\nb\n");
  EXPECT_EQ(Interface::readChannel(Process::open_read(Process::Command("printf 'a\\n\\nb\\n'"))),
            "a\n\nb\n");
  EXPECT_EQ(Interface::readChannel(Process::open_read(Process::Command("true"))), "");
}

TEST(InterfaceReadChannel, IgnoresTheExitStatusAndWaits) {
  Process::Channel ch = Process::open_read(Process::Command("echo partial; exit 4"));
  EXPECT_EQ(Interface::readChannel(ch), "partial\n");
  EXPECT_EQ(ch.close().code, 4);                 // already waited for; the status stays
  // With WNOHANG, a running child would give 0 and an unreaped one its pid; -1 means there is
  // none.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left
}

}  // namespace
