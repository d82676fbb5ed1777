// Stand-ins for state and routines of other subsystems that are not built
// yet; the real definitions replace these at link time.
#include <cstdio>
#include <cstdlib>

#include "values/external_refs.h"

#ifdef WRUN_PENDING_ERRORS
[[gnu::weak]] int16_t error_number = 0;
[[gnu::weak]] Descriptor error_value = {NullTag, 0};

[[gnu::weak]] void system_error(const char* message) {
  std::fprintf(stderr, "System error\n%s\n", message);
  std::exit(1);
}
#endif

#ifdef WRUN_PENDING_PROGRAM
[[gnu::weak]] LoadedProgram program = {};
[[gnu::weak]] addr_t keyword_subject = 0;
[[gnu::weak]] Descriptor map_cache_from = {NullTag, 0};
[[gnu::weak]] Descriptor map_cache_to = {NullTag, 0};
#endif
