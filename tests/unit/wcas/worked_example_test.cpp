// The squares program of the language guide's worked examples: its assembler
// text reproduces the published translation byte for byte. The expected
// image is built here directly from the listing (offsets, operands, header
// values, tables and strings), independently of the emitter.
#include <gtest/gtest.h>

#include "wcas/assembler.h"
#include "wcode/wcode.h"
#include "wcode_fixtures.h"

namespace {

struct Row {
  uint32_t offset;
  Opcode op;
  std::vector<int32_t> operands;
};

class Image {
 public:
  void word(uint32_t w) { wcode::append_word(bytes, w); }
  void desc(uint32_t tag, uint32_t value) { word(tag), word(value); }
  void rows(const std::vector<Row>& rows, uint32_t base) {
    for (const Row& r : rows) {
      ASSERT_EQ(bytes.size() - base, r.offset) << "listing row of opcode " << r.op;
      wcode::append_half(bytes, r.op);
      for (int32_t v : r.operands) word(uint32_t(v));
    }
  }
  void pad_to(uint32_t base, uint32_t offset) { bytes.resize(base + offset, 0); }
  std::vector<uint8_t> bytes;
};

TEST(WorkedExample, SquaresListingAssemblesByteForByte) {
  const uint32_t base = wcode::HEADER_SIZE;
  Image x;
  // header: code size 498, trace 0, records 328, field table 332, field names 332,
  // globals 332, global names 356, statics 380, file names 380, line numbers 388, strings 436
  for (uint32_t w : {498u, 0u, 328u, 332u, 332u, 332u, 356u, 380u, 380u, 388u, 436u}) x.word(w);
  const char version[] = "W7.0.000";
  x.bytes.insert(x.bytes.end(), version, version + 8);
  x.pad_to(0, base);
  // main: Block at 0, 44 bytes; param 0, local 1, static 0, first_static 0, entry 44; names: total
  for (uint32_t w : {6u, 44u, 44u, 0u, 1u, 0u, 0u}) x.word(w);
  x.desc(4, 12);  // "main"
  x.desc(5, 31);  // "total"
  x.rows({{44, OP_EXPR_BEGIN_REL, {18}},
          {50, OP_PUSH_NULL, {}},
          {52, OP_LOCAL_VAR, {0}},
          {58, OP_PUSH_INT, {0}},
          {64, OP_ASSIGN, {}},
          {66, OP_EXPR_END, {}},
          {68, OP_EXPR_BEGIN_REL, {38}},
          {74, OP_EXPR_BEGIN_NOFAIL, {}},
          {76, OP_PUSH_NULL, {}},
          {78, OP_LOCAL_VAR, {0}},
          {84, OP_DUP_SLOT, {}},
          {86, OP_GLOBAL_VAR_N, {1}},
          {92, OP_PUSH_INT, {4}},
          {98, OP_CALL, {1}},
          {104, OP_ADD, {}},
          {106, OP_ASSIGN, {}},
          {108, OP_FAIL, {}},
          {110, OP_EXPR_END, {}},
          {112, OP_EXPR_BEGIN_REL, {30}},
          {118, OP_GLOBAL_VAR_N, {2}},
          {124, OP_PUSH_STR_REL, {16, 45}},
          {134, OP_LOCAL_VAR, {0}},
          {140, OP_CALL, {2}},
          {146, OP_EXPR_END, {}},
          {148, OP_EXPR_BEGIN_REL, {46}},
          {154, OP_EXPR_BEGIN_NOFAIL, {}},
          {156, OP_GLOBAL_VAR_N, {2}},
          {162, OP_PUSH_INT, {3}},
          {168, OP_LIMIT, {}},
          {170, OP_GLOBAL_VAR_N, {1}},
          {176, OP_PUSH_INT, {10}},
          {182, OP_CALL, {1}},
          {188, OP_LIMIT_SUSPEND, {}},
          {190, OP_CALL, {1}},
          {196, OP_FAIL, {}},
          {198, OP_EXPR_END, {}},
          {200, OP_PROC_FAIL, {}}},
         base);
  x.pad_to(base, 204);
  // squares: Block at 204, 52 bytes; param 1, local 1, static 0, first_static 0, entry 256
  for (uint32_t w : {6u, 52u, 256u, 1u, 1u, 0u, 0u}) x.word(w);
  x.desc(7, 17);  // "squares"
  x.desc(5, 37);  // "limit"
  x.desc(1, 43);  // "i"
  x.rows({{256, OP_EXPR_BEGIN_REL, {58}},
          {262, OP_EXPR_BEGIN_NOFAIL, {}},
          {264, OP_PUSH_NULL, {}},
          {266, OP_LOCAL_VAR, {0}},
          {272, OP_PUSH_NULL, {}},
          {274, OP_PUSH_ONE, {}},
          {276, OP_ARG_VAR, {0}},
          {282, OP_PUSH_ONE, {}},
          {284, OP_TO_BY, {}},
          {286, OP_ASSIGN, {}},
          {288, OP_DROP, {}},
          {290, OP_EXPR_BEGIN_NOFAIL, {}},
          {292, OP_EXPR_BEGIN_NOFAIL, {}},
          {294, OP_PUSH_NULL, {}},
          {296, OP_LOCAL_VAR, {0}},
          {302, OP_LOCAL_VAR, {0}},
          {308, OP_MULTIPLY, {}},
          {310, OP_PROC_SUSPEND, {}},
          {312, OP_FAIL, {}},
          {314, OP_EXPR_END, {}},
          {316, OP_FAIL, {}},
          {318, OP_EXPR_END, {}},
          {320, OP_PROC_FAIL, {}}},
         base);
  x.pad_to(base, 328);  // padding and the zero word
  x.word(0);            // record count
  x.desc(0x90000006, 0);
  x.desc(0x90000006, 204);
  x.desc(0x90000006, uint32_t(-65));
  x.desc(4, 12), x.desc(7, 17), x.desc(5, 25);  // global names
  x.desc(0, 0);                                 // file table {0, 0}
  for (auto [pos, line] : std::vector<std::pair<uint32_t, uint16_t>>{
           {50, 10}, {74, 11}, {118, 12}, {154, 13}, {202, 14}, {262, 4}, {310, 5}, {322, 6}}) {
    x.word(pos);
    wcode::append_half(x.bytes, line);
  }
  ASSERT_EQ(x.bytes.size(), base + 436);
  const char strings[] = "squares.wrn\0main\0squares\0write\0total\0limit\0i\0sum of squares: \0";
  x.bytes.insert(x.bytes.end(), strings, strings + sizeof strings - 1);
  ASSERT_EQ(x.bytes.size(), base + 498);

  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  ASSERT_TRUE(wcas::assemble(wcode_fixtures::squares_source, image, errors))
      << errors.at(0).line << ": " << errors.at(0).message;
  ASSERT_EQ(image.size(), x.bytes.size());
  for (size_t i = 0; i < image.size(); ++i)
    ASSERT_EQ(int(image[i]), int(x.bytes[i]))
        << "first difference at file offset " << i << " (code offset " << int64_t(i) - int64_t(base) << ")";
}

}  // namespace

namespace {

// The co-expression example: header, tables and strings as its listing gives them.
TEST(WorkedExample, CoexprListingHeaderAndTables) {
  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  ASSERT_TRUE(wcas::assemble(wcode_fixtures::coexpr_source, image, errors)) << errors.at(0).message;
  wcode::Module m;
  std::string error;
  ASSERT_TRUE(wcode::decode(image, m, error)) << error;
  auto h = wcode::header_of(m);
  EXPECT_EQ(std::vector<uint32_t>(h.begin(), h.end()),
            (std::vector<uint32_t>{537, 0, 376, 380, 380, 380, 396, 412, 412, 420, 462}));
  EXPECT_EQ(m.globals, (std::vector<Descriptor>{wcode::proc_desc(0), wcode::builtin_desc(65)}));
  EXPECT_EQ(m.global_names, (std::vector<Descriptor>{{4, 11}, {5, 16}}));
  EXPECT_EQ(m.lines,
            (std::vector<wcode::LineEntry>{{58, 4}, {130, 5}, {206, 6}, {266, 7}, {306, 8}, {334, 9}, {370, 10}}));
  const char strings[] = "coexpr.wrn\0main\0write\0gen\0label\0item \0 = \0results so far: \0after refresh: \0";
  EXPECT_EQ(m.strings, std::vector<uint8_t>(strings, strings + sizeof strings - 1));
  // Spot checks of the code against the listing: CO_CREATE L2 (+6) at 66,
  // PUSH_STR_REL 16, 42 at 272, JUMP_REL L10 (-52) at 252.
  EXPECT_EQ(wcode::get_half(m.code, 66), OP_CO_CREATE);
  EXPECT_EQ(int32_t(wcode::get_word(m.code, 68)), 6);
  EXPECT_EQ(wcode::get_word(m.code, 274), 16u);
  EXPECT_EQ(wcode::get_word(m.code, 278), 42u);
  EXPECT_EQ(int32_t(wcode::get_word(m.code, 254)), -52);
}

}  // namespace
