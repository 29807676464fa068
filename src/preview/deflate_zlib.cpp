/*
 * Compresses bytes with zlib and hands the result to a callback in pieces of a fixed size. add()
 * and finish() both run State::pass(), and output that does not yet fill a piece waits there
 * between calls. finish() comes last, because it ends the stream and sends the remaining bytes.
 */
#include <zlib.h>

#include <new>
#include <vector>

#include "preview/deflate.h"

namespace bmp2epd {

namespace {

constexpr int deflate_level = Z_BEST_SPEED;
constexpr int deflate_strategy = Z_RLE;
// A positive value makes zlib add its own header and Adler-32, which a PNG's IDAT data needs.
constexpr int window_bits = 15;  // zlib's default
constexpr int memory_level = 8;  // zlib's default

}  // namespace

struct DeflatedStream::State {
  // zlib's internal state points back to this struct, so it must keep its address after
  // deflateInit2.
  z_stream stream{};
  std::vector<std::uint8_t> piece;
  Put put;

  Status<SystemError> pass(std::span<const std::uint8_t> bytes, int flush) {
    // zlib reads the input through a pointer that is not const, and never writes it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    while (true) {
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) throw std::bad_alloc();
      const bool full = stream.avail_out == 0;
      if (full || result == Z_STREAM_END) {
        const auto made = piece.size() - stream.avail_out;
        if (auto written = put(std::span(piece).first(made)); !written) return written;
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
      }
      if (result == Z_STREAM_END) return {};
      // Room left in the piece means that zlib has no more output for now. After a full piece it
      // may still hold some, so deflate runs again even with no input left. Z_FINISH goes on until
      // Z_STREAM_END.
      if (!full && stream.avail_in == 0 && flush == Z_NO_FLUSH) return {};
    }
  }
};

DeflatedStream::DeflatedStream(std::size_t piece_bytes, Put put)
    : state_(std::make_unique<State>()) {
  state_->piece.resize(piece_bytes);
  state_->put = std::move(put);
  if (deflateInit2(&state_->stream, deflate_level, Z_DEFLATED, window_bits, memory_level,
                   deflate_strategy) != Z_OK) {
    throw std::bad_alloc();
  }
  state_->stream.next_out = state_->piece.data();
  state_->stream.avail_out = static_cast<uInt>(state_->piece.size());
}

DeflatedStream::~DeflatedStream() { deflateEnd(&state_->stream); }

Status<SystemError> DeflatedStream::add(std::span<const std::uint8_t> bytes) {
  return state_->pass(bytes, Z_NO_FLUSH);
}

Status<SystemError> DeflatedStream::finish() { return state_->pass({}, Z_FINISH); }

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace bmp2epd
