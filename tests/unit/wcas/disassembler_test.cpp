// The disassembler: assembling its text gives back the same bytes, in the
// symbolic form for files the assembler writes and in the raw form for
// malformed ones.
#include <gtest/gtest.h>

#include "wcas/assembler.h"
#include "wcas/disassembler.h"
#include "wcode/wcode.h"
#include "wcode_fixtures.h"

namespace {

std::vector<uint8_t> assemble_ok(const char* src) {
  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  // The streamed operands are evaluated only when the check fails, so errors.at(0) is not reached
  // after a successful assembly.
  EXPECT_TRUE(wcas::assemble(src, image, errors)) << errors.at(0).line << ": " << errors.at(0).message;
  return image;
}

// Disassembles and reassembles; returns the text.
std::string round_trip(const std::vector<uint8_t>& image) {
  std::string text, error;
  EXPECT_TRUE(wcas::disassemble(image, text, error)) << error;
  std::vector<uint8_t> again;
  std::vector<wcas::Diagnostic> errors;
  EXPECT_TRUE(wcas::assemble(text, again, errors)) << text;
  // The bytes are compared rather than the texts, so the disassembler may spell a program
  // differently from its source as long as the same file results.
  EXPECT_EQ(again, image) << text;
  return text;
}

TEST(Disassembler, ProgramsComeBackByteForByte) {
  for (const char* src :
       {wcode_fixtures::squares_source, wcode_fixtures::coexpr_source, wcode_fixtures::assorted_source}) {
    std::string text = round_trip(assemble_ok(src));
    // The raw form would pass the round trip too, so the absence of .image is what shows that the
    // symbolic form was used.
    EXPECT_EQ(text.find(".image"), std::string::npos) << text;
  }
}

TEST(Disassembler, PrintsNamesLabelsAndConstants) {
  std::string text = round_trip(assemble_ok(wcode_fixtures::assorted_source));
  for (const char* want :
       {".proc main", ".listparam rest", ".static count", ".cset C1 \"\\0aeiou\\xff\"", ".real R1 2.5",
        "PUSH_CSET_REL     C1", "STATIC_VAR_N      count", "FIELD             y", "ARG_VAR           rest",
        "GLOBAL_VAR_N      \"odd name\"", ".record other y z", ".global odd builtin 99", ".global s string \"str\"",
        ".file \"b.wrn\"", ".line 65535", ".trace -1"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST(Disassembler, LineEntriesBecomeMarksWhereMarksGiveTheSameTable) {
  std::string text = round_trip(assemble_ok(wcode_fixtures::squares_source));
  // Line entries can be written as marks on instructions or as .line directives. This program must
  // use marks alone and the next one directives alone, so each check is paired with the absence of
  // the other form.
  EXPECT_NE(text.find("EXPR_BEGIN_REL    L1                    [line 10]"), std::string::npos) << text;
  EXPECT_EQ(text.find(".line"), std::string::npos) << text;
  text = round_trip(assemble_ok(wcode_fixtures::assorted_source));
  EXPECT_NE(text.find(".line 7"), std::string::npos) << text;
  EXPECT_EQ(text.find("[line"), std::string::npos) << text;
}

TEST(Disassembler, MalformedFilesComeBackRaw) {
  std::vector<uint8_t> good = assemble_ok(wcode_fixtures::squares_source);
  // Cutting three bytes off the end leaves the header describing more than the file holds.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<uint8_t> bad_offsets = good;
  // The header constants count words, so the index is multiplied by 4 to get a byte offset.
  wcode::put_word(bad_offsets, 4 * wcode::H_GLOBALS, 1);
  std::vector<uint8_t> tiny = {1, 2, 3};
  for (const auto* image : {&truncated, &bad_offsets, &tiny}) {
    std::string text = round_trip(*image);
    EXPECT_NE(text.find(".image"), std::string::npos);
  }
  // A well-formed file the text cannot express exactly (a line entry inside
  // an instruction) also comes back raw.
  wcode::Module m;
  std::string error;
  // Must succeed before an entry is moved, since the line below reads lines[0].
  ASSERT_TRUE(wcode::decode(good, m, error));
  m.lines[0].position += 1;
  EXPECT_NE(round_trip(wcode::encode(m)).find(".image"), std::string::npos);
}

}  // namespace

namespace {

// Damaged files of every sort (one byte changed anywhere) still come back
// byte for byte, symbolic or raw, without the disassembler tripping.
TEST(Disassembler, DamagedFilesComeBackByteForByte) {
  // The seed is fixed, so each run produces the same 1500 images and the reported iteration number
  // is enough to find a failing one again.
  const std::vector<uint8_t> good = assemble_ok(wcode_fixtures::assorted_source);
  uint32_t seed = 12345;
  // The comma operator first advances the seed, wrapping at 32 bits, and then returns it without
  // its low 8 bits, which vary least in a generator of this kind.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int i = 0; i < 1500; ++i) {
    std::vector<uint8_t> image = good;
    // The new value is drawn before the index, because the right side of an assignment is
    // evaluated first. Reordering the draws would change all later images.
    image[next() % image.size()] = uint8_t(next());
    // Every third image gets a second change, with 0xff forced in about one case in eight.
    if (i % 3 == 0) image[next() % image.size()] = uint8_t(next() % 8 == 0 ? 0xff : next());
    round_trip(image);
    // round_trip reports through EXPECT and returns normally, so the loop has to look for failures
    // itself; stopping at the first keeps one full listing in the output instead of many.
    if (HasFailure()) {
      ADD_FAILURE() << "iteration " << i;
      return;
    }
  }
}

}  // namespace

namespace {
TEST(Disassembler, LongOperandsOverrunTheColumns) {
  std::string text = round_trip(assemble_ok(R"(
.file "a_source_file_name_long_enough.wrn"
.global main proc
.global write builtin
.proc main
        GLOBAL_VAR_N      write
        PUSH_STR_REL      "a string literal long enough to pass every column of the listing"
        CALL              1                       [line 1]
        PROC_FAIL                                 [line 2]
)"));
  // An operand that passes the column for marks is followed by a single space and then the mark.
  // The source has this mark on CALL, while the listing shows it after the string; round_trip has
  // already confirmed that both assemble to the same bytes.
  EXPECT_NE(text.find("\"a string literal long enough to pass every column of the listing\" [line 1]"),
            std::string::npos)
      << text;
}
}  // namespace
