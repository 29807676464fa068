// The preview's deflate in the browser: pako, the port of zlib that the page carries, which
// writes the bytes that zlib writes. The rows are gathered and deflated at the end; what
// pako gives goes out in pieces, as zlib's does in the programs.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "preview/deflate.h"

// Deflates size bytes at input with pako at zlib's fastest level with runs of one byte only
// (Z_RLE, 3), a 32 KiB window and zlib's default memory; the result, in memory of malloc's, is
// put at *out. Returns its size, or -1 where there is no memory for it.
// clang-format off
EM_JS(int, bmp2epd_pako_deflate, (const unsigned char* input, int size, unsigned char** out), {
  const deflated = pako.deflate(HEAPU8.subarray(input, input + size),
                                {level : 1, strategy : 3, windowBits : 15, memLevel : 8});
  const at = _malloc(deflated.length);
  if (at === 0) return -1;
  HEAPU8.set(deflated, at);
  HEAPU32[out >> 2] = at;
  return deflated.length;
});
// clang-format on

namespace bmp2epd {

struct DeflatedStream::State {
  std::size_t piece_bytes = 0;
  Put put;
  std::vector<std::uint8_t> input;
};

DeflatedStream::DeflatedStream(std::size_t piece_bytes, Put put)
    : state_(std::make_unique<State>()) {
  state_->piece_bytes = piece_bytes;
  state_->put = std::move(put);
}

DeflatedStream::~DeflatedStream() = default;

Status<SystemError> DeflatedStream::add(std::span<const std::uint8_t> bytes) {
  state_->input.insert(state_->input.end(), bytes.begin(), bytes.end());
  return {};
}

Status<SystemError> DeflatedStream::finish() {
  unsigned char* deflated = nullptr;
  const int size =
      bmp2epd_pako_deflate(state_->input.data(), static_cast<int>(state_->input.size()), &deflated);
  if (size < 0) throw std::bad_alloc();
  const std::span<const std::uint8_t> all(deflated, static_cast<std::size_t>(size));
  Status<SystemError> written;
  for (std::size_t at = 0; at < all.size() && written; at += state_->piece_bytes) {
    written = state_->put(all.subspan(at, std::min(state_->piece_bytes, all.size() - at)));
  }
  std::free(deflated);
  return written;
}

}  // namespace bmp2epd
