// List concatenation (L1 ||| L2): a new list made of copies of both.
#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/structure_access.h"
#include "values/status.h"

int16_t op_list_concat(Descriptor* args) {
  for (int s = 1; s <= 2; ++s)
    if (!args[s].has_type(TypeList)) return fail_with_error(108, &args[s]);
  // Each copy replaces its operand slot, where the collector keeps it current.
  for (int s = 1; s <= 2; ++s) {
    word_t c = args[s].block<ListBlock>()->count;
    if (copy_list_section(args[s], &args[s], 1, c + 1) == ST_ERROR) return fail_recorded_error();
  }
  ListBlock* first = args[1].block<ListBlock>();
  ListBlock* second = args[2].block<ListBlock>();
  first->last.block<ListElemBlock>()->next = second->first;
  second->first.block<ListElemBlock>()->prev = first->last;
  first->count += second->count;
  first->last = second->last;
  args[0] = args[1];
  return RC_VALUE;
}
