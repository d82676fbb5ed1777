// The one start of the run-time for unit tests: the image, regions large
// enough for a test suite, and the static values. Safe to call repeatedly.
#pragma once
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "startup/static_values.h"
#include "values/regions.h"

// Fresh regions when none exist or earlier tests have left them small or
// full (tests of the collector make small heaps of their own).
inline void ensure_roomy_regions() {
  ASSERT_TRUE(image_reserve());
  constexpr uint32_t ROOM = 1 << 16;
  if (string_region.free_space() < ROOM || block_region.free_space() < ROOM) {
    ASSERT_TRUE(init_regions(0, 65536, 65536, 1 << 20, 1 << 20));
  }
}

inline void start_runtime_for_tests() {
  ensure_roomy_regions();
  init_static_values();
}
