// The fast pass of the code verifier (internal to src/interp/verifier.cpp):
// it walks each procedure once in address order and either proves its
// instructions valid or gives up, leaving the decision to the exact
// verifier. It never accepts what the exact verifier refuses.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "interp/verifier_rules.h"

namespace verifier_rules {

struct FastProcedure {
  uint32_t entry;
  uint32_t end;  // the first Block after the entry (or the end of the code): the code stops before it
  uint64_t params, locals;
};

struct FastWalk {
  // Each procedure's instructions lie in [from, to): the caller proves that
  // these ranges hold no Block and do not overlap.
  struct Region {
    uint32_t from, to;
  };
  std::vector<Region> regions;
  // Reached instructions whose other operands (constants, keywords) the
  // caller checks.
  struct OperandCheck {
    uint32_t at;
    int op;
  };
  std::vector<OperandCheck> operand_checks;
};

// Whether every procedure is certainly valid as far as the pass can tell;
// then `starts` holds each reached instruction's start and `out` what the
// caller must still prove. limits holds the bounds of globals, statics,
// fields and counts.
bool fast_walk(std::span<const uint8_t> code, std::span<const FastProcedure> procedures,
               const uint64_t (&limits)[BOUND_KINDS], Bits& starts, FastWalk& out);

}  // namespace verifier_rules
