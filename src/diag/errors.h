// Run-time errors, system and start-up errors, and every way the program
// ends. Only run_error returns, and only when &error converts the error to
// failure; everything else here ends the process.
#pragma once
#include <cstdint>
#include <cstdio>

#include "values/descriptor.h"
#include "values/status.h"

// ---- Recorded error state (read by the error keywords, cleared by errorclear) ----
// error_number > 0: error with offending value; < 0: without; 0: none.
extern int16_t error_number;
extern Descriptor error_text;   // string Descriptor of the message (in static data), empty when none
extern Descriptor error_value;  // offending value, null when none (a collection root)

struct ErrorEntry {
  int16_t number;
  const char* message;
};
extern const ErrorEntry error_table[];  // ended by {0, nullptr}

// Makes the messages' strings for the error-text keyword; done at start-up,
// so that no report needs memory when the static data area is full.
void make_error_messages();

// Records an error without offending value (number -n), as the allocators
// and conversions do before returning ST_ERROR.
void record_error(int n);
// Records an error with an offending value (number n), as conversions do.
void record_error_value(int n, const Descriptor* value);

// The offending value as &errorvalue gives it: one that was converted into
// a buffer is first copied into the string region (which may collect).
// ST_OK, or ST_ERROR with the allocator's error recorded.
Status settle_error_value();

// n > 0: error n with *value; n < 0: error -n without value; n = 0: the
// error already recorded. Returns only when converted to failure.
void run_error(int n, const Descriptor* value);
// As run_error with &error set to 0 first: always reported, never returns.
[[noreturn]] void fatal_error(int n, const Descriptor* value);
// Internal inconsistency.
[[noreturn]] void system_error(const char* message);
// Failure before the program runs.
[[noreturn]] void startup_error(const char* message);
// Flushes and closes every stream and ends the process.
[[noreturn]] void exit_program(int status);
// In the fuzz build, where the harness runs programs, exit_program hands
// the status to this hook when one is set (it must not return).
extern void (*termination_hook)(int status);
// Block-region dump, flush everything, exit status 1.
[[noreturn]] void dump_and_abort();

void block_region_dump();
void dump_descriptor(FILE* f, const Descriptor* d);

// Traceback pieces (also used by the trace routines).
void trace_frame_line(const ProcBlock* block, int nargs, const Descriptor* args, int line, const char* file);
void trace_failing_op();

// Floating-point exceptions are detected from the cfenv flags after a real
// operation; while the handler is installed (not under WRENCORE) the
// detecting code calls fpe_handler, which raises fatal error 204.
extern bool fpe_handler_installed;
[[noreturn]] void fpe_handler();

// The error stream (&errout's stream, possibly redirected).
FILE* error_stream();
