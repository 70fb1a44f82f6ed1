#pragma once

#include <string>

#include "support/vorn_error.hpp"

// The lexer state that every input language shares, and the parser error.
namespace Global {

// Line number of the input being read (from 1).
extern int linenum;
// Text of the last token read ("INIT" before the first).
extern std::string last_token;

// A syntax or type error of an input file; carries the message
// ("Error at line %i:\n%s").
VORN_EXCEPTION(ParserError, "Global.ParserError");

void last(const std::string& text);
std::string get_last();

void reset_linenum();
void incr_linenum();
int get_linenum();

// Prints the line number and a newline on standard output, then flushes it.
void pln();

}  // namespace Global
