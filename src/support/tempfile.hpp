#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace TempFile {

// The directory of temporary files: TMPDIR when it is set and not empty,
// else "/tmp".
std::string temp_dir();

// Creates a new empty file named DIR/PREFIXhhhhhhSUFFIX (DIR from temp_dir(),
// hhhhhh six random hexadecimal digits), exclusively and with mode 0600, and
// returns its name; the file is left in place for the caller. A name that
// already exists is never reused: up to 1000 names are tried. Raises
// Sys::Error when no file can be made.
std::string make(std::string_view prefix, std::string_view suffix);

// The run's private directory: made on first use under temp_dir() with mode
// 0700 (so no other user can add, swap or link a file in it), and removed
// with everything in it when the program ends, unless keep_run_dir was
// asked for. It is made under temp_dir() with its links resolved, and only
// when no other user could rename it away and put a folder of their own in
// its place: every folder on that path must belong to root or to this user,
// and one that others may write to must have the sticky bit. Otherwise
// Sys::Error names the folder ("unsafe folder for temporary files ...").
// Once the program is interrupted (Process::interrupted) the thread waits
// for its end instead.
std::string run_dir();

// Creates a new file RUN_DIR/PREFIXhhhhhhSUFFIX as make() does, but in
// run_dir(), and writes the text through the descriptor of that exclusive
// open (the file is never opened again by name). Returns the name. Once the
// program is interrupted the thread waits for its end instead.
std::string write_new(std::string_view prefix, std::string_view suffix, std::string_view text);

// Keeps the run's directory when the program ends, and reports its path on
// standard error then, so that the files stay available for inspection.
void keep_run_dir(bool keep);

// Removes the run's directory now (or reports it when it is kept); the next
// run_dir() makes a new one. Called when the program ends.
void end_run();

// For a program that a signal ends, so async-signal-safe: removes the run's
// directory and the files in it, unless it is kept, once the files being
// made are written (waiting at most two seconds for them).
void remove_run_dir_on_signal() noexcept;

// Writes a whole file so that a reader never meets half of it: the text goes
// to a new temporary file beside it, which then replaces it in one rename.
// The file gets the mode of a new file (0666 less the umask). Raises
// Sys::Error, leaving the old file as it was, when that cannot be done.
void replace_file(const std::string& name, std::string_view text);

namespace detail {
// make() with the six digits of each try taken from next_digits.
std::string make_with(std::string_view prefix, std::string_view suffix,
                      const std::function<std::string()>& next_digits);
}  // namespace detail

}  // namespace TempFile
