#include "operators/structure_access.h"

#include <algorithm>

#include "diag/errors.h"
#include "operators/variables.h"
#include "values/regions.h"

void locate_list_element(const Descriptor& l, word_t p, addr_t* elem, word_t* slot, const char* botch) {
  const ListBlock* list = l.block<ListBlock>();
  // A list grown by put or push has its large Blocks at the end it grew
  // at: the walk starts from the end nearer to p.
  Descriptor b;
  word_t base;
  if (p > list->count / 2) {
    b = list->last;
    word_t top = list->count;  // position of b's last element
    while (p <= top - b.block<ListElemBlock>()->used) {
      const Descriptor prev = b.block<ListElemBlock>()->prev;
      if (botch && !prev.has_type(TypeListElem)) system_error(botch);
      top -= b.block<ListElemBlock>()->used;
      b = prev;
    }
    base = top - b.block<ListElemBlock>()->used + 1;
  } else {
    b = list->first;
    base = 1;
    while (p >= base + b.block<ListElemBlock>()->used) {
      const Descriptor next = b.block<ListElemBlock>()->next;
      if (botch && !next.has_type(TypeListElem)) system_error(botch);
      base += b.block<ListElemBlock>()->used;
      b = next;
    }
  }
  ListElemBlock* e = b.block<ListElemBlock>();
  *elem = b.value;
  *slot = (e->first + p - base) % e->slots;
}

Status copy_list_section(const Descriptor& l, Descriptor* out, word_t i, word_t j) {
  const word_t n = j - i;
  const word_t slots = std::max<word_t>(n, 8);
  if (reserve_block(sizeof(ListBlock) + list_elem_block_bytes(slots)) == ST_ERROR) return ST_ERROR;
  // l may have moved in the reservation; it is read only from here on.
  addr_t nl = alloc_list(n);
  Descriptor ne = Descriptor::of_block(TypeListElem, alloc_list_elem(slots, 0, n));
  at<ListBlock>(nl)->first = at<ListBlock>(nl)->last = ne;
  Descriptor b = l.block<ListBlock>()->first;
  while (n > 0 && i > b.block<ListElemBlock>()->used) {
    i -= b.block<ListElemBlock>()->used;
    b = b.block<ListElemBlock>()->next;
  }
  for (word_t k = 0; k < n; ++k) {
    ListElemBlock* e = b.block<ListElemBlock>();
    ne.block<ListElemBlock>()->slot[k] = e->slot[(e->first + i - 1) % e->slots];
    if (++i > e->used) {
      i = 1;
      b = e->next;
    }
  }
  *out = Descriptor::of_block(TypeList, nl);
  return ST_OK;
}
