// The built-ins table, set, insert, delete and member.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/hash_chains.h"
#include "values/regions.h"

namespace {
// S must be a table or a set (122).
bool table_or_set(Descriptor* s) {
  if (s->has_type(TypeTable) || s->has_type(TypeSet)) return true;
  run_error(122, s);
  return false;
}
}  // namespace

int16_t bi_table(Descriptor* args) {
  if (!reserve_block_or_report(sizeof(TableBlock))) return RC_FAIL;
  args[0] = Descriptor::of_block(TypeTable, alloc_table(args[1]));
  return RC_VALUE;
}

int16_t bi_set(Descriptor* args) {
  Descriptor& l = args[1];
  if (!l.is_null() && !l.has_type(TypeList)) return fail_with_error(108, &l);
  // The list's count is an upper bound for the members: duplicates leave part of the reservation
  // unused.
  uint32_t n = l.is_null() ? 0 : static_cast<uint32_t>(l.block<ListBlock>()->count);
  if (!reserve_block_or_report(sizeof(SetBlock) + n * sizeof(SetElemBlock))) return RC_FAIL;
  addr_t set = alloc_set();
  args[0] = Descriptor::of_block(TypeSet, set);
  if (n == 0) return RC_VALUE;
  // Nothing below can collect: the whole set was reserved at once.
  for (Descriptor b = l.block<ListBlock>()->first; b.has_type(TypeListElem);) {
    ListElemBlock* e = b.block<ListElemBlock>();
    for (word_t k = 0; k < e->used; ++k) {
      // The slots are circular, so the index wraps: first 5, used 4 and 8 slots give 5, 6, 7, 0.
      const Descriptor v = e->slot[(e->first + k) % e->slots];
      word_t h = hash_number(v);
      Descriptor* link;
      // Repeated values are dropped here; link, set by the failed lookup, tells hash_insert where
      // the new element goes.
      if (!hash_lookup(set, v, h, &link))
        hash_insert(set, Descriptor::of_block(TypeSetElem, alloc_set_elem(v, h)), link);
    }
    b = e->next;
  }
  return RC_VALUE;
}

int16_t bi_insert(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  const bool is_set = args[1].has_type(TypeSet);
  // The space is taken before s and link are set, since a collection between lookup and insertion
  // could leave them stale. A key already present leaves it unused.
  if (!reserve_block_or_report(is_set ? sizeof(SetElemBlock) : sizeof(TableElemBlock))) return RC_FAIL;
  addr_t s = args[1].value;
  word_t h = hash_number(args[2]);
  Descriptor* link;
  int found = hash_lookup(s, args[2], h, &link);
  if (is_set) {
    if (!found) hash_insert(s, Descriptor::of_block(TypeSetElem, alloc_set_elem(args[2], h)), link);
  } else {
    if (!found) {
      addr_t e = alloc_table_elem();
      at<TableElemBlock>(e)->hash = h;
      at<TableElemBlock>(e)->key = args[2];
      hash_insert(s, Descriptor::of_block(TypeTableElem, e), link);
    }
    // After hash_insert link refers to the new element, so this one store serves both a new key
    // and the replacement of an old value.
    link->block<TableElemBlock>()->value = args[3];
  }
  args[0] = args[1];
  return RC_VALUE;
}

int16_t bi_delete(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  // Deleting a key that is not there changes nothing and still succeeds with args[1].
  if (Descriptor* found = hash_find(args[1].value, args[2], hash_number(args[2]))) hash_remove(args[1].value, found);
  args[0] = args[1];
  return RC_VALUE;
}

int16_t bi_member(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  // An absent key fails without an error report; for a table, success gives back the key and not
  // its value.
  if (!hash_find(args[1].value, args[2], hash_number(args[2]))) return RC_FAIL;
  args[0] = args[2];
  return RC_VALUE;
}
