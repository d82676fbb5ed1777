// Running a command through the command processor.
#pragma once

// Runs command through the program COMSPEC names (arguments "command", "/C",
// command) when COMSPEC is set, else through "/bin/sh -c". Waits for it and
// returns its completion word: the exit code in bits 8-15 after a normal
// end; after a signal, 128 + the signal number there (as the shell reports
// it), so that a killed command never reads as success. -1 when no command
// processor could be started.
int run_command(const char* command);
