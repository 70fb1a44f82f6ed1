#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

// Child processes started through "/bin/sh" "-c".
//
// A command line is built from fixed words written in the code and from
// shell-quoted names (file names, directories):
//
//   Process::Command cmd("yices --timeout=");
//   cmd.number(3600).fixed(" ").quoted(query_file);
//   Process::Result r = Process::run_isolated(cmd);
//
// Every run reads the child's standard output to its end, drains its standard
// error (so that a chatty child never blocks on a full pipe) and waits for the
// child, so no zombie is left behind.
//
// Each child leads a process group of its own, so that everything it starts
// can be ended with it: when its time limit runs out, or when this program is
// interrupted (end_children_on_signals). A child is also killed when the
// thread that started it ends, so that none outlives a program killed
// outright (SIGKILL, which no handler sees): each run waits for its child on
// the thread that started it.
namespace Process {

// The POSIX single-quote form of a name: one shell word that stands for the
// name's bytes exactly, whatever they are (blanks, quotes, "$", backquotes,
// newlines...). A NUL byte cannot be passed to a program and raises
// Sys::Invalid_argument.
std::string shell_quote(std::string_view name);

// A command line for "/bin/sh" "-c".
class Command {
 public:
  // Starts the line with fixed text (a literal or a word chosen from a table
  // of literals; never text that comes from input or the environment).
  explicit Command(const char* fixed_text = "") : text_(fixed_text) {}
  // Appends fixed text as it stands.
  Command& fixed(const char* fixed_text) {
    text_ += fixed_text;
    return *this;
  }
  // Appends a name as one shell-quoted word.
  Command& quoted(std::string_view name) {
    text_ += shell_quote(name);
    return *this;
  }
  // Appends an integer in decimal.
  Command& number(long long n) {
    text_ += std::to_string(n);
    return *this;
  }
  // Appends another command line (for a head kept in a setting).
  Command& append(const Command& other) {
    if (other.exec_at_ != std::string::npos && exec_at_ == std::string::npos)
      exec_at_ = text_.size() + other.exec_at_;
    text_ += other.text_;
    return *this;
  }
  // Marks the place where the program to run begins: the shell runs it in
  // its own place (exec) instead of as a child of its own, so that the
  // child process is the program itself and dies with this one
  // (open_read, open_isolated). The rest of the line must then be one
  // simple command.
  Command& program_next() {
    exec_at_ = text_.size();
    return *this;
  }
  // The line as it reads in messages.
  const std::string& text() const { return text_; }
  // The line that the shell is given: text() with "exec " at the mark.
  std::string shell_text() const {
    if (exec_at_ == std::string::npos) return text_;
    std::string line = text_;
    line.insert(exec_at_, "exec ");
    return line;
  }

 private:
  std::string text_;
  std::size_t exec_at_ = std::string::npos;
};

// How a child ended.
struct Status {
  enum class Kind {
    NotStarted,  // "/bin/sh" could not be started; code is the error number
    Exited,      // code is the exit status
    Signaled,    // code is the signal that killed it
    TimedOut,    // outlived its time limit and was killed; code is the limit in seconds
  };
  Kind kind = Kind::NotStarted;
  int code = 0;

  bool not_started() const { return kind == Kind::NotStarted; }
  bool exited() const { return kind == Kind::Exited; }
  bool signaled() const { return kind == Kind::Signaled; }
  bool timed_out() const { return kind == Kind::TimedOut; }
  // Exited with status 0.
  bool succeeded() const { return kind == Kind::Exited && code == 0; }
  // The shell reported that it found no such command (exit status 127).
  bool command_not_found() const { return kind == Kind::Exited && code == 127; }
  // "exited with status 3", "killed by signal 9 (Killed)",
  // "could not be started (No such file or directory)",
  // "did not end within 5 seconds and was stopped".
  std::string describe() const;
};

// The output of a finished child.
struct Result {
  Status status;
  std::string out;  // standard output, complete
  std::string err;  // standard error, its first kMaxErrorText bytes
};

// How much of a child's standard error is kept; the rest is read and dropped.
inline constexpr std::size_t kMaxErrorText = 64 * 1024;

// A started child whose standard output is read through a pipe.
class Channel {
 public:
  Channel(Channel&& other) noexcept;
  Channel& operator=(Channel&& other) noexcept;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // Closes the pipes and waits for the child when close() was not called.
  ~Channel();

  bool started() const { return pid_ > 0; }
  // Reads the child's standard output to its end (draining its standard
  // error meanwhile) and returns what had not been read yet.
  std::string read_all();
  // What the child wrote on standard error so far (at most kMaxErrorText).
  const std::string& err() const { return err_; }
  // Closes the pipes, drains the standard error to its end and waits for the
  // child. Later calls return the same status.
  Status close();

 private:
  friend Channel open_read(const Command&);
  friend Channel open_isolated(const Command&, int);
  Channel() = default;
  void release() noexcept;
  // Milliseconds to wait for output before the time limit runs out; -1
  // without a limit.
  int poll_timeout() const;
  // Kills the child's process group at the end of its time limit.
  void stop_child() noexcept;

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string err_;
  Status status_;
  bool closed_ = false;
  int limit_seconds_ = 0;
  long long deadline_ms_ = -1;  // on the monotonic clock; -1 without a limit
  bool timed_out_ = false;
};

// Starts the command with its standard output as a pipe to read, standard
// input from /dev/null, standard error drained, and the environment of this
// process. A child that cannot be started gives a channel that reads nothing
// and closes with a NotStarted status.
Channel open_read(const Command& cmd);

// Starts the command with all three standard streams as pipes and an empty
// environment. Nothing is written to its standard input, which reads as
// ended at once. With a time limit (seconds, 0 for none) a child that has
// not ended when it runs out is killed with its whole process group, and
// closes with a TimedOut status.
Channel open_isolated(const Command& cmd, int limit_seconds = 0);

// open_read / open_isolated, read everything, close.
Result run_read(const Command& cmd);
Result run_isolated(const Command& cmd, int limit_seconds = 0);

// How long the children of an interrupted program have to end after
// SIGTERM before they are killed.
inline constexpr int kGraceMilliseconds = 1000;

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT end this program as they would
// by default, after three steps: no child is started any more, and a thread
// whose child ends waits for the end of the program instead of reporting on
// it (interrupted(), wait_for_the_end()); the running children's process
// groups get SIGTERM and, once they have all ended or kGraceMilliseconds
// have passed, SIGKILL; then the cleanup runs when one is given (it must be
// async-signal-safe). So an interrupted program leaves no child behind and
// reports nothing but its interruption. A signal that comes while one is
// handled changes nothing.
void end_children_on_signals(void (*cleanup)() noexcept = nullptr);

// Whether an interrupting signal is being handled, so that the program is
// about to end (end_children_on_signals).
bool interrupted() noexcept;

// For a thread that must not go on once the program is interrupted: blocks
// every signal in this thread and waits for the program to end.
[[noreturn]] void wait_for_the_end() noexcept;

}  // namespace Process
