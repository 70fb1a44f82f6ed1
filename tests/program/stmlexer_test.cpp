// The lexer of program description files: tokens, tie-breaks, recorded
// texts, line counting and its failures.

#include "program/stmlexer.hpp"

#include "formula/global.hpp"
#include "program/stmparser.hpp"
#include "support/input_limits.hpp"
#include "support/reset_state.hpp"
#include "support/std_errors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using parser = stm_grammar::parser;

// The tokens of a text up to EOF, each as its name, an identifier with its
// text and line, a number with its value.
std::string token_text(const Stmlexer::token& t) {
  std::string s = parser::symbol_name(t.kind());
  if (t.kind() == parser::symbol_kind::S_IDENT) {
    const auto& i = t.value.as<Stmlexer::ident>();
    s += "(" + i.name + "@" + std::to_string(i.line) + ")";
  } else if (t.kind() == parser::symbol_kind::S_NUMBER) {
    s += "(" + std::to_string(t.value.as<int>()) + ")";
  }
  return s;
}

// Joins the tokens with single blanks, EOF included. A lexer exception passes through to the
// caller, which the failure tests rely on.
std::string lex_all(const std::string& text) {
  // The line counter and last token text are global, so without the reset line numbers would carry
  // on from the previous text. They are not reset afterwards, which lets callers check them once
  // this returns.
  vorn_test::reset_all_state();
  Stmlexer::lexbuf buf(text);
  std::string out;
  // The bound ends the loop even if the lexer never reaches EOF; the result then lacks the final
  // "EOF" and the comparison fails instead of the test hanging.
  for (int n = 0; n < 1000; ++n) {
    const Stmlexer::token t = Stmlexer::norm(buf);
    if (!out.empty()) out += " ";
    out += token_text(t);
    if (t.kind() == parser::symbol_kind::S_YYEOF) break;
  }
  return out;
}

struct LexCase {
  const char* text;
  const char* tokens;
};

}  // namespace

TEST(Stmlexer, TokensAndTieBreaks) {
  // Worked cases: "0x10" is the number 0 followed by the name x10, as digits end at the first
  // letter. "<-" could begin "<->" but has no ">", so it falls back to "<" and "-". In "-->" the
  // first "-" stands alone and the rest is the arrow. "a/b" is one name, so a division needs a
  // blank before the slash. Leading zeros do not count towards the size of a number.
  const std::vector<LexCase> cases = {
      {"", "EOF"},
      {"global ghost assume procedure begin end", "GLOBAL GHOST ASSUME PROCEDURE BEGIN END EOF"},
      {"skip assert await noncritical critical",
       "ST_SKIP ST_ASSERT ST_AWAIT ST_NONCRITICAL ST_CRITICAL EOF"},
      {"if then else endif while do endwhile choice _or_ endchoice",
       "ST_IF ST_THEN ST_ELSE ST_ENDIF ST_WHILE ST_DO ST_ENDWHILE ST_CHOICE ST_OR ST_ENDCHOICE "
       "EOF"},
      {"malloc error mkcell data next lockid lock unlock rd null upd epsilon",
       "MALLOC ERROR MKCELL DATA NEXT LOCKID LOCK UNLOCK MEMORY_READ NULL UPDATE EPSILON EOF"},
      {"EmptySet Union Intr SetDiff EmptySetTh SingleTh UnionTh IntrTh SetDiffTh",
       "EMPTYSET UNION INTR SETDIFF EMPTYSETTH SINGLETH UNIONTH INTRTH SETDIFFTH EOF"},
      {"EmptySetInt SingleInt UnionInt IntrInt SetDiffInt path2set addr2set getp append reach",
       "EMPTYSETINT SINGLEINT UNIONINT INTRINT SETDIFFINT PATH2SET ADDR2SET GETP APPEND REACH EOF"},
      {"in subseteq inTh subseteqTh inInt subseteqInt setIntMin setIntMax Th me",
       "IN SUBSETEQ INTH SUBSETEQTH ININT SUBSETEQINT SETINTMIN SETINTMAX THREAD ME EOF"},
      {"[ ] ( ) | $ = != := /\\ and \\/ or <-> ~ true false",
       "OPEN_BRACKET CLOSE_BRACKET OPEN_PAREN CLOSE_PAREN VERTICAL_BAR GHOST_DELIMITER EQUALS "
       "NOT_EQUALS ASSIGN LOGICAL_AND LOGICAL_AND LOGICAL_OR LOGICAL_OR LOGICAL_IFF LOGICAL_NOT "
       "LOGICAL_TRUE LOGICAL_FALSE EOF"},
      {"{ } . , : :: ; + - * / < > <= >= @ _ #",
       "OPEN_SET CLOSE_SET DOT COMMA COLON DOUBLECOLON SEMICOLON MATH_PLUS MATH_MINUS MATH_MULT "
       "MATH_DIV MATH_LESS MATH_GREATER MATH_LESS_EQ MATH_GREATER_EQ AT UNDERSCORE SHARP EOF"},
      // Keywords are reserved, longer identifiers and sort names are not.
      {"if ifx If endwhile2 int tid",
       "ST_IF IDENT(ifx@1) IDENT(If@1) IDENT(endwhile2@1) "
       "IDENT(int@1) IDENT(tid@1) EOF"},
      // "'", "/" and "@" continue an identifier; "_" and digits cannot start one.
      {"x' a/b c@d _x 12ab 0x10 007",
       "IDENT(x'@1) IDENT(a/b@1) IDENT(c@d@1) UNDERSCORE IDENT(x@1) NUMBER(12) IDENT(ab@1) "
       "NUMBER(0) IDENT(x10@1) NUMBER(7) EOF"},
      // "->" is always the pointer arrow; longest match among operators.
      {"a->next <- -->", "IDENT(a@1) POINTER NEXT MATH_LESS MATH_MINUS MATH_MINUS POINTER EOF"},
      {"x /\\ y", "IDENT(x@1) LOGICAL_AND IDENT(y@1) EOF"},
      {"x and y", "IDENT(x@1) LOGICAL_AND IDENT(y@1) EOF"},
      // Identifiers carry their own line.
      {"a\n\n b\tc\n", "IDENT(a@1) IDENT(b@3) IDENT(c@3) EOF"},
      {"1073741823", "NUMBER(1073741823) EOF"},
      {"0000000000001073741823", "NUMBER(1073741823) EOF"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lex_all(c.text), c.tokens) << c.text;
}

TEST(Stmlexer, BackslashAfterIdentifierIsABadToken) {
  // "x/" is an identifier, so the backslash stands alone.
  CaptureStdout();
  // With a blank after x the same characters give LOGICAL_AND; here the name has already taken the
  // slash. Output is captured first because the lexer prints the bad token before it throws.
  EXPECT_THROW(lex_all("x/\\y"), Stmlexer::LexerError);
  EXPECT_EQ(GetCapturedStdout(), "Bad token: \\\n");
  EXPECT_EQ(Global::get_last(), "\\");
}

TEST(Stmlexer, RecordsTheLastTokenText) {
  vorn_test::reset_all_state();
  // The value after a reset, before any token has been read.
  EXPECT_EQ(Global::get_last(), "INIT");
  Stmlexer::lexbuf buf("firstlocked  x\n");
  Stmlexer::norm(buf);
  EXPECT_EQ(Global::get_last(), "fistlocked");
  Stmlexer::norm(buf);
  EXPECT_EQ(Global::get_last(), "x");
  EXPECT_EQ(Stmlexer::norm(buf).kind(), parser::symbol_kind::S_YYEOF);
  EXPECT_EQ(Global::get_last(), "EOF");
  // The newline after x is counted while the lexer looks for the next token, so the counter moves
  // from 1 to 2 on the way to EOF. The repeated calls below must not move it again.
  EXPECT_EQ(Global::get_linenum(), 2);
  // Every later call gives EOF again.
  EXPECT_EQ(Stmlexer::norm(buf).kind(), parser::symbol_kind::S_YYEOF);
  EXPECT_EQ(Stmlexer::norm(buf).kind(), parser::symbol_kind::S_YYEOF);
  EXPECT_EQ(Global::get_linenum(), 2);
}

TEST(Stmlexer, BlanksOnlyAdvanceTheLineCounter) {
  EXPECT_EQ(lex_all(" \t\n\n \n"), "EOF");
  // Three newlines, counted from a start of 1.
  EXPECT_EQ(Global::get_linenum(), 4);
  EXPECT_EQ(Global::get_last(), "EOF");
}

// A byte that starts no token is printed after "Bad token: " as itself
// when printable and escaped otherwise; the error names the file and line.
TEST(Stmlexer, BadBytesArePrintedAndRaised) {
  struct bad_case {
    // A std::string and not a char pointer, so that the zero byte survives: std::string(1, '\0')
    // has length one, whereas the literal "\0" would convert to an empty string.
    std::string byte;
    const char* shown;
  };
  const std::vector<bad_case> bad = {
      {"\r", "\\r"},     {"\f", "\\f"},     {"\v", "\\v"},     {"\"", "\""},
      {"%", "%"},        {"&", "&"},        {"?", "?"},        {"^", "^"},
      {"`", "`"},        {"!", "!"},        {"\\", "\\"},      {"'", "'"},
      {"\x7f", "\\x7f"}, {"\x80", "\\x80"}, {"\xff", "\\xff"}, {std::string(1, '\0'), "\\x00"},
      {"\x01", "\\x01"}, {"\x1b", "\\x1b"}};
  for (const bad_case& b : bad) {
    vorn_test::reset_all_state();
    Stmlexer::lexbuf buf("skip\n\nskip " + b.byte + " skip", "p.prg");
    CaptureStdout();
    try {
      // The body is empty because the condition does the reading; the loop ends normally only if
      // the byte was accepted, which the next line reports as a failure.
      while (Stmlexer::norm(buf).kind() != parser::symbol_kind::S_YYEOF) {
      }
      ADD_FAILURE() << int(b.byte[0]);
    } catch (const Stmlexer::LexerError& e) {
      EXPECT_EQ(e.arg(),
                std::string("p.prg: line 3: the character ") + b.shown + " starts no token");
    }
    // Placed after the catch so that the capture is closed on both paths, before the next round
    // opens another.
    EXPECT_EQ(GetCapturedStdout(), std::string("Bad token: ") + b.shown + "\n") << int(b.byte[0]);
    // The recorded text is the raw byte; only the printed and raised messages use the escaped
    // form.
    EXPECT_EQ(Global::get_last(), b.byte);
  }
}

TEST(Stmlexer, WindowsLineEndsStopAtTheFirstCarriageReturn) {
  CaptureStdout();
  // A carriage return is not a blank to this lexer. It fails before the newline is reached, so the
  // line counter is still 1.
  EXPECT_THROW(lex_all("global\r\nprocedure"), Stmlexer::LexerError);
  EXPECT_EQ(GetCapturedStdout(), "Bad token: \\r\n");
  EXPECT_EQ(Global::get_linenum(), 1);
}

// Names up to the limit are read; a longer one is refused at once, also
// when it is megabytes long.
TEST(Stmlexer, NamesLongerThanTheLimitAreRefused) {
  // The limit is inclusive: a name of exactly this length is still one identifier.
  const std::string longest(InputLimits::max_name_length, 'a');
  EXPECT_EQ(lex_all(longest), "IDENT(" + longest + "@1) EOF");
  // One character over the limit, and 10 * 2^20 = 10485760 characters.
  for (std::size_t n : {std::size_t(InputLimits::max_name_length) + 1, std::size_t(10) << 20}) {
    vorn_test::reset_all_state();
    Stmlexer::lexbuf buf("skip\nx" + std::string(n - 1, 'b') + " := 1", "long.prg");
    EXPECT_EQ(Stmlexer::norm(buf).kind(), parser::symbol_kind::S_ST_SKIP);
    try {
      Stmlexer::norm(buf);
      ADD_FAILURE() << n;
    } catch (const Sys::Failure& e) {
      // The 1024 is written out, so changing max_name_length means changing this text as well.
      EXPECT_EQ(e.arg(), "long.prg: line 2: a name of " + std::to_string(n) +
                             " characters is longer than the limit of 1024");
    }
  }
}

TEST(Stmlexer, ANumberTooLargeIsAParseError) {
  // The first is one above the largest accepted value, 1073741823 = 2^30 - 1. The second does not
  // fit in 64 bits, and the third is 2^32, which would wrap to 0 in 32 bits and pass a check made
  // after the conversion.
  for (const char* digits : {"1073741824", "99999999999999999999999999", "4294967296"}) {
    try {
      lex_all(std::string("x\n:= ") + digits);
      ADD_FAILURE() << digits;
    } catch (const Global::ParserError& e) {
      EXPECT_EQ(e.arg(), std::string("Error at line 2:\nThe number ") + digits +
                             " is too large: integers range up to 1073741823.");
      EXPECT_EQ(Global::get_last(), digits);
    }
  }
}
