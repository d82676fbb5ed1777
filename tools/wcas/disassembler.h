// The wcode disassembler: file image to the assembler's text form, such that
// assembling the text gives back the same bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace wcas {

// A file that is not well-formed (one the loader refuses) still gets a text,
// the raw image, and error says what is wrong with it; error stays empty
// for a well-formed file.
bool disassemble(std::span<const uint8_t> image, std::string& text, std::string& error);

}  // namespace wcas
