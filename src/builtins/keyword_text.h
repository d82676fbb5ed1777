// Texts of the keywords that differ by build or are formatted from the clock.
#pragma once
#include "platform/clock.h"

// Feature strings of this build, ended by an empty string.
extern const char* const feature_names[];
// Host description of this build.
extern const char* const host_text;
extern const char* const version_text;

// "hh:mm:ss", "yyyy/mm/dd" and the date line ("Saturday, January 16, 1988  3:07 pm").
// Each writes into buf (at least 64 bytes) and returns the length.
int format_clock(const LocalTime& t, char* buf);
int format_date(const LocalTime& t, char* buf);
int format_dateline(const LocalTime& t, char* buf);
