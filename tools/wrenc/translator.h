// The whole translation: source texts to a wcode module.
#pragma once
#include <string>
#include <vector>

#include "wcode/wcode.h"
#include "wrenc/diagnostics.h"

namespace wrenc {

struct Source {
  std::string name;  // as given on the command line; recorded in the file table
  std::string text;
};

// Translates the sources as one program. Returns false if any error was
// reported (out is then unspecified).
bool translate(const std::vector<Source>& sources, bool trace, Diagnostics& diag, wcode::Module& out);

}  // namespace wrenc
