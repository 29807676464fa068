// Writes the fuzzer's seed corpus into a folder: small files of each layout the loader reads
// or refuses for its layout, and one file of each other depth, all made by the tests' BMP
// builder.
#include <filesystem>
#include <string>

#include "support/bmp_builder.h"
#include "support/test_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  using test::BmpLayout;
  const BmpLayout layouts[] = {
      {},
      {.info_header_size = 124},
      {.info_header_size = 108, .gap = 12, .compression = 3},
      {.size_image = 0},
      {.trailing = 5},
      {.top_down = true},
      {.size_image = 0xFFFFFFFF},
      {.gap = 12, .compression = 3},
      {.info_header_size = 52, .compression = 3},
  };
  // Masks that are not plain 24-bit rows, masks without a place, pixel data over the masks.
  const BmpLayout refused_layouts[] = {
      {.gap = 12, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0}},
      {.info_header_size = 44, .gap = 12, .compression = 3},
      {.gap = 8, .compression = 3},
  };
  int n = 0;
  for (const auto& layout : layouts) {
    for (const int width : {1, 3, 8, 9}) {
      const auto picture = test::asymmetric_picture(width, 1 + width % 3);
      test::write_file(folder / ("rgb24-" + std::to_string(n++) + ".bmp"),
                       test::make_bmp(picture, layout));
    }
  }
  for (const auto& layout : refused_layouts) {
    test::write_file(folder / ("refused-" + std::to_string(n++) + ".bmp"),
                     test::make_bmp(test::asymmetric_picture(5, 4), layout));
  }
  // Pixel data that would start inside the headers.
  for (const std::uint32_t off_bits : {0U, 20U, 53U}) {
    auto file = test::make_bmp(test::asymmetric_picture(5, 4));
    test::put_u32(file, test::at::bfOffBits, off_bits);
    test::write_file(folder / ("refused-offbits-" + std::to_string(off_bits) + ".bmp"), file);
  }
  for (const int depth : {1, 4, 8, 16, 32}) {
    test::write_file(folder / ("depth-" + std::to_string(depth) + ".bmp"),
                     test::make_bmp_of_depth(static_cast<std::uint16_t>(depth), 5, 3));
  }
  return 0;
}
