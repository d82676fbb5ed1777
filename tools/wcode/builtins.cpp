// Built-in function numbers of the file format: the run-time's numbering.
#include "wcode/wcode.h"

namespace wcode {

const char* const builtin_names[BUILTIN_COUNT + 1] = {
    nullptr,
#define WCODE_BUILTIN_NAME(n, name, params, form) #name,
    WRUN_BUILTINS(WCODE_BUILTIN_NAME) WRUN_EXTENSION_BUILTINS(WCODE_BUILTIN_NAME)
#undef WCODE_BUILTIN_NAME
};

int builtin_number(std::string_view name) {
  for (int n = 1; n <= BUILTIN_COUNT; ++n)
    if (name == builtin_names[n]) return n;
  return 0;
}

}  // namespace wcode
