/*
 * Deletes and renames files, reporting failure as false.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool remove_file(const char* name) { return unlink(name) == 0; }

bool rename_file(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST for a taken target, are final; only these two lead to the
  // fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace form: check, then rename.
  if (access(to, F_OK) == 0 || errno != ENOENT) return false;
  return std::rename(from, to) == 0;
}
