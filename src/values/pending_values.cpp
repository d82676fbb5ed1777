// Stand-ins for routines and state of other subsystems that are not built
// yet; the real definitions replace these at link time.
#include <cstdio>
#include <cstdlib>

#include "values/external_refs.h"
#include "values/regions.h"

[[gnu::weak]] int16_t error_number = 0;
[[gnu::weak]] Descriptor error_value = {0x80000000u, 0};

[[gnu::weak]] void system_error(const char* message) {
  std::fprintf(stderr, "System error\n%s\n", message);
  std::exit(1);
}

[[gnu::weak]] void collect_garbage(int) { ++collections_total; }
