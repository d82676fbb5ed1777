// The built-ins of lists (list, push, put, get, pop, pull) and of tables and
// sets (table, set, insert, delete, member).
#include <algorithm>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "values/hash_chains.h"
#include "values/regions.h"

// ---- The list built-ins: list, push, put, get, pop, pull. A list is a chain of
// element Blocks whose slots are used circularly.

namespace {
constexpr word_t MIN_SLOTS = 8;

ListBlock* list_of(const Descriptor& d) { return d.block<ListBlock>(); }
ListElemBlock* elem_of(const Descriptor& d) { return d.block<ListElemBlock>(); }

bool is_list_or_report(Descriptor* l) {
  if (l->has_type(TypeList)) return true;
  run_error(108, l);
  return false;
}

// push (front) and put (back).
RoutineCode add_element(Descriptor* args, bool front) {
  if (!is_list_or_report(&args[1])) return RC_FAIL;
  if (front) forget_list_cursor();
  ListElemBlock* b = elem_of(front ? list_of(args[1])->first : list_of(args[1])->last);
  if (b->used >= b->slots) {
    // A new Block grows with the list: half its count, but at least 8 slots. When memory is short
    // the request is quartered: with 100 elements it asks for 50 slots, then 12, and then gives
    // up, since 3 is below the minimum. Only that last failure is reported.
    word_t n = std::max(MIN_SLOTS, list_of(args[1])->count / 2);
    while (reserve_block(list_elem_block_bytes(n)) == ST_ERROR) {
      n /= 4;
      if (n < MIN_SLOTS) return fail_recorded_error();
    }
    // The reservation may have collected: take the header again.
    ListBlock* l = list_of(args[1]);
    Descriptor nb = Descriptor::of_block(TypeListElem, alloc_list_elem(n, 0, 0));
    // The new Block is linked to the old end in both directions before the header moves, because
    // the header is the way to that old end.
    if (front) {
      elem_of(nb)->next = l->first;
      elem_of(l->first)->prev = nb;
      l->first = nb;
    } else {
      elem_of(nb)->prev = l->last;
      elem_of(l->last)->next = nb;
      l->last = nb;
    }
    b = elem_of(nb);
  }
  word_t i;
  if (front) {
    // Pushes fill downwards and wrap: in a new Block with first 0 and 8 slots the value lands in
    // slot 7, the next one in 6.
    i = b->first - 1;
    if (i < 0) i = b->slots - 1;
    b->first = i;
  } else {
    // The free slot after the used ones: with first 6, used 3 and 8 slots, 9 becomes 1. One
    // subtraction is enough, as first and used are both below slots here.
    i = b->first + b->used;
    if (i >= b->slots) i -= b->slots;
  }
  b->slot[i] = args[2];
  ++b->used;
  ++list_of(args[1])->count;
  args[0] = args[1];
  return RC_VALUE;
}

// get/pop (front) and pull (back).
RoutineCode remove_element(Descriptor* args, bool front) {
  if (!is_list_or_report(&args[1])) return RC_FAIL;
  ListBlock* l = list_of(args[1]);
  if (l->count <= 0) return RC_FAIL;
  forget_list_cursor();
  ListElemBlock* b = elem_of(front ? l->first : l->last);
  // An end Block may be empty while the list is not. Only one Block is skipped, so its neighbour
  // must hold an element.
  if (b->used <= 0) {
    // An emptied end Block leaves the chain when the next removal finds it.
    if (front) {
      l->first = b->next;
      elem_of(l->first)->prev = Descriptor::null();
      b = elem_of(l->first);
    } else {
      l->last = b->prev;
      elem_of(l->last)->next = Descriptor::null();
      b = elem_of(l->last);
    }
  }
  if (front) {
    args[0] = b->slot[b->first];
    // Clearing the slot keeps the list from holding on to a value it no longer contains.
    b->slot[b->first] = Descriptor::null();
    if (++b->first >= b->slots) b->first = 0;
  } else {
    word_t i = b->first + b->used - 1;
    if (i >= b->slots) i -= b->slots;
    args[0] = b->slot[i];
    b->slot[i] = Descriptor::null();
  }
  --b->used;
  --l->count;
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_list(Descriptor* args) {
  word_t n;
  if (!integer_arg_or(&args[1], &n, 0)) return RC_FAIL;
  if (n < 0) {
    Descriptor v = Descriptor::of_integer(n);
    return fail_with_error(205, &v);
  }
  // With n 0 there is still one Block, which add_element needs because it reads the end Block
  // without a test for null.
  word_t slots = std::max(n, MIN_SLOTS);
  // Header and element Block are reserved in one go, so no collection can come between the two
  // allocations and make l stale.
  if (!reserve_block_or_report(sizeof(ListBlock) + list_elem_block_bytes(slots))) return RC_FAIL;
  addr_t l = alloc_list(n);
  Descriptor e = Descriptor::of_block(TypeListElem, alloc_list_elem(slots, 0, n));
  at<ListBlock>(l)->first = at<ListBlock>(l)->last = e;
  // Each slot gets the same descriptor: when args[2] refers to a Block, all n elements share it.
  for (word_t k = 0; k < n; ++k) elem_of(e)->slot[k] = args[2];
  args[0] = Descriptor::of_block(TypeList, l);
  return RC_VALUE;
}

RoutineCode bi_push(Descriptor* args) { return add_element(args, true); }
RoutineCode bi_put(Descriptor* args) { return add_element(args, false); }
RoutineCode bi_get(Descriptor* args) { return remove_element(args, true); }
RoutineCode bi_pop(Descriptor* args) { return remove_element(args, true); }
RoutineCode bi_pull(Descriptor* args) { return remove_element(args, false); }

// ---- The built-ins table, set, insert, delete and member.

namespace {
// S must be a table or a set (122).
bool table_or_set(Descriptor* s) {
  if (s->has_type(TypeTable) || s->has_type(TypeSet)) return true;
  run_error(122, s);
  return false;
}
}  // namespace

RoutineCode bi_table(Descriptor* args) {
  if (!reserve_block_or_report(sizeof(TableBlock))) return RC_FAIL;
  args[0] = Descriptor::of_block(TypeTable, alloc_table(args[1]));
  return RC_VALUE;
}

RoutineCode bi_set(Descriptor* args) {
  Descriptor& l = args[1];
  if (!l.is_null() && !l.has_type(TypeList)) return fail_with_error(108, &l);
  uint32_t n = l.is_null() ? 0 : static_cast<uint32_t>(l.block<ListBlock>()->count);
  if (!reserve_block_or_report(sizeof(SetBlock) + n * sizeof(SetElemBlock))) return RC_FAIL;
  addr_t set = alloc_set();
  args[0] = Descriptor::of_block(TypeSet, set);
  if (n == 0) return RC_VALUE;
  // Nothing below can collect: the whole set was reserved at once.
  for (Descriptor b = l.block<ListBlock>()->first; b.has_type(TypeListElem);) {
    ListElemBlock* e = b.block<ListElemBlock>();
    for (word_t k = 0; k < e->used; ++k) {
      // Walks the circular slots in list order: first 6 with 8 slots visits 6, 7, 0.
      const Descriptor v = e->slot[(e->first + k) % e->slots];
      word_t h = hash_number(v);
      Descriptor* link;
      if (!hash_lookup(set, v, h, &link))
        hash_insert(set, Descriptor::of_block(TypeSetElem, alloc_set_elem(v, h)), link);
    }
    b = e->next;
  }
  return RC_VALUE;
}

RoutineCode bi_insert(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  const bool is_set = args[1].has_type(TypeSet);
  // Reserved before the lookup, even if the key turns out to exist, because a collection after it
  // could move what s and link refer to.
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
    // link leads to the element in both cases, found or just inserted, so an existing key gets its
    // value replaced.
    link->block<TableElemBlock>()->value = args[3];
  }
  args[0] = args[1];
  return RC_VALUE;
}

RoutineCode bi_delete(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  // A missing key is no error: the table or set comes back unchanged.
  if (Descriptor* found = hash_find(args[1].value, args[2], hash_number(args[2]))) hash_remove(args[1].value, found);
  args[0] = args[1];
  return RC_VALUE;
}

RoutineCode bi_member(Descriptor* args) {
  if (!table_or_set(&args[1])) return RC_FAIL;
  // Absence is plain failure with no error report; success yields the key as passed, not the value
  // stored under it.
  if (!hash_find(args[1].value, args[2], hash_number(args[2]))) return RC_FAIL;
  args[0] = args[2];
  return RC_VALUE;
}
