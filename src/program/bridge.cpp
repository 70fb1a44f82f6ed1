// Guarded effects of statements and the equations of single assignments.

#include "program/bridge.hpp"

#include <functional>
#include <iterator>

namespace Bridge {

namespace E = Expression;
namespace S = Statement;

namespace {

// The executing thread's identifier assigned to itself: every effect states
// that it does not change.
assignment implicit_assignment() {
  const S::stm_term me{S::TidT{S::me}};
  return {me, S::stm_expr{S::Term{me}}};
}

// The assignment list starts with the implicit self-assignment and later assignments are inserted
// before it, so it stays the oldest entry and the list is not empty even for a skip.
branch new_branch(std::vector<E::formula> conds, int pos, int next_pos, bool live = true) {
  return branch{std::move(conds), {implicit_assignment()}, pos, next_pos, live};
}

E::formula cond_of(const S::stm_boolean& c) {
  return S::boolean_to_expr_formula(c);
}
E::formula neg_cond_of(const S::stm_boolean& c) {
  return S::boolean_to_expr_formula(S::stm_boolean{S::Not{c}});
}

// The branches with f put in front of the conditions of every live one.
std::vector<branch> guard_live(std::vector<branch> bs, const E::formula& f) {
  // A branch blocked at an earlier await keeps its conditions, because the guard belongs to code
  // that its thread does not reach in this step.
  for (branch& b : bs) {
    if (b.live) b.conds.insert(b.conds.begin(), f);
  }
  return bs;
}

// Built on the first call and returned by reference, so the value, the facts and the memory
// updates of an allocation all name the same variable.
const E::addr& fresh_addr() {
  static const E::addr a{E::VarAddr{E::build_var(E::fresh_addr_name, E::sort::Addr, false,
                                                 std::nullopt, std::nullopt, E::kind::Normal)}};
  return a;
}

// Turns a working branch into a guarded effect. A branch that stays at its position gets the
// effect True and its collected assignments are not turned into equations; the blocked half of an
// await is such a branch. Otherwise the presence of th selects the array form of the equations.
cond_effect to_cond_effect(const branch& b, bool mem, const std::optional<E::tid>& th) {
  // With an empty context an allocation states no inequalities or non-memberships for freshaddr;
  // what remains are the three facts about freshcell, the heap at freshaddr and freshmem.
  const fresh_context none;
  E::formula effect =
      b.pos == b.next_pos
          ? E::formula{E::True{}}
          : E::conj_list(step_equations(th.has_value(), none, mem, b.assigns, th).second);
  return cond_effect{E::conj_list(b.conds), std::move(effect), b.pos, b.next_pos};
}

// The equation that the heap after the step is m.
E::assignment heap_is(bool as_array, const std::optional<E::tid>& th, const E::mem& m) {
  const E::term target{E::MemT{E::heap}};
  const E::expr value{E::Term{E::term{E::MemT{m}}}};
  return as_array ? E::construct_term_eq_as_array(target, th, value)
                  : E::construct_term_eq(target, th, value);
}

// The cell at a in m, and its three fields.
E::cell cell_in(const E::mem& m, const E::addr& a) {
  return E::cell{E::CellAt{m, a}};
}
E::elem data_in(const E::mem& m, const E::addr& a) {
  return E::elem{E::CellData{cell_in(m, a)}};
}
E::addr next_in(const E::mem& m, const E::addr& a) {
  return E::addr{E::Next{cell_in(m, a)}};
}
E::tid lockid_in(const E::mem& m, const E::addr& a) {
  return E::tid{E::CellLockId{cell_in(m, a)}};
}

// The address a of a target that is a field of the cell stored at a in some
// memory, when the target is that field (a cell field read through CellAt).
template <class Field, class Wrapper, class Inner>
const E::addr* field_address(const E::term& x, Inner Wrapper::*member) {
  // Peels three layers and gives up with null at the first that does not match: the kind of term,
  // the field, and the CellAt under it. For a target that reads the data of the cell at x in heap,
  // the result is x; which memory is read is not checked. The pointer leads into the term passed
  // in, so it must not outlive that term.
  const auto* w = std::get_if<Wrapper>(&x.v);
  if (!w) return nullptr;
  const auto* f = std::get_if<Field>(&((*w).*member)->v);
  if (!f) return nullptr;
  const auto* at = std::get_if<E::CellAt>(&f->c->v);
  return at ? &*at->a : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Guarded effects

std::vector<cond_effect> gen_st_cond_effect_for_th(bool mem, const S::statement& s,
                                                   const std::optional<E::tid>& th) {
  std::vector<cond_effect> out;
  for (const branch& b : gen_st_cond_effect_aux(s)) out.push_back(to_cond_effect(b, mem, th));
  return out;
}

std::vector<cond_effect> gen_st_cond_effect(bool mem, const S::statement& s) {
  return gen_st_cond_effect_for_th(mem, s, std::nullopt);
}

// Without a thread identifier this gives the plain equations, not arrays, since the form is chosen
// from th alone.
std::vector<cond_effect> gen_st_cond_effect_as_array(bool mem, const S::statement& s,
                                                     const std::optional<E::tid>& th) {
  return gen_st_cond_effect_for_th(mem, s, th);
}

// Expands a statement by its kind into branches, then lets add_gc run the statement's ghost code
// on them, so that ghost code acts in the same step. Inner statements of an atomic block go to
// gen_atomic_st_cond_effect instead, which does not use their own positions.
std::vector<branch> gen_st_cond_effect_aux(const S::statement& s) {
  const int p = S::get_forced_st_pos(s);
  const int n = S::get_forced_st_next_pos(s);
  const int e = S::get_forced_st_else_pos(s);
  return std::visit(
      overloaded{
          [&](const S::StSkip& x) { return add_gc({new_branch({}, p, n)}, x.ghost); },
          [&](const S::StNonCritical& x) { return add_gc({new_branch({}, p, n)}, x.ghost); },
          [&](const S::StCritical& x) { return add_gc({new_branch({}, p, n)}, x.ghost); },
          [&](const S::StAssert& x) {
            // There is no branch for a failing condition: the step exists only where the assertion
            // holds.
            return add_gc({new_branch({cond_of(*x.cond)}, p, n)}, x.ghost);
          },
          [&](const S::StAwait& x) {
            // The second branch stays at p and is not live, so the ghost code extends only the
            // branch that passes the await.
            return add_gc({new_branch({cond_of(*x.cond)}, p, n),
                           new_branch({neg_cond_of(*x.cond)}, p, p, false)},
                          x.ghost);
          },
          [&](const S::StIf& x) {
            // Both branches are live, so the ghost code runs whichever way the condition goes.
            return add_gc(
                {new_branch({cond_of(*x.cond)}, p, n), new_branch({neg_cond_of(*x.cond)}, p, e)},
                x.ghost);
          },
          [&](const S::StWhile& x) {
            return add_gc(
                {new_branch({cond_of(*x.cond)}, p, n), new_branch({neg_cond_of(*x.cond)}, p, e)},
                x.ghost);
          },
          [&](const S::StChoice& x) {
            std::vector<branch> bs;
            // One unconditional branch for each target, in their order. An empty target list gives
            // no branches at all, whereas absent info falls back to the single step to n.
            if (x.info) {
              for (int t : (*x.info)->choice_targets) bs.push_back(new_branch({}, p, t));
            } else {
              bs.push_back(new_branch({}, p, n));
            }
            return add_gc(bs, x.ghost);
          },
          [&](const S::StAssign& x) {
            branch b = new_branch({}, p, n);
            // Inserted at the front because the list runs from the most recent to the oldest;
            // step_equations relies on that order to decide which value wins.
            b.assigns.insert(b.assigns.begin(), assignment{*x.target, *x.value});
            return add_gc({std::move(b)}, x.ghost);
          },
          [](const S::StUnit&) -> std::vector<branch> {
            throw Not_implemented("StUnit case in function gen_st_cond_effect");
          },
          [&](const S::StAtomic& x) {
            // The body runs on a single branch from p to n, so the whole block is one step; the
            // ghost code follows it and its assignments count as more recent.
            return add_gc(
                gen_atomic_st_cond_effect({new_branch({}, p, n)}, S::statement{S::StSeq{x.body}}),
                x.ghost);
          },
          [](const S::StSeq& x) {
            // A sequence outside an atomic block is not one step: each statement contributes its
            // own branches with its own positions, and they are merely listed one after another.
            std::vector<branch> bs;
            for (const auto& st : x.sts) {
              std::vector<branch> more = gen_st_cond_effect_aux(*st);
              bs.insert(bs.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
            }
            return bs;
          },
      },
      s.v);
}

std::vector<branch> add_gc(const std::vector<branch>& bs, const S::ghost_code& g) {
  if (!g) return bs;
  return gen_atomic_st_cond_effect(bs, **g);
}

// Runs s on branches that already exist, changing their conditions and assignments but keeping
// their positions, except where an await blocks. Statement kinds without a case of their own leave
// the branches as they are.
std::vector<branch> gen_atomic_st_cond_effect(const std::vector<branch>& bs,
                                              const S::statement& s) {
  return std::visit(overloaded{
                        [&](const S::StSeq& x) {
                          std::vector<branch> cur = bs;
                          // Each statement works on the branches left by the one before, so they
                          // multiply: two ifs in a row turn one live branch into four.
                          for (const auto& st : x.sts) cur = gen_atomic_st_cond_effect(cur, *st);
                          return cur;
                        },
                        [&](const S::StAssign& x) {
                          // Earlier assignments are not substituted into the new value. After x :=
                          // 1; y := x the list holds y := x and then x := 1, and y receives the
                          // value x had before the step.
                          std::vector<branch> out = bs;
                          for (branch& b : out) {
                            if (b.live)
                              b.assigns.insert(b.assigns.begin(), assignment{*x.target, *x.value});
                          }
                          return out;
                        },
                        [&](const S::StIf& x) {
                          // The guard is added before the inner part runs, so conditions of nested
                          // statements end up in front of it. A branch that is no longer live
                          // passes through both sides unguarded and therefore appears in both
                          // results.
                          std::vector<branch> out = gen_atomic_st_cond_effect(
                              guard_live(bs, cond_of(*x.cond)), *x.then_part);
                          // A missing else part acts as an empty sequence, which returns its
                          // branches unchanged; the case where the condition fails is thus still
                          // kept, with the negated guard.
                          const S::statement no_else{S::StSeq{}};
                          std::vector<branch> els =
                              gen_atomic_st_cond_effect(guard_live(bs, neg_cond_of(*x.cond)),
                                                        x.else_part ? **x.else_part : no_else);
                          out.insert(out.end(), std::make_move_iterator(els.begin()),
                                     std::make_move_iterator(els.end()));
                          return out;
                        },
                        [&](const S::StAwait& x) {
                          // Each live branch gives its continuation followed by its blocked
                          // copy; the branches come out in the reverse of their order.
                          const E::formula c = cond_of(*x.cond);
                          const E::formula nc = neg_cond_of(*x.cond);
                          std::vector<branch> acc;
                          // For live branches A and B the result is B continued, B blocked, A
                          // continued, A blocked.
                          for (auto it = bs.rbegin(); it != bs.rend(); ++it) {
                            const branch& b = *it;
                            if (!b.live) {
                              acc.push_back(b);
                              continue;
                            }
                            branch cont = b;
                            cont.conds.insert(cont.conds.begin(), c);
                            branch blocked = b;
                            blocked.conds.insert(blocked.conds.begin(), nc);
                            // Equal positions make to_cond_effect give True, so assignments
                            // collected before the await have no effect in the blocked copy.
                            blocked.next_pos = blocked.pos;
                            blocked.live = false;
                            acc.push_back(std::move(cont));
                            acc.push_back(std::move(blocked));
                          }
                          return acc;
                        },
                        [&](const auto&) { return bs; },
                    },
                    s.v);
}

// ---------------------------------------------------------------------------
// Assignments

namespace {

// One assignment of a step taken apart: its value unfolded and, for a
// write of a cell field, the address and the cell that the write stores,
// given the memory the write applies to.
struct piece {
  E::term target;
  unfolded u;
  std::optional<E::addr> address;  // for a cell write
  // Set exactly when address is set, and empty otherwise; test address before calling it. It takes
  // the memory as a parameter because that memory is known only once the older changes of the step
  // have been applied.
  std::function<E::cell(const E::mem&)> stored;
};

// Recognises a write to the data, lockid or next field of a cell by the shape of the converted
// target. The piece has an address only if the value is also a term of the kind that the field
// holds; otherwise the assignment is treated as an ordinary equation.
piece take_apart(const fresh_context& ctx, const std::optional<E::tid>& th, const S::stm_term& x,
                 const S::stm_expr& v) {
  piece p{S::term_to_expr_term(x), unfold_expression(ctx, th, v), std::nullopt, {}};
  const E::term* vt = nullptr;
  if (const auto* t = std::get_if<E::Term>(&p.u.value.v)) vt = &*t->t;
  if (!vt) return p;
  if (const E::addr* a = field_address<E::CellData>(p.target, &E::ElemT::e)) {
    if (const auto* d = std::get_if<E::ElemT>(&vt->v)) {
      p.address = *a;
      // The address and value are captured by copy, since the pointers lead into the local p. The
      // two fields not written are read from m, not from heap, so that an earlier write to the
      // same cell in this step survives.
      p.stored = [a = *a, e = *d->e](const E::mem& m) {
        return E::cell{E::MkCell{e, next_in(m, a), lockid_in(m, a)}};
      };
    }
  } else if (const E::addr* a = field_address<E::CellLockId>(p.target, &E::TidT::t)) {
    if (const auto* t = std::get_if<E::TidT>(&vt->v)) {
      p.address = *a;
      p.stored = [a = *a, o = *t->t](const E::mem& m) {
        return E::cell{E::MkCell{data_in(m, a), next_in(m, a), o}};
      };
    }
  } else if (const E::addr* a = field_address<E::Next>(p.target, &E::AddrT::a)) {
    if (const auto* b = std::get_if<E::AddrT>(&vt->v)) {
      p.address = *a;
      p.stored = [a = *a, n = *b->a](const E::mem& m) {
        return E::cell{E::MkCell{data_in(m, a), n, lockid_in(m, a)}};
      };
    }
  }
  return p;
}

}  // namespace

std::pair<std::vector<E::term>, std::vector<E::formula>> step_equations(
    bool as_array, const fresh_context& ctx, bool mem, const std::vector<assignment>& assigns,
    const std::optional<E::tid>& th) {
  std::vector<piece> ps;
  ps.reserve(assigns.size());
  for (const auto& [x, v] : assigns) ps.push_back(take_apart(ctx, th, x, v));

  // A target assigned again later in the step keeps only its latest value.
  std::vector<bool> kept(ps.size(), true);
  // Index 0 is the most recent, so j runs over later assignments than i. For x := 1; x := 2 the
  // list is x := 2, x := 1, and the entry at index 1 is dropped. Cell writes are exempt, because
  // they accumulate in the heap instead of replacing each other.
  for (std::size_t i = 0; i < ps.size(); ++i)
    for (std::size_t j = 0; j < i && kept[i]; ++j)
      if (kept[j] && !ps[i].address && !ps[j].address && ps[i].target == ps[j].target)
        kept[i] = false;

  // The heap changes of the step, the earliest first: each cell write and,
  // with the memory flag, each allocation applies to the memory the earlier
  // ones left. One equation states the heap after all of them, where the
  // latest of them stands; an assignment that changes no cell and allocates
  // nothing states nothing about the heap.
  const auto changes_heap = [&](const piece& p) {
    return p.address.has_value() || (mem && p.u.mem);
  };
  std::optional<std::size_t> latest;
  E::mem m = E::heap;
  bool first = true;
  // Counts down from the last index to 0, from the oldest change to the newest. For x->data := e;
  // x->next := y, m first becomes heap updated at x with data e, then that memory updated at x
  // with next y, whose data is read back from the first update.
  for (std::size_t k = ps.size(); k-- > 0;) {
    const piece& p = ps[k];
    if (!kept[k] || !changes_heap(p)) continue;
    // Overwritten at each change, so it ends as the smallest index, that of the most recent one.
    latest = k;
    // freshmem is defined by alloc_formula as an update of heap itself, so it fits only when
    // nothing has changed yet; after an earlier change the update must be built on m. The
    // allocation comes before the write below, so x->next := malloc(...) stores freshaddr into a
    // memory that already holds the new cell.
    if (p.u.mem) m = first ? *p.u.mem : E::mem{E::Update{m, fresh_addr(), E::fresh_cell}};
    if (p.address) m = E::mem{E::Update{m, *p.address, p.stored(m)}};
    first = false;
  }

  std::vector<E::term> terms;
  std::vector<E::formula> eqs;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    if (!kept[k]) continue;
    const piece& p = ps[k];
    const bool states_heap = latest && *latest == k;
    std::vector<E::formula> fs;
    // A cell write that is not the latest heap change adds no equation of its own, as its update
    // is already inside m.
    if (p.address) {
      if (states_heap) {
        E::assignment h = heap_is(as_array, th, m);
        terms.insert(terms.end(), h.first.begin(), h.first.end());
        fs.push_back(std::move(h.second));
      }
    } else {
      E::assignment r = as_array ? E::construct_term_eq_as_array(p.target, th, p.u.value)
                                 : E::construct_term_eq(p.target, th, p.u.value);
      // Reached by an allocation assigned to something other than a cell field, under the memory
      // flag. For x := malloc(...) as the only heap change, the equation says that x becomes
      // freshaddr and heap becomes freshmem.
      if (states_heap) {
        terms.push_back(E::term{E::MemT{E::heap}});
        r.second =
            E::formula{E::And{r.second, E::eq_mem(E::priming_mem(true, nullptr, E::heap), m)}};
      }
      terms.insert(terms.end(), r.first.begin(), r.first.end());
      fs.push_back(std::move(r.second));
    }
    // Allocation facts are stated for each kept assignment, even when a later one carries the heap
    // equation.
    fs.insert(fs.end(), p.u.facts.begin(), p.u.facts.end());
    // An older cell write without allocation leaves nothing to state, so there can be fewer
    // equations than assignments.
    if (!fs.empty()) eqs.push_back(E::conj_list(fs));
  }
  return {std::move(terms), std::move(eqs)};
}

std::pair<std::vector<E::term>, E::formula> generic_stm_term_eq(bool as_array,
                                                                const fresh_context& ctx, bool mem,
                                                                const S::stm_term& x,
                                                                const std::optional<E::tid>& th,
                                                                const S::stm_expr& v) {
  // Goes through the same path as a whole step, with a list of one; the implicit self-assignment
  // is not added here.
  auto [terms, eqs] = step_equations(as_array, ctx, mem, {assignment{x, v}}, th);
  return {std::move(terms), E::conj_list(eqs)};
}

std::pair<std::vector<E::term>, E::formula> construct_stm_term_eq(const fresh_context& ctx,
                                                                  bool mem, const S::stm_term& x,
                                                                  const std::optional<E::tid>& th,
                                                                  const S::stm_expr& v) {
  return generic_stm_term_eq(false, ctx, mem, x, th, v);
}

std::pair<std::vector<E::term>, E::formula> construct_stm_term_eq_as_array(
    const fresh_context& ctx, bool mem, const S::stm_term& x, const std::optional<E::tid>& th,
    const S::stm_expr& v) {
  return generic_stm_term_eq(true, ctx, mem, x, th, v);
}

unfolded unfold_expression(const fresh_context& ctx, const std::optional<E::tid>& th,
                           const S::stm_expr& v) {
  // x->data, x->lockid and x->next at the top convert into reads of the cell
  // at x in the heap, as everywhere else; only an allocation at the top is
  // unfolded here.
  if (const auto* t = std::get_if<S::Term>(&v.v)) {
    // Matches only a value that is itself an allocation. The value then becomes freshaddr, and the
    // cell contents survive only in the facts, so a caller that drops the facts loses them.
    if (const auto* at = std::get_if<S::AddrT>(&t->t->v)) {
      if (const auto* m = std::get_if<S::Malloc>(&at->a->v)) {
        return unfolded{E::expr{E::Term{E::term{E::AddrT{fresh_addr()}}}},
                        E::fresh_mem,
                        {},
                        {alloc_formula(ctx, th, *m->e, *m->a, *m->t)}};
      }
    }
  }
  return unfolded{S::expr_to_expr_expr(v), std::nullopt, {}, {}};
}

std::vector<E::formula> diff_fresh(const std::vector<E::variable>& ys) {
  std::vector<E::formula> out;
  for (const E::variable& y : ys) out.push_back(E::ineq_addr(fresh_addr(), E::addr{E::VarAddr{y}}));
  return out;
}

std::vector<E::formula> not_in_set(const std::vector<E::variable>& ss) {
  std::vector<E::formula> out;
  for (const E::variable& s : ss) {
    out.push_back(E::formula{E::Not{E::in_form(fresh_addr(), E::set{E::VarSet{s}})}});
  }
  return out;
}

E::formula alloc_formula(const fresh_context& ctx, const std::optional<E::tid>& th,
                         const S::stm_elem& d, const S::stm_addr& a, const S::stm_tid& t) {
  std::vector<E::formula> fs = diff_fresh(ctx.addrs);
  const auto append = [&fs](std::vector<E::formula> more) {
    fs.insert(fs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  append(not_in_set(ctx.sets));
  // Gives each procedure variable the thread identifier k as its parameter. Two identifiers and
  // three local addresses yield six inequalities; without identifiers, local variables yield none.
  const auto with_param = [](const E::tid& k, const std::vector<E::variable>& vs) {
    std::vector<E::variable> out;
    for (const E::variable& v : vs) out.push_back(E::param_variable(k, v));
    return out;
  };
  for (const E::tid& k : ctx.tids) append(diff_fresh(with_param(k, ctx.local_addrs)));
  for (const E::tid& k : ctx.tids) append(not_in_set(with_param(k, ctx.local_sets)));
  const E::cell new_cell{
      E::MkCell{S::elem_to_expr_elem(d), S::addr_to_expr_addr(a), S::tid_to_expr_tid(t)}};
  // Of the facts, this is the only one that uses th: the new cell's contents are taken in the
  // executing thread's terms.
  fs.push_back(E::eq_cell(E::fresh_cell, E::param_cell(th, new_cell)));
  fs.push_back(E::eq_cell(cell_in(E::heap, fresh_addr()), E::cell{E::Error{}}));
  fs.push_back(E::eq_mem(E::fresh_mem, E::mem{E::Update{E::heap, fresh_addr(), E::fresh_cell}}));
  return E::conj_list(fs);
}

std::optional<E::tid> pres_th_param(const E::term& t, const std::optional<E::tid>& th) {
  return E::pres_th_param(t, th);
}

}  // namespace Bridge
