// Compares the verifier's fast pass with its exact pass on wcode files: the
// fast pass must accept only files the exact pass accepts, with the same
// instruction starts. Prints the counts and every file where they differ;
// the status is 1 when any does.
//   bench_verifier_compare FILE.wcx...   (or file names on standard input)
#include <cstdio>
#include <iostream>
#include <string>

#include "code_file.h"

int main(int argc, char** argv) {
  long files = 0, unreadable = 0, accepted = 0, fast = 0, differ = 0;
  auto compare = [&](const char* name) {
    ++files;
    CodeFile f;
    if (!read_code_file(name, f)) {
      ++unreadable;
      return;
    }
    const VerifyResult exact = verify_code_exact(f.in);
    accepted += exact.ok;
    VerifyResult r;
    if (!verify_code_fast(f.in, r)) return;
    ++fast;
    if (!verifiers_agree(r, exact)) {
      ++differ;
      std::printf("DIFFER %s: exact %s\n", name, exact.ok ? "accepts other starts" : exact.reason.c_str());
    }
  };
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) compare(argv[i]);
  } else {
    for (std::string line; std::getline(std::cin, line);) compare(line.c_str());
  }
  std::printf(
      "%ld files (%ld with a damaged header), %ld accepted by the exact pass, %ld by the fast pass, %ld differ\n",
      files, unreadable, accepted, fast, differ);
  return differ ? 1 : 0;
}
