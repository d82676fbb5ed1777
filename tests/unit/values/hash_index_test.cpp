#include "values/hash_chains.h"

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "convert/convert.h"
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

// A table or set in global 0 changed through the chain operations, as the
// built-ins change them.
class IndexedChains : public HeapTest {
 protected:
  enum Keys { STRINGS, DENSE_INTEGERS, SPARSE_INTEGERS };
  static constexpr int N = 400;  // indexed from 256 elements on

  void make(bool set) {
    ASSERT_EQ(reserve_block(sizeof(TableBlock)), ST_OK);
    global(0) = set ? Descriptor::of_block(TypeSet, alloc_set())
                    : Descriptor::of_block(TypeTable, alloc_table(Descriptor::null()));
  }
  addr_t block() { return global(0).value; }
  word_t count() { return at<SetBlock>(block())->count; }
  bool is_set() { return global(0).has_type(TypeSet); }

  static Descriptor key(Keys keys, int i) {
    switch (keys) {
      case STRINGS: return make_string(std::to_string(i) + "k");
      case DENSE_INTEGERS: return Descriptor::of_integer(i);
      case SPARSE_INTEGERS: break;
    }
    return Descriptor::of_integer(i * 7919 - 2000000);  // negative and positive, far apart
  }

  void insert(Descriptor k) {
    global(1) = k;
    ASSERT_EQ(reserve_block(sizeof(TableElemBlock)), ST_OK);  // may move everything
    k = global(1);
    const word_t h = hash_number(k);
    Descriptor* link;
    if (hash_lookup(block(), k, h, &link)) return;
    addr_t e = is_set() ? alloc_set_elem(k, h) : alloc_table_elem();
    if (!is_set()) {
      at<TableElemBlock>(e)->hash = h;
      at<TableElemBlock>(e)->key = k;
    }
    hash_insert(block(), Descriptor::of_block(is_set() ? TypeSetElem : TypeTableElem, e), link);
  }
  void remove(const Descriptor& k) {
    if (Descriptor* found = hash_find(block(), k, hash_number(k))) hash_remove(block(), found);
  }
  bool member(const Descriptor& k) { return hash_find(block(), k, hash_number(k)) != nullptr; }

  // Looks keys up until the block is indexed (as it is once walks have
  // cost enough).
  void index_now(Keys keys) {
    for (int round = 0; round < 100 && !hash_indexed(block()); ++round)
      for (int i = 1; i <= N; ++i) member(key(keys, i));
    ASSERT_TRUE(hash_indexed(block()));
  }
};

struct Change {
  bool insert;
  int key;
};
using Changes = std::vector<Change>;

Changes deletes(int from, int to, int by = 1) {
  Changes c;
  for (int i = from; by > 0 ? i <= to : i >= to; i += by) c.push_back({false, i});
  return c;
}
Changes inserts(int from, int to, int by = 1) {
  Changes c = deletes(from, to, by);
  for (Change& x : c) x.insert = true;
  return c;
}
Changes operator+(Changes a, const Changes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keys 1 .. N in an indexed table or set, deleted and inserted again in
// many orders, across the size from which blocks are indexed and with
// collections between: after every change the index agrees with the chains
// and finds exactly the keys present.
TEST_F(IndexedChains, DeletesAndReinsertsInEveryOrder) {
  constexpr int N = IndexedChains::N;
  Changes interleaved, each_again;
  for (int i = 1; i <= N; ++i) {
    interleaved.push_back({false, i});
    if (i % 3 == 0) interleaved.push_back({true, i - 2});
    each_again = each_again + Changes{{false, i}, {true, i}};
  }
  const struct {
    const char* name;
    Changes changes;
  } cases[] = {
      {"half forward", deletes(1, N / 2) + inserts(1, N)},
      {"half reverse", deletes(N, N / 2 + 1, -1) + inserts(N, 1, -1)},
      {"all forward", deletes(1, N) + inserts(1, N)},
      {"all reverse", deletes(N, 1, -1) + inserts(1, N)},
      {"every other", deletes(2, N, 2) + inserts(N, 2, -2)},
      {"interleaved", interleaved + inserts(1, N)},
      {"each again at once", each_again},
      {"all, then half again", deletes(1, N) + inserts(1, N, 2)},
  };
  const struct {
    const char* name;
    Keys keys;
  } kinds[] = {{"strings", STRINGS}, {"dense integers", DENSE_INTEGERS}, {"sparse integers", SPARSE_INTEGERS}};
  for (bool set : {false, true})
    for (const auto& kind : kinds)
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(set ? "set of " : "table of ") + kind.name + ", " + c.name);
        make(set);
        std::set<int> present;
        for (int i = 1; i <= N; ++i) {
          insert(key(kind.keys, i));
          present.insert(i);
        }
        index_now(kind.keys);
        int step = 0;
        for (const Change& change : c.changes) {
          if (++step % 16 == 0) {
            make_garbage();
            collect_garbage(GC_EXPLICIT);
          }
          if (change.insert) {
            insert(key(kind.keys, change.key));
            present.insert(change.key);
          } else {
            remove(key(kind.keys, change.key));
            present.erase(change.key);
          }
          ASSERT_TRUE(hash_index_agrees(block())) << "after change " << step;
          ASSERT_EQ(member(key(kind.keys, change.key)), change.insert) << "after change " << step;
          ASSERT_EQ(count(), static_cast<word_t>(present.size()));
        }
        if (present.size() >= 256) index_now(kind.keys);
        ASSERT_TRUE(hash_index_agrees(block()));
        for (int i = 1; i <= N + 1; ++i) EXPECT_EQ(member(key(kind.keys, i)), present.count(i) == 1) << "key " << i;
      }
}

// Keys equivalent only to themselves (lists) are hashed by their address:
// once a collection has moved them, the index still finds each of them,
// and deletes and inserts still find their elements.
TEST_F(IndexedChains, KeysComparedByAddressAreFoundOnceMoved) {
  constexpr int N = IndexedChains::N;
  for (bool set : {false, true}) {
    SCOPED_TRACE(set ? "set" : "table");
    // Held below the keys until the collection that is to move them.
    ASSERT_EQ(reserve_block(sizeof(RealBlock)), ST_OK);
    global(3) = Descriptor::of_block(TypeReal, alloc_real(0));
    ASSERT_EQ(reserve_block(sizeof(ListBlock) + list_elem_block_bytes(N)), ST_OK);
    addr_t holder = alloc_list(N);
    addr_t slots = alloc_list_elem(N, 0, N);
    at<ListBlock>(holder)->first = at<ListBlock>(holder)->last = Descriptor::of_block(TypeListElem, slots);
    global(2) = Descriptor::of_block(TypeList, holder);
    // Taken again after every reservation, which may move the Blocks.
    auto key = [&](int i) -> Descriptor& { return global(2).block<ListBlock>()->first.block<ListElemBlock>()->slot[i]; };
    for (int i = 0; i < N; ++i) {
      ASSERT_EQ(reserve_block(sizeof(ListBlock)), ST_OK);
      key(i) = Descriptor::of_block(TypeList, alloc_list(0));
    }
    make(set);
    for (int i = 0; i < N; ++i) insert(key(i));
    for (int round = 0; round < 100 && !hash_indexed(block()); ++round)
      for (int i = 0; i < N; ++i) member(key(i));
    const addr_t first_key = key(0).value;
    global(3) = Descriptor::null();
    collect_garbage(GC_EXPLICIT);
    ASSERT_NE(key(0).value, first_key);
    ASSERT_TRUE(hash_indexed(block()));
    ASSERT_TRUE(hash_index_agrees(block()));
    for (int i = 0; i < N; ++i) ASSERT_TRUE(member(key(i))) << "key " << i;
    for (int i = 0; i < N; i += 4) remove(key(i));
    for (int i = 0; i < N; i += 8) insert(key(i));
    ASSERT_TRUE(hash_index_agrees(block()));
    ASSERT_EQ(count(), N - N / 8);
    for (int i = 0; i < N; ++i) EXPECT_EQ(member(key(i)), i % 4 != 0 || i % 8 == 0) << "key " << i;
  }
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
