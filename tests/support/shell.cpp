/*
 * Puts commands together as text for std::system and takes an exit status of 0 as success.
 */
#include "support/shell.h"

#include <cstdlib>

namespace test {

std::string shell_quoted(const std::filesystem::path& path) {
  std::string text = "\"";  // built in steps: GCC 12 warns falsely on "\"" + s + "\""
  text += path.string();
  text += '"';
  return text;
}

bool run_logged(const std::string& command, const std::filesystem::path& log) {
  // The 2>&1 must follow the redirection to the log, or errors would go to the old standard
  // output.
  return std::system((command + " > " + shell_quoted(log) + " 2>&1").c_str()) == 0;
}

std::string python_with_pillow() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
      return python;
    }
  }
  return "";
}

}  // namespace test
