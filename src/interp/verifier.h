// The load-time verifier of a wcode file's code: before the first
// instruction runs, one pass over every procedure proves that no
// instruction can read or write outside what the file and its frames hold.
// It reads the stored forms (before relocation), so the disassembler can
// run it on a file as well as the loader.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "values/descriptor.h"

struct CodeToVerify {
  std::span<const uint8_t> code;        // the code part: instructions and Blocks
  std::span<const Descriptor> globals;  // stored forms
  std::span<const Descriptor> statics;
  std::span<const uint8_t> strings;  // identifier strings
  uint32_t field_count = 0;
  uint32_t record_count = 0;
};

struct VerifyResult {
  bool ok = true;
  uint32_t offset = 0;  // code offset of the fault
  std::string reason;   // "procedure main, offset 0x3c: branch target 0x41 is not an instruction"
  // Bit k % 64 of word k / 64 set: an accepted instruction starts at code offset k.
  std::vector<uint64_t> starts;
  bool starts_at(uint32_t k) const { return k / 64 < starts.size() && (starts[k / 64] >> (k % 64) & 1); }
};

// Refusals, their reasons and offsets are the exact pass's; most valid
// files are accepted by a fast pass alone.
VerifyResult verify_code(const CodeToVerify& in);

// The two passes, for the harnesses that compare them. The fast one accepts
// only what the exact one accepts, with the same instruction starts.
bool verify_code_fast(const CodeToVerify& in, VerifyResult& accepted);
VerifyResult verify_code_exact(const CodeToVerify& in);
// Whether the exact pass accepts with the starts the fast pass gave.
bool verifiers_agree(const VerifyResult& fast, const VerifyResult& exact);
