// Weak stand-ins for routines of other areas, until they are on main.
#include <cstdio>
#include <cstdlib>

#include "convert/pending_convert.h"

// At link time each weak definition here yields to an ordinary one of the same name.
[[gnu::weak]] int16_t error_number = 0;
[[gnu::weak]] Descriptor error_value = {NullTag, 0};

// Stores n with its sign unchanged and copies the descriptor alone, so a string value goes on
// pointing at the caller's characters; value must not be null.
[[gnu::weak]] void record_error_value(int n, const Descriptor* value) {
  error_number = static_cast<int16_t>(n);
  error_value = *value;
}

[[gnu::weak]] void system_error(const char* message) {
  std::fprintf(stderr, "System error\n%s\n", message);
  std::exit(1);
}

[[gnu::weak]] BuiltinName builtin_names[1] = {{nullptr, 0}};
[[gnu::weak]] word_t program_global_count() { return 0; }
[[gnu::weak]] Descriptor* global_desc(int) { return nullptr; }
[[gnu::weak]] Descriptor* global_name(int) { return nullptr; }
