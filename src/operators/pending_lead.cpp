// Stand-ins until the routines of other folders land.
#include "diag/errors.h"
#include "operators/set_ops.h"


#include "convert/convert.h"
#include "operators/variables.h"
// The definitions below are weak, so a strong definition of the same function elsewhere in the
// program takes its place at link time without a duplicate-symbol error. A call that still lands
// here ends in system_error with the routine's name.
[[gnu::weak]] int16_t conv_cset(Descriptor*, const uint16_t**, uint16_t*) { system_error("conv_cset not yet available"); }
[[gnu::weak]] int16_t deref(Descriptor*) { system_error("deref not yet available"); }
[[gnu::weak]] word_t hash_number(const Descriptor&) { system_error("hash_number not yet available"); }
[[gnu::weak]] int16_t values_equivalent(const Descriptor&, const Descriptor&) { system_error("values_equivalent not yet available"); }
[[gnu::weak]] void substring_of(const Descriptor&, const Descriptor&, word_t, word_t, Descriptor*) { system_error("substring_of not yet available"); }
