#pragma once

#include <string>

#include "support/process.hpp"

// Whole-file reading and writing, the output of a started process, and the
// message boxes on standard error.
namespace Interface {

// The whole content of a file, read to its end (also for pipes and files
// whose size is not known in advance). Raises Sys::Error when the file cannot
// be opened or read.
std::string readFile(const std::string& name);

// Writes text to a file, created with mode 0666 (before the umask) or
// truncated. Raises Sys::Error when the file cannot be opened or written.
void writeFile(const std::string& name, const std::string& text);

// Every line of the child's standard output, each followed by "\n", up to its
// end; then the child is closed and waited for. Its exit status is ignored.
std::string readChannel(Process::Channel& channel);
std::string readChannel(Process::Channel&& channel);

// Prints "\n**** TITLE ****\n\nTEXT\n\n" on standard error.
void msg(const std::string& title, const std::string& text);

// Prints "**** FIRST: SECOND ****\n" on standard error.
void smsg(const std::string& first, const std::string& second);

}  // namespace Interface
