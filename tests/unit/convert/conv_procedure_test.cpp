/*
 * Tests how a string plus an operand count is resolved to a procedure. The fixture replaces the
 * loaded program with one of four globals before each test and puts the old one back afterwards.
 * Each test goes through lookup, which hands conv_procedure a string and returns the resulting
 * procedure, or null on failure. The answer is then compared with one of the program's own blocks,
 * a numbered built-in or an operator block.
 */
#include <gtest/gtest.h>

#include "builtins/routines.h"
#include "convert/convert.h"
#include "convert/convert_values.h"
#include "interp/opcodes.h"
#include "startup/program.h"
#include "values/regions.h"

namespace {
// A program whose globals are: write (a procedure of its own), x (an integer
// global named like nothing built in), size (a string, hiding nothing), main.
class ConvProcedure : public testing::Test {
 protected:
  void SetUp() override {
    ensure_image();
    init_procedure_blocks();
    saved_ = program;
    own_write_ = block_value(TypeProc);
    own_main_ = block_value(TypeProc);
    const Descriptor values[] = {own_write_, Descriptor::of_integer(3), str("text"), own_main_};
    // image is also the name of a built-in, but here it belongs to a string global, so a lookup
    // must pass over the global and still find the function.
    const char* names[] = {"write", "x", "image", "main"};
    program.global_count = 4;
    // Room for four descriptors of 8 bytes each; values and names are parallel tables sharing one
    // index.
    program.globals = static_data_alloc(8 * 4);
    program.global_names = static_data_alloc(8 * 4);
    for (int i = 0; i < 4; ++i) {
      *global_desc(i) = values[i];
      *global_name(i) = str(names[i]);
    }
  }
  void TearDown() override { program = saved_; }

  // The procedure the name denotes for that arity, or null.
  static Descriptor lookup(const char* name, word_t arity) {
    // d is both input and output: success overwrites the string with the procedure's descriptor,
    // failure must leave the string as it was.
    Descriptor d = str(name);
    if (conv_procedure(&d, arity) != TypeProc) {
      EXPECT_EQ(text(d), name);  // unchanged on failure
      return Descriptor::null();
    }
    EXPECT_EQ(d.tag, 0x90000006u);
    return d;
  }
  static Descriptor op(int opcode) { return Descriptor::of_block(TypeProc, op_blocks[opcode]); }
  static Descriptor builtin(int n) { return Descriptor::of_block(TypeProc, builtin_block_addr(n)); }

  LoadedProgram saved_;
  Descriptor own_write_, own_main_;
};
}  // namespace

TEST_F(ConvProcedure, ProgramProceduresComeFirst) {
  for (word_t arity : {0, 1, 5}) {
    EXPECT_EQ(lookup("write", arity), own_write_);  // hides the built-in function
    EXPECT_EQ(lookup("main", arity), own_main_);
  }
  // A global holding no procedure is passed over.
  EXPECT_EQ(lookup("x", 1), Descriptor::null());
  EXPECT_EQ(lookup("image", 1), builtin(21));
}

TEST_F(ConvProcedure, FunctionsWhateverTheArity) {
  for (word_t arity : {0, 1, 2, 7}) {
    EXPECT_EQ(lookup("abs", arity), builtin(1));
    EXPECT_EQ(lookup("writes", arity), builtin(66));
  }
  // Names match exactly: letter case counts, and neither a prefix nor a longer name will do.
  EXPECT_EQ(lookup("Write", 1), Descriptor::null());
  EXPECT_EQ(lookup("writ", 1), Descriptor::null());
  EXPECT_EQ(lookup("writess", 1), Descriptor::null());
  EXPECT_EQ(lookup("", 0), Descriptor::null());
  if (!extension_build) {
    EXPECT_EQ(lookup("getch", 0), Descriptor::null());
  }
}

TEST_F(ConvProcedure, OperatorsByOperandCount) {
  struct Case {
    const char* name;
    word_t arity;
    int opcode;  // 0: none
  };
  // An operator needs both its symbol and its operand count to match: "+" is OP_NUMERIC with 1,
  // OP_ADD with 2 and nothing with 3.
  const Case cases[] = {
      {"+", 1, OP_NUMERIC},
      {"+", 2, OP_ADD},
      {"+", 3, 0},
      {"-", 1, OP_NEGATE},
      {"-", 2, OP_SUBTRACT},
      {"-", 0, 0},
      {"*", 1, OP_SIZE},
      {"*", 2, OP_MULTIPLY},
      {"/", 1, OP_NULL_TEST},
      {"/", 2, OP_DIVIDE},
      {"=", 1, OP_TAB_MATCH},
      {"=", 2, OP_NUM_EQ},
      {"[]", 2, OP_SUBSCRIPT},
      {"[]", 1, 0},
      {":", 3, OP_SECTION},
      {"...", 3, OP_TO_BY},
      {"...", 2, 0},
      {":=", 2, OP_ASSIGN},
      {"!", 1, OP_ELEMENTS},
      {"\\", 1, OP_NONNULL_TEST},
      {"||", 2, OP_CONCAT},
      {"?", 1, OP_RANDOM},
      {".", 1, OP_DEREF},
      {"++", 2, OP_UNION},
      {"<->", 2, OP_REV_EXCHANGE},
      {"~===", 2, OP_NOT_EQUIV},
      {"+ ", 2, 0},
      {"&", 2, 0},
  };
  for (const auto& c : cases) {
    Descriptor want = c.opcode ? op(c.opcode) : Descriptor::null();
    EXPECT_EQ(lookup(c.name, c.arity), want) << c.name << " with " << c.arity;
  }
}
