// The deflated image data of the preview's PNG: zlib's stream at its fastest level, matching runs
// of one byte only (Z_RLE), with a 32 KiB window. zlib writes it in the programs; the page in the
// browser has pako, a port of zlib that writes the same bytes, so that both give the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/platform.h"

namespace bmp2epd {

class DeflatedStream {
 public:
  // Where each piece of deflated data goes as it fills: at most piece_bytes a piece.
  using Put = std::function<Status<SystemError>(std::span<const std::uint8_t>)>;

  // Throws std::bad_alloc where there is no memory for the stream.
  DeflatedStream(std::size_t piece_bytes, Put put);
  ~DeflatedStream();
  DeflatedStream(const DeflatedStream&) = delete;
  DeflatedStream& operator=(const DeflatedStream&) = delete;

  Status<SystemError> add(std::span<const std::uint8_t> bytes);
  // The end of the stream, and the last piece.
  Status<SystemError> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 of a PNG chunk's type and data.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

}  // namespace bmp2epd
