// Compiles generated C source with the host's compilers, the way firmware builds take it.
#pragma once

#include <filesystem>
#include <string>

namespace test {

// False where the build found no GCC- or Clang-style C and C++ compilers to run.
bool host_compilers_available();

struct Compiled {
  bool ok;
  std::string messages;
};

// As C99 with every warning an error, and as C++ included from a translation unit that uses
// both arrays (C++ gives file-scope constants internal linkage, so unused ones would warn).
Compiled compile_as_c99(const std::filesystem::path& c_file);
Compiled compile_as_cpp(const std::filesystem::path& c_file);

}  // namespace test
