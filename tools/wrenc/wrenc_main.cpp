// wrenc [-o output] [-t] source-file ...: translates Wren source files into
// one wcode file for wrun.
#include <iostream>

#include "wrenc/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return wrenc::run_command(wrenc::parse_command(args), std::cout, std::cerr);
}
