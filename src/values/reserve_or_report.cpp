/*
 * Any status but ST_OK becomes false, after run_error with number 0 reports the recorded error.
 */
#include "values/reserve_or_report.h"

#include "diag/errors.h"
#include "values/regions.h"

bool reserve_string_or_report(uint64_t n) {
  if (reserve_string(n) == ST_OK) return true;
  run_error(0, nullptr);
  return false;
}

bool reserve_block_or_report(uint64_t n) {
  if (reserve_block(n) == ST_OK) return true;
  run_error(0, nullptr);
  return false;
}
