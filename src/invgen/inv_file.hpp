#pragma once

// The invariants file that ostrel writes for wendle. It replaces only what
// is plainly a file of the user's to replace: a regular file that may be
// written, whose mode it keeps, or no file at all (the new one gets the mode
// of any new file, 0666 less the umask). A symbolic link, a FIFO, a device,
// a directory or a read-only file is refused and left as it is.

#include <string>
#include <string_view>

namespace InvFile {

// Raises Sys::Error naming the file when name cannot be replaced: it is
// there and not a regular file that may be written.
void check_replaceable(const std::string& name);

// Writes the whole text to a new file beside name and renames it over name,
// so that a reader never meets half of it; after check_replaceable. Raises
// Sys::Error naming the file, leaving what stood there as it was, when that
// cannot be done.
void write(const std::string& name, std::string_view text);

}  // namespace InvFile
