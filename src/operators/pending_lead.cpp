// Stand-ins until the set built-ins exist.
#include "diag/errors.h"
#include "operators/set_ops.h"

[[gnu::weak]] int16_t set_difference(Descriptor*) { system_error("set operations not yet available"); return 1; }
[[gnu::weak]] int16_t set_intersection(Descriptor*) { system_error("set operations not yet available"); return 1; }
[[gnu::weak]] int16_t set_union(Descriptor*) { system_error("set operations not yet available"); return 1; }

#include "convert/convert.h"
#include "operators/variables.h"
[[gnu::weak]] int16_t conv_cset(Descriptor*, const uint16_t**, uint16_t*) { system_error("conv_cset not yet available"); }
[[gnu::weak]] int16_t deref(Descriptor*) { system_error("deref not yet available"); }
