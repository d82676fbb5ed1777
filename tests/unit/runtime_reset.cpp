// Every unit test starts from the same run-time state, whatever ran before
// it: the error messages made (as at start-up), no error recorded, no
// temporary root held, no procedure running (errors report "in startup code"). So the tests pass in any order (./check
// shuffles).
#include <gtest/gtest.h>

#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

namespace {
class ResetRuntimeState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    make_error_messages();
    error_number = 0;
    error_text = Descriptor{0, 0};
    error_value = Descriptor::null();
    root_slot_count = 0;
    proc_frame = 0;
    ipc = 0;
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetRuntimeState);
  return true;
}();
}  // namespace
