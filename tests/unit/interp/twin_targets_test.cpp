#include "interp/twin_targets.h"

#include <gtest/gtest.h>

namespace {
// Code part [0x1000, 0x1100), strings [0x1200, 0x1240), three globals at
// 0x1300, two statics at 0x1400.
constexpr TwinRegions regions{0x1000, 0x1100, 0x1200, 0x1240, 0x1300, 0x1318, 0x1400, 0x1410};

struct Case {
  Opcode twin;
  addr_t target;
  uint32_t length;
  bool fits;
};
}  // namespace

TEST(TwinTargets, EachFormPointsOnlyIntoItsRegion) {
  const Case cases[] = {
      {OP_JUMP, 0x1000, 0, true},
      {OP_JUMP, 0x10fe, 0, true},
      {OP_JUMP, 0x10ff, 0, false},  // an instruction needs two bytes
      {OP_EXPR_BEGIN, 0xffe, 0, false},
      {OP_EXPR_BEGIN, 0x1100, 0, false},
      {OP_PUSH_STR, 0x1200, 0x40, true},
      {OP_PUSH_STR, 0x1240, 0, true},  // the empty string at the end
      {OP_PUSH_STR, 0x1201, 0x40, false},
      {OP_PUSH_STR, 0x1230, 0xffffffff, false},  // a length that wraps
      {OP_PUSH_STR, 0x11ff, 1, false},
      {OP_PUSH_CSET, 0x1100 - sizeof(CsetBlock), 0, true},
      {OP_PUSH_CSET, 0x1100 - sizeof(CsetBlock) + 4, 0, false},
      {OP_PUSH_CSET, 0x1002, 0, false},  // misaligned
      {OP_PUSH_REAL, 0x1100 - sizeof(RealBlock), 0, true},
      {OP_PUSH_REAL, 0x1200, 0, false},  // in the strings
      {OP_PUSH_REAL, 0xfffffffc, 0, false},
      {OP_GLOBAL_VAR, 0x1310, 0, true},
      {OP_GLOBAL_VAR, 0x1318, 0, false},
      {OP_GLOBAL_VAR, 0x1304, 0, false},  // inside a Descriptor
      {OP_GLOBAL_VAR, 0x1400, 0, false},  // a static, not a global
      {OP_STATIC_VAR, 0x1408, 0, true},
      {OP_STATIC_VAR, 0x1410, 0, false},
      {OP_STATIC_VAR, 0x13f8, 0, false},
      {OP_PUSH_NULL, 0x1000, 0, false},  // not a twin
  };
  for (const Case& c : cases)
    EXPECT_EQ(twin_target_fits(c.twin, c.target, c.length, regions), c.fits)
        << opcode_info[c.twin].name << " at 0x" << std::hex << c.target << " length " << c.length;
}
