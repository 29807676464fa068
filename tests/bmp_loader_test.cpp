#include "bmp/bmp_loader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <variant>

#include "planes/c_source_writer.h"
#include "planes/plane_layout.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;

bmp2epd::LoadResult load_bytes(const std::vector<std::uint8_t>& file) {
  ScratchDir dir;
  write_file(dir / "in.bmp", file);
  return bmp2epd::load_bmp((dir / "in.bmp").c_str(), bmp2epd::planes_fit_c_arrays);
}

const bmp2epd::Rgb24Picture* picture_of(const bmp2epd::LoadResult& result) {
  return std::get_if<bmp2epd::Rgb24Picture>(&result);
}

bool is_unreadable(const bmp2epd::LoadResult& result) {
  const auto* failure = std::get_if<bmp2epd::LoadFailure>(&result);
  return failure != nullptr && failure->reason == bmp2epd::LoadFailure::Reason::unreadable;
}

// The planes that the loaded picture converts to, read back from the writer's text.
Planes converted_planes(const bmp2epd::Rgb24Picture& picture) {
  ScratchDir dir;
  {
    const bmp2epd::FilePtr out(std::fopen((dir / "out.c").string().c_str(), "wb"));
    EXPECT_EQ(bmp2epd::write_c_source(out.get(), {}, picture).failure,
              bmp2epd::WriteResult::Failure::none);
  }
  return planes_from_c_source(read_file(dir / "out.c"));
}

struct AcceptCase {
  const char* name;
  BmpLayout layout;
};

const AcceptCase accepted[] = {
    {"40-byte header", {}},
    {"52-byte header", {.info_header_size = 52}},
    {"56-byte header", {.info_header_size = 56}},
    {"108-byte header", {.info_header_size = 108}},
    {"124-byte header", {.info_header_size = 124}},
    {"gap before the pixels", {.gap = 7}},
    {"biSizeImage 0", {.size_image = 0}},
    {"biSizeImage too small", {.size_image = 10}},
    {"biSizeImage larger than the rows", {.trailing = 9}},
    {"biSizeImage beyond the file, every row present", {.size_image = 7 * 3 + 3 + 5 * 24}},
    {"biSizeImage UINT32_MAX, every row present", {.size_image = UINT32_MAX}},
    {"top-down rows", {.top_down = true}},
    {"top-down, 124-byte header", {.info_header_size = 124, .top_down = true}},
    {"BI_BITFIELDS with masks", {.gap = 12, .compression = 3}},
    {"BI_BITFIELDS, 52-byte header", {.info_header_size = 52, .compression = 3}},
    {"BI_BITFIELDS, 56-byte header with an alpha mask",
     {.info_header_size = 56, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}},
    {"BI_BITFIELDS, 124-byte header", {.info_header_size = 124, .compression = 3}},
};

TEST(BmpLoader, AcceptsUncompressed24BitLayouts) {
  const Picture picture = asymmetric_picture(7, 5);
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    const auto result = load_bytes(make_bmp(picture, c.layout));
    const auto* loaded = picture_of(result);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->header.biWidth, 7);
    EXPECT_EQ(loaded->header.biHeight, c.layout.top_down ? -5 : 5);
    EXPECT_EQ(loaded->geometry.top_down, c.layout.top_down);
    EXPECT_EQ(converted_planes(*loaded), reference_planes(picture));
  }
}

TEST(BmpLoader, NamesOtherDepthsForTheDriverToRefuse) {
  for (const int depth : {1, 4, 8, 16, 32}) {
    const auto result = load_bytes(make_bmp_of_depth(static_cast<std::uint16_t>(depth), 5, 3));
    const auto* other = std::get_if<bmp2epd::OtherDepth>(&result);
    ASSERT_TRUE(other) << depth;
    EXPECT_EQ(other->header.biBitCount, depth);
  }
}

struct RejectCase {
  const char* name;
  std::size_t offset;
  std::uint32_t value;
  int width = 4;  // of the field at offset: 2 or 4 bytes
};

const RejectCase rejected[] = {
    {"mark MB", 0, 0x424D, 2},
    {"mark BA", 0, 0x4142, 2},
    {"OS/2 12-byte header", at::biSize, 12},
    {"39-byte header", at::biSize, 39},
    {"RLE8", at::biCompression, 1},
    {"RLE4", at::biCompression, 2},
    {"JPEG", at::biCompression, 4},
    {"PNG", at::biCompression, 5},
    {"width 0", at::biWidth, 0},
    {"width -1", at::biWidth, 0xFFFFFFFF},
    {"width INT32_MAX", at::biWidth, INT32_MAX},
    {"height 0", at::biHeight, 0},
    {"height INT32_MIN", at::biHeight, 0x80000000},
    {"height INT32_MAX", at::biHeight, INT32_MAX},
    {"height -INT32_MAX", at::biHeight, 0x80000001},
    {"bfOffBits beyond the file", at::bfOffBits, 1000},
    {"bfOffBits UINT32_MAX", at::bfOffBits, UINT32_MAX},
    {"bfOffBits past the last row's start", at::bfOffBits, 55},
    {"bfOffBits 0: pixels over the file header", at::bfOffBits, 0},
    {"bfOffBits 20: pixels over the info header", at::bfOffBits, 20},
    {"bfOffBits 53: one byte into the info header", at::bfOffBits, 53},
};

TEST(BmpLoader, RefusesDamagedHeaders) {
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    auto file = make_bmp(asymmetric_picture(5, 4));
    if (c.width == 2) {
      put_u16(file, c.offset, static_cast<std::uint16_t>(c.value));
    } else {
      put_u32(file, c.offset, c.value);
    }
    EXPECT_TRUE(is_unreadable(load_bytes(file)));
  }
}

// BI_BITFIELDS files whose rows would convert wrong, or whose masks have no place.
const struct {
  const char* name;
  BmpLayout layout;
} refused_bitfields[] = {
    {"40-byte header, pixels over its masks", {.gap = 8, .compression = 3}},
    {"red in the first byte", {.gap = 12, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0}}},
    {"52-byte header, red and green swapped",
     {.info_header_size = 52, .compression = 3, .masks = {0xFF00, 0xFF0000, 0xFF, 0}}},
    {"masks of 5 bits a channel",
     {.info_header_size = 56, .compression = 3, .masks = {0x7C00, 0x03E0, 0x001F, 0}}},
    {"44-byte header", {.info_header_size = 44, .gap = 12, .compression = 3}},
    {"51-byte header", {.info_header_size = 51, .gap = 12, .compression = 3}},
};

TEST(BmpLoader, RefusesBitfieldsThatAreNotPlain24BitRows) {
  for (const auto& c : refused_bitfields) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_unreadable(load_bytes(make_bmp(asymmetric_picture(7, 5), c.layout))));
  }
}

TEST(BmpLoader, RefusesOtherDepthsWhosePixelDataIsShort) {
  auto file = make_bmp_of_depth(8, 5, 3);
  file.pop_back();
  EXPECT_TRUE(is_unreadable(load_bytes(file)));
}

TEST(BmpLoader, RefusesSizesWhoseRowsWouldOverflow) {
  for (const std::int32_t height : {INT32_MAX, -INT32_MAX}) {
    auto file = make_bmp(asymmetric_picture(5, 4));
    put_u32(file, at::biWidth, INT32_MAX);
    put_u32(file, at::biHeight, static_cast<std::uint32_t>(height));
    EXPECT_TRUE(is_unreadable(load_bytes(file))) << height;
  }
}

TEST(BmpLoader, RefusesRowsCutShortWhateverBiSizeImageSays) {
  for (const std::uint32_t size_image : {0U, 16U * 4 - 1}) {
    auto file = make_bmp(asymmetric_picture(5, 4));
    put_u32(file, at::biSizeImage, size_image);
    file.pop_back();
    EXPECT_TRUE(is_unreadable(load_bytes(file))) << size_image;
  }
}

TEST(BmpLoader, EveryTruncationFails) {
  const auto file = make_bmp(asymmetric_picture(5, 3), {.info_header_size = 124, .gap = 3});
  ASSERT_TRUE(picture_of(load_bytes(file)));
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(size));
    EXPECT_TRUE(is_unreadable(load_bytes(prefix))) << size << " bytes";
  }
}

// Header bytes that the tool does not read: bfSize, the reserved words, biPlanes, the
// resolution, the palette counts and every field past the first 40 of a longer header.
bool is_ignored_header_byte(std::size_t offset) {
  return (offset >= 2 && offset < 10) || offset == 26 || offset == 27 ||
         (offset >= 38 && offset < 54) || offset >= 54;
}

TEST(BmpLoader, HeaderBitFlipsEndInADocumentedOutcome) {
  const Picture picture = asymmetric_picture(6, 3);
  const auto file = make_bmp(picture, {.info_header_size = 124});
  int refused = 0;
  int other_depth = 0;
  int converted = 0;
  for (std::size_t offset = 0; offset < 14 + 124; ++offset) {
    for (const int flip : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(offset) + " ^ " + std::to_string(flip));
      auto damaged = file;
      damaged[offset] = static_cast<std::uint8_t>(damaged[offset] ^ flip);
      const auto result = load_bytes(damaged);
      const auto* loaded = picture_of(result);
      if (is_ignored_header_byte(offset)) {
        ASSERT_TRUE(loaded);
        ASSERT_EQ(converted_planes(*loaded), reference_planes(picture));
      }
      if (is_unreadable(result)) {
        ++refused;
      } else if (std::holds_alternative<bmp2epd::OtherDepth>(result)) {
        ++other_depth;
      } else {
        // Whatever the damage, an accepted picture converts into arrays of their declared sizes.
        ASSERT_TRUE(loaded);
        ++converted;
        const auto layout = bmp2epd::plane_layout(loaded->geometry.width, loaded->geometry.height);
        const auto planes = converted_planes(*loaded);
        ASSERT_EQ(planes.grey.size(), static_cast<std::size_t>(layout.grey_size()));
        ASSERT_EQ(planes.red.size(), static_cast<std::size_t>(layout.red_size()));
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(other_depth, 0);
  EXPECT_GT(converted, 0);
}

TEST(BmpLoader, MissingFileFailsWithItsErrno) {
  ScratchDir dir;
  const auto result = bmp2epd::load_bmp((dir / "absent.bmp").c_str(), bmp2epd::planes_fit_c_arrays);
  const auto* failure = std::get_if<bmp2epd::LoadFailure>(&result);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, bmp2epd::LoadFailure::Reason::cannot_open);
  EXPECT_EQ(failure->error_number, ENOENT);
}

}  // namespace
