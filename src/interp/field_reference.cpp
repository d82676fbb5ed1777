// Field reference e.f: a variable for the field of the record, found
// through the program's field table.
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "operators/variables.h"
#include "startup/program.h"

int16_t field_reference(int16_t, Descriptor* args) {
  Descriptor& record = args[1];
  if (record.is_variable() && deref(&record) == ST_ERROR) {
    run_error(0, nullptr);
    return RC_FAIL;
  }
  if (!record.has_type(TypeRecord)) {
    run_error(107, &record);
    return RC_FAIL;
  }
  word_t field = args[2].integer();
  word_t type = record.block<RecordBlock>()->constructor.block<ProcBlock>()->static_count;
  word_t index = read_word(program.field_table + 4 * static_cast<addr_t>(field * program.record_count + type - 1));
  if (index < 0) {
    run_error(207, &record);
    return RC_FAIL;
  }
  uint32_t offset = RECORD_FIXED + 8 * static_cast<uint32_t>(index);
  args[0] = Descriptor::of_var(record.value + offset, offset / 4);
  return RC_VALUE;
}
