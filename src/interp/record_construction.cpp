// Record construction: the routine behind every record constructor's
// procedure Block. The call has already adjusted the arguments to the
// number of fields.
#include <algorithm>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/variables.h"
#include "values/regions.h"

RoutineCode construct_record(int16_t nargs, Descriptor* args) {
  addr_t constructor = args[0].value;
  word_t fields = at<ProcBlock>(constructor)->param_count;
  if (!reserve_block_or_report(record_block_bytes(fields))) return RC_FAIL;
  addr_t record = alloc_record(static_cast<int16_t>(fields), constructor);
  Descriptor* field = at<RecordBlock>(record)->field;
  for (word_t i = std::min<word_t>(nargs, fields); i >= 1; --i) {
    field[i - 1] = args[i];
    if (!deref_or_report(&field[i - 1])) return RC_FAIL;
  }
  args[0] = Descriptor::of_block(TypeRecord, record);
  return RC_VALUE;
}
