// Items of other subsystems that storage management uses: the recorded
// error state, the system-error exit, and the roots the loader and the
// static values hold (globals, statics, &subject, map's cache).
#pragma once
#include <cstdint>

#include "values/descriptor.h"

#if __has_include("diag/errors.h")
#include "diag/errors.h"
#else
extern int16_t error_number;
extern Descriptor error_value;
void system_error(const char* message);
#define WRUN_PENDING_ERRORS 1
#endif

#if __has_include("startup/program.h") && __has_include("startup/static_values.h")
#include "startup/program.h"
#include "startup/static_values.h"
#else
struct LoadedProgram {
  addr_t globals;
  word_t global_count;
  addr_t statics;
  word_t static_count;
};
extern LoadedProgram program;
extern addr_t keyword_subject;
inline Descriptor& keyword_value(addr_t kw) { return at<KeywordVarBlock>(kw)->value; }
extern Descriptor map_cache_from, map_cache_to;
#define WRUN_PENDING_PROGRAM 1
#endif
