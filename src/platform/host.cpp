// What the run-time asks of the host system besides memory, streams and
// machine contexts: the time of day, running a command, the environment,
// deleting and renaming files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/pc/simulated_pc.h"

// ---- Running a command through the command processor.

extern char** environ;

int run_command(const char* command) {
  const char* processor = env_lookup("COMSPEC");
  char* argv[4];
  if (processor) {
    argv[0] = const_cast<char*>("command");
    argv[1] = const_cast<char*>("/C");
  } else {
    processor = "/bin/sh";
    argv[0] = const_cast<char*>("sh");
    argv[1] = const_cast<char*>("-c");
  }
  argv[2] = const_cast<char*>(command);
  argv[3] = nullptr;
  // The child shares the standard streams: what was written before comes first.
  std::fflush(nullptr);
  // The child gets the terminal as it was before the console took it raw.
  console_leave_raw_mode();
  pid_t pid;
  if (posix_spawn(&pid, processor, nullptr, nullptr, argv, environ) != 0) {
    console_resume_raw_mode();
    return -1;
  }
  int status;
  int waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  console_resume_raw_mode();
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status) << 8;
  if (WIFSIGNALED(status)) return ((128 + WTERMSIG(status)) & 255) << 8;
  return -1;
}

// ---- Time of day and its local broken-down form.

int64_t time_of_day_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

LocalTime local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {1900 + tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// ---- The process environment.

extern char** environ;

const char* env_lookup(const char* name) {
  size_t n = std::strlen(name);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq && static_cast<size_t>(eq - *e) == n && std::memcmp(*e, name, n) == 0) return eq + 1;
  }
  return nullptr;
}

// ---- Deleting and renaming files by name.

bool remove_file(const char* name) { return unlink(name) == 0; }

bool rename_file(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace form: check, then rename.
  if (access(to, F_OK) == 0 || errno != ENOENT) return false;
  return std::rename(from, to) == 0;
}
