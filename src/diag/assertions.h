// WRUN_ASSERT(condition): an invariant the run-time relies on. It is checked
// in the collection-stress and sanitizer builds (WRUN_CHECKED) and compiled
// out of the normal one, where the condition is not evaluated; so a
// condition must have no effect the program depends on.
#pragma once

#if WRUN_CHECKED
// Writes the failed condition and where it is, then aborts.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);
#define WRUN_ASSERT(condition) ((condition) ? void(0) : assertion_failed(#condition, __FILE__, __LINE__))
#else
#define WRUN_ASSERT(condition) ((void)sizeof(!(condition)))
#endif
