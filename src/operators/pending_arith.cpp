// Stand-ins for routines of other subsystems that the operators call and
// that are not built yet; the real definitions replace these at link time.
#include <cstdio>
#include <cstdlib>

#include "convert/convert.h"

namespace {
[[noreturn]] void unavailable(const char* name) {
  std::fprintf(stderr, "%s not yet available\n", name);
  std::abort();
}
}  // namespace


[[gnu::weak]] int16_t conv_numeric(Descriptor*, NumericValue*) { unavailable("conv_numeric"); }
[[gnu::weak]] int16_t conv_string(Descriptor*, ConvBuffer&) { unavailable("conv_string"); }
[[gnu::weak]] int16_t new_real(double, Descriptor*) { unavailable("new_real"); }
[[gnu::weak]] int16_t lex_compare(const Descriptor&, const Descriptor&) { unavailable("lex_compare"); }
[[gnu::weak]] int16_t num_compare(Descriptor*, Descriptor*, Descriptor*) { unavailable("num_compare"); }
[[gnu::weak]] int16_t values_equivalent(const Descriptor&, const Descriptor&) { unavailable("values_equivalent"); }
