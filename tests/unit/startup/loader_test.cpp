// Position lookups and relocation of a code section built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/routines.h"
#include "platform/memory.h"
#include "startup/program.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

// Builds a code section in static data: appended bytes, with section
// offsets recorded as they are laid out.
class CodeSection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_reserve());
    init_static_values();
    saved_ = program;
  }
  void TearDown() override { program = saved_; }

  void word(word_t w) {
    bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);
  }
  void half(uint16_t h) {
    bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + 2);
  }
  void desc(uint32_t tag, uint32_t value) {
    word(static_cast<word_t>(tag));
    word(static_cast<word_t>(value));
  }
  word_t here() const { return static_cast<word_t>(bytes_.size()); }

  // Copies the bytes into the image and sets the section pointers.
  void load(WcodeHeader h) {
    addr_t base = static_data_alloc(static_cast<uint32_t>(bytes_.size()));
    std::memcpy(at(base), bytes_.data(), bytes_.size());
    program_header = h;
    set_section_pointers(base);
    read_record_count();
  }
  addr_t base() const { return program.code_base; }

  std::vector<uint8_t> bytes_;
  LoadedProgram saved_;
};

// 100 bytes of "code", then file and line tables.
class PositionTables : public CodeSection {
 protected:
  void SetUp() override {
    CodeSection::SetUp();
    WcodeHeader h{};
    bytes_.resize(100);
    h.records = h.field_table = h.field_names = h.globals = h.global_names = h.statics = here();
    word(0);  // record count
    h.field_table = h.field_names = h.globals = h.global_names = h.statics = here();
    h.file_names = here();
    word(10), word(0);  // from 10: "a.wrn" (offset 0)
    word(50), word(6);  // from 50: "b.wrn" (offset 6)
    h.line_numbers = here();
    for (auto [pos, line] : {std::pair{10, 3}, {20, 4}, {40, 7}, {60, 9}}) word(pos), half(static_cast<uint16_t>(line));
    h.strings = here();
    for (char c : std::string("a.wrn\0b.wrn\0", 12)) bytes_.push_back(static_cast<uint8_t>(c));
    h.records = 100;
    load(h);
  }
};

TEST_F(PositionTables, FindLineBisects) {
  struct Case {
    int offset, line;
  };
  for (Case c : std::vector<Case>{{0, 3}, {10, 3}, {19, 3}, {20, 4}, {39, 4}, {40, 7}, {59, 7}, {60, 9}, {99, 9}})
    EXPECT_EQ(find_line(base() + c.offset), c.line) << "offset " << c.offset;
}

TEST_F(PositionTables, OutsideTheCode) {
  EXPECT_EQ(find_line(base() - 1), 0);
  EXPECT_EQ(find_line(base() + 100), 0);  // the records position
  EXPECT_EQ(find_line(0), 0);
  EXPECT_STREQ(find_file(base() - 1), "?");
  EXPECT_STREQ(find_file(base() + 100), "?");
}

TEST_F(PositionTables, FindFileScansFromTheEnd) {
  EXPECT_STREQ(find_file(base() + 10), "a.wrn");
  EXPECT_STREQ(find_file(base() + 49), "a.wrn");
  EXPECT_STREQ(find_file(base() + 50), "b.wrn");
  EXPECT_STREQ(find_file(base() + 99), "b.wrn");
}

TEST_F(PositionTables, NoFileEntryBeforeThePosition) {
  EXPECT_EQ(lookup_file(base() + 5), nullptr);
  EXPECT_EXIT(find_file(base() + 5), ::testing::ExitedWithCode(1),
              "System error in startup code\nbad ipc/file name table\n");
}

TEST_F(CodeSection, EmptyLineTableGivesZero) {
  WcodeHeader h{};
  bytes_.resize(8);
  h.records = here();
  word(0);
  h.field_table = h.field_names = h.globals = h.global_names = h.statics = h.file_names = h.line_numbers = h.strings =
      here();
  load(h);
  EXPECT_EQ(find_line(base() + 4), 0);
}

// A procedure, a record constructor, built-ins in and out of this build,
// and plain values among the globals.
TEST_F(CodeSection, RelocatesGlobalsBlocksAndNames) {
  WcodeHeader h{};
  // Procedure Block at 0: 1 parameter, 1 local, 1 static; entry at offset 80.
  word(TypeProc), word(PROC_BLOCK_FIXED + 24), word(80), word(1), word(1), word(1), word(0);
  desc(4, 0);                          // name "main"
  desc(1, 5), desc(1, 7), desc(1, 9);  // "x", "y", "z"
  // Record constructor Block at 60: 2 fields, record number 1.
  const word_t record_block = here();
  word(TypeProc), word(PROC_BLOCK_FIXED + 16), word(0), word(2), word(-2), word(1), word(0);
  desc(5, 11);             // name "point"
  desc(1, 5), desc(1, 7);  // field names, left as stored
  bytes_.resize(120);
  h.records = here();
  word(1);
  h.field_table = here();
  word(0), word(1);
  h.field_names = here();
  desc(1, 5), desc(1, 7);
  h.globals = here();
  desc(ProcTag, 0);
  desc(ProcTag, static_cast<uint32_t>(record_block));
  desc(ProcTag, static_cast<uint32_t>(-65));  // write
  desc(ProcTag, static_cast<uint32_t>(-67));  // getch: extension build only
  desc(ProcTag, static_cast<uint32_t>(-77));  // beyond every build
  desc(IntegerTag, 42);
  h.global_names = here();
  for (int i = 0; i < 6; ++i) desc(1, 5);
  h.statics = h.file_names = h.line_numbers = here();
  h.strings = here();
  for (char c : std::string("main\0x\0y\0z\0point\0", 17)) bytes_.push_back(static_cast<uint8_t>(c));
  load(h);
  relocate_image();

  const addr_t strings = program.strings;
  ASSERT_EQ(program.global_count, 6);
  EXPECT_EQ(program.record_count, 1);
  EXPECT_EQ(program.field_count, 2);

  EXPECT_EQ(*global_desc(0), Descriptor::of_block(TypeProc, base()));
  const ProcBlock* main = at<ProcBlock>(base());
  EXPECT_EQ(static_cast<addr_t>(main->entry), base() + 80);
  EXPECT_EQ(main->name, Descriptor::of_string(4, strings));
  EXPECT_EQ(main->names[0].value, strings + 5);
  EXPECT_EQ(main->names[2].value, strings + 9);

  EXPECT_EQ(*global_desc(1), Descriptor::of_block(TypeProc, base() + record_block));
  const ProcBlock* point = at<ProcBlock>(base() + record_block);
  EXPECT_EQ(point->entry, ROUTINE_CONSTRUCT_RECORD);
  EXPECT_EQ(point->name.value, strings + 11);
  EXPECT_EQ(point->names[0].value, 5u) << "a record constructor's field names stay as stored";

  EXPECT_EQ(*global_desc(2), Descriptor::of_block(TypeProc, builtin_block_addr(65)));
  EXPECT_EQ(builtin_block(65)->param_count, -1);
  // The unit tests run the plain build, which has 66 built-ins.
  EXPECT_TRUE(global_desc(3)->is_null());
  EXPECT_TRUE(global_desc(4)->is_null());
  EXPECT_EQ(*global_desc(5), Descriptor::of_integer(42));

  EXPECT_EQ(field_name(1)->value, strings + 7);
  EXPECT_EQ(global_name(5)->value, strings + 5);
}

}  // namespace

// File names are written as terminated text, so each must start inside the
// identifier strings and end there with a NUL.
TEST_F(CodeSection, FileNamesMustLieInsideTheStrings) {
  struct Case {
    const char* what;
    uint32_t name_offset;
    std::string strings;
    bool good;
  };
  for (const Case& c : std::vector<Case>{{"well formed", 2, std::string("x\0t.wrn\0", 8), true},
                                         {"offset past the strings", 9, std::string("x\0t.wrn\0", 8), false},
                                         {"offset far away", 0x7f000000, std::string("x\0t.wrn\0", 8), false},
                                         {"no NUL before the end", 2, std::string("x\0t.wrn", 7), false}}) {
    bytes_.clear();
    WcodeHeader h{};
    bytes_.resize(8);
    h.records = here();
    word(0);
    h.field_table = h.field_names = h.globals = h.global_names = h.statics = h.file_names = here();
    word(0), word(static_cast<word_t>(c.name_offset));
    h.line_numbers = h.strings = here();
    for (char ch : c.strings) bytes_.push_back(static_cast<uint8_t>(ch));
    h.code_size = here();
    load(h);
    if (c.good) {
      relocate_image();
      EXPECT_STREQ(find_file(base() + 4), "t.wrn") << c.what;
    } else {
      EXPECT_EXIT(relocate_image(), ::testing::ExitedWithCode(1), "malformed interpreter file") << c.what;
    }
  }
}

// A field reference takes the field's position from the field table, so a
// record constructor's column must stay inside its records.
TEST_F(CodeSection, FieldTableMustFitTheRecords) {
  struct Case {
    const char* what;
    word_t record_number, fields, entry_x, entry_y;
    bool good;
  };
  for (const Case& c : std::vector<Case>{{"well formed", 1, 2, 1, -1, true},
                                         {"position past the fields", 1, 2, 2, 0, false},
                                         {"record number 0", 0, 2, 0, 1, false},
                                         {"record number past the count", 2, 2, 0, 1, false}}) {
    bytes_.clear();
    WcodeHeader h{};
    // Record constructor Block at 0 with two fields.
    word(TypeProc), word(PROC_BLOCK_FIXED), word(0), word(c.fields), word(-2), word(c.record_number), word(0);
    desc(1, 0);  // name "r"
    h.records = here();
    word(1);
    h.field_table = here();
    word(c.entry_x), word(c.entry_y);
    h.field_names = here();
    desc(1, 0), desc(1, 0);
    h.globals = here();
    desc(ProcTag, 0);
    h.global_names = here();
    desc(1, 0);
    h.statics = h.file_names = h.line_numbers = h.strings = here();
    for (char ch : std::string("r\0", 2)) bytes_.push_back(static_cast<uint8_t>(ch));
    h.code_size = here();
    load(h);
    if (c.good)
      relocate_image();
    else
      EXPECT_EXIT(relocate_image(), ::testing::ExitedWithCode(1), "malformed interpreter file") << c.what;
  }
}
