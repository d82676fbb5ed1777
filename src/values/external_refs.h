// Items of other subsystems that storage management uses: the recorded
// error state and the system-error exit, and the roots held by the loader
// and the static values (globals, statics, &subject, map's cache).
#pragma once
#include "diag/errors.h"
#include "startup/program.h"
#include "startup/static_values.h"
