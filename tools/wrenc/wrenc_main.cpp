// wrenc [-o output] [-t] source-file ...: translates Wren source files into
// one wcode file for wrun.
#include <iostream>

#include "wrenc/command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return wrenc::run_command(wrenc::parse_command(args), std::cin, std::cout, std::cerr);
}
