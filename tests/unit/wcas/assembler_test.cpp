// The assembler: what each directive writes, and errors that name their line.
#include <gtest/gtest.h>

#include "wcas/assembler.h"
#include "wcode/wcode.h"

namespace {

// Assembles and then decodes, so the tests look at the module as a reader of the file would get
// it. EXPECT is used because the ASSERT macros cannot return from a function that returns a value.
wcode::Module assemble_ok(const std::string& src) {
  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  EXPECT_TRUE(wcas::assemble(src, image, errors)) << (errors.empty() ? "" : errors[0].message);
  wcode::Module m;
  std::string error;
  EXPECT_TRUE(wcode::decode(image, m, error)) << error;
  return m;
}

// In a string descriptor the tag is the length and the value is the offset into the module's
// string area.
std::string text_at(const wcode::Module& m, Descriptor d) {
  return std::string(m.strings.begin() + d.value, m.strings.begin() + d.value + d.tag);
}

TEST(Assembler, ProceduresRecordsAndGlobals) {
  wcode::Module m = assemble_ok(R"(
.global main proc
.global pt proc point        ; a global naming a record constructor
.global w builtin write
.global g builtin 67
.global n null
.global i int -5
.global raw desc 0x90000004 12
.record point x y
.proc main
        .param a
        .listparam rest
        .local l
        .static s1 s2
        FIELD y
        STATIC_VAR_N s2
        ARG_VAR rest
        LOCAL_VAR l
        GLOBAL_VAR_N w
        PROC_FAIL
.proc other
        .static t
        STATIC_VAR_N t
.record seg y z
)");
  // point (record 1) comes first in the code, aligned; main after it.
  ASSERT_EQ(m.globals.size(), 7u);
  EXPECT_EQ(m.globals[1], wcode::proc_desc(0));
  uint32_t main_block = m.globals[0].value;
  // The constructor block of point comes first and takes 36 + 2 * 8 = 52 bytes, which is already a
  // multiple of 4.
  EXPECT_EQ(main_block, 52u);
  auto w = [&](uint32_t at) { return int32_t(wcode::get_word(m.code, at)); };
  // Record constructor: type, size, entry 0, fields, -2, record number, 0, name, field names.
  EXPECT_EQ(w(0), 6);
  // 36 bytes of fixed part and one 8-byte name descriptor for each of the two fields.
  EXPECT_EQ(w(4), 36 + 16);
  EXPECT_EQ(w(8), 0);
  EXPECT_EQ(w(12), 2);
  // This word holds the number of locals in a procedure block; -2 here sets a record constructor
  // apart.
  EXPECT_EQ(w(16), -2);
  EXPECT_EQ(w(20), 1);
  // A name is stored as two words, length and then offset, which together make the descriptor
  // text_at expects.
  EXPECT_EQ(text_at(m, {uint32_t(w(28)), uint32_t(w(32))}), "point");
  EXPECT_EQ(text_at(m, {uint32_t(w(44)), uint32_t(w(48))}), "y");
  // Procedure: -2 parameters (list), 1 local, 2 statics, first static 0, 5 names.
  EXPECT_EQ(w(main_block + 4), 36 + 8 * 5);
  // The first instruction follows the five names directly: 52 + 36 + 40 = 128.
  EXPECT_EQ(w(main_block + 8), int32_t(main_block) + 36 + 40);  // entry: first instruction
  // A list parameter makes the count negative: two parameters, the last one taking the list.
  EXPECT_EQ(w(main_block + 12), -2);
  EXPECT_EQ(w(main_block + 16), 1);
  EXPECT_EQ(w(main_block + 20), 2);
  EXPECT_EQ(w(main_block + 24), 0);
  // Operands by name.
  uint32_t e = uint32_t(w(main_block + 8));
  // Each of these instructions is a 2-byte opcode and a 4-byte operand, so the operands are 6
  // bytes apart, starting at e + 2.
  EXPECT_EQ(w(e + 2), 1);   // FIELD y: fields are x, y, z
  EXPECT_EQ(w(e + 8), 1);   // STATIC_VAR_N s2
  EXPECT_EQ(w(e + 14), 1);  // ARG_VAR rest
  EXPECT_EQ(w(e + 20), 0);  // LOCAL_VAR l
  EXPECT_EQ(w(e + 26), 2);  // GLOBAL_VAR_N w
  // The name write resolves to number 65, while the next global gives its number directly.
  EXPECT_EQ(m.globals[2], wcode::builtin_desc(65));
  EXPECT_EQ(m.globals[3], wcode::builtin_desc(67));
  EXPECT_EQ(m.globals[4], Descriptor::null());
  EXPECT_EQ(m.globals[5], Descriptor::of_integer(-5));
  EXPECT_EQ(m.globals[6], (Descriptor{0x90000004, 12}));
  EXPECT_EQ(text_at(m, m.global_names[1]), "pt");
  // Statics numbered across procedures: other's first static is 2.
  uint32_t other = (e + 32 + 3) & ~3u;
  EXPECT_EQ(w(other + 24), 2);
  EXPECT_EQ(m.statics.size(), 3u);
  EXPECT_EQ(m.record_count, 2);
  ASSERT_EQ(m.field_names.size(), 3u);  // x y z, by first appearance
  EXPECT_EQ(text_at(m, m.field_names[2]), "z");
  // One row per field and one column per record, with -1 where the record lacks the field. The
  // field y is number 1 in point and number 0 in seg, so its row is 1, 0.
  EXPECT_EQ(m.field_table, (std::vector<int32_t>{0, -1, 1, 0, -1, 1}));
}

TEST(Assembler, ConstantsStringsAndLines) {
  wcode::Module m = assemble_ok(R"(.file "a.wrn"
.global main proc
.proc main
        .local v
        .cset digits "0123456789"
        .real half 0.5
        PUSH_CSET_REL digits     [line 2]
        PUSH_REAL_REL half
        PUSH_STR_REL "v"         [line 2]
        PUSH_STR_REL "a\x00b"
        PUSH_STR_REL 3, 1
        .line 9
        JUMP_REL -6
)");
  // Strings in order: file names, global names, procedure names, literals; each once.
  const char want[] = "a.wrn\0main\0v\0a\0b\0";
  // The literal adds a terminating zero of its own, which the - 1 leaves out; the zeros written in
  // it belong to the string area.
  EXPECT_EQ(m.strings, std::vector<uint8_t>(want, want + sizeof want - 1));
  uint32_t e = wcode::get_word(m.code, 8);
  // The procedure block with one name takes 44 bytes, the cset 40 and the real 12, so the code
  // starts at 96.
  EXPECT_EQ(e, 44u + 40 + 12);
  EXPECT_EQ(wcode::get_word(m.code, 44), uint32_t(TypeCset));
  EXPECT_EQ(wcode::get_word(m.code, 48), 10u);
  EXPECT_EQ(wcode::get_word(m.code, 84), uint32_t(TypeReal));
  // Relative operands count from the end of their instruction. The first ends at e + 6 = 102, so
  // the cset at 44 is reached with -58.
  EXPECT_EQ(int32_t(wcode::get_word(m.code, e + 2)), 44 - int32_t(e + 6));
  EXPECT_EQ(int32_t(wcode::get_word(m.code, e + 8)), 84 - int32_t(e + 12));
  EXPECT_EQ(wcode::get_word(m.code, e + 14), 1u);   // "v" length
  // The string area holds "a.wrn" at 0, "main" at 6 and "v" at 11, each followed by a zero byte.
  EXPECT_EQ(wcode::get_word(m.code, e + 18), 11u);  // shares the local's name
  // The zero escaped inside the literal counts as a character, so the length is 3 and not 1.
  EXPECT_EQ(wcode::get_word(m.code, e + 24), 3u);
  EXPECT_EQ(m.files, (std::vector<wcode::FileEntry>{{0, 0}}));
  EXPECT_EQ(m.lines, (std::vector<wcode::LineEntry>{{e + 6, 2}, {e + 42, 9}}));
}

TEST(Assembler, RawEscapesBuildMalformedFiles) {
  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  ASSERT_TRUE(
      wcas::assemble(".version \"W7.0.001\"\n.trace -1\n.header strings 7\n.word 1 2\n.truncate 110\n", image, errors));
  ASSERT_EQ(image.size(), 110u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[44])), "W7.0.001");
  EXPECT_EQ(wcode::get_word(image, 4), 0xffffffffu);
  EXPECT_EQ(wcode::get_word(image, 40), 7u);
  // The first .word starts at byte 108, so cutting the file at 110 leaves only half of it.
  EXPECT_EQ(image[108], 1);
  ASSERT_TRUE(wcas::assemble(".image\n.byte 1 2 0xff\n.word 5\n", image, errors));
  // After .image no header is written: three bytes and then a word, low byte first. The result
  // replaces the earlier contents of the vector.
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 255, 5, 0, 0, 0}));
}

TEST(Assembler, ErrorsNameTheirLine) {
  // The message is a part that must occur in the reported text, not the whole of it. Lines count
  // from 1, and limits are tried one step outside, such as 32768 for a maximum of 32767.
  struct Case {
    const char* source;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"\n\nPUSH_BOGUS\n", 3, "unknown instruction PUSH_BOGUS"},
      {".proc p\n  JUMP_REL nowhere\n", 2, "undefined label nowhere"},
      {".proc p\nL: FAIL\nL: FAIL\n", 3, "label L defined twice"},
      {".proc p\n  PUSH_INT\n", 2, "PUSH_INT takes 1 operand, not 0"},
      {".proc p\n  PUSH_NULL 3\n", 2, "PUSH_NULL takes 0 operands, not 1"},
      {".proc p\n  PUSH_INT 0x100000000\n", 2, "out of range"},
      {".proc p\n  CALL 32768\n", 2, "out of range 0..32767"},
      {".proc p\n  PUSH_STR_REL \"abc\n", 2, "unclosed string literal"},
      {".proc p\n  PUSH_STR_REL \"\\q\"\n", 2, "unknown escape"},
      {".proc p\n  LOCAL_VAR nosuch\n", 2, "nosuch is not a local of p"},
      {".proc p\n .param a\n  ARG_VAR b\n", 3, "b is not a parameter of p"},
      {".proc p\n  GLOBAL_VAR_N g\n", 2, "g is not a global"},
      {".proc p\n  FIELD f\n", 2, "f is not a field"},
      {".proc p\n  FAIL\n .local x\n", 3, "after the code of procedure p began"},
      {".local x\n", 1, ".local outside a procedure"},
      {".proc p\n .listparam a\n .param b\n", 3, "list parameter must be the last"},
      {".proc p\n.proc p\n", 2, "already defined at line 1"},
      {".record r a a\n", 1, "field a appears twice"},
      {"\n.global f proc\n", 2, "no procedure or record named f"},
      {".global f builtin nosuch\n", 1, "no built-in function named nosuch"},
      {".global f vague\n", 1, "unknown kind vague"},
      {".bogus\n", 1, "unknown directive .bogus"},
      {".proc p\n .real r 1.5x\n", 2, "not a real number"},
      {".header nosuch 1\n", 1, "unknown field nosuch"},
      {".truncate 5000\n", 1, "the file is only"},
      {".proc p\n  FAIL [line x]\n", 2, "line mark"},
      {".proc p\n  PROC_FAIL\n.image\n", 3, ".image must come first"},
      {".image\n.proc p\n", 2, "not allowed after .image"},
      {".byte 256\n", 1, "out of range"},
      {".proc p\n .align [line 3]\n", 2, "a line mark belongs to an instruction"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image;
    std::vector<wcas::Diagnostic> errors;
    EXPECT_FALSE(wcas::assemble(c.source, image, errors)) << c.source;
    // Stops here if there is no error, since the checks below read the first entry.
    ASSERT_FALSE(errors.empty()) << c.source;
    EXPECT_EQ(errors[0].line, c.line) << c.source << ": " << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << c.source << ": " << errors[0].message;
  }
  EXPECT_EQ(wcas::format_diagnostic("t.wcs", {4, "unknown directive .x"}), "t.wcs:4: error: unknown directive .x");
}

// Each error once, on its line: every error of the first walk, and no
// second one for a constant whose first was already reported.
TEST(Assembler, ReportsEachErrorOnce) {
  const struct {
    const char* source;
    std::vector<int> lines;
  } cases[] = {
      {".proc p\n  NOPE\n  ALSO_NOPE\n", {2, 3}},
      {".proc p\n .real r 1.5x\n PUSH_REAL_REL r\n", {2}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image;
    std::vector<wcas::Diagnostic> errors;
    EXPECT_FALSE(wcas::assemble(c.source, image, errors)) << c.source;
    std::vector<int> lines;
    for (const auto& e : errors) lines.push_back(e.line);
    EXPECT_EQ(lines, c.lines) << c.source;
  }
}

}  // namespace
