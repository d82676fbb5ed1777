// Keyword texts that differ between the extension and the plain build.
#include "builtins/keyword_text.h"

#if WRUN_EXTENSIONS
// The order here is the order in which &features generates the names. The empty string stops that
// loop and must stay last.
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
// __VERSION__ is a string literal supplied by the compiler, so it joins the text before it during
// compilation.
const char* const host_text = "MS-DOS (ER), wrun-plain built with C++ " __VERSION__;
#endif
