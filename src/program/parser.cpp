// Reading a program description file and deleting its comments.

#include "program/parser.hpp"

#include "formula/interface.hpp"
#include "support/reader_kit.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

#include <cerrno>

namespace Parser {

std::string remove_comments_from_str(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The search knows nothing of string literals, so a "//" inside quotes starts a comment too.
    const std::size_t c = text.find("//", i);
    if (c == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, c - i));
    const std::size_t nl = text.find('\n', c);
    // Resumes at the newline itself, not after it, so the next round copies it: "a//b\nc" becomes
    // "a\nc". A comment on an unterminated last line ends the loop.
    i = nl == std::string_view::npos ? text.size() : nl;
  }
  return out;
}

std::string remove_comments(std::FILE* in) {
  return remove_comments_from_str(ReaderKit::read_whole_file(in, "read"));
}

std::FILE* open_file(const std::string& name) {
  // Binary mode passes the bytes on untranslated, so a "\r" outside comments stays in the text.
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    Interface::msg("File not found", strprintf("File \"%s\" could not be found", name.c_str()));
    throw File_not_found(name);
  }
  return f;
}

}  // namespace Parser
