/*
 * Refuses each image with the message "not yet", leaving text unchanged.
 */
#include "wcode/disassembler.h"
namespace wcode {
bool disassemble(std::span<const uint8_t>, std::string&, std::string& error) { error = "not yet"; return false; }
}
