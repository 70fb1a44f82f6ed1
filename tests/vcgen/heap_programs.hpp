#pragma once

// Programs whose threads take the locks of shared cells, and the formulas
// of who holds a cell's lock, for the verification-layer tests and
// benchmarks.

#include "formula/expression.hpp"
#include "vcgen/general_builders.hpp"

#include <vector>

namespace heap_programs {

namespace E = Expression;

// Threads take the lock of the cell at c once it is free, update the
// cell's data and release the lock. Positions: 1 while, 2 take the lock,
// 3 update, 4 release.
inline constexpr const char* locked_cell = R"(
global
  addr c
  elem e
procedure main
begin
  while true do
    { await c->lockid = #; c->lockid := me; }
    c->data := e;
    c->lockid := #;
  endwhile
end)";

// The same with the cell at c, then the cell at d. Positions: 1 while,
// 2 take c, 3 update c, 4 release c, 5 take d, 6 update d, 7 release d.
inline constexpr const char* two_cells = R"(
global
  addr c
  addr d
  elem e
procedure main
begin
  while true do
    { await c->lockid = #; c->lockid := me; }
    c->data := e;
    c->lockid := #;
    { await d->lockid = #; d->lockid := me; }
    d->data := e;
    d->lockid := #;
  endwhile
end)";

// Hand over hand along the list from head: the lock of the next cell is
// taken before that of the current one is let go. Positions: 1 while,
// 2 prev := head, 3 take prev, 4 curr := prev->next, 5 inner while,
// 6 take curr, 7 release prev, 8 prev := curr, 9 curr := curr->next,
// 10 release prev.
inline constexpr const char* coupling = R"(
global
  addr head
procedure main
  addr prev
  addr curr
begin
  while true do
    prev := head;
    { await prev->lockid = #; prev->lockid := me; }
    curr := prev->next;
    while curr != null do
      { await curr->lockid = #; curr->lockid := me; }
      prev->lockid := #;
      prev := curr;
      curr := curr->next;
    endwhile
    prev->lockid := #;
  endwhile
end)";

// The holder of the lock of the cell at a, in the heap.
inline E::tid holder(const E::addr& a) {
  return E::tid{E::CellLockId{E::cell{E::CellAt{general_builders::me("heap"), a}}}};
}

// Thread t at one of the positions.
inline E::formula at_any(const std::vector<int>& ps, const E::tid& t) {
  std::vector<E::formula> fs;
  for (int p : ps) fs.push_back(E::pc_form(p, t, false));
  return E::disj_list(fs);
}

// While t is at one of the positions, t holds the lock of the cell at a.
inline E::formula held(const std::vector<int>& ps, const E::addr& a, const E::tid& t) {
  return E::formula{E::Implies{at_any(ps, t), E::eq_tid(holder(a), t)}};
}

}  // namespace heap_programs
