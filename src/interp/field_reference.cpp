// Field reference e.f: a variable for the field of the record, found
// through the program's field table.
#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "operators/variables.h"
#include "startup/program.h"

int16_t field_reference(int16_t, Descriptor* args) {
  Descriptor& record = args[1];
  if (!deref_or_report(&record)) return RC_FAIL;
  if (!record.has_type(TypeRecord)) return fail_with_error(107, &record);
  word_t field = args[2].integer();
  word_t type = record.block<RecordBlock>()->constructor.block<ProcBlock>()->static_count;
  word_t index = read_word(program.field_table + 4 * static_cast<addr_t>(field * program.record_count + type - 1));
  if (index < 0) return fail_with_error(207, &record);
  uint32_t offset = RECORD_FIXED + 8 * static_cast<uint32_t>(index);
  args[0] = Descriptor::of_var(record.value + offset, offset / 4);
  return RC_VALUE;
}
