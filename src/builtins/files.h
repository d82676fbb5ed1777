// Pieces of the file built-ins that are worth testing on their own.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// Status bits (FS_*) and the stream mode string ("rt", "r+b", ...) of the
// mode letters of open; false when a letter is not a mode letter.
bool open_mode(const uint8_t* letters, uint32_t n, word_t* status, char mode_text[4]);
