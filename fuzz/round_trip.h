// What the tools' files satisfy: the disassembler's text assembles back to
// the same bytes, and a translated file also decodes and has a text form
// (not the raw-image fallback) that the verifier accepts. Aborts, a finding, if not.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wcas/assembler.h"
#include "wcas/disassembler.h"
#include "wcode/wcode.h"

enum class Expect { AnyFile, WellFormed };

[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

inline void check_round_trip(const std::vector<uint8_t>& image, Expect expect) {
  std::string error;
  if (expect == Expect::WellFormed) {
    wcode::Module m;
    if (!wcode::decode(image, m, error)) finding("written file does not decode: " + error);
  }
  std::string text;
  if (!wcas::disassemble(image, text, error)) finding("file does not disassemble: " + error);
  // The translator writes only files the run-time's verifier accepts.
  if (expect == Expect::WellFormed && !error.empty()) finding("written file is refused: " + error);
  if (expect == Expect::WellFormed && text.find("\n.image") != std::string::npos)
    finding("written file has no text form:\n" + text.substr(0, text.find("\n.image")));
  std::vector<uint8_t> again;
  std::vector<wcas::Diagnostic> errors;
  if (!wcas::assemble(text, again, errors))
    finding("disassembly does not assemble: " + wcas::format_diagnostic("disassembly", errors.at(0)));
  if (again != image) finding("disassembly assembles to other bytes");
}
