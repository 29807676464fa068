/*
 * Writes a compiler command line, runs it through the shell helper and returns whether it
 * succeeded along with what the compiler printed. The C++ check compiles a small wrapper that
 * includes the generated file.
 */
#include "support/host_compiler.h"

#include "support/shell.h"
#include "support/test_files.h"

namespace test {

namespace {

// PROGMEM is defined as nothing, since a host compiler does not know this marker of the firmware
// headers; -c stops before linking, so no main is needed.
const char* const strict_flags = " -Wall -Wextra -Werror -pedantic -DPROGMEM= -c ";

Compiled compile(const std::string& compiler_and_flags, const std::filesystem::path& source) {
  const ScratchDir dir;
  const auto log = dir / "compiler.log";
  const bool ok = run_logged(compiler_and_flags + strict_flags + shell_quoted(source) + " -o " +
                                 shell_quoted(dir / "out.o"),
                             log);
  // The log is read into the result while dir still exists.
  return {ok, read_file(log)};
}

}  // namespace

bool host_compilers_available() {
  return !std::string(BMP2EPD_HOST_CC).empty() && !std::string(BMP2EPD_HOST_CXX).empty();
}

Compiled compile_as_c99(const std::filesystem::path& c_file) {
  // The quotes keep a compiler path with spaces as one word for the shell.
  return compile("\"" BMP2EPD_HOST_CC "\" -std=c99", c_file);
}

Compiled compile_as_cpp(const std::filesystem::path& c_file) {
  const ScratchDir dir;
  const auto wrapper = dir / "wrapper.cpp";
  std::string source = "#include \"";
  source += c_file.string();
  source +=
      "\"\nunsigned first_bytes() { return Grey_2BPP[0] + Red_1BPP[0] + WIDTH_GREY_BYTES; }\n";
  write_file(wrapper, source);
  return compile("\"" BMP2EPD_HOST_CXX "\" -std=c++17 -x c++", wrapper);
}

}  // namespace test
