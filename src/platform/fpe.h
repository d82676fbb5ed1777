// Floating-point exception checks. Real arithmetic runs with every exception
// masked; after a real operation the caller tests the sticky status flags.
// Invalid operation, division by zero, overflow, underflow (and a denormal
// operand where the hardware reports it) are fatal run-time error 204;
// an inexact result is no error. Comparisons of reals and conversions of
// reals to integers are not checked.
//
//   double sum = fpe_checked(a, b, [](double x, double y) { return x + y; });
//
// Flags are sticky, so one check after a chain of operations covers them all.
#pragma once
#include <cfenv>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

// Set by start-up, cleared again when WRENCORE is set: the arithmetic's own
// result (an infinity, a NaN) then stands. (Declared with the errors.)
extern bool fpe_handler_installed;

// Clears the flags and calls fpe_handler (fatal error 204).
[[noreturn]] void fpe_trap();

// Clears every flag, for code that lets the library raise them on purpose
// (the power function handles its own exceptions).
inline void fpe_clear() {
#if defined(__x86_64__) && defined(__SSE2__)
  // fpe_raised reads only MXCSR, so the x87 flags need no (slow) clearing;
  // FE_ALL_EXCEPT would leave out the denormal flag.
  _mm_setcsr(_mm_getcsr() & ~0x3fu);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// True when an error condition has been raised since the flags were cleared.
inline bool fpe_raised() {
#if defined(__x86_64__) && defined(__SSE2__)
  // Double arithmetic runs on SSE; its flags sit in MXCSR bits 0..5:
  // invalid, denormal, divide by zero, overflow, underflow, (precision).
  return (_mm_getcsr() & 0x1f) != 0;
#else
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW) != 0;
#endif
}

// Makes the compiler finish computing r (and everything r depends on)
// before the flags are read or cleared: it does not order arithmetic
// against the flags by itself.
inline void fpe_settle(double r) {
#if defined(__x86_64__)
  asm volatile("" : : "x"(r) : "memory");
#elif defined(__aarch64__)
  asm volatile("" : : "w"(r) : "memory");
#else
  asm volatile("" : : "m"(r) : "memory");
#endif
}

// Makes the compiler treat x as changed, so that what it computes from x
// is computed again.
inline void fpe_launder(double& x) {
#if defined(__x86_64__)
  asm volatile("" : "+x"(x));
#elif defined(__aarch64__)
  asm volatile("" : "+w"(x));
#else
  asm volatile("" : "+m"(x));
#endif
}

// compute(x, y) after checking the flags. A flag may be older than the
// computation (comparisons and conversions leave theirs, a denormal
// operand's above all), so a raised one is confirmed by computing again
// from clear flags: only the computation's own flags are error 204.
template <class Compute>
inline double fpe_checked(double x, double y, Compute compute) {
  double r = compute(x, y);
  fpe_settle(r);
  if (fpe_handler_installed && fpe_raised()) [[unlikely]] {
    fpe_clear();
    fpe_launder(x);
    fpe_launder(y);
    r = compute(x, y);
    fpe_settle(r);
    if (fpe_raised()) fpe_trap();
  }
  return r;
}

// Returns r after clearing the flags its computation raised.
inline double fpe_cleared(double r) {
  fpe_settle(r);
  fpe_clear();
  return r;
}
