// The chain search that dereferencing and assignment through a
// table-element trapped variable share.
#pragma once
#include "values/descriptor.h"

// The Descriptor (bucket or link field) that points at the element of
// table with key (hash number h), or where such an element belongs; *found
// tells which.
Descriptor* table_chain_place(TableBlock* table, const Descriptor& key, word_t h, bool* found);
