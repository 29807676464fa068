// The recipes of docs/preparing.md, run exactly as it writes them
// (examples/prepare/) on pictures drawn here: the prepared picture holds only the panel's four
// colours, its preview equals it pixel for pixel, and transparency comes out white.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <variant>

#include "support/bmp_builder.h"
#include "support/bmp_pixels.h"
#include "support/documents.h"
#include "support/png_writer.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// Both the document check and the recipe runs read from this folder, so the text found in the
// document is the text that is run.
const fs::path prepare_dir = fs::path(BMP2EPD_EXAMPLES_DIR) / "prepare";

TEST(Prepare, TheDocumentQuotesEachRecipeAsItIsRun) {
  const std::string document = read_document("preparing.md");
  for (const char* file : {"imagemagick6.sh", "imagemagick7.sh", "netpbm.sh", "pillow.py"}) {
    // The whole file must occur in the document as one unbroken piece, so a changed space or line
    // break fails as surely as a changed option.
    EXPECT_NE(document.find(read_file(prepare_dir / file)), std::string::npos) << file;
  }
}

// The recipes are POSIX shell and Python: they run where the image tools do.
#ifndef _WIN32

std::uint8_t channel(double value) {
  // Clamping comes first because a value outside 0 to 255 would wrap in the cast. Halves round
  // away from zero, so 127.5 becomes 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// How much of a pixel an anti-aliased stroke covers: 1 within it, 0 a pixel beyond its edge.
double coverage(double distance_from_edge) {
  // The distance is signed, negative inside the shape: -0.5 or less gives 1, 0 gives 0.5, and 0.5
  // or more gives 0.
  return std::clamp(0.5 - distance_from_edge, 0.0, 1.0);
}

// A ring and a bar, as anti-aliased strokes: the shape of text without a font.
double stroke_coverage(std::int32_t x, std::int32_t y) {
  // The ring's middle line has radius 13 and the stroke reaches 2.5 to each side, so it spans
  // radii 10.5 to 15.5.
  const double ring = std::abs(std::hypot(x - 20.5, y - 20.5) - 13.0) - 2.5;
  // The larger of the two signed distances is negative only inside both spans. In the middle of
  // the bar, row 18 gives 2.5 - 2.7 = -0.2, a coverage of 0.7, and row 17 gives 0.8, no coverage.
  const double bar = std::max(std::abs(x - 70.5) - 25.0, std::abs(y - 20.5) - 2.7);
  return std::max(coverage(ring), coverage(bar));
}

// Alpha is mixed like the colours: transparent black and opaque red at 0.5 give 128, 0, 0 with
// alpha 128. A t of 0 gives a, and 1 gives b.
Rgba mix(Rgba a, Rgba b, double t) {
  return {channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t),
          channel(a.b + (b.b - a.b) * t), channel(a.a + (b.a - a.a) * t)};
}

constexpr Rgba opaque_white{255, 255, 255, 255};
constexpr Rgba opaque_red{255, 0, 0, 255};
constexpr Rgba opaque_black{0, 0, 0, 255};

struct Drawn {
  // The name is more than a label in failure messages: the recipe test compares it to choose extra
  // checks, so a renamed picture would lose them without any failure.
  const char* name;
  RgbaPicture picture;
};

std::vector<Drawn> drawn_pictures() {
  return {
      // The panel's own colours in an L and a corner: turned or mirrored, it is another picture.
      {"panel colours, asymmetric", draw(40, 24,
                                         [](auto x, auto y) {
                                           if (x < 10 && y < 8) return opaque_red;
                                           // Tested before the grey, so the black columns run the
                                           // full height and the grey stops at column 29.
                                           if (x >= 30) return opaque_black;
                                           if (y >= 16) return Rgba{128, 128, 128, 255};
                                           return opaque_white;
                                         })},
      // Every grey level, 85, 86, 170 and 171 among them.
      {"grey ramp", draw(256, 8,
                         [](auto x, auto) {
                           const auto v = static_cast<std::uint8_t>(x);
                           return Rgba{v, v, v, 255};
                         })},
      {"hue sweep",
       draw(360, 8,
            [](auto x, auto) {
              const double h = x / 60.0;
              // f climbs from 0 to 1 in even sixths of the sweep and falls back in odd ones.
              // Column 90 has h = 1.5 and f = 0.5, which picks the second row and gives 128, 255,
              // 0.
              const double f = 1 - std::abs(std::fmod(h, 2.0) - 1);
              const double rgb[6][3] = {{1, f, 0}, {f, 1, 0}, {0, 1, f},
                                        {0, f, 1}, {f, 0, 1}, {1, 0, f}};
              const auto& c = rgb[static_cast<int>(h) % 6];
              return Rgba{channel(255 * c[0]), channel(255 * c[1]), channel(255 * c[2]), 255};
            })},
      {"red to white fade",
       draw(256, 8, [](auto x, auto) { return mix(opaque_red, opaque_white, x / 255.0); })},
      {"anti-aliased red text",
       draw(100, 41,
            [](auto x, auto y) { return mix(opaque_white, opaque_red, stroke_coverage(x, y)); })},
      // Transparent black around black text on a red disk, as editors export logos.
      {"transparent logo", draw(100, 41,
                                [](auto x, auto y) {
                                  const double disk =
                                      coverage(std::hypot(x - 20.5, y - 20.5) - 18.0);
                                  const Rgba behind = mix(Rgba{0, 0, 0, 0}, opaque_red, disk);
                                  // This bar has hard edges: column 45 lies 0.5 outside and gets
                                  // 0, column 46 lies 0.5 inside and gets 1. It starts right of
                                  // the disk, which ends at column 38, so only alpha tells its
                                  // black from the transparent black around it.
                                  const double text = coverage(std::max(std::abs(x - 70.5) - 25.0,
                                                                        std::abs(y - 20.5) - 6.0));
                                  return mix(behind, opaque_black, text);
                                })},
  };
}

// The edits of a recipe that docs/preparing.md gives for a variant of it: each a text and what
// replaces it.
using Edits = std::vector<std::pair<std::string, std::string>>;

// A recipe, and the document's edits for each of its variants.
struct Recipe {
  // Also the test parameter by which the recipe is looked up.
  const char* file;
  const char* needs;  // shell test for the tool
  // The command that is given the script. Empty means that it is not available, and the test is
  // skipped.
  std::string runner;
  // An empty list of edits runs the recipe as it stands. The test picks its checks by the
  // variant's name.
  std::map<std::string, Edits> variants;
};

// Where a variant turns the picture, its edit puts the turn ahead of the dithering or the
// remapping to the palette, and keeps the text it was anchored on.
std::vector<Recipe> recipes() {
  // ImageMagick 6 and 7 take the same options, as docs/preparing.md says.
  const std::map<std::string, Edits> magick_variants = {
      {"photo", {}},
      {"line art", {{"FloydSteinberg", "None"}}},
      {"portrait panel",
       {{"-dither", "-rotate 90 -resize 128x296^ -gravity center -extent 128x296 -dither"}}},
      {"turned line art", {{"FloydSteinberg", "None"}, {"-dither", "-rotate 90 -dither"}}}};
  const std::pair<std::string, std::string> pillow_line_art = {"Image.Dither.FLOYDSTEINBERG",
                                                               "Image.Dither.NONE"};
  // Taking the "# " away turns a commented-out line of the script into code. The rest of that line
  // stays as the file has it.
  const std::pair<std::string, std::string> pillow_turned = {"# picture = picture.rotate",
                                                             "picture = picture.rotate"};
  return {
      {"imagemagick6.sh", "command -v convert", "sh", magick_variants},
      {"imagemagick7.sh", "command -v magick", "sh", magick_variants},
      {"netpbm.sh",
       "command -v pngtopnm && command -v pnmremap && command -v ppmtobmp && command -v pamflip",
       "sh",
       {{"photo", {}},
        {"line art", {{"-fs", "-nofs"}}},
        {"turned line art", {{"-fs", "-nofs"}, {"| pnmremap", "| pamflip -cw | pnmremap"}}}}},
      {"pillow.py",
       "",
       python_with_pillow(),
       {{"photo", {}},
        {"line art", {pillow_line_art}},
        {"portrait panel", {pillow_turned, {"# picture = ImageOps.fit", "picture = ImageOps.fit"}}},
        {"turned line art", {pillow_line_art, pillow_turned}}}},
  };
}

// A 24-bit BMP's pixels, top row first, as the loader reads them.
struct Pixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Row by row, so pixel (x, y) is at y * width + x.
  std::vector<Rgb> rgb;
};

std::optional<Pixels> read_pixels(const fs::path& path) {
  const auto picture = read_24bit_bmp(path);
  if (!picture) return std::nullopt;
  return Pixels{picture->width, picture->height, picture->pixels};
}

// The match is exact: a grey one level off the panel's counts as a wrong colour.
bool is_panel_colour(const Rgb& c) { return c == white || c == mid_grey || c == black || c == red; }

std::size_t count_of(const Pixels& pixels, const Rgb& colour) {
  return static_cast<std::size_t>(std::count(pixels.rgb.begin(), pixels.rgb.end(), colour));
}

// The parameter is a recipe's file name. With one test for each recipe, a missing tool skips that
// recipe alone.
class PrepareRecipe : public testing::TestWithParam<std::string> {};

// Each recipe on every drawn picture, in each of its variants.
TEST_P(PrepareRecipe, GivesPicturesThatConvertExactlyAsTheyLook) {
  // Kept in a local because the iterator and the reference below point into it.
  const auto all = recipes();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Recipe& r) { return r.file == GetParam(); });
  ASSERT_NE(found, all.end());
  const Recipe& recipe = *found;
  const std::string needs = recipe.needs;
  // The braces make the redirection cover the whole chain of probes, and one missing command makes
  // the chain fail.
  if (recipe.runner.empty() ||
      (!needs.empty() && std::system(("{ " + needs + "; } >/dev/null 2>&1").c_str()) != 0)) {
    GTEST_SKIP() << recipe.file << ": its tool is not installed";
  }
  const auto pictures = drawn_pictures();
  for (const auto& [variant, edit] : recipe.variants) {
    SCOPED_TRACE(variant);
    // Read anew for each variant, so that one variant's edits never reach the next.
    std::string script = read_file(prepare_dir / recipe.file);
    for (const auto& [from, to] : edit) {
      // Only the first occurrence is replaced, and later edits see the result of earlier ones. A
      // text that is no longer in the recipe fails here, where otherwise the unedited recipe would
      // run under the variant's name.
      const auto at = script.find(from);
      ASSERT_NE(at, std::string::npos) << recipe.file << ": " << from;
      script.replace(at, from.size(), to);
    }
    for (const auto& drawn : pictures) {
      SCOPED_TRACE(std::string(recipe.file) + ", " + variant + ", " + drawn.name);
      // Made inside the loop, so that a picture left by an earlier run cannot stand in for one
      // that this run failed to write.
      ScratchDir dir;
      fs::copy_file(prepare_dir / "panel-palette.ppm", dir / "panel-palette.ppm");
      write_png(dir / "picture.png", drawn.picture);
      write_file(dir / "recipe", script);
      // The recipe runs inside the scratch folder, where the palette and the picture lie under
      // plain names and where picture.bmp is expected afterwards.
      ASSERT_TRUE(run_logged("cd " + shell_quoted(dir.path()) + " && " + recipe.runner + " recipe",
                             dir / "recipe.log"))
          << read_file(dir / "recipe.log");

      const auto prepared = read_pixels(dir / "picture.bmp");
      ASSERT_TRUE(prepared) << "not a 24-bit BMP that bmp2epd reads";
      EXPECT_TRUE(std::all_of(prepared->rgb.begin(), prepared->rgb.end(), is_panel_colour));

      // The round trip: the tool turns the prepared picture into C source, and the preview drawn
      // from that source must give back the same pixels.
      ASSERT_EQ(run_tool({dir / "picture.bmp", dir / "picture.c"}).status, 0);
      ASSERT_EQ(run_preview({dir / "picture.c", dir / "preview.bmp"}).status, 0);
      const auto preview = read_pixels(dir / "preview.bmp");
      ASSERT_TRUE(preview);
      EXPECT_TRUE(preview->rgb == prepared->rgb) << "the preview differs from the picture";

      // Scaling and cutting leave no simple match between source and prepared pixels, so only the
      // size is checked.
      if (variant == "portrait panel") {
        EXPECT_EQ(prepared->width, 128);
        EXPECT_EQ(prepared->height, 296);
        continue;
      }
      if (variant == "turned line art") {
        // Turned clockwise: the left column becomes the top row.
        ASSERT_EQ(prepared->width, drawn.picture.height);
        ASSERT_EQ(prepared->height, drawn.picture.width);
        for (std::int32_t y = 0; y < prepared->height; ++y) {
          for (std::int32_t x = 0; x < prepared->width; ++x) {
            // Prepared pixel (x, y) comes from source column y, row height - 1 - x. In the 40 x 24
            // picture, (0, 0) comes from row 23, which is grey there, and (23, 0) from row 0,
            // which is red.
            const Rgba& source = drawn.picture.pixels[static_cast<std::size_t>(
                (drawn.picture.height - 1 - x) * drawn.picture.width + y)];
            const Rgb panel_colour{source.r, source.g, source.b};
            if (source.a == 255 && is_panel_colour(panel_colour)) {
              ASSERT_TRUE(prepared->rgb[static_cast<std::size_t>(y * prepared->width + x)] ==
                          panel_colour)
                  << "turned pixel (" << x << ", " << y << ")";
            }
          }
        }
        continue;
      }
      // The photo and line art variants get this far. Equal sizes are asserted first because the
      // loop uses one index for both pictures.
      ASSERT_EQ(prepared->width, drawn.picture.width);
      ASSERT_EQ(prepared->height, drawn.picture.height);
      for (std::size_t i = 0; i < prepared->rgb.size(); ++i) {
        const Rgba& source = drawn.picture.pixels[i];
        if (source.a == 0) {
          ASSERT_TRUE(prepared->rgb[i] == white) << "transparent pixel " << i << " is not white";
        }
        // Photo is left out because error spread from neighbouring pixels may change even a pixel
        // that already has a panel colour.
        if (variant == "line art" && source.a == 255 &&
            (Rgb{source.r, source.g, source.b} == red ||
             Rgb{source.r, source.g, source.b} == black ||
             Rgb{source.r, source.g, source.b} == white)) {
          ASSERT_TRUE(prepared->rgb[i] == (Rgb{source.r, source.g, source.b}))
              << "pixel " << i << " of the panel's own colours changed";
        }
      }
      const std::string name = drawn.name;
      if (name == "hue sweep" || name == "red to white fade") {
        EXPECT_GT(count_of(*prepared, red), 0U);
        EXPECT_LT(count_of(*prepared, black), prepared->rgb.size() / 2) << "mostly black";
        // Without dithering, a saturated picture need not come near mid grey at all, so only the
        // dithered variant must show it.
        if (variant == "photo") {
          EXPECT_GT(count_of(*prepared, mid_grey), 0U);
        }
      }
      if (name == "grey ramp") {
        EXPECT_GT(count_of(*prepared, mid_grey), 0U);
      }
    }
  }
}

// A recipe's file name without its punctuation, as a test name.
std::string recipe_test_name(const testing::TestParamInfo<std::string>& recipe) {
  std::string name;
  for (const char c : recipe.param) {
    // GoogleTest takes only letters, digits and underscores in these names, so "netpbm.sh" becomes
    // "netpbmsh". The cast matters because isalnum is undefined for negative values.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

// Each value must equal the file of an entry in recipes(), or the lookup at the start of the test
// fails.
INSTANTIATE_TEST_SUITE_P(, PrepareRecipe,
                         testing::Values("imagemagick6.sh", "imagemagick7.sh", "netpbm.sh",
                                         "pillow.py"),
                         recipe_test_name);

#endif  // _WIN32

}  // namespace
