// Recording run-time errors, converting them to failure through &error,
// and the report when they are not converted.
#include "diag/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp/registers.h"
#include "platform/memory.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

// Takes the length from the Descriptor, because nothing here promises a terminating NUL after its
// characters.
std::string text_of(const Descriptor& d) {
  return std::string(reinterpret_cast<const char*>(d.char_ptr()), d.length());
}

// Gives each test a running program of one procedure frame and undoes it afterwards. The frame
// pointer and &error are globals, so a value left behind would decide whether the next test's
// errors are converted, reported or treated as start-up errors.
class RunError : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_reserve());
    init_static_values();
    // A running program: one procedure frame, whose argument 0 is a procedure.
    addr_t area = static_data_alloc(8 + 4 * ProcFrame::words);
    *at<Descriptor>(area) = Descriptor::null();
    // The frame begins right after the 8-byte Descriptor just written, which puts argument 0
    // directly below it.
    frame_ = area + 8;
    saved_proc_frame_ = proc_frame;
    proc_frame = frame_;
    ipc = 0;
    cur_op = 0;
  }
  void TearDown() override {
    proc_frame = saved_proc_frame_;
    set_keyword_int(keyword_error, 0);
  }
  addr_t frame_ = 0;
  addr_t saved_proc_frame_ = 0;
};

// An &error of 1 pays for one conversion: the first call returns with the error's number, text and
// value recorded and the count at 0, so the second call writes its report and exits with status 1.
TEST_F(RunError, ConvertedOnceByErrorOne) {
  set_keyword_int(keyword_error, 1);
  Descriptor v = Descriptor::of_integer(7);
  run_error(103, &v);
  EXPECT_EQ(keyword_int(keyword_error), 0);
  EXPECT_EQ(error_number, 103);
  EXPECT_EQ(text_of(error_text), "string expected");
  EXPECT_EQ(error_value, v);
  // The call runs in a child process, so its exit does not end the test. The question mark is
  // escaped because the expected text is a regular expression.
  EXPECT_EXIT(run_error(101, &v), ::testing::ExitedWithCode(1),
              "^Run-time error 101\nFile \\?; Line 0\ninteger expected\n");
}

// The count drops by one for each conversion here too, from -1 to -2 to -3, and so moves away from
// the 0 that would stop it. Without an offending value, error_value becomes null.
TEST_F(RunError, NegativeErrorConvertsEvery) {
  set_keyword_int(keyword_error, -1);
  run_error(-205, nullptr);
  run_error(-205, nullptr);
  EXPECT_EQ(keyword_int(keyword_error), -3);
  EXPECT_EQ(error_number, -205);
  EXPECT_TRUE(error_value.is_null());
}

TEST_F(RunError, RecordedErrorReportedWithNumberZero) {
  set_keyword_int(keyword_error, 1);
  record_error(306);
  EXPECT_EQ(error_text.length(), 0u);
  // Number 0 means the error recorded before. It comes out negated, as -306, and its message text
  // appears with this call, not with record_error.
  run_error(0, nullptr);
  EXPECT_EQ(error_number, -306);
  EXPECT_EQ(text_of(error_text), "inadequate space in string region");
}

TEST_F(RunError, NumberWithoutMessage) {
  set_keyword_int(keyword_error, 1);
  run_error(-316, nullptr);
  EXPECT_EQ(error_text.length(), 0u);
}

// Five conversions are still available, yet the call exits. The report drops the sign of the
// number and goes on to a traceback.
TEST_F(RunError, FatalIgnoresErrorKeyword) {
  set_keyword_int(keyword_error, 5);
  EXPECT_EXIT(fatal_error(-204, nullptr), ::testing::ExitedWithCode(1),
              "^Run-time error 204\nFile \\?; Line 0\nreal overflow, underflow, or division by zero\nTraceback:\n");
}

TEST_F(RunError, BeforeTheProgramRuns) {
  // A zero frame pointer is what marks start-up code. The report then names no file or line, and
  // the closing $ in the pattern checks that no traceback follows.
  proc_frame = 0;
  set_keyword_int(keyword_error, 1);  // not consulted in start-up code
  record_error(306);
  EXPECT_EXIT(run_error(0, nullptr), ::testing::ExitedWithCode(1),
              "^Run-time error 306 in startup code\ninadequate space in string region\n$");
}

TEST(DumpDescriptor, KindNames) {
  ASSERT_TRUE(image_reserve());
  struct Case {
    Descriptor d;
    const char* kind;
  };
  // A first word of 5 is a string's length and makes a qualifier, while VarTag and VarTag + 3 both
  // count as a variable.
  const std::vector<Case> cases = {
      {{5, 0x1234}, "qualifier"},
      {{VarTag, 0x2000}, "variable"},
      {{VarTag + 3, 0x2000}, "variable"},
      {{SubstrVarTag, 0x3000}, "substring trapped variable"},
      {{KeywordVarTag, 0x3000}, "keyword trapped variable"},
      {Descriptor::null(), "null"},
      {Descriptor::of_integer(-1), "integer"},
      {Descriptor::of_block(TypeList, 0x4000), "list"},
      {Descriptor::of_block(TypeReal, 0x4000), "real number"},
  };
  addr_t a = static_data_alloc(8);
  for (const Case& c : cases) {
    *at<Descriptor>(a) = c.d;
    char* buf = nullptr;
    size_t len = 0;
    // The stream sets buf and len when it is closed, so they are read after fclose, and the buffer
    // must then be freed here.
    FILE* f = open_memstream(&buf, &len);
    dump_descriptor(f, at<Descriptor>(a));
    std::fclose(f);
    char want[100];
    std::snprintf(want, sizeof want, "%08lx: %15s %08lx %08lx\n", static_cast<unsigned long>(a), c.kind,
                  static_cast<unsigned long>(c.d.tag), static_cast<unsigned long>(c.d.value));
    EXPECT_EQ(std::string(buf, len), want);
    std::free(buf);
  }
}

}  // namespace
