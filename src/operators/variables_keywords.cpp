// Assignment to the keywords &pos, &random, &subject, &trace and &error:
// each validates the value and may fail or have side effects.
#include "convert/convert.h"
#include "diag/errors.h"
#include "operators/variables.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

int16_t integer_of(Descriptor* value, word_t* out) {
  // Conversion works on a copy, so the error records the value as it was given.
  Descriptor copy = *value;
  if (conv_integer(&copy, out) != TypeInteger) {
    record_error_value(101, value);
    return ST_ERROR;
  }
  return ST_OK;
}

// &trace and &error keep 16-bit values.
Status assign_short(addr_t keyword, Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  // The cast keeps the low 16 bits: 65537 is stored as 1.
  set_keyword_int(keyword, static_cast<int16_t>(i));
  return ST_OK;
}

}  // namespace

Status assign_pos(Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  word_t p = conv_position(i, static_cast<word_t>(keyword_value(keyword_subject).length()));
  // A position outside the current subject is a failure, not an error, and &pos keeps its value.
  if (p == CV_FAIL) return ST_FAILED;
  set_keyword_int(keyword_pos, p);
  return ST_OK;
}

Status assign_random(Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  set_keyword_int(keyword_random, i);
  return ST_OK;
}

Status assign_subject(Descriptor* value) {
  ConvBuffer buf;
  Descriptor s = *value;
  int16_t r = conv_string(&s, buf);
  if (r == CV_FAIL) {
    record_error_value(103, value);
    return ST_ERROR;
  }
  if (r == CV_NEW) {
    // Converted text may lie in buf, which ends with this call, so it is copied into the string
    // region before the keyword keeps it.
    if (reserve_string(s.length()) == ST_ERROR) return ST_ERROR;
    s = Descriptor::of_string(s.length(), alloc_string(s.char_ptr(), s.length()));
  }
  keyword_value(keyword_subject) = s;
  // The old position might lie beyond the new subject; 1 is valid even for an empty one.
  set_keyword_int(keyword_pos, 1);
  return ST_OK;
}

Status assign_trace(Descriptor* value) { return assign_short(keyword_trace, value); }
Status assign_error(Descriptor* value) { return assign_short(keyword_error, value); }

// assign_rooted indexes this table with KeywordVarBlock.assign, so its order must match the
// KEYWORD_ASSIGN constants. The assertion checks their values, not the order of the entries.
const KeywordAssignRoutine keyword_assign_routines[KEYWORD_ASSIGN_ROUTINES] = {
    assign_pos, assign_random, assign_subject, assign_trace, assign_error};
static_assert(KEYWORD_ASSIGN_POS == 0 && KEYWORD_ASSIGN_RANDOM == 1 && KEYWORD_ASSIGN_SUBJECT == 2 &&
              KEYWORD_ASSIGN_TRACE == 3 && KEYWORD_ASSIGN_ERROR == 4 && KEYWORD_ASSIGN_COUNT == KEYWORD_ASSIGN_ROUTINES);
