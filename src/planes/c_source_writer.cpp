#include "planes/c_source_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "planes/c_source_format.h"
#include "planes/hex_text.h"
#include "planes/plane_layout.h"
#include "planes/row_packer.h"

namespace bmp2epd {

namespace {

// Collects the text and hands it to the stream in large pieces; remembers the first failure,
// after which nothing more is written.
class TextBuffer {
 public:
  // Large pieces for large pictures; a small picture's whole text takes far less.
  static constexpr std::size_t largest = std::size_t{1} << 20;
  static constexpr std::size_t smallest = std::size_t{1} << 15;  // above any one reserve()

  // Nothing when its memory cannot be had. Left uninitialised: only what is written is read.
  static std::optional<TextBuffer> make(std::FILE* out, std::size_t expected_size) {
    const std::size_t capacity = std::clamp(expected_size, smallest, largest);
    std::unique_ptr<char[]> text(new (std::nothrow) char[capacity]);
    if (!text) return std::nullopt;
    return TextBuffer(out, capacity, std::move(text));
  }

  // Room for up to size bytes (at most smallest) at the returned position; commit() says
  // where the text written there ends.
  char* reserve(std::size_t size) {
    if (used_ + size > capacity_) flush();
    return text_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.get()); }

  void append(std::string_view piece) {
    if (piece.size() > smallest) {  // only a path could be this long
      for (; !piece.empty(); piece.remove_prefix(std::min(smallest, piece.size()))) {
        append(piece.substr(0, smallest));
      }
      return;
    }
    char* out = reserve(piece.size());
    std::memcpy(out, piece.data(), piece.size());
    commit(out + piece.size());
  }

  template <typename... Args>
  void append_formatted(const char* format, Args... args) {
    std::array<char, 128> line{};
    const int length = std::snprintf(line.data(), line.size(), format, args...);
    append(std::string_view(line.data(), static_cast<std::size_t>(length)));
  }

  // Returns 0 or the errno of the first failed write.
  int flush() {
    if (error_ == 0 && used_ != 0 && std::fwrite(text_.get(), 1, used_, out_) != used_) {
      error_ = failure_errno();
    }
    used_ = 0;
    return error_;
  }

 private:
  TextBuffer(std::FILE* out, std::size_t capacity, std::unique_ptr<char[]> text)
      : out_(out), capacity_(capacity), text_(std::move(text)) {}

  std::FILE* out_;
  std::size_t capacity_;
  std::unique_ptr<char[]> text_;
  std::size_t used_ = 0;
  int error_ = 0;
};

// Writes one row of a plane, as "0xAB,0xCD" followed by the row's ending.
void append_row(TextBuffer& text, InstructionSet set, std::span<const std::uint8_t> row,
                bool last_row) {
  constexpr std::size_t bytes_a_piece = 4096;
  for (std::size_t start = 0; start < row.size(); start += bytes_a_piece) {
    auto piece = row.subspan(start, std::min(bytes_a_piece, row.size() - start));
    char* out = text.reserve(piece.size() * hex_byte_length + hex_text_slack);
    if (start == 0) {
      out = put_first_hex_byte(piece[0], out);
      piece = piece.subspan(1);
    }
    text.commit(put_hex_bytes(set, piece, out));
  }
  text.append(last_row ? "};\n" : ",\n   ");
}

// The input path for the comment line; a control character would end the comment and let the
// rest of the name become C code, so each one shows as "?".
std::string comment_safe(NativeStringView path) {
  std::string text = to_8bit(path);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

// How many rows to read at a time: about a megabyte, and at least one row.
std::size_t rows_a_band(std::size_t stride, std::size_t height) {
  constexpr std::size_t band_bytes = std::size_t{1} << 20;
  return std::clamp<std::size_t>(band_bytes / stride, 1, height);
}

}  // namespace

WriteResult write_c_source(std::FILE* out, NativeStringView input_path,
                           const Rgb24Picture& picture) {
  const Rgb24Geometry& geometry = picture.geometry;
  const PlaneLayout layout = plane_layout(geometry.width, geometry.height);
  const auto width = static_cast<std::size_t>(layout.width);
  const auto height = static_cast<std::size_t>(layout.height);
  const auto grey_row_bytes = static_cast<std::size_t>(layout.grey_row_bytes);
  const auto red_row_bytes = static_cast<std::size_t>(layout.red_row_bytes);
  const InstructionSet set = fastest_instruction_set();
  const auto output_failed = [](int error) {
    return WriteResult{WriteResult::Failure::output, error};
  };

  // Every piece of memory is had before the first byte is written. The red plane, a
  // twenty-fourth of the pixel data's size, waits for the grey rows; pack_row fills every byte.
  // About 5 characters a byte of both planes, and a row's ending for each row.
  const std::size_t text_size = 5 * (grey_row_bytes + red_row_bytes) * height + 8 * height + 512;
  auto text = TextBuffer::make(out, text_size);
  const std::size_t red_size = red_row_bytes * height;
  const LargeBuffer red_plane = allocate_large_buffer(red_size);
  const std::unique_ptr<std::uint8_t[]> grey_row(new (std::nothrow) std::uint8_t[grey_row_bytes]);
  const std::size_t band_rows = rows_a_band(geometry.stride, height);
  const LargeBuffer band = allocate_large_buffer(band_rows * geometry.stride);
  if (!text || !red_plane || !grey_row || !band) return output_failed(ENOMEM);

  text->append(c_source::comment_start);
  text->append(comment_safe(input_path));
  text->append("\"\n");
  const std::array<std::int32_t, c_source::macro_names.size()> macro_values = {
      layout.height, layout.width, layout.grey_row_bytes, layout.red_row_bytes};
  for (std::size_t m = 0; m < c_source::macro_names.size(); ++m) {
    text->append_formatted("#define %-*s (%d)\n", c_source::macro_name_column,
                           c_source::macro_names[m].data(), macro_values[m]);
  }

  // The grey array's head has a blank after its "=", the red array's none.
  text->append_formatted("\n%s %s[%d] %s = \n  {", c_source::array_type.data(),
                         c_source::grey_array.data(), layout.grey_size(), c_source::progmem.data());
  const std::span<std::uint8_t> grey_bytes(grey_row.get(), grey_row_bytes);
  // Rows go out top first: from the file's end backwards when it stores the top row last.
  for (std::size_t top = 0; top < height; top += band_rows) {
    const std::size_t rows = std::min(band_rows, height - top);
    const std::size_t first_stored = geometry.top_down ? top : height - top - rows;
    if (!picture.rows.read(first_stored, rows, band.get())) {
      return {WriteResult::Failure::input, errno};
    }
    for (std::size_t i = 0; i < rows; ++i) {
      const std::size_t in_band = geometry.top_down ? i : rows - 1 - i;
      const std::size_t d = top + i;
      pack_row(set, band.get() + in_band * geometry.stride, width,
               {grey_bytes.data(), red_plane.get() + d * red_row_bytes});
      append_row(*text, set, grey_bytes, d + 1 == height);
    }
  }

  text->append_formatted("\n%s %s[%d] %s =\n  {", c_source::array_type.data(),
                         c_source::red_array.data(), layout.red_size(), c_source::progmem.data());
  const std::span<const std::uint8_t> red_rows(red_plane.get(), red_size);
  for (std::size_t d = 0; d < height; ++d) {
    append_row(*text, set, red_rows.subspan(d * red_row_bytes, red_row_bytes), d + 1 == height);
  }
  if (const int error = text->flush(); error != 0) return output_failed(error);
  return {};
}

}  // namespace bmp2epd
