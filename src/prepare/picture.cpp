#include "prepare/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bmp2epd {

namespace {

constexpr int rgba_channels = 4;
// Pixels asked for as the file holds them: this version of stb_image turns a 16-bit PNM into
// another number of channels as if it were 8-bit, past the end of its buffer.
constexpr int file_channels = 0;
// Bytes after the file's end that a decoder that reads past it would meet.
constexpr std::size_t end_probe_bytes = 64;

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

PictureFault fault(PictureFault::Reason reason, std::string detail = {}) {
  PictureFault f;
  f.reason = reason;
  f.detail = std::move(detail);
  return f;
}

// A whole file's bytes, for the walk below.
struct WholeFile {
  std::span<const std::uint8_t> bytes;
  bool have(std::size_t n) const { return n <= bytes.size(); }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
};

// A JPEG frame's size in pixels, from its frame header.
struct JpegFrame {
  int width = 0;
  int height = 0;
};

// What a JPEG file holds that the decoder must not be given, in a few words: a Huffman table of
// more than the 256 codes that it has room for (this version of stb_image builds one past the
// end of its array, in its header probe too), or more scans than most_jpeg_scans (each makes it
// go over every block of the picture again). Walks the markers as the decoder does; a file that
// is no JPEG passes. Where frame is given, the walk ends at the first frame header, whose size
// it gives. bytes.have(n) says whether its first n bytes are there, reading them where it reads.
template <typename Bytes>
std::optional<std::string> jpeg_fault(Bytes& bytes, JpegFrame* frame = nullptr) {
  constexpr std::uint8_t marker = 0xFF;
  constexpr std::uint8_t start_of_image = 0xD8;
  constexpr std::uint8_t huffman_table = 0xC4;
  constexpr std::uint8_t start_of_scan = 0xDA;
  constexpr std::uint8_t end_of_image = 0xD9;
  constexpr std::size_t most_codes = 256;
  constexpr std::size_t counts = 16;
  const auto byte_at = [&](std::size_t i) { return bytes.have(i + 1) ? bytes[i] : 0U; };
  // Every frame header but those of arithmetic coding's tables and the reserved one.
  const auto is_frame = [](unsigned kind) {
    return kind >= 0xC0 && kind <= 0xCF && kind != huffman_table && kind != 0xC8 && kind != 0xCC;
  };
  // The decoder takes any number of fill bytes before the first marker too.
  std::size_t at = 0;
  while (bytes.have(at + 1) && bytes[at] == marker) ++at;
  if (at == 0 || !bytes.have(at + 1) || bytes[at] != start_of_image) return std::nullopt;
  ++at;
  int scans = 0;
  bool ended = false;
  while (bytes.have(at + 2)) {
    if (bytes[at] != marker) {  // the decoder steps over bytes between segments, one at a time
      ++at;
      continue;
    }
    const std::uint8_t kind = bytes[at + 1];
    if (kind == marker) {  // fill bytes
      ++at;
      continue;
    }
    if (kind == end_of_image) {
      ended = true;
      break;
    }
    if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (!bytes.have(at + 4)) break;
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (frame != nullptr && is_frame(kind)) {
      frame->height = static_cast<int>(byte_at(at + 5) << 8 | byte_at(at + 6));
      frame->width = static_cast<int>(byte_at(at + 7) << 8 | byte_at(at + 8));
      return std::nullopt;
    }
    if (kind == huffman_table) {
      // As the decoder reads them: tables while the segment's length lasts, each of a class
      // byte, 16 counts and its codes, whatever the file holds past its end.
      auto left = static_cast<std::int64_t>(length) - 2;
      for (std::size_t table = at + 4; left > 0;) {
        std::size_t codes = 0;
        for (std::size_t i = 0; i < counts; ++i) codes += byte_at(table + 1 + i);
        if (codes > most_codes) return "a Huffman table holds more than 256 codes";
        table += 1 + counts + codes;
        left -= static_cast<std::int64_t>(1 + counts + codes);
      }
    }
    at += 2 + length;
    if (kind == start_of_scan) {
      if (frame != nullptr) return std::nullopt;  // no frame header before the first scan
      if (++scans > most_jpeg_scans) {
        return "it has more than " + std::to_string(most_jpeg_scans) +
               " scans, more than an encoder writes";
      }
      // The scan's data, up to the next marker that is not a stuffed byte or a restart.
      while (bytes.have(at + 2) && !(bytes[at] == marker && bytes[at + 1] != 0 &&
                                     !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7))) {
        ++at;
      }
    }
  }
  // A file that ends before its end marker ends in its last scan: the decoder would read its
  // missing blocks as zeros.
  if (frame == nullptr && scans > 0 && !ended) return "the file ends before its picture does";
  return std::nullopt;
}

// A JPEG's segments before its first scan: for each, its marker's kind and its data, cut to the
// bytes that the file holds. Stops at the first thing that is not a segment.
template <typename Visit>
void for_each_jpeg_header_segment(std::span<const std::uint8_t> bytes, Visit&& visit) {
  constexpr std::uint8_t marker = 0xFF;
  constexpr std::uint8_t start_of_image = 0xD8;
  constexpr std::uint8_t start_of_scan = 0xDA;
  if (bytes.size() < 2 || bytes[0] != marker || bytes[1] != start_of_image) return;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == marker && bytes[at + 1] != start_of_scan) {
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2) return;
    const std::size_t end = std::min(bytes.size(), at + 2 + length);
    visit(bytes[at + 1], bytes.subspan(at + 4, end - (at + 4)));
    at = end;
  }
}

// The value of tag 0x0112 in the first image's directory of an EXIF block, 0 where it has none.
unsigned orientation_tag(std::span<const std::uint8_t> exif) {
  constexpr std::string_view exif_mark{"Exif\0\0", 6};
  constexpr std::uint16_t orientation = 0x0112;
  constexpr std::uint16_t short_type = 3;
  constexpr std::size_t entry_bytes = 12;
  if (exif.size() < exif_mark.size() ||
      !std::equal(exif_mark.begin(), exif_mark.end(), exif.begin())) {
    return 0;
  }
  const auto tiff = exif.subspan(exif_mark.size());
  if (tiff.size() < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  const auto number = [&](std::size_t at, std::size_t bytes) -> std::uint32_t {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      const std::uint32_t byte = tiff[little ? at + bytes - 1 - i : at + i];
      value = value << 8 | byte;
    }
    return value;
  };
  const std::size_t directory = number(4, 4);
  if (directory > tiff.size() || tiff.size() - directory < 2) return 0;
  const std::size_t entries = number(directory, 2);
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = directory + 2 + e * entry_bytes;
    if (at + entry_bytes > tiff.size()) return 0;
    if (number(at, 2) == orientation && number(at + 2, 2) == short_type && number(at + 4, 4) == 1) {
      return number(at + 8, 2);
    }
  }
  return 0;
}

// The formats that the decoder reads, by their marks.
enum class Format { png, jpeg, gif, bmp, pnm, other };

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view mark, std::size_t at = 0) {
  return bytes.size() >= at + mark.size() &&
         std::equal(mark.begin(), mark.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

Format format_of(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "\x89PNG")) return Format::png;
  // The JPEG decoder takes fill bytes before its first marker too.
  std::size_t fill = 0;
  while (fill < bytes.size() && bytes[fill] == 0xFF) ++fill;
  if (fill > 0 && starts_with(bytes, "\xD8", fill)) return Format::jpeg;
  if (starts_with(bytes, "GIF8")) return Format::gif;
  if (starts_with(bytes, "BM")) return Format::bmp;
  if (starts_with(bytes, "P5") || starts_with(bytes, "P6")) return Format::pnm;
  return Format::other;  // TGA has no mark
}

const char* format_name(Format format) {
  switch (format) {
    case Format::png: return "PNG";
    case Format::jpeg: return "JPEG";
    case Format::gif: return "GIF";
    case Format::bmp: return "BMP";
    case Format::pnm: return "PNM";
    case Format::other: break;
  }
  return "picture";
}

// The name of a format that is not read here, where the file's first bytes name one.
std::optional<std::string> unread_format_of(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> marks = {{
      {"P1", "a PBM picture (1 bit a pixel)"},
      {"P4", "a PBM picture (1 bit a pixel)"},
      {"P2", "a PGM picture in plain text"},
      {"P3", "a PPM picture in plain text"},
      {"P7", "a PAM picture"},
      {std::string_view("II*\0", 4), "a TIFF picture"},
      {std::string_view("MM\0*", 4), "a TIFF picture"},
      {std::string_view("\0\0\1\0", 4), "an icon (ICO)"},
      {"8BPS", "a Photoshop picture (PSD)"},
      {"%PDF", "a PDF document"},
      {"qoif", "a QOI picture"},
      {"\xFF\x0A", "a JPEG XL picture"},
  }};
  for (const auto& [mark, name] : marks) {
    if (starts_with(bytes, mark)) return std::string(name);
  }
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return "a WebP picture";
  if (starts_with(bytes, "ftyp", 4)) return "a HEIF, AVIF or other ISO media file";
  std::size_t at = starts_with(bytes, "\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte-order mark
  while (at < bytes.size() &&
         (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) {
    ++at;
  }
  if (starts_with(bytes, "<svg", at) || starts_with(bytes, "<?xml", at)) {
    return "an SVG drawing";
  }
  return std::nullopt;
}

// What the decoder's short reason means, said in this program's words.
std::string in_our_words(std::string_view reason, Format format) {
  const std::string name = format_name(format);
  struct Meaning {
    std::string_view reason;
    std::string_view words;  // "@" is the format's name
  };
  static constexpr std::array<Meaning, 22> meanings = {{
      {"BMP RLE", "the BMP is compressed with RLE, which is not read: save it uncompressed"},
      {"BMP JPEG/PNG", "the BMP holds a JPEG or PNG, which is not read: save it uncompressed"},
      {"unknown BMP", "the BMP's header is of a kind that is not read"},
      {"outofdata", "the file ends before its picture does"},
      {"read past buffer", "the file ends before its picture does"},
      {"not enough pixels", "the file ends before its picture does"},
      {"bad file", "the file ends before its picture does"},
      {"no IDAT", "the PNG holds no pixels"},
      {"0-pixel image", "it has no pixels"},
      {"0 width", "it has no pixels"},
      {"first not IHDR", "the PNG's header is damaged"},
      {"multiple IHDR", "the PNG's header is damaged"},
      {"bad IHDR len", "the PNG's header is damaged"},
      {"1/2/4/8/16-bit only", "the PNG's header is damaged"},
      {"bad png sig", "the PNG's header is damaged"},
      {"zlib corrupt", "the PNG's compressed pixels are damaged"},
      {"bad zlib header", "the PNG's compressed pixels are damaged"},
      {"bad huffman code", "the @'s compressed pixels are damaged"},
      {"unsupported bit depth", "the @ has a depth that is not read"},
      {"max value > 65535", "the PNM has more than 16 bits a channel"},
      {"unknown code", "the GIF's compressed pixels are damaged"},
      {"wrong version", "the @ is of a version that is not read"},
  }};
  for (const Meaning& meaning : meanings) {
    if (reason != meaning.reason) continue;
    std::string words(meaning.words);
    if (const auto at = words.find('@'); at != std::string::npos) words.replace(at, 1, name);
    return words;
  }
  // The rest say that a part of the file is not as its format has it.
  return "the " + name + " is damaged";
}

// The decoder's reason for the last failure, in this program's words.
std::string failure_reason(Format format) {
  const char* reason = stbi_failure_reason();
  return in_our_words(reason != nullptr ? reason : "", format);
}

// Why a picture of the size that its header gives is not decoded, if it is not.
std::optional<PictureFault> size_fault(int width, int height) {
  if (width <= 0 || height <= 0) return fault(PictureFault::Reason::damaged, "it has no pixels");
  if (std::int64_t{width} * height > most_picture_pixels) {
    PictureFault f = fault(PictureFault::Reason::too_large);
    f.width = width;
    f.height = height;
    return f;
  }
  return std::nullopt;
}

// Why the decoder takes the file's header for no picture that it reads. Asking for the size
// tries every format and keeps the last one's reason; decoding stops at the same header, in the
// one format that the file's mark names, and says why.
PictureFault header_fault(std::span<const std::uint8_t> bytes, Format format) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_image_free(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, rgba_channels));
  const char* reason = stbi_failure_reason();
  if (reason == nullptr || std::strcmp(reason, "unknown image type") == 0) {
    if (auto name = unread_format_of(bytes)) {
      return fault(PictureFault::Reason::unread_format, std::move(*name));
    }
    return fault(PictureFault::Reason::not_a_picture);
  }
  if (std::strcmp(reason, "too large") == 0) return fault(PictureFault::Reason::too_large);
  if (std::strcmp(reason, "outofmem") == 0) throw std::bad_alloc();
  return fault(PictureFault::Reason::damaged, failure_reason(format));
}

Result<Picture, PictureFault> decode_padded(std::span<const std::uint8_t> padded, Format format) {
  const auto length = static_cast<int>(padded.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(padded.data(), length, &width, &height, &channels) == 0) {
    return header_fault(padded, format);
  }
  if (auto refused = size_fault(width, height)) return *refused;
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(padded.data(), length, &width, &height, &channels, file_channels));
  if (!pixels) return fault(PictureFault::Reason::damaged, failure_reason(format));
  if (width <= 0 || height <= 0) return fault(PictureFault::Reason::damaged, "it has no pixels");
  Picture picture;
  picture.width = width;
  picture.height = height;
  if (channels < 1 || channels > rgba_channels) {
    return fault(PictureFault::Reason::damaged, "its pixels have no colours that can be read");
  }
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.rgba.resize(count * rgba_channels);
  const auto n = static_cast<std::size_t>(channels);
  const bool grey = n <= 2;
  const bool alpha = n == 2 || n == 4;
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* from = pixels.get() + i * n;
    std::uint8_t* to = &picture.rgba[i * rgba_channels];
    to[0] = from[0];
    to[1] = grey ? from[0] : from[1];
    to[2] = grey ? from[0] : from[2];
    to[3] = alpha ? from[n - 1] : std::uint8_t{255};
  }
  return picture;
}

}  // namespace

Orientation exif_orientation(std::span<const std::uint8_t> file) {
  constexpr std::uint8_t exif_segment = 0xE1;  // APP1
  unsigned tag = 0;
  for_each_jpeg_header_segment(file, [&](std::uint8_t kind, std::span<const std::uint8_t> data) {
    if (kind == exif_segment && tag == 0) tag = orientation_tag(data);
  });
  // By the tag's value, from 1: as stored, mirrored, turned 180, mirrored and turned 180 (upside
  // down), mirrored and turned 270, turned 90, mirrored and turned 90, turned 270.
  constexpr std::array<Orientation, 8> orientations = {{{false, 0},
                                                        {true, 0},
                                                        {false, 180},
                                                        {true, 180},
                                                        {true, 270},
                                                        {false, 90},
                                                        {true, 90},
                                                        {false, 270}}};
  if (tag < 1 || tag > orientations.size()) return {};
  return orientations[tag - 1];
}

Result<Picture, PictureFault> decode_picture(std::vector<std::uint8_t> file) {
  const std::size_t size = file.size();
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()) - end_probe_bytes) {
    return fault(PictureFault::Reason::file_too_large);
  }
  WholeFile whole{file};
  if (auto jpeg = jpeg_fault(whole)) return fault(PictureFault::Reason::damaged, std::move(*jpeg));
  const Orientation orientation = exif_orientation(file);
  const Format format = format_of(file);
  // Some of the decoder's formats read a file cut short as if zeros followed. Decoded once with
  // zeros after its end and once with ones, a whole picture comes out the same both times. A
  // PNG needs no second look: its pixels are decoded only once its end chunk is read, which a
  // file cut short has not, and the zeros after it are no chunk. Nor does a JPEG, whose end
  // marker the walk above has found after its last scan.
  file.resize(size + end_probe_bytes, 0);
  auto picture = decode_padded(file, format);
  if (!picture || format == Format::png || format == Format::jpeg) {
    if (picture) picture->orientation = orientation;
    return picture;
  }
  std::fill(file.begin() + static_cast<std::ptrdiff_t>(size), file.end(), std::uint8_t{0xFF});
  const auto again = decode_padded(file, format);
  if (!again || again->rgba != picture->rgba) {
    return fault(PictureFault::Reason::damaged, "the file ends before its picture does");
  }
  picture->orientation = orientation;
  return picture;
}

namespace {

// A picture file as it is read: the decoder's header probe reads it through callbacks, which
// keep what they read for the decoding that follows.
class FileReader {
 public:
  FileReader(std::FILE* file, std::uint64_t limit) : file_(file), limit_(limit) {}

  // Reads until the bytes reach wanted, the file ends or the limit is passed.
  bool fill(std::size_t wanted) {
    while (bytes_.size() < wanted && !ended_ && bytes_.size() <= limit_) {
      const std::size_t had = bytes_.size();
      bytes_.resize(had + file_piece_bytes);
      const auto got = read_up_to(
          file_, std::span(reinterpret_cast<char*>(bytes_.data() + had), file_piece_bytes));
      if (!got) {
        error_ = got.error().error_number;
        ended_ = true;
        bytes_.resize(had);
        break;
      }
      bytes_.resize(had + *got);
      ended_ = *got == 0;
    }
    return bytes_.size() >= wanted;
  }
  bool have(std::size_t n) { return fill(n); }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

  void reserve(std::uint64_t size) {
    bytes_.reserve(static_cast<std::size_t>(size) + end_probe_bytes);
  }

  static int read(void* user, char* data, int size) {
    auto& reader = *static_cast<FileReader*>(user);
    reader.fill(reader.position_ + static_cast<std::size_t>(size));
    const std::size_t got =
        std::min(static_cast<std::size_t>(size), reader.bytes_.size() - reader.position_);
    std::memcpy(data, reader.bytes_.data() + reader.position_, got);
    reader.position_ += got;
    return static_cast<int>(got);
  }
  // Back where n is below 0, as the decoder asks.
  static void skip(void* user, int n) {
    auto& reader = *static_cast<FileReader*>(user);
    if (n < 0) {
      reader.position_ -= std::min(reader.position_, static_cast<std::size_t>(-std::int64_t{n}));
      return;
    }
    reader.fill(reader.position_ + static_cast<std::size_t>(n));
    reader.position_ =
        std::min(reader.position_ + static_cast<std::size_t>(n), reader.bytes_.size());
  }
  static int eof(void* user) {
    auto& reader = *static_cast<FileReader*>(user);
    reader.fill(reader.position_ + 1);
    return reader.position_ >= reader.bytes_.size() ? 1 : 0;
  }

  // Reads the rest of the file, up to limit bytes and one more.
  void read_to_end(std::uint64_t limit) {
    limit_ = limit;
    fill(static_cast<std::size_t>(limit) + 1);
  }
  std::uint64_t size() const { return bytes_.size(); }
  int error() const { return error_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }
  std::span<const std::uint8_t> read_so_far() const { return bytes_; }

 private:
  std::FILE* file_;
  std::uint64_t limit_;
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

PictureFault read_fault(int error_number) {
  PictureFault f = fault(PictureFault::Reason::cannot_read);
  f.error_number = error_number;
  return f;
}

}  // namespace

Result<Picture, PictureFault> read_picture(const NativeChar* path) {
  auto file = open_file(path, OpenMode::read_binary);
  if (!file) return read_fault(file.error().error_number);
  FileReader reader(file->get(), most_picture_file_bytes);
  // A regular file says its size: one too large is refused before a byte of it is read. A pipe
  // is read as it comes.
  if (const auto size = stream_size(file->get())) {
    if (*size > most_picture_file_bytes) return fault(PictureFault::Reason::file_too_large);
    if (!seek_to(file->get(), 0)) return read_fault(EIO);
    reader.reserve(*size);
  }
  // The header first: its format, its size in pixels. A JPEG's is found by walking its markers,
  // whose tables the decoder must not see unchecked.
  int width = 0;
  int height = 0;
  int channels = 0;
  reader.have(2);
  if (format_of(reader.read_so_far()) == Format::jpeg) {
    JpegFrame frame;
    if (auto jpeg = jpeg_fault(reader, &frame)) {
      return fault(PictureFault::Reason::damaged, std::move(*jpeg));
    }
    if (reader.error() != 0) return read_fault(reader.error());
    if (frame.width == 0 || frame.height == 0) {
      return fault(PictureFault::Reason::damaged, "the JPEG is damaged");
    }
    width = frame.width;
    height = frame.height;
  } else {
    const stbi_io_callbacks callbacks{&FileReader::read, &FileReader::skip, &FileReader::eof};
    const bool known =
        stbi_info_from_callbacks(&callbacks, &reader, &width, &height, &channels) != 0;
    if (reader.error() != 0) return read_fault(reader.error());
    const auto head = reader.read_so_far();
    if (!known) return header_fault(head, format_of(head));
  }
  if (auto refused = size_fault(width, height)) return *refused;
  // No format read here holds more than 8 bytes a pixel, but for what a file holds besides.
  const std::uint64_t most_bytes =
      std::min(most_picture_file_bytes,
               static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 8 +
                   most_picture_extra_bytes);
  reader.read_to_end(most_bytes);
  if (reader.error() != 0) return read_fault(reader.error());
  if (reader.size() > most_bytes) {
    PictureFault f = fault(PictureFault::Reason::file_too_large);
    f.width = width;
    f.height = height;
    return f;
  }
  return decode_picture(reader.take());
}

}  // namespace bmp2epd
