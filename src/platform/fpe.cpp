/*
 * Drops the sticky flags first, so none linger when the error handler starts.
 */
#include "platform/fpe.h"

#include "diag/errors.h"

void fpe_trap() {
  fpe_clear();
  fpe_handler();
}
