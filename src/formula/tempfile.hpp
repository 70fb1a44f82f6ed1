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

namespace detail {
// make() with the six digits of each try taken from next_digits.
std::string make_with(std::string_view prefix, std::string_view suffix,
                      const std::function<std::string()>& next_digits);
}  // namespace detail

}  // namespace TempFile
