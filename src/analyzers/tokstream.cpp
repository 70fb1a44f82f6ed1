/*
 * Splits a text into tokens on demand: peek scans one token and keeps it, and junk discards it so
 * that the next peek scans on from there.
 */
#include "analyzers/tokstream.hpp"

#include <algorithm>

namespace Tokstream {

namespace {
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
}  // namespace

stream::stream(std::vector<std::string> keywords, std::string text)
    : keywords_(std::move(keywords)), text_(std::move(text)) {}

bool stream::is_keyword(const std::string& s) const {
  return std::find(keywords_.begin(), keywords_.end(), s) != keywords_.end();
}

const token* stream::peek() {
  // Repeated calls return the same token without scanning; the pointer holds until junk drops it.
  if (next_) return &*next_;
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  if (pos_ == text_.size()) return nullptr;
  const size_t start = pos_;
  const char c = text_[pos_];
  if (is_letter(c)) {
    // Apostrophes may follow the first letter, so x' is one word.
    while (pos_ < text_.size() &&
           (is_letter(text_[pos_]) || is_digit(text_[pos_]) || text_[pos_] == '\''))
      ++pos_;
    std::string word = text_.substr(start, pos_ - start);
    const token::kind k = is_keyword(word) ? token::kind::Kwd : token::kind::Ident;
    next_ = token{k, std::move(word)};
  } else if (is_digit(c) || (c == '-' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]))) {
    ++pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    next_ = token{token::kind::Int, text_.substr(start, pos_ - start)};
  } else {
    std::string sym(1, c);
    if (!is_keyword(sym)) throw Syntax_error("Illegal character " + sym);
    ++pos_;
    next_ = token{token::kind::Kwd, std::move(sym)};
  }
  return &*next_;
}

void stream::junk() {
  // Peeking first lets junk skip a token not yet looked at; at the end it does nothing.
  if (peek() != nullptr) next_.reset();
}

}  // namespace Tokstream
