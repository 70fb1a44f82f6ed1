#pragma once

#include <string>

#include "support/vorn_error.hpp"

// The lexer state that every input language shares, and the parser error.
namespace Global {

// The lexer state, one record for the process.
struct State {
  // Line number of the input being read (from 1).
  int linenum = 1;
  // Text of the last token read ("INIT" before the first).
  std::string last_token = "INIT";

  void reset() { *this = State{}; }
};
State& state();

// The record's cells under their own names, for the lexers that read them
// directly.
extern int& linenum;
extern std::string& last_token;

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
