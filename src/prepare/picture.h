// A picture of any format that the decoding library reads, decoded into 8-bit RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/status.h"

namespace bmp2epd {

// The largest picture held: a 32-megapixel photo. The decoder holds up to 20 bytes a pixel
// while it works (a 16-bit PNG with transparency), so this is under a gigabyte of memory.
inline constexpr std::int64_t most_picture_pixels = std::int64_t{32} * 1024 * 1024;
// The largest file read: four bytes a pixel of the largest picture, the most that any format
// read here holds uncompressed, with room to spare.
inline constexpr std::uint64_t most_picture_file_bytes = std::uint64_t{256} * 1024 * 1024;
// What a file may hold besides its pixels: a camera's EXIF with its thumbnail, a colour profile,
// comments. A file of a picture's size holds at most 8 bytes a pixel (16-bit RGBA) and this.
inline constexpr std::uint64_t most_picture_extra_bytes = std::uint64_t{16} * 1024 * 1024;
// The most scans of a JPEG: libjpeg's progressive mode writes 10 and hand-made scripts a few
// dozen, while each scan makes the decoder go over every block of the picture again, so that a
// file of thousands of tiny ones takes minutes.
inline constexpr int most_jpeg_scans = 100;

// How a picture's pixels must be turned to be seen as the camera saw them: a JPEG's EXIF
// Orientation, mirrored left to right first where it says so, then turned clockwise.
struct Orientation {
  bool mirrored = false;
  int degrees = 0;  // 0, 90, 180 or 270
  friend bool operator==(const Orientation&, const Orientation&) = default;
};

// Rows top first, 4 bytes a pixel: red, green, blue, alpha.
struct Picture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::uint8_t> rgba;
  Orientation orientation;  // as the file stores the pixels; see upright()
};

// The orientation that a JPEG's EXIF Orientation tag (1 to 8) gives; none for any other file,
// or a tag that is missing or out of its range.
Orientation exif_orientation(std::span<const std::uint8_t> file);

struct PictureFault {
  enum class Reason {
    cannot_read,     // error_number says why
    file_too_large,  // more bytes than most_picture_file_bytes, or than a picture of its size
    not_a_picture,   // of no format that is read here
    unread_format,   // detail names the format that its first bytes name, which is not read
    too_large,       // width x height is more than most_picture_pixels
    damaged,         // detail says what is wrong
  };
  Reason reason = Reason::not_a_picture;
  std::string detail;
  std::int64_t width = 0;  // for too_large and file_too_large, where the header says; else 0
  std::int64_t height = 0;
  int error_number = 0;  // for cannot_read
};

// PNG, JPEG (baseline and progressive), GIF (its first frame), BMP, TGA and PNM (PPM and PGM).
// The size is checked before the pixels are decoded. Takes the file's bytes, which it pads.
// The pixels are as the file stores them, and orientation says how to see them.
Result<Picture, PictureFault> decode_picture(std::vector<std::uint8_t> file);

// The picture of the file of that native name, decoded as decode_picture does. Its size and its
// header are looked at first, so that a file that is too large or no picture is refused before
// the rest of it is read; a pipe is read as it comes.
Result<Picture, PictureFault> read_picture(const NativeChar* path);

}  // namespace bmp2epd
