// The verifier's fast pass against its exact pass: the fast one accepts
// only what the exact one accepts, with the same instruction starts; it
// gives up on valid code it cannot prove in one sweep, and verify_code then
// decides as the exact pass does.
#include <gtest/gtest.h>

#include "interp/verifier.h"
#include "wcas/assembler.h"
#include "wcode/wcode.h"

namespace {

struct Case {
  const char* what;
  const char* body;  // after the .file and main lines
  bool valid;        // the exact pass accepts
  bool fast;         // the fast pass accepts
};

const Case cases[] = {
    {"failure targets, a loop back to a checked instruction, code nothing reaches",
     R"(.proc main
        EXPR_BEGIN_REL L3
L1:     EXPR_BEGIN_REL L2
        PUSH_NULL
        DROP
        EXPR_END
        JUMP_REL L1
        PUSH_NULL
L2:     EXPR_END
L3:     PROC_FAIL
)",
     true, true},
    {"a co-expression body, scanning and a limitation",
     R"(.proc main
        EXPR_BEGIN_REL L3
        CO_CREATE L1
        JUMP_REL L2
L1:     PUSH_NULL
        CO_RETURN
L4:     CO_FAIL
        JUMP_REL L4
L2:     DROP
        PUSH_STR_REL "abc"
        SCAN_BEGIN
        PUSH_ONE
        SCAN_END
        DROP
        PUSH_ONE
        LIMIT
        PUSH_ONE
        LIMIT_SUSPEND
        EXPR_END
L3:     PROC_FAIL
)",
     true, true},
    {"equal stacks whose frames opened at different instructions",
     R"(.proc main
        ONCE L1
        EXPR_BEGIN_NOFAIL
        JUMP_REL L2
L1:     EXPR_BEGIN_NOFAIL
L2:     EXPR_END
        PROC_FAIL
)",
     true, false},
    {"a branch back to code not yet reached",
     R"(.proc main
        JUMP_REL L2
L1:     PROC_FAIL
L2:     JUMP_REL L1
)",
     true, false},
    {"data stepped over inside the code",
     R"(.proc main
        JUMP_REL L1
        .byte 0 0 0 0
L1:     PROC_FAIL
)",
     true, false},
    {"a forward target inside a later instruction",
     R"(.proc main
        EXPR_BEGIN_REL L1
        .half 58
        .word 2
        PUSH_INT 7
L1:     PROC_FAIL
)",
     false, false},
    {"a backward target inside an instruction checked before",
     R"(.proc main
        EXPR_BEGIN_REL L1
L0:     PUSH_INT 7
        DROP
        .half 58
        .word -18
L1:     PROC_FAIL
)",
     false, false},
    {"paths that reach an instruction with different heights",
     R"(.proc main
        EXPR_BEGIN_REL L1
        PUSH_NULL
        JUMP_REL L1
L1:     PROC_FAIL
)",
     false, false},
    {"a branch into another procedure",
     R"(.global f proc
.proc f
L9:     PROC_FAIL
.proc main
        .half 58
        .word -8
)",
     false, false},
};

CodeToVerify input_of(const char* body, std::vector<uint8_t>& image, wcode::Module& m) {
  std::vector<wcas::Diagnostic> errors;
  const std::string source = std::string(".file \"t.wrn\"\n.global main proc\n") + body;
  EXPECT_TRUE(wcas::assemble(source, image, errors)) << (errors.empty() ? "" : errors[0].message);
  std::string error;
  EXPECT_TRUE(wcode::decode(image, m, error)) << error;
  return wcode::verifier_input(m);
}

TEST(VerifierPasses, FastAcceptsOnlyWhatExactAcceptsWithItsStarts) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image;
    wcode::Module m;
    const CodeToVerify in = input_of(c.body, image, m);
    const VerifyResult exact = verify_code_exact(in);
    EXPECT_EQ(exact.ok, c.valid) << exact.reason;
    VerifyResult fast;
    const bool accepted = verify_code_fast(in, fast);
    EXPECT_EQ(accepted, c.fast);
    if (accepted) {
      EXPECT_TRUE(verifiers_agree(fast, exact));
    }
    // What the loader gets is the exact pass's decision.
    const VerifyResult r = verify_code(in);
    EXPECT_EQ(r.ok, exact.ok);
    EXPECT_EQ(r.reason, exact.reason);
    EXPECT_EQ(r.offset, exact.offset);
    if (exact.ok) {
      EXPECT_TRUE(verifiers_agree(r, exact));
    }
  }
}

// Code that nothing reaches is not an instruction start for the run-time
// checks, in either pass.
TEST(VerifierPasses, UnreachedCodeHasNoStarts) {
  std::vector<uint8_t> image;
  wcode::Module m;
  const CodeToVerify in = input_of(cases[0].body, image, m);
  VerifyResult fast;
  ASSERT_TRUE(verify_code_fast(in, fast));
  int starts = 0;
  for (uint32_t k = 0; k < in.code.size(); ++k) starts += fast.starts_at(k);
  EXPECT_EQ(starts, 8);  // of the nine instructions, the PUSH_NULL after the JUMP_REL is not reached
}

// Code of a megabyte or so: the fast pass sweeps runs of procedures on
// threads of their own. The procedures lie 44 bytes apart, so runs meet
// inside a word of the starts; a fault anywhere gives today's refusal.
std::string many_procedures(int count, int faulty) {
  std::string s;
  for (int i = 0; i < count; ++i) s += ".global p" + std::to_string(i) + " proc\n";
  for (int i = 0; i < count; ++i) {
    s += ".proc p" + std::to_string(i) + "\n        EXPR_BEGIN_REL L" + std::to_string(i) + "\n";
    for (int k = 0; k < 8; ++k) s += "        PUSH_NULL\n        DROP\n";
    if (i == faulty) s += "        .half 58\n        .word 2\n        PUSH_INT 7\n";  // into the PUSH_INT
    s += "        EXPR_END\nL" + std::to_string(i) + ":     PROC_FAIL\n";
  }
  return s + ".proc main\n        PROC_FAIL\n";
}

TEST(VerifierPasses, LargeCodeOnThreadsDecidesAsOneSweep) {
  constexpr int count = 12000;
  for (const int faulty : {-1, 0, count / 4, count / 2 + 1, count - 1}) {
    SCOPED_TRACE(faulty);
    std::vector<uint8_t> image;
    wcode::Module m;
    const std::string body = many_procedures(count, faulty);
    const CodeToVerify in = input_of(body.c_str(), image, m);
    ASSERT_GE(in.code.size(), 512u * 1024);
    const VerifyResult exact = verify_code_exact(in);
    EXPECT_EQ(exact.ok, faulty < 0) << exact.reason;
    VerifyResult fast;
    const bool accepted = verify_code_fast(in, fast);
    EXPECT_EQ(accepted, faulty < 0);
    if (accepted) {
      EXPECT_TRUE(verifiers_agree(fast, exact));
    }
    const VerifyResult r = verify_code(in);
    EXPECT_EQ(r.ok, exact.ok);
    EXPECT_EQ(r.reason, exact.reason);
    EXPECT_EQ(r.offset, exact.offset);
  }
}

}  // namespace
