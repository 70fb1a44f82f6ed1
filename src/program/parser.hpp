#pragma once

// Loading of a program description file: the whole text is read, every "//"
// comment is deleted (up to the end of its line, so line numbers stay those
// of the file), and a parser entry is applied to a lexer buffer over the
// rest.

#include "support/vorn_error.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace Parser {

// A file that cannot be opened; carries its name.
VORN_EXCEPTION(File_not_found, "Parser.File_not_found");

// The text with every "//" comment deleted.
std::string remove_comments_from_str(std::string_view text);
// The text of the channel, from its position to its end (whatever its
// size), with its comments deleted. A read error raises Sys::Error.
std::string remove_comments(std::FILE* in);

// The entry applied to a lexer buffer (of type Lexbuf, made from a text)
// over the channel's text without comments. The channel is not closed. For
// a program description file:
//   Parser::parse<Stmlexer::lexbuf>(in, Stmparser::program)
template <class Lexbuf, class Entry>
auto parse(std::FILE* in, Entry&& entry) {
  Lexbuf buf(remove_comments(in));
  return std::forward<Entry>(entry)(buf);
}
// The same, with the name of the file the channel reads, which the errors
// of the lexer and the limits of the reader name.
template <class Lexbuf, class Entry>
auto parse(std::FILE* in, const std::string& name, Entry&& entry) {
  Lexbuf buf(remove_comments(in), name);
  return std::forward<Entry>(entry)(buf);
}

// Opens the file; when it cannot be opened, prints the box "File not found"
// and raises File_not_found. Otherwise as parse; the file is closed on every
// way out.
std::FILE* open_file(const std::string& name);
template <class Lexbuf, class Entry>
auto open_and_parse(const std::string& name, Entry&& entry) {
  struct closer {
    std::FILE* f;
    ~closer() { std::fclose(f); }
  } file{open_file(name)};
  return parse<Lexbuf>(file.f, name, std::forward<Entry>(entry));
}

}  // namespace Parser
