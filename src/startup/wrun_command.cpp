// The wrun command line: wrun [-e name | -ename] ... file arguments...
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "builtins/routines.h"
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

// Carries a wrun command line from its options to the end of the process. wrun_main answers a help
// or version request first; otherwise it reserves the image, applies each -e through
// redirect_errout, loads the program named after the options and leaves the remaining arguments
// for run_main. run_main builds the first call, interprets the program and exits, so wrun_main
// returns only after help or version. Redirection comes before load_program so that loading errors
// already go to the chosen place.
void redirect_errout(const char* name) {
  if (name[0] == '-') {
    // Any name starting with a dash leads here, not just a lone one. Both descriptors then share
    // one open file, while the two FILE objects keep separate buffers.
    dup2(fileno(stdout), fileno(stderr));
    return;
  }
  // Probe first: a failed reopen would close the error stream and lose the report.
  FILE* probe = std::fopen(name, "a");
  if (!probe) system_error("Unable to redirect &errout\n");
  std::fclose(probe);
  // Mode "w" empties the file at this point; the probe's append mode left existing contents alone.
  if (!std::freopen(name, "w", stderr)) system_error("Unable to redirect &errout\n");
}

// Only as the first argument, so that no program's command line changes
// meaning (a program file name never begins with "-").
bool answered_help(int argc, char** argv) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    const char* name = extension_build ? "wrun" : "wrun-plain";
    std::printf(
        "usage: %s [-e file | -efile] ... program[.wcx] [arguments...]\n"
        "Runs a wcode program; its arguments reach its main procedure as a list.\n"
        "%s.\n"
        "To run a Wren source file, use wren.\n"
        "  -e file   send the error output to file (\"-\": the standard output)\n"
        "Other options are skipped; --help and --version count only as the first argument.\n"
        "Settings (environment), read at start-up:\n"
        "  TRACE           initial value of &trace\n"
        "  COEXPSIZE       each co-expression's size, in words (1000)\n"
        "  MSTKSIZE        the main stack's size, in words (3000)\n"
        "  STRSIZE         initial size of the string region, in bytes (10240)\n"
        "  HEAPSIZE        initial size of the block region, in bytes (10240)\n"
        "  STATSIZE        initial size of the static region beyond the main stack (4096)\n"
        "  STATINCR        growth step of the static region, in bytes (1024)\n"
        "  NOERRBUF        if present, the error output is unbuffered\n"
        "  WRENCORE        if not empty, error exits dump the block region\n"
        "  WRUN_MAX_IMAGE  the most memory the program may use (bytes; K, M, G)\n"
        "  WRUN_MAX_STACK  the largest stack accepted (65535 bytes; above it, errors\n"
        "                  316 and 318)\n"
        "Exit status: 0 after a normal end, 1 after an error, or that of stop or exit.\n"
        "Documentation: man %s; the guides in share/doc/wrun of the installation.\n",
        name,
        extension_build ? "With the built-ins of the simulated PC (wrun-plain: without them)"
                        : "Without the built-ins of the simulated PC (wrun: with them)",
        name);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s (wcode version %s)\n", extension_build ? "wrun" : "wrun-plain", WRUN_VERSION, WCODE_VERSION);
    return true;
  }
  return false;
}

namespace {
// Passed in statics because run_main takes no parameters, which lets main_context_move start it
// too.
int program_argc = 0;
char** program_argv = nullptr;

[[noreturn]] void run_main() {
  prepare_main_call(program_argc, program_argv);
  interp(0, nullptr);
  exit_program(0);
}
}  // namespace

int wrun_main(int argc, char** argv) {
  // Comes before any set-up, so help works even where the image cannot be reserved.
  if (answered_help(argc, argv)) return 0;
  init_stream_table();
  if (!image_reserve()) startup_error("insufficient memory");
  if (extension_build) simulated_pc_init();
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    if (argv[i][1] == 'e') {
      const char* name = argv[i] + 2;
      // With -elog the name is already "log"; a bare -e takes the next argument instead and steps
      // over it, so that it is not mistaken for the program.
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
  // For "wrun -e log prog a b", argc is 6 and i stops at 3, so first_argument is 4 and the program
  // gets the 2 arguments a and b, without its own file name.
  int first_argument = program_name ? i + 1 : argc;
  program_argc = argc - first_argument;
  program_argv = argv + first_argument;
  // A main stack beyond the usual limit nests interp() deeper than the
  // thread's stack may allow.
  if (main_stack_bytes > DEFAULT_MAX_STACK_BYTES) main_context_move(run_main, machine_stack_bytes(main_stack_bytes));
  // A main stack within the usual limit, such as the default 3000 words or 12000 bytes, is
  // interpreted on the thread's own stack.
  run_main();
}
