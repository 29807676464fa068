/*
 * Creates scratch folders and reads, writes and lists files for the tests. Reads and writes use
 * binary mode, so bytes pass unchanged on every platform; platform_text is what adds Windows line
 * ends to an expected text.
 */
#include "support/test_files.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#ifdef __linux__
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace test {

ScratchDir::ScratchDir() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false for a folder that already exists, so a number in use leads to
  // another draw; other failures throw.
  do {
    path_ = base / ("bmp2epd-test-" + std::to_string(seed()));
  } while (!std::filesystem::create_directory(path_));
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::optional<std::filesystem::path> full_device(const ScratchDir& dir) {
#ifdef __linux__
  const auto path = dir / "full";
  // Even root can be refused a device node, in a container for instance; the result is then empty
  // as well.
  if (geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return path;
#else
  (void)dir;
#endif
  return std::nullopt;
}

std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An empty file, or one that can't be opened, gives an empty string.
  text << in.rdbuf();
  return text.str();
}

std::string platform_text(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

}  // namespace test
