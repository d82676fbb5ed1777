// Routines and tables of the diagnostics and start-up areas that the
// conversions use, declared here until their headers are on main.
#pragma once
#include "values/descriptor.h"

// Error state.
extern int16_t error_number;
extern Descriptor error_value;
void record_error_value(int n, const Descriptor* value);
[[noreturn]] void system_error(const char* message);

// String invocation tables.
struct BuiltinName {
  const char* name;
  addr_t block;  // its ProcBlock in static data
};
extern BuiltinName builtin_names[];
word_t program_global_count();
Descriptor* global_desc(int i);
Descriptor* global_name(int i);
