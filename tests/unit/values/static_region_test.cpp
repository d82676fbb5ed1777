/*
 * Exercises the allocator of the static region through the addresses it hands out and the chunk
 * headers in front of them. Free chunks form a linked list: an allocation takes an exact fit or
 * cuts the tail off a larger chunk, and freeing merges neighbours. When space runs short the
 * region is enlarged, which moves the string and block regions above it. Several tests allocate a
 * small guard chunk below the ones they free, so that these do not merge with the remaining free
 * space.
 */
#include <cerrno>
#include <cstdio>

#include "heap_fixture.h"

namespace {

using StaticAllocator = HeapTest;

// The header takes the 8 bytes before the address handed out; its size counts units of 8 bytes.
uint32_t chunk_units(addr_t p) { return at<StaticChunk>(p - 8)->size; }

TEST_F(StaticAllocator, SizeInUnitsIncludesTheHeader) {
  // Bytes are rounded up to whole units and one is added for the header: 9 bytes need 2 + 1 = 3,
  // and 65535 need 8192 + 1 = 8193.
  struct {
    uint32_t bytes, units;
  } cases[] = {{0, 1}, {1, 2}, {8, 2}, {9, 3}, {512, 65}, {65535, 8193}};
  for (auto c : cases) {
    addr_t p = static_alloc(c.bytes);
    ASSERT_NE(p, 0u) << c.bytes;
    EXPECT_EQ(chunk_units(p), c.units) << c.bytes;
  }
}

TEST_F(StaticAllocator, ExactFitIsUnlinked) {
  addr_t a = static_alloc(40);  // 6 units
  addr_t guard = static_alloc(8);
  ASSERT_TRUE(a && guard);
  static_free(a);
  EXPECT_EQ(static_alloc(40), a);
  // The chunk left the list: the next request comes from elsewhere.
  addr_t again = static_alloc(40);
  EXPECT_NE(again, a);
  EXPECT_NE(again, 0u);
}

TEST_F(StaticAllocator, ChunkOneUnitLargerIsSplitAtItsTail) {
  addr_t a = static_alloc(48);  // 7 units
  addr_t guard = static_alloc(8);
  ASSERT_TRUE(a && guard);
  static_free(a);
  addr_t b = static_alloc(40);  // 6 units: the tail of a's chunk
  // The header of the new chunk lies one unit after the old header, at a itself, so its memory
  // starts at a + 8.
  EXPECT_EQ(b, a + 8);
  EXPECT_EQ(chunk_units(a), 1u);  // a one-unit chunk stays in the list
  EXPECT_EQ(chunk_units(b), 6u);
}

TEST_F(StaticAllocator, FreeingBetweenTwoFreeChunksMergesAllThree) {
  // Allocations come from the top of the free space downward.
  addr_t a = static_alloc(24);  // 4 units, highest
  addr_t b = static_alloc(24);
  addr_t c = static_alloc(24);
  addr_t guard = static_alloc(8);
  ASSERT_TRUE(a && b && c && guard);
  ASSERT_EQ(b + 32, a);
  ASSERT_EQ(c + 32, b);
  static_free(a);
  static_free(c);
  static_free(b);
  // Three chunks of 4 units become one of 12, starting at the lowest. The headers of a and b are
  // now inside it, so no link may lead to them.
  EXPECT_EQ(chunk_units(c), 12u);
  addr_t next = at<StaticChunk>(c - 8)->next;
  EXPECT_NE(next, a - 8);
  EXPECT_NE(next, b - 8);
}

TEST_F(StaticAllocator, ZallocClearsTheMemory) {
  addr_t a = static_alloc(64);
  std::memset(at(a), 0xff, 64);
  static_free(a);
  addr_t z = static_zalloc(8, 8);
  // Getting the same address back is what makes the test meaningful: this memory was filled with
  // 0xff.
  ASSERT_EQ(z, a);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(at(z)[i], 0);
}

TEST_F(StaticAllocator, ShortageGrowsTheRegionAndMovesTheOthersUp) {
  ASSERT_EQ(reserve_string(5), ST_OK);
  global(0) = Descriptor::of_string(5, alloc_string("hello", 5));
  ASSERT_EQ(reserve_block(sizeof(RealBlock)), ST_OK);
  global(1) = Descriptor::of_block(TypeReal, alloc_real(2.5));
  addr_t old_string_base = string_region.base;
  uint32_t static_size = static_region.size();

  // More than the whole region, so no amount of collecting could satisfy it.
  addr_t big = static_alloc(static_size + 1000);
  ASSERT_NE(big, 0u);
  EXPECT_GT(static_region.size(), static_size + 1000);
  EXPECT_GT(string_region.base, old_string_base);
  EXPECT_EQ(static_need, 0u);
  EXPECT_GE(collections_static, 1);
  EXPECT_EQ(text(global(0)), "hello");
  // Copied first, because EXPECT_EQ binds references and a double inside a 12-byte block need not
  // be 8-byte aligned.
  double value = global(1).block<RealBlock>()->value;
  EXPECT_EQ(value, 2.5);
  EXPECT_TRUE(string_region.holds(global(0).value));
  EXPECT_TRUE(block_region.base <= global(1).value && global(1).value < block_region.free);
}

// Allocations that all stay (as live co-expressions do): with a fixed
// step nearly every one collects; growing by a quarter of the region, the
// collections grow only with the logarithm of the count.
TEST_F(StaticAllocator, GrowthStepIsFixedOnlyWhenStatincrIsGiven) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed step" : "growing step");
    static_increment_fixed = fixed;
    uint32_t start_size = static_region.size();
    // Both passes run in the same heap, so the second starts from a larger region and a counter
    // that is already advanced.
    word_t start_collections = collections_static;
    for (int k = 0; k < 200; ++k) {
      uint32_t before = static_region.size();
      ASSERT_NE(static_alloc(4000), 0u);
      uint32_t grown = static_region.size() - before;
      if (fixed) {
        EXPECT_EQ(grown % static_increment, 0u);
        EXPECT_LE(grown, 4096u + static_increment);
      }
    }
    word_t collections = collections_static - start_collections;
    if (fixed)
      EXPECT_GT(collections, 100);
    else
      EXPECT_LT(collections, 40);
    EXPECT_GE(static_region.size(), start_size + 200 * 4000);
  }
  static_increment_fixed = false;
}

TEST_F(StaticAllocator, ShortageWithoutMemoryGivesNullAnd305) {
  set_image_limit(program_break());
  coexpr_size = 4000;
  addr_t c = 0;
  int made = 0;
  while ((c = alloc_coexpr()) != 0) {
    // Each co-expression needs a global to stay alive; this stops the loop before it writes past
    // the global area.
    ASSERT_LT(made, GLOBALS);
    global(made++) = Descriptor::of_block(TypeCoexpr, c);  // all stay alive
  }
  EXPECT_EQ(error_number, -305);
  EXPECT_EQ(static_alloc(static_region.size()), 0u);
}

TEST_F(StaticAllocator, BeforeTheRegionExistsIsASystemError) {
  Region saved = static_region;
  static_region = {};
  EXPECT_DEATH(static_alloc(8), "malloc: static region not initialized");
  static_region = saved;
}

TEST_F(StaticAllocator, StreamBufferComesFromTheStaticRegionAndGoesBack) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // A trial allocation finds the chunk that the next request of this size will get.
  addr_t spot = static_alloc(STREAM_BUFFER_BYTES);
  static_free(spot);
  ASSERT_TRUE(stream_buffer(f));
  addr_t other = static_alloc(STREAM_BUFFER_BYTES);
  EXPECT_NE(other, spot);  // the buffer holds that chunk
  static_free(other);
  EXPECT_TRUE(stream_buffer(f));  // has one already: left alone
  std::fputs("buffered", f);
  std::rewind(f);
  char text[16] = {};
  ASSERT_EQ(std::fread(text, 1, 8, f), 8u);
  EXPECT_STREQ(text, "buffered");
  std::fflush(f);
  // The stream must let go of the buffer before its chunk is freed, or closing could still use
  // that memory.
  std::setvbuf(f, nullptr, _IONBF, 0);  // detached, as close does
  stream_buffer_release(f);
  std::fclose(f);
  EXPECT_EQ(static_alloc(STREAM_BUFFER_BYTES), spot);
}

}  // namespace
