/*
 * Checks how the regions are laid out, how reserving differs from allocating, what new blocks
 * start with, and how temporary roots are stacked. Reserving string or block space is the step
 * that may collect or grow a region; the allocation after it only takes bytes from the free space.
 * The RegionLayout tests call init_regions themselves, while the other suites are aliases of
 * HeapTest and start from regions of 10240 bytes. Regions, counters, needs and error_number are
 * globals, so a test that counts collections compares with a value read beforehand.
 */
#include "heap_fixture.h"
#include "operators/variables.h"

namespace {

TEST(RegionLayout, RegionsAreAlignedAndSizedFromTheSettings) {
  ASSERT_TRUE(image_reserve());
  addr_t start = program_break();
  // The odd sizes make the rounding visible. The static region asks for 12000 + 4096 = 16096 bytes
  // and gets 32 * 512 = 16384; 10000 and 10001 both round up to 157 * 64 = 10048.
  ASSERT_TRUE(init_regions(1001, 12000, 4096, 10000, 10001));
  EXPECT_EQ(code_area_start, start);
  EXPECT_EQ(static_region.base, (start + 1001 + 3) & ~3u);
  EXPECT_EQ(static_region.free, static_region.base);
  EXPECT_EQ(static_region.size(), 16384u);  // 12000 + 4096 rounded up to 512
  EXPECT_EQ(string_region.base % 64, 0u);
  // Not an equality: aligning the string region to 64 bytes may leave a gap after the static
  // region.
  EXPECT_GE(string_region.base, static_region.end);
  EXPECT_EQ(string_region.size(), 10048u);
  EXPECT_EQ(block_region.base, string_region.end);
  EXPECT_EQ(block_region.size(), 10048u);
  EXPECT_EQ(qualifier_limit, block_region.end);
  EXPECT_EQ(break_end, block_region.end);
  EXPECT_EQ(program_break(), block_region.end);
}

TEST(RegionLayout, FailsWhenTheBreakCannotMove) {
  ASSERT_TRUE(image_reserve());
  // 4096 bytes are far fewer than the three regions need. The limit is global and a plain TEST has
  // no TearDown, so it is lifted again at the end.
  set_image_limit(program_break() + 4096);
  EXPECT_FALSE(init_regions(0, 12000, 4096, 10240, 10240));
  set_image_limit(UINT64_MAX);
}

using Reservations = HeapTest;

TEST_F(Reservations, ExactlyTheFreeSpaceDoesNotCollectOneByteMoreDoes) {
  struct Case {
    const char* name;
    // The region and counter are references, so the checks below see the values a collection
    // leaves, not copies from when the table was built.
    Region& region;
    Status (*reserve)(uint64_t);
    word_t& counter;
  } cases[] = {
      {"string", string_region, reserve_string, collections_string},
      {"block", block_region, reserve_block, collections_block},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef WRUN_GC_STRESS
    word_t before = c.counter;
    EXPECT_EQ(c.reserve(c.region.free_space()), ST_OK);
    EXPECT_EQ(c.counter, before);
    EXPECT_EQ(c.reserve(0), ST_OK);
    EXPECT_EQ(c.counter, before);
#else
    EXPECT_EQ(c.reserve(c.region.free_space()), ST_OK);
#endif
    word_t after_exact = c.counter;
    // Nothing has been allocated since the exact reservation, so one byte more cannot fit. The
    // counter must advance by exactly one, even when the region also has to grow.
    EXPECT_EQ(c.reserve(c.region.free_space() + 1), ST_OK);
    EXPECT_EQ(c.counter, after_exact + 1);
  }
}

TEST_F(Reservations, OnlyTheLastReservationIsRemembered) {
  ASSERT_EQ(reserve_string(100), ST_OK);
  ASSERT_EQ(reserve_string(10), ST_OK);
  // The second reservation replaces the first: 10, neither 110 nor 100. Allocating 4 bytes then
  // leaves 6.
  EXPECT_EQ(string_need, 10u);
  alloc_string("abcd", 4);
  EXPECT_EQ(string_need, 6u);
#if WRUN_CHECKED
  // Allocating past the reservation is a fault the checking builds catch.
  EXPECT_DEATH(alloc_string(nullptr, 50), "n <= string_need");
#else
  // The normal build checks only the free space, not the reservation.
  alloc_string(nullptr, 50);
  // The need is unsigned, so 6 - 50 wraps to 4294967252.
  EXPECT_EQ(string_need, static_cast<uint32_t>(6 - 50));
#endif
}

TEST_F(Reservations, UnmetRequestGrowsTheRegionByTwiceTheRequest) {
  // With the fixture's 10240-byte region n is 30720, so at least 61440 bytes must be free
  // afterwards. The block region has to move up to stay adjacent to the string region's new end.
  uint32_t n = string_region.size() * 3;
  ASSERT_EQ(reserve_string(n), ST_OK);
  EXPECT_GE(string_region.free_space(), 2 * n);
  EXPECT_EQ(string_region.free_space() % 64, 0u);
  EXPECT_EQ(block_region.base, string_region.end);

  uint32_t m = block_region.size() * 3;
  ASSERT_EQ(reserve_block(m), ST_OK);
  EXPECT_GE(block_region.free_space(), 2 * m);
}

TEST_F(Reservations, NoMemoryToGrowReportsTheRegionError) {
  // With the limit at the present break no region can grow, so a request one byte above the free
  // space has to fail. Strings and blocks report different numbers.
  set_image_limit(program_break());
  EXPECT_EQ(reserve_string(string_region.free_space() + 1), ST_ERROR);
  EXPECT_EQ(error_number, -306);
  EXPECT_TRUE(error_value.is_null());
  EXPECT_EQ(reserve_block(block_region.free_space() + 1), ST_ERROR);
  EXPECT_EQ(error_number, -307);
}

// Sizes computed from huge counts (a list of 2^29 slots) pass 32 bits; they
// must not wrap to a small reservation.
TEST_F(Reservations, SizesBeyond32BitsAreRefusedNotWrapped) {
  // The element block takes 36 + 8 * 536870911 = 4294967324 bytes, and the list header adds 24.
  // Cut to 32 bits the sum would be 52, a request that fits easily.
  EXPECT_GT(list_elem_block_bytes(536870911) + sizeof(ListBlock), uint64_t{UINT32_MAX});
  EXPECT_EQ(reserve_string(uint64_t{1} << 32), ST_ERROR);
  EXPECT_EQ(error_number, -306);
  // Truncated to 32 bits this would ask for 16 bytes and succeed.
  EXPECT_EQ(reserve_block((uint64_t{1} << 32) + 16), ST_ERROR);
  EXPECT_EQ(error_number, -307);
  EXPECT_EQ(reserve_block(list_elem_block_bytes(UINT32_MAX)), ST_ERROR);
}

TEST_F(Reservations, AllocatingBeyondTheFreeSpaceIsASystemError) {
  uint32_t free_bytes = string_region.free_space();
  // The death tests run the statement in a child process, so the regions of this process are
  // unchanged for the next line.
  EXPECT_DEATH(alloc_string(nullptr, free_bytes + 1), "string allocation botch");
  EXPECT_DEATH(alloc_block(TypeReal, block_region.free_space() + 4), "block allocation botch");
}

// ---- Block layouts made by the allocators ---------------------------------------

using Allocators = HeapTest;

TEST_F(Allocators, NewBlocksHaveTheirInitialFields) {
  // One reservation covers all seven blocks, 608 bytes in total. No further reservation follows,
  // so the raw pointers taken below stay valid while later blocks are allocated.
  ASSERT_EQ(reserve_block(2000), ST_OK);
  Descriptor name = Descriptor::of_string(3, 1234);
  auto* file = at<FileBlock>(alloc_file(7, -1, name));
  EXPECT_EQ(file->type, TypeFile);
  EXPECT_EQ(file->status, -1);  // widened with sign
  EXPECT_EQ(file->name, name);

  // An invented address: it is only stored in the constructor descriptor and compared.
  addr_t ctor = 0x123450;
  addr_t r = alloc_record(3, ctor);
  auto* rec = at<RecordBlock>(r);
  EXPECT_EQ(rec->size, 16 + 3 * 8);
  EXPECT_EQ(rec->constructor, Descriptor::of_block(TypeProc, ctor));
  EXPECT_EQ(rec->constructor.tag, 0x90000006u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rec->field[i].is_null());
  // Records have no fixed size in the table by type code; the size comes from the block's own
  // field, 16 + 3 * 8 = 40.
  EXPECT_EQ(block_size(r, TypeRecord), 40u);

  addr_t e = alloc_list_elem(4, 2, 1);
  auto* elem = at<ListElemBlock>(e);
  EXPECT_EQ(elem->size, 36 + 4 * 8);
  EXPECT_EQ(elem->slots, 4);
  EXPECT_EQ(elem->first, 2);
  EXPECT_EQ(elem->used, 1);
  EXPECT_TRUE(elem->prev.is_null() && elem->next.is_null() && elem->slot[3].is_null());

  auto* cset = at<CsetBlock>(alloc_cset());
  // A new cset has no bits set, yet its size starts at -1 rather than 0.
  EXPECT_EQ(cset->size, -1);
  for (uint16_t w : cset->bits) EXPECT_EQ(w, 0);

  Descriptor table = Descriptor::of_block(TypeTable, alloc_table(Descriptor::of_integer(5)));
  EXPECT_EQ(table.block<TableBlock>()->defvalue, Descriptor::of_integer(5));
  EXPECT_TRUE(table.block<TableBlock>()->bucket[BUCKETS - 1].is_null());
  auto* tev = at<TableElemVarBlock>(alloc_table_elem_var(table, Descriptor::of_integer(9), 77));
  EXPECT_EQ(tev->type, TypeTableElemVar);
  EXPECT_EQ(tev->link, table);
  EXPECT_EQ(tev->hash, 77);
  EXPECT_TRUE(tev->value.is_null());

  auto* refresh = at<RefreshBlock>(alloc_refresh(0x2000, 2, 3));
  EXPECT_EQ(refresh->size, 56 + 5 * 8);
  EXPECT_EQ(refresh->local_count, 3);

  // Blocks are laid end to end.
  EXPECT_EQ(block_region.free - block_region.base,
            sizeof(FileBlock) + 40 + 68 + sizeof(CsetBlock) + sizeof(TableBlock) + sizeof(TableElemVarBlock) + 96);
}

TEST_F(Allocators, CoexpressionsAreNumberedFromTwoAndListedNewestFirst) {
  coexpr_size = 4000;
  addr_t a = alloc_coexpr();
  ASSERT_NE(a, 0u);
  global(0) = Descriptor::of_block(TypeCoexpr, a);  // a collection may run for b
  addr_t b = alloc_coexpr();
  ASSERT_NE(b, 0u);
  // The fixture gave the main co-expression id 1, so the first one allocated here gets 2.
  EXPECT_EQ(at<CoexprBlock>(a)->id, 2);
  EXPECT_EQ(at<CoexprBlock>(b)->id, 3);
  EXPECT_EQ(coexpr_list, b);
  EXPECT_EQ(at<CoexprBlock>(b)->next, a);
  EXPECT_EQ(at<CoexprBlock>(a)->type, TypeCoexpr);
  EXPECT_EQ(at<CoexprBlock>(a)->activators, 0u);

  addr_t act = alloc_activation_block();
  ASSERT_NE(act, 0u);
  auto* block = at<ActivationStackBlock>(act);
  int16_t count = block->count;
  addr_t older = block->older;  // packed: copied, not bound by reference
  EXPECT_EQ(count, 0);
  EXPECT_EQ(older, 0u);
}

TEST_F(Allocators, KeywordFiguresFollowTheRegions) {
  ASSERT_EQ(reserve_string(5), ST_OK);
  alloc_string("abcde", 5);
  // Index 0 is the static region, 1 the string region and 2 the block region.
  word_t sizes[3], used[3], counts[4];
  region_sizes(sizes);
  storage_in_use(used);
  EXPECT_EQ(sizes[1], static_cast<word_t>(string_region.end - string_region.base));
  EXPECT_EQ(used[1], 5);
  EXPECT_EQ(used[2], 0);
  EXPECT_EQ(used[0], static_cast<word_t>(static_region.free - static_region.base));
  collect_garbage(GC_EXPLICIT);
  collection_counts(counts);
  EXPECT_EQ(counts[0], collections_total);
  EXPECT_GE(counts[0], 1);
}

using TemporaryRoots = HeapTest;

TEST_F(TemporaryRoots, GuardsNestAndGiveBackWhatTheyTook) {
  {
    RootSlots outer(2);
    EXPECT_EQ(root_slot_count, 2);
    EXPECT_TRUE(outer[1].is_null());
    {
      RootSlots inner(3);
      EXPECT_EQ(root_slot_count, 5);
      // Slots are handed out from index 1: outer holds 1 and 2, inner holds 3 to 5. The count is
      // therefore also the index of the last slot taken.
      EXPECT_EQ(&inner[0], &root_slots[3]);
    }
    EXPECT_EQ(root_slot_count, 2);
  }
  EXPECT_EQ(root_slot_count, 0);
#if WRUN_CHECKED
  // Guards must be destroyed in the reverse order of their creation. Deleting the first while the
  // second still holds a slot breaks that, and the checking builds stop.
  EXPECT_DEATH(
      {
        auto* first = new RootSlots(1);
        RootSlots second(1);
        delete first;
      },
      "root_slot_count");
#endif
}

// Assignment through a substring allocates and may collect: a root its
// caller holds stays a root throughout and after.
TEST_F(TemporaryRoots, AssignmentKeepsTheCallersRoots) {
  RootSlots mine(1);
  // This string has no root, so a collection can drop it and slide the kept one down. The check at
  // the end then depends on the slot being updated.
  make_string("garbage before the root");
  mine[0] = make_string("kept");
  global(0) = make_string("hello");
  global(1) = make_string("J");
  ASSERT_EQ(reserve_block(sizeof(SubstrVarBlock)), ST_OK);
  // globals_area is the address of global 0, so the variable names that global. Position 1 with
  // length 1 selects the "h", which the assignment replaces by "J".
  substring_of(Descriptor::of_var(globals_area), global(0), 1, 1, &global(2));
  ASSERT_EQ(doasgn(&global(2), &global(1)), ST_OK);
  // The assignment must release whatever slots it took and leave the caller's one in place.
  EXPECT_EQ(root_slot_count, 1);
  collect_garbage(GC_EXPLICIT);
  EXPECT_EQ(text(mine[0]), "kept");
  EXPECT_EQ(text(global(0)), "Jello");
}

}  // namespace
