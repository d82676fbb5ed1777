// Weak stand-ins for routines and state of other subsystems that are not on
// main yet (see pending_io.h). Each is replaced by the real definition.
#include "diag/pending_io.h"

#include <cstdlib>

// Supplies default definitions that let the diagnostics link and start with null or zero state.
// The reporting routines print to stderr and end the process, and the conversions do the same
// through system_error.
[[gnu::weak]] int16_t error_number = 0;
[[gnu::weak]] Descriptor error_text = {0, 0};
[[gnu::weak]] Descriptor error_value = {NullTag, 0};

// Ignores both arguments. Its declaration is not noreturn, so callers still need a path for when
// it returns.
[[gnu::weak]] void run_error(int, const Descriptor*) {
  std::fputs("run_error not yet available\n", stderr);
  std::exit(1);
}
// Declared noreturn in the header, so a replacement must not return either: the conversions below
// have no return statement and depend on that.
[[gnu::weak]] void system_error(const char* message) {
  std::fprintf(stderr, "System error\n%s\n", message);
  std::exit(1);
}
[[gnu::weak]] void exit_program(int status) {
  // A null stream flushes all open output streams, before any exit handlers run.
  std::fflush(nullptr);
  std::exit(status);
}
[[gnu::weak]] FILE* error_stream() { return stderr; }

// A zero keyword_trace counts as tracing off in trace_enabled's assertion.
[[gnu::weak]] addr_t keyword_pos = 0, keyword_random = 0, keyword_subject = 0, keyword_trace = 0, keyword_error = 0;
[[gnu::weak]] addr_t file_errout = 0, file_input = 0, file_output = 0;
[[gnu::weak]] Descriptor errout_desc = {NullTag, 0}, input_desc = {NullTag, 0};
[[gnu::weak]] addr_t cset_ascii = 0, cset_all = 0, cset_digits = 0, cset_lcase = 0, cset_ucase = 0;

[[gnu::weak]] int find_line(addr_t) { return 0; }
[[gnu::weak]] const char* find_file(addr_t) { return "?"; }

// Conversions.
#include "convert/convert.h"
[[gnu::weak]] std::string_view format_integer(word_t, char*) { system_error("format_integer not yet available"); }
[[gnu::weak]] std::string_view format_real(double, char*) { system_error("format_real not yet available"); }
[[gnu::weak]] int16_t conv_string(Descriptor*, ConvBuffer&) { system_error("conv_string not yet available"); }
[[gnu::weak]] int16_t conv_integer(Descriptor*, word_t*) { system_error("conv_integer not yet available"); }
[[gnu::weak]] int16_t conv_cstring(Descriptor*, ConvBuffer&) { system_error("conv_cstring not yet available"); }
[[gnu::weak]] int16_t default_file(Descriptor*, const Descriptor&) { system_error("default_file not yet available"); }
[[gnu::weak]] int16_t default_integer(Descriptor*, word_t*, word_t) {
  system_error("default_integer not yet available");
}
[[gnu::weak]] int16_t default_string(Descriptor*, ConvBuffer&, const Descriptor&) {
  system_error("default_string not yet available");
}
