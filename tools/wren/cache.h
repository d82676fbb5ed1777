// The translation cache: wcode files named by a digest of all that their
// translation depends on, in a directory that only the user can write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace wren {

constexpr const char* CACHE_DIR_VARIABLE = "WREN_CACHE_DIR";
constexpr const char* NO_CACHE_VARIABLE = "WREN_NO_CACHE";

// The cache directory, created private if it does not exist; empty when
// caching is turned off or no private directory can be had (then nothing
// is kept, and the program still runs).
std::string cache_directory();

// The entry for a source: its path depends on the translator (version and
// build), the name recorded for the source and its text.
std::string entry_path(const std::string& directory, const std::string& source_name, const std::string& text);

// True if the entry exists; an entry in use is kept from expiring.
bool entry_present(const std::string& path);

// Writes the entry whole or not at all, so that a run racing with this one
// sees either no entry or a complete one. Drops entries unused for long.
bool store_entry(const std::string& directory, const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace wren
