// Native machine contexts for co-expressions: each co-expression other than
// the main one runs on a machine stack of its own, mapped beside the image
// with a guard page below it.
#pragma once
#include <cstddef>
#include <cstdint>

// Index 0 is the main program's own context.
constexpr int32_t MAIN_CONTEXT = 0;

// The machine stack for a context whose interpreter stack has
// interpreter_bytes: deep nesting of interp() uses both, so the machine stack
// grows with it and the interpreter stack normally runs out first. Untouched
// pages of a stack cost no memory.
size_t machine_stack_bytes(uint64_t interpreter_bytes);

// A new context that will run entry() on a fresh stack of stack_bytes at its
// first switch; -1 when no stack can be had.
int32_t context_create(void (*entry)(), size_t stack_bytes);
// Continues the main program as entry() on a fresh stack of stack_bytes with
// a guard page, so that its overflow ends the run as a co-expression's does;
// on the thread's own stack when no such stack can be had. Never returns.
[[noreturn]] void main_context_move(void (*entry)(), size_t stack_bytes);
// Gives a context's stack back (its co-expression was collected).
void context_release(int32_t index);
// Saves the running context in from and continues in to.
void context_switch(int32_t from, int32_t to);

// Ends the run: "*** STACK OVERFLOW ***" on standard output, status 1.
[[noreturn]] void stack_overflow();
// Installs the handler that turns a hit on a guard page into stack_overflow.
void install_stack_overflow_handler();
