#include "wren/sha256.h"

#include <gtest/gtest.h>

// The cache's keys: known digests, and lengths around the block boundaries
// where the padding takes one or two blocks.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(wren::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(wren::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(wren::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(wren::sha256_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, EveryByteCounts) {
  for (size_t n : {55, 56, 63, 64, 65, 119, 120}) {
    std::string text(n, 'x');
    std::string changed = text;
    changed[n - 1] = 'y';
    EXPECT_NE(wren::sha256_hex(text), wren::sha256_hex(changed)) << n;
    EXPECT_NE(wren::sha256_hex(text), wren::sha256_hex(text + '\0')) << n;
  }
}
