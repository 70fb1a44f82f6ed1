#pragma once

#include <string>

// Where the running program lives.
namespace Config {

// The directory of the running program, found once and then kept: that of
// its real file (/proc/self/exe, links resolved), so that a program started
// through a link in another folder finds the programs installed beside it;
// spelled as the directory part of the environment variable "_" when that
// names the program in that same directory. Only when the system does not
// tell, the directory part of "_", else ".". Never fails.
std::string get_exec_path();

// The POSIX directory part of a path: the text before the last "/", trailing
// slashes ignored; "." when there is no "/"; "/" for a name under the root.
std::string dir_part(const std::string& path);

}  // namespace Config
