// collect(): a collection with no region asking for space.
#include "interp/registers.h"
#include "values/regions.h"

RoutineCode bi_collect(Descriptor* args) {
  collect_garbage(GC_EXPLICIT);
  args[0] = Descriptor::null();
  return RC_VALUE;
}
