// The wcode disassembler: file image to the assembler's text form, such that
// assembling the text gives back the same bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace wcode {

bool disassemble(std::span<const uint8_t> image, std::string& text, std::string& error);

}  // namespace wcode
