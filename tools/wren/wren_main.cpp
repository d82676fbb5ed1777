// wren ([--] program.wrn | - | -c statements) [arguments...]: translates a Wren
// program (or takes its translation from the cache) and runs it with the
// run-time linked in, as wrun would: status, streams, signals and settings
// are wrun's, in one process.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "command_line/command_line.h"
#include "wcode/wcode.h"
#include "wren/cache.h"
#include "startup/startup.h"
#include "wren/command.h"
#include "wrenc/command.h"
#include "wrenc/translator.h"
#include "wrun_version.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "wren: " << message << "\n";
  std::exit(1);
}

// Wren source is text: a NUL byte means something else.
void require_source_text(const std::string& name, const std::string& text) {
  if (text.find('\0') == std::string::npos) return;
  if (text.find(wcode::VERSION) < 128) fail(name + " is a wcode file, not Wren source; run it with wrun");
  fail(name + " is not Wren source (it holds binary data)");
}

// Without a cache the translation lives in an anonymous file that wrun
// opens through its descriptor.
std::string anonymous_file(const std::vector<uint8_t>& bytes) {
  int fd = memfd_create("wren-program", 0);
  if (fd < 0) fail(std::string("cannot keep the translation: ") + std::strerror(errno));
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) fail(std::string("cannot keep the translation: ") + std::strerror(errno));
    done += static_cast<size_t>(w);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// Runs the translation as wrun would: this process becomes the run-time.
[[noreturn]] void run(const std::string& wcx, const std::vector<std::string>& arguments) {
  for (auto& [variable, value] : wren::DEFAULT_STACK_SETTINGS) {
    const char* given = std::getenv(variable);
    if (!given || !*given) setenv(variable, value, 1);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("wren"));
  argv.push_back(const_cast<char*>(wcx.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  wrun_main(static_cast<int>(argv.size() - 1), argv.data());
  std::abort();  // wrun_main returns only for --help and --version
}

}  // namespace

int main(int argc, char** argv) {
  wren::Command command = wren::parse_command(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case wren::Command::Help: std::cout << wren::usage_text(); return 0;
    case wren::Command::Version:
      std::cout << "wren " << WRUN_VERSION << " (wcode version " << wcode::VERSION << ")\n";
      return 0;
    case wren::Command::Misuse: return command_line::misuse(std::cerr, "wren", command.problem, wren::usage_text());
    case wren::Command::Work: break;
  }
  wrenc::Source source;
  if (command.origin == wren::Command::Statements) {
    source = {wren::STATEMENTS_NAME, wren::statements_program(command.program)};
  } else {
    bool standard_input = command.program == command_line::STANDARD_STREAM;
    source.name = standard_input ? command_line::STDIN_NAME : command.program;
    std::string problem;
    if (!wrenc::read_source(command.program, std::cin, source.text, problem)) fail(problem);
  }
  require_source_text(source.name, source.text);

  const std::string cache = wren::cache_directory();
  const std::string entry = cache.empty() ? "" : wren::entry_path(cache, source.name, source.text);
  if (!entry.empty() && wren::entry_present(entry)) run(entry, command.arguments);

  wrenc::Diagnostics diagnostics(&std::cerr);
  wcode::Module module;
  if (!wrenc::translate({source}, false, diagnostics, module)) return 1;
  std::vector<uint8_t> bytes = wcode::encode(module);
  if (!entry.empty() && wren::store_entry(cache, entry, bytes)) run(entry, command.arguments);
  run(anonymous_file(bytes), command.arguments);
}
