#include "values/hash_chains.h"

#include "convert/convert.h"

namespace {
// Table and set elements share the layout up to the key or member.
static_assert(offsetof(TableElemBlock, link) == offsetof(SetElemBlock, link));
static_assert(offsetof(TableElemBlock, key) == offsetof(SetElemBlock, member));
static_assert(offsetof(TableBlock, count) == offsetof(SetBlock, count));

word_t& count_of(addr_t block) { return at<SetBlock>(block)->count; }
}  // namespace

Descriptor* hash_buckets(addr_t block) {
  if (read_word(block) == TypeTable) return at<TableBlock>(block)->bucket;
  return at<SetBlock>(block)->bucket;
}

int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link) {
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

void hash_insert(addr_t block, const Descriptor& element, Descriptor* link) {
  element.block<SetElemBlock>()->link = *link;
  *link = element;
  ++count_of(block);
}

void hash_remove(addr_t block, Descriptor* link) {
  *link = link->block<SetElemBlock>()->link;
  --count_of(block);
}
