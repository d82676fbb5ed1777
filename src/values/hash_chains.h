// The chains of tables and sets: 37 buckets, each chain in ascending order
// of hash number, equal hash numbers in insertion order.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// The bucket Descriptors of a TableBlock or SetBlock.
Descriptor* hash_buckets(addr_t block);

inline int bucket_of(word_t h) {
  int b = h % BUCKETS;
  return b < 0 ? b + BUCKETS : b;
}

// Result 1: *link designates the element holding key (read it, never store
// through it). Result 0: *link is the Descriptor (a bucket or an element's
// link) where an element for key belongs. Valid until the next allocation.
// Large blocks are looked up through an index (values/hash_index.h).
int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link);
// The element holding key, designated as by a successful hash_lookup, or
// null: for lookups that insert nothing.
Descriptor* hash_find(addr_t block, const Descriptor& key, word_t h);
// Adds element (a Block whose link follows its hash word) at a link that
// hash_lookup gave for its key; count + 1.
void hash_insert(addr_t block, const Descriptor& element, Descriptor* link);
// Unlinks the element that a successful hash_lookup designated; count - 1.
void hash_remove(addr_t block, Descriptor* found);
