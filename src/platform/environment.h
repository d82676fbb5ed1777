// The process environment.
#pragma once

// Value of the entry whose characters before its first "=" equal name
// exactly (case-sensitive), or nullptr.
const char* env_lookup(const char* name);
