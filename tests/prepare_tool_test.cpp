// bmp2epd-prepare as its users run it: every format it reads gives the panel's colours exactly,
// transparency comes out white, turning and fitting put each part where it belongs, dithering
// keeps the picture's brightness in the panel's colours only, and every wrong option or picture
// is one line, status 1, with the output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "prepare/driver.h"
#include "prepare/picture.h"
#include "support/bmp_builder.h"
#include "support/bmp_pixels.h"
#include "support/in_process.h"
#include "support/png_writer.h"
#include "support/shell.h"
#include "support/stb_writer.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

ToolRun run_prepare(const std::vector<fs::path>& args) {
  return run_program(BMP2EPD_PREPARE_EXE, args);
}

class PrepareTool : public ::testing::Test {
 protected:
  ScratchDir dir;
  fs::path out = dir.path() / "out.bmp";

  Picture prepared(const std::vector<fs::path>& args) {
    const auto run = run_prepare(args);
    EXPECT_EQ(run.status, 0) << run.output;
    auto picture = read_24bit_bmp(out);
    EXPECT_TRUE(picture.has_value());
    return picture.value_or(Picture{});
  }
};

// Columns of 8 pixels: white, mid grey, black, red.
Rgba four_columns(std::int32_t x, std::int32_t) {
  constexpr Rgba colours[] = {
      {255, 255, 255, 255}, {128, 128, 128, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}};
  return colours[x / 8 % 4];
}

Rgb column_colour(std::int32_t x) {
  const Rgba c = four_columns(x, 0);
  return {c.r, c.g, c.b};
}

TEST_F(PrepareTool, HelpAndVersion) {
  const auto help = run_prepare({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: bmp2epd-prepare [OPTIONS] PICTURE OUT"), std::string::npos);
  for (const char* option : {"--size", "--contain", "--rotate", "--for", "--dither"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const auto version = run_prepare({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, platform_text("bmp2epd-prepare 1.0\n"));
}

TEST_F(PrepareTool, APictureOfThePanelsColoursKeepsEveryPixel) {
  const fs::path picture = dir.path() / "columns.png";
  write_png(picture, draw(32, 3, four_columns));
  const auto run = run_prepare({picture, out});
  EXPECT_EQ(run.output, platform_text("Wrote " + out.string() +
                                      ": 32 x 3 pixels in the planes panel's colours, not "
                                      "dithered\n"));
  const Picture got = *read_24bit_bmp(out);
  ASSERT_EQ(got.width, 32);
  ASSERT_EQ(got.height, 3);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 32; ++x) ASSERT_EQ(got.at(x, y), column_colour(x)) << x;
  }
  // bmp2epd takes it as it is.
  EXPECT_EQ(run_tool({out, dir.path() / "columns.c"}).status, 0);
}

TEST_F(PrepareTool, SixteenBitsAChannelAreRead) {
  // Red, then white, in a PPM of 16 bits a channel, most significant byte first.
  const fs::path ppm = dir.path() / "deep.ppm";
  std::string bytes = "P6\n2 1\n65535\n";
  for (const int channel : {0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF}) {
    bytes += static_cast<char>(channel >> 8);
    bytes += static_cast<char>(channel & 0xFF);
  }
  write_file(ppm, bytes);
  const Picture got = prepared({ppm, out});
  ASSERT_EQ(got.pixels.size(), 2U);
  EXPECT_EQ(got.at(0, 0), red);
  EXPECT_EQ(got.at(1, 0), white);
}

// In colour and in grey with alpha: what is not there at all is white.
TEST_F(PrepareTool, TransparencyIsLaidOnWhite) {
  const fs::path picture = dir.path() / "logo.png";
  write_png(picture, draw(16, 2, [](std::int32_t x, std::int32_t) -> Rgba {
              if (x < 8) return {0, 0, 0, 0};  // black, but not there at all
              return {255, 0, 0, 255};
            }));
  const Picture got = prepared({picture, out});
  for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(got.at(x, 1), x < 8 ? white : red) << x;

  write_file(picture, grey_alpha_png_of(draw(16, 2, [](std::int32_t x, std::int32_t) -> Rgba {
               return {0, 0, 0, static_cast<std::uint8_t>(x < 8 ? 0 : 255)};
             })));
  const Picture grey = prepared({picture, out});
  for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(grey.at(x, 1), x < 8 ? white : black) << x;
}

// Four quadrants of 16 x 8 pixels: white, red / black, mid grey.
Rgba quadrants(std::int32_t x, std::int32_t y) {
  if (y < 8) return x < 16 ? Rgba{255, 255, 255, 255} : Rgba{255, 0, 0, 255};
  return x < 16 ? Rgba{0, 0, 0, 255} : Rgba{128, 128, 128, 255};
}

struct Placement {
  std::vector<std::string> options;
  std::int32_t width, height;
  // Points well inside each part, and the colour there.
  std::vector<std::tuple<std::int32_t, std::int32_t, Rgb>> points;
};

TEST_F(PrepareTool, TurningAndFittingPutEachPartWhereItBelongs) {
  const fs::path picture = dir.path() / "quadrants.png";
  write_png(picture, draw(32, 16, quadrants));
  const Placement placements[] = {
      // Clockwise: the left column becomes the top row, its bottom on the left.
      {{"--rotate", "90"},
       16,
       32,
       {{4, 4, black}, {12, 4, white}, {4, 28, mid_grey}, {12, 28, red}}},
      {{"--rotate", "180"}, 32, 16, {{4, 4, mid_grey}, {28, 12, white}}},
      {{"--rotate", "270"}, 16, 32, {{4, 4, red}, {12, 28, black}}},
      // Filled and cut: the middle of the picture at half its size.
      {{"--size", "8x8"}, 8, 8, {{1, 1, white}, {6, 1, red}, {1, 6, black}, {6, 6, mid_grey}}},
      // A square panel takes the middle 16 columns, at the picture's own scale.
      {{"--size", "16x16"}, 16, 16, {{2, 2, white}, {13, 2, red}, {2, 13, black}}},
      // Inside a square panel: white above and below.
      {{"--size", "64x64", "--contain"},
       64,
       64,
       {{32, 4, white},
        {8, 24, white},
        {56, 24, red},
        {8, 40, black},
        {56, 40, mid_grey},
        {32, 60, white}}},
      // A wide picture inside a square panel: half as high as wide, white above and below.
      {{"--size", "16x16", "--contain"},
       16,
       16,
       {{8, 1, white},
        {8, 14, white},
        {2, 5, white},
        {13, 5, red},
        {2, 10, black},
        {13, 10, mid_grey}}},
      // Turned, then fitted.
      {{"--rotate", "90", "--size", "8x16"}, 8, 16, {{6, 2, white}, {2, 14, mid_grey}}},
  };
  for (const auto& placement : placements) {
    std::vector<fs::path> args(placement.options.begin(), placement.options.end());
    SCOPED_TRACE(args.front().string() + " " + args[1].string());
    args.insert(args.end(), {picture, out});
    const Picture got = prepared(args);
    ASSERT_EQ(got.width, placement.width);
    ASSERT_EQ(got.height, placement.height);
    for (const auto& [x, y, colour] : placement.points) {
      EXPECT_EQ(got.at(x, y), colour) << x << ", " << y;
    }
  }
}

// What a panel shows for a colour that a picture prepared for it holds: a four-grey panel's
// light grey travels as mid grey and its dark grey as red.
Rgb shown_on(const std::string& panel, const Rgb& written) {
  if (panel == "grey4" && written == mid_grey) return {170, 170, 170};
  if (panel == "grey4" && written == red) return {85, 85, 85};
  return written;
}

double linear_of(std::uint8_t value) {
  const double v = value / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The fraction of the light that the panel gives, as the eye adds its pixels up.
double mean_light(const Picture& picture, const std::string& panel = "planes") {
  double total = 0;
  for (const Rgb& p : picture.pixels) {
    const Rgb shown = shown_on(panel, p);
    total +=
        0.2126 * linear_of(shown.r) + 0.7152 * linear_of(shown.g) + 0.0722 * linear_of(shown.b);
  }
  return total / static_cast<double>(picture.pixels.size());
}

// A picture of one colour.
RgbaPicture flat(std::int32_t width, std::int32_t height, Rgba colour) {
  return draw(width, height, [=](std::int32_t, std::int32_t) { return colour; });
}

TEST_F(PrepareTool, DitheringKeepsThePicturesLightInThePanelsColoursOnly) {
  // sRGB 188 gives half the light of white.
  const fs::path grey = dir.path() / "grey.png";
  write_png(grey, flat(64, 64, {188, 188, 188, 255}));
  const std::map<std::string, std::set<std::tuple<int, int, int>>> colours = {
      {"bw", {{255, 255, 255}, {0, 0, 0}}},
      {"bwr", {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}}},
      {"grey4", {{255, 255, 255}, {128, 128, 128}, {255, 0, 0}, {0, 0, 0}}},
      {"planes", {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}, {255, 0, 0}}}};
  for (const auto& [panel, written] : colours) {
    for (const char* dither : {"floyd-steinberg", "atkinson"}) {
      SCOPED_TRACE(panel + " " + dither);
      const Picture got = prepared({"--for", panel, "--dither", dither, grey, out});
      // Atkinson lets a quarter of the error go, so it drifts toward the nearer colour.
      EXPECT_NEAR(mean_light(got, panel), 0.5, std::string(dither) == "atkinson" ? 0.08 : 0.01);
      for (const Rgb& p : got.pixels) {
        ASSERT_EQ(written.count({p.r, p.g, p.b}), 1U) << int{p.r} << " " << int{p.g};
      }
      // Grey is not red: no red ink on a panel that has it.
      if (panel == "bwr" || panel == "planes") {
        EXPECT_EQ(std::count(got.pixels.begin(), got.pixels.end(), red), 0);
      }
    }
  }
  // Undithered, a flat picture stays flat.
  const Picture flat_grey = prepared({"--for", "bw", grey, out});
  EXPECT_TRUE(std::all_of(flat_grey.pixels.begin(), flat_grey.pixels.end(),
                          [&](const Rgb& p) { return p == flat_grey.pixels[0]; }));
}

// Fitting adds light, not sRGB numbers: lines of black and white a pixel wide, made smaller by
// each kind of step that fitting takes (a little, by a half, and by a large factor), keep half
// the light, dithered on a black and white panel. Averaged as numbers they would give a fifth.
TEST_F(PrepareTool, FittingMixesColoursInLinearLight) {
  const fs::path lines = dir.path() / "lines.png";
  write_png(lines, draw(320, 160, [](std::int32_t x, std::int32_t) -> Rgba {
              return x % 2 == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
            }));
  for (const char* size : {"300x150", "160x80", "20x10"}) {
    SCOPED_TRACE(size);
    const Picture got =
        prepared({"--size", size, "--for", "bw", "--dither", "floyd-steinberg", lines, out});
    EXPECT_NEAR(mean_light(got, "bw"), 0.5, 0.05);
  }
}

// Dithering aims at the colours that the panel really shows: darker paper takes more of it.
TEST_F(PrepareTool, DitheringAimsAtTheMeasuredPalette) {
  const fs::path grey = dir.path() / "grey.png";
  write_png(grey, flat(64, 64, {188, 188, 188, 255}));
  const Picture got = prepared({"--for", "bw", "--palette", "white=#e8e4d8,black=#262626",
                                "--dither", "floyd-steinberg", grey, out});
  const auto light = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0.2126 * linear_of(r) + 0.7152 * linear_of(g) + 0.0722 * linear_of(b);
  };
  double total = 0;
  for (const Rgb& p : got.pixels)
    total += p == white ? light(0xE8, 0xE4, 0xD8) : light(0x26, 0x26, 0x26);
  EXPECT_NEAR(total / static_cast<double>(got.pixels.size()), 0.5, 0.01);
  EXPECT_EQ(
      run_prepare({"--for", "bw", "--palette", "white=#e8e4d8,black=#262626", grey, out}).output,
      platform_text("Wrote " + out.string() +
                    ": 64 x 64 pixels in the bw panel's colours as measured, not dithered\n"));
}

TEST_F(PrepareTool, RedShowsAsItsLightOnPanelsWithoutRed) {
  const fs::path picture = dir.path() / "red.png";
  write_png(picture, flat(8, 8, {255, 0, 0, 255}));
  for (const char* panel : {"bw", "grey4"}) {
    const Picture got = prepared({"--for", panel, "--dither", "floyd-steinberg", picture, out});
    // Red gives a fifth of white's light.
    EXPECT_NEAR(mean_light(got, panel), 0.21, 0.05) << panel;
    for (const Rgb& p : got.pixels) ASSERT_NE(shown_on(panel, p), red) << panel;
  }
}

// The four greys of a four-grey panel, in order along a ramp, and what the panel shows of them
// through bmp2epd and bmp2epd-layout with no option: white, 170, 85 and black.
TEST_F(PrepareTool, AFourGreyPanelGetsItsFourGreys) {
  const fs::path ramp = dir.path() / "ramp.png";
  write_png(ramp, draw(256, 4, [](std::int32_t x, std::int32_t) {
              const auto v = static_cast<std::uint8_t>(x);
              return Rgba{v, v, v, 255};
            }));
  const Picture got = prepared({"--for", "grey4", ramp, out});
  const Rgb order[] = {black, red, mid_grey, white};  // what carries each grey, darkest first
  std::size_t step = 0;
  for (std::int32_t x = 0; x < 256; ++x) {
    while (step < 3 && got.at(x, 0) != order[step]) ++step;
    ASSERT_EQ(got.at(x, 0), order[step]) << x;
  }
  EXPECT_EQ(step, 3U) << "every grey is used";
  // Nearest in lightness: sRGB 128 is nearer the light grey (L* 70) than the dark (L* 36).
  EXPECT_EQ(got.at(128, 0), mid_grey);
  EXPECT_EQ(got.at(90, 0), red);

  ASSERT_EQ(run_tool({out, dir.path() / "ramp.c"}).status, 0);
  ASSERT_EQ(run_program(layout_program_name(),
                        {"grey4", dir.path() / "ramp.c", dir.path() / "ramp.layout"})
                .status,
            0);
  ASSERT_EQ(run_preview({dir.path() / "ramp.layout", dir.path() / "shown.bmp"}).status, 0);
  const Picture shown = *read_24bit_bmp(dir.path() / "shown.bmp");
  for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
    ASSERT_EQ(shown.pixels[i], shown_on("grey4", got.pixels[i])) << i;
  }
}

// Undithered, each pixel takes the panel colour nearest as a person sees it.
TEST_F(PrepareTool, UnditheredEachColourTakesTheNearestAsAPersonSeesIt) {
  const struct {
    Rgba colour;
    const char* panel;
    Rgb written;
  } cases[] = {
      {{128, 128, 128, 255}, "bw", white},  // L* 54: nearer white than black
      {{128, 128, 128, 255}, "bwr", white},   {{128, 128, 128, 255}, "planes", mid_grey},
      {{0xB0, 0xB0, 0xB0, 255}, "bw", white},  // a menu bar
      {{90, 90, 90, 255}, "bw", black},       {{208, 16, 16, 255}, "bwr", red},
      {{224, 172, 140, 255}, "bwr", white},  // skin
      {{135, 190, 235, 255}, "bwr", white},  // sky
      {{240, 130, 30, 255}, "bwr", red},     // orange
      {{110, 60, 30, 255}, "bwr", black},    // wood
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " " + std::to_string(c.colour.r) + " " +
                 std::to_string(c.colour.g) + " " + std::to_string(c.colour.b));
    const fs::path picture = dir.path() / "flat.png";
    write_png(picture, flat(4, 4, c.colour));
    const Picture got = prepared({"--for", c.panel, picture, out});
    EXPECT_EQ(got.at(0, 0), c.written);
  }
  // Black text on a light bar stays readable.
  const fs::path bar = dir.path() / "bar.png";
  write_png(
      bar, draw(32, 8, [](std::int32_t x, std::int32_t y) {
        return x % 4 == 1 && y > 1 && y < 6 ? Rgba{0, 0, 0, 255} : Rgba{0xB0, 0xB0, 0xB0, 255};
      }));
  const Picture got = prepared({"--for", "bw", bar, out});
  EXPECT_EQ(got.at(0, 0), white);
  EXPECT_EQ(got.at(1, 3), black);
}

// Red goes only where the picture is red or near it: a photo's skin and sky get none, a red
// title most.
TEST_F(PrepareTool, RedIsSpentWhereThePictureIsRed) {
  const fs::path picture = dir.path() / "areas.png";
  // Skin, sky and a red title, side by side, each with a little texture as a photo has.
  write_png(picture, draw(96, 64, [](std::int32_t x, std::int32_t y) {
              const auto noise = static_cast<std::uint8_t>((x * 7 + y * 13) % 9);
              if (x < 32) return Rgba{static_cast<std::uint8_t>(220 + noise), 172, 140, 255};
              if (x < 64) return Rgba{135, static_cast<std::uint8_t>(185 + noise), 235, 255};
              return Rgba{0xD0, 0x10, 0x10, 255};
            }));
  for (const char* dither : {"floyd-steinberg", "atkinson", "none"}) {
    SCOPED_TRACE(dither);
    const Picture got = prepared({"--for", "bwr", "--dither", dither, picture, out});
    std::size_t title_red = 0;
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 96; ++x) {
        if (x < 64) {
          ASSERT_NE(got.at(x, y), red) << x << ", " << y;
        } else {
          title_red += got.at(x, y) == red ? 1 : 0;
        }
      }
    }
    EXPECT_GE(title_red, 32U * 64 * 8 / 10);
  }
}

struct Refusal {
  std::vector<std::string> args;
  std::string line;
};

TEST_F(PrepareTool, AWrongOptionOrValueIsOneLine) {
  const fs::path picture = dir.path() / "columns.png";
  write_png(picture, draw(8, 8, four_columns));
  write_file(out, std::string("the last good picture"));
  const std::string p = picture.string();
  const std::string o = out.string();
  const Refusal refusals[] = {
      {{}, "PICTURE is required"},
      {{p}, "OUT is required"},
      {{"--for", "rgb", p, o}, "--for: rgb is not planes, bwr, bw or grey4"},
      {{"--dither", "ordered", p, o}, "--dither: ordered is not none, floyd-steinberg or atkinson"},
      {{"--rotate", "45", p, o}, "--rotate: 45 is not 0, 90, 180 or 270"},
      {{"--rotate", "090", p, o}, "--rotate: 090 is not 0, 90, 180 or 270"},
      {{"--size", "296", p, o}, "--size: 296 is not WIDTHxHEIGHT, such as 296x128"},
      {{"--size", "0x128", p, o}, "--size: 0x128 has no pixels: a panel is at least 1x1"},
      {{"--size", "99999999999x1", p, o},
       "--size: 99999999999x1 is wider than 2147483647 pixels, more than any picture has"},
      {{"--size", "20000x20000", p, o},
       "--size: 20000x20000 is more pixels than the 33554432 that a picture may have"},
      {{"--contain", p, o}, "--contain: fits the picture to --size, which is not given"},
      {{"--for", "bwr", "--palette", "white=#e8e4d8,black=#262626", p, o},
       "--palette: red is missing: the bwr panel shows white, black and red"},
      {{"--for", "grey4", "--palette",
        "white=#ffffff,light-grey=#aaaaaa,dark-grey=#55555,black=#000000", p, o},
       "--palette: dark-grey=#55555 is not #rrggbb, such as #e8e4d8"},
      {{"--for", "bw", "--palette", "white=#ffffff,black=#000000,red=#ff0000", p, o},
       "--palette: \"red\" is not a colour of the bw panel, which shows white and black"},
      {{"--palette", "white=#ffffff,black=#000000,red=#ff0000", p, o},
       "--palette: mid-grey is missing: the planes panel shows white, mid-grey, black and red"},
      {{"--frame", p, o},
       "the option --frame is not known (a file whose name begins with - goes after --)"},
      {{"-s", "10x10", p, o},
       "the option -s is not known (a file whose name begins with - goes after --)"},
      {{"--rotate", "90", "--rotate", "90", p, o}, "--rotate is given twice"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.line);
    std::vector<fs::path> args(refusal.args.begin(), refusal.args.end());
    const auto run = run_prepare(args);
    EXPECT_EQ(run.output,
              platform_text("Error: " + refusal.line + " (--help shows the options)\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(out), "the last good picture");
    // Checking the options gives the same verdict.
    args.insert(args.begin(), "--check");
    const auto check = run_prepare(args);
    EXPECT_EQ(check.output, run.output);
    EXPECT_EQ(check.status, 1);
  }
}

// A build system checks a picture's options when it is set up, before the picture is read.
TEST_F(PrepareTool, CheckingRightOptionsReadsAndWritesNoFile) {
  const fs::path made = dir.path() / "made.bmp";
  const auto check = run_prepare({"--check", "--size", "296x128", "--contain", "--rotate", "90",
                                  "--for", "bw", "--palette", "white=#e8e4d8,black=#262626",
                                  "--dither", "atkinson", dir.path() / "absent.png", made});
  EXPECT_EQ(check.output, "");
  EXPECT_EQ(check.status, 0);
  EXPECT_FALSE(fs::exists(made));
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
  const std::string text = read_file(path);
  return {text.begin(), text.end()};
}

TEST_F(PrepareTool, AWrongPictureIsOneLineAndTheOutputStaysAsItWas) {
  const fs::path png = dir.path() / "columns.png";
  write_png(png, draw(64, 64, four_columns));
  const auto whole = bytes_of(png);
  // Declared 20000 x 20000: refused before its pixels are decoded.
  auto huge = whole;
  for (const std::size_t at : {18U, 22U}) huge[at] = 0x4E, huge[at + 1] = 0x20;  // 20000
  write_file(dir.path() / "huge.png", huge);
  auto huge_bmp = make_bmp(picture_from_rows({"WR", "GK"}));
  for (const std::size_t at : {18U, 22U}) huge_bmp[at] = 0x20, huge_bmp[at + 1] = 0x4E;  // 20000
  write_file(dir.path() / "huge.bmp", huge_bmp);
  auto empty_bmp = make_bmp(picture_from_rows({"WR", "GK"}));
  empty_bmp[18] = 0;  // no pixels across
  write_file(dir.path() / "empty.bmp", empty_bmp);
  write_file(dir.path() / "cut.png", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 120));
  write_file(dir.path() / "notes.txt", std::string("not a picture\n"));
  // A Huffman table of 300 codes, which the decoder would build past the end of its array.
  std::vector<std::uint8_t> jpeg(9 + 14 + 300, 0);
  const std::uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x3F, 0x00, 255, 45};
  std::copy(std::begin(start), std::end(start), jpeg.begin());
  write_file(dir.path() / "tables.jpg", jpeg);
  jpeg.insert(jpeg.begin(), 3, 0xFF);  // fill bytes, which the decoder skips
  write_file(dir.path() / "filled.jpg", jpeg);
  // An uncompressed format read as if zeros followed its end: cut short, it is refused too.
  write_file(dir.path() / "cut.ppm", std::string("P6\n4 4\n255\nabcdef"));
  write_file(out, std::string("the last good picture"));
  const auto shown = [&](const char* name) {
    std::string text = "\"";
    text += (dir.path() / name).string();
    return text + "\"";
  };
  const std::pair<const char*, std::string> cases[] = {
      {"huge.png",
       "Error: " + shown("huge.png") + " is more pixels than the 33554432 that a picture may have"},
      {"huge.bmp", "Error: " + shown("huge.bmp") +
                       " is 20000 x 20000 pixels, more than the 33554432 that a picture may have"},
      {"cut.png", "Error: " + shown("cut.png") + " cannot be decoded: "},
      {"cut.ppm",
       "Error: " + shown("cut.ppm") + " cannot be decoded: the file ends before its picture does"},
      {"empty.bmp", "Error: " + shown("empty.bmp") + " cannot be decoded: it has no pixels"},
      {"tables.jpg", "Error: " + shown("tables.jpg") +
                         " cannot be decoded: a Huffman table holds more than 256 codes"},
      {"filled.jpg", "Error: " + shown("filled.jpg") +
                         " cannot be decoded: a Huffman table holds more than 256 codes"},
      {"notes.txt", "Error: " + shown("notes.txt") +
                        " is not a picture that bmp2epd-prepare reads (PNG, JPEG, GIF, BMP, TGA, "
                        "PPM or PGM)"},
      {"absent.png", "Error# 2: " + std::string(std::strerror(2)) +
                         " reading the picture: " + shown("absent.png")},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    const auto run = run_prepare({dir.path() / name, out});
    EXPECT_EQ(run.output.rfind(platform_text(line), 0), 0U) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(out), "the last good picture");
  }
  // Never a BMP named as another format.
  const auto misnamed = run_prepare({png, dir.path() / "out.png"});
  EXPECT_EQ(misnamed.output,
            platform_text("Error: \"" + (dir.path() / "out.png").string() +
                          "\" is named .png, but is written as a 24-bit BMP: name it .bmp\n"));
  EXPECT_EQ(misnamed.status, 1);
  // Never the picture itself.
  const auto same = run_prepare({png, png});
  EXPECT_EQ(same.output,
            platform_text("Error: the output is the picture: \"" + png.string() + "\"\n"));
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(bytes_of(png), whole);
}

// A file of a kind that is not read says what it is, from its first bytes; one that is damaged
// says how in a few words of its own; one too large for its pixels is refused before it is read
// to its end.
TEST_F(PrepareTool, AFileThatIsNotReadSaysWhatItIs) {
  write_file(out, std::string("the last good picture"));
  const auto at = [&](const char* name) { return dir.path() / name; };
  const auto shown = [&](const char* name) { return "Error: \"" + at(name).string() + "\" "; };
  write_file(at("a.pbm"), std::string("P4\n8 1\n\xF0"));
  write_file(at("a.pgm"), std::string("P2\n1 1\n255\n128\n"));
  write_file(at("a.tiff"), std::string("II*\0\x08\0\0\0", 8));
  write_file(at("a.ico"), std::string("\0\0\1\0\1\0", 6));
  write_file(at("a.webp"), std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  write_file(at("a.svg"), std::string("\n  <svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  // A JPEG of more scans than an encoder writes: its frame header, then 101 empty scans.
  std::string scans("\xFF\xD8\xFF\xC2\0\x0B\x08\0\x01\0\x01\x01\x01\x11\0", 15);
  for (int i = 0; i <= bmp2epd::most_jpeg_scans; ++i) {
    scans += std::string("\xFF\xDA\0\x08\x01\x01\0\0\0\0", 10);
  }
  write_file(at("scans.jpg"), scans + "\xFF\xD9");
  // A small PNG, and then more than its pixels and other data can need.
  write_png(at("small.png"), draw(8, 8, four_columns));
  std::string padded = read_file(at("small.png"));
  padded.append(bmp2epd::most_picture_extra_bytes + 1024, '\0');
  write_file(at("padded.png"), padded);
  const std::string formats = "(PNG, JPEG, GIF, BMP, TGA, PPM or PGM)";
  const std::pair<const char*, std::string> cases[] = {
      {"a.pbm", shown("a.pbm") +
                    "is a PBM picture (1 bit a pixel), which bmp2epd-prepare does "
                    "not read " +
                    formats},
      {"a.pgm", shown("a.pgm") +
                    "is a PGM picture in plain text, which bmp2epd-prepare does not "
                    "read " +
                    formats},
      {"a.tiff",
       shown("a.tiff") + "is a TIFF picture, which bmp2epd-prepare does not read " + formats},
      {"a.ico",
       shown("a.ico") + "is an icon (ICO), which bmp2epd-prepare does not read " + formats},
      {"a.webp",
       shown("a.webp") + "is a WebP picture, which bmp2epd-prepare does not read " + formats},
      {"a.svg",
       shown("a.svg") + "is an SVG drawing, which bmp2epd-prepare does not read " + formats},
      {"scans.jpg", shown("scans.jpg") + "cannot be decoded: it has more than 100 scans, more "
                                         "than an encoder writes"},
      {"padded.png", shown("padded.png") + "holds more bytes than a picture of 8 x 8 pixels "
                                           "needs, beyond the 16777216 that its other data may "
                                           "have"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    const auto run = run_prepare({at(name), out});
    EXPECT_EQ(run.output, platform_text(line + "\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(out), "the last good picture");
  }
  // A file larger than any picture is refused by its size, without being read.
  const fs::path huge = at("huge.png");
  fs::copy_file(at("small.png"), huge);
  fs::resize_file(huge, bmp2epd::most_picture_file_bytes + 1);
  EXPECT_EQ(run_prepare({huge, out}).output,
            platform_text(shown("huge.png") +
                          "is larger than the 268435456 bytes that a picture may have\n"));
  // BMP Suite's RLE-compressed BMP and its BMP that holds a PNG, in words of this program's.
  const fs::path suite = BMP2EPD_BMPSUITE_DIR;
  if (fs::exists(suite / "g" / "pal8rle.bmp")) {
    EXPECT_EQ(run_prepare({suite / "g" / "pal8rle.bmp", out}).output,
              platform_text("Error: \"" + (suite / "g" / "pal8rle.bmp").string() +
                            "\" cannot be decoded: the BMP is compressed with RLE, which is not "
                            "read: save it uncompressed\n"));
    EXPECT_EQ(run_prepare({suite / "q" / "rgb24png.bmp", out}).output,
              platform_text("Error: \"" + (suite / "q" / "rgb24png.bmp").string() +
                            "\" cannot be decoded: the BMP holds a JPEG or PNG, which is not "
                            "read: save it uncompressed\n"));
  }
}

#ifndef _WIN32
TEST_F(PrepareTool, EveryFormatGivesThePanelsColoursExactly) {
  const std::string python = python_with_pillow();
  if (python.empty()) GTEST_SKIP() << "the formats are written with Pillow (python3-pil)";
  const fs::path script = dir.path() / "write.py";
  // Columns of 8: white, mid grey, black, red; 16 rows, so that JPEG's blocks hold one colour.
  write_file(script, std::string(R"(import sys
from PIL import Image
folder = sys.argv[1]
colours = [(255, 255, 255), (128, 128, 128), (0, 0, 0), (255, 0, 0)]
picture = Image.new("RGB", (32, 16))
picture.putdata([colours[x // 8] for y in range(16) for x in range(32)])
picture.save(f"{folder}/p.png")
picture.save(f"{folder}/p.jpg", quality=95, subsampling=0)
picture.save(f"{folder}/progressive.jpg", quality=95, subsampling=0, progressive=True)
picture.save(f"{folder}/p.gif")
picture.convert("P").save(f"{folder}/p8.bmp")
picture.save(f"{folder}/p.tga")
picture.save(f"{folder}/p.ppm")
picture.convert("L").save(f"{folder}/p.pgm")
picture.convert("RGBA").save(f"{folder}/p32.tga", compression="tga_rle")
)"));
  ASSERT_TRUE(run_logged(python + " " + shell_quoted(script) + " " + shell_quoted(dir.path()),
                         dir.path() / "python.log"));
  for (const char* name : {"p.png", "p.jpg", "progressive.jpg", "p.gif", "p8.bmp", "p.tga", "p.ppm",
                           "p.pgm", "p32.tga"}) {
    SCOPED_TRACE(name);
    const Picture got = prepared({dir.path() / name, out});
    ASSERT_EQ(got.width, 32);
    ASSERT_EQ(got.height, 16);
    const bool grey_only = std::string(name) == "p.pgm";
    for (std::int32_t y = 0; y < 16; ++y) {
      for (std::int32_t x = 0; x < 32; ++x) {
        // Red in grey is 76, whose lightness is nearer mid grey's than black's.
        const Rgb expected = grey_only && x >= 24 ? mid_grey : column_colour(x);
        ASSERT_EQ(got.at(x, y), expected) << x << ", " << y;
      }
    }
  }
}
#endif

}  // namespace

namespace {

// A run of the driver in this process: the sweeps below start it hundreds of times. Its console
// and its warnings are files of the test's own folder (a temporary stream is not always
// available under Wine).
struct PreparedInProcess : test::ToolRun {
  std::string warnings;
};

PreparedInProcess prepare_in_process(const std::vector<fs::path>& args) {
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  const fs::path console_path = args.back().parent_path() / "console.txt";
  const fs::path warnings_path = args.back().parent_path() / "warnings.txt";
  const File console(std::fopen(console_path.string().c_str(), "w+b"), &std::fclose);
  const File warnings(std::fopen(warnings_path.string().c_str(), "w+b"), &std::fclose);
  if (!console || !warnings) throw std::runtime_error("no console file");
  const test::Arguments arguments("bmp2epd-prepare", args);
  PreparedInProcess run;
  run.status = bmp2epd::run_prepare(arguments.argv(), console.get(), warnings.get());
  std::fflush(console.get());
  std::fflush(warnings.get());
  run.output = test::read_file(console_path);
  run.warnings = test::read_file(warnings_path);
  return run;
}

void expect_one_line_or_a_picture(const PreparedInProcess& run, const fs::path& out) {
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_LE(std::count(run.warnings.begin(), run.warnings.end(), '\n'), 1) << run.warnings;
  if (run.status == 0) {
    EXPECT_TRUE(test::read_24bit_bmp(out).has_value());
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("Error", 0), 0U) << run.output;
  }
}

// A PNG stored and one compressed, and a JPEG: each cut short anywhere is refused,
// but where no pixel needs what is cut (a PNG's last checksum).
// A full disk fails the run with its line, for a small picture and one of several pieces.
TEST_F(PrepareTool, AFullDiskFailsTheRun) {
  const auto full = full_device(dir);
  if (!full) GTEST_SKIP() << "no full device of the test's own can be made here (needs root)";
  const fs::path picture = dir.path() / "picture.png";
  for (const std::int32_t width : {16, 1200}) {
    SCOPED_TRACE(width);
    write_png(picture, flat(width, 600, {200, 30, 30, 255}));
    const auto run = run_prepare({picture, *full});
    EXPECT_EQ(run.output, "Error# " + std::to_string(ENOSPC) + ": " + std::strerror(ENOSPC) +
                              " writing the output: \"" + full->string() + "\"\n");
    EXPECT_EQ(run.status, 1);
  }
}

TEST_F(PrepareTool, EveryCutOfAPictureIsOneLineOrTheWholePicture) {
  const RgbaPicture columns = draw(16, 16, four_columns);
  std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files;
  write_png(dir.path() / "stored.png", draw(16, 4, four_columns));
  files.emplace_back("stored.png", bytes_of(dir.path() / "stored.png"));
  files.emplace_back("compressed.png", compressed_png_of(columns));
  files.emplace_back("baseline.jpg", jpeg_of(columns));
  for (auto& [name, whole] : files) {
    SCOPED_TRACE(name);
    const fs::path file = dir.path() / name;
    write_file(file, whole);
    ASSERT_EQ(prepare_in_process({file, out}).status, 0);
    const std::string picture = read_file(out);
    const fs::path cut = dir.path() / ("cut-" + std::string(name));
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      write_file(cut, std::vector<std::uint8_t>(
                          whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
      fs::remove(out);
      const auto run = prepare_in_process({cut, out});
      expect_one_line_or_a_picture(run, out);
      if (run.status == 0) {
        EXPECT_EQ(read_file(out), picture);
        EXPECT_GE(length + 4, whole.size()) << "more than a checksum cut";
      }
    }
  }
}

TEST_F(PrepareTool, EveryBmpSuiteFileIsOneLineOrAPicture) {
  const fs::path suite = BMP2EPD_BMPSUITE_DIR;
  if (!fs::exists(suite / "g")) GTEST_SKIP() << "no BMP Suite in " << suite;
  std::size_t pictures = 0;
  for (const char* part : {"g", "q", "b"}) {
    for (const auto& entry : fs::directory_iterator(suite / part)) {
      if (entry.path().extension() != ".bmp") continue;
      SCOPED_TRACE(entry.path().string());
      const auto run = prepare_in_process({entry.path(), out});
      expect_one_line_or_a_picture(run, out);
      pictures += run.status == 0 ? 1 : 0;
    }
  }
  // Most of the suite's good files are read.
  EXPECT_GT(pictures, 40U);
}

// Every size that the pixel limit lets through is made, however far it stretches or shrinks the
// picture along one side, and one pixel more is refused.
TEST_F(PrepareTool, EverySizeUpToThePixelLimitIsMade) {
  const fs::path dot = dir.path() / "dot.png";
  write_png(dot, flat(1, 1, {128, 128, 128, 255}));
  const struct {
    const char* size;
    std::int32_t width, height;
  } made[] = {{"33554432x1", 33554432, 1}, {"1x33554432", 1, 33554432}};
  for (const auto& m : made) {
    SCOPED_TRACE(m.size);
    const auto run = prepare_in_process({"--size", m.size, dot, out});
    EXPECT_EQ(run.status, 0) << run.output;
    // The header's size, and the file's length for its rows.
    const std::string head = read_file(out).substr(0, 26);
    ASSERT_EQ(head.size(), 26U);
    const auto le32 = [&](std::size_t at) {
      return static_cast<std::int32_t>(static_cast<std::uint8_t>(head[at]) |
                                       static_cast<std::uint8_t>(head[at + 1]) << 8 |
                                       static_cast<std::uint8_t>(head[at + 2]) << 16 |
                                       static_cast<std::uint8_t>(head[at + 3]) << 24);
    };
    EXPECT_EQ(le32(18), m.width);
    EXPECT_EQ(le32(22), m.height);
    EXPECT_EQ(fs::file_size(out), 54 + static_cast<std::uintmax_t>((3 * m.width + 3) / 4 * 4) *
                                           static_cast<std::uintmax_t>(m.height));
  }
  for (const char* size : {"33554433x1", "1x33554433", "5793x5793"}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(prepare_in_process({"--size", size, dot, out}).output,
              "Error: --size: " + std::string(size) +
                  " is more pixels than the 33554432 that a picture may have (--help shows the "
                  "options)\n");
  }
  // A side shrunk two hundred thousand times: averaged over boxes first, and still its grey.
  const fs::path column = dir.path() / "column.pgm";
  write_file(column, "P5\n1 200000\n255\n" + std::string(200000, '\x80'));
  ASSERT_EQ(prepare_in_process({"--size", "1x1", column, out}).status, 0);
  EXPECT_EQ(read_24bit_bmp(out)->at(0, 0), mid_grey);
}

// A phone's photo stored sideways is turned as its EXIF Orientation says, before --rotate: each
// of the tag's eight values, in both byte orders.
TEST_F(PrepareTool, APhotoIsTurnedAsItsCameraSaysFirst) {
  // Quadrants of 16 x 16, each of one colour, so that JPEG's blocks keep them exact: white, red
  // / black, mid grey, as it was taken.
  const RgbaPicture stored = draw(32, 32, [](std::int32_t x, std::int32_t y) {
    if (y < 16) return x < 16 ? Rgba{255, 255, 255, 255} : Rgba{255, 0, 0, 255};
    return x < 16 ? Rgba{0, 0, 0, 255} : Rgba{128, 128, 128, 255};
  });
  const auto top_left = [](const Picture& p) { return p.at(4, 4); };
  const auto top_right = [](const Picture& p) { return p.at(27, 4); };
  const auto bottom_left = [](const Picture& p) { return p.at(4, 27); };
  // How the stored pixels look once turned, by the tag's value: the quadrants from the top left,
  // clockwise.
  const struct {
    std::uint16_t orientation;
    std::array<Rgb, 3> seen;  // top left, top right, bottom left
  } cases[] = {
      {1, {white, red, black}},      {2, {red, white, mid_grey}}, {3, {mid_grey, black, red}},
      {4, {black, mid_grey, white}}, {5, {white, black, red}},    {6, {black, white, mid_grey}},
      {7, {mid_grey, red, black}},   {8, {red, mid_grey, white}}, {0, {white, red, black}},
      {9, {white, red, black}},  // out of range: as stored
  };
  const fs::path photo = dir.path() / "photo.jpg";
  for (const bool big_endian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.orientation) + (big_endian ? " MM" : " II"));
      write_file(photo, with_exif_orientation(jpeg_of(stored), c.orientation, big_endian));
      const Picture got = prepared({photo, out});
      EXPECT_EQ(top_left(got), c.seen[0]);
      EXPECT_EQ(top_right(got), c.seen[1]);
      EXPECT_EQ(bottom_left(got), c.seen[2]);
    }
  }
  // --rotate turns what the camera saw.
  write_file(photo, with_exif_orientation(jpeg_of(stored), 6, false));
  const Picture turned = prepared({"--rotate", "90", photo, out});
  EXPECT_EQ(top_left(turned), mid_grey);
  EXPECT_EQ(top_right(turned), black);
}

// A picture that comes out nearly all one colour that it had far less of says so on its own
// stream, with the option that helps, and is written all the same.
TEST_F(PrepareTool, APictureThatCollapsesIsTold) {
  const fs::path dark = dir.path() / "dark.png";
  // A dark photo: greys from 20 to 100, and a few light pixels.
  write_png(dark, draw(64, 64, [](std::int32_t x, std::int32_t y) {
              const auto v =
                  static_cast<std::uint8_t>(x == 0 && y == 0 ? 250 : 20 + (x + y) * 80 / 126);
              return Rgba{v, v, v, 255};
            }));
  const auto run = prepare_in_process({"--for", "bw", dark, out});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.warnings, "Warning: " + out.string() +
                              " is 99 % black, where the picture is 2 % near it: --dither "
                              "floyd-steinberg keeps its tones\n");
  EXPECT_TRUE(read_24bit_bmp(out).has_value());
  // Dithered, its tones are kept; and a page that is nearly all white paper is no collapse.
  EXPECT_EQ(prepare_in_process({"--for", "bw", "--dither", "floyd-steinberg", dark, out}).warnings,
            "");
  const fs::path page = dir.path() / "page.png";
  write_png(page, draw(64, 64, [](std::int32_t x, std::int32_t y) {
              return x == y ? Rgba{0, 0, 0, 255} : Rgba{250, 250, 250, 255};
            }));
  EXPECT_EQ(prepare_in_process({"--for", "bw", page, out}).warnings, "");
}

}  // namespace
