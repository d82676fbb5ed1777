// SHA-256, for the keys of the translation cache.
#pragma once
#include <string>
#include <string_view>

namespace wren {

// The digest of text as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

}  // namespace wren
