#pragma once

// Number of built-in functions of this build: 76 with the extensions, 66 without.
extern const int builtin_count;
extern const bool extension_build;
