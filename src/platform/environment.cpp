/*
 * Scans the process environment linearly for a name.
 */
#include "platform/environment.h"

#include <cstring>

extern char** environ;

const char* env_lookup(const char* name) {
  size_t n = std::strlen(name);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // The length test stops PATH matching PATHEXT; the result points into the entry itself, not a
    // copy.
    if (eq && static_cast<size_t>(eq - *e) == n && std::memcmp(*e, name, n) == 0) return eq + 1;
  }
  return nullptr;
}
