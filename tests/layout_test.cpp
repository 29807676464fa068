// bmp2epd-layout end to end: each layout drawn through a model of the display library call that
// docs/display_libraries.md gives for it, every pixel against the class that the preview shows for
// the picture, and the command line's refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <span>

#include "planes/pixel_class.h"
#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/reference_output.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// What a panel shows at a pixel.
enum class Seen { white, light_grey, dark_grey, black, red };

const char* seen_name(Seen seen) {
  switch (seen) {
    case Seen::white: return "white";
    case Seen::light_grey: return "light grey";
    case Seen::dark_grey: return "dark grey";
    case Seen::black: return "black";
    case Seen::red: return "red";
  }
  return "?";
}

struct Panel {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<Seen> pixels;

  Panel(std::int64_t w, std::int64_t h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w * h), Seen::white) {}
  Seen& at(std::int64_t x, std::int64_t y) {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  Seen at(std::int64_t x, std::int64_t y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

// A written layout file, read back as a compiler reads its macros and arrays.
struct LayoutFile {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t row_bytes = 0;
  std::map<std::string, std::vector<std::uint8_t>> arrays;
};

LayoutFile read_layout(const std::string& text, const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  LayoutFile file;
  const auto macro = [&](const std::string& suffix) {
    std::smatch match;
    const std::regex pattern("#define " + upper + "_" + suffix + " ([0-9]+)\r?\n");
    EXPECT_TRUE(std::regex_search(text, match, pattern)) << suffix;
    return std::stoll(match[1]);
  };
  file.width = macro("WIDTH_PIXELS");
  file.height = macro("HEIGHT_PIXELS");
  file.row_bytes = macro("WIDTH_BYTES");
  for (const char* suffix : {"black", "red", "grey"}) {
    const std::string head = "const unsigned char " + name + "_" + suffix + "[] PROGMEM = {";
    const auto start = text.find(head);
    if (start == std::string::npos) continue;
    auto& bytes = file.arrays[suffix];
    const auto end = text.find("};", start);
    std::string body = text.substr(start + head.size(), end - start - head.size());
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = body.find("0x", at)) != std::string::npos; at += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(body.substr(at + 2, 2), nullptr, 16)));
    }
    for (const char c : body) lines += c == '\n';
    EXPECT_EQ(static_cast<std::int64_t>(lines) - 1, file.height) << "one row a line";
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), file.row_bytes * file.height) << suffix;
  }
  return file;
}

// The display libraries' calls, as ../shared's notes on them say they read a bitmap.
namespace library {

bool bit_at(const std::vector<std::uint8_t>& bitmap, std::int64_t row_bytes, std::int64_t i,
            std::int64_t j) {
  return (bitmap.at(static_cast<std::size_t>(j * row_bytes + i / 8)) >> (7 - i % 8) & 1) != 0;
}

unsigned level_at(const std::vector<std::uint8_t>& bitmap, std::int64_t row_bytes, std::int64_t i,
                  std::int64_t j) {
  return bitmap.at(static_cast<std::size_t>(j * row_bytes + i / 4)) >> (6 - 2 * (i % 4)) & 3U;
}

Seen four_grey(unsigned level) {
  constexpr Seen levels[] = {Seen::black, Seen::dark_grey, Seen::light_grey, Seen::white};
  return levels[level];
}

// Adafruit GFX drawBitmap: rows of (w + 7) / 8 bytes; a 1 bit drawn in the colour, a 0 bit left.
void draw_bitmap(Panel& panel, std::int64_t x, std::int64_t y,
                 const std::vector<std::uint8_t>& bitmap, std::int64_t w, std::int64_t h,
                 Seen colour) {
  for (std::int64_t j = 0; j < h; ++j) {
    for (std::int64_t i = 0; i < w; ++i) {
      if (bit_at(bitmap, (w + 7) / 8, i, j)) panel.at(x + i, y + j) = colour;
    }
  }
}

// GxEPD2_3C drawImage: both planes straight to the controller, rows of (w + 7) / 8 bytes; ink is
// a 0 bit, or with invert a 1 bit, in both; red ink shows red, else black ink black.
void draw_image_3c(Panel& panel, const std::vector<std::uint8_t>& black,
                   const std::vector<std::uint8_t>& red, std::int64_t x, std::int64_t y,
                   std::int64_t w, std::int64_t h, bool invert) {
  for (std::int64_t j = 0; j < h; ++j) {
    for (std::int64_t i = 0; i < w; ++i) {
      const bool black_ink = bit_at(black, (w + 7) / 8, i, j) == invert;
      const bool red_ink = bit_at(red, (w + 7) / 8, i, j) == invert;
      panel.at(x + i, y + j) = red_ink ? Seen::red : black_ink ? Seen::black : Seen::white;
    }
  }
}

// GxEPD2_4G drawGreyPixmap: rows of (w + 3) / 4 bytes, 3 white to 0 black.
void draw_grey_pixmap(Panel& panel, const std::vector<std::uint8_t>& bitmap, std::int64_t x,
                      std::int64_t y, std::int64_t w, std::int64_t h) {
  for (std::int64_t j = 0; j < h; ++j) {
    for (std::int64_t i = 0; i < w; ++i) {
      panel.at(x + i, y + j) = four_grey(level_at(bitmap, (w + 3) / 4, i, j));
    }
  }
}

// GxEPD2_4G writeImage_4G: each row taken as w rounded up to 8 pixels, 2 bits each, all of
// which reach the controller.
void write_image_4g(Panel& panel, const std::vector<std::uint8_t>& bitmap, std::int64_t x,
                    std::int64_t y, std::int64_t w, std::int64_t h) {
  const std::int64_t padded = (w + 7) / 8 * 8;
  for (std::int64_t j = 0; j < h; ++j) {
    for (std::int64_t i = 0; i < padded; ++i) {
      panel.at(x + i, y + j) = four_grey(level_at(bitmap, padded / 4, i, j));
    }
  }
}

// Waveshare: Paint_DrawBitMap copies WidthByte x HeightByte bytes into an image of that size;
// EPD_*b_Display(black, red) shows red where the red image has a 0, else black where the black
// image has one; a scale 4 image shows its levels, 3 white to 0 black.
void display_two_images(Panel& panel, const std::vector<std::uint8_t>& black,
                        const std::vector<std::uint8_t>* red) {
  const std::int64_t width_byte = (panel.width + 7) / 8;
  for (std::int64_t j = 0; j < panel.height; ++j) {
    for (std::int64_t i = 0; i < panel.width; ++i) {
      const bool red_ink = red != nullptr && !bit_at(*red, width_byte, i, j);
      const bool black_ink = !bit_at(black, width_byte, i, j);
      panel.at(i, j) = red_ink ? Seen::red : black_ink ? Seen::black : Seen::white;
    }
  }
}

void display_four_grey_image(Panel& panel, const std::vector<std::uint8_t>& image) {
  for (std::int64_t j = 0; j < panel.height; ++j) {
    for (std::int64_t i = 0; i < panel.width; ++i) {
      panel.at(i, j) = four_grey(level_at(image, (panel.width + 3) / 4, i, j));
    }
  }
}

}  // namespace library

struct Options {
  const char* layout;
  std::vector<std::string> flags;
};

// The value that the options give a flag, or the fallback.
std::string flag(const Options& options, const std::string& name, const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < options.flags.size(); ++i) {
    if (options.flags[i] == name) return options.flags[i + 1];
  }
  return fallback;
}

// How each class of the picture must show for a layout's options, at a pixel of the drawn
// picture (where a checker falls).
Seen expected_colour(const Rgb& rgb, const Options& options, std::int64_t x, std::int64_t y) {
  const auto pixel = bmp2epd::classify_pixel(rgb.r, rgb.g, rgb.b);
  const auto flag = [&](const std::string& name, const std::string& fallback) {
    return ::flag(options, name, fallback);
  };
  const std::string layout = options.layout;
  // Four greys show red as their dark grey unless asked otherwise.
  const std::string red = flag("--red", layout == "grey4" ? "dark-grey" : "black");
  if (layout == "grey4") {
    if (pixel.red)
      return red == "white" ? Seen::white : red == "dark-grey" ? Seen::dark_grey : Seen::black;
    return pixel.level == 0 ? Seen::white : pixel.level == 1 ? Seen::light_grey : Seen::black;
  }
  if (pixel.red) {
    if (layout == "bwr") return Seen::red;
    return red == "white" ? Seen::white : Seen::black;
  }
  if (pixel.level == 0) return Seen::white;
  if (pixel.level == 3) return Seen::black;
  const std::string mid = flag("--mid", "checker");
  if (mid == "white") return Seen::white;
  if (mid == "black") return Seen::black;
  return (x + y) % 2 != 0 ? Seen::black : Seen::white;
}

// The picture turned clockwise.
Picture turned(const Picture& picture, int degrees) {
  if (degrees == 0) return picture;
  const bool quarter = degrees == 90 || degrees == 270;
  Picture out{
      quarter ? picture.height : picture.width, quarter ? picture.width : picture.height, {}};
  for (std::int32_t y = 0; y < out.height; ++y) {
    for (std::int32_t x = 0; x < out.width; ++x) {
      if (degrees == 90) out.pixels.push_back(picture.at(y, picture.height - 1 - x));
      if (degrees == 180) {
        out.pixels.push_back(picture.at(picture.width - 1 - x, picture.height - 1 - y));
      }
      if (degrees == 270) out.pixels.push_back(picture.at(picture.width - 1 - y, x));
    }
  }
  return out;
}

constexpr std::int32_t widths[] = {1, 7, 8, 9, 13, 20};

class Layout : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path picture_bmp = dir / "picture.bmp";
  const fs::path planes = dir / "picture.c";
  const fs::path out = dir / "picture.h";

  // Converts the picture, then lays it out; the layout file read back.
  LayoutFile lay_out(const Picture& picture, const Options& options) {
    write_file(picture_bmp, make_bmp(picture));
    EXPECT_EQ(run_tool({picture_bmp, planes}).status, 0);
    std::vector<fs::path> args;
    for (const auto& flag : options.flags) args.emplace_back(flag);
    args.insert(args.end(), {options.layout, planes, out});
    const auto run = run_program(layout_program_name(), args);
    EXPECT_EQ(run.status, 0) << run.output;
    return read_layout(read_file(out), "picture");
  }

  // Each variant at each width: its picture, the picture's layout file read back, checked.
  template <typename Check>
  void for_each_variant(std::span<const Options> variants, Check check) {
    for (const auto& options : variants) {
      for (const std::int32_t width : widths) {
        SCOPED_TRACE(std::string(options.layout) + " " + testing::PrintToString(options.flags) +
                     ", width " + std::to_string(width));
        const Picture picture = asymmetric_picture(width, 5);  // every class, rows that differ
        check(options, picture, lay_out(picture, options));
        if (HasFatalFailure()) return;
      }
    }
  }

  // Every pixel of the drawn panel against the class of the (turned) picture's pixel there.
  static void expect_drawn(const Panel& panel, const Picture& picture, const Options& options,
                           std::int64_t drawn_width) {
    for (std::int64_t y = 0; y < picture.height; ++y) {
      for (std::int64_t x = 0; x < panel.width; ++x) {
        const Seen expected = x < drawn_width
                                  ? expected_colour(picture.at(static_cast<std::int32_t>(x),
                                                               static_cast<std::int32_t>(y)),
                                                    options, x, y)
                                  : Seen::white;  // padding is paper
        ASSERT_EQ(panel.at(x, y), expected)
            << "pixel (" << x << ", " << y << "): " << seen_name(panel.at(x, y)) << " for "
            << seen_name(expected);
      }
    }
  }
};

TEST_F(Layout, BlackWhiteRedThroughGxEPD2AndAdafruitGfx) {
  const Options variants[] = {{"bwr", {}},
                              {"bwr", {"--mid", "white"}},
                              {"bwr", {"--mid", "black"}},
                              {"bwr", {"--ink", "0"}},
                              {"bwr", {"--ink", "0", "--mid", "black"}}};
  for_each_variant(
      variants, [](const Options& options, const Picture& picture, const LayoutFile& file) {
        const std::int64_t w = picture.width;
        ASSERT_EQ(file.width, w);
        ASSERT_EQ(file.height, 5);
        ASSERT_EQ(file.row_bytes, (w + 7) / 8);
        const bool ink_is_one = flag(options, "--ink", "1") == "1";
        Panel three_colour(w, 5);
        library::draw_image_3c(three_colour, file.arrays.at("black"), file.arrays.at("red"), 0, 0,
                               w, 5, ink_is_one);
        expect_drawn(three_colour, picture, options, w);
        Panel drawn(w, 5);
        if (ink_is_one) {
          library::draw_bitmap(drawn, 0, 0, file.arrays.at("black"), w, 5, Seen::black);
          library::draw_bitmap(drawn, 0, 0, file.arrays.at("red"), w, 5, Seen::red);
        } else {
          library::display_two_images(drawn, file.arrays.at("black"), &file.arrays.at("red"));
        }
        expect_drawn(drawn, picture, options, w);
      });
}

TEST_F(Layout, BlackWhiteThroughAdafruitGfxAndWaveshare) {
  const Options variants[] = {{"bw", {}},
                              {"bw", {"--red", "white"}},
                              {"bw", {"--mid", "black", "--red", "black"}},
                              {"bw", {"--ink", "0"}},
                              {"bw", {"--ink", "0", "--red", "white"}}};
  for_each_variant(
      variants, [](const Options& options, const Picture& picture, const LayoutFile& file) {
        const std::int64_t w = picture.width;
        ASSERT_EQ(file.arrays.size(), 1U);
        Panel drawn(w, 5);
        if (flag(options, "--ink", "1") == "1") {
          library::draw_bitmap(drawn, 0, 0, file.arrays.at("black"), w, 5, Seen::black);
        } else {
          library::display_two_images(drawn, file.arrays.at("black"), nullptr);
        }
        expect_drawn(drawn, picture, options, w);
      });
}

// drawGreyPixmap and Waveshare's scale 4 take rows of (w + 3) / 4 bytes; writeImage_4G takes
// rows padded to 8 pixels, --pad 8, whose padding reaches the panel as white.
TEST_F(Layout, FourGreysThroughGxEPD2AndWaveshare) {
  const Options variants[] = {{"grey4", {}},
                              {"grey4", {"--red", "black"}},
                              {"grey4", {"--red", "white"}},
                              {"grey4", {"--pad", "8"}}};
  for_each_variant(variants,
                   [](const Options& options, const Picture& picture, const LayoutFile& file) {
                     const std::int64_t w = picture.width;
                     ASSERT_EQ(file.width, w);
                     const auto& grey = file.arrays.at("grey");
                     if (flag(options, "--pad", "1") == "1") {
                       ASSERT_EQ(file.row_bytes, (w + 3) / 4);
                       Panel pixmap(w, 5);
                       library::draw_grey_pixmap(pixmap, grey, 0, 0, w, 5);
                       expect_drawn(pixmap, picture, options, w);
                       Panel image(w, 5);
                       library::display_four_grey_image(image, grey);
                       expect_drawn(image, picture, options, w);
                     } else {
                       ASSERT_EQ(file.row_bytes, (w + 7) / 8 * 2);
                       Panel controller((w + 7) / 8 * 8, 5);
                       library::write_image_4g(controller, grey, 0, 0, w, 5);
                       expect_drawn(controller, picture, options, w);
                     }
                   });
}

// Turned before the layout: a raw copy into a controller of the turned size shows what drawing
// the picture pixel by pixel through the library's rotation shows, and what the turned picture
// should.
TEST_F(Layout, TurnedForAControllerOfTheOtherOrientation) {
  const Picture picture = asymmetric_picture(13, 6);
  for (const int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const Options options{"bwr", {"--rotate", std::to_string(degrees)}};
    const LayoutFile file = lay_out(picture, options);
    const Picture expected = turned(picture, degrees);
    ASSERT_EQ(file.width, expected.width);
    ASSERT_EQ(file.height, expected.height);
    Panel controller(file.width, file.height);
    library::draw_image_3c(controller, file.arrays.at("black"), file.arrays.at("red"), 0, 0,
                           file.width, file.height, true);
    expect_drawn(controller, expected, options, file.width);
    if (degrees != 90) continue;
    // setRotation(1): picture (x, y) lands at memory (WIDTH - 1 - y, x), WIDTH the memory's.
    const LayoutFile flat = lay_out(picture, {"bwr", {}});
    for (std::int64_t y = 0; y < picture.height; ++y) {
      for (std::int64_t x = 0; x < picture.width; ++x) {
        const bool black = library::bit_at(flat.arrays.at("black"), flat.row_bytes, x, y);
        const bool red = library::bit_at(flat.arrays.at("red"), flat.row_bytes, x, y);
        const Seen through_rotation = red ? Seen::red : black ? Seen::black : Seen::white;
        const Seen raw = controller.at(file.width - 1 - y, x);
        // A checker falls on the drawn pixel's position, which turning moves.
        const Rgb& rgb = picture.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        const auto pixel = bmp2epd::classify_pixel(rgb.r, rgb.g, rgb.b);
        if (pixel.level == 1 && !pixel.red) continue;
        ASSERT_EQ(raw, through_rotation) << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

// Rows padded to any multiple: the picture's width stays, the rows grow, the padding is paper.
TEST_F(Layout, PaddedRowsKeepThePicturesWidthAndAreFilledWithPaper) {
  const Picture picture = asymmetric_picture(20, 3);
  for (const char* ink : {"1", "0"}) {
    SCOPED_TRACE(ink);
    const Options options{"bwr", {"--ink", ink, "--pad", "16"}};
    const LayoutFile file = lay_out(picture, options);
    ASSERT_EQ(file.width, 20);
    ASSERT_EQ(file.row_bytes, 4);
    for (const auto& [suffix, bytes] : file.arrays) {
      for (std::int64_t y = 0; y < 3; ++y) {
        for (std::int64_t x = 20; x < 32; ++x) {
          ASSERT_EQ(library::bit_at(bytes, 4, x, y), std::string(ink) == "0") << suffix;
        }
      }
    }
  }
}

struct Refusal {
  std::vector<std::string> args;
  std::string line;
};

TEST_F(Layout, AWrongLayoutOptionOrValueGetsOneLineAndTheUsage) {
  write_file(picture_bmp, make_bmp(asymmetric_picture(9, 2)));
  ASSERT_EQ(run_tool({picture_bmp, planes}).status, 0);
  const std::string p = planes.string();
  const std::string o = out.string();
  const Refusal refusals[] = {
      {{}, "Error: LAYOUT is required"},
      {{"bwr", p}, "Error: OUT is required"},
      {{"rgb", p, o}, "Error: LAYOUT: rgb is not planes, bwr, bw or grey4"},
      {{"--rotate", "45", "bwr", p, o}, "Error: --rotate: 45 is not 0, 90, 180 or 270"},
      {{"--rotate", "0x5a", "bwr", p, o}, "Error: --rotate: 0x5a is not 0, 90, 180 or 270"},
      {{"--rotate", "090", "bwr", p, o}, "Error: --rotate: 090 is not 0, 90, 180 or 270"},
      {{"--ink", "2", "bwr", p, o}, "Error: --ink: 2 is not 0 or 1"},
      {{"--ink", "-0", "bwr", p, o}, "Error: --ink: -0 is not 0 or 1"},
      {{"--mid", "grey", "bwr", p, o}, "Error: --mid: grey is not checker, white or black"},
      {{"--pad", "0", "grey4", p, o}, "Error: --pad: 0 is not a whole number from 1 to 65536"},
      {{"--pad", "020", "grey4", p, o}, "Error: --pad: 020 is not a whole number from 1 to 65536"},
      {{"--pad", "65537", "grey4", p, o},
       "Error: --pad: 65537 is not a whole number from 1 to 65536"},
      {{"--frame", "bwr", p, o},
       "Error: the option --frame is not known (a file whose name begins with - goes after --)"},
      // An unknown option before the layout does not make the next word the layout.
      {{"-n", "foo", "bwr", p, o},
       "Error: the option -n is not known (a file whose name begins with - goes after --)"},
      {{"bwr", "-x.c", o},
       "Error: the option -x.c is not known (a file whose name begins with - goes after --)"},
      {{"--ink", "0", "--ink", "1", "bw", p, o}, "Error: --ink is given twice"},
      {{"--red", "white", "bwr", p, o}, "Error: --red: the bwr layout has a red plane of its own"},
      {{"--red", "dark-grey", "bw", p, o},
       "Error: --red: dark-grey is for grey4; bw takes black or white"},
      {{"--ink", "0", "grey4", p, o}, "Error: --ink: grey4 has no ink bit"},
      {{"--mid", "white", "grey4", p, o}, "Error: --mid: grey4 has a level for mid grey"},
      {{"--name", "9lives", "bwr", p, o}, "Error: --name: \"9lives\" is not a C identifier"},
      {{"--name", "", "bwr", p, o}, "Error: --name: the name is empty"},
      {{"--name", "_logo", "bwr", p, o},
       "Error: --name: \"_logo\" is a name that C keeps for itself: it begins with \"_\""},
      {{"--name", "my__logo", "bwr", p, o},
       "Error: --name: \"my__logo\" is a name that C keeps for itself: it holds \"__\""},
      {{"--name", "logo_", "bwr", p, o},
       "Error: --name: \"logo_\" ends with \"_\", so its arrays' names would hold \"__\", "
       "which C keeps for itself"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.line);
    std::vector<fs::path> args(refusal.args.begin(), refusal.args.end());
    const auto run = run_program(layout_program_name(), args);
    EXPECT_EQ(run.output, platform_text(refusal.line + "\n" + layout_usage()));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(out));
    // Checking the options gives the same verdict.
    args.insert(args.begin(), "--check");
    const auto check = run_program(layout_program_name(), args);
    EXPECT_EQ(check.output, run.output);
    EXPECT_EQ(check.status, 1);
  }
}

// A build system checks a picture's options when it is set up, before any planes exist.
TEST_F(Layout, CheckingRightOptionsReadsAndWritesNoFile) {
  const fs::path header = dir / "logo.h";
  const auto check =
      run_program(layout_program_name(),
                  {"--check", "--ink", "0", "--pad", "8", "--header", header, "--compress",
                   "--name", "logo", "--size", "296x128", "bw", dir / "absent.c", out});
  EXPECT_EQ(check.output, "");
  EXPECT_EQ(check.status, 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(header));
}

TEST_F(Layout, HelpAndVersionEndWell) {
  const auto help = run_program(layout_program_name(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--rotate"), std::string::npos);
  const auto version = run_program(layout_program_name(), {"--version"});
  EXPECT_EQ(version.output, platform_text("bmp2epd-layout 1.0\n"));
  EXPECT_EQ(version.status, 0);
}

// Named after OUT unless --name says otherwise, never with a reserved name and never two files
// of other names with one; a file that is the planes is refused.
TEST_F(Layout, NamesItsArraysAfterItsFileAndNeverReplacesThePlanes) {
  write_file(picture_bmp, make_bmp(asymmetric_picture(9, 2)));
  ASSERT_EQ(run_tool({picture_bmp, planes}).status, 0);
  const struct {
    fs::path file;
    std::vector<std::string> flags;
    std::string array;
  } names[] = {{dir / "badge-bwr.h", {}, "badge_bwr_black"},
               {dir / "9 lives.h", {}, "picture_9_lives_black"},
               {dir / ".logo.h", {}, "logo_black"},
               {dir / ".h", {}, "h_black"},
               {dir / "__init__.h", {}, "init_black"},
               {dir / "a--b_.h", {}, "a_b_black"},
#ifndef _WIN32  // where a narrow path is the UTF-8 bytes themselves
               {dir / "\xC3\xA9.h", {}, "c3a9_black"},  // é and ü stay apart
               {dir / "\xC3\xBC.h", {}, "c3bc_black"},
#endif
               {dir / "-.h", {"--"}, "picture_black"},  // after "--", no option
               {dir / "x.h", {"--name", "logo"}, "logo_black"}};
  for (const auto& name : names) {
    std::vector<fs::path> args(name.flags.begin(), name.flags.end());
    args.insert(args.end(), {"bwr", planes, name.file});
    const auto run = run_program(layout_program_name(), args);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(read_file(name.file).find("const unsigned char " + name.array + "[] PROGMEM"),
              std::string::npos);
  }
  const std::string before = read_file(planes);
  const auto run = run_program(layout_program_name(), {"bwr", planes, planes});
  EXPECT_EQ(run.output,
            platform_text(preview_reading_line(planes) + layout_is_source_line(planes)));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(planes), before);
}

// bmp2epd-preview reads a layout file and draws what its panel shows: each pixel of the preview
// is what the display library's model draws there, the checker, the ink and the greys included,
// and it counts the pixels of each colour there.
TEST_F(Layout, ThePreviewOfALayoutFileIsWhatThePanelShows) {
  const Options variants[] = {{"bwr", {}},
                              {"bwr", {"--ink", "0", "--mid", "black"}},
                              {"bwr", {"--rotate", "90"}},
                              {"bw", {}},
                              {"bw", {"--ink", "0", "--red", "white"}},
                              {"grey4", {}},
                              {"grey4", {"--red", "black"}}};
  // The panels' colours: a four-grey panel's light and dark greys are 170 and 85.
  const auto seen_in_preview = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    if (r == 255 && g == 0 && b == 0) return Seen::red;
    if (r == 255) return Seen::white;
    if (r == 170) return Seen::light_grey;
    if (r == 85) return Seen::dark_grey;
    return Seen::black;
  };
  for (const auto& options : variants) {
    SCOPED_TRACE(std::string(options.layout) + " " + testing::PrintToString(options.flags));
    const LayoutFile file = lay_out(asymmetric_picture(13, 5), options);
    const std::string ink = flag(options, "--ink", "1");
    Panel panel(file.width, file.height);
    const std::string layout = options.layout;
    if (layout == "bwr") {
      library::draw_image_3c(panel, file.arrays.at("black"), file.arrays.at("red"), 0, 0,
                             file.width, file.height, ink == "1");
    } else if (layout == "bw" && ink == "1") {
      library::draw_bitmap(panel, 0, 0, file.arrays.at("black"), file.width, file.height,
                           Seen::black);
    } else if (layout == "bw") {
      library::display_two_images(panel, file.arrays.at("black"), nullptr);
    } else {
      library::draw_grey_pixmap(panel, file.arrays.at("grey"), 0, 0, file.width, file.height);
    }
    const fs::path preview = dir / "preview.bmp";
    const auto run = run_preview({out, preview});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string kind_line =
        layout == "grey4"
            ? "A grey4 layout file: drawn as the panel shows it.\n"
            : "A " + layout + " layout file, ink " + ink + ": drawn as the panel shows it.\n";
    EXPECT_NE(run.output.find(platform_text(kind_line)), std::string::npos) << run.output;
    const auto drawn = [&](Seen seen) {
      std::uint64_t count = 0;
      for (std::int64_t y = 0; y < file.height; ++y) {
        for (std::int64_t x = 0; x < file.width; ++x) count += panel.at(x, y) == seen ? 1 : 0;
      }
      return count;
    };
    // Each panel's colours, in the order that the preview counts them.
    using Colours = std::vector<std::pair<std::string, Seen>>;
    const Colours colours =
        layout == "grey4" ? Colours{{"white", Seen::white},
                                    {"light grey", Seen::light_grey},
                                    {"dark grey", Seen::dark_grey},
                                    {"black", Seen::black}}
        : layout == "bwr"
            ? Colours{{"white", Seen::white}, {"black", Seen::black}, {"red", Seen::red}}
            : Colours{{"white", Seen::white}, {"black", Seen::black}};
    std::vector<std::pair<std::string, std::uint64_t>> drawn_counts;
    for (const auto& [name, seen] : colours) drawn_counts.emplace_back(name, drawn(seen));
    const std::string counts = preview_colour_count_lines(
        static_cast<int>(file.width), static_cast<int>(file.height), drawn_counts);
    EXPECT_NE(run.output.find(platform_text(counts)), std::string::npos) << run.output;
    const std::string bmp = read_file(preview);
    const auto stride = static_cast<std::size_t>((3 * file.width + 3) / 4 * 4);
    for (std::int64_t y = 0; y < file.height; ++y) {
      for (std::int64_t x = 0; x < file.width; ++x) {
        const std::size_t at = 54 + static_cast<std::size_t>(file.height - 1 - y) * stride +
                               3 * static_cast<std::size_t>(x);
        const Seen shown = seen_in_preview(static_cast<std::uint8_t>(bmp[at]),
                                           static_cast<std::uint8_t>(bmp[at + 1]),
                                           static_cast<std::uint8_t>(bmp[at + 2]));
        ASSERT_EQ(shown, panel.at(x, y)) << "pixel (" << x << ", " << y << "): " << seen_name(shown)
                                         << " for " << seen_name(panel.at(x, y));
      }
    }
  }
}

// A layout file whose text a hand broke gets the reader's line, as a planes file does.
// A layout file edited into what its macros do not describe gets one line, and no preview: a
// byte that is not one, and the red array a byte short or a byte long.
TEST_F(Layout, ABrokenLayoutFileGetsOneLineInThePreview) {
  lay_out(asymmetric_picture(13, 5), {"bwr", {}});
  const std::string text = read_file(out);
  const auto red_at = text.find("picture_red[] PROGMEM = {");
  const auto first = text.find("0x", red_at);
  const auto last = text.rfind("0x", text.find("};", red_at));
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {"a byte that is not one", text.substr(0, first) + "0xZZ" + text.substr(first + 4),
       "\"0xZZ\" in picture_red is not a byte"},
      {"a byte short", text.substr(0, last) + text.substr(last + 5),
       "picture_red has 9 bytes, but its size gives 10"},
      {"a byte long", text.substr(0, last) + "0x00, " + text.substr(last),
       "picture_red has 11 bytes, but its size gives 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(out, c.text);
    const auto run = run_preview({out, dir / "preview.bmp"});
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(dir / "preview.bmp"));
  }
}

// A picture that compresses: white, a black frame, a red block and a checker of mid grey.
Picture framed_picture(std::int32_t width, std::int32_t height) {
  Picture picture{width, height, {}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      const bool block = x > width / 2 && x < width / 2 + 8 && y > 3 && y < 9;
      const bool grey = y > height / 2 && x < width / 3;
      picture.pixels.push_back(frame ? black : block ? red : grey ? mid_grey : white);
    }
  }
  return picture;
}

// A unit draws as its layout file does, its rows raw, split for the AVR or compressed: the
// preview reads it as the firmware does, and its header says where the picture is.
TEST_F(Layout, TheUnitOfALayoutDrawsAsItsLayoutFile) {
  const fs::path unit = dir / "picture_unit.c";
  const fs::path header = dir / "picture_unit.h";
  const struct {
    Picture picture;
    Options options;
  } cases[] = {
      {asymmetric_picture(13, 5), {"bwr", {}}},
      {framed_picture(64, 40), {"bwr", {}}},
      {framed_picture(61, 40), {"bw", {"--ink", "0", "--pad", "16"}}},
      {framed_picture(40, 61), {"grey4", {"--rotate", "90"}}},
      {framed_picture(64, 40), {"planes", {}}},
      // Arrays of more than an AVR array holds, split there into parts of whole rows.
      {asymmetric_picture(604, 218), {"planes", {}}},
      {asymmetric_picture(2200, 120), {"bw", {}}},
  };
  // Raw, compressed, and compressed with the link prefix that the CMake package gives a unit's
  // compressed arrays.
  const std::vector<std::string> unit_variants[] = {
      {}, {"--compress"}, {"--compress", "--link-prefix", "bmp2epd_0123abcd_"}};
  for (const auto& c : cases) {
    for (const auto& unit_flags : unit_variants) {
      const bool compress = !unit_flags.empty();
      SCOPED_TRACE(std::to_string(c.picture.width) + " x " + std::to_string(c.picture.height) +
                   " " + c.options.layout + " " + testing::PrintToString(c.options.flags) + " " +
                   testing::PrintToString(unit_flags));
      write_file(picture_bmp, make_bmp(c.picture));
      ASSERT_EQ(run_tool({picture_bmp, planes}).status, 0);
      std::vector<fs::path> args(c.options.flags.begin(), c.options.flags.end());
      args.insert(args.end(), {"--name", "picture", c.options.layout, planes, out});
      ASSERT_EQ(run_program(layout_program_name(), args).status, 0);
      const fs::path layout_preview = dir / "layout.bmp";
      ASSERT_EQ(run_preview({out, layout_preview}).status, 0);
      args.resize(c.options.flags.size());
      args.insert(args.end(), unit_flags.begin(), unit_flags.end());
      args.insert(args.end(),
                  {"--name", "picture", "--header", header, c.options.layout, planes, unit});
      ASSERT_EQ(run_program(layout_program_name(), args).status, 0);
      const fs::path unit_preview = dir / "unit.bmp";
      const auto run = run_preview({unit, unit_preview});
      ASSERT_EQ(run.status, 0) << run.output;
      const std::string layout = c.options.layout;
      const std::string ink =
          layout == "bwr" || layout == "bw" ? ", ink " + flag(c.options, "--ink", "1") : "";
      // An array that would not shrink is kept as it is.
      const bool packed = read_file(unit).find("_packed[") != std::string::npos;
      EXPECT_EQ(packed, compress && c.picture.width != 13);
      EXPECT_NE(run.output.find(platform_text("A " + layout + " unit" + ink +
                                              (packed ? ", its rows compressed" : "") +
                                              ": drawn as the panel shows it.\n")),
                std::string::npos)
          << run.output;
      EXPECT_TRUE(read_file(unit_preview) == read_file(layout_preview));
      const auto from_header = run_preview({header, unit_preview});
      EXPECT_EQ(from_header.output,
                platform_text(preview_reading_line(header) + "Error: \"" + header.string() +
                              "\" is a unit's header: it declares the picture, which its unit "
                              "\"picture_unit.c\" holds: give the preview the unit\n"));
      EXPECT_EQ(from_header.status, 1);
    }
  }
  // A hand edit of one target's rows is found: the AVR's would draw otherwise.
  write_file(picture_bmp, make_bmp(framed_picture(64, 40)));
  ASSERT_EQ(run_tool({picture_bmp, planes}).status, 0);
  ASSERT_EQ(run_program(layout_program_name(), {"--name", "picture", "--header", header,
                                                "--compress", "bwr", planes, unit})
                .status,
            0);
  std::string text = read_file(unit);
  // The last byte of the black array's data, within its records.
  const auto byte = text.rfind("0x", text.find("\\n\"", text.find(".byte 0x")));
  ASSERT_NE(byte, std::string::npos);
  text.replace(byte, 4, text.substr(byte, 4) == "0x00" ? "0x01" : "0x00");
  write_file(unit, text);
  const auto edited = run_preview({unit, dir / "unit.bmp"});
  EXPECT_EQ(edited.status, 1);
  EXPECT_NE(
      edited.output.find("picture_black's rows for the AVR differ from those for other targets"),
      std::string::npos)
      << edited.output;
}

// Given a picture or a file of bmp2epd-layout's where it reads bmp2epd's C source, each program
// says what the file is and which program takes it.
TEST_F(Layout, APictureOrALayoutGivenForThePlanesSaysWhatItIs) {
  write_file(picture_bmp, make_bmp(asymmetric_picture(13, 5)));
  const fs::path png = dir / "picture.png";
  write_file(png, std::string("\x89PNG\r\n\x1a\n", 8));
  lay_out(asymmetric_picture(13, 5), {"bwr", {}});
  const struct {
    fs::path file;
    std::string what;
  } cases[] = {
      {picture_bmp, "a BMP picture: bmp2epd converts it"},
      {png, "a PNG picture: bmp2epd-prepare makes it ready for bmp2epd"},
      {out, "a layout file that bmp2epd-layout wrote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layout = run_program(layout_program_name(), {"bw", c.file, dir / "again.h"});
    EXPECT_EQ(
        layout.output,
        platform_text(preview_reading_line(c.file) + "Error: \"" + c.file.string() + "\" is " +
                      c.what + "; bmp2epd-layout reads the C source that bmp2epd writes\n"));
    EXPECT_EQ(layout.status, 1);
    if (c.file == out) continue;  // the preview draws it
    const auto preview = run_preview({c.file, dir / "preview.bmp"});
    EXPECT_EQ(
        preview.output,
        platform_text(preview_reading_line(c.file) + "Error: \"" + c.file.string() + "\" is " +
                      c.what + "; the preview reads the C source that bmp2epd writes\n"));
  }
}

// The comment's calls take the picture's width where the rows are as long as the call expects.
TEST_F(Layout, TheCommentGivesTheWidthThatEachCallTakes) {
  const struct {
    std::int32_t width;
    Options options;
    std::string call;
  } cases[] = {
      {13, {"bwr", {}}, "drawImage(picture_black, picture_red, x, y, PICTURE_WIDTH_PIXELS, "},
      {13,
       {"bwr", {"--pad", "32"}},
       "drawImage(picture_black, picture_red, x, y, PICTURE_WIDTH_BYTES * 8, "},
      {13, {"grey4", {}}, "drawGreyPixmap(picture_grey, 2, x, y, PICTURE_WIDTH_PIXELS, "},
      {13,
       {"grey4", {"--pad", "8"}},
       "writeImage_4G(picture_grey, 2, x, y, PICTURE_WIDTH_PIXELS, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    lay_out(asymmetric_picture(c.width, 3), c.options);
    EXPECT_NE(read_file(out).find(c.call), std::string::npos) << read_file(out).substr(0, 600);
  }
}

// The planes of one pixel, as a hand-edited file may hold it.
std::string one_pixel_planes(std::uint8_t grey, std::uint8_t red) {
  char text[400];
  std::snprintf(text, sizeof text,
                "#define HEIGHT_PIXELS    (1)\n#define WIDTH_PIXELS     (1)\n"
                "#define WIDTH_GREY_BYTES (1)\n#define WIDTH_RED_BYTES  (1)\n"
                "\nconst unsigned char Grey_2BPP[1] PROGMEM = \n  {0x%02X};\n"
                "\nconst unsigned char Red_1BPP[1] PROGMEM =\n  {0x%02X};\n",
                grey, red);
  return text;
}

// Pixels that bmp2epd never writes follow one rule in every layout: a pixel both dark and red
// is red (no ink on the black plane; on a panel without red what --red says), and grey level 2
// is dark grey (ink on a 1-bit plane, as the preview counts it dark; dark grey on four greys, as
// the preview draws it).
TEST_F(Layout, HandEditedPixelsFollowOneRule) {
  const struct {
    std::uint8_t grey, red;
    Options options;
    std::map<std::string, std::vector<std::uint8_t>> arrays;
  } cases[] = {
      {0xC0, 0x80, {"bwr", {}}, {{"black", {0x00}}, {"red", {0x80}}}},
      {0xC0, 0x80, {"bw", {}}, {{"black", {0x80}}}},
      {0xC0, 0x80, {"bw", {"--red", "white"}}, {{"black", {0x00}}}},
      {0xC0, 0x80, {"grey4", {"--red", "dark-grey"}}, {{"grey", {0x7F}}}},
      {0x80, 0x00, {"bwr", {"--mid", "white"}}, {{"black", {0x80}}, {"red", {0x00}}}},
      {0x80, 0x00, {"bw", {"--mid", "white"}}, {{"black", {0x80}}}},
      {0x80, 0x00, {"grey4", {}}, {{"grey", {0x7F}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.grey) + "/" + std::to_string(c.red) + " " + c.options.layout +
                 " " + testing::PrintToString(c.options.flags));
    write_file(planes, one_pixel_planes(c.grey, c.red));
    std::vector<fs::path> args(c.options.flags.begin(), c.options.flags.end());
    args.insert(args.end(), {c.options.layout, planes, out});
    ASSERT_EQ(run_program(layout_program_name(), args).status, 0);
    EXPECT_EQ(read_layout(read_file(out), "picture").arrays, c.arrays);
  }
  write_file(planes, one_pixel_planes(0x80, 0x00));
  const auto preview = run_preview({planes, dir / "preview.bmp"});
  EXPECT_EQ(preview.output,
            platform_text(preview_reading_line(planes) + preview_count_lines(1, 1, 0, 0, 1, 0) +
                          preview_wrote_line(dir / "preview.bmp")));
}

// A fault in the planes is the reader's line, as the preview shows it.
TEST_F(Layout, PlanesThatAreNotSuchASourceGetTheReadersLine) {
  std::string text = format_example_source;
  text.replace(text.find("Grey_2BPP[6]"), 12, "Grey_2BPP[7]");
  write_file(planes, text);
  const auto run = run_program(layout_program_name(), {"bw", planes, out});
  EXPECT_EQ(run.output,
            platform_text(preview_reading_line(planes) +
                          source_fault_line(
                              planes, 7, "Grey_2BPP declares 7 elements, but the macros give 6")));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(out));
}

// Included from a C99 file and from a C++ file, as firmware includes it; for an AVR, an array
// larger than an AVR compiler takes stops the build with a line that says why.
TEST_F(Layout, TheFileCompilesAndStopsAnAvrBuildWhoseArrayIsTooLarge) {
  const std::string cc = BMP2EPD_HOST_CC;
  const std::string cxx = BMP2EPD_HOST_CXX;
  const std::string avr_gcc = BMP2EPD_AVR_GCC;
  if (cc.empty() && avr_gcc.empty()) GTEST_SKIP() << "no C compiler for the host or an AVR";
  const auto compiles = [&](const std::string& compiler, const std::string& flags,
                            const fs::path& header, const std::string& name) {
    const fs::path main = dir / "main.c";
    write_file(main, "#include \"" + header.string() + "\"\nint used(void) { return " + name +
                         "_black[0] + " + name + "_red[0]; }\n");
    const bool ok = run_logged("\"" + compiler + "\" " + flags + " -c " + shell_quoted(main) +
                                   " -o " + shell_quoted(dir / "main.o"),
                               dir / "compiler.log");
    return std::pair{ok, read_file(dir / "compiler.log")};
  };
  lay_out(asymmetric_picture(37, 9), {"bwr", {}});
  if (!cc.empty()) {
    const auto [c99, c99_log] =
        compiles(cc, "-std=c99 -Wall -Wextra -Werror -pedantic", out, "picture");
    EXPECT_TRUE(c99) << c99_log;
    const auto [cpp, cpp_log] =
        compiles(cxx, "-x c++ -std=c++17 -Wall -Wextra -Werror -pedantic", out, "picture");
    EXPECT_TRUE(cpp) << cpp_log;
  }
  if (avr_gcc.empty()) return;
  const auto [small, small_log] =
      compiles(avr_gcc, "-mmcu=atmega2560 -Os -Wall -Werror", out, "picture");
  EXPECT_TRUE(small) << small_log;
  // On AVR the arrays are in flash, where the display libraries read them, not in RAM.
  write_file(dir / "firmware.c",
             "#include \"" + out.string() +
                 "\"\nint main(void) { return picture_black[0] + picture_red[0]; }\n");
  ASSERT_TRUE(run_logged(avr_gcc + " -mmcu=atmega2560 -Os " + shell_quoted(dir / "firmware.c") +
                             " -o " + shell_quoted(dir / "firmware.elf") +
                             " && \"" BMP2EPD_AVR_NM "\" " + shell_quoted(dir / "firmware.elf"),
                         dir / "nm.log"))
      << read_file(dir / "nm.log");
  EXPECT_NE(read_file(dir / "nm.log").find(" T picture_black\n"), std::string::npos)
      << read_file(dir / "nm.log");
  lay_out(asymmetric_picture(1208, 217), {"bwr", {}});  // 151 x 217: 32767 bytes, which fit
  const auto [largest, largest_log] =
      compiles(avr_gcc, "-mmcu=atmega2560 -Os -Wall -Werror", out, "picture");
  EXPECT_TRUE(largest) << largest_log;
  lay_out(asymmetric_picture(600, 480), {"bwr", {}});  // 75 x 480 = 36000 bytes an array
  const auto [large, large_log] = compiles(avr_gcc, "-mmcu=atmega2560 -Os", out, "picture");
  EXPECT_FALSE(large);
  EXPECT_NE(large_log.find("picture: each array takes 36000 bytes, and an AVR array holds at most "
                           "32767: build for a 32-bit target, or make the picture smaller"),
            std::string::npos)
      << large_log;
}

}  // namespace
