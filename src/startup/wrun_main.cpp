// Program entry: wrun [-e name | -ename] ... file arguments...
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "builtins/build_flavour.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/coswitch.h"
#include "platform/memory.h"
#include "platform/pc/simulated_pc.h"
#include "platform/streams.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/startup.h"
#include "wrun_version.h"

void redirect_errout(const char* name) {
  if (name[0] == '-') {
    dup2(fileno(stdout), fileno(stderr));
    return;
  }
  // Probe first: a failed reopen would close the error stream and lose the report.
  FILE* probe = std::fopen(name, "a");
  if (!probe) system_error("Unable to redirect &errout\n");
  std::fclose(probe);
  if (!std::freopen(name, "w", stderr)) system_error("Unable to redirect &errout\n");
}

// Only as the first argument, so that no program's command line changes
// meaning (a program file name never begins with "-").
bool answered_help(int argc, char** argv) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "usage: wrun [-e file | -efile] ... program[.wcx] [arguments...]\n"
        "Runs a wcode program; its arguments reach its main procedure as a list.\n"
        "  -e file   send the error output to file (\"-\": the standard output)\n"
        "Settings (environment): TRACE COEXPSIZE STRSIZE HEAPSIZE STATSIZE STATINCR\n"
        "MSTKSIZE NOERRBUF WRENCORE WRUN_MAX_IMAGE; see README.md.\n");
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("wrun %s (wcode version %s)\n", WRUN_VERSION, WCODE_VERSION);
    return true;
  }
  return false;
}

namespace {
int program_argc = 0;
char** program_argv = nullptr;

[[noreturn]] void run_main() {
  prepare_main_call(program_argc, program_argv);
  interp(0, nullptr);
  exit_program(0);
}
}  // namespace

int main(int argc, char** argv) {
  if (answered_help(argc, argv)) return 0;
  init_stream_table();
  if (!image_reserve()) startup_error("insufficient memory");
  if (extension_build) simulated_pc_init();
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    if (argv[i][1] == 'e') {
      const char* name = argv[i] + 2;
      if (!*name) {
        if (i + 1 >= argc) startup_error("no file name given for redirection of &errout");
        name = argv[++i];
      }
      redirect_errout(name);
    }
    ++i;
  }
  const char* program_name = i < argc ? argv[i] : nullptr;
  load_program(program_name);
  int first_argument = program_name ? i + 1 : argc;
  program_argc = argc - first_argument;
  program_argv = argv + first_argument;
  // A main stack beyond the usual limit nests interp() deeper than the
  // thread's stack may allow.
  if (main_stack_bytes > DEFAULT_MAX_STACK_BYTES) main_context_move(run_main, machine_stack_bytes(main_stack_bytes));
  run_main();
}
