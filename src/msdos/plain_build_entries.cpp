// The plain build has no extension built-ins. The native routine table is
// common to both builds and names them, so they exist here; no program can
// reach them, since builtin_count ends before their numbers.
#if !WRUN_EXTENSIONS
#include "builtins/routines.h"

#define WRUN_ABSENT_EXTENSION(n, name, params, form) \
  RoutineCode bi_##name(Descriptor*) { bad_routine_call(n); }
WRUN_EXTENSION_BUILTINS(WRUN_ABSENT_EXTENSION)
#undef WRUN_ABSENT_EXTENSION
#endif
