/*
 * Prints the failed condition and its place to stderr and aborts, flushing stdout first because
 * abort need not write out buffered output.
 */
#include "diag/assertions.h"

#if WRUN_CHECKED
#include <cstdio>
#include <cstdlib>

void assertion_failed(const char* condition, const char* file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "wrun: internal check failed: %s (%s:%d)\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}
#endif
