/*
 * Tests the conversions between run-time values: to integer, numeric, real, string, cset, position
 * and NUL-terminated string, and the default_ routines that supply a value for a null argument.
 * Most tests copy a value into a local descriptor, convert it, then check the returned code, the
 * output and what became of the descriptor. Small results go to a caller's buffer and long strings
 * to the string region, so several tests watch the region's free pointer. Others cover the pool
 * behind ConvBuffer and the error number and value recorded on failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/convert_values.h"
#include "interp/registers.h"
#include "runtime_setup.h"
#include "values/heap_fixture.h"
#include "values/regions.h"

#include "diag/errors.h"

TEST(ConvInteger, AcceptedValues) {
  struct Case {
    Descriptor d;
    word_t want;
  };
  const Case cases[] = {
      {Descriptor::of_integer(-5), -5},
      {str("  12  "), 12},
      {str("-7.9"), -7},  // a real result is truncated toward zero
      {str("16rff"), 255},
      {real(2147483647.0), 2147483647},
      {real(-2147483648.0), -2147483647 - 1},
      {real(-0.5), 0},
      {real(3.99), 3},
      {cset("123"), 123},  // from its string form
  };
  for (const auto& c : cases) {
    // Works on a copy, since a conversion may rewrite its argument, as it does for a cset.
    Descriptor d = c.d;
    word_t out = 0;
    ASSERT_EQ(conv_integer(&d, &out), TypeInteger);
    EXPECT_EQ(out, c.want);
  }
}

// The range applies to the real before truncation: 2147483647.5 is refused although dropping its
// fraction would give 2147483647, which fits. The string "2147483648" is a valid number but scans
// as a real, and is then too large.
TEST(ConvInteger, RefusedValues) {
  const Descriptor cases[] = {
      str("1 2"),
      str("12x"),
      str("   "),
      str(""),
      str("2147483648"),
      real(2147483647.5),
      real(-2147483649.0),
      real(1e300),
      Descriptor::null(),
      block_value(TypeList),
      block_value(TypeProc),
      cset("abc"),
  };
  for (const auto& c : cases) {
    Descriptor d = c;
    // An arbitrary marker, so that a write on the failure path would show.
    word_t out = 77;
    EXPECT_EQ(conv_integer(&d, &out), CV_FAIL);
    EXPECT_EQ(out, 77);  // output untouched
  }
}

// A cset is first turned into a string, in character order, and then scanned. The descriptor stays
// a string even when the scan fails: the set of a and 1 is left behind as "1a".
TEST(ConvNumeric, CsetArgumentKeepsItsStringForm) {
  Descriptor d = cset("a1");
  NumericValue v;
  EXPECT_EQ(conv_numeric(&d, &v), CV_FAIL);
  ASSERT_TRUE(d.is_string());
  EXPECT_EQ(text(d), "1a");
}

TEST(ConvNumeric, StringArgumentIsNotChanged) {
  Descriptor s = str("3.5");
  Descriptor d = s;
  NumericValue v;
  ASSERT_EQ(conv_numeric(&d, &v), TypeReal);
  EXPECT_EQ(v.real, 3.5);
  EXPECT_EQ(d, s);
  // Characters after an embedded NUL are not seen.
  d = str(std::string("12\0ab", 5));
  ASSERT_EQ(conv_numeric(&d, &v), TypeInteger);
  EXPECT_EQ(v.integer, 12);
}

TEST(ConvNumeric, LongStringsUseTheStringRegion) {
  ensure_roomy_regions();
  // Padding puts the lengths on either side of the limit: 253 spaces and 3 digits make 256
  // characters, the longest string copied to the fixed buffer, while 254 and 3 make 257.
  std::string digits256 = std::string(253, ' ') + "256";
  std::string digits257 = std::string(254, ' ') + "257";
  NumericValue v;

  addr_t before = string_region.free;
  Descriptor d = str(digits256);
  ASSERT_EQ(conv_numeric(&d, &v), TypeInteger);
  EXPECT_EQ(v.integer, 256);
  EXPECT_EQ(string_region.free, before);  // scanned from the buffer

  before = string_region.free;
  d = str(digits257);
  ASSERT_EQ(conv_numeric(&d, &v), TypeInteger);
  EXPECT_EQ(v.integer, 257);
  // The copy serves the scan alone; d still has the original length, without the NUL.
  EXPECT_EQ(d.length(), 257u);
  EXPECT_EQ(root_slot_count, 0);
#ifndef WRUN_GC_STRESS
  // 257 characters and their NUL take 258 bytes. The check is left out under WRUN_GC_STRESS, where
  // the free pointer cannot be predicted this way.
  EXPECT_EQ(string_region.free, before + 258);  // a terminated copy
#endif
}

class ConvNumericHeap : public HeapTest {};

// Shows that the conversion protects its argument while reserving space. If d were not updated by
// the collection, the scan would read whatever had been moved over the old digits.
TEST_F(ConvNumericHeap, LongStringSurvivesTheCollectionItsCopyCauses) {
  const std::string digits = std::string(290, ' ') + "-8r777";
  // The digits, held by nothing but d when converted; a live string big
  // enough to be compacted over the digits' old place; garbage filling the
  // region, so that reserving the terminated copy collects.
  root_slot_count = 2;
  root_slots[2] = make_string(digits);
  // The length is taken after the digits are in the region, so this string is longer than
  // everything before it and covers their old place once it slides down.
  root_slots[1] = make_string(std::string(string_region.used() + 16, 'x'));
  // Leaves about 100 bytes free, while the copy needs 297: 290 spaces, the 6 characters of
  // "-8r777" and a NUL.
  make_string(std::string(string_region.free_space() - 100, 'y'));
  Descriptor d = root_slots[2];
  // Drops slot 2, leaving the digits without a root; slot 1 still keeps the string of x alive.
  root_slot_count = 1;

  word_t collections = collections_string;
  NumericValue v;
  ASSERT_EQ(conv_numeric(&d, &v), TypeInteger);
  // Octal 777 is 7*64 + 7*8 + 7 = 511, negated by the leading sign.
  EXPECT_EQ(v.integer, -511);
  // Without a collection the test would pass while proving nothing, so it insists that one took
  // place.
  EXPECT_GT(collections_string, collections);
  EXPECT_EQ(root_slot_count, 1);
}

TEST(ConvReal, AcceptedAndRefused) {
  const std::pair<Descriptor, double> cases[] = {
      {Descriptor::of_integer(-3), -3.0},
      {str("12"), 12.0},
      {str(" 1e3"), 1000.0},
      {real(0.25), 0.25},
      {cset(".5"), 0.5},
  };
  for (auto [value, want] : cases) {
    Descriptor d = value;
    double out = 0;
    ASSERT_EQ(conv_real(&d, &out), TypeReal);
    EXPECT_EQ(out, want);
  }
  for (Descriptor d : {str("x"), Descriptor::null(), block_value(TypeTable)}) {
    double out = 9.0;
    EXPECT_EQ(conv_real(&d, &out), CV_FAIL);
    EXPECT_EQ(out, 9.0);
  }
}

TEST(ConvString, EveryKindOfValue) {
  Descriptor s = str("abc");
  Descriptor d = s;
  ConvBuffer buf;
  // A string needs no conversion: CV_SAME says that the descriptor still points at the original
  // characters, not into buf.
  EXPECT_EQ(conv_string(&d, buf), CV_SAME);
  EXPECT_EQ(d, s);

  const std::pair<Descriptor, const char*> cases[] = {
      {Descriptor::of_integer(-2147483647 - 1), "-2147483648"},
      {Descriptor::of_integer(0), "0"},
      {real(100000.0), "1.e5"},
      {real(-1.5), "-1.5"},
      {cset("cab"), "abc"},
      {cset(""), ""},
  };
  for (auto [value, want] : cases) {
    d = value;
    ASSERT_EQ(conv_string(&d, buf), CV_NEW);
    EXPECT_EQ(text(d), want);
    // The text lies in the caller's buffer, terminated.
    EXPECT_GE(d.chars(), buf.addr());
    EXPECT_LT(d.chars(), buf.addr() + CONV_BUF_LEN);
    EXPECT_EQ(*at<char>(d.chars() + d.length()), '\0');
  }
  // These types have no string form; failure must leave the descriptor intact, so that it can
  // still be reported as the offending value.
  for (uint32_t type : {TypeList, TypeFile, TypeProc, TypeCoexpr, TypeRecord}) {
    d = block_value(type);
    Descriptor before = d;
    EXPECT_EQ(conv_string(&d, buf), CV_FAIL);
    EXPECT_EQ(d, before);
  }
  d = Descriptor::null();
  EXPECT_EQ(conv_string(&d, buf), CV_FAIL);
}

TEST(ConvBuffer, BuffersAreDistinctAndReused) {
  ensure_image();
  addr_t first, second;
  {
    ConvBuffer a, b;
    EXPECT_NE(a.addr(), b.addr());
    // The addresses must lie at least a buffer's length apart, whichever is lower, or the two
    // texts would overlap.
    EXPECT_GE(b.addr() > a.addr() ? b.addr() - a.addr() : a.addr() - b.addr(), static_cast<addr_t>(CONV_BUF_LEN));
    first = a.addr();
    second = b.addr();
  }
  // Both buffers went back to the pool when the block ended, so the next one taken must be one of
  // them.
  ConvBuffer c;
  EXPECT_TRUE(c.addr() == first || c.addr() == second);
  // More than one chunk's worth at once.
  std::vector<std::unique_ptr<ConvBuffer>> many;
  for (int i = 0; i < 40; ++i) many.push_back(std::make_unique<ConvBuffer>());
  for (int i = 1; i < 40; ++i) EXPECT_NE(many[i]->addr(), many[i - 1]->addr());
}

// Builds a small world of co-expressions, abandons one buffer in each, and checks which buffers
// the pool hands out again. A buffer counts as abandoned when its owner is neither the main
// co-expression nor on the list under the id it had when the buffer was taken.
TEST(ConvBuffer, BuffersOfCollectedCoexpressionsAreTakenBack) {
  ensure_image();
  const Descriptor saved_current = current_coexpr, saved_main = main_coexpr;
  const addr_t saved_list = coexpr_list;
  auto make_coexpr = [](word_t id, addr_t next) {
    addr_t c = static_data_alloc(sizeof(CoexprBlock));
    at<CoexprBlock>(c)->type = TypeCoexpr;
    at<CoexprBlock>(c)->id = id;
    at<CoexprBlock>(c)->next = next;
    return c;
  };
  // The list will run from reused to live. main is known only through main_coexpr, and dead is on
  // no list at all.
  addr_t main = make_coexpr(1, 0), live = make_coexpr(6, 0), dead = make_coexpr(5, 0), reused = make_coexpr(7, live);
  main_coexpr = Descriptor::of_block(TypeCoexpr, main);
  coexpr_list = reused;  // dead is no longer listed: it has been collected

  // Routines suspended in each co-expression, never to be resumed.
  alignas(ConvBuffer) static unsigned char storage[4][sizeof(ConvBuffer)];
  auto abandoned_in = [&](addr_t c, int i) {
    // The buffer's owner is whichever co-expression is current at construction, so this must be
    // set before the ConvBuffer is made.
    current_coexpr = Descriptor::of_block(TypeCoexpr, c);
    return (new (storage[i]) ConvBuffer)->addr();
  };
  addr_t held_by_main = abandoned_in(main, 0), held_by_live = abandoned_in(live, 1);
  addr_t held_by_dead = abandoned_in(dead, 2), held_by_reused = abandoned_in(reused, 3);
  // The block stays listed at the same address but its id goes from 7 to 8; comparing addresses
  // alone would take the old owner for a living one.
  at<CoexprBlock>(reused)->id = 8;  // collected, and its place given to a new co-expression
  current_coexpr = main_coexpr;

  // Take buffers until both abandoned ones come back: the pool takes them
  // back once its free list runs dry, but never those of the living.
  std::vector<std::unique_ptr<ConvBuffer>> taken;
  std::set<addr_t> seen;
  // Everything taken is kept, so the free list must run dry. The limit of 1000 ends the loop if
  // the two buffers never come back.
  while (taken.size() < 1000 && !(seen.count(held_by_dead) && seen.count(held_by_reused))) {
    taken.push_back(std::make_unique<ConvBuffer>());
    seen.insert(taken.back()->addr());
  }
  // Goes on past the reclaiming, so that a buffer wrongly taken from live or main would have a
  // chance to turn up in seen.
  for (int i = 0; i < 64; ++i) seen.insert(taken.emplace_back(std::make_unique<ConvBuffer>())->addr());
  EXPECT_TRUE(seen.count(held_by_dead));
  EXPECT_TRUE(seen.count(held_by_reused));
  EXPECT_FALSE(seen.count(held_by_live));
  EXPECT_FALSE(seen.count(held_by_main));

  current_coexpr = saved_current;
  main_coexpr = saved_main;
  coexpr_list = saved_list;
}

// A cset gives a pointer to its own bits; other values are built up in buf through their string
// form, so -101 has the members "-", "0" and "1", the repeated digit counting once.
TEST(ConvCset, FromEveryKindOfValue) {
  uint16_t buf[CSET_WORDS];
  const uint16_t* map = nullptr;
  Descriptor c = cset("xy");
  ASSERT_EQ(conv_cset(&c, &map, buf), TypeCset);
  EXPECT_EQ(map, c.block<CsetBlock>()->bits);  // its own map, not copied

  const std::pair<Descriptor, const char*> cases[] = {
      {str("banana"), "abn"},
      {str(""), ""},
      {Descriptor::of_integer(-101), "-01"},
      {real(2.5), ".25"},
  };
  for (auto [value, want] : cases) {
    Descriptor d = value;
    // Starts with every bit set, so members left over from earlier use would show if the map were
    // not cleared first.
    std::fill(buf, buf + CSET_WORDS, 0xffff);
    ASSERT_EQ(conv_cset(&d, &map, buf), TypeCset);
    EXPECT_EQ(map, buf);
    char text_buf[CONV_BUF_LEN];
    EXPECT_EQ(format_cset(map, text_buf), want);
    EXPECT_EQ(d, value);  // the argument itself is not rewritten
  }
  // Characters above 0x7f must index the map as unsigned values; sign extension would give a
  // negative index.
  Descriptor high = str("\xe9\x80");
  ASSERT_EQ(conv_cset(&high, &map, buf), TypeCset);
  EXPECT_TRUE(cset_has(map, 0xe9));
  EXPECT_TRUE(cset_has(map, 0x80));

  Descriptor list = block_value(TypeList);
  map = nullptr;
  EXPECT_EQ(conv_cset(&list, &map, buf), CV_FAIL);
  EXPECT_EQ(map, nullptr);
}

// A string of length n has positions 1 to n + 1. Zero and negative positions count back from the
// right end as n + 1 + p, so with n = 3, 0 gives 4, -3 gives 1 and -4 falls off the left. At n =
// 2147483647 the sum n + 1 alone would overflow, so the order of the arithmetic matters.
TEST(ConvPosition, Positions) {
  struct Case {
    word_t p, n, want;
  };
  const Case cases[] = {
      {1, 3, 1},
      {4, 3, 4},
      {0, 3, 4},
      {-1, 3, 3},
      {-3, 3, 1},
      {-4, 3, CV_FAIL},
      {5, 3, CV_FAIL},
      {0, 0, 1},
      {1, 0, 1},
      {-1, 0, CV_FAIL},
      {2, 0, CV_FAIL},
      // No overflow at the ends of the 32-bit range.
      {2147483647, 2147483646, 2147483647},
      {2147483647, 2147483645, CV_FAIL},
      {-2147483647, 2147483647, 1},
      {-2147483647 - 1, 2147483647, CV_FAIL},
  };
  for (const auto& c : cases) EXPECT_EQ(conv_position(c.p, c.n), c.want) << c.p << " in " << c.n;
}

TEST(ConvCstring, ShortStringsGoToTheBuffer) {
  ensure_image();
  ConvBuffer buf;
  Descriptor d = str(std::string(256, 'x'));
  ASSERT_EQ(conv_cstring(&d, buf), ST_OK);
  // The new length counts the NUL: 256 characters become 257, the most that goes to the buffer.
  EXPECT_EQ(d.length(), 257u);
  EXPECT_EQ(d.chars(), buf.addr());
  EXPECT_EQ(buf.chars()[255], 'x');
  EXPECT_EQ(buf.chars()[256], '\0');

  d = str("");
  ASSERT_EQ(conv_cstring(&d, buf), ST_OK);
  EXPECT_EQ(d.length(), 1u);
  EXPECT_EQ(buf.chars()[0], '\0');
}

TEST(ConvCstring, LongStringsGoToTheStringRegion) {
  ensure_roomy_regions();
  ConvBuffer buf;
  Descriptor d = str(std::string(300, 'y'));
  ASSERT_EQ(conv_cstring(&d, buf), ST_OK);
  EXPECT_EQ(d.length(), 301u);
  EXPECT_TRUE(string_region.holds(d.chars()));
  // The copy is the last thing in the region, ending with its NUL exactly at the free pointer.
  EXPECT_EQ(d.chars() + 301, string_region.free);
  EXPECT_EQ(text(d), std::string(300, 'y') + '\0');

#ifndef WRUN_GC_STRESS
  // Characters already at the end of the region get only the NUL appended.
  ASSERT_EQ(reserve_string(400), ST_OK);
  addr_t a = alloc_string(std::string(400, 'z').data(), 400);
  d = Descriptor::of_string(400, a);
  // The string of 400 ends at the free pointer, so one more byte is enough: its address stays the
  // same and the region grows to a + 401, where a full copy would have taken another 401.
  ASSERT_EQ(conv_cstring(&d, buf), ST_OK);
  EXPECT_EQ(d.chars(), a);
  EXPECT_EQ(d.length(), 401u);
  EXPECT_EQ(string_region.free, a + 401);
#endif
}

TEST(NewReal, AllocatesARealBlock) {
  ensure_roomy_regions();
  Descriptor d;
  ASSERT_EQ(new_real(-2.25, &d), ST_OK);
  EXPECT_EQ(d.tag, 0x90000003u);
  EXPECT_TRUE(block_region.holds(d.value));
  EXPECT_EQ(d.block<RealBlock>()->type, TypeReal);
  EXPECT_EQ(double{d.block<RealBlock>()->value}, -2.25);
}

// Null is replaced by the default and reported as ST_DEFAULTED, which lets a caller tell it from a
// converted argument. For a cset the map returned is the default's own pointer, and buf is not
// used.
TEST(Defaults, NullTakesTheDefault) {
  uint16_t buf[CSET_WORDS];
  uint16_t def_map[CSET_WORDS] = {1};
  const uint16_t* map = nullptr;
  Descriptor d = Descriptor::null();
  EXPECT_EQ(default_cset(&d, &map, buf, def_map), ST_DEFAULTED);
  EXPECT_EQ(map, def_map);

  Descriptor file = block_value(TypeFile);
  d = Descriptor::null();
  EXPECT_EQ(default_file(&d, file), ST_DEFAULTED);
  EXPECT_EQ(d, file);

  word_t i = 0;
  d = Descriptor::null();
  EXPECT_EQ(default_integer(&d, &i, -40000), ST_DEFAULTED);
  EXPECT_EQ(i, -40000);

  d = Descriptor::null();
  EXPECT_EQ(default_integer_in_place(&d, -2), ST_DEFAULTED);
  EXPECT_EQ(d, Descriptor::of_integer(-2));  // sign-extended

  ConvBuffer cbuf;
  Descriptor def = str("default");
  d = Descriptor::null();
  EXPECT_EQ(default_string(&d, cbuf, def), ST_DEFAULTED);
  EXPECT_EQ(d, def);
}

// With a value present the default plays no part, so a null pointer or null descriptor may stand
// in its place.
TEST(Defaults, ValuesConvert) {
  uint16_t buf[CSET_WORDS];
  const uint16_t* map = nullptr;
  Descriptor d = str("ab");
  EXPECT_EQ(default_cset(&d, &map, buf, nullptr), ST_OK);
  EXPECT_TRUE(cset_has(map, 'a'));

  Descriptor file = block_value(TypeFile);
  d = file;
  EXPECT_EQ(default_file(&d, Descriptor::null()), ST_OK);
  EXPECT_EQ(d, file);

  word_t i = 0;
  d = str("42");
  EXPECT_EQ(default_integer(&d, &i, 0), ST_OK);
  EXPECT_EQ(i, 42);

  d = real(-7.5);
  EXPECT_EQ(default_integer_in_place(&d, 0), ST_OK);
  EXPECT_EQ(d, Descriptor::of_integer(-7));

  ConvBuffer cbuf;
  d = Descriptor::of_integer(5);
  // default_string passes on conv_string's own codes instead of ST_OK, so the caller learns
  // whether the text is new or the original.
  EXPECT_EQ(default_string(&d, cbuf, Descriptor::null()), CV_NEW);
  EXPECT_EQ(text(d), "5");
  d = str("s");
  EXPECT_EQ(default_string(&d, cbuf, Descriptor::null()), CV_SAME);
}

// Each routine records its own number: 104 for a cset, 105 for a file, 101 for an integer and 103
// for a string, along with the value that was refused.
TEST(Defaults, ErrorsAreRecordedWithTheArgument) {
  ensure_image();
  uint16_t buf[CSET_WORDS];
  const uint16_t* map = nullptr;
  word_t i = 0;
  ConvBuffer cbuf;
  Descriptor list = block_value(TypeList);
  Descriptor d;

  d = list;
  EXPECT_EQ(default_cset(&d, &map, buf, nullptr), ST_ERROR);
  EXPECT_EQ(error_number, 104);
  EXPECT_EQ(error_value, list);

  d = str("&output");
  // A file argument is not converted from a name; a string is an error even if it spells a
  // keyword.
  EXPECT_EQ(default_file(&d, Descriptor::null()), ST_ERROR);
  EXPECT_EQ(error_number, 105);
  EXPECT_EQ(text(error_value), "&output");  // a copy: d lies where buffers do

  d = str("x");
  EXPECT_EQ(default_integer(&d, &i, 0), ST_ERROR);
  EXPECT_EQ(error_number, 101);
  EXPECT_EQ(text(error_value), "x");

  d = cset("1x");  // shows as its string form once the scan has failed
  EXPECT_EQ(default_integer_in_place(&d, 0), ST_ERROR);
  EXPECT_EQ(error_number, 101);
  ASSERT_TRUE(error_value.is_string());
  EXPECT_EQ(text(error_value), "1x");

  d = list;
  EXPECT_EQ(default_string(&d, cbuf, Descriptor::null()), ST_ERROR);
  EXPECT_EQ(error_number, 103);
  EXPECT_EQ(error_value, list);
}
