// Native machine contexts for co-expressions: each co-expression other than
// the main one runs on a machine stack of its own, mapped beside the image
// with a guard page below it.
#pragma once
#include <cstdint>

// Index 0 is the main program's own context.
constexpr int32_t MAIN_CONTEXT = 0;

// A new context that will run entry() on a fresh stack at its first switch;
// -1 when no stack can be had.
int32_t context_create(void (*entry)());
// Gives a context's stack back (its co-expression was collected).
void context_release(int32_t index);
// Saves the running context in from and continues in to.
void context_switch(int32_t from, int32_t to);

// Ends the run: "*** STACK OVERFLOW ***" on standard output, status 1.
[[noreturn]] void stack_overflow();
// Installs the handler that turns a hit on a guard page into stack_overflow.
void install_stack_overflow_handler();
