/*
 * Runs real shell commands through Process and checks their output, their status and that no child
 * process is left behind. Tests that change signal handling or die by a signal work inside a
 * forked child, which reports through its exit code or the signal that ended it. To see from
 * outside that a command has ended, the command first gives its pid, in a file or on its output,
 * and the test waits until that process is gone. The checks for leftover children look at the
 * whole test process, so a child left by an earlier test would make a later one fail.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formula/interface.hpp"
#include "support/child_run.hpp"
#include "support/std_errors.hpp"

namespace {

using Process::Command;
using test_child::gone;
using test_child::ScratchDir;
using test_child::text_of;

// Killed by SIGPIPE: the shell itself, or the command it ran.
bool broken_pipe(const Process::Status& st) {
  // A shell reports a command killed by signal n as status 128 + n, so with SIGPIPE being 13 the
  // second form is status 141.
  return (st.signaled() && st.code == SIGPIPE) || (st.exited() && st.code == 128 + SIGPIPE);
}

// Only -1 with ECHILD proves that there is no child: 0 would mean one is still running, and a pid
// one that had ended without being waited for.
bool no_child_left() {
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

const std::string kAwkwardNames[] = {
    "plain",
    "with blanks  and\ttab",
    "it's",
    "''",
    "say \"hi\"",
    "$HOME and ${PATH}",
    "`echo bad`",
    "$(echo bad)",
    "back\\slash\\",
    "new\nline",
    "semi;colon && amp | pipe > out < in",
    "*?[a]",
    "-dash",
    "~tilde",
    "\xff\xfe\x01 bytes",
    "",
};

TEST(ShellQuote, SingleQuoteForm) {
  EXPECT_EQ(Process::shell_quote("a b"), "'a b'");
  EXPECT_EQ(Process::shell_quote(""), "''");
  // A quote cannot stand inside single quotes, so the text is closed, an escaped quote added and
  // the text opened again: 'it' \' 's'.
  EXPECT_EQ(Process::shell_quote("it's"), "'it'\\''s'");
  // A command line ends at its first NUL, so such a name cannot be passed on. The length 3 keeps
  // the NUL in the string, which the literal alone would cut to "a".
  EXPECT_THROW(Process::shell_quote(std::string("a\0b", 3)), Sys::Invalid_argument);
}

TEST(ShellQuote, TheShellSeesExactlyTheName) {
  for (const std::string& name : kAwkwardNames) {
    // printf with '%s' interprets nothing in its argument and adds no newline, so the output must
    // equal the name byte for byte.
    const auto r = Process::run_read(Command("printf '%s' ").quoted(name));
    EXPECT_EQ(r.out, name);
    EXPECT_TRUE(r.status.succeeded()) << r.status.describe() << " " << r.err;
    // Exactly one word.
    const auto count = Process::run_read(Command("set -- ").quoted(name).fixed("; echo $#"));
    // Without quotes the empty name would count as 0 words and "with blanks  and\ttab" as 4.
    EXPECT_EQ(count.out, "1\n") << name;
  }
}

TEST(ShellQuote, FileNamesWorkInCommandLines) {
  ScratchDir dir;
  for (const std::string& name : kAwkwardNames) {
    // An empty name would mean the directory itself, and a slash would lead into a folder that
    // does not exist.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    const std::string path = dir / name;
    Interface::writeFile(path, "content of " + name);
    const auto r = Process::run_isolated(Command("cat ").quoted(path));
    EXPECT_EQ(r.out, "content of " + name) << r.err;
  }
}

TEST(Command, BuildsFromFixedTextNumbersAndQuotedNames) {
  Command head("yices");
  Command cmd;
  // The parts are joined as they are, so the caller supplies the blanks between words; only quoted
  // adds quotes.
  cmd.append(head).fixed(" --timeout=").number(3600).fixed(" ").quoted("/tmp/vorn_a1b2c3.ys");
  EXPECT_EQ(cmd.text(), "yices --timeout=3600 '/tmp/vorn_a1b2c3.ys'");
  EXPECT_EQ(Command("x").number(-5).text(), "x-5");
}

TEST(RunRead, ReadsTheWholeOutput) {
  const auto r = Process::run_read(Command("head -c 3000000 /dev/zero | tr '\\0' a; echo end"));
  ASSERT_TRUE(r.status.succeeded()) << r.status.describe();
  // 3,000,000 letters and the four bytes of "end\n".
  EXPECT_EQ(r.out.size(), 3000004u);
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "aend\n");
  EXPECT_TRUE(no_child_left());
}

TEST(RunRead, ChattyStandardErrorDoesNotBlock) {
  // Far more than a pipe holds, on both streams at once.
  const auto r =
      Process::run_read(Command("head -c 2000000 /dev/zero >&2; head -c 500000 /dev/zero; "
                                "head -c 2000000 /dev/zero >&2; echo done"));
  EXPECT_TRUE(r.status.succeeded()) << r.status.describe();
  // 500,000 zero bytes and the five bytes of "done\n"; nothing from standard error is mixed in.
  EXPECT_EQ(r.out.size(), 500005u);
  // The command writes 4,000,000 bytes there; what exceeds the limit is dropped without stopping
  // the child.
  EXPECT_EQ(r.err.size(), Process::kMaxErrorText);  // kept up to the limit
  const auto small = Process::run_read(Command("echo oops >&2"));
  EXPECT_EQ(small.err, "oops\n");
  EXPECT_EQ(small.out, "");
  EXPECT_TRUE(no_child_left());
}

TEST(RunRead, ReportsExitStatusSignalAndMissingCommand) {
  const auto three = Process::run_read(Command("echo out; exit 3"));
  EXPECT_TRUE(three.status.exited());
  EXPECT_EQ(three.status.code, 3);
  EXPECT_FALSE(three.status.succeeded());
  EXPECT_EQ(three.out, "out\n");
  EXPECT_EQ(three.status.describe(), "exited with status 3");

  const auto killed = Process::run_read(Command("echo before; kill -KILL $$; echo after"));
  EXPECT_TRUE(killed.status.signaled());
  EXPECT_EQ(killed.status.code, SIGKILL);
  EXPECT_EQ(killed.out, "before\n");
  // rfind with position 0 tests only how the text begins, so the description may go on after the
  // number.
  EXPECT_EQ(killed.status.describe().rfind("killed by signal 9", 0), 0u);

  const auto missing = Process::run_read(Command("vorn-no-such-command-here arg"));
  EXPECT_TRUE(missing.status.command_not_found()) << missing.status.describe();
  EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  const auto not_executable = Process::run_read(Command("/etc/passwd"));
  EXPECT_TRUE(not_executable.status.exited());
  // 126 is the shell's status for a file it found but could not execute, as opposed to 127 for a
  // command it did not find.
  EXPECT_EQ(not_executable.status.code, 126);
  EXPECT_TRUE(no_child_left());
}

TEST(RunRead, InheritsTheEnvironmentAndReadsNoInput) {
  setenv("VORN_PROCESS_TEST", "inherited", 1);
  EXPECT_EQ(Process::run_read(Command("echo \"[$VORN_PROCESS_TEST]\"")).out, "[inherited]\n");
  unsetenv("VORN_PROCESS_TEST");
  // Standard input is empty: cat ends at once.
  EXPECT_EQ(Process::run_read(Command("cat; echo eof")).out, "eof\n");
}

TEST(RunIsolated, EmptyEnvironmentAndEndedInput) {
  setenv("VORN_PROCESS_TEST", "inherited", 1);
  const auto r =
      Process::run_isolated(Command("echo \"[$VORN_PROCESS_TEST][$HOME]\"; cat; echo eof"));
  unsetenv("VORN_PROCESS_TEST");
  EXPECT_TRUE(r.status.succeeded());
  // Even HOME is empty, so nothing of the parent's environment gets through, and cat ends at once.
  EXPECT_EQ(r.out, "[][]\neof\n");
  // The shell still finds the usual programs.
  EXPECT_EQ(Process::run_isolated(Command("printf x | tr x y")).out, "y");
  const auto chatty =
      Process::run_isolated(Command("head -c 1000000 /dev/zero >&2; echo sat; exit 1"));
  EXPECT_EQ(chatty.out, "sat\n");
  EXPECT_EQ(chatty.status.code, 1);
  EXPECT_TRUE(no_child_left());
}

TEST(Channel, DroppedOrClosedUnreadChannelsAreWaitedFor) {
  {
    // The inner block destroys the channel unread, so the check after it depends on the destructor
    // waiting for the child.
    Process::Channel ch = Process::open_read(Command("echo never read"));
    EXPECT_TRUE(ch.started());
  }
  EXPECT_TRUE(no_child_left());
  // A child that writes forever ends with a broken pipe when the channel
  // closes.
  Process::Channel endless = Process::open_isolated(Command("yes"));
  const Process::Status st = endless.close();
  EXPECT_TRUE(broken_pipe(st)) << st.describe();
  EXPECT_TRUE(no_child_left());
  // Moving hands the child over without waiting twice.
  Process::Channel a = Process::open_read(Command("echo moved"));
  Process::Channel b = std::move(a);
  EXPECT_EQ(b.read_all(), "moved\n");
  EXPECT_TRUE(b.close().succeeded());
  EXPECT_TRUE(no_child_left());
}

TEST(Channel, ChildOfAnIgnoringParentStillGetsDefaultSigpipe) {
  const auto o = test_child::run([] {
    // An ignored signal stays ignored across fork and exec. Unless it is reset for the child, yes
    // would get a write error and exit with a status instead of dying by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Process::Channel ch = Process::open_read(Command("yes"));
    const Process::Status st = ch.close();
    return broken_pipe(st) ? 0 : 1;
  });
  EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
}

TEST(Channel, ChildrenStartWithNoSignalBlockedAndTheDefaultActions) {
  // A program that blocks or ignores the signals still starts children that
  // a plain kill ends.
  const auto o = test_child::run([] {
    // The signal mask survives exec just as ignored signals do, so two signals are blocked and two
    // ignored to cover both ways.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    int failures = 0;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      const auto r =
          Process::run_isolated(Command("kill -").number(sig).fixed(" $$; echo survived"), 30);
      // The shell sends the signal to itself; if it were still blocked or ignored, the shell would
      // go on and print "survived".
      if (!r.status.signaled() || r.status.code != sig || !r.out.empty()) ++failures;
    }
    return failures;
  });
  EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
}

TEST(RunRead, ACommandKilledUnderTheShellIsReportedAsKilled) {
  // The shell reports its command's death by signal 9 as status 137.
  const auto r = Process::run_read(Command("sh -c 'kill -KILL $$'; exit $?"));
  // The outer shell exits normally with 137, that is 128 + 9, and the status is turned back into a
  // kill by signal 9. 7 below stays an exit status.
  EXPECT_TRUE(r.status.signaled()) << r.status.describe();
  EXPECT_EQ(r.status.code, SIGKILL);
  EXPECT_EQ(r.status.describe().rfind("killed by signal 9", 0), 0u) << r.status.describe();
  const auto seven = Process::run_read(Command("exit 7"));
  EXPECT_EQ(seven.status.describe(), "exited with status 7");
}

TEST(RunIsolated, AChildThatOutlivesItsLimitIsStoppedWithItsGroup) {
  struct {
    const char* cmd;
  } cases[] = {
      {"sleep 60 & echo $!; wait"},          // a grandchild that keeps the pipes open
      {"echo $$; exec >&- 2>&-; sleep 60"},  // a child that closed its pipes
      {"echo $$; while :; do :; done"},      // a busy child
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    const auto start = std::chrono::steady_clock::now();
    const auto r = Process::run_isolated(Command(c.cmd), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.status.timed_out()) << r.status.describe();
    EXPECT_FALSE(r.status.succeeded());
    EXPECT_EQ(r.status.describe(), "did not end within 1 seconds and was stopped");
    // Far less than the 60 seconds of the sleeping commands, so it was the limit that ended them
    // and not their own end.
    EXPECT_LT(took, std::chrono::seconds(10));
    // In the first case this is the pid of the background sleep, in the others that of the shell
    // itself.
    const pid_t pid = static_cast<pid_t>(std::atoi(r.out.c_str()));
    // Output without a pid gives 0, and gone(0) would be true because /proc has no entry for it,
    // so the check below would prove nothing.
    ASSERT_GT(pid, 0) << r.out;
    EXPECT_TRUE(gone(pid)) << pid;
  }
  // Within its limit a child runs as usual.
  const auto quick = Process::run_isolated(Command("echo sat"), 30);
  EXPECT_TRUE(quick.status.succeeded());
  EXPECT_EQ(quick.out, "sat\n");
  EXPECT_TRUE(no_child_left());
}

TEST(Channel, AnInterruptedProgramEndsItsChildren) {
  ScratchDir dir;
  const std::string pid_file = dir / "pid";
  const auto o = test_child::run([&] {
    Process::end_children_on_signals();
    // exec lets sleep take over the shell's pid, so the number in the file is that of the sleeping
    // program.
    Process::Channel ch =
        Process::open_read(Command("echo $$ > ").quoted(pid_file).fixed("; exec sleep 60"));
    // The signal must not come before the shell has written its pid, or there would be nothing to
    // check afterwards.
    for (int i = 0; i < 500 && text_of(pid_file).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    raise(SIGTERM);
    return 0;
  });
  // The program still dies by SIGTERM after ending its children, so whoever started it sees an
  // interruption and not an exit status.
  EXPECT_EQ(o.signal, SIGTERM);
  const pid_t pid = static_cast<pid_t>(std::atoi(text_of(pid_file).c_str()));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(gone(pid)) << pid;
}

// The pid a child wrote to the file, waiting up to 5 seconds for it.
pid_t pid_in(const std::string& file) {
  for (int i = 0; i < 500 && text_of(file).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Gives 0 when the file is still empty or absent after the wait.
  return static_cast<pid_t>(std::atoi(text_of(file).c_str()));
}

TEST(Channel, AnInterruptedProgramKillsAChildThatIgnoresSIGTERM) {
  ScratchDir dir;
  const std::string pid_file = dir / "pid";
  const auto start = std::chrono::steady_clock::now();
  const auto o = test_child::run([&] {
    Process::end_children_on_signals();
    // A signal ignored through trap '' stays ignored across exec, so sleep does not react to
    // SIGTERM either.
    Process::Channel ch = Process::open_read(
        Command("trap '' TERM; echo $$ > ").quoted(pid_file).fixed("; exec sleep 60"));
    // Called only to wait: the trap stands before the echo, so once the pid is in the file SIGTERM
    // is already ignored.
    pid_in(pid_file);
    raise(SIGTERM);
    return 0;
  });
  EXPECT_EQ(o.signal, SIGTERM);
  const pid_t pid = static_cast<pid_t>(std::atoi(text_of(pid_file).c_str()));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(gone(pid)) << pid;
  // SIGKILL follows after the grace period, not at the end of the child.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Channel, AChildDiesWithAProgramKilledOutright) {
  ScratchDir dir;
  struct {
    const char* what;
    Command cmd;
  } cases[] = {
      {"a child that runs in the shell's place",
       Command("echo $$ > ").quoted(dir / "pid").fixed("; ").program_next().fixed("sleep 60")},
      {"a child that ignores every signal it can", Command("trap '' TERM INT HUP QUIT; echo $$ > ")
                                                       .quoted(dir / "pid")
                                                       .fixed("; ")
                                                       .program_next()
                                                       .fixed("sleep 60")},
  };
  // The second child passes its ignored signals on to sleep, so none of SIGTERM, SIGINT, SIGHUP
  // and SIGQUIT can be what ends it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file; a pid left from the case before would end the wait at once and be
    // checked in place of the new one.
    std::remove((dir / "pid").c_str());
    const auto o = test_child::run([&] {
      Process::Channel ch = Process::open_read(c.cmd);
      pid_in(dir / "pid");
      raise(SIGKILL);  // no handler runs
      return 0;
    });
    EXPECT_EQ(o.signal, SIGKILL);
    const pid_t pid = static_cast<pid_t>(std::atoi(text_of(dir / "pid").c_str()));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(gone(pid)) << pid;
  }
}

TEST(Command, TheProgramRunsInTheShellsPlace) {
  Command cmd("PATH=/usr/bin:/bin; ");
  cmd.program_next().fixed("echo ").quoted("a b");
  // Messages show the line as it was built.
  EXPECT_EQ(cmd.text(), "PATH=/usr/bin:/bin; echo 'a b'");
  // program_next marks the place where exec goes; without a mark, as in the next check, the line
  // is passed on unchanged.
  EXPECT_EQ(cmd.shell_text(), "PATH=/usr/bin:/bin; exec echo 'a b'");
  EXPECT_EQ(Command("x").shell_text(), "x");
  Command head;
  head.program_next().fixed("yices");
  // The mark moves along with the appended text: exec comes after "P=1; " and not at the start of
  // the line.
  EXPECT_EQ(Command("P=1; ").append(head).fixed(" f").shell_text(), "P=1; exec yices f");
  // The child is the program itself: it has the pid the shell had.
  const auto r = Process::run_read(Command("echo $$; ").program_next().fixed("sh -c 'echo $$'"));
  ASSERT_TRUE(r.status.succeeded()) << r.status.describe();
  const auto nl = r.out.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.out;
  // Both halves include their newline, so this also fails if there is more output than the two
  // equal lines.
  EXPECT_EQ(r.out.substr(0, nl + 1), r.out.substr(nl + 1)) << r.out;
}

TEST(Status, Descriptions) {
  // The meaning of the number depends on the kind: an errno value when the child was not started,
  // an exit status when it exited.
  EXPECT_EQ((Process::Status{Process::Status::Kind::NotStarted, ENOENT}).describe(),
            "could not be started (No such file or directory)");
  EXPECT_EQ((Process::Status{Process::Status::Kind::Exited, 0}).describe(), "exited with status 0");
  EXPECT_TRUE((Process::Status{Process::Status::Kind::NotStarted, EAGAIN}).not_started());
}

}  // namespace
