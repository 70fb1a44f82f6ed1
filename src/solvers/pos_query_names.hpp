#pragma once

// Names shared by the position query writers: the texts of thread
// identifiers and variables, and the threads and propositions a position
// query declares.

#include "theories/pos_expression.hpp"

#include <string>
#include <vector>

namespace PosQueryNames {

// The owning procedure and "_" when there is one (also an empty one), the
// name, the thread parameter's text, and "_prime" when primed.
std::string variable_text(const PosExpression::variable& v);
// "NoThid", the variable's text, or the variable's text and "_lockid".
std::string tid_text(const PosExpression::tid& t);

// The thread texts to declare, each once, in vocabulary order. A program
// counter atom without a thread reads the counter of "NoThid", so that
// constant is declared whenever such an atom occurs.
std::vector<std::string> thread_texts(const PosExpression::expression& e);
// The proposition names, each once, in list order; a name already taken by
// a thread is not declared again.
std::vector<std::string> pred_texts(const PosExpression::expression& e,
                                    const std::vector<std::string>& threads);

}  // namespace PosQueryNames
