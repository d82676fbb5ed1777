#include "platform/command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "platform/environment.h"
#include "platform/pc/console.h"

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
