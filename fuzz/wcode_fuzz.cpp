// The loader and the interpreter on arbitrary wcode files: each input is
// loaded and run as wrun runs a file, and must be refused or end with its
// output, a run-time error or a system error: never a signal, a sanitizer
// report or a hang.
//
// Each input runs in a child process, so that the program's termination
// (exit_program) and everything it leaves behind end with the child, and
// the next input starts from the same state. The children are forked by a
// small helper process that the harness forks once, early: forking the
// harness itself, whose memory grows with the corpus, spent most of the time
// copying and dropping its page tables. The input goes to the helper in
// shared memory, the child's status comes back through a pipe. The child
// writes its coverage into the harness's counters, which are mapped shared
// before the helper is forked. The child runs confined: its own empty directory
// as the root, no privileges, a small image (WRUN_MAX_IMAGE) and a limit on
// the instructions it executes, so that a program that merely loops or
// fills its memory ends as a program should, by its limits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/fetch_check.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "platform/pc/simulated_pc.h"
#include "platform/streams.h"
#include "startup/startup.h"
#include "wcode/wcode.h"

extern "C" {
// The coverage counters of every instrumented object, one section.
extern uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
}

namespace {

constexpr uint64_t INSTRUCTION_LIMIT = 20000;
constexpr const char* IMAGE_LIMIT = "16M";
constexpr rlim_t FILE_SIZE_LIMIT = 1 << 20;
// A run's time, checked each second: a run still executing instructions
// ends by its limits after RUN_SECONDS; one that fetches no instruction for
// STALL_SECONDS is hung in the run-time itself, a finding, whenever the
// stall began (past RUN_SECONDS the fuzzer's own -timeout of 10 s may see
// it first, also a finding).
constexpr int RUN_SECONDS = 7;
constexpr int STALL_SECONDS = 4;
constexpr uid_t NOBODY = 65534;

std::string scratch;  // the child's root directory
int report_fd = 2;    // sanitizer reports of the child go to the harness's error output
// Set by a child that ends as a program ends (exit_program), in memory
// shared with the harness: a program may choose any exit status, so the
// status alone cannot tell its end from a sanitizer's or the harness's.
volatile int* program_ended = nullptr;

// The helper that forks the children: requests (an input's size, the input
// being in `input`) go down one pipe, wait statuses come up the other.
constexpr size_t INPUT_ROOM = 1 << 20;  // beyond the target's -max_len
uint8_t* input = nullptr;
int request_fd = -1, status_fd = -1;

// Whole pages of the counter section become shared with the children, so
// that what a child covers counts for the input.
void share_counters() {
  if (!__start___sancov_cntrs || +__stop___sancov_cntrs <= +__start___sancov_cntrs) return;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(__start___sancov_cntrs) + page - 1) & ~(page - 1);
  const uintptr_t to = uintptr_t(__stop___sancov_cntrs) & ~(page - 1);
  if (to <= from) return;
  const size_t bytes = to - from;
  void* copy = std::malloc(bytes);
  std::memcpy(copy, reinterpret_cast<void*>(from), bytes);
  void* shared =
      mmap(reinterpret_cast<void*>(from), bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (shared == MAP_FAILED) std::abort();
  std::memcpy(shared, copy, bytes);
  std::free(copy);
}

void set_up() {
  char dir[] = "/tmp/wcode-fuzz.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  scratch = dir;
  chmod(dir, 0777);
  report_fd = dup(2);
  share_counters();
  void* flag = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (flag == MAP_FAILED) std::abort();
  program_ended = static_cast<volatile int*>(flag);
  // What wrun does before it reads a file, once: each child starts from it.
  setenv("WRUN_MAX_IMAGE", IMAGE_LIMIT, 1);
  init_stream_table();
  if (!image_reserve()) std::abort();
  if (extension_build) simulated_pc_init();
}

// Removes what a child left in its root: its input when the loader refused
// it or the run crashed, and files the program wrote. Every run then starts
// from the same empty directory, and a long run does not fill the disk.
// No allocation: in the helper, freed blocks would stay in the sanitizer's
// quarantine, and every fork would copy their pages.
void empty_scratch() {
  const int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  alignas(dirent64) static char entries[4096];
  // Removing entries while reading may skip some: read again until none is left.
  for (bool removed = true; removed;) {
    removed = false;
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = getdents64(fd, entries, sizeof entries)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(entries + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        removed = unlinkat(fd, e->d_name, 0) == 0 || removed;
      }
  }
  close(fd);
}

void remove_scratch() {
  empty_scratch();
  rmdir(scratch.c_str());
}

[[noreturn]] void run_child(const uint8_t* data, size_t size);

// In the helper: fork a child for each request, hand back its status.
[[noreturn]] void serve(int requests, int statuses) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (int sig : {SIGALRM, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE}) signal(sig, SIG_DFL);
  uint64_t size;
  while (read(requests, &size, sizeof size) == ssize_t(sizeof size)) {
    *program_ended = 0;
    pid_t pid = fork();
    if (pid < 0) _exit(98);
    if (pid == 0) run_child(input, size);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    empty_scratch();
    if (write(statuses, &status, sizeof status) != ssize_t(sizeof status)) _exit(98);
  }
  _exit(0);
}

void start_helper() {
  void* room = mmap(nullptr, INPUT_ROOM, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) std::abort();
  input = static_cast<uint8_t*>(room);
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) std::abort();
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    serve(down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  request_fd = down[1];
  status_fd = up[0];
}

// Runs the input in a child and returns its wait status.
int run_in_child(const uint8_t* data, size_t size) {
  if (size > INPUT_ROOM) {  // only with a -max_len beyond the room: fork here
    *program_ended = 0;
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) run_child(data, size);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    empty_scratch();
    return status;
  }
  std::memcpy(input, data, size);
  const uint64_t request = size;
  int status = 0;
  if (write(request_fd, &request, sizeof request) != ssize_t(sizeof request)) std::abort();
  ssize_t got;
  while ((got = read(status_fd, &status, sizeof status)) < 0 && errno == EINTR) {
  }
  if (got != ssize_t(sizeof status)) std::abort();  // the helper is gone
  return status;
}

// The child's timer (see RUN_SECONDS).
void on_tick(int) {
  static uint64_t last = 0;
  static int seconds = 0, stalled = 0;
  const uint64_t now = instructions_executed();
  stalled = now == last ? stalled + 1 : 0;
  last = now;
  if (stalled >= STALL_SECONDS) {
    signal(SIGALRM, SIG_DFL);
    raise(SIGALRM);
  }
  if (++seconds >= RUN_SECONDS && stalled == 0) {
    *program_ended = 1;
    _exit(0);
  }
}

// In the child: confine it, then load and run the input as wrun would.
[[noreturn]] void run_child(const uint8_t* data, size_t size) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0 || chroot(scratch.c_str()) != 0 || chdir("/") != 0) _exit(99);
  if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(99);
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // after setuid, which clears it: a harness that stops ends its runs
  const rlimit fsize{FILE_SIZE_LIMIT, FILE_SIZE_LIMIT};
  setrlimit(RLIMIT_FSIZE, &fsize);
  // The harness's handlers are not the child's: its timer ends it.
  for (int sig : {SIGALRM, SIGINT, SIGTERM, SIGXFSZ, SIGUSR1, SIGUSR2, SIGPIPE}) signal(sig, SIG_DFL);
  signal(SIGALRM, on_tick);
  const itimerval every_second{{1, 0}, {1, 0}};
  setitimer(ITIMER_REAL, &every_second, nullptr);
  char name[64];
  std::snprintf(name, sizeof name, "/in%d.wcx", int(getpid()));
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) _exit(99);
  close(fd);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(report_fd)));
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  setenv("COMSPEC", "/nonexistent", 1);  // system() runs nothing
  const char* limit = std::getenv("WCODE_FUZZ_INSTRUCTIONS");
  instruction_limit = limit ? std::strtoull(limit, nullptr, 10) : INSTRUCTION_LIMIT;
  // A run ends here, past the harness's exit handlers.
  termination_hook = [](int status) {
    *program_ended = 1;
    _exit(status);
  };

  load_program(name);
  unlink(name);
  prepare_main_call(0, nullptr);
  interp(0, nullptr);
  exit_program(0);
}

// Whether the verifier (a pure function, run here in the harness) accepts
// the file as the wcode reader decodes it. A child costs a fork: most
// inputs the verifier refuses are judged here, and one in REFUSED_SAMPLE
// still runs in a child so that the loader's refusals are exercised too.
constexpr uint32_t REFUSED_SAMPLE = 16;

bool verifier_accepts(const uint8_t* data, size_t size) {
  wcode::Module m;
  std::string error;
  if (!wcode::decode({data, size}, m, error)) return false;
  const CodeToVerify in = wcode::verifier_input(m);
  const VerifyResult exact = verify_code_exact(in);
  // The fast pass may give up on any file, but never accept one the exact
  // pass refuses, nor give other instruction starts.
  VerifyResult fast;
  if (verify_code_fast(in, fast) && !verifiers_agree(fast, exact)) {
    std::fprintf(stderr, "the verifier's passes disagree: %s\n", exact.ok ? "other starts" : exact.reason.c_str());
    std::abort();
  }
  return exact.ok;
}

uint32_t content_hash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// A sanitizer report ends a child with this status (a program may choose it
// too: see program_ended).
constexpr int SANITIZER_STATUS = 86;

}  // namespace

extern "C" const char* __asan_default_options() { return "exitcode=86:detect_leaks=0:abort_on_error=0"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1:halt_on_error=1"; }

// Before libFuzzer allocates its corpus tables (tens of megabytes it
// touches at once): a helper forked later copies their page tables at
// every fork of a child.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_up();
  start_helper();
  atexit(remove_scratch);  // the helper and the children end by _exit
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!verifier_accepts(data, size) && content_hash(data, size) % REFUSED_SAMPLE != 0) return 0;
  const int status = run_in_child(data, size);
  // A signal (a crash, or a run stalled inside one instruction) or a sanitizer
  // report is a finding; so is a child that could not be confined (99).
  // Either status from a program that ended as programs end is its own.
  const bool harness_status =
      WIFEXITED(status) && (WEXITSTATUS(status) == SANITIZER_STATUS || WEXITSTATUS(status) == 99);
  if (WIFSIGNALED(status) || (harness_status && !*program_ended)) {
    // Named so that fuzz/long_run.sh can tell a hang (the timer's SIGALRM)
    // from a crash.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      std::fprintf(stderr, "wcode_fuzz: hang: no instruction fetched for %d s\n", STALL_SECONDS);
    else
      std::fprintf(stderr, "wcode_fuzz: the run ended with %s %d\n", WIFSIGNALED(status) ? "signal" : "status",
                   WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    std::abort();
  }
  return 0;
}
