#include "values/hash_chains.h"

#include <memory>
#include <unordered_map>

#include "convert/convert.h"
#include "diag/assertions.h"
#include "diag/errors.h"
#include "values/gc_internal.h"
#include "values/regions.h"

namespace {
// Table and set elements share the layout up to the key or member.
static_assert(offsetof(TableElemBlock, link) == offsetof(SetElemBlock, link));
static_assert(offsetof(TableElemBlock, key) == offsetof(SetElemBlock, member));
static_assert(offsetof(TableBlock, count) == offsetof(SetBlock, count));

// Below this many elements the chains are short enough to walk.
constexpr word_t INDEX_FROM = 256;
// An index costs about as much to build as this many steps of a walk per
// element it holds.
constexpr word_t BUILD_STEPS = 8;

word_t& count_of(addr_t block) { return at<SetBlock>(block)->count; }

// The indexes of the large tables and sets, relocated by each collection.
// A block gets one once its lookups since then have walked enough chain
// elements that building it never costs more than walking has.
struct Indexes {
  uint64_t epoch = 0;
  std::unordered_map<addr_t, std::unique_ptr<HashIndex>> by_block;
  std::unordered_map<addr_t, word_t> walked;  // chain elements walked, by block without an index
  addr_t last_block = 0;
  HashIndex* last = nullptr;
  Descriptor found;         // designates the element an indexed lookup found
  Descriptor found_by_key;  // likewise for hash_find_key, apart from the last lookup's
} indexes;

// The last indexed lookup, until the chains change or Blocks move: one key
// is often looked up several times running (t[k] +:= 1 subscripts, reads
// and assigns).
struct LastLookup {
  addr_t block = 0;
  Descriptor key;
  word_t h = 0;
  int found = 0;
  Descriptor* link = nullptr;
} last_lookup;

// A new image holds none of the Blocks indexed.
void forget_moved_blocks() {
  if (indexes.epoch == block_epoch) return;
  indexes.by_block.clear();
  indexes.walked.clear();
  indexes.epoch = block_epoch;
  indexes.last_block = 0;
  last_lookup.block = 0;
}

// The block's index, or null. A block holds one only while it has
// INDEX_FROM elements or more: hash_remove drops it below that, since no
// change made while it is skipped would reach it.
HashIndex* index_of(addr_t block) {
  forget_moved_blocks();
  if (block == indexes.last_block) return indexes.last;
  if (count_of(block) < INDEX_FROM) return nullptr;
  auto found = indexes.by_block.find(block);
  if (found == indexes.by_block.end()) return nullptr;
  indexes.last_block = block;
  return indexes.last = found->second.get();
}

// Counts a walk of steps elements along a chain of a block without an
// index, and builds its index when the walks have cost enough.
void walked(addr_t block, [[maybe_unused]] word_t steps) {
  if (count_of(block) < INDEX_FROM) return;
#ifndef WRUN_GC_STRESS
  // (The stress build indexes at once, to check every index against the chains.)
  word_t& total = indexes.walked[block];
  total += steps;
  if (total < BUILD_STEPS * count_of(block)) return;
#endif
  indexes.walked.erase(block);
  indexes.by_block.emplace(block, std::make_unique<HashIndex>(block));
}

// The walk along one chain that the index stands in for.
int chain_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link, word_t* steps) {
  Descriptor* l = &hash_buckets(block)[bucket_of(h)];
  word_t n = 0;
  while (!l->is_null()) {
    SetElemBlock* e = l->block<SetElemBlock>();
    n += e->hash == h ? 4 : 1;  // a comparison of keys costs more than one of hash numbers
    if (e->hash > h) break;
    if (e->hash == h && values_equivalent(e->member, key)) {
      *link = l;
      *steps = n;
      return 1;
    }
    l = &e->link;
  }
  *link = l;
  *steps = n;
  return 0;
}

// Designates element e through *d.
Descriptor* designate(Descriptor* d, addr_t e) {
  *d = Descriptor::of_block(static_cast<uint32_t>(read_word(e)), e);
  return d;
}

// A miss leaves *link null unless want_link.
int indexed_lookup(HashIndex* index, addr_t block, const Descriptor& key, word_t h, Descriptor** link, bool want_link) {
  LastLookup& last = last_lookup;
  if (last.block != block || !(last.key == key) || last.h != h) {
    last = {block, key, h, 0, nullptr};
    if (addr_t e = index->find(key)) {
      designate(&indexes.found, e);
      last.found = 1;
      last.link = &indexes.found;
    }
  }
  if (!last.found && !last.link && want_link) last.link = index->insertion_link(hash_buckets(block), h);
  *link = last.link;
  return last.found;
}

int lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link, bool want_link) {
  HashIndex* index = index_of(block);
  word_t steps;
  if (!index) {
    int found = chain_lookup(block, key, h, link, &steps);
    walked(block, steps);
    return found;
  }
  int found = indexed_lookup(index, block, key, h, link, want_link);
#ifdef WRUN_GC_STRESS
  Descriptor* walked;
  bool same = chain_lookup(block, key, h, &walked, &steps) == found &&
              (found ? *walked == **link : walked == *link || (!want_link && !*link));
  if (!same) system_error("hash index disagrees with chains");
#endif
  return found;
}

// Whether the block's index, if it has one, describes its chains: all of
// them, or the one of hash number *h (after a change of that chain).
bool index_agrees(addr_t block, const word_t* h) {
  auto found = indexes.by_block.find(block);
  if (found == indexes.by_block.end()) return true;
  HashIndex& index = *found->second;
  const word_t count = count_of(block);
  return count >= INDEX_FROM &&
         (h ? index.agrees(hash_buckets(block), *h, count) : index.agrees(hash_buckets(block), count));
}
}  // namespace

void relocate_hash_indexes() {
  indexes.walked.clear();
  indexes.last_block = 0;
  last_lookup.block = 0;
  std::unordered_map<addr_t, std::unique_ptr<HashIndex>> moved;
  // (A collection for strings alone often moves no Block.)
  const bool stay = live_blocks_stay();
  size_t lookups = 0;
  for (auto& entry : indexes.by_block) lookups += 1 + (stay ? 0 : entry.second->addresses());
  expect_moved_block_lookups(lookups);
  for (auto& [block, index] : indexes.by_block) {
    // The elements of a block that survived survived with it.
    if (addr_t now = moved_block(block)) {
      if (!stay) index->relocate(moved_block);
      moved.emplace(now, std::move(index));
    }
  }
  indexes.by_block.swap(moved);
  indexes.epoch = block_epoch;
}

Descriptor* hash_buckets(addr_t block) {
  if (read_word(block) == TypeTable) return at<TableBlock>(block)->bucket;
  return at<SetBlock>(block)->bucket;
}

int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link) {
  return lookup(block, key, h, link, true);
}

Descriptor* hash_find(addr_t block, const Descriptor& key, word_t h) {
  Descriptor* link;
  return lookup(block, key, h, &link, false) ? link : nullptr;
}

Descriptor* hash_find_key(addr_t block, const Descriptor& key, word_t* h) {
#ifndef WRUN_GC_STRESS
  // (The stress build takes hash_find, which checks the index against the chains.)
  if (HashIndex* index = index_of(block))
    if (addr_t e = index->find(key)) return designate(&indexes.found_by_key, e);
#endif
  *h = hash_number(key);
  return hash_find(block, key, *h);
}

void hash_insert(addr_t block, const Descriptor& element, Descriptor* link) {
  // Taken before the element is linked: an index built now must not see it yet.
  HashIndex* index = index_of(block);
  last_lookup.block = 0;
  element.block<SetElemBlock>()->link = *link;
  *link = element;
  ++count_of(block);
  if (index) {
    Descriptor* buckets = hash_buckets(block);
    bool heads_bucket = link >= buckets && link < buckets + BUCKETS;
    index->inserted(element.value,
                    heads_bucket ? 0 : addr_of(link) - static_cast<addr_t>(offsetof(SetElemBlock, link)));
  }
  WRUN_ASSERT(index_agrees(block, &element.block<SetElemBlock>()->hash));
}

void hash_remove(addr_t block, Descriptor* found) {
  const addr_t e = found->value;
  Descriptor* link = found;
  last_lookup.block = 0;
  HashIndex* index = index_of(block);
  if (index) {
    link = index->link_to(hash_buckets(block), e);
    index->removing(e, link);
  }
  *link = at<SetElemBlock>(e)->link;
  if (--count_of(block) < INDEX_FROM && index) {
    indexes.by_block.erase(block);
    indexes.last_block = 0;
  }
  WRUN_ASSERT(index_agrees(block, &at<SetElemBlock>(e)->hash));
}

bool hash_indexed(addr_t block) { return index_of(block) != nullptr; }

bool hash_index_agrees(addr_t block) {
  forget_moved_blocks();
  return index_agrees(block, nullptr);
}
