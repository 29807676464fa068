// The loader: which files it takes, why it refuses the others, and the rows it yields.
#include "bmp/bmp_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <variant>

#include "support/bmp_builder.h"
#include "support/test_files.h"

namespace {

using namespace test;
using bmp2epd::LoadReason;

// The file written out and loaded, as the tool loads it; the folder holds the file while its
// rows are read.
struct Loaded {
  // The comma operator writes the file before load_bmp opens it, and its value, the load result,
  // is what initializes the member.
  explicit Loaded(const std::vector<std::uint8_t>& file)
      : result((write_file(dir / "in.bmp", file), bmp2epd::load_bmp((dir / "in.bmp").c_str()))) {}
  // Declared before result, because members are initialized in declaration order and result's
  // initializer already uses this folder. Destruction runs the other way, so result is gone before
  // the folder object is.
  ScratchDir dir;
  bmp2epd::Result<bmp2epd::LoadedBmp, bmp2epd::LoadFailure> result;
};

// On the heap, a Loaded stays at one address, so pointers that picture_of takes into it hold for
// as long as the caller keeps the unique_ptr.
std::unique_ptr<Loaded> load_bytes(const std::vector<std::uint8_t>& file) {
  return std::make_unique<Loaded>(file);
}

// What the headers say, in memory, as the loader inspects a file before reading its rows.
bmp2epd::Result<bmp2epd::BmpInspection, bmp2epd::LoadFailure> inspect(
    const std::vector<std::uint8_t>& file) {
  // The span's first() needs a count no larger than the span, so short files are clamped to their
  // own size. The full size goes along separately, since rows are judged against the whole file
  // and not against the inspected bytes.
  const std::size_t first = std::min(file.size(), bmp2epd::inspected_bytes);
  return bmp2epd::inspect_bmp(std::span(file).first(first), file.size());
}

// Empty means that the headers were accepted, which includes files of another depth and not just
// 24-bit ones.
std::optional<LoadReason> refusal(const std::vector<std::uint8_t>& file) {
  const auto result = inspect(file);
  if (result) return std::nullopt;
  return result.error().reason;
}

// Null stands for both a failed load and a file of another depth. The pointer leads into loaded,
// which must outlive it.
const bmp2epd::Rgb24Picture* picture_of(const Loaded& loaded) {
  return loaded.result ? std::get_if<bmp2epd::Rgb24Picture>(&*loaded.result) : nullptr;
}

// Every band read and put back together: the picture's pixels, top row first.
Picture rows_of(const bmp2epd::Rgb24Picture& loaded) {
  const auto& rows = loaded.rows;
  Picture picture{loaded.geometry.width, loaded.geometry.height, {}};
  // Sized in full before reading, because the bands write pixels by index and a piece of a row may
  // fill just part of it.
  picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  // One buffer serves all the bands, so the pixels of a band are copied out before the next read
  // overwrites them.
  std::vector<std::uint8_t> buffer(rows.band_bytes());
  for (std::size_t b = 0; b < rows.band_count(); ++b) {
    const auto band = rows.read_band(b, buffer);
    EXPECT_TRUE(band) << "band " << b;
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and the function leaves here, before band is dereferenced.
    if (!band) return {};
    EXPECT_EQ(band->first_pixel % bmp2epd::piece_alignment, 0U);
    // A band of whole rows has first_pixel 0 and pixels equal to the width, so it ends its rows. A
    // piece of a wider row does so just when it reaches the right edge.
    EXPECT_EQ(band->ends_rows,
              band->first_pixel + band->pixels == static_cast<std::size_t>(picture.width));
    for (std::size_t i = 0; i < band->rows; ++i) {
      // The target index below takes no account of the stored order, so row(i) has to count
      // downwards from the top for bottom-up files too.
      const std::uint8_t* pixel = band->row(i);
      for (std::size_t x = 0; x < band->pixels; ++x, pixel += 3) {
        // The index is the row times the width plus the column: in a picture 9 wide, row 2 and
        // column 4 give 22. The file stores blue, green, red, hence the reversed bytes.
        picture.pixels[(band->first_row + i) * static_cast<std::size_t>(picture.width) +
                       band->first_pixel + x] = {pixel[2], pixel[1], pixel[0]};
      }
    }
  }
  return picture;
}

// The size checks come first, as they keep the indexing of actual within its pixels. A fatal
// failure leaves this helper at the first wrong pixel, but the calling test goes on.
void expect_same_picture(const Picture& actual, const Picture& expected) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    // The message turns the index back into a place: at width 7, index 16 is pixel 2 of row 2.
    ASSERT_TRUE(actual.pixels[i] == expected.pixels[i])
        << "pixel " << i % static_cast<std::size_t>(expected.width) << ", row "
        << i / static_cast<std::size_t>(expected.width);
  }
}

struct AcceptCase {
  const char* name;
  BmpLayout layout;
};

// The tests build these from a picture 7 wide and 5 high: 21 bytes of pixels and 3 of padding make
// a 24-byte row, 120 bytes in all. The biSizeImage of 144 therefore claims one row more than
// exists. With a 40-byte header the three 4-byte masks lie after it, which is what the gap of 12
// makes room for; headers of 52 bytes and more hold them inside.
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

TEST(BmpLoader, AcceptsUncompressed24BitLayoutsAndYieldsTheirRowsTopFirst) {
  const Picture picture = asymmetric_picture(7, 5);
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    const auto loaded = load_bytes(make_bmp(picture, c.layout));
    const auto* rgb24 = picture_of(*loaded);
    ASSERT_TRUE(rgb24);
    EXPECT_EQ(rgb24->header.biWidth, 7);
    // The header keeps the sign as stored, where a negative height means top-down; geometry
    // carries the direction as a flag and a height that rows_of uses as a plain count.
    EXPECT_EQ(rgb24->header.biHeight, c.layout.top_down ? -5 : 5);
    EXPECT_EQ(rgb24->geometry.top_down, c.layout.top_down);
    expect_same_picture(rows_of(*rgb24), picture);
  }
}

// Rows a band at a time, several bands of whole rows, and rows wider than a band read in pieces;
// stored both ways up.
TEST(BmpLoader, YieldsEveryRowThroughItsBands) {
  const struct {
    const char* name;
    std::int32_t width, height;
    // Follows from the 1 MiB limit checked below: 349 rows of 3000 bytes take 1,047,000 bytes and
    // a 350th would pass 1,048,576, so 800 rows split into 349, 349 and 102. A row of 349600
    // pixels is 1,048,800 bytes, just 224 too many, and needs a second piece.
    std::size_t bands;
  } sizes[] = {
      {"one band", 9, 3, 1},
      {"three bands of whole rows", 1000, 800, 3},  // 3000-byte rows, 349 a band
      {"rows in two pieces", 400000, 2, 4},         // 1.2 MB rows
      {"a row in pieces, the last piece short", 349600, 1, 2},
  };
  for (const auto& size : sizes) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::string(size.name) + (top_down ? ", top-down" : ", bottom-up"));
      const Picture picture = asymmetric_picture(size.width, size.height);
      const auto loaded = load_bytes(make_bmp(picture, {.top_down = top_down}));
      const auto* rgb24 = picture_of(*loaded);
      ASSERT_TRUE(rgb24);
      EXPECT_EQ(rgb24->rows.band_count(), size.bands);
      EXPECT_LE(rgb24->rows.band_bytes(), std::size_t{1} << 20);
      expect_same_picture(rows_of(*rgb24), picture);
    }
  }
}

TEST(BmpLoader, NamesOtherDepthsForTheDriverToRefuse) {
  for (const int depth : {1, 4, 8, 16, 32}) {
    const auto loaded = load_bytes(make_bmp_of_depth(static_cast<std::uint16_t>(depth), 5, 3));
    // Another depth is a successful load that carries the header, not a LoadFailure.
    ASSERT_TRUE(loaded->result) << depth;
    const auto* other = std::get_if<bmp2epd::OtherDepth>(&*loaded->result);
    ASSERT_TRUE(other) << depth;
    EXPECT_EQ(other->header.biBitCount, depth);
  }
}

// One header field overwritten in an otherwise good file, and the refusal that must follow.
struct RejectCase {
  const char* name;
  std::size_t offset;
  std::uint32_t value;
  LoadReason reason;
  int width = 4;  // of the field at offset: 2 or 4 bytes
};

// The base picture is 5 by 4: 16-byte rows, 64 bytes of pixels from offset 54, 118 bytes in all.
// An offset of 55 thus ends one byte past the file, and 53 starts one byte too early. 2^30 rows of
// 16 bytes make 2^34, which would wrap to 0 in 32 bits. INT32_MIN has no positive counterpart in
// 32 bits, so it counts as no pixels, while -INT32_MAX is a valid top-down height with too few
// rows.
const RejectCase rejected[] = {
    {"mark MB", 0, 0x424D, LoadReason::not_a_bmp, 2},
    {"mark BA", 0, 0x4142, LoadReason::not_a_bmp, 2},
    {"OS/2 12-byte header", at::biSize, 12, LoadReason::os2_header},
    {"39-byte header", at::biSize, 39, LoadReason::os2_header},
    {"RLE8", at::biCompression, 1, LoadReason::compressed},
    {"RLE4", at::biCompression, 2, LoadReason::compressed},
    {"JPEG", at::biCompression, 4, LoadReason::compressed},
    {"PNG", at::biCompression, 5, LoadReason::compressed},
    {"width 0", at::biWidth, 0, LoadReason::no_pixels},
    {"width -1", at::biWidth, 0xFFFFFFFF, LoadReason::no_pixels},
    {"width INT32_MAX", at::biWidth, INT32_MAX, LoadReason::rows_cut_short},
    {"height 0", at::biHeight, 0, LoadReason::no_pixels},
    {"height INT32_MIN", at::biHeight, 0x80000000, LoadReason::no_pixels},
    {"height INT32_MAX", at::biHeight, INT32_MAX, LoadReason::rows_cut_short},
    {"height -INT32_MAX", at::biHeight, 0x80000001, LoadReason::rows_cut_short},
    // Rows of 4 bytes past 4 GiB, in a file of a few bytes.
    {"height 2^30", at::biHeight, 1U << 30, LoadReason::rows_cut_short},
    {"bfOffBits beyond the file", at::bfOffBits, 1000, LoadReason::rows_cut_short},
    {"bfOffBits UINT32_MAX", at::bfOffBits, UINT32_MAX, LoadReason::rows_cut_short},
    {"bfOffBits past the last row's start", at::bfOffBits, 55, LoadReason::rows_cut_short},
    {"bfOffBits 0: pixels over the file header", at::bfOffBits, 0,
     LoadReason::pixels_inside_headers},
    {"bfOffBits 20: pixels over the info header", at::bfOffBits, 20,
     LoadReason::pixels_inside_headers},
    {"bfOffBits 53: one byte into the info header", at::bfOffBits, 53,
     LoadReason::pixels_inside_headers},
};

TEST(BmpLoader, RefusesDamagedHeadersForTheirReason) {
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one case's damage does not reach the next.
    auto file = make_bmp(asymmetric_picture(5, 4));
    // The mark is a 2-byte field; a 4-byte write at offset 0 would also change the start of
    // bfSize.
    if (c.width == 2) {
      put_u16(file, c.offset, static_cast<std::uint16_t>(c.value));
    } else {
      put_u32(file, c.offset, c.value);
    }
    // An accepted file gives an empty optional, which equals no reason, so acceptance fails the
    // check as well.
    EXPECT_EQ(refusal(file), c.reason);
  }
}

// BI_BITFIELDS files whose rows would convert wrong, or whose masks have no place.
const struct {
  const char* name;
  BmpLayout layout;
  // With a 40-byte header the masks fill bytes 54 to 65, so pixels may start at 66. The first case
  // points back to 54; the second needs no override, as its gap of 8 already puts the pixels at
  // 62, on the third mask.
  std::optional<std::uint32_t> pixel_offset;  // bfOffBits, where it is not where the layout puts it
  LoadReason reason;
} refused_bitfields[] = {
    // Its masks would be read as the first pixels.
    {"40-byte header, pixels where its masks are",
     {.gap = 12, .compression = 3},
     54,
     LoadReason::pixels_inside_headers},
    {"40-byte header, pixels over its masks",
     {.gap = 8, .compression = 3},
     std::nullopt,
     LoadReason::pixels_inside_headers},
    {"red in the first byte",
     {.gap = 12, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0}},
     std::nullopt,
     LoadReason::masks_not_plain},
    {"52-byte header, red and green swapped",
     {.info_header_size = 52, .compression = 3, .masks = {0xFF00, 0xFF0000, 0xFF, 0}},
     std::nullopt,
     LoadReason::masks_not_plain},
    {"masks of 5 bits a channel",
     {.info_header_size = 56, .compression = 3, .masks = {0x7C00, 0x03E0, 0x001F, 0}},
     std::nullopt,
     LoadReason::masks_not_plain},
    {"44-byte header",
     {.info_header_size = 44, .gap = 12, .compression = 3},
     std::nullopt,
     LoadReason::masks_have_no_place},
    {"51-byte header",
     {.info_header_size = 51, .gap = 12, .compression = 3},
     std::nullopt,
     LoadReason::masks_have_no_place},
};

TEST(BmpLoader, RefusesBitfieldsThatAreNotPlain24BitRows) {
  for (const auto& c : refused_bitfields) {
    SCOPED_TRACE(c.name);
    auto file = make_bmp(asymmetric_picture(7, 5), c.layout);
    // Changed after the file is built, so the masks and pixels stay where the layout put them and
    // just the offset disagrees.
    if (c.pixel_offset) put_u32(file, at::bfOffBits, *c.pixel_offset);
    EXPECT_EQ(refusal(file), c.reason);
  }
}

TEST(BmpLoader, RefusesOtherDepthsWhosePixelDataIsShort) {
  auto file = make_bmp_of_depth(8, 5, 3);
  // One missing byte is enough, and it has a reason of its own, distinct from the rows_cut_short
  // of 24-bit files.
  file.pop_back();
  EXPECT_EQ(refusal(file), LoadReason::other_depth_cut_short);
}

TEST(BmpLoader, RefusesSizesWhoseRowsWouldOverflow) {
  for (const std::int32_t height : {INT32_MAX, -INT32_MAX}) {
    auto file = make_bmp(asymmetric_picture(5, 4));
    // A row of INT32_MAX pixels takes 6,442,450,944 bytes with padding. Times INT32_MAX rows that
    // is about 1.38e19, beyond a signed 64-bit integer. The test asks for a refusal without fixing
    // its reason.
    put_u32(file, at::biWidth, INT32_MAX);
    put_u32(file, at::biHeight, static_cast<std::uint32_t>(height));
    EXPECT_TRUE(refusal(file)) << height;
  }
}

TEST(BmpLoader, RefusesRowsCutShortWhateverBiSizeImageSays) {
  // Neither value may hide the lost byte: 0 gives no size to compare with, and 63 agrees exactly
  // with what is left of the 64 bytes of rows.
  for (const std::uint32_t size_image : {0U, 16U * 4 - 1}) {
    auto file = make_bmp(asymmetric_picture(5, 4));
    put_u32(file, at::biSizeImage, size_image);
    file.pop_back();
    EXPECT_EQ(refusal(file), LoadReason::rows_cut_short) << size_image;
  }
}

TEST(BmpLoader, EveryTruncationFails) {
  const auto file = make_bmp(asymmetric_picture(5, 3), {.info_header_size = 124, .gap = 3});
  // The whole file has to pass first, or the refusals of its prefixes would prove nothing about
  // truncation.
  ASSERT_FALSE(refusal(file));
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(size));
    EXPECT_TRUE(refusal(prefix)) << size << " bytes";
  }
  // Through the file too, for the shortest ones: the loader reads what is there.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{53}}) {
    const auto loaded =
        load_bytes(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(size)));
    ASSERT_FALSE(loaded->result) << size << " bytes";
    // Even 53 bytes, which begin with the right mark, count as no BMP: the file header and the
    // smallest accepted info header take 14 + 40 = 54.
    EXPECT_EQ(loaded->result.error().reason, LoadReason::not_a_bmp);
  }
}

// Header bytes that the tool does not read: bfSize, the reserved words, biPlanes, the
// resolution, the palette counts and every field past the first 40 of a longer header.
bool is_ignored_header_byte(std::size_t offset) {
  // Offsets count from the start of the file, so 54 is the first byte past a 40-byte info header.
  // The gaps in the ranges are the fields that can change the outcome or are left unclaimed, such
  // as biSizeImage at 34 to 37.
  return (offset >= 2 && offset < 10) || offset == 26 || offset == 27 ||
         (offset >= 38 && offset < 54) || offset >= 54;
}

// Every bit of the headers flipped: a refusal, another depth, or a picture whose rows lie
// after its headers and within the file. A byte that the tool does not read changes nothing.
TEST(BmpLoader, HeaderBitFlipsEndInADocumentedOutcome) {
  const auto file = make_bmp(asymmetric_picture(6, 3), {.info_header_size = 124});
  // Taken by value, because the result that inspect returns is a temporary that ends with this
  // statement.
  const auto undamaged = std::get<bmp2epd::Rgb24Layout>(*inspect(file));
  int refused = 0;
  int other_depth = 0;
  int accepted_pictures = 0;
  for (std::size_t offset = 0; offset < 14 + 124; ++offset) {
    // Each bit alone, then all eight together.
    for (const int flip : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(offset) + " ^ " + std::to_string(flip));
      auto damaged = file;
      damaged[offset] = static_cast<std::uint8_t>(damaged[offset] ^ flip);
      const auto result = inspect(damaged);
      if (!result) {
        // A byte that is not read must never be the cause of a refusal.
        ASSERT_FALSE(is_ignored_header_byte(offset));
        ++refused;
        continue;
      }
      if (std::holds_alternative<bmp2epd::OtherDepth>(*result)) {
        ++other_depth;
        continue;
      }
      const auto& layout = std::get<bmp2epd::Rgb24Layout>(*result);
      ++accepted_pictures;
      // Here the layout must match the undamaged one, while a flip in a field that is read may
      // validly describe a different picture.
      if (is_ignored_header_byte(offset)) {
        ASSERT_EQ(layout.pixel_offset, undamaged.pixel_offset);
        ASSERT_EQ(layout.geometry.stride, undamaged.geometry.stride);
        ASSERT_EQ(layout.geometry.height, undamaged.geometry.height);
        ASSERT_EQ(layout.geometry.top_down, undamaged.geometry.top_down);
      }
      ASSERT_GE(layout.pixel_offset, bmp2epd::first_pixel_offset(layout.header));
      // A flip can shrink the picture and still be accepted: height 3 becomes 2, and its 40 bytes
      // of rows fit within the 60 present. A larger picture has to be refused instead.
      ASSERT_LE(layout.pixel_offset + layout.geometry.pixel_bytes, damaged.size());
      ASSERT_EQ(layout.geometry.stride,
                bmp2epd::rgb24_stride(static_cast<std::uint64_t>(layout.geometry.width)));
    }
  }
  // The three counts show that the loop reached each outcome; otherwise its checks could pass
  // without having run.
  EXPECT_GT(refused, 0);
  EXPECT_GT(other_depth, 0);
  EXPECT_GT(accepted_pictures, 0);
}

TEST(BmpLoader, MissingFileFailsWithItsErrno) {
  ScratchDir dir;
  const auto result = bmp2epd::load_bmp((dir / "absent.bmp").c_str());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().reason, LoadReason::cannot_open);
  // The system's error code has to survive until the caller sees it, whatever cleanup happens in
  // between.
  EXPECT_EQ(result.error().error_number, ENOENT);
}

// The file was whole when it was loaded, but another program may cut it short while its rows
// are read.
TEST(BmpLoader, AFileCutShortAfterLoadingFailsTheBandThatIsGone) {
  const auto loaded = load_bytes(make_bmp(asymmetric_picture(1000, 800)));
  const auto* rgb24 = picture_of(*loaded);
  ASSERT_TRUE(rgb24);
  // Keeps the headers and the first 400 stored rows, which are the picture's lower half. Band 0
  // holds the top 349 rows, stored as rows 451 to 799, so all of it is gone.
  std::filesystem::resize_file(loaded->dir / "in.bmp", 54 + 3000 * 400);
  std::vector<std::uint8_t> buffer(rgb24->rows.band_bytes());
  // Bottom-up: the first band, the picture's top, is stored last.
  const auto band = rgb24->rows.read_band(0, buffer);
  ASSERT_FALSE(band);
  EXPECT_EQ(band.error().reason, LoadReason::rows_cut_short);
  // Meeting the end of the file is not a system error, so there is no errno to report; 0 tells
  // this case from a failed read.
  EXPECT_EQ(band.error().error_number, 0);
}

}  // namespace
