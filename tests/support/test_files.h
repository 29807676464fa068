// Files for the tests: a scratch folder per test, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A new empty folder, removed with everything in it when the owner goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_file(const std::filesystem::path& path, const std::string& text);
std::string read_file(const std::filesystem::path& path);

// The names in a folder, sorted: what a failed or finished run left there.
std::vector<std::string> listing(const std::filesystem::path& folder);

// A device of the folder's own that refuses every write as a full disk does (a copy of
// /dev/full's node), so that no test writes to the host's devices; nothing where none can be made
// (only root may make one, and only on Linux).
std::optional<std::filesystem::path> full_device(const ScratchDir& dir);

// The text as a text-mode stream writes it on this platform: CR LF line ends on Windows.
std::string platform_text(const std::string& text);

}  // namespace test
