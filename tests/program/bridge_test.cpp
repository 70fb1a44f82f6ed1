// Guarded effects of statements and the equations of single assignments.

#include "program/bridge.hpp"

#include "program_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pf;

namespace {

// Variables built with this procedure are locals and print with the prefix p::, as in p::i; those
// built without one are globals and print bare.
const proc_opt P = std::string("p");

// Prints one line per effect as (condition | effect | position -> next position), in vector order.
// The tests compare this text exactly, so they fix the order of the branches and of the conjuncts
// inside each formula, not just their logical meaning.
std::string effects(const std::vector<Bridge::cond_effect>& ces) {
  std::string out;
  for (const Bridge::cond_effect& c : ces) {
    out += "(" + E::formula_to_str(c.cond) + " | " + E::formula_to_str(c.effect) + " | " +
           std::to_string(c.pos) + " -> " + std::to_string(c.next_pos) + ")\n";
  }
  return out;
}

// The defaults give the plain case: no memory flag and no thread identifier. Note that the
// generator takes the flag first and the statement second.
std::string effects_of(const S::statement& s, bool mem = false,
                       const std::optional<E::tid>& th = std::nullopt) {
  return effects(Bridge::gen_st_cond_effect_for_th(mem, s, th));
}

// Arguments are the statement's own position, the next position and the position taken when a
// condition fails. With info(2, 3, 7) an if goes from 2 to 3 or from 2 to 7. An await ignores the
// third number, because its failing branch stays where it is. Targets matter for a choice, which
// has one branch for each.
S::info_opt info(int p, int n, int e, std::vector<int> targets = {}) {
  return S::new_info(p, n, e, std::move(targets));
}

S::statement await_(const S::stm_boolean& c, S::info_opt i = std::nullopt) {
  return S::statement{S::StAwait{c, std::nullopt, std::move(i)}};
}
// A missing else part stays nullopt instead of becoming an empty sequence, so the generator can
// tell the two apart.
S::statement if_(const S::stm_boolean& c, const S::statement& t,
                 const std::optional<S::statement>& e = std::nullopt,
                 S::info_opt i = std::nullopt) {
  std::optional<Box<S::statement>> els;
  if (e) els = *e;
  return S::statement{S::StIf{c, t, els, std::nullopt, std::move(i)}};
}
// The positions belong to the block as a whole. Statements inside it are built without any, since
// the block is one step and its effects run between the block's own positions.
S::statement atomic(const std::vector<S::statement>& body, S::info_opt i,
                    S::ghost_code g = std::nullopt) {
  return S::statement{S::StAtomic{std::vector<Box<S::statement>>(body.begin(), body.end()),
                                  std::move(g), std::move(i)}};
}

// Both are global integer terms, usable as assignment targets and, once wrapped by term(), as
// values.
const S::stm_term x_t = it(ivar("x"));
const S::stm_term y_t = it(ivar("y"));

S::statement assign_xy(const S::stm_term& a, const S::stm_term& b) {
  return assign(a, term(b));
}

// Builds a global variable of thread sort, so it prints as its bare name, for instance k in
// p::i(k).
E::tid thread(const std::string& name) {
  return E::tid{E::VarTh{
      E::build_var(name, E::sort::Thid, false, std::nullopt, std::nullopt, E::kind::Normal)}};
}

}  // namespace

// A statement that moves on states me' = me beside its own equations. The failing branch of an
// await differs twice: its effect is just true, and it returns to its own position, 5 -> 5.
TEST(BridgeEffects, SimpleStatements) {
  EXPECT_EQ(effects_of(skip(info(3, 4, 4))), "(true | me' = me | 3 -> 4)\n");
  EXPECT_EQ(effects_of(S::statement{S::StNonCritical{std::nullopt, info(1, 2, 2)}}),
            "(true | me' = me | 1 -> 2)\n");
  EXPECT_EQ(effects_of(S::statement{S::StCritical{std::nullopt, info(1, 2, 2)}}),
            "(true | me' = me | 1 -> 2)\n");
  EXPECT_EQ(effects_of(S::statement{S::StAssert{bvar("b"), std::nullopt, info(2, 3, 3)}}),
            "(b | me' = me | 2 -> 3)\n");
  EXPECT_EQ(effects_of(await_(bvar("c"), info(5, 6, 6))),
            "(c | me' = me | 5 -> 6)\n(~ c | true | 5 -> 5)\n");
  EXPECT_EQ(effects_of(assign(x_t, term(it(add(ivar("y"), ival(1)))), info(3, 4, 4))),
            "(true | x' = y + 1 /\\ me' = me | 3 -> 4)\n");
}

TEST(BridgeEffects, BranchingStatements) {
  // Without an else part the negated condition still needs a branch; it leads to the third number,
  // 7, and changes nothing.
  EXPECT_EQ(effects_of(if_(bvar("c"), seq({skip(info(3, 4, 4))}), std::nullopt, info(2, 3, 7))),
            "(c | me' = me | 2 -> 3)\n(~ c | me' = me | 2 -> 7)\n");
  EXPECT_EQ(effects_of(S::statement{S::StWhile{less(ivar("i"), ival(3)), seq({skip(info(6, 5, 6))}),
                                               std::nullopt, info(5, 6, 7)}}),
            "(i < 3 | me' = me | 5 -> 6)\n(~ i < 3 | me' = me | 5 -> 7)\n");
  // The positions come from the targets {5, 9}, not from the next position 5, so the two branches
  // are 4 -> 5 and 4 -> 9.
  const S::statement choice{
      S::StChoice{{seq({skip(info(5, 10, 10))}), seq({skip(info(9, 10, 10))})},
                  std::nullopt,
                  info(4, 5, 5, {5, 9})}};
  EXPECT_EQ(effects_of(choice), "(true | me' = me | 4 -> 5)\n(true | me' = me | 4 -> 9)\n");
  // A choice given directly without position record has one branch.
  const S::statement bare{S::StChoice{{seq({skip()})}, std::nullopt, std::nullopt}};
  EXPECT_EQ(effects_of(bare), "(true | true | -1 -> -1)\n");
}

// Lock and unlock must be refused with an exception rather than yield an empty or trivial effect.
// ADD_FAILURE is reached only if the call returns, and the message is compared so that a refusal
// from another case does not pass.
TEST(BridgeEffects, LocksAreNotImplemented) {
  const S::statement lock{S::StUnit{S::unit_cmd{S::Lock{avar("a")}}, std::nullopt, info(1, 2, 2)}};
  const S::statement unlock{
      S::StUnit{S::unit_cmd{S::Unlock{avar("a")}}, std::nullopt, info(1, 2, 2)}};
  for (const S::statement& s : {lock, unlock}) {
    try {
      Bridge::gen_st_cond_effect(false, s);
      ADD_FAILURE();
    } catch (const Bridge::Not_implemented& e) {
      EXPECT_EQ(e.arg(), "StUnit case in function gen_st_cond_effect");
    }
  }
}

TEST(BridgeEffects, AtomicAssignmentsReadTheStateBeforeTheBlock) {
  // The two assignments swap: from x = 1 and y = 2 the step gives x' = 2 and y' = 1. Running them
  // one after the other would leave both at 2. The later assignment is printed first.
  EXPECT_EQ(effects_of(atomic({assign_xy(x_t, y_t), assign_xy(y_t, x_t)}, info(2, 3, 3))),
            "(true | y' = x /\\ x' = y /\\ me' = me | 2 -> 3)\n");
  // A condition after an assignment still reads the value before the block.
  EXPECT_EQ(effects_of(atomic({assign_int("x", ival(1)), await_(greater(ivar("x"), ival(0)))},
                              info(2, 3, 3))),
            "(x > 0 | x' = 1 /\\ me' = me | 2 -> 3)\n(~ x > 0 | true | 2 -> 2)\n");
}

TEST(BridgeEffects, AtomicAwaitsAndConditionals) {
  const S::stm_boolean a = bvar("a"), b = bvar("b"), c = bvar("c");
  EXPECT_EQ(effects_of(atomic({await_(a), await_(b)}, info(7, 8, 8))),
            "(~ a | true | 7 -> 7)\n"
            "(b /\\ a | me' = me | 7 -> 8)\n"
            "(~ b /\\ a | true | 7 -> 7)\n");
  // Each side of the if is combined separately with the outcomes of the await before it. The
  // blocked outcome ~ a therefore appears twice, once per side, and the duplicates are not merged.
  EXPECT_EQ(effects_of(atomic({await_(a), if_(c, seq({assign_int("x", ival(1))}),
                                              seq({assign_int("x", ival(2))}))},
                              info(7, 8, 8))),
            "(c /\\ a | x' = 1 /\\ me' = me | 7 -> 8)\n"
            "(~ a | true | 7 -> 7)\n"
            "(~ c /\\ a | x' = 2 /\\ me' = me | 7 -> 8)\n"
            "(~ a | true | 7 -> 7)\n");
  // An if without else part leaves the assignments of its else side alone.
  EXPECT_EQ(effects_of(atomic({if_(c, seq({assign_int("x", ival(1))}))}, info(1, 2, 2))),
            "(c | x' = 1 /\\ me' = me | 1 -> 2)\n(~ c | me' = me | 1 -> 2)\n");
}

TEST(BridgeEffects, GhostCodeRunsAfterTheStatementOnEveryBranch) {
  const S::statement s{S::StAwait{bvar("c"), ghost({assign_int("g", ival(1))}), info(4, 5, 5)}};
  // The ghost assignment belongs to the branch that passes the await. The blocked branch stays at
  // 4 and has no equation for g'.
  EXPECT_EQ(effects_of(s), "(c | g' = 1 /\\ me' = me | 4 -> 5)\n(~ c | true | 4 -> 4)\n");
  const S::statement blk =
      atomic({assign_int("x", ival(1))}, info(4, 5, 5), ghost({assign_int("g", ival(2))}));
  // Ghost code is placed after the body, and later assignments print first, so g' precedes x'.
  EXPECT_EQ(effects_of(blk), "(true | g' = 2 /\\ x' = 1 /\\ me' = me | 4 -> 5)\n");
}

TEST(BridgeEffects, StatementsWithoutPositionsAndSequences) {
  // Without a position record both positions are -1 and the effect is only true: even the equation
  // x' = 1 is absent.
  EXPECT_EQ(effects_of(assign_int("x", ival(1))), "(true | true | -1 -> -1)\n");
  // A sequence is not merged into one step as an atomic block is; its members' effects are listed
  // in order, each with its own positions.
  EXPECT_EQ(effects_of(seq({skip(info(1, 2, 2)), skip(info(2, 3, 3))})),
            "(true | me' = me | 1 -> 2)\n(true | me' = me | 2 -> 3)\n");
}

// The memory flag is set here, yet the expected text has no conjunct for heap'.
TEST(BridgeEffects, AnAssignmentThatLeavesTheHeapAloneStatesNothingAboutIt) {
  // Were the heap stated unchanged here, a step that also writes a cell
  // would hold two contradicting equations for it.
  EXPECT_EQ(effects_of(assign_int("x", ival(1), info(1, 2, 2)), true),
            "(true | x' = 1 /\\ me' = me | 1 -> 2)\n");
}

TEST(BridgeEffects, TheHeapChangesOfOneStepMakeOneHeap) {
  const S::stm_addr c = avar("c"), d = avar("d");
  // This term serves both as the value tested by the await and as the target of the assignment.
  // The test reads the old heap, while the write becomes an equation for heap'.
  const S::stm_term lockid = tt(S::stm_tid{S::PointerLockid{c}});
  // Used for the second write to cell c. With H = upd(heap,c,mkcell(..,..,t)) from the first
  // write, the result is upd(H,c,mkcell(e,rd(H,c).next,rd(H,c).lockid)). The lockid must be read
  // from H: read from heap, it would bring back the old value and lose t.
  const S::stm_term data = et(S::stm_elem{S::PointerData{c}});
  // Used for the write that follows an allocation. Since that write already defines heap' on top
  // of freshmem, the set memory flag must not add heap' = freshmem as a second equation.
  const S::stm_term next = at(S::stm_addr{S::PointerNext{d}});
  // The lock idiom: the write is the one equation of the heap, with or
  // without the memory flag.
  const S::statement take =
      atomic({await_(eq(lockid, tt(S::stm_tid{S::NoThid{}}))), assign(lockid, term(tt(tvar("t"))))},
             info(2, 3, 3));
  // Both values of the flag must give the same text, because the write has already fixed heap'.
  // The blocked branch says nothing about the heap in either case.
  for (bool mem : {false, true}) {
    EXPECT_EQ(
        effects_of(take, mem),
        "(rd(heap,c).lockid = # | heap' = upd(heap,c,mkcell(rd(heap,c).data,rd(heap,c).next,t)) "
        "/\\ me' = me | 2 -> 3)\n(~ rd(heap,c).lockid = # | true | 2 -> 2)\n");
  }
  // Two writes of one cell: the later one applies to the cell the earlier
  // one left, and both values are read before the step.
  EXPECT_EQ(
      effects_of(atomic({assign(lockid, term(tt(tvar("t")))), assign(data, term(et(evar("e"))))},
                        info(1, 2, 2))),
      "(true | heap' = upd(upd(heap,c,mkcell(rd(heap,c).data,rd(heap,c).next,t)),c,mkcell(e,"
      "rd(upd(heap,c,mkcell(rd(heap,c).data,rd(heap,c).next,t)),c).next,rd(upd(heap,c,mkcell("
      "rd(heap,c).data,rd(heap,c).next,t)),c).lockid)) /\\ me' = me | 1 -> 2)\n");
  // An allocation and a write: the write applies to the heap that holds the
  // new cell.
  EXPECT_EQ(
      effects_of(
          atomic({assign(at(avar("n")),
                         term(at(S::stm_addr{S::Malloc{evar("e"), avar("null"), tvar("t")}}))),
                  assign(next, term(at(c)))},
                 info(1, 2, 2)),
          true),
      "(true | heap' = upd(freshmem,d,mkcell(rd(freshmem,d).data,c,rd(freshmem,d).lockid)) /\\ n' "
      "= "
      "freshaddr /\\ freshcell = mkcell(e,null,t) /\\ rd(heap,freshaddr) = Error /\\ freshmem = "
      "upd(heap,freshaddr,freshcell) /\\ me' = me | 1 -> 2)\n");
  // A target assigned twice keeps its latest value.
  const auto [terms, eqs] = Bridge::step_equations(
      false, Bridge::fresh_context{}, false,
      {{x_t, term(it(ival(2)))}, {y_t, term(it(ival(3)))}, {x_t, term(it(ival(1)))}}, std::nullopt);
  // The assignment list passed above runs from latest to earliest, so the first entry for x, with
  // value 2, wins over the last one, with value 1.
  EXPECT_EQ(E::formula_to_str(E::conj_list(eqs)), "x' = 2 /\\ y' = 3");
  // The repeated target is reported once: three assignments, two changed terms.
  ASSERT_EQ(terms.size(), 2u);
}

TEST(BridgeEffects, ThreadIdentifierMakesLocalsArrays) {
  const S::statement s =
      assign_int("i", add(ivar("i", P), ival(1)), info(1, 2, 2), std::nullopt, P);
  // With a thread identifier a local acts as an array indexed by thread, and the assignment
  // updates one entry. If p::i(k) is 4, entry k becomes 5 and the entries of other threads are
  // kept.
  EXPECT_EQ(effects_of(s, false, thread("k")),
            "(true | p::i' = p::i{k<-p::i(k) + 1} /\\ me' = me | 1 -> 2)\n");
  // Globals stay plain; conditions get no thread parameter.
  const S::statement g{S::StAssert{less(ivar("i", P), ival(3)), std::nullopt, info(1, 2, 2)}};
  EXPECT_EQ(effects_of(g, false, thread("k")), "(p::i < 3 | me' = me | 1 -> 2)\n");
}

TEST(BridgeAssignments, HeapWrites) {
  // An empty context adds no conditions that keep a new address apart from existing ones.
  const Bridge::fresh_context none;
  // Returns only the formula of the pair and drops the list of changed terms. Inside this test the
  // name hides the eq helper that builds equality conditions elsewhere.
  const auto eq = [&](const S::stm_term& x, const S::stm_expr& v, bool mem = false) {
    return E::formula_to_str(Bridge::construct_stm_term_eq(none, mem, x, std::nullopt, v).second);
  };
  const S::stm_addr x = avar("x");
  // A write to one field replaces the whole cell. mkcell takes data, next and lockid in that
  // order, and the two fields not written are read back from the old cell so that they survive.
  EXPECT_EQ(eq(et(S::stm_elem{S::PointerData{x}}), term(et(evar("d")))),
            "heap' = upd(heap,x,mkcell(d,rd(heap,x).next,rd(heap,x).lockid))");
  // The memory named in the target is not consulted; the memory flag adds
  // nothing.
  const S::stm_cell in_m{S::CellAt{mvar("m"), x}};
  EXPECT_EQ(eq(et(S::stm_elem{S::CellData{in_m}}), term(et(evar("d"))), true),
            "heap' = upd(heap,x,mkcell(d,rd(heap,x).next,rd(heap,x).lockid))");
  EXPECT_EQ(eq(tt(S::stm_tid{S::PointerLockid{x}}), term(tt(tvar("t")))),
            "heap' = upd(heap,x,mkcell(rd(heap,x).data,rd(heap,x).next,t))");
  EXPECT_EQ(eq(at(S::stm_addr{S::PointerNext{x}}), term(at(avar("b")))),
            "heap' = upd(heap,x,mkcell(rd(heap,x).data,b,rd(heap,x).lockid))");
  // Reads through an address at the top of a value read the heap.
  EXPECT_EQ(eq(at(avar("y")), term(at(S::stm_addr{S::PointerNext{x}}))), "y' = rd(heap,x).next");
  EXPECT_EQ(eq(tt(tvar("t")), term(tt(S::stm_tid{S::PointerLockid{x}}))), "t' = rd(heap,x).lockid");
  const auto [terms, f] = Bridge::construct_stm_term_eq(
      none, false, at(S::stm_addr{S::PointerNext{x}}), std::nullopt, term(at(avar("b"))));
  ASSERT_EQ(terms.size(), 1u);
  // The changed term is the heap itself, not the field x.next named as the target.
  EXPECT_EQ(E::term_to_str(terms[0]), "heap");
}

TEST(BridgeAssignments, Allocation) {
  const S::stm_term mal = at(S::stm_addr{S::Malloc{evar("d"), S::stm_addr{S::Null{}}, tvar("t")}});
  const Bridge::fresh_context none;
  // The target receives freshaddr, and the rest describes the allocation: the new cell, the
  // address reading as Error in the old heap, and freshmem as the heap with the cell added.
  // Without the flag nothing links heap' to freshmem.
  EXPECT_EQ(E::formula_to_str(
                Bridge::construct_stm_term_eq(none, false, at(avar("x")), std::nullopt, term(mal))
                    .second),
            "x' = freshaddr /\\ freshcell = mkcell(d,null,t) /\\ rd(heap,freshaddr) = Error /\\ "
            "freshmem = upd(heap,freshaddr,freshcell)");
  // The flag adds heap' = freshmem. No pointer write defines heap' here, so the allocated cell
  // reaches the next state only through this conjunct.
  EXPECT_EQ(
      E::formula_to_str(
          Bridge::construct_stm_term_eq(none, true, at(avar("x")), std::nullopt, term(mal)).second),
      "x' = freshaddr /\\ heap' = freshmem /\\ freshcell = mkcell(d,null,t) /\\ "
      "rd(heap,freshaddr) = Error /\\ freshmem = upd(heap,freshaddr,freshcell)");
  // A write of a new address through an address updates the memory after
  // the allocation.
  EXPECT_EQ(E::formula_to_str(Bridge::construct_stm_term_eq(
                                  none, false, at(S::stm_addr{S::PointerNext{avar("y")}}),
                                  std::nullopt, term(mal))
                                  .second),
            "heap' = upd(freshmem,y,mkcell(rd(freshmem,y).data,freshaddr,rd(freshmem,y).lockid)) "
            "/\\ freshcell = mkcell(d,null,t) /\\ rd(heap,freshaddr) = Error /\\ "
            "freshmem = upd(heap,freshaddr,freshcell)");
}

TEST(BridgeAssignments, AllocationAvoidsTheContext) {
  // Leaving out the procedure makes a global; passing P makes a local that needs a thread
  // argument.
  const auto v = [](const std::string& id, E::sort s, const proc_opt& proc = std::nullopt) {
    return E::build_var(id, s, false, std::nullopt, proc, E::kind::Normal);
  };
  // A global address or set gives one condition on freshaddr, and a local gives one per thread in
  // tids. Here that is 1 + 1 + 2 + 2 = 6 conditions, placed ahead of the three that define the
  // allocation.
  Bridge::fresh_context ctx;
  ctx.tids = {thread("t1"), thread("t2")};
  ctx.addrs = {v("a", E::sort::Addr)};
  ctx.sets = {v("r", E::sort::Set)};
  ctx.local_addrs = {v("l", E::sort::Addr, P)};
  ctx.local_sets = {v("s", E::sort::Set, P)};
  // Called directly, so no assignment target is involved: the formula has no primed variable, and
  // d, n and t only fill the new cell.
  const E::formula f = Bridge::alloc_formula(ctx, std::nullopt, evar("d"), avar("n"), tvar("t"));
  EXPECT_EQ(E::formula_to_str(f),
            "freshaddr != a /\\ ~ freshaddr in r  /\\ freshaddr != p::l(t1) /\\ "
            "freshaddr != p::l(t2) /\\ ~ freshaddr in p::s(t1)  /\\ ~ freshaddr in p::s(t2)  /\\ "
            "freshcell = mkcell(d,n,t) /\\ rd(heap,freshaddr) = Error /\\ "
            "freshmem = upd(heap,freshaddr,freshcell)");
}

TEST(BridgeAssignments, ThreadParameterOfAVariable) {
  const E::tid k = thread("k");
  const E::term local{E::IntT{E::integer{
      E::VarInt{E::build_var("i", E::sort::Int, false, std::nullopt, P, E::kind::Normal)}}}};
  const E::term global{E::IntT{E::integer{E::VarInt{
      E::build_var("g", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal)}}}};
  // The given thread is returned only for the variable that has a procedure; a global yields
  // nullopt even though a thread was supplied.
  EXPECT_EQ(Bridge::pres_th_param(local, k), std::optional<E::tid>(k));
  EXPECT_EQ(Bridge::pres_th_param(global, k), std::nullopt);
}
