/*
 * Checks that counting the members of a 256-bit map, held as sixteen 16-bit words, misses no bit.
 */
#include "values/cset_members.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace {
int count_of(std::initializer_list<int> members) {
  std::array<uint16_t, 16> bits{};
  // Member 63, for example, becomes bit 15 of word 3.
  for (int c : members) bits[c / 16] |= uint16_t(1u << (c % 16));
  return cset_member_count(bits.data());
}
}  // namespace

TEST(CsetMembers, CountsEveryBitOfTheMap) {
  EXPECT_EQ(count_of({}), 0);
  EXPECT_EQ(count_of({0}), 1);
  EXPECT_EQ(count_of({255}), 1);
  EXPECT_EQ(count_of({15, 16, 63, 64, 127, 128, 191, 192}), 8);  // word and half-word edges
  std::array<uint16_t, 16> all;
  all.fill(0xffff);
  EXPECT_EQ(cset_member_count(all.data()), 256);
  // Each 0xaaaa word has 8 bits set, giving 16 * 8 = 128.
  all.fill(0xaaaa);
  EXPECT_EQ(cset_member_count(all.data()), 128);
}
