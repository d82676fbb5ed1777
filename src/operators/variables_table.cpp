/*
 * Searches one bucket's chain, kept in ascending hash order, for the link where a key belongs.
 */
#include "operators/variables_table.h"

#include "convert/convert.h"

Descriptor* table_chain_place(TableBlock* table, const Descriptor& key, word_t h, bool* found) {
  word_t bucket = h % BUCKETS;
  // The remainder takes h's sign, so a negative hash would index below the array.
  if (bucket < 0) bucket += BUCKETS;
  Descriptor* link = &table->bucket[bucket];
  *found = false;
  while (!link->is_null()) {
    TableElemBlock* e = link->block<TableElemBlock>();
    if (e->hash > h) break;
    if (e->hash == h && values_equivalent(e->key, key)) {
      *found = true;
      break;
    }
    link = &e->link;
  }
  return link;
}
