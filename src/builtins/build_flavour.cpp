// What differs between the extension build (wrun) and the plain build
// (wrun-plain): the number of built-ins and the keyword texts.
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
    "MS-DOS", "MS-DOS extensions", "co-expressions", "overflow checking", "environment variables",
    "error traceback", "string invocation", "expandable regions", "",
};
const char* const host_text = "MS-DOS (ER + MS-DOS functions), wrun built with C++ " __VERSION__;
#else
const char* const feature_names[] = {
    "MS-DOS", "co-expressions", "overflow checking", "environment variables",
    "error traceback", "string invocation", "expandable regions", "",
};
const char* const host_text = "MS-DOS (ER), wrun-plain built with C++ " __VERSION__;
#endif
