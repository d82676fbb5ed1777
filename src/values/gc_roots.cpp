// The roots of a collection, in their order: the main and the current
// co-expression (their stacks), &subject, map's cache, the recorded error
// value, root_slots, the globals and the statics.
#include "interp/registers.h"
#include "values/external_refs.h"
#include "values/gc_internal.h"
#include "values/static_data.h"

namespace {
// Marking threads Descriptors by their image addresses, so a root held in a
// host variable is marked through a copy in static data and written back
// when its final value is known.
constexpr int MAX_ROOT_COPIES = 16;
static_assert(MAX_ROOT_COPIES >= 5 + ROOT_SLOTS - 1);  // as mark_roots takes them
Descriptor* host_roots[MAX_ROOT_COPIES];
int root_copy_count = 0;
addr_t root_copy_area = 0;

Descriptor* image_copy(Descriptor* host) {
  if (!root_copy_area) root_copy_area = static_data_alloc(sizeof(Descriptor) * MAX_ROOT_COPIES);
  Descriptor* copy = at<Descriptor>(root_copy_area) + root_copy_count;
  host_roots[root_copy_count++] = host;
  *copy = *host;
  return copy;
}

void mark_range(addr_t first, word_t count) {
  for (word_t i = 0; i < count; ++i) mark_descriptor(at<Descriptor>(first + 8 * static_cast<addr_t>(i)));
}
}  // namespace

void mark_roots() {
  root_copy_count = 0;
  mark_reachable(image_copy(&main_coexpr));
  mark_reachable(image_copy(&current_coexpr));
  if (keyword_subject) record_qualifier(&keyword_value(keyword_subject));
  mark_descriptor(image_copy(&map_cache_from));
  mark_descriptor(image_copy(&map_cache_to));
  mark_descriptor(image_copy(&error_value));
  for (int i = 1; i <= root_slot_count && i < ROOT_SLOTS; ++i) mark_descriptor(image_copy(&root_slots[i]));
  if (program.globals) mark_range(program.globals, program.global_count);
  if (program.statics) mark_range(program.statics, program.static_count);
  finish_marking();
}

void restore_root_copies() {
  const Descriptor* copy = at<Descriptor>(root_copy_area);
  for (int i = 0; i < root_copy_count; ++i) *host_roots[i] = copy[i];
  root_copy_count = 0;
}
