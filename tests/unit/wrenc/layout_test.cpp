// The layout of the output file: numbering of globals, statics, records
// and fields, the Blocks, the file table and the identifier strings.
#include <gtest/gtest.h>

#include "wrenc_support.h"

namespace {

using wcode::get_word;

std::string strings_of(const wcode::Module& m) { return std::string(m.strings.begin(), m.strings.end()); }

std::string name_at(const wcode::Module& m, const Descriptor& d) {
  return std::string(reinterpret_cast<const char*>(m.strings.data()) + d.value, d.tag);
}

TEST(WrencLayout, GlobalsRecordsFieldsAndStatics) {
  wrenc_test::Translation t = wrenc_test::translate(
      "global g1, write2, p\n"
      "record point(x, y)\n"
      "procedure p(a, b[])\n"
      "  local l\n"
      "  static s1, s2\n"
      "  u := tab(upto(write(\"lit\")))\n"
      "end\n"
      "record other(y, z)\n"
      "procedure main()\n"
      "  static m\n"
      "  abs(1)\n"
      "end\n"
      "record empty()\n"
      "procedure q()\n"
      "  static s3\n"
      "end\n"
      "global g1, g2\n");
  ASSERT_TRUE(t.ok) << testing::PrintToString(t.messages);
  const wcode::Module& m = t.module;

  // main, other procedures, records, plain globals, built-ins by number.
  std::vector<std::string> names;
  for (const Descriptor& d : m.global_names) names.push_back(name_at(m, d));
  EXPECT_EQ(names, (std::vector<std::string>{"main", "p", "q", "point", "other", "empty", "g1", "write2", "g2", "abs",
                                             "tab", "upto", "write"}));
  EXPECT_EQ(m.globals[6], Descriptor::null());
  EXPECT_EQ(m.globals[9], wcode::builtin_desc(1));
  EXPECT_EQ(m.globals[10], wcode::builtin_desc(59));
  EXPECT_EQ(m.globals[12], wcode::builtin_desc(65));

  // Fields in order of first appearance; the table says where each is.
  ASSERT_EQ(m.field_names.size(), 3u);
  EXPECT_EQ(name_at(m, m.field_names[0]), "x");
  EXPECT_EQ(name_at(m, m.field_names[1]), "y");
  EXPECT_EQ(name_at(m, m.field_names[2]), "z");
  EXPECT_EQ(m.record_count, 3);
  EXPECT_EQ(m.field_table, (std::vector<int32_t>{0, -1, -1, 1, 0, -1, -1, 1, -1}));

  // Statics: main's first, then p's, then q's.
  EXPECT_EQ(m.statics.size(), 4u);
  auto block = [&](int global) { return m.globals[size_t(global)].value; };
  EXPECT_EQ(get_word(m.code, block(0) + 20), 1u);  // main: static_count
  EXPECT_EQ(get_word(m.code, block(0) + 24), 0u);  // first_static
  EXPECT_EQ(get_word(m.code, block(1) + 24), 1u);
  EXPECT_EQ(get_word(m.code, block(2) + 24), 3u);

  // p: list parameter, the undeclared u after the declared local.
  uint32_t pb = block(1);
  EXPECT_EQ(int32_t(get_word(m.code, pb + 12)), -2);
  EXPECT_EQ(get_word(m.code, pb + 16), 2u);
  EXPECT_EQ(get_word(m.code, pb + 4), 36u + 8 * 6);
  std::vector<std::string> pnames;
  for (uint32_t i = 0; i < 6; ++i)
    pnames.push_back(name_at(m, {get_word(m.code, pb + 36 + 8 * i), get_word(m.code, pb + 40 + 8 * i)}));
  EXPECT_EQ(pnames, (std::vector<std::string>{"a", "b", "l", "u", "s1", "s2"}));

  // Record constructors follow the procedures: local_count -2, the record
  // number, the field names.
  uint32_t rb = block(4);
  EXPECT_GT(rb, block(2));
  EXPECT_EQ(rb % 4, 0u);
  EXPECT_EQ(get_word(m.code, rb + 8), 0u);
  EXPECT_EQ(get_word(m.code, rb + 12), 2u);
  EXPECT_EQ(int32_t(get_word(m.code, rb + 16)), -2);
  EXPECT_EQ(get_word(m.code, rb + 20), 2u);
  EXPECT_EQ(name_at(m, {get_word(m.code, rb + 28), get_word(m.code, rb + 32)}), "other");
  EXPECT_EQ(name_at(m, {get_word(m.code, rb + 44), get_word(m.code, rb + 48)}), "z");
  EXPECT_EQ(get_word(m.code, block(5) + 4), 36u);

  // Strings: file, fields, globals, each procedure's names, then literals.
  const char expected[] =
      "t.wrn\0x\0y\0z\0main\0p\0q\0point\0other\0empty\0g1\0write2\0g2\0abs\0tab\0upto\0write\0m\0a\0b\0l\0u\0"
      "s1\0s2\0s3\0lit";
  EXPECT_EQ(strings_of(m), std::string(expected, sizeof expected));
}

TEST(WrencLayout, SeveralSourceFiles) {
  wrenc_test::Translation t = wrenc_test::translate({
      {"dir/a.wrn", "procedure helper()\n  return 1\nend\nprocedure main()\n  write(helper(), other())\nend\n"},
      {"b.wrn", "procedure other()\n  return 2\nend\n"},
  });
  ASSERT_TRUE(t.ok) << testing::PrintToString(t.messages);
  const wcode::Module& m = t.module;
  auto entry = [&](int global) { return get_word(m.code, m.globals[size_t(global)].value + 8); };
  // Layout: main (a), helper (a), other (b): an entry where the file changes.
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.files[0], (wcode::FileEntry{0, 0}));
  EXPECT_EQ(m.files[1].position, entry(2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.strings.data()) + m.files[1].name_offset), "b.wrn");
  EXPECT_EQ(strings_of(m).substr(0, 16), std::string("dir/a.wrn\0b.wrn\0", 16));
}

TEST(WrencLayout, OutputFileRoundTrips) {
  wrenc_test::Translation t = wrenc_test::translate(
      "record r(a)\nprocedure main()\n  static s\n  write('xyz', 1.5, \"\\0nul\", r(1).a)\nend\n");
  ASSERT_TRUE(t.ok) << testing::PrintToString(t.messages);
  std::vector<uint8_t> bytes = wcode::encode(t.module);
  wcode::Module back;
  std::string error;
  ASSERT_TRUE(wcode::decode(bytes, back, error)) << error;
  EXPECT_EQ(back, t.module);
  // Strings may hold NUL bytes; each is stored once with its own NUL.
  std::string s = strings_of(back);
  EXPECT_NE(s.find(std::string("\0nul\0", 5)), std::string::npos);
}

}  // namespace
