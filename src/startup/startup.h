// The start-up sequence: loading the program and handing it to the
// interpreter.
#pragma once

// Everything from the floating-point handler to the buffered error stream;
// returns only when the program is loaded (name may be null).
void load_program(const char* name);

// Builds the first expression frame, pushes the main procedure and the list
// of program arguments, and leaves the stack ready for interp(0, nullptr).
void prepare_main_call(int argc, char** argv);

// Redirects the error stream for -e: "-..." duplicates standard output,
// anything else is a file opened for writing.
void redirect_errout(const char* name);

// The whole run of the wrun command line: answers --help or --version
// (returning 0), or runs the program and ends the process.
int wrun_main(int argc, char** argv);
