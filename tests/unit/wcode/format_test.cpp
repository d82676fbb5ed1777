// The file encoder and decoder: every section lands at the offset its header
// word gives, decode(encode(m)) == m, and malformed images are refused with
// a reason.
#include <gtest/gtest.h>

#include "wcode/wcode.h"

namespace {

// Fills each section with at least one entry and keeps them consistent: four globals have four
// names, and a name pair is {length, offset into strings}, so {1, 4} is "m" and {1, 10} is "k".
// The refusal test depends on these counts.
wcode::Module sample_module() {
  wcode::Module m;
  // Twelve bytes, so the record count section starts at code offset 12.
  m.code = {6, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0};
  m.trace = -1;
  m.record_count = 2;
  // Four words: record_count 2 times two field names.
  m.field_table = {0, -1, 1, 0};
  m.field_names = {{1, 0}, {1, 2}};
  m.globals = {wcode::proc_desc(0), wcode::builtin_desc(65), Descriptor::null(), Descriptor::of_integer(-3)};
  m.global_names = {{1, 4}, {1, 6}, {1, 8}, {1, 10}};
  m.statics = {Descriptor::null()};
  m.files = {{0, 0}};
  m.lines = {{2, 7}, {6, 65535}};
  m.strings = {'x', 0, 'y', 0, 'm', 0, 'w', 0, 'g', 0, 'k', 0};
  return m;
}

// Header offsets count from the end of the header, so each lookup adds base. For the sample the
// sections start at 12, 16, 32, 48, 80, 112, 120, 128 and 140, and the code size is 152.
TEST(WcodeFormat, EncodePlacesEverySectionAtItsHeaderOffset) {
  wcode::Module m = sample_module();
  std::vector<uint8_t> f = wcode::encode(m);
  auto h = wcode::header_of(m);
  auto word = [&](size_t at) { return wcode::get_word(f, at); };
  const uint32_t base = wcode::HEADER_SIZE;
  ASSERT_EQ(f.size(), base + h[wcode::H_CODE_SIZE]);
  for (int i = 0; i < wcode::HEADER_WORDS; ++i) EXPECT_EQ(word(4 * size_t(i)), h[size_t(i)]) << i;
  // The version follows eleven header words, 11 * 4 = 44. Building the string from a pointer
  // relies on a zero byte after the eight characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[44])), "W7.0.000");
  EXPECT_EQ(h[wcode::H_TRACE], 0xffffffffu);
  EXPECT_EQ(h[wcode::H_RECORDS], 12u);
  EXPECT_EQ(word(base + h[wcode::H_RECORDS]), 2u);
  EXPECT_EQ(int32_t(word(base + h[wcode::H_FIELD_TABLE] + 4)), -1);
  EXPECT_EQ(h[wcode::H_FIELD_NAMES] - h[wcode::H_FIELD_TABLE], 16u);
  // Entry 1 of the globals: its tag word is at +8 and its value at +12.
  EXPECT_EQ(word(base + h[wcode::H_GLOBALS] + 8), 0x90000006u);
  EXPECT_EQ(int32_t(word(base + h[wcode::H_GLOBALS] + 12)), -65);
  EXPECT_EQ(h[wcode::H_FILE_NAMES] - h[wcode::H_STATICS], 8u);
  EXPECT_EQ(h[wcode::H_STRINGS] - h[wcode::H_LINE_NUMBERS], 12u);  // 6-byte entries, no padding
  // +10 skips the first 6-byte entry and the second entry's 4-byte position.
  EXPECT_EQ(wcode::get_half(f, base + h[wcode::H_LINE_NUMBERS] + 10), 65535);
  EXPECT_EQ(f[base + h[wcode::H_STRINGS] + 2], 'y');
}

TEST(WcodeFormat, DecodeGivesBackTheModule) {
  wcode::Module m = sample_module();
  wcode::Module back;
  std::string error;
  ASSERT_TRUE(wcode::decode(wcode::encode(m), back, error)) << error;
  EXPECT_TRUE(back == m);
  // An empty program (no sections at all but the record count) too.
  wcode::Module empty;
  // back still holds the sample module here, so equality with empty also shows that decode leaves
  // nothing of the earlier contents.
  ASSERT_TRUE(wcode::decode(wcode::encode(empty), back, error)) << error;
  EXPECT_TRUE(back == empty);
}

TEST(WcodeFormat, DecodeRefusesMalformedImages) {
  const std::vector<uint8_t> good = wcode::encode(sample_module());
  // Takes a fresh copy of the good image and replaces one header word, so each case differs from a
  // valid file in one place.
  auto with_word = [&](int field, uint32_t v) {
    auto f = good;
    wcode::put_word(f, size_t(4 * field), v);
    return f;
  };
  auto h = wcode::header_of(sample_module());
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* message;
  };
  // Moving one offset resizes the sections on both sides of it. Strings + 1 makes the line section
  // 13 bytes, not a multiple of 6; global names - 4 leaves 28 bytes of globals, not a multiple of
  // 8; statics - 8 leaves three names for four globals.
  std::vector<Case> cases = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 100), "shorter than the 108-byte header"},
      {"short code", std::vector<uint8_t>(good.begin(), good.end() - 1), "code size"},
      {"long code", with_word(wcode::H_CODE_SIZE, h[wcode::H_CODE_SIZE] - 2), "code size"},
      {"offsets out of order", with_word(wcode::H_GLOBALS, h[wcode::H_GLOBAL_NAMES] + 8), "out of order"},
      {"offset past the end", with_word(wcode::H_STRINGS, h[wcode::H_CODE_SIZE] + 1), "out of order"},
      {"partial Descriptor", with_word(wcode::H_GLOBAL_NAMES, h[wcode::H_GLOBAL_NAMES] - 4), "whole number"},
      {"partial line entry", with_word(wcode::H_STRINGS, h[wcode::H_STRINGS] + 1), "whole number"},
      {"fewer global names than globals", with_word(wcode::H_STATICS, h[wcode::H_STATICS] - 8), "section global_names"},
      {"record count not one word", with_word(wcode::H_RECORDS, h[wcode::H_RECORDS] - 4), "record count section"},
  };
  for (const Case& c : cases) {
    wcode::Module m;
    std::string error;
    EXPECT_FALSE(wcode::decode(c.image, m, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(WcodeEmitter, LabelsBlocksAndLineMarks) {
  wcode::CodeBuilder b;
  wcode::StringPool s;
  EXPECT_EQ(s.intern("main"), 0u);
  EXPECT_EQ(s.intern("x"), 5u);
  EXPECT_EQ(s.intern("main"), 0u);  // entered once
  EXPECT_EQ(s.intern("ma"), 7u);    // a prefix is not reused: only whole strings are
  // Labels may be used before they are bound; resolve() fills in the entry offset and the relative
  // operand later.
  auto entry = b.new_label(), end = b.new_label();
  wcode::ProcSpec p;
  p.name = s.name("main");
  p.param_count = -1;
  p.local_count = 1;
  p.names = {s.name("x"), s.name("ma")};
  EXPECT_EQ(b.proc_block(p, entry), 0u);
  // The block takes 40 bytes: two words, then sixteen halves with one bit per character.
  uint32_t cset = b.cset_block(wcode::cset_of("aa b"), 2);
  EXPECT_EQ(cset, 52u);
  b.bind(entry);
  // Occupies 92 to 98, so its line mark gives position 98, the end of the instruction.
  b.op_rel(OP_EXPR_BEGIN_REL, end);
  b.mark_line(3);
  b.op(OP_PUSH_INT, 7);
  b.op(OP_CALL, 0);
  b.mark_line(4);  // CALL after an unmarked instruction: entries at its start and end
  b.bind(end);
  b.op(OP_PROC_FAIL);
  // 70000 does not fit the 16-bit line field and is stored as 65535.
  b.mark_line(70000);
  b.finish_code();
  std::string error;
  ASSERT_TRUE(b.resolve(error)) << error;
  const auto& c = b.code();
  EXPECT_EQ(wcode::get_word(c, 4), 52u);                             // size 36 + 2 names
  EXPECT_EQ(wcode::get_word(c, 8), 92u);                             // entry after the 40-byte cset
  EXPECT_EQ(int32_t(wcode::get_word(c, 12)), -1);                    // list parameter
  EXPECT_EQ(wcode::get_word(c, 52 + 4), 2u);                         // cset size
  EXPECT_EQ(wcode::get_half(c, 52 + 8 + 2 * 6), 1u << 1 | 1u << 2);  // a = 6 * 16 + 1, b = 6 * 16 + 2
  // The space, 2 * 16 + 0, sets bit 0 of half 2.
  EXPECT_EQ(wcode::get_half(c, 52 + 8 + 2 * 2), 1u);
  EXPECT_EQ(int32_t(wcode::get_word(c, 94)), 110 - 98);  // rel: target - end of operand
  EXPECT_EQ(c.size() % 4, 0u);
  std::vector<wcode::LineEntry> want = {{98, 3}, {104, 4}, {110, 4}, {112, 65535}};
  want.erase(want.begin() + 2);  // {110, 4} repeats the line of the entry before it
  EXPECT_EQ(b.lines(), want);
}

}  // namespace
