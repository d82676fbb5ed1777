// Open streams of the platform's stream library. FileBlocks in the image
// hold an index into this table, never a FILE*.
#pragma once
#include <cstdio>

constexpr int STDIN_STREAM = 0;
constexpr int STDOUT_STREAM = 1;
constexpr int STDERR_STREAM = 2;

// Opens a file with a stream mode of two or three characters: "r", "w" or
// "a", an optional "+", then "t" (text translation) or "b" (none). This host
// translates nothing, so "t" and "b" behave alike.
FILE* stream_open(const char* name, const char* mode);
// True for the indices of the standard streams.
inline bool is_standard_stream(int index) { return index >= 0 && index <= STDERR_STREAM; }

// Registers the three standard streams; called once at start-up.
void init_stream_table();
// Adds an open stream and returns its index.
int stream_register(FILE* f);
// The stream of an index, or nullptr when the slot is free.
FILE* stream_get(int index);
// Frees an index after its stream was closed.
void stream_release(int index);
// Flushes every registered stream.
void flush_all_streams();
// Flushes and closes every registered stream (used at exit).
void close_all_streams();
