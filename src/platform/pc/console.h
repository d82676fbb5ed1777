// The PC console keyboard, read from the process's standard input.
//
// When standard input is a terminal it is switched, at the first console
// read, to raw mode: no line editing, no echo, Enter read as carriage
// return, Ctrl-C still interrupting. The mode is restored at exit and when
// a terminating signal arrives. Otherwise the input's bytes are read as
// they are. The console reads the descriptor directly, beside &input's
// buffer, as a PC's console calls do beside the C library's.
#pragma once
#include <cstdint>

// Reads one character without waiting for a line; with echo, writes it to
// standard output. Takes the pushed-back character first. False at the end
// of the input.
bool console_read(bool echo, uint8_t* c);

// Around another program run in the foreground (the system built-in): the
// terminal's own mode while it runs, the console's raw mode again after.
void console_leave_raw_mode();
void console_resume_raw_mode();

// True when a character is waiting; *c (when not null) gets it. The
// character stays waiting: it is held as the console's pushback.
bool console_peek(uint8_t* c);
