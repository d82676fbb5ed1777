// What differs between the extension build (wrun) and the plain build
// (wrun-plain).
#include "builtins/build_flavour.h"

#if WRUN_EXTENSIONS
const int builtin_count = 76;
const bool extension_build = true;
#else
const int builtin_count = 66;
const bool extension_build = false;
#endif
