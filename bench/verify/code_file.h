// A wcode file read for the verifier alone, as the loader lays it out:
// the sections after the header copied to an aligned buffer, so that
// Descriptors are read in place.
#pragma once
#include <cstdio>
#include <cstring>
#include <vector>

#include "interp/verifier.h"
#include "startup/wcode_header.h"

inline std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(name, "rb")) {
    uint8_t buf[32768];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

struct CodeFile {
  std::vector<uint64_t> aligned;
  CodeToVerify in;
  uint32_t code_bytes = 0;
};

// False when the header's sections do not lie inside the file (the loader
// refuses such a file before its code is verified).
inline bool read_code_file(const char* name, CodeFile& f) {
  const std::vector<uint8_t> file = read_file(name);
  if (file.size() < size_t(HEADER_BYTES)) return false;
  uint32_t h[WCODE_HEADER_WORDS];
  std::memcpy(h, file.data(), sizeof h);
  const size_t body = file.size() - HEADER_BYTES;
  f.aligned.assign(body / 8 + 1, 0);
  std::memcpy(f.aligned.data(), file.data() + HEADER_BYTES, body);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(f.aligned.data());
  const uint32_t order[] = {h[WH_RECORDS], h[WH_FIELD_NAMES], h[WH_GLOBALS], h[WH_GLOBAL_NAMES],
                            h[WH_STATICS], h[WH_FILE_NAMES],  h[WH_STRINGS], h[WH_CODE_SIZE]};
  for (size_t i = 0; i < std::size(order); ++i)
    if (order[i] > body || (i > 0 && order[i] < order[i - 1])) return false;
  if (h[WH_RECORDS] + 4 > body || h[WH_GLOBALS] % 4 || h[WH_STATICS] % 4) return false;
  auto descs = [&](uint32_t from, uint32_t to) {
    return std::span<const Descriptor>(reinterpret_cast<const Descriptor*>(base + from), (to - from) / 8);
  };
  f.in.code = {base, h[WH_RECORDS]};
  f.in.globals = descs(h[WH_GLOBALS], h[WH_GLOBAL_NAMES]);
  f.in.statics = descs(h[WH_STATICS], h[WH_FILE_NAMES]);
  f.in.strings = {base + h[WH_STRINGS], h[WH_CODE_SIZE] - h[WH_STRINGS]};
  f.in.field_count = (h[WH_GLOBALS] - h[WH_FIELD_NAMES]) / 8;
  std::memcpy(&f.in.record_count, base + h[WH_RECORDS], 4);
  f.code_bytes = h[WH_RECORDS];
  return true;
}
