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

// *link is the Descriptor (a bucket or an element's link) that points to the
// element holding key (result 1), or the place where an element for key
// belongs (result 0). Valid until the next allocation.
int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link);
// Adds element (a Block whose link follows its hash word) at link; count + 1.
void hash_insert(addr_t block, const Descriptor& element, Descriptor* link);
// Unlinks the element link points to; count - 1.
void hash_remove(addr_t block, Descriptor* link);
