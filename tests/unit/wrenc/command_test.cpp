// The wrenc command line: options, and that an error leaves no output file
// and exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "wrenc/command.h"
#include "wrun_version.h"

namespace {

using wrenc::Command;
using wrenc::parse_command;

TEST(WrencCommand, Options) {
  Command c = parse_command({"-o", "out.wcx", "-t", "a.wrn", "b.wrn"});
  EXPECT_EQ(c.action, Command::Work);
  EXPECT_EQ(c.output, "out.wcx");
  EXPECT_TRUE(c.trace);
  EXPECT_EQ(c.sources, (std::vector<std::string>{"a.wrn", "b.wrn"}));

  // Without -o the output name comes from the first source, with .wrn replaced: prog.wrn gives
  // prog.wcx.
  c = parse_command({"prog.wrn"});
  EXPECT_EQ(c.output, "prog.wcx");
  EXPECT_FALSE(c.trace);
  // --help decides the action even when it follows a source name.
  EXPECT_EQ(parse_command({"x.wrn", "--help"}).action, Command::Help);
  EXPECT_EQ(parse_command({"--version"}).action, Command::Version);
  EXPECT_EQ(parse_command({}).action, Command::Misuse);
  EXPECT_EQ(parse_command({"-o"}).action, Command::Misuse);
  EXPECT_EQ(parse_command({"-x", "a.wrn"}).problem, "unknown option -x");
  // After "--" every argument is a source, even "-t" and "-o". The first, "-t", has no .wrn to
  // replace, so .wcx is appended.
  c = parse_command({"-t", "--", "-t", "-o"});
  EXPECT_EQ(c.sources, (std::vector<std::string>{"-t", "-o"}));
  EXPECT_EQ(c.output, "-t.wcx");
}

// The process id in the directory name keeps test processes running at the same time apart. Tests
// within one process reuse the name, which works because TearDown removes the directory after
// each.
class WrencCommandFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("wrenc_command_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to wrenc.
    std::ofstream(path) << text;
    return path;
  }
  // Clears both output streams first, so expectations see only the latest call. in_ is left alone:
  // a test that feeds standard input must prepare it before calling.
  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return wrenc::run_command(parse_command(args), in_, out_, err_);
  }
  std::filesystem::path dir_;
  std::istringstream in_;
  std::ostringstream out_, err_;
};

TEST_F(WrencCommandFiles, WritesTheFileOrNothing) {
  std::string good = write("good.wrn", "procedure main()\n  write(1)\nend\n");
  EXPECT_EQ(run({good}), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "good.wcx"));
  EXPECT_EQ(err_.str(), "");

  std::string bad = write("bad.wrn", "procedure main()\n  x := (\nend\n");
  EXPECT_EQ(run({bad}), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.wcx"));
  EXPECT_EQ(err_.str(), bad + ":3:1: error: expression expected\nend\n^\n");

  // A warning alone still writes the file.
  std::string warn = write("warn.wrn", "procedure main()\n  x := 1\nend\n");
  EXPECT_EQ(run({"-o", (dir_ / "w.wcx").string(), warn}), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "w.wcx"));
  EXPECT_EQ(err_.str(), warn + ":2:3: warning: x undeclared; taken as local\n  x := 1\n  ^\n");

  EXPECT_EQ(run({(dir_ / "missing.wrn").string()}), 1);
  EXPECT_NE(err_.str().find("cannot read"), std::string::npos);
  EXPECT_EQ(run({dir_.string()}), 1);
  EXPECT_EQ(err_.str(), "wrenc: cannot read " + dir_.string() + ": it is a directory\n");
  // A source is never overwritten by the output.
  std::string odd = write("odd.wcx", "procedure main() end\n");
  // A source already ending in .wcx gets its own name as the default output, which must be
  // refused.
  EXPECT_EQ(run({odd}), 1);
  EXPECT_EQ(err_.str(), "wrenc: the output file " + odd + " is also a source file\n");
  // The two paths differ as strings but name one file, so comparing spellings would not be enough.
  EXPECT_EQ(run({"-o", (dir_ / "." / "good.wrn").string(), good}), 1);
  EXPECT_EQ(run({"-o", (dir_ / "no/such/dir.wcx").string(), good}), 1);
  EXPECT_NE(err_.str().find("cannot write"), std::string::npos);
}

TEST_F(WrencCommandFiles, StandardInputAndOutput) {
  std::string good = write("good.wrn", "procedure main()\n  write(1)\nend\n");
  ASSERT_EQ(run({"-o", (dir_ / "file.wcx").string(), good}), 0);
  std::ifstream file(dir_ / "file.wcx", std::ios::binary);
  std::string from_file{std::istreambuf_iterator<char>(file), {}};

  // The same program from standard input to standard output; only the
  // name in the file table differs.
  in_.str("procedure main()\n  write(1)\nend\n");
  ASSERT_EQ(run({"-", "-o", "-"}), 0);
  EXPECT_EQ(err_.str(), "");
  // The name is stored once, so the sizes differ by the name lengths alone: with a 40-character
  // path, the standard input version is 40 - 7 = 33 bytes shorter.
  EXPECT_EQ(out_.str().size(), from_file.size() + std::string("<stdin>").size() - good.size());
  EXPECT_NE(out_.str().find("<stdin>"), std::string::npos);

  // Reading to the end sets eofbit, and str() replaces the text but not the state flags. Without
  // clear() the second program could not be read.
  in_.clear();
  in_.str("procedure main()\n  x := )\nend\n");
  EXPECT_EQ(run({"-", "-o", "-"}), 1);
  // Even on standard output, nothing may appear before translation has succeeded.
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(err_.str().starts_with("<stdin>:2:8: error: expression expected\n")) << err_.str();

  EXPECT_EQ(parse_command({"-"}).problem, "-o is needed when the first source is standard input");
  // Standard input can be consumed only once, so naming it twice is misuse.
  EXPECT_EQ(parse_command({"-", "-o", "x", "-"}).action, Command::Misuse);
}

TEST_F(WrencCommandFiles, AnEndlessSourceIsRefused) {
  // This device never ends, so the limit has to apply while reading; otherwise the call would not
  // return.
  EXPECT_EQ(run({"/dev/zero"}), 1);
  EXPECT_EQ(err_.str(), "wrenc: /dev/zero is larger than 64 MiB, the most a source may be\n");
  EXPECT_FALSE(std::filesystem::exists("/dev/zero.wcx"));
}

TEST_F(WrencCommandFiles, HelpAndVersion) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: wrenc [-o output] [-t] [--] source-file ..."), std::string::npos);
  EXPECT_NE(out_.str().find("Documentation: man wrenc; the guides in share/doc/wrun of the installation."),
            std::string::npos);
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_.str(), std::string("wrenc ") + WRUN_VERSION + " (wcode version W7.0.000)\n");
  // Usage that was asked for goes to standard output with status 0; after misuse it goes to the
  // error stream with status 1.
  EXPECT_EQ(run({}), 1);
  EXPECT_NE(err_.str().find("usage:"), std::string::npos);
}

}  // namespace
