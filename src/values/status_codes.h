// Kept for existing includes; the codes live in values/status.h.
#pragma once
#include "values/status.h"
