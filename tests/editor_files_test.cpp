// Pictures written by real editors from one source picture (tests/data/editors/make.sh):
// each 24-bit one converts to the planes of the tests' own BMP of that picture.
#include <gtest/gtest.h>

#include <fstream>

#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/reference_output.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

const fs::path editors = fs::path(BMP2EPD_TEST_DATA_DIR) / "editors";

// A plain-text (P3) PPM with maxval 255.
Picture read_ppm(const fs::path& path) {
  std::ifstream in(path);
  std::vector<int> numbers;
  std::string word;
  in >> word;  // "P3"
  while (in >> word) {
    if (word[0] == '#') {
      std::getline(in, word);
      continue;
    }
    numbers.push_back(std::stoi(word));
  }
  Picture picture{numbers.at(0), numbers.at(1), {}};
  for (std::size_t i = 3; i + 2 < numbers.size(); i += 3) {
    picture.pixels.push_back({static_cast<std::uint8_t>(numbers[i]),
                              static_cast<std::uint8_t>(numbers[i + 1]),
                              static_cast<std::uint8_t>(numbers[i + 2])});
  }
  return picture;
}

struct Converted {
  ToolRun run;
  Planes planes;
};

Converted convert(const fs::path& bmp) {
  const ScratchDir dir;
  const auto run = run_tool({bmp, dir / "out.c"});
  return {run, run.status == 0 ? planes_from_c_source(read_file(dir / "out.c")) : Planes{}};
}

struct EditorFile {
  const char* name;
  int bit_count;  // as the editor chose it
};

const EditorFile editor_files[] = {
    {"imagemagick-default.bmp", 24},  // 124-byte header
    {"imagemagick-bmp3.bmp", 24},     // 40-byte header
    {"pillow.bmp", 24},
    {"ppmtobmp-24.bmp", 24},
    {"ppmtobmp-default.bmp", 4},  // six colours: ppmtobmp picks a 4-bit palette
};

TEST(EditorFiles, ConvertToTheSamePlanesAsTheBuildersFile) {
  const Picture source = read_ppm(editors / "source.ppm");
  ASSERT_EQ(source.pixels.size(), 13u * 5u);
  const ScratchDir dir;
  write_file(dir / "builder.bmp", make_bmp(source));
  const Planes expected = convert(dir / "builder.bmp").planes;
  ASSERT_EQ(expected, reference_planes(source));

  for (const auto& file : editor_files) {
    SCOPED_TRACE(file.name);
    const auto converted = convert(editors / file.name);
    if (file.bit_count == 24) {
      EXPECT_EQ(converted.run.status, 0) << converted.run.output;
      EXPECT_EQ(converted.planes, expected);
    } else {
      EXPECT_EQ(converted.run.status, 1);
      EXPECT_NE(converted.run.output.find(platform_text(depth_line(file.bit_count))),
                std::string::npos)
          << converted.run.output;
    }
  }
}

}  // namespace
