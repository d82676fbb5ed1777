#include "platform/coswitch.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {
constexpr size_t MACHINE_STACK_BYTES = 256 * 1024;

struct Context {
  ucontext_t uc;
  void* stack = nullptr;  // mapping, guard page first
  size_t bytes = 0;
  bool in_use = false;
};

std::vector<Context*> contexts{new Context{{}, nullptr, 0, true}};

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void overflow_handler(int, siginfo_t* info, void*) {
  // A fault inside a guard page is a machine-stack overflow; anything else
  // is a genuine fault and keeps its default action.
  const char* addr = static_cast<const char*>(info->si_addr);
  for (Context* c : contexts)
    if (c && c->stack && addr >= static_cast<char*>(c->stack) && addr < static_cast<char*>(c->stack) + page_size())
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
  struct sigaction sa{};
  sa.sa_sigaction = overflow_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
}

int32_t context_create(void (*entry)()) {
  static const bool handler_installed = (install_stack_overflow_handler(), true);
  (void)handler_installed;
  const size_t bytes = MACHINE_STACK_BYTES + page_size();
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return -1;
  mprotect(m, page_size(), PROT_NONE);
  Context* c = new Context;
  c->stack = m;
  c->bytes = bytes;
  c->in_use = true;
  getcontext(&c->uc);
  c->uc.uc_stack.ss_sp = static_cast<char*>(m) + page_size();
  c->uc.uc_stack.ss_size = MACHINE_STACK_BYTES;
  c->uc.uc_link = nullptr;
  makecontext(&c->uc, entry, 0);
  for (size_t i = 1; i < contexts.size(); ++i)
    if (!contexts[i]) {
      contexts[i] = c;
      return static_cast<int32_t>(i);
    }
  contexts.push_back(c);
  return static_cast<int32_t>(contexts.size() - 1);
}

void context_release(int32_t index) {
  if (index <= MAIN_CONTEXT || static_cast<size_t>(index) >= contexts.size() || !contexts[index]) return;
  munmap(contexts[index]->stack, contexts[index]->bytes);
  delete contexts[index];
  contexts[index] = nullptr;
}

void context_switch(int32_t from, int32_t to) {
  swapcontext(&contexts[from]->uc, &contexts[to]->uc);
}
