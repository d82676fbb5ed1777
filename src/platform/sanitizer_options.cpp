// In the sanitizer build: the run-time system keeps its memory until exit
// on purpose, so leak reports would only be noise.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
