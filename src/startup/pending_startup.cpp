// Stand-ins for routines of other areas that start-up and the error report
// call, until they are on main; the real definitions win at link time.
#include <cstdio>

#include "diag/errors.h"
#include "interp/registers.h"

[[gnu::weak]] int16_t interp(int16_t, Descriptor*) { return 0; }
