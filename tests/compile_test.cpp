// The generated file is C that firmware toolchains take: it compiles cleanly as C99 and as C++.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/bmp_builder.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

struct Compiled {
  bool ok;
  std::string messages;
};

Compiled compile(const std::string& compiler_and_flags, const fs::path& source, const ScratchDir& dir) {
  const auto log = dir / "compiler.log";
  const std::string command = compiler_and_flags + " -Wall -Wextra -Werror -pedantic -DPROGMEM= -c \"" +
                              source.string() + "\" -o \"" + (dir / "out.o").string() + "\" > \"" +
                              log.string() + "\" 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  return {ok, read_file(log)};
}

struct Compiler {
  const char* name;
  std::string command;
};

// The C++ translation unit includes the file the way a firmware sketch does, and uses both
// arrays, as C++ gives file-scope constants internal linkage.
const char* cpp_wrapper =
    "#include \"picture.c\"\n"
    "unsigned first_bytes() { return Grey_2BPP[0] + Red_1BPP[0] + WIDTH_GREY_BYTES; }\n";

TEST(GeneratedSource, CompilesAsC99AndAsCpp) {
  const std::string cc = BMP2EPD_HOST_CC;
  const std::string cxx = BMP2EPD_HOST_CXX;
  if (cc.empty() || cxx.empty()) GTEST_SKIP() << "no host C and C++ compilers to compile the output with";
  const Compiler compilers[] = {{"C99", "\"" + cc + "\" -std=c99"},
                                {"C++", "\"" + cxx + "\" -std=c++17 -x c++"}};

  const Picture pictures[] = {asymmetric_picture(1, 1), asymmetric_picture(9, 2),
                              asymmetric_picture(296, 128)};
  for (const auto& picture : pictures) {
    ScratchDir dir;
    write_file(dir / "picture.bmp", make_bmp(picture));
    ASSERT_EQ(run_tool({dir / "picture.bmp", dir / "picture.c"}).status, 0);
    write_file(dir / "wrapper.cpp", std::string(cpp_wrapper));
    for (const auto& compiler : compilers) {
      SCOPED_TRACE(std::string(compiler.name) + ", " + std::to_string(picture.width) + " x " +
                   std::to_string(picture.height));
      const auto source = std::string(compiler.name) == "C99" ? dir / "picture.c" : dir / "wrapper.cpp";
      const auto result = compile(compiler.command, source, dir);
      EXPECT_TRUE(result.ok) << result.messages;
    }
  }
}

}  // namespace
