// Shared steps of the operators that look into a value: size, subscript,
// section, element generation and random selection.
#pragma once
#include <cstdint>

#include "builtins/arguments.h"
#include "operators/variables.h"
#include "values/descriptor.h"

// Copies slot 1 into the work slot and dereferences slot 1 in place. False
// after a reported dereferencing error.
inline bool take_operand(Descriptor* args, int work_slot) {
  args[work_slot] = args[1];
  return !args[1].is_variable() || ok_or_report(deref_inline(&args[1]));
}

// A variable designating a Descriptor at address d inside the Block at b.
inline Descriptor inner_variable(addr_t b, const Descriptor* d) {
  addr_t a = addr_of(d);
  return Descriptor::of_var(a, (a - b) / 4);
}
// A variable designating slot k (0-based) of the element Block e.
inline Descriptor list_slot_variable(addr_t e, word_t k) { return inner_variable(e, &at<ListElemBlock>(e)->slot[k]); }

// Element p (1-based, within the count) of list l: its element Block and slot.
void locate_list_element(const Descriptor& l, word_t p, addr_t* elem, word_t* slot, const char* botch);

// A new list of elements i .. j-1 of l (1 <= i <= j <= count + 1) in *out.
Status copy_list_section(const Descriptor& l, Descriptor* out, word_t i, word_t j);
