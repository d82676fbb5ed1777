#include "builtins/hash_chains.h"

#include <memory>
#include <unordered_map>

#include "builtins/hash_index.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "values/regions.h"

namespace {
// Table and set elements share the layout up to the key or member.
static_assert(offsetof(TableElemBlock, link) == offsetof(SetElemBlock, link));
static_assert(offsetof(TableElemBlock, key) == offsetof(SetElemBlock, member));
static_assert(offsetof(TableBlock, count) == offsetof(SetBlock, count));

// Below this many elements the chains are short enough to walk.
constexpr word_t INDEX_FROM = 64;

word_t& count_of(addr_t block) { return at<SetBlock>(block)->count; }

// The indexes of the large tables and sets, dropped whenever Blocks move.
struct Indexes {
  uint64_t epoch = ~uint64_t{0};
  std::unordered_map<addr_t, std::unique_ptr<HashIndex>> by_block;
  addr_t last_block = 0;
  HashIndex* last = nullptr;
  Descriptor found;  // designates the element an indexed lookup found
} indexes;

// The block's index, built on first need; null for a small block.
HashIndex* index_of(addr_t block) {
  if (indexes.epoch != block_epoch) {
    indexes.by_block.clear();
    indexes.epoch = block_epoch;
    indexes.last_block = 0;
  }
  if (block == indexes.last_block) return indexes.last;
  auto found = indexes.by_block.find(block);
  if (found == indexes.by_block.end()) {
    if (count_of(block) < INDEX_FROM) return nullptr;
    found = indexes.by_block.emplace(block, std::make_unique<HashIndex>(block)).first;
  }
  indexes.last_block = block;
  return indexes.last = found->second.get();
}

// The walk along one chain that the index stands in for.
int chain_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link) {
  Descriptor* l = &hash_buckets(block)[bucket_of(h)];
  while (!l->is_null()) {
    SetElemBlock* e = l->block<SetElemBlock>();
    if (e->hash > h) break;
    if (e->hash == h && values_equivalent(e->member, key)) {
      *link = l;
      return 1;
    }
    l = &e->link;
  }
  *link = l;
  return 0;
}

int indexed_lookup(HashIndex* index, addr_t block, const Descriptor& key, word_t h, Descriptor** link) {
  if (addr_t e = index->find(key, h)) {
    indexes.found = Descriptor::of_block(static_cast<uint32_t>(read_word(e)), e);
    *link = &indexes.found;
    return 1;
  }
  *link = index->insertion_link(hash_buckets(block), h);
  return 0;
}
}  // namespace

Descriptor* hash_buckets(addr_t block) {
  if (read_word(block) == TypeTable) return at<TableBlock>(block)->bucket;
  return at<SetBlock>(block)->bucket;
}

int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link) {
  HashIndex* index = index_of(block);
  if (!index) return chain_lookup(block, key, h, link);
  int found = indexed_lookup(index, block, key, h, link);
#ifdef WRUN_GC_STRESS
  Descriptor* walked;
  bool same = chain_lookup(block, key, h, &walked) == found && (found ? *walked == **link : walked == *link);
  if (!same) system_error("hash index disagrees with chains");
#endif
  return found;
}

void hash_insert(addr_t block, const Descriptor& element, Descriptor* link) {
  // Taken before the element is linked: an index built now must not see it yet.
  HashIndex* index = index_of(block);
  element.block<SetElemBlock>()->link = *link;
  *link = element;
  ++count_of(block);
  if (index) index->inserted(element.value);
}

void hash_remove(addr_t block, Descriptor* found) {
  const addr_t e = found->value;
  Descriptor* link = found;
  if (HashIndex* index = index_of(block)) {
    link = index->link_to(hash_buckets(block), e);
    index->removing(e, link);
  }
  *link = at<SetElemBlock>(e)->link;
  --count_of(block);
}
