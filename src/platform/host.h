// What the run-time asks of the host system besides memory, streams and
// machine contexts: the time of day, running a command, the environment,
// deleting and renaming files.
#pragma once
#include <cstdint>

// ---- Running a command through the command processor.

// Runs command through the program COMSPEC names (arguments "command", "/C",
// command) when COMSPEC is set, else through "/bin/sh -c". Waits for it and
// returns its completion word: the exit code in bits 8-15 after a normal
// end; after a signal, 128 + the signal number there (as the shell reports
// it), so that a killed command never reads as success. -1 when no command
// processor could be started.
int run_command(const char* command);

// ---- Time of day and its local broken-down form.

// Seconds since the epoch.
int64_t time_of_day_seconds();

struct LocalTime {
  int year;     // e.g. 1988
  int month;    // 0-11
  int day;      // 1-31
  int weekday;  // 0-6 from Sunday
  int hour, minute, second;
};
LocalTime local_time_now();

// ---- The process environment.

// Value of the entry whose characters before its first "=" equal name
// exactly (case-sensitive), or nullptr.
const char* env_lookup(const char* name);

// ---- Deleting and renaming files by name.

bool remove_file(const char* name);
// Refuses an existing target, so that a rename never destroys a file.
bool rename_file(const char* from, const char* to);
