/*
 * Exercises the garbage collector by laying out strings and Blocks by hand, collecting, and
 * comparing the survivors, their new addresses and the fill of the regions with exact figures.
 * Space is secured by a reserve call before the alloc calls that use it. A reservation may itself
 * collect and move data, so values that must survive are first anchored in a root, such as a
 * global, a root slot, a static or a stack, and addresses are read again through it. Later tests
 * use up free space or ask for growth, to reach the paths where the qualifier list overflows or
 * regions move.
 */
#include <string>
#include <vector>

#include "convert/convert.h"
#include "heap_fixture.h"
#include "values/regions.h"

int16_t bi_collect(Descriptor* args);

namespace {

using Collector = HeapTest;

// The reservation may collect, so a Block known to the caller only by its address can be gone or
// moved once this returns; store the result in a root before making the next value.
Descriptor real_value(double r) {
  EXPECT_EQ(reserve_block(sizeof(RealBlock)), ST_OK);
  return Descriptor::of_block(TypeReal, alloc_real(r));
}
double real_of(const Descriptor& d) { return d.block<RealBlock>()->value; }
// Tests the used part of the region as a half-open range: an address equal to free is already
// outside.
bool in_block_region(addr_t p) { return block_region.base <= p && p < block_region.free; }

TEST_F(Collector, NoLiveStringEmptiesTheStringRegion) {
  make_string("garbage");
  collect_garbage(GC_EXPLICIT);
  EXPECT_EQ(string_region.free, string_region.base);
}

TEST_F(Collector, StringsSlideDownAndSubstringsKeepTheirPlace) {
  make_string("dead");
  global(0) = make_string("hello world");
  // Shares the characters of global 0 instead of owning a copy, so the collector has to move both
  // by the same distance.
  global(1) = Descriptor::of_string(5, global(0).value + 6);  // "world"
  global(2) = make_string("abc");                             // touches the end of "hello world"
  global(3) = Descriptor::of_string(0, global(2).value + 3);  // empty, just past "abc"
  make_string("dead too");
  global(4) = make_string("tail");

  collect_garbage(GC_EXPLICIT);

  EXPECT_EQ(global(0).value, string_region.base);
  EXPECT_EQ(text(global(0)), "hello world");
  EXPECT_EQ(global(1).value, global(0).value + 6);
  EXPECT_EQ(text(global(1)), "world");
  EXPECT_EQ(global(2).value, global(0).value + 11);
  EXPECT_EQ(text(global(2)), "abc");
  EXPECT_EQ(global(3).value, global(2).value + 3);
  EXPECT_EQ(text(global(4)), "tail");
  // The substring adds nothing to the 11 + 3 + 4 = 18 characters kept, because its text lies
  // within "hello world"; both dead strings are gone.
  EXPECT_EQ(string_region.used(), 11u + 3 + 4);
}

TEST_F(Collector, LongStringBuiltByRepeatedConcatenation) {
  global(1) = real_value(1.5);  // a Block that must survive the string region's growth below it
  global(0) = Descriptor::of_string(0, 0);
  std::string expected;
  // The text ends at 12000 characters, more than the 10240 bytes checked below, so the string
  // region has to grow on the way and push the block region upwards.
  for (int i = 0; i < 12000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    uint32_t len = global(0).length();
    ASSERT_EQ(reserve_string(len + 1), ST_OK);
    addr_t p = alloc_string(len ? global(0).char_ptr() : nullptr, len);  // read after the reservation
    // Must directly follow the copy made above: the new Descriptor covers len + 1 characters from
    // p, so nothing may be allocated between the two calls.
    alloc_string(&c, 1);
    global(0) = Descriptor::of_string(len + 1, p);
    expected += c;
    make_string("garbage between the pieces");
  }
  EXPECT_EQ(text(global(0)), expected);
  EXPECT_GT(string_region.size(), 10240u);
  EXPECT_TRUE(in_block_region(global(1).value));
  EXPECT_EQ(real_of(global(1)), 1.5);
}

// Strings met by the marking in an order far from their addresses, some
// sharing characters and some overlapping, all keep their text.
TEST_F(Collector, StringsRecordedOutOfAddressOrderKeepTheirText) {
  constexpr int N = 5000;
  ASSERT_EQ(reserve_block(sizeof(ListBlock) + list_elem_block_bytes(2 * N)), ST_OK);
  addr_t list = alloc_list(2 * N);
  addr_t elems = alloc_list_elem(2 * N, 0, 2 * N);
  at<ListBlock>(list)->first = at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, elems);
  global(0) = Descriptor::of_block(TypeList, list);
  // Taken again after every reservation, which may move the Block.
  auto slot = [&](int k) -> Descriptor& { return global(0).block<ListBlock>()->first.block<ListElemBlock>()->slot[k]; };
  std::vector<std::string> expected(2 * N);
  // Since 37 and 5000 have no common factor, (i * 37) % N takes each value below N once, so each
  // even slot is filled exactly once. For example, i = 0 gives slot 9998 and i = 1 gives 2 * (4999
  // - 37) = 9924.
  for (int i = 0; i < N; ++i) {
    std::string t = "s" + std::to_string(i * 7919 % 100003);
    // Slots run against the allocation order: the newest string comes first.
    int k = 2 * (N - 1 - (i * 37) % N);
    slot(k) = make_string(t);
    // The odd slot holds the same string without its first character: for "s7919" it has length 4
    // and starts one byte later. The two overlap and must move together.
    slot(k + 1) = Descriptor::of_string(slot(k).length() - 1, slot(k).value + 1);
    expected[k] = t;
    expected[k + 1] = t.substr(1);
    make_string("garbage");
  }
  collect_garbage(GC_EXPLICIT);
  for (int k = 0; k < 2 * N; ++k) ASSERT_EQ(text(slot(k)), expected[k]);
}

TEST_F(Collector, EveryDescriptorOfASharedBlockIsUpdated) {
  make_garbage();
  ASSERT_EQ(reserve_block(record_block_bytes(3) + sizeof(ListBlock)), ST_OK);
  addr_t rec = alloc_record(3, fake_proc);
  addr_t list = alloc_list(0);
  global(0) = Descriptor::of_block(TypeRecord, rec);
  global(1) = global(0);
  // A variable Descriptor points at the field itself and carries the distance in words back to the
  // start of its Block, from which the collector can find the Block that has to move.
  constexpr uint32_t field1 = (RECORD_FIXED + 8) / 4;  // offset in words of field 1
  root_slots[1] = Descriptor::of_var(rec + 4 * field1, field1);
  root_slots[2] = Descriptor::of_var(rec + 4 * field1, 0);  // offset 0: ignored
  root_slot_count = 2;
  at<RecordBlock>(rec)->field[0] = Descriptor::of_block(TypeList, list);
  at<RecordBlock>(rec)->field[1] = Descriptor::of_integer(42);
  // The cycle must neither trap the marking in a loop nor cause the record to be counted twice in
  // the final size.
  at<RecordBlock>(rec)->field[2] = Descriptor::of_block(TypeRecord, rec);  // refers to itself
  at<ListBlock>(list)->first = Descriptor::of_var(rec + 4 * field1, field1);

  collect_garbage(GC_EXPLICIT);

  addr_t moved = global(0).value;
  EXPECT_EQ(moved, block_region.base);
  EXPECT_EQ(global(1), global(0));
  EXPECT_EQ(root_slots[1], Descriptor::of_var(moved + 4 * field1, field1));
  // With offset 0 there is no way back to a Block, so this Descriptor is expected to keep the old
  // address although the record has moved.
  EXPECT_EQ(root_slots[2], Descriptor::of_var(rec + 4 * field1, 0));
  auto* r = global(0).block<RecordBlock>();
  EXPECT_EQ(r->type, TypeRecord);
  EXPECT_EQ(r->constructor, Descriptor::of_block(TypeProc, fake_proc));
  EXPECT_EQ(r->field[1], Descriptor::of_integer(42));
  EXPECT_EQ(r->field[2], global(0));
  auto* l = r->field[0].block<ListBlock>();
  EXPECT_EQ(l->type, TypeList);
  EXPECT_EQ(l->first, root_slots[1]);
  EXPECT_EQ(block_region.used(), record_block_bytes(3) + sizeof(ListBlock));
}

TEST_F(Collector, RootsHeldOutsideTheImageSurvive) {
  make_garbage();
  error_value = real_value(1.0);
  map_cache_from = make_string("from");
  map_cache_to = make_string("to");
  // Both slots are counted before they are filled, so that slot 1 is already a root while the
  // value for slot 2 is being made. Slots are numbered from 1.
  root_slot_count = 2;
  root_slots[1] = real_value(2.0);
  root_slots[2] = real_value(3.0);
  root_slot_count = 1;  // slot 2 is no longer a root
  collect_garbage(GC_EXPLICIT);
  EXPECT_EQ(real_of(error_value), 1.0);
  EXPECT_EQ(text(map_cache_from), "from");
  EXPECT_EQ(text(map_cache_to), "to");
  EXPECT_EQ(real_of(root_slots[1]), 2.0);
  // Two reals remain, those of error_value and slot 1; the 3.0 in slot 2 is dropped because the
  // count fell to 1 before the collection.
  EXPECT_EQ(block_region.used(), 2 * sizeof(RealBlock));
  EXPECT_EQ(string_region.used(), 6u);
  // These variables live outside the image and outlast the test, so they are cleared to keep them
  // from handing stale addresses to a later collection.
  error_value = map_cache_from = map_cache_to = Descriptor::null();
}

TEST_F(Collector, StaticsAndTheSubjectAreRoots) {
  addr_t saved_subject = keyword_subject;
  keyword_subject = static_data_alloc(sizeof(KeywordVarBlock));
  keyword_value(keyword_subject) = make_string("subject");
  addr_t statics = static_alloc(16);
  program.statics = statics;
  program.static_count = 2;
  // Both statics are roots from the moment static_count is 2, so they must hold valid Descriptors
  // before the next allocation, which may collect.
  at<Descriptor>(statics)[0] = Descriptor::null();
  at<Descriptor>(statics)[1] = Descriptor::null();
  make_string("garbage");
  at<Descriptor>(statics)[1] = make_string("static");
  at<Descriptor>(statics)[0] = real_value(4.0);
  collect_garbage(GC_EXPLICIT);
  EXPECT_EQ(text(at<Descriptor>(statics)[1]), "static");
  EXPECT_EQ(at<Descriptor>(statics)[1].value, string_region.base + 7);  // after "subject"
  EXPECT_EQ(real_of(at<Descriptor>(statics)[0]), 4.0);
  EXPECT_EQ(text(keyword_value(keyword_subject)), "subject");
  // "subject" and "static" take 7 + 6 = 13 characters; "garbage", made between them, has been
  // squeezed out.
  EXPECT_EQ(string_region.used(), 13u);
  keyword_subject = saved_subject;
}

// Large structures are marked without recursing per Block on the machine stack.
TEST_F(Collector, MillionElementListAndRecordChain) {
  constexpr int N = 1000000;
  // One reservation covers the whole loop, so no collection can occur inside it and the raw
  // addresses list, prev and e stay valid.
  ASSERT_EQ(reserve_block(sizeof(ListBlock) + N * list_elem_block_bytes(1) + N * record_block_bytes(1)), ST_OK);
  addr_t list = alloc_list(N);
  global(0) = Descriptor::of_block(TypeList, list);
  addr_t prev = 0;
  for (int i = 0; i < N; ++i) {
    addr_t e = alloc_list_elem(1, 0, 1);
    at<ListElemBlock>(e)->slot[0] = Descriptor::of_integer(i);
    if (prev) {
      at<ListElemBlock>(e)->prev = Descriptor::of_block(TypeListElem, prev);
      at<ListElemBlock>(prev)->next = Descriptor::of_block(TypeListElem, e);
    } else {
      at<ListBlock>(list)->first = Descriptor::of_block(TypeListElem, e);
    }
    prev = e;
    alloc_record(1, fake_proc);  // garbage between the elements
  }
  at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, prev);
  // A chain of records, each referring to the next, built in the space freed.
  collect_garbage(GC_EXPLICIT);
  ASSERT_EQ(reserve_block(N * record_block_bytes(1)), ST_OK);
  // Points at the Descriptor that is to receive the next record: first global 1, then field 0 of
  // the record just made. This holds only because the space for the chain was reserved beforehand
  // and no record moves while it is built.
  Descriptor* link = &global(1);
  for (int i = 0; i < N; ++i) {
    addr_t r = alloc_record(1, fake_proc);
    *link = Descriptor::of_block(TypeRecord, r);
    link = &at<RecordBlock>(r)->field[0];
  }
  make_garbage();
  global(2) = global(1);
  collect_garbage(GC_EXPLICIT);

  EXPECT_EQ(block_region.used(), sizeof(ListBlock) + N * (list_elem_block_bytes(1) + record_block_bytes(1)));
  auto* l = global(0).block<ListBlock>();
  EXPECT_EQ(l->count, N);
  Descriptor e = l->first;
  Descriptor last{};
  for (int i = 0; i < N; ++i) {
    ASSERT_TRUE(in_block_region(e.value));
    auto* b = e.block<ListElemBlock>();
    ASSERT_EQ(b->slot[0], Descriptor::of_integer(i));
    last = e;
    e = b->next;
  }
  EXPECT_TRUE(e.is_null());
  EXPECT_EQ(last, l->last);
  Descriptor r = global(1);
  EXPECT_EQ(global(2), r);
  int count = 0;
  // The walk ends at the last record, whose field was never assigned and is expected to be null as
  // allocated.
  for (; !r.is_null(); r = r.block<RecordBlock>()->field[0]) ++count;
  EXPECT_EQ(count, N);
}

// Stack words as the interpreter lays them out.
struct StackBuilder {
  addr_t top;
  void push(word_t w) {
    top += 4;
    write_word(top, w);
  }
  void push(Descriptor d) {
    push(static_cast<word_t>(d.tag));
    push(static_cast<word_t>(d.value));
  }
  // Address where the next word will land; taken just before a frame is pushed, it is that frame's
  // address.
  addr_t next() const { return top + 4; }
};

TEST_F(Collector, SweepsTheStackAcrossProcedureExpressionAndGeneratorFrames) {
  make_garbage();
  for (int i = 0; i < 4; ++i) global(i) = real_value(10 + i);  // kept alive here until pushed
  global(4) = make_string("on the stack");
  addr_t base = main_stack + sizeof(CoexprBlock);
  StackBuilder s{base - 4};
  s.push(Descriptor{ProcTag, fake_proc});  // argument 0: not scanned
  s.push(global(0));                       // argument 1
  addr_t pf = s.next();
  // The frame takes 8 words, numbers 4 to 11 from base, after the two arguments in words 0 to 3.
  // Local 0 therefore starts at word 12.
  for (word_t w : {1, 0, 0, 0, static_cast<word_t>(base), 0, 0, 0}) s.push(w);
  s.push(global(1));  // local 0
  addr_t ef = s.next();
  for (word_t w : {0, 0, 0, 0}) s.push(w);
  s.push(global(2));  // a value inside the expression
  addr_t gf = s.next();
  // The expression frame fills words 14 to 17 and its value 18 and 19, so this frame takes 20 to
  // 23 and the values after it start at words 24 and 26. The slot numbers checked below follow
  // from this and change with any push added here.
  for (word_t w : {static_cast<word_t>(GEN_NATIVE), static_cast<word_t>(ef), 0, 0}) s.push(w);
  s.push(global(4));
  s.push(global(3));
  // The interpreter registers must describe the finished layout before the collection, as they
  // tell the sweep where the frames and the end of the stack are.
  stack_top = s.top;
  proc_frame = pf;
  expr_frame = ef;
  gen_frame = gf;
  // With the globals cleared, the hand-built stack is what keeps these values alive, so a frame
  // missed by the sweep shows up as a lost or unmoved value.
  for (int i = 0; i < 5; ++i) global(i) = Descriptor::null();

  collect_garbage(GC_EXPLICIT);

  auto slot = [&](int word) { return *at<Descriptor>(base + 4 * word); };
  EXPECT_EQ(real_of(slot(2)), 10);
  EXPECT_EQ(real_of(slot(12)), 11);
  EXPECT_EQ(real_of(slot(18)), 12);
  EXPECT_EQ(text(slot(24)), "on the stack");
  EXPECT_EQ(real_of(slot(26)), 13);
  EXPECT_EQ(block_region.used(), 4 * sizeof(RealBlock));
  EXPECT_EQ(at<CoexprBlock>(main_stack)->stack_top, stack_top);  // registers saved in the Block
  EXPECT_EQ(at<CoexprBlock>(main_stack)->proc_frame, pf);
}

TEST_F(Collector, UnreachableCoexpressionsAreFreedReachableOnesSwept) {
  make_heap(10240, 10240, 65536);
  coexpr_size = 1000;
  auto fresh = [] {
    addr_t c = alloc_coexpr();
    EXPECT_NE(c, 0u);
    auto* b = at<CoexprBlock>(c);
    b->proc_frame = b->expr_frame = b->gen_frame = 0;
    // An empty stack has its top one word below the first stack word. With the frame pointers 0 as
    // well, a collection during the setup finds nothing to sweep.
    b->stack_top = c + sizeof(CoexprBlock) - 4;
    b->refresh = Descriptor::null();
    return c;
  };
  addr_t kept = fresh();
  global(0) = Descriptor::of_block(TypeCoexpr, kept);
  addr_t activator = fresh();  // reachable only through kept's activator stack
  addr_t lost = fresh();
  addr_t lost_act = alloc_activation_block();
  at<CoexprBlock>(lost)->activators = lost_act;

  addr_t act = alloc_activation_block();
  at<ActivationStackBlock>(act)->count = 1;
  // This entry is the sole path to activator, which is stored in no global; losing it would let
  // the collector free a co-expression that is still needed.
  at<ActivationStackBlock>(act)->entry[0] = {1, activator};
  at<CoexprBlock>(kept)->activators = act;

  // kept's stack: a procedure frame with one argument and one local.
  global(1) = real_value(7);
  global(2) = real_value(8);
  ASSERT_EQ(reserve_block(refresh_block_bytes(1)), ST_OK);
  addr_t refresh = alloc_refresh(0x1000, 1, 0);
  at<CoexprBlock>(kept)->refresh = Descriptor::of_block(TypeRefresh, refresh);
  // Read from the global after the reservation, which may have moved the real. From here on the
  // refresh Block keeps the value 8 alive.
  at<RefreshBlock>(refresh)->saved[0] = global(2);
  StackBuilder s{kept + static_cast<addr_t>(sizeof(CoexprBlock)) - 4};
  s.push(Descriptor{ProcTag, fake_proc});
  s.push(global(1));
  addr_t pf = s.next();
  for (word_t w : {1, 0, 0, 0, 0, 0, 0, 0}) s.push(w);
  s.push(Descriptor::null());
  s.push(Descriptor::null());
  // The frame and stack top must be in place before the globals are cleared and more garbage is
  // made, since the real 7 is then reachable through this stack alone.
  at<CoexprBlock>(kept)->proc_frame = pf;
  at<CoexprBlock>(kept)->stack_top = s.top;
  global(1) = global(2) = Descriptor::null();
  make_garbage();

  collect_garbage(GC_EXPLICIT);

  // The list runs from newest to oldest: with lost unlinked from its head, activator comes first,
  // then kept, whose next is 0.
  EXPECT_EQ(coexpr_list, activator);
  EXPECT_EQ(at<CoexprBlock>(activator)->next, kept);
  EXPECT_EQ(at<CoexprBlock>(kept)->next, 0u);
  for (addr_t c : {main_stack, kept, activator}) EXPECT_EQ(at<CoexprBlock>(c)->type, TypeCoexpr);
  // Argument 1 lies 8 bytes into the stack, behind the two words of argument 0.
  EXPECT_EQ(real_of(*at<Descriptor>(kept + sizeof(CoexprBlock) + 8)), 7);
  auto* r = at<CoexprBlock>(kept)->refresh.block<RefreshBlock>();
  EXPECT_EQ(r->type, TypeRefresh);
  EXPECT_EQ(real_of(r->saved[0]), 8);
  EXPECT_EQ(block_region.used(), 2 * sizeof(RealBlock) + refresh_block_bytes(1));
  // The lost co-expression and its activation Block (just below it) went
  // back to the free list as one chunk.
  EXPECT_EQ(at<StaticChunk>(lost_act - 8)->size, static_units(sizeof(ActivationStackBlock)) + static_units(1000));
}

TEST_F(Collector, NewCoexpressionNotYetFilledIsSafeToSweep) {
  coexpr_size = 1000;
  stock_conv_buffers(8);  // so that making the co-expression takes no more for them
  addr_t used = static_alloc(1000);
  // Freed and then handed out again, as the ASSERT_EQ below confirms, this memory gives the new
  // co-expression a Block full of 0xff bytes. Any field the sweep reads but alloc_coexpr does not
  // set would then be followed as a wild address.
  std::memset(at(used), 0xff, 1000);  // old contents of reused static memory
  static_free(used);
  addr_t c = alloc_coexpr();
  ASSERT_EQ(c, used);
  global(0) = Descriptor::of_block(TypeCoexpr, c);
  collect_garbage(GC_EXPLICIT);
  EXPECT_EQ(coexpr_list, c);
  EXPECT_EQ(at<CoexprBlock>(c)->type, TypeCoexpr);
}

// A Block holding many string Descriptors, then a filler, so that the block
// region has no free space left for the qualifier list.
class QualifierTest : public HeapTest {
 protected:
  static constexpr int STRINGS = 100;

  void fill() {
    ASSERT_EQ(reserve_block(list_elem_block_bytes(STRINGS)), ST_OK);
    global(0) = Descriptor::of_block(TypeListElem, alloc_list_elem(STRINGS, 0, STRINGS));
    for (int i = 0; i < STRINGS; ++i) {
      make_string("dead");
      // Made before the slot is looked up, because making a string may collect and move the list
      // element Block.
      Descriptor s = make_string("s" + std::to_string(i));
      global(0).block<ListElemBlock>()->slot[i] = s;
    }
    ASSERT_EQ(reserve_block(block_region.free_space()), ST_OK);
    // The filler takes every free byte, also those a collection at the
    // reservation may have added.
    block_need = block_region.free_space();
    for (int i = 0; i < 50; ++i) alloc_real(i);  // 600 bytes the next compaction frees
    uint32_t rest = block_region.free_space();
    addr_t filler = alloc_block(TypeExternal, rest);
    // The second word of the filler records its size in bytes, header included, so that it spans
    // the rest of the region as a single Block.
    write_word(filler + 4, static_cast<word_t>(rest));
    global(1) = Descriptor::of_block(TypeExternal, filler);
    ASSERT_EQ(block_region.free_space(), 0u);
  }
  void expect_strings() {
    for (int i = 0; i < STRINGS; ++i) {
      ASSERT_EQ(text(global(0).block<ListElemBlock>()->slot[i]), "s" + std::to_string(i));
    }
  }
};

TEST_F(QualifierTest, ListGrowsInStepsAboveTheBlockRegion) {
  fill();
  addr_t limit = qualifier_limit;
  collect_garbage(GC_EXPLICIT);
  expect_strings();
  // The 100 strings need 4 bytes each; three steps give only 384 bytes, so a fourth is taken and
  // the limit rises by 4 * 128 = 512.
  EXPECT_EQ(qualifier_limit, limit + 512);  // 400 bytes of qualifiers in 128-byte steps
  EXPECT_EQ(break_end, program_break());
  EXPECT_EQ(string_region.used(), 10u * 2 + 90 * 3);  // "s0".."s99" packed
}

TEST_F(QualifierTest, OverflowLeavesStringsInPlaceButCompactsBlocks) {
  fill();
  // Fixing the limit at the current break rules out any growth, and fill() has left no free byte
  // in the block region, so the qualifier list has nowhere to go.
  set_image_limit(program_break());
  addr_t string_free = string_region.free;
  uint32_t blocks_before = block_region.used();
  collect_garbage(GC_EXPLICIT);
  expect_strings();
  // Without a complete list the strings cannot be moved, so even the dead ones stay. The blocks
  // are still compacted, and the 50 unreferenced reals disappear.
  EXPECT_EQ(string_region.free, string_free);
  EXPECT_EQ(block_region.used(), blocks_before - 50 * sizeof(RealBlock));
}

TEST_F(QualifierTest, OverflowForTheStringRegionCollectsAgain) {
  fill();
  set_image_limit(program_break());
  word_t before = collections_total;
  collect_garbage(GC_STRING);
  // The first pass cannot list the strings but frees 600 bytes of reals; the second fits its 400
  // bytes of qualifiers there and can pack the strings. One collect_garbage call thus counts as
  // two collections.
  EXPECT_EQ(collections_total, before + 2);
  expect_strings();
  EXPECT_EQ(string_region.used(), 10u * 2 + 90 * 3);
}

// Growth of the static region and of the string or block region in one
// collection: everything above a grown region moves up, and every pointer
// into a moved region still finds its data.
TEST_F(Collector, GrowingSeveralRegionsAtOnceMovesTheOnesAbove) {
  for (int region : {GC_STRING, GC_BLOCK}) {
    SCOPED_TRACE(region);
    make_heap(10240, 10240);
    make_string("garbage");
    global(0) = make_string("string data");
    global(1) = real_value(6.5);
    make_garbage();
    ASSERT_EQ(reserve_block(record_block_bytes(1)), ST_OK);
    addr_t rec = alloc_record(1, fake_proc);
    at<RecordBlock>(rec)->field[0] = global(0);
    global(2) = Descriptor::of_block(TypeRecord, rec);
    // Copies of the bounds from before the growth; the checks below measure the moves against
    // them.
    Region st = static_region, str = string_region, blk = block_region;

    static_need = 2048;
    // Three times the whole region can never fit in it, whatever is freed, so growth is forced.
    // The pending static_need is to be met by the same collection.
    uint32_t n = region == GC_STRING ? 3 * str.size() : 3 * blk.size();
    ASSERT_EQ(region == GC_STRING ? reserve_string(n) : reserve_block(n), ST_OK);

    EXPECT_EQ(static_region.base, st.base);
    EXPECT_EQ(static_region.end, st.end + 2048);
    // The static region grows at its end and keeps its base, so the string region above it shifts
    // by exactly those 2048 bytes.
    EXPECT_EQ(string_region.base, str.base + 2048);
    EXPECT_EQ(block_region.base, string_region.end);
    EXPECT_LE(block_region.end, qualifier_limit);
    EXPECT_EQ(qualifier_limit, program_break());
    Region& grown = region == GC_STRING ? string_region : block_region;
    EXPECT_GE(grown.free_space(), 2 * n);
    const Region& same = region == GC_STRING ? block_region : string_region;
    EXPECT_EQ(same.size(), (region == GC_STRING ? blk : str).size());
    EXPECT_EQ(text(global(0)), "string data");
    EXPECT_EQ(real_of(global(1)), 6.5);
    EXPECT_EQ(global(2).block<RecordBlock>()->field[0], global(0));
    EXPECT_TRUE(in_block_region(global(2).value));
  }
}

TEST_F(Collector, CollectBuiltinGrowsOnlyAPendingStaticRegion) {
  global(0) = make_string("kept");
  global(1) = real_value(5);
  uint32_t string_size = string_region.size(), block_size = block_region.size();
  uint32_t static_size = static_region.size();
  static_need = 1024;
  // The one Descriptor serves as both argument and result: the integer 1 goes in, and the built-in
  // overwrites it with null.
  Descriptor result = Descriptor::of_integer(1);
  EXPECT_EQ(bi_collect(&result), RC_VALUE);
  EXPECT_TRUE(result.is_null());
  EXPECT_EQ(static_region.size(), static_size + 1024);
  EXPECT_EQ(static_need, 0u);
  EXPECT_EQ(string_region.size(), string_size);
  EXPECT_EQ(block_region.size(), block_size);
  EXPECT_GE(string_region.base, static_region.end);
  EXPECT_EQ(text(global(0)), "kept");
  EXPECT_EQ(real_of(global(1)), 5);
  // With static_need back at 0, a second call must leave the static region at the size the first
  // one gave it.
  bi_collect(&result);
  EXPECT_EQ(static_region.size(), static_size + 1024);
}

}  // namespace
