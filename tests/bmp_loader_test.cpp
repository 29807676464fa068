#include "bmp/bmp_loader.h"

#include <gtest/gtest.h>

#include <climits>

#include "planes/c_source_writer.h"
#include "support/bmp_builder.h"
#include "support/reference_output.h"
#include "support/test_files.h"

namespace {

using namespace test;

struct Loaded {
  std::optional<bmp2epd::PixelBlock> pixels;
  bmp2epd::BITMAPINFOHEADER header;
};

Loaded load_bytes(const std::vector<std::uint8_t>& file) {
  ScratchDir dir;
  write_file(dir / "in.bmp", file);
  Loaded loaded;
  loaded.header.biWidth = 12345;  // shows whether a failed load touched the record
  loaded.pixels = bmp2epd::load_bmp((dir / "in.bmp").c_str(), loaded.header);
  return loaded;
}

// The planes that the loaded picture converts to, read back from the writer's text.
Planes converted_planes(const Loaded& loaded) {
  ScratchDir dir;
  {
    const bmp2epd::FilePtr out(std::fopen((dir / "out.c").string().c_str(), "wb"));
    EXPECT_EQ(bmp2epd::write_c_source(out.get(), {}, loaded.header, *loaded.pixels), 0);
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
    {"top-down rows", {.top_down = true}},
    {"top-down, 124-byte header", {.info_header_size = 124, .top_down = true}},
    {"BI_BITFIELDS with masks", {.gap = 12, .compression = 3}},
};

TEST(BmpLoader, AcceptsUncompressed24BitLayouts) {
  const Picture picture = asymmetric_picture(7, 5);
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    const auto loaded = load_bytes(make_bmp(picture, c.layout));
    ASSERT_TRUE(loaded.pixels);
    EXPECT_EQ(loaded.header.biWidth, 7);
    EXPECT_EQ(loaded.header.biHeight, c.layout.top_down ? -5 : 5);
    EXPECT_EQ(loaded.header.biBitCount, 24);
    EXPECT_EQ(converted_planes(loaded), reference_planes(picture));
  }
}

TEST(BmpLoader, ReadsOtherDepthsForTheDriverToRefuse) {
  for (const int depth : {1, 4, 8, 16, 32}) {
    const auto loaded = load_bytes(make_bmp_of_depth(static_cast<std::uint16_t>(depth), 5, 3));
    ASSERT_TRUE(loaded.pixels) << depth;
    EXPECT_EQ(loaded.header.biBitCount, depth);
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
    {"biSizeImage beyond the file", at::biSizeImage, 16 * 4 + 1},
    {"biSizeImage UINT32_MAX", at::biSizeImage, UINT32_MAX},
    {"bfOffBits beyond the file", at::bfOffBits, 1000},
    {"bfOffBits UINT32_MAX", at::bfOffBits, UINT32_MAX},
    {"bfOffBits past the last row's start", at::bfOffBits, 55},
};

TEST(BmpLoader, RefusesDamagedHeadersAndLeavesTheRecord) {
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    auto file = make_bmp(asymmetric_picture(5, 4));
    if (c.width == 2) {
      put_u16(file, c.offset, static_cast<std::uint16_t>(c.value));
    } else {
      put_u32(file, c.offset, c.value);
    }
    const auto loaded = load_bytes(file);
    EXPECT_FALSE(loaded.pixels);
    EXPECT_EQ(loaded.header.biWidth, 12345);
  }
}

TEST(BmpLoader, RefusesOtherDepthsWhosePixelDataIsShort) {
  auto file = make_bmp_of_depth(8, 5, 3);
  file.pop_back();
  EXPECT_FALSE(load_bytes(file).pixels);
}

TEST(BmpLoader, EveryTruncationFails) {
  const auto file = make_bmp(asymmetric_picture(5, 3), {.info_header_size = 124, .gap = 3});
  ASSERT_TRUE(load_bytes(file).pixels);
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(size));
    EXPECT_FALSE(load_bytes(prefix).pixels) << size << " bytes";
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
      const auto loaded = load_bytes(damaged);
      if (is_ignored_header_byte(offset)) {
        ASSERT_TRUE(loaded.pixels);
        ASSERT_EQ(converted_planes(loaded), reference_planes(picture));
      }
      if (!loaded.pixels) {
        ++refused;
      } else if (loaded.header.biBitCount != 24) {
        ++other_depth;
      } else {
        // Whatever the damage, an accepted picture converts into arrays of their declared sizes.
        ++converted;
        const auto geometry = bmp2epd::rgb24_geometry(loaded.header);
        ASSERT_TRUE(geometry);
        const auto planes = converted_planes(loaded);
        ASSERT_EQ(planes.grey.size(), static_cast<std::size_t>(geometry->grey_size()));
        ASSERT_EQ(planes.red.size(), static_cast<std::size_t>(geometry->red_size()));
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(other_depth, 0);
  EXPECT_GT(converted, 0);
}

TEST(BmpLoader, MissingFileFails) {
  ScratchDir dir;
  bmp2epd::BITMAPINFOHEADER header;
  EXPECT_FALSE(bmp2epd::load_bmp((dir / "absent.bmp").c_str(), header));
}

}  // namespace
