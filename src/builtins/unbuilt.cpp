// Weak stand-ins for every native routine, so that the program links before
// each routine exists. The real definition elsewhere wins at link time.
#include "builtins/routines.h"
#include "diag/errors.h"

#define WRUN_UNBUILT_FIXED(name)                    \
  [[gnu::weak]] int16_t bi_##name(Descriptor*) {    \
    system_error(#name " not yet available");       \
  }
#define WRUN_UNBUILT_COUNTED(name)                       \
  [[gnu::weak]] int16_t bi_##name(int16_t, Descriptor*) { \
    system_error(#name " not yet available");            \
  }
#define WRUN_UNBUILT_BUILTIN(n, name, params, form) WRUN_UNBUILT_##form(name)
WRUN_BUILTINS(WRUN_UNBUILT_BUILTIN)
WRUN_EXTENSION_BUILTINS(WRUN_UNBUILT_BUILTIN)

#define WRUN_UNBUILT_OPERATOR(mnemonic, routine, symbol, params, statics) \
  [[gnu::weak]] int16_t routine(Descriptor*) { system_error("operator " symbol " (" #routine ") not yet available"); }
WRUN_OPERATORS(WRUN_UNBUILT_OPERATOR)

[[gnu::weak]] int16_t construct_record(int16_t, Descriptor*) {
  system_error("record construction not yet available");
}
[[gnu::weak]] int16_t construct_list(int16_t, Descriptor*) {
  system_error("list construction not yet available");
}
