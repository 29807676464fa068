// The generated file is C that firmware toolchains take: it compiles cleanly as C99 and as C++.
#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/host_compiler.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;

TEST(GeneratedSource, CompilesAsC99AndAsCpp) {
  if (!host_compilers_available())
    GTEST_SKIP() << "no host C and C++ compilers to compile the output with";
  // The sizes run from arrays of a single byte, through rows that end in a partly filled byte, to
  // rows of 74 grey and 37 red bytes.
  for (const auto& picture :
       {asymmetric_picture(1, 1), asymmetric_picture(9, 2), asymmetric_picture(296, 128)}) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    ScratchDir dir;
    write_file(dir / "picture.bmp", make_bmp(picture));
    // Without a written file the compilers would have nothing to judge, so a failed run stops the
    // test.
    ASSERT_EQ(run_tool({dir / "picture.bmp", dir / "picture.c"}).status, 0);
    // Both compilers take the same file, and their messages are printed if they reject it.
    const auto as_c = compile_as_c99(dir / "picture.c");
    EXPECT_TRUE(as_c.ok) << as_c.messages;
    const auto as_cpp = compile_as_cpp(dir / "picture.c");
    EXPECT_TRUE(as_cpp.ok) << as_cpp.messages;
  }
}

}  // namespace
