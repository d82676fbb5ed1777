/*
 * Checks the comparison and hash routines against exact results, many of them in tables of
 * operands and expected value. The lex_compare and anycmp tables run with the operands both ways
 * round, so a mistake on one side shows. The groups lean on each other: random csets are judged by
 * lex_compare, whose own table must hold first, and the ranks from order agree with how anycmp
 * places values of different kinds. A failing num_compare leaves its findings in error_number and
 * error_value, which are read before the next call can replace them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "convert/convert.h"
#include "convert/convert_values.h"
#include "runtime_setup.h"

#include "diag/errors.h"

TEST(LexCompare, UnsignedCodesThenLengths) {
  struct Case {
    const char* a;
    const char* b;
    int16_t want;
  };
  // Codes count as unsigned: \xe9 is 233 and follows z, 122, where a signed char would precede it.
  // The last pair catches a comparison of eight codes loaded as one little-endian number: the
  // second codes, z and a, would then outweigh the first. The \x80 and \x7f literals are split
  // because the b after them is a hex digit and would join the escape.
  const Case cases[] = {
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"", "a", -1},
      {"a", "ab", -1},
      {"ab", "b", -1},
      {"Z", "a", -1},
      {"\xe9", "z", 1},
      {"a\xc8", "a\x7f", 1},
      {"same", "same", 0},
      // Eight codes and more: the first eight differ (high codes included),
      // the rest differ, or one is a prefix.
      {"abcdefg\xe9xyz", "abcdefgzxyz", 1},
      {"\x80"
       "bcdefghij",
       "\x7f"
       "bcdefghij",
       1},
      {"abcdefgh\xe9", "abcdefghz", 1},
      {"abcdefghijklmnopq", "abcdefghijklmnopr", -1},
      {"abcdefgh", "abcdefghi", -1},
      {"abcdefghij", "abcdefghij", 0},
      {"b", "abcdefghij", 1},
      {"azcdefghij", "bacdefghij", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lex_compare(str(c.a), str(c.b)), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(lex_compare(str(c.b), str(c.a)), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(LexCompare, LengthsBeyond16Bits) {
  // 40001 q's then an r; views into it give equal strings at different
  // addresses and one that differs in its last character.
  static const Descriptor chars = str(std::string(40001, 'q') + 'r');
  // The q's fill offsets 0 to 40000 and the r is at 40001, so view(1, 40000) is still all q's
  // while view(2, 40000) ends in the r. The length 40000 is above 32767, the largest signed 16-bit
  // number.
  auto view = [](uint32_t from, uint32_t len) { return Descriptor::of_string(len, chars.chars() + from); };
  Descriptor a = view(0, 40000);
  EXPECT_EQ(lex_compare(a, a), 0);
  EXPECT_EQ(lex_compare(a, view(1, 40000)), 0);
  EXPECT_EQ(lex_compare(a, view(2, 40000)), -1);
  EXPECT_EQ(lex_compare(a, view(0, 39999)), 1);
}

TEST(NumCompare, NumericNotLexical) {
  Descriptor a = str("10"), b = str("9"), r;
  EXPECT_EQ(num_compare(&a, &b, &r), 1);
  EXPECT_EQ(r, Descriptor::of_integer(9));  // b's value
  EXPECT_EQ(lex_compare(str("10"), str("9")), -1);

  // Subtracting to compare would fail here: the difference, -4294967295, wraps to 1 in 32 bits and
  // has the wrong sign. The smallest integer is written as a subtraction because 2147483648 does
  // not fit an int.
  a = Descriptor::of_integer(-2147483647 - 1);
  b = Descriptor::of_integer(2147483647);
  EXPECT_EQ(num_compare(&a, &b, &r), -1);
  a = Descriptor::of_integer(3);
  b = str(" 3 ");
  EXPECT_EQ(num_compare(&a, &b, &r), 0);
}

TEST(NumCompare, MixedOperandsCompareAsReals) {
  ensure_roomy_regions();
  Descriptor a = real(1.5), b = Descriptor::of_integer(2), r;
  EXPECT_EQ(num_compare(&a, &b, &r), -1);
  ASSERT_TRUE(r.has_type(TypeReal));  // a real even though b was an integer
  EXPECT_EQ(double{r.block<RealBlock>()->value}, 2.0);

  // A double holds 2147483647 exactly, so turning the integer into a real loses nothing and the
  // two are equal.
  a = Descriptor::of_integer(2147483647);
  b = str("2147483647.0");
  EXPECT_EQ(num_compare(&a, &b, &r), 0);
  a = real(1e308);
  b = real(-1e308);
  EXPECT_EQ(num_compare(&a, &b, &r), 1);
}

// Both operands are unusable at first, so finding x in error_value proves that the left one is
// tried first. Once a is an integer, the list on the right is reported.
TEST(NumCompare, NonNumericOperandsRecordError102LeftFirst) {
  Descriptor a = str("x"), b = block_value(TypeList), r = Descriptor::null();
  EXPECT_EQ(num_compare(&a, &b, &r), ST_ERROR);
  EXPECT_EQ(error_number, 102);
  EXPECT_EQ(text(error_value), "x");
  a = Descriptor::of_integer(1);
  EXPECT_EQ(num_compare(&a, &b, &r), ST_ERROR);
  EXPECT_EQ(error_number, 102);
  EXPECT_EQ(error_value, b);
  // A failed comparison must not leave a value in the result.
  EXPECT_TRUE(r.is_null());

  // Csets compare by their string forms; the left one still shows its own
  // when the right one is reported.
  a = cset("321");
  // The members of the left cset read 123 in code order, which is a number, so the error belongs
  // to 1a on the right.
  b = cset("1a");
  EXPECT_EQ(num_compare(&a, &b, &r), ST_ERROR);
  EXPECT_EQ(error_number, 102);
  EXPECT_EQ(text(error_value), "1a");
  EXPECT_EQ(text(a), "123");
}

TEST(ValuesEquivalent, Cases) {
  Descriptor list = block_value(TypeList);
  Descriptor s = str("abc");
  struct Case {
    Descriptor a, b;
    int16_t want;
  };
  // Numbers and strings match only within their own type: integer 1 equals neither real 1.0 nor
  // the string 1, unlike in num_compare. Reals go by value, not by bits, since 0.0 and -0.0 differ
  // in the sign bit. Csets go by members, but lists and records by identity: two separate ones
  // differ even when made alike.
  const Case cases[] = {
      {Descriptor::null(), Descriptor::null(), 1},
      {Descriptor::of_integer(65536), Descriptor::of_integer(16), 0},
      {Descriptor::of_integer(-4), Descriptor::of_integer(-4), 1},
      {real(1.0), real(1.0), 1},  // different Blocks, same value
      {real(0.0), real(-0.0), 1},
      {real(1.0), real(1.5), 0},
      {Descriptor::of_integer(1), real(1.0), 0},
      {str("1"), Descriptor::of_integer(1), 0},
      {s, s, 1},
      {s, str("abc"), 1},  // equal characters elsewhere
      {s, str("abd"), 0},
      {s, str("ab"), 0},
      {str(""), str(""), 1},
      // Each length where the comparison changes method, differing first,
      // in the middle and last.
      {str("abc"), str("abc"), 1},
      {str("abc"), str("abd"), 0},
      {str("abcd"), str("xbcd"), 0},
      {str("abcdefg"), str("abcxefg"), 0},
      {str("abcdefg"), str("abcdefx"), 0},
      {str("abcdefgh"), str("abcdefgh"), 1},
      {str("abcdefgh"), str("abcdefgx"), 0},
      {str("abcdefghijklm"), str("abcdefgXijklm"), 0},
      {str("abcdefghijklmnop"), str("abcdefghijklmnop"), 1},
      {str("abcdefghijklmnop"), str("xbcdefghijklmnop"), 0},
      {str("abcdefghijklmnop"), str("abcdefghijklmnoq"), 0},
      {str("abcdefghijklmnopq"), str("abcdefghijklmnopq"), 1},
      {str("abcdefghijklmnopq"), str("abcdefghijklmnopr"), 0},
      {cset("abc"), cset("cba"), 1},
      {cset("abc"), cset("abd"), 0},
      {list, list, 1},
      {list, block_value(TypeList), 0},
      {block_value(TypeRecord), block_value(TypeRecord), 0},
      {Descriptor::null(), Descriptor::of_integer(0), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(values_equivalent(c.a, c.b), c.want);
    EXPECT_EQ(values_equivalent(c.b, c.a), c.want);
  }
}

TEST(Order, ClassesOfEveryValueKind) {
  // The rank depends on the type alone, not on size: any change to these numbers also changes how
  // mixed values sort in anycmp.
  const std::pair<Descriptor, int16_t> cases[] = {
      {Descriptor::null(), 0},
      {Descriptor::of_integer(5), 1},
      {real(1), 2},
      {str("x"), 3},
      {cset("x"), 4},
      {block_value(TypeCoexpr), 5},
      {block_value(TypeFile), 6},
      {block_value(TypeProc), 7},
      {block_value(TypeList), 8},
      {block_value(TypeTable), 9},
      {block_value(TypeSet), 10},
      {block_value(TypeRecord), 11},
      {block_value(TypeExternal), 12},
  };
  for (auto [d, want] : cases) EXPECT_EQ(order(d), want) << d.tag;
}

TEST(OrderDeathTest, InternalTypesHaveNoClass) {
  for (uint32_t type : {2u, 10u, 11u, 14u, 16u, 17u}) {
    // Only the tag is filled in, so it alone must lead to the exit. EXPECT_EXIT runs the call in a
    // child process, and the test program goes on.
    Descriptor d = {block_tag(type), 0};
    EXPECT_EXIT(order(d), testing::ExitedWithCode(1), "order: unknown datatype\\.") << type;
  }
}

TEST(AnyCmp, TotalOrder) {
  // Declarators are initialised from left to right, so l1 is surely the older. Distinct lists
  // never tie here: the older one comes first.
  Descriptor l1 = block_value(TypeList), l2 = block_value(TypeList);  // l2 created later
  struct Case {
    Descriptor a, b;
    int16_t want;
  };
  // In the first pair a 32-bit subtraction would give 2147483648, which wraps to a negative
  // number. The string zz precedes even the empty cset because rank 3 comes before rank 4.
  const Case cases[] = {
      {Descriptor::of_integer(2147483647), Descriptor::of_integer(-1), 1},  // no wrap-around
      {real(1e308), real(-1e308), 1},                                       // no overflow
      {Descriptor::null(), Descriptor::of_integer(0), -1},
      {Descriptor::of_integer(5), real(0.5), -1},  // integers precede reals
      {real(1e300), str(""), -1},
      {str("b"), str("ab"), 1},
      {str("zz"), cset(""), -1},
      {cset("ad"), cset("ac"), 1},
      {real(2.0), real(2.0), 0},
      {Descriptor::null(), Descriptor::null(), 0},
      {l1, l2, -1},
      {l1, l1, 0},
      {block_value(TypeSet), block_value(TypeTable), 1},
      {block_value(TypeRecord), block_value(TypeExternal), -1},
      {block_value(TypeCoexpr), block_value(TypeFile), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(anycmp(c.a, c.b), c.want);
    EXPECT_EQ(anycmp(c.b, c.a), -c.want);
  }
}

TEST(CsetCompare, Examples) {
  auto bits = [](const Descriptor& c) { return c.block<CsetBlock>()->bits; };
  Descriptor ad = cset("ad"), ac = cset("ac"), a = cset("a"), empty = cset("");
  EXPECT_EQ(cset_compare(bits(ad), bits(ac)), 1);
  EXPECT_EQ(cset_compare(bits(a), bits(ac)), -1);
  EXPECT_EQ(cset_compare(bits(ac), bits(a)), 1);
  EXPECT_EQ(cset_compare(bits(a), bits(a)), 0);
  EXPECT_EQ(cset_compare(bits(ac), bits(cset("ca"))), 0);
  EXPECT_EQ(cset_compare(bits(empty), bits(a)), -1);
}

// Comparing map words as plain numbers would not do: a and b are bits 1 and 2 of word 6, so the
// set ab has 6 there and the set b has 4, yet the string ab comes before b.
TEST(CsetCompare, AgreesWithTheOrderOfMemberStrings) {
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    uint16_t m1[CSET_WORDS] = {}, m2[CSET_WORDS] = {};
    // Few members, mostly in a few words, so that maps often share a prefix.
    int lo = static_cast<int>(random() % 256), span = 1 + static_cast<int>(random() % 40);
    // Up to five draws, repeats allowed, from a window that wraps from code 255 to 0.
    for (int k = static_cast<int>(random() % 6); k > 0; --k) cset_add(m1, (lo + random() % span) % 256);
    for (int k = 0; k < CSET_WORDS; ++k) m2[k] = m1[k];
    // At most two members are toggled, so the maps stay close; no toggle, or the same one twice,
    // leaves them equal. Code 99 is bit 3 of word 6.
    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
      unsigned c = (lo + random() % span) % 256;
      m2[c >> 4] ^= static_cast<uint16_t>(1u << (c & 15));
    }
    char b1[CONV_BUF_LEN], b2[CONV_BUF_LEN];
    std::string s1(format_cset(m1, b1)), s2(format_cset(m2, b2));
    EXPECT_EQ(cset_compare(m1, m2), lex_compare(str(s1), str(s2)));
  }
}

TEST(HashNumber, Values) {
  // A string gives the sum of its codes plus its length: abc is 97 + 98 + 99 + 3 = 297. Reals are
  // cut towards zero; 3e9 still yields its 32-bit pattern, but 5e9 exceeds 32 bits and is held at
  // 2147483647. A cset combines its map words by exclusive or: codes 15 and 31 each set bit 15 of
  // their own word, and the two cancel to 0.
  const std::pair<Descriptor, word_t> cases[] = {
      {str("abc"), 297},
      {str(""), 0},
      {str("\xff"), 256},
      {str(std::string(300, 'a')), 970 + 44},  // ten characters, length modulo 256
      {Descriptor::of_integer(0), 0},
      {Descriptor::of_integer(-12), -12},
      {Descriptor::null(), 0},
      {real(2.7), 2},
      {real(-2.7), -2},
      {real(3e9), static_cast<word_t>(3000000000u)},
      {real(-3e9), static_cast<word_t>(0u - 3000000000u)},
      {real(5e9), 2147483647},
      {real(-5e9), -2147483647},
      {real(-0.0), 0},
      {cset(""), 0},
      {cset("\x01"), 2},
      {cset("\x0f"), static_cast<word_t>(0xffff8000u)},  // sign-extended word
      {cset("\x0f\x1f"), 0},
      {cset("A\x01"), 2 ^ 2},
      {block_value(TypeList), 7},
      {block_value(TypeTable), 8},
      {block_value(TypeRecord), 9},
      {block_value(TypeSet), 15},
      {block_value(TypeProc), 6},
  };
  for (auto [d, want] : cases) EXPECT_EQ(hash_number(d), want) << d.tag;
}

// Values that are equivalent must share a hash number, or a lookup by hash would miss them;
// separately made copies show that addresses play no part.
TEST(HashNumber, EquivalentValuesHashAlike) {
  EXPECT_EQ(hash_number(real(1e20)), hash_number(real(1e20)));
  EXPECT_EQ(hash_number(str("same text")), hash_number(str("same text")));
  EXPECT_EQ(hash_number(cset("xyz")), hash_number(cset("zyx")));
  // Strings that agree in ten characters and in length modulo 256 collide.
  EXPECT_EQ(hash_number(str("0123456789abc")), hash_number(str("0123456789xyz")));
}
