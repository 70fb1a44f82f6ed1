#pragma once

// DIMACS CNF queries of position formulas for minisat. Every atom of the
// formula (program counter atoms, thread equalities, propositions) becomes a
// propositional variable; clauses that every thread stands at exactly one
// position from 1 to prog_lines, now and next, are added to the formula.
// A counter atom without a thread is an atom of its own.
// Thread equalities are free variables here: the query does not relate them
// to the program counters.

#include "theories/pos_expression.hpp"

#include <map>
#include <string>

namespace MiniPosQuery {

// The variable numbers of one query: the next free number and the atoms
// numbered so far.
struct numbering {
  int counter = 1;
  std::map<PosExpression::expression, int> table;
};

// The DIMACS literal of a literal (an atom or the negation of one): the
// atom's number, negative for a negated atom. An equality or disequality of
// two threads has the number of its other orientation once that is
// numbered. The constants true and false are no atoms and give 0.
int lookup(const PosExpression::expression& literal, numbering& n);

// The whole query. Also prints its comment header and the number of
// clauses on standard output.
std::string pos_expression_to_str(const PosExpression::expression& e, int prog_lines);

}  // namespace MiniPosQuery
