// Shell commands for the tests that drive other tools: compilers, avr-nm, simavr.
#pragma once

#include <filesystem>
#include <string>

namespace test {

// A path as one word of a shell command.
std::string shell_quoted(const std::filesystem::path& path);

// Runs a shell command with its standard output and error in the log; true when it succeeded.
bool run_logged(const std::string& command, const std::filesystem::path& log);

// The Python of the machine that has Pillow, which writes the picture formats that the tests
// have no writer of; empty where there is none.
std::string python_with_pillow();

}  // namespace test
