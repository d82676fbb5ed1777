#include "values/hash_chains.h"

#include <iterator>
#include <set>
#include <string>

#include "heap_fixture.h"

namespace {

using KeyHash = HeapTest;

// Every character takes part: changing any one of them changes the hash,
// for every length around the word size; equal texts anywhere hash alike.
TEST_F(KeyHash, EveryCharacterOfAStringCounts) {
  for (size_t n = 1; n <= 40; ++n) {
    std::string base(n, 'a');
    std::set<uint32_t> seen{key_hash(make_string(base))};
    for (size_t k = 0; k < n; ++k) {
      std::string changed = base;
      changed[k] = 'b';
      EXPECT_TRUE(seen.insert(key_hash(make_string(changed))).second) << "length " << n << ", character " << k;
      EXPECT_EQ(key_hash(make_string(changed)), key_hash(make_string(changed)));
    }
  }
  EXPECT_NE(key_hash(make_string("")), key_hash(make_string(std::string(1, '\0'))));
}

TEST_F(KeyHash, EquivalentNumbersHashAlike) {
  ASSERT_EQ(reserve_block(4 * sizeof(RealBlock)), ST_OK);
  Descriptor zero = Descriptor::of_block(TypeReal, alloc_real(0.0));
  Descriptor minus_zero = Descriptor::of_block(TypeReal, alloc_real(-0.0));
  Descriptor half = Descriptor::of_block(TypeReal, alloc_real(0.5));
  Descriptor half_again = Descriptor::of_block(TypeReal, alloc_real(0.5));
  EXPECT_EQ(key_hash(zero), key_hash(minus_zero));
  EXPECT_EQ(key_hash(half), key_hash(half_again));
  EXPECT_NE(key_hash(zero), key_hash(half));
  EXPECT_NE(key_hash(Descriptor::of_integer(1)), key_hash(Descriptor::of_integer(2)));
}

}  // namespace

// The greatest hash number of a bucket below another, across empty words
// and empty summary words, checked against a plain ordered set after
// random settings and clearings.
TEST(DenseHashes, BelowAgreesWithAnOrderedSet) {
  constexpr word_t RANGE = 400000;  // several summary words per bucket
  DenseHashes dense;
  dense.widen(RANGE);
  std::set<word_t> held[BUCKETS];
  uint64_t x = 88172645463325252ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  auto check = [&](int b, size_t j) {
    word_t got = -1;
    const bool found = dense.below(b, j, &got);
    const word_t limit = j > size_t(RANGE) ? RANGE + BUCKETS : static_cast<word_t>(j) * BUCKETS + b;
    auto it = held[b].lower_bound(limit);
    if (it == held[b].begin()) {
      EXPECT_FALSE(found) << "bucket " << b << " below " << j;
    } else {
      EXPECT_TRUE(found) << "bucket " << b << " below " << j;
      EXPECT_EQ(got, *std::prev(it)) << "bucket " << b << " below " << j;
    }
  };
  for (int round = 0; round < 3000; ++round) {
    // Clusters and isolated hash numbers, so that words and summary words
    // fill and empty again.
    const word_t h = next() % 4 ? static_cast<word_t>(next() % 2000) : static_cast<word_t>(next() % RANGE);
    const int b = h % BUCKETS;
    if (held[b].count(h)) {
      dense.clear(h);
      held[b].erase(h);
    } else {
      dense.set(h);
      held[b].insert(h);
    }
    check(b, next() % (RANGE / BUCKETS + 2));
    check(b, SIZE_MAX);
    check(static_cast<int>(next() % BUCKETS), static_cast<size_t>(h / BUCKETS));
  }
  // Emptied again: nothing below anything.
  for (int b = 0; b < BUCKETS; ++b) {
    for (word_t h : held[b]) dense.clear(h);
    held[b].clear();
    check(b, SIZE_MAX);
  }
}
