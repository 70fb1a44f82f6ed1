#pragma once

#include <string>

// Where the running program lives.
namespace Config {

// The directory of the running program, found once and then kept: the
// directory part of the environment variable "_" when it names the running
// program (the same file as /proc/self/exe), otherwise the directory of
// /proc/self/exe itself. Never fails.
std::string get_exec_path();

// The POSIX directory part of a path: the text before the last "/", trailing
// slashes ignored; "." when there is no "/"; "/" for a name under the root.
std::string dir_part(const std::string& path);

}  // namespace Config
