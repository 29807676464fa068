#include "support/host_compiler.h"

#include <cstdlib>

#include "support/test_files.h"

namespace test {

namespace {

const char* const strict_flags = " -Wall -Wextra -Werror -pedantic -DPROGMEM= -c ";

std::string quoted(const std::filesystem::path& path) {
  std::string text = "\"";  // built in steps: GCC 12 warns falsely on "\"" + s + "\""
  text += path.string();
  text += '"';
  return text;
}

Compiled compile(const std::string& compiler_and_flags, const std::filesystem::path& source) {
  const ScratchDir dir;
  const auto log = dir / "compiler.log";
  const std::string command = compiler_and_flags + strict_flags + quoted(source) + " -o " +
                              quoted(dir / "out.o") + " > " + quoted(log) + " 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  return {ok, read_file(log)};
}

}  // namespace

bool host_compilers_available() {
  return !std::string(BMP2EPD_HOST_CC).empty() && !std::string(BMP2EPD_HOST_CXX).empty();
}

Compiled compile_as_c99(const std::filesystem::path& c_file) {
  return compile("\"" BMP2EPD_HOST_CC "\" -std=c99", c_file);
}

Compiled compile_as_cpp(const std::filesystem::path& c_file) {
  const ScratchDir dir;
  const auto wrapper = dir / "wrapper.cpp";
  write_file(
      wrapper,
      "#include " + quoted(c_file) +
          "\nunsigned first_bytes() { return Grey_2BPP[0] + Red_1BPP[0] + WIDTH_GREY_BYTES; }\n");
  return compile("\"" BMP2EPD_HOST_CXX "\" -std=c++17 -x c++", wrapper);
}

}  // namespace test
