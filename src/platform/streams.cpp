/*
 * Keeps a table of C streams so that other code can refer to them by small integers.
 * init_stream_table must run first: it fills slots 0 to 2, and stream_register reuses or appends
 * slots from 3 up.
 */
#include "platform/streams.h"

#include <vector>

namespace {
std::vector<FILE*> table;
}

FILE* stream_open(const char* name, const char* mode) {
  char host_mode[4];
  int n = 0;
  // Drops each 't', which is not a standard C mode character: "r+t" becomes "r+".
  for (const char* m = mode; *m && n < 3; ++m)
    if (*m != 't') host_mode[n++] = *m;
  host_mode[n] = 0;
  return std::fopen(name, host_mode);
}

void init_stream_table() { table.assign({stdin, stdout, stderr}); }

int stream_register(FILE* f) {
  for (size_t i = 3; i < table.size(); ++i)
    if (!table[i]) {
      table[i] = f;
      return static_cast<int>(i);
    }
  table.push_back(f);
  return static_cast<int>(table.size() - 1);
}

FILE* stream_get(int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  return table[index];
}

void stream_release(int index) {
  if (index >= 3 && static_cast<size_t>(index) < table.size()) table[index] = nullptr;
}

void flush_all_streams() {
  for (FILE* f : table)
    if (f) std::fflush(f);
}

void close_all_streams() {
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) continue;
    std::fflush(table[i]);
    if (i >= 3) std::fclose(table[i]);
    table[i] = nullptr;
  }
}
