// The floor that a conversion of a file cannot go below on this machine: it maps the input,
// reads every byte of it once (a byte sum, so that no read can be left out) and writes as many
// bytes as the tool's output has, in 1 MiB write() calls, to a new file put in place by a
// rename, as the tool does.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("Usage:\n  %s in.bmp OUTPUT_BYTES out\n", argv[0]);
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat about {};
  if (in < 0 || fstat(in, &about) != 0 || about.st_size == 0) return 1;
  const auto size = static_cast<std::size_t>(about.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  if (mapped == MAP_FAILED) return 1;
  const auto* bytes = static_cast<const std::uint64_t*>(mapped);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < size / 8; ++i) sum += bytes[i];

  const std::string temporary = std::string(argv[3]) + ".floor";
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  std::vector<char> piece(std::size_t{1} << 20, static_cast<char>(sum | 1));
  for (std::size_t left = std::stoull(argv[2]); left != 0;) {
    const std::size_t count = left < piece.size() ? left : piece.size();
    if (write(out, piece.data(), count) != static_cast<ssize_t>(count)) return 1;
    left -= count;
  }
  if (close(out) != 0 || std::rename(temporary.c_str(), argv[3]) != 0) return 1;
  return 0;
}
