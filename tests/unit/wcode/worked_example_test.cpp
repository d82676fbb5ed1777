// The squares program of the language guide's worked examples: its assembler
// text reproduces the published translation byte for byte. The expected
// image is built here directly from the listing (offsets, operands, header
// values, tables and strings), independently of the emitter.
#include <gtest/gtest.h>

#include "wcode/assembler.h"
#include "wcode/wcode.h"

namespace {

// Declaration order numbers the globals: main 0, squares 1, write 2. The numeric operands in
// "LOCAL_VAR 0" and "GLOBAL_VAR_N 2" must therefore assemble to the same words as the names total
// and write. L1 and L2 are defined in both procedures, so labels belong to one procedure. L3 and
// L6 are defined but not referred to, and add no bytes.
const char squares_source[] = R"(; squares.wrn -- a generator procedure driven by every
.file "squares.wrn"
.global main proc
.global squares proc
.global write builtin

.proc main
        .local total
        EXPR_BEGIN_REL    L1                        [line 10]
        PUSH_NULL
        LOCAL_VAR         total
        PUSH_INT          0
        ASSIGN                                      [line 10]
        EXPR_END
L1:     EXPR_BEGIN_REL    L2                        [line 11]
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         0  ; total
        DUP_SLOT
        GLOBAL_VAR_N      squares
        PUSH_INT          4
        CALL              1                         [line 11]
        ADD                                         [line 11]
        ASSIGN                                      [line 11]
        FAIL
L3:     EXPR_END
L2:     EXPR_BEGIN_REL    L4                        [line 12]
        GLOBAL_VAR_N      write
        PUSH_STR_REL      "sum of squares: "
        LOCAL_VAR         total
        CALL              2                         [line 12]
        EXPR_END
L4:     EXPR_BEGIN_REL    L5                        [line 13]
        EXPR_BEGIN_NOFAIL
        GLOBAL_VAR_N      2  ; write
        PUSH_INT          3
        LIMIT                                       [line 13]
        GLOBAL_VAR_N      squares
        PUSH_INT          10
        CALL              1                         [line 13]
        LIMIT_SUSPEND
        CALL              1                         [line 13]
        FAIL
L6:     EXPR_END
L5:     PROC_FAIL                                   [line 14]

.proc squares
        .param limit
        .local i
        EXPR_BEGIN_REL    L1                        [line 4]
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         i
        PUSH_NULL
        PUSH_ONE
        ARG_VAR           limit
        PUSH_ONE
        TO_BY                                       [line 4]
        ASSIGN                                      [line 4]
        DROP
        EXPR_BEGIN_NOFAIL
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         i
        LOCAL_VAR         i
        MULTIPLY                                    [line 5]
        PROC_SUSPEND                                [line 5]
        FAIL
        EXPR_END
        FAIL
L2:     EXPR_END
L1:     PROC_FAIL                                   [line 6]
)";

// One instruction of the listing, with its offset counted from the end of the file header.
struct Row {
  uint32_t offset;
  Opcode op;
  // Written as one 32-bit word each; empty for an instruction that is only an opcode.
  std::vector<int32_t> operands;
};

// Grows the expected file from front to back, so the calls must follow the order of the file's
// sections.
class Image {
 public:
  void word(uint32_t w) { wcode::append_word(bytes, w); }
  // The comma operator fixes the order: the tag, or a string's length, comes before the value or
  // offset.
  void desc(uint32_t tag, uint32_t value) { word(tag), word(value); }
  // ASSERT_EQ needs a function returning void, and a failure ends this call only, not the calling
  // test.
  void rows(const std::vector<Row>& rows, uint32_t base) {
    for (const Row& r : rows) {
      // Checks the sizes of the rows before this one: a row at 44 with one operand takes 2 + 4
      // bytes, so the next must say 50.
      ASSERT_EQ(bytes.size() - base, r.offset) << "listing row of opcode " << r.op;
      wcode::append_half(bytes, r.op);
      for (int32_t v : r.operands) word(uint32_t(v));
    }
  }
  // The offset must not lie before the current end, since resize would then cut bytes off.
  void pad_to(uint32_t base, uint32_t offset) { bytes.resize(base + offset, 0); }
  std::vector<uint8_t> bytes;
};

TEST(WorkedExample, SquaresListingAssemblesByteForByte) {
  // The listing counts from the first code byte, so file positions are these offsets plus base.
  const uint32_t base = wcode::HEADER_SIZE;
  Image x;
  // header: code size 498, trace 0, records 328, field table 332, field names 332,
  // globals 332, global names 356, statics 380, file names 380, line numbers 388, strings 436
  for (uint32_t w : {498u, 0u, 328u, 332u, 332u, 332u, 356u, 380u, 380u, 388u, 436u}) x.word(w);
  const char version[] = "W7.0.000";
  // Copies the eight characters without the literal's terminator; the next call fills the rest of
  // the header with zeros.
  x.bytes.insert(x.bytes.end(), version, version + 8);
  x.pad_to(0, base);
  // main: Block at 0, 44 bytes; param 0, local 1, static 0, first_static 0, entry 44; names: total
  for (uint32_t w : {6u, 44u, 44u, 0u, 1u, 0u, 0u}) x.word(w);
  // Name pairs are {length, string offset}. "squares.wrn" and its zero take 12 bytes, so "main"
  // starts at 12.
  x.desc(4, 12);  // "main"
  x.desc(5, 31);  // "total"
  // A relative operand is the target minus the end of the operand. The first row ends at 50 and L1
  // is at 68, which gives 18. PUSH_STR_REL has two operands, length 16 and string offset 45, so it
  // runs from 124 to 134.
  x.rows({{44, OP_EXPR_BEGIN_REL, {18}},  {50, OP_PUSH_NULL, {}},         {52, OP_LOCAL_VAR, {0}},
          {58, OP_PUSH_INT, {0}},         {64, OP_ASSIGN, {}},            {66, OP_EXPR_END, {}},
          {68, OP_EXPR_BEGIN_REL, {38}},  {74, OP_EXPR_BEGIN_NOFAIL, {}}, {76, OP_PUSH_NULL, {}},
          {78, OP_LOCAL_VAR, {0}},        {84, OP_DUP_SLOT, {}},          {86, OP_GLOBAL_VAR_N, {1}},
          {92, OP_PUSH_INT, {4}},         {98, OP_CALL, {1}},             {104, OP_ADD, {}},
          {106, OP_ASSIGN, {}},           {108, OP_FAIL, {}},             {110, OP_EXPR_END, {}},
          {112, OP_EXPR_BEGIN_REL, {30}}, {118, OP_GLOBAL_VAR_N, {2}},    {124, OP_PUSH_STR_REL, {16, 45}},
          {134, OP_LOCAL_VAR, {0}},       {140, OP_CALL, {2}},            {146, OP_EXPR_END, {}},
          {148, OP_EXPR_BEGIN_REL, {46}}, {154, OP_EXPR_BEGIN_NOFAIL, {}}, {156, OP_GLOBAL_VAR_N, {2}},
          {162, OP_PUSH_INT, {3}},        {168, OP_LIMIT, {}},            {170, OP_GLOBAL_VAR_N, {1}},
          {176, OP_PUSH_INT, {10}},       {182, OP_CALL, {1}},            {188, OP_LIMIT_SUSPEND, {}},
          {190, OP_CALL, {1}},            {196, OP_FAIL, {}},             {198, OP_EXPR_END, {}},
          {200, OP_PROC_FAIL, {}}},
         base);
  // main's last instruction ends at 202; two zero bytes bring the next block to a multiple of 4.
  x.pad_to(base, 204);
  // squares: Block at 204, 52 bytes; param 1, local 1, static 0, first_static 0, entry 256
  for (uint32_t w : {6u, 52u, 256u, 1u, 1u, 0u, 0u}) x.word(w);
  // The procedure's own name comes first, then its parameter and its local. Seven words and three
  // pairs make 28 + 24 = 52 bytes.
  x.desc(7, 17);  // "squares"
  x.desc(5, 37);  // "limit"
  x.desc(1, 43);  // "i"
  // Parameters and locals are numbered separately, so limit is ARG_VAR 0 and i is LOCAL_VAR 0. The
  // first operand is 320 - 262 = 58.
  x.rows({{256, OP_EXPR_BEGIN_REL, {58}}, {262, OP_EXPR_BEGIN_NOFAIL, {}}, {264, OP_PUSH_NULL, {}},
          {266, OP_LOCAL_VAR, {0}},       {272, OP_PUSH_NULL, {}},         {274, OP_PUSH_ONE, {}},
          {276, OP_ARG_VAR, {0}},         {282, OP_PUSH_ONE, {}},          {284, OP_TO_BY, {}},
          {286, OP_ASSIGN, {}},           {288, OP_DROP, {}},              {290, OP_EXPR_BEGIN_NOFAIL, {}},
          {292, OP_EXPR_BEGIN_NOFAIL, {}}, {294, OP_PUSH_NULL, {}},        {296, OP_LOCAL_VAR, {0}},
          {302, OP_LOCAL_VAR, {0}},       {308, OP_MULTIPLY, {}},          {310, OP_PROC_SUSPEND, {}},
          {312, OP_FAIL, {}},             {314, OP_EXPR_END, {}},          {316, OP_FAIL, {}},
          {318, OP_EXPR_END, {}},         {320, OP_PROC_FAIL, {}}},
         base);
  x.pad_to(base, 328);  // padding and the zero word
  x.word(0);            // record count
  // The three globals share one tag and differ in value: a procedure holds the offset of its
  // block, 0 or 204, and the built-in a negative number.
  x.desc(0x90000006, 0);
  x.desc(0x90000006, 204);
  x.desc(0x90000006, uint32_t(-65));
  x.desc(4, 12), x.desc(7, 17), x.desc(5, 25);  // global names
  x.desc(0, 0);                                  // file table {0, 0}
  for (auto [pos, line] : std::vector<std::pair<uint32_t, uint16_t>>{
           {50, 10}, {74, 11}, {118, 12}, {154, 13}, {202, 14}, {262, 4}, {310, 5}, {322, 6}}) {
    x.word(pos);
    wcode::append_half(x.bytes, line);
  }
  // Eight entries of 6 bytes take the table from 388 to 436.
  ASSERT_EQ(x.bytes.size(), base + 436);
  const char strings[] = "squares.wrn\0main\0squares\0write\0total\0limit\0i\0sum of squares: \0";
  // Subtracting 1 drops the terminator the compiler adds; the written \0 after the last string
  // stays. The result is 62 bytes.
  x.bytes.insert(x.bytes.end(), strings, strings + sizeof strings - 1);
  ASSERT_EQ(x.bytes.size(), base + 498);

  std::vector<uint8_t> image;
  std::vector<wcode::Diagnostic> errors;
  // The message is built only on failure, so errors.at(0) is not reached when assembly succeeds.
  ASSERT_TRUE(wcode::assemble(squares_source, image, errors)) << errors.at(0).line << ": " << errors.at(0).message;
  // Equal sizes keep the index below within both vectors.
  ASSERT_EQ(image.size(), x.bytes.size());
  // Stops at the first difference. The code offset is signed because a position inside the header
  // comes out negative.
  for (size_t i = 0; i < image.size(); ++i)
    ASSERT_EQ(int(image[i]), int(x.bytes[i])) << "first difference at file offset " << i << " (code offset "
                                              << int64_t(i) - int64_t(base) << ")";
}

}  // namespace
