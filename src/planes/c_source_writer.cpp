#include "planes/c_source_writer.h"

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "planes/pixel_class.h"

namespace bmp2epd {

namespace {

// Collects the text and hands it to the stream in large pieces; remembers the first failure.
class TextBuffer {
 public:
  explicit TextBuffer(std::FILE* out) : out_(out) { text_.reserve(capacity); }

  void append(std::string_view piece) {
    if (text_.size() + piece.size() > capacity) flush();
    text_.append(piece);
  }

  template <typename... Args>
  void append_formatted(const char* format, Args... args) {
    std::array<char, 128> line{};
    const int length = std::snprintf(line.data(), line.size(), format, args...);
    append(std::string_view(line.data(), static_cast<std::size_t>(length)));
  }

  // Returns 0 or the errno of the first failed write.
  int flush() {
    if (error_ == 0 && !text_.empty() &&
        std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) {
      error_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
    return error_;
  }

 private:
  static constexpr std::size_t capacity = std::size_t{1} << 16;
  std::FILE* out_;
  std::string text_;
  int error_ = 0;
};

// ",0x00" to ",0xFF": each byte's text with the comma that goes before all but a row's first.
constexpr std::array<std::array<char, 5>, 256> make_hex_bytes() {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::array<std::array<char, 5>, 256> table{};
  for (std::size_t v = 0; v < 256; ++v) table[v] = {',', '0', 'x', digits[v >> 4], digits[v & 15]};
  return table;
}
constexpr auto hex_bytes = make_hex_bytes();

// Writes a plane as rows of bytes, top to bottom, in the layout that both arrays share.
void append_plane(TextBuffer& text, std::span<const std::uint8_t> plane, std::size_t row_bytes) {
  std::string row;
  row.reserve(row_bytes * 5 + 8);
  for (std::size_t start = 0; start < plane.size(); start += row_bytes) {
    row.clear();
    for (const std::uint8_t byte : plane.subspan(start, row_bytes)) {
      row.append(hex_bytes[byte].data(), hex_bytes[byte].size());
    }
    const bool last_row = start + row_bytes == plane.size();
    row.append(last_row ? "};\n" : ",\n   ");
    text.append(std::string_view(row).substr(1));  // a row's first byte has no comma
  }
}

// The grey and red planes of every row, top row first, packed as the arrays declare them.
struct Planes {
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> red;
};

Planes pack_planes(const Rgb24Geometry& geometry, std::span<const std::uint8_t> pixels) {
  const auto width = static_cast<std::size_t>(geometry.width);
  const auto height = static_cast<std::size_t>(geometry.height);
  Planes planes;
  planes.grey.reserve(static_cast<std::size_t>(geometry.grey_size()));
  planes.red.reserve(static_cast<std::size_t>(geometry.red_size()));
  for (std::size_t d = 0; d < height; ++d) {
    // Bottom-up files store the top row last.
    const std::size_t stored_row = geometry.top_down ? d : height - 1 - d;
    const std::uint8_t* pixel = pixels.data() + stored_row * geometry.stride;
    unsigned grey = 0;
    unsigned red = 0;
    for (std::size_t x = 0; x < width; ++x, pixel += 3) {
      const std::uint8_t classes = pixel_class(pixel[2], pixel[1], pixel[0]);  // stored B, G, R
      grey = grey << 2 | channel_tables.grey_level[classes];
      red = red << 1 | (classes & red_class);
      if (x % 4 == 3) planes.grey.push_back(static_cast<std::uint8_t>(grey & 0xFF));
      if (x % 8 == 7) planes.red.push_back(static_cast<std::uint8_t>(red & 0xFF));
    }
    // A partly filled last byte keeps its pixels in the high bits.
    if (const std::size_t filled = width % 4; filled != 0) {
      planes.grey.push_back(static_cast<std::uint8_t>((grey << (2 * (4 - filled))) & 0xFF));
    }
    if (const std::size_t filled = width % 8; filled != 0) {
      planes.red.push_back(static_cast<std::uint8_t>((red << (8 - filled)) & 0xFF));
    }
  }
  return planes;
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

}  // namespace

int write_c_source(std::FILE* out, NativeStringView input_path, const BITMAPINFOHEADER& header,
                   std::span<const std::uint8_t> pixels) {
  const auto geometry = rgb24_geometry(header);
  if (!geometry || pixels.size() < geometry->pixel_bytes) return EINVAL;
  const Planes planes = pack_planes(*geometry, pixels);

  TextBuffer text(out);
  text.append("//Source image file: \"");
  text.append(comment_safe(input_path));
  text.append("\"\n");
  text.append_formatted("#define HEIGHT_PIXELS    (%d)\n", geometry->height);
  text.append_formatted("#define WIDTH_PIXELS     (%d)\n", geometry->width);
  text.append_formatted("#define WIDTH_GREY_BYTES (%d)\n", geometry->grey_row_bytes);
  text.append_formatted("#define WIDTH_RED_BYTES  (%d)\n", geometry->red_row_bytes);
  text.append_formatted("\nconst unsigned char Grey_2BPP[%d] PROGMEM = \n  {", geometry->grey_size());
  append_plane(text, planes.grey, static_cast<std::size_t>(geometry->grey_row_bytes));
  text.append_formatted("\nconst unsigned char Red_1BPP[%d] PROGMEM =\n  {", geometry->red_size());
  append_plane(text, planes.red, static_cast<std::size_t>(geometry->red_row_bytes));
  return text.flush();
}

}  // namespace bmp2epd
