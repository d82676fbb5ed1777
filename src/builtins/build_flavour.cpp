// What differs between the extension build (wrun) and the plain build
// (wrun-plain): the number of built-ins, the keyword texts, and the
// extension entries of the plain build's native routine table.
#include "builtins/routines.h"

#include "builtins/keywords.h"

// ---- The number of built-ins

#if WRUN_EXTENSIONS
const int builtin_count = 76;
const bool extension_build = true;
#else
const int builtin_count = 66;
const bool extension_build = false;
#endif

// ---- Keyword texts that differ between the extension and the plain build.

#if WRUN_EXTENSIONS
const char* const feature_names[] = {
    "MS-DOS",
    "MS-DOS extensions",
    "co-expressions",
    "overflow checking",
    "environment variables",
    "error traceback",
    "string invocation",
    "expandable regions",
    "",
};
const char* const host_text = "MS-DOS (ER + MS-DOS functions), wrun built with C++ " __VERSION__;
#else
const char* const feature_names[] = {
    "MS-DOS",          "co-expressions",    "overflow checking",  "environment variables",
    "error traceback", "string invocation", "expandable regions", "",
};
const char* const host_text = "MS-DOS (ER), wrun-plain built with C++ " __VERSION__;
#endif

// ---- The plain build has no extension built-ins. The native routine table is
// common to both builds and names them, so they exist here; no program can
// reach them, since builtin_count ends before their numbers.
#if !WRUN_EXTENSIONS
#define WRUN_ABSENT_EXTENSION(n, name, params, form) \
  RoutineCode bi_##name(Descriptor*) { bad_routine_call(n); }
WRUN_EXTENSION_BUILTINS(WRUN_ABSENT_EXTENSION)
#undef WRUN_ABSENT_EXTENSION
#endif
