// The one start of the run-time for unit tests: the image, regions large
// enough for a test suite, and the static values. Safe to call repeatedly.
#pragma once
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "startup/static_values.h"
#include "values/regions.h"

inline void start_runtime_for_tests() {
  if (!image_base) {
    ASSERT_TRUE(image_reserve());
  }
  if (!string_region.base) {
    ASSERT_TRUE(init_regions(0, 8192, 65536, 1 << 20, 1 << 20));
  }
  init_static_values();
}
