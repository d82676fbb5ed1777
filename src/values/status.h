// Status codes shared by the reservations, the conversions and dereferencing.
#pragma once
#include "values/status_codes.h"
