// Moving the image on the host keeps every image address's contents: bytes
// written before the move read the same after it, untouched memory still
// reads as zeros, and the placement asked for is the one made.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/memory.h"
#include "values/memory_image.h"

namespace {

TEST(ImagePlace, KeepsContentsWhereverTheImageMoves) {
  ASSERT_TRUE(image_reserve());
  // Bytes near page edges, pages apart, and one page left untouched between
  // them; all in the real-mode area, which the plain build does not use.
  const addr_t written[] = {0x80000, 0x80ffc, 0x81003, 0x83000, 0x83fff, 0x84ffe};
  const addr_t untouched = 0x82400;
  uint8_t saved[std::size(written)];
  for (size_t i = 0; i < std::size(written); ++i) {
    saved[i] = *at<uint8_t>(written[i]);
    *at<uint8_t>(written[i]) = static_cast<uint8_t>(0xa0 + i);
  }
  const addr_t anchor = 0x12344;
  for (unsigned residue : {0u, 4000u, 8u, 0u, 2052u}) {
    ASSERT_TRUE(image_place(anchor, residue));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image_base + anchor) % HOST_PLACEMENT, residue);
    for (size_t i = 0; i < std::size(written); ++i)
      EXPECT_EQ(*at<uint8_t>(written[i]), 0xa0 + i) << "address " << written[i] << " residue " << residue;
    EXPECT_EQ(*at<uint8_t>(untouched), 0);
    EXPECT_EQ(*at<uint8_t>(written[0] - 1), 0);
    EXPECT_EQ(*at<uint8_t>(written[5] + 1), 0);
  }
  for (size_t i = 0; i < std::size(written); ++i) *at<uint8_t>(written[i]) = saved[i];
}

}  // namespace
