#include "platform/coswitch.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define WRUN_ASAN_FIBERS 1
#endif

// The switch saves the callee-saved registers on the running stack, stores
// the stack pointer in *save and continues on the stack new_sp, popping the
// registers that were saved there.
extern "C" void wrun_stack_switch(void** save, void* new_sp);

#if defined(__x86_64__)
asm(R"(
        .pushsection .text
        .globl wrun_stack_switch
        .type wrun_stack_switch, @function
wrun_stack_switch:
        pushq %rbp
        pushq %rbx
        pushq %r12
        pushq %r13
        pushq %r14
        pushq %r15
        movq %rsp, (%rdi)
        movq %rsi, %rsp
        popq %r15
        popq %r14
        popq %r13
        popq %r12
        popq %rbx
        popq %rbp
        ret
        .size wrun_stack_switch, .-wrun_stack_switch
        .popsection
)");
constexpr int SAVED_WORDS = 6;  // the registers pushed, then the return address
constexpr int RETURN_SLOT = 6;
#elif defined(__aarch64__)
asm(R"(
        .pushsection .text
        .globl wrun_stack_switch
        .type wrun_stack_switch, %function
wrun_stack_switch:
        sub sp, sp, #176
        stp x19, x20, [sp, #0]
        stp x21, x22, [sp, #16]
        stp x23, x24, [sp, #32]
        stp x25, x26, [sp, #48]
        stp x27, x28, [sp, #64]
        stp x29, x30, [sp, #80]
        stp d8, d9, [sp, #96]
        stp d10, d11, [sp, #112]
        stp d12, d13, [sp, #128]
        stp d14, d15, [sp, #144]
        mov x2, sp
        str x2, [x0]
        mov sp, x1
        ldp x19, x20, [sp, #0]
        ldp x21, x22, [sp, #16]
        ldp x23, x24, [sp, #32]
        ldp x25, x26, [sp, #48]
        ldp x27, x28, [sp, #64]
        ldp x29, x30, [sp, #80]
        ldp d8, d9, [sp, #96]
        ldp d10, d11, [sp, #112]
        ldp d12, d13, [sp, #128]
        ldp d14, d15, [sp, #144]
        add sp, sp, #176
        ret
        .size wrun_stack_switch, .-wrun_stack_switch
        .popsection
)");
constexpr int SAVED_WORDS = 22;  // 176 bytes; x30 (the return address) is word 11
constexpr int RETURN_SLOT = 11;
#else
#error "no machine-stack switch for this processor"
#endif

namespace {
constexpr size_t MIN_MACHINE_STACK_BYTES = 256 * 1024;
// Machine bytes per interpreter stack byte: one nested activation uses a
// few hundred bytes of each, more in unoptimised and sanitizer builds.
constexpr uint64_t MACHINE_BYTES_PER_STACK_BYTE = 32;
// So that the sizes, summed with a page, stay far from overflow.
constexpr uint64_t MAX_MACHINE_STACK_BYTES = uint64_t{1} << 36;

struct Context {
  void* sp = nullptr;       // saved stack pointer while not running
  void* mapping = nullptr;  // guard page, then the stack
  size_t bytes = 0;
  void (*entry)() = nullptr;
  const void* stack_low = nullptr;  // for the address sanitizer
  size_t stack_size = 0;
  void* fake_stack = nullptr;  // the sanitizer's, saved while switched away
};

std::vector<Context*> contexts{new Context};
std::vector<int32_t> free_indices;  // empty entries of contexts, for reuse
int32_t running = MAIN_CONTEXT;
int32_t switched_from = MAIN_CONTEXT;

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

#ifndef MADV_GUARD_INSTALL
#define MADV_GUARD_INSTALL 102
#endif
// Makes the lowest page of a new stack mapping fault on access. A guard
// installed by madvise leaves the mapping one region of address space;
// mprotect splits it in two, and the system limits how many a process may
// have (about 65,000), so live co-expressions would be limited to half that.
void install_guard(void* mapping) {
  static bool madvise_guards = true;
  if (madvise_guards && madvise(mapping, page_size(), MADV_GUARD_INSTALL) == 0) return;
  madvise_guards = false;  // older systems: EINVAL
  mprotect(mapping, page_size(), PROT_NONE);
}

#if WRUN_ASAN_FIBERS
// Completes a switch into the running context, and learns the bounds of the
// stack left behind (the main stack's are known only this way).
void finish_switch() {
  const void* low;
  size_t size;
  __sanitizer_finish_switch_fiber(contexts[running]->fake_stack, &low, &size);
  Context* from = contexts[switched_from];
  if (from && from->stack_size == 0) {
    from->stack_low = low;
    from->stack_size = size;
  }
}
#else
void finish_switch() {}
#endif

// First code run on a new machine stack.
[[noreturn]] void context_start() {
  finish_switch();
  contexts[running]->entry();
  std::abort();  // entry never returns
}

void overflow_handler(int, siginfo_t* info, void*) {
  // A fault inside a guard page is a machine-stack overflow; anything else
  // keeps its default action.
  const char* addr = static_cast<const char*>(info->si_addr);
  for (Context* c : contexts)
    if (c && c->mapping && addr >= static_cast<char*>(c->mapping) &&
        addr < static_cast<char*>(c->mapping) + page_size())
      stack_overflow();
  signal(SIGSEGV, SIG_DFL);
}
}  // namespace

[[noreturn]] void stack_overflow() {
  static const char message[] = "*** STACK OVERFLOW ***\r\n";
  ssize_t ignored = write(STDOUT_FILENO, message, sizeof message - 1);
  (void)ignored;
  _exit(1);
}

void install_stack_overflow_handler() {
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = overflow_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
}

size_t machine_stack_bytes(uint64_t interpreter_bytes) {
  uint64_t bytes = std::min(interpreter_bytes * MACHINE_BYTES_PER_STACK_BYTE, MAX_MACHINE_STACK_BYTES);
  bytes = (bytes + page_size() - 1) / page_size() * page_size();
  return static_cast<size_t>(std::max<uint64_t>(bytes, MIN_MACHINE_STACK_BYTES));
}

int32_t context_create(void (*entry)(), size_t stack_bytes) {
  static const bool handler_installed = (install_stack_overflow_handler(), true);
  (void)handler_installed;
  const size_t bytes = stack_bytes + page_size();
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return -1;
#if WRUN_ASAN_FIBERS
  // The range may be that of a released context whose frames never
  // returned: their poisoned redzones would still mark it in the shadow.
  __asan_unpoison_memory_region(m, bytes);
#endif
  install_guard(m);
  Context* c = new Context;
  c->mapping = m;
  c->bytes = bytes;
  c->entry = entry;
  c->stack_low = static_cast<char*>(m) + page_size();
  c->stack_size = stack_bytes;
  // An initial frame that the switch "returns" through into context_start,
  // which then sees the stack alignment of a function entry.
  uintptr_t top = (reinterpret_cast<uintptr_t>(m) + bytes) & ~uintptr_t(15);
  void** frame = reinterpret_cast<void**>(top) - (SAVED_WORDS + 2);
  for (int i = 0; i < SAVED_WORDS + 2; ++i) frame[i] = nullptr;
  frame[RETURN_SLOT] = reinterpret_cast<void*>(&context_start);
  c->sp = frame;
  if (!free_indices.empty()) {
    const int32_t i = free_indices.back();
    free_indices.pop_back();
    contexts[i] = c;
    return i;
  }
  contexts.push_back(c);
  return static_cast<int32_t>(contexts.size() - 1);
}

void main_context_move(void (*entry)(), size_t stack_bytes) {
  const int32_t fresh = context_create(entry, stack_bytes);
  if (fresh < 0) {
    entry();
    std::abort();  // entry never returns
  }
  // The fresh stack becomes the main context; the thread's stack keeps the
  // other index and is never resumed, so no co-expression can release it.
  std::swap(contexts[MAIN_CONTEXT], contexts[fresh]);
  context_switch(fresh, MAIN_CONTEXT);
  std::abort();
}

void context_release(int32_t index) {
  if (index <= MAIN_CONTEXT || static_cast<size_t>(index) >= contexts.size() || !contexts[index]) return;
  munmap(contexts[index]->mapping, contexts[index]->bytes);
  delete contexts[index];
  contexts[index] = nullptr;
  free_indices.push_back(index);
}

void context_switch(int32_t from, int32_t to) {
  Context* target = contexts[to];
#if WRUN_ASAN_FIBERS
  __sanitizer_start_switch_fiber(&contexts[from]->fake_stack, target->stack_low, target->stack_size);
#endif
  running = to;
  switched_from = from;
  wrun_stack_switch(&contexts[from]->sp, target->sp);
  finish_switch();
}
