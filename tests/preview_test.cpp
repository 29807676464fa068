// bmp2epd-preview end to end: it draws what bmp2epd wrote, converting its picture gives the
// same file back, and a file that is not such a source gets one line naming what is wrong.
#include <gtest/gtest.h>

#include <cerrno>

#include "planes/pixel_class.h"
#include "preview/driver.h"
#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/in_process.h"
#include "support/reference_output.h"
#include "support/sanitizers.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

std::string count_lines(const Picture& picture) {
  std::uint64_t white = 0, mid_grey = 0, dark = 0, red = 0;
  for (const auto& p : picture.pixels) {
    const auto pixel = bmp2epd::classify_pixel(p.r, p.g, p.b);
    if (pixel.red) {
      ++red;
    } else if (pixel.level == 0) {
      ++white;
    } else if (pixel.level == 1) {
      ++mid_grey;
    } else {
      ++dark;
    }
  }
  return preview_count_lines(picture.width, picture.height, white, mid_grey, dark, red);
}

class Preview : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path picture_bmp = dir / "picture.bmp";
  const fs::path source = dir / "picture.c";
  const fs::path preview = dir / "preview.bmp";
  const fs::path again = dir / "again.c";
};

TEST_F(Preview, ConvertingThePreviewGivesTheSameSource) {
  for (const std::int32_t width : {1, 7, 8, 9, 37, 296}) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (top_down ? ", top-down" : ", bottom-up"));
      const Picture picture = asymmetric_picture(width, 1 + width % 5);
      write_file(picture_bmp, make_bmp(picture, {.top_down = top_down}));
      ASSERT_EQ(run_tool({picture_bmp, source}).status, 0);
      const auto run = run_preview({source, preview});
      EXPECT_EQ(run.output, platform_text(preview_reading_line(source) + count_lines(picture) +
                                          preview_wrote_line(preview)));
      EXPECT_EQ(run.status, 0);
      ASSERT_EQ(run_tool({preview, again}).status, 0);
      EXPECT_EQ(without_comment_line(read_file(again)), without_comment_line(read_file(source)));
    }
  }
}

// An output named .png is a PNG of the same pixels as the BMP, read back by Python's zlib, every
// chunk's CRC checked: with zlib, of indexed colour deflated; without it, RGB in stored blocks,
// rows long enough to fill several of them too.
TEST_F(Preview, WritesAPngWhereTheNameEndsInPng) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const char* const reader = R"(import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
at, idat, header, palette = 8, b"", None, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body)
    if kind == b"IHDR": header = struct.unpack(">IIBBBBB", body)
    if kind == b"PLTE": palette = body
    if kind == b"IDAT": idat += body
    at += 12 + length
width, height, depth, colour = header[:4]
assert header[4:] == (0, 0, 0) and (depth, colour) in ((8, 2), (1, 3), (2, 3), (4, 3))
raw = zlib.decompress(idat)
stride = 1 + (3 * width if colour == 2 else (width * depth + 7) // 8)
rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
assert len(raw) == stride * height and all(row[0] == 0 for row in rows)
out = b""
for row in rows:
    if colour == 2:
        out += row[1:]
        continue
    for x in range(width):
        byte = row[1 + x * depth // 8]
        index = byte >> (8 - depth - x * depth % 8) & ((1 << depth) - 1)
        out += palette[3 * index:3 * index + 3]
open(sys.argv[2], "wb").write(out)
)";
  write_file(dir / "read_png.py", std::string(reader));
  for (const std::int32_t width : {1, 7, 9, 37, 30000}) {
    SCOPED_TRACE(width);
    const Picture picture = asymmetric_picture(width, 3);
    write_file(picture_bmp, make_bmp(picture));
    ASSERT_EQ(run_tool({picture_bmp, source}).status, 0);
    const fs::path png = dir / "preview.PNG";
    const auto run = run_preview({source, png});
    EXPECT_EQ(run.output, platform_text(preview_reading_line(source) + count_lines(picture) +
                                        preview_wrote_line(png)));
    ASSERT_EQ(run_preview({source, preview}).status, 0);
    ASSERT_TRUE(run_logged("python3 " + shell_quoted(dir / "read_png.py") + " " +
                               shell_quoted(png) + " " + shell_quoted(dir / "rgb"),
                           dir / "python.log"))
        << read_file(dir / "python.log");
    // The BMP's rows, bottom-up, blue first and padded, as the PNG's top-down red first.
    const std::string bmp = read_file(preview);
    const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::string expected;
    for (std::size_t y = 3; y-- > 0;) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
        const std::size_t at = 54 + y * stride + 3 * x;
        expected += {bmp[at + 2], bmp[at + 1], bmp[at]};
      }
    }
    EXPECT_TRUE(read_file(dir / "rgb") == expected) << "the PNG's pixels are not the BMP's";
  }
}

// A row of one class, as long as the batches that the counts are added up in, and longer.
TEST_F(Preview, CountsRowsOfOneClassOfAnyLength) {
  for (const std::int32_t width : {65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(width);
    const Picture picture{width, 1, std::vector<Rgb>(static_cast<std::size_t>(width), white)};
    write_file(picture_bmp, make_bmp(picture));
    ASSERT_EQ(run_tool({picture_bmp, source}).status, 0);
    const auto run = run_preview({source, preview});
    EXPECT_EQ(run.output, platform_text(preview_reading_line(source) +
                                        preview_count_lines(
                                            width, 1, static_cast<std::uint64_t>(width), 0, 0, 0) +
                                        preview_wrote_line(preview)));
  }
}

// Grey levels 0 to 3 (2 is never written by bmp2epd, but a hand-made file may hold it) and a
// red bit over a dark level, on two rows to show the bottom-up order.
TEST_F(Preview, DrawsEachLevelAndRedInItsColour) {
  const std::string text =
      "#define HEIGHT_PIXELS    (2)\n#define WIDTH_PIXELS     (5)\n"
      "#define WIDTH_GREY_BYTES (2)\n#define WIDTH_RED_BYTES  (1)\n"
      "\nconst unsigned char Grey_2BPP[4] PROGMEM = \n  {0x1B,0xC0,\n   0xFF,0x00};\n"
      "\nconst unsigned char Red_1BPP[2] PROGMEM =\n  {0x08,\n   0x80};\n";
  const Rgb dark_grey{64, 64, 64};
  const Picture expected{
      5, 2, {white, mid_grey, dark_grey, black, red, red, black, black, black, white}};
  for (const auto& line_ends : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(line_ends == "\n" ? "LF" : "CR LF");
    std::string with_ends;
    for (const char c : text) with_ends += c == '\n' ? line_ends : std::string(1, c);
    write_file(source, with_ends);
    const auto run = run_preview({source, preview});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              platform_text(preview_reading_line(source) + preview_count_lines(5, 2, 2, 1, 5, 2) +
                            preview_wrote_line(preview)));
    const auto bytes = read_file(preview);
    const auto builder = make_bmp(expected, {.filler = 0});
    EXPECT_EQ(bytes, std::string(builder.begin(), builder.end()));
  }
}

// The same pixels as each panel shows them: four greys show mid grey as their light grey and red
// as their dark grey; a 1-bit panel mid grey as a checker (ink where x + y is odd); a panel's
// measured colours where a palette gives them. Another panel than the planes' counts the colours
// that it shows.
TEST_F(Preview, DrawsEachLevelAsEachPanelShowsIt) {
  write_file(source, std::string("#define HEIGHT_PIXELS    (2)\n#define WIDTH_PIXELS     (5)\n"
                                 "#define WIDTH_GREY_BYTES (2)\n#define WIDTH_RED_BYTES  (1)\n"
                                 "\nconst unsigned char Grey_2BPP[4] PROGMEM = \n"
                                 "  {0x1B,0xC0,\n   0xFF,0x00};\n"
                                 "\nconst unsigned char Red_1BPP[2] PROGMEM =\n"
                                 "  {0x08,\n   0x80};\n"));
  const Rgb light{170, 170, 170}, dark{85, 85, 85};
  const Rgb paper{0xE8, 0xE4, 0xD8}, ink{0x26, 0x26, 0x26}, panel_red{0xB4, 0x30, 0x2C};
  const std::string planes_counts = preview_count_lines(5, 2, 2, 1, 5, 2);
  const std::string bwr_counts =
      preview_colour_count_lines(5, 2, {{"white", 2}, {"black", 6}, {"red", 2}});
  const struct {
    std::vector<std::string> options;
    std::vector<Rgb> pixels;  // levels 0 to 3, then red; below, red and levels 3, 3, 3, 0
    std::string counts;
  } cases[] = {
      {{"--for", "grey4"},
       {white, light, dark, black, dark, dark, black, black, black, white},
       preview_colour_count_lines(
           5, 2, {{"white", 2}, {"light grey", 1}, {"dark grey", 3}, {"black", 4}})},
      {{"--for=bwr"},
       {white, black, black, black, red, red, black, black, black, white},
       bwr_counts},
      {{"--for", "bw"},
       {white, black, black, black, black, black, black, black, black, white},
       preview_colour_count_lines(5, 2, {{"white", 2}, {"black", 8}})},
      {{"--for", "bwr", "--palette", "white=#E8E4D8,black=#262626,red=#b4302c"},
       {paper, ink, ink, ink, panel_red, panel_red, ink, ink, ink, paper},
       bwr_counts},
      {{"--palette", "white=#e8e4d8,mid-grey=#808080,black=#262626,red=#b4302c"},
       {paper, mid_grey, Rgb{64, 64, 64}, ink, panel_red, panel_red, ink, ink, ink, paper},
       planes_counts},
      {{"--for", "planes"},
       {white, mid_grey, Rgb{64, 64, 64}, black, red, red, black, black, black, white},
       planes_counts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<fs::path> args(c.options.begin(), c.options.end());
    args.insert(args.end(), {source, preview});
    const auto run = run_preview(args);
    const std::string panel = c.options[0] == "--for=bwr" ? "bwr" : c.options[1];
    const std::string drawn_for =
        c.options[0] == "--palette" || panel == "planes" ? "" : preview_drawn_for_line(panel);
    EXPECT_EQ(run.output, platform_text(preview_reading_line(source) + drawn_for + c.counts +
                                        preview_wrote_line(preview)));
    const auto expected = make_bmp(Picture{5, 2, c.pixels}, {.filler = 0});
    EXPECT_EQ(read_file(preview), std::string(expected.begin(), expected.end()));
  }
}

TEST_F(Preview, WrongArgumentCountShowsTheUsage) {
  const auto run = run_preview({source});
  EXPECT_EQ(run.output, platform_text(preview_usage()));
  EXPECT_EQ(run.status, 1);
  const auto help = run_preview({"--help"});
  EXPECT_EQ(help.output, platform_text(preview_help()));
  EXPECT_EQ(help.status, 0);
}

// A wrong option is its line and the usage; a wrong palette its line, once the panel is known.
TEST_F(Preview, AWrongOptionIsOneLine) {
  write_file(source, format_example_source);
  write_file(preview, std::string("the last good preview"));
  const std::string s = source.string();
  const std::string p = preview.string();
  const struct {
    std::vector<std::string> args;
    std::string line;
    bool usage;
  } cases[] = {
      {{"--size", "2x2", s, p}, "the option --size is not known", true},
      {{"--for", "rgb", s, p}, "--for: rgb is not planes, bwr, bw or grey4", true},
      {{s, p, "--for"}, "--for is given without a value", true},
      {{"--for", "bw", "--for=bwr", s, p}, "--for is given twice", true},
      {{"--for", "bw", "--palette", "white=#ffffff", s, p},
       "--palette: black is missing: the bw panel shows white and black",
       false},
      {{"--for", "bw", "--palette", "white=#ffffff,black=#000000,red=#ff0000", s, p},
       "--palette: \"red\" is not a colour of the bw panel, which shows white and black",
       false},
      {{"--for", "bw", "--palette", "white=#fff,black=#000000", s, p},
       "--palette: white=#fff is not #rrggbb, such as #e8e4d8",
       false},
      {{"--for", "bw", "--palette", "white=#ffffff,white=#ffffff", s, p},
       "--palette: white is given twice",
       false},
      {{"--for", "bw", "--palette", "white", s, p},
       "--palette: \"white\" is not NAME=#rrggbb, such as white=#e8e4d8",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto run = run_preview(std::vector<fs::path>(c.args.begin(), c.args.end()));
    const std::string expected = "Error: " + c.line + "\n";
    EXPECT_EQ(run.output, platform_text(c.usage ? expected + preview_usage()
                                                : preview_reading_line(source) + expected));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(preview), "the last good preview");
  }
  // A preview named as another picture format is refused before anything is read.
  const fs::path jpeg = dir / "preview.jpg";
  const auto misnamed = run_preview({source, jpeg});
  EXPECT_EQ(misnamed.output,
            platform_text("Error: the preview \"" + jpeg.string() +
                          "\" is named .jpg, but is written as a BMP, or a PNG where its name ends "
                          "in .png: name it .bmp or .png\n"));
  EXPECT_EQ(misnamed.status, 1);
  EXPECT_FALSE(fs::exists(jpeg));
  // After "--", a name that begins with dashes is a file.
  const auto run = run_preview({"--", "--for", preview});
  EXPECT_EQ(run.output, platform_text(preview_reading_line(fs::path("--for")) +
                                      source_error_line(ENOENT, fs::path("--for"))));
}

// One fault through the real program: the console line, the status and no preview file.
TEST_F(Preview, NamesTheFaultOfAFileThatIsNotSuchASource) {
  std::string text = format_example_source;
  text.replace(text.find("Grey_2BPP[6]"), 12, "Grey_2BPP[7]");
  write_file(source, text);
  const auto run = run_preview({source, preview});
  EXPECT_EQ(run.output,
            platform_text(preview_reading_line(source) +
                          source_fault_line(
                              source, 7, "Grey_2BPP declares 7 elements, but the macros give 6")));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(preview));
}

TEST_F(Preview, AnOutputThatCannotBeOpenedFails) {
  const fs::path nowhere = dir / "no such folder" / "preview.bmp";
  write_file(source, format_example_source);
  const auto written = run_preview({source, preview});
  ASSERT_EQ(written.status, 0);
  const auto run = run_preview({source, nowhere});
  EXPECT_EQ(run.output, with_last_line_replaced(written.output, platform_text(preview_error_line(
                                                                    ENOENT, "opening", nowhere))));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(nowhere));
}

// Below, about and far above the output stream's buffer.
TEST_F(Preview, AFullDiskFailsTheRunWhateverTheOutputSize) {
  const auto full = full_device(dir);
  if (!full) GTEST_SKIP() << "no full device of the test's own can be made here (needs root)";
  const fs::path large = dir / "large.bmp";
  write_file(picture_bmp, make_bmp(format_example_picture()));
  write_file(large, make_bmp(asymmetric_picture(1500, 1000)));  // a 4.5 MB preview
  for (const fs::path& picture :
       {picture_bmp, fs::path(BMP2EPD_EXAMPLES_DIR) / "badge.bmp", large}) {
    SCOPED_TRACE(picture.string());
    ASSERT_EQ(run_tool({picture, source}).status, 0);
    const auto written = run_preview({source, preview});
    ASSERT_EQ(written.status, 0);
    const auto run = run_preview({source, *full});
    EXPECT_EQ(run.output, with_last_line_replaced(written.output,
                                                  preview_error_line(ENOSPC, "writing", *full)));
    EXPECT_EQ(run.status, 1);
  }
}

// Planes that declare a picture too large for a BMP file need no rows to be refused.
TEST(PreviewDriver, RefusesAPictureTooLargeForABmp) {
  ScratchDir dir;
  const fs::path preview = dir / "preview.bmp";
  bmp2epd::SourcePlanes planes;
  planes.width = 40000;
  planes.height = 40000;
  planes.grey_row_bytes = 10000;
  planes.red_row_bytes = 5000;
  const CapturedConsole console;
  const int status = bmp2epd::draw_preview(planes, bmp2epd::Palette(bmp2epd::LayoutKind::planes),
                                           preview.c_str(), console.stream());
  EXPECT_EQ(console.text(), preview_too_large_line(40000, 40000));
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(preview));
}

#ifndef _WIN32
// A folder opens, but cannot be read: its errno, not a fault in its text.
TEST_F(Preview, AFolderAsTheSourceShowsTheReadError) {
  const auto run = run_preview({dir.path(), preview});
  EXPECT_EQ(run.output, preview_reading_line(dir.path()) + source_error_line(EISDIR, dir.path()));
  EXPECT_EQ(run.status, 1);
}

// The preview named through a link to the source: the message names it as it was given.
TEST_F(Preview, ThePreviewThatIsTheSourceIsNamedAsItWasGiven) {
  write_file(source, format_example_source);
  const fs::path link = dir / "link.bmp";
  fs::create_symlink(source, link);
  const auto run = run_preview({source, link});
  EXPECT_EQ(run.output, preview_reading_line(source) + preview_is_source_line(link));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(source), format_example_source);
}

// A layout file of bmp2epd-layout's is never replaced by its own preview, under whatever name.
TEST_F(Preview, ALayoutFileIsNeverItsOwnPreview) {
  if (!fs::exists(BMP2EPD_LAYOUT_EXE)) GTEST_SKIP() << "bmp2epd-layout is not built (libcli11-dev)";
  write_file(source, format_example_source);
  const fs::path layout = dir / "layout.bmp";
  ASSERT_EQ(run_program(layout_program_name(), {"bwr", source, layout}).status, 0);
  const std::string layout_text = read_file(layout);
  const auto run = run_preview({layout, layout});
  EXPECT_TRUE(run.output.ends_with(preview_is_source_line(layout))) << run.output;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(layout), layout_text);
}

// Valid macros for a picture of 2147483647 x 1 pixels, then 2 GiB of NUL bytes with no line
// end: the first NUL ends the reading, within a small memory limit, and the fault is the text's.
TEST_F(Preview, JunkAfterAValidHeadIsRefusedAtItsFirstByte) {
  if (sanitized) GTEST_SKIP() << "a sanitized program cannot start under a memory limit";
  write_file(source,
             "#define HEIGHT_PIXELS    (1)\n#define WIDTH_PIXELS     (2147483647)\n"
             "#define WIDTH_GREY_BYTES (536870912)\n#define WIDTH_RED_BYTES  (268435456)\n");
  fs::resize_file(source, std::uint64_t{2} << 30);
  const auto run = run_program(
      "/bin/sh", {"-c", "ulimit -v 262144 && exec " + shell_quoted(preview_program_name()) + " " +
                            shell_quoted(source) + " " + shell_quoted(preview)});
  EXPECT_EQ(run.output,
            preview_reading_line(source) +
                source_fault_line(source, 5,
                                  "unexpected text: \\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                                  "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                                  "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                                  "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                                  "\\x00\\x00..."));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(preview));
}
#endif

TEST_F(Preview, MissingSourceShowsTheOpenError) {
  const auto run = run_preview({source, preview});
  EXPECT_EQ(run.output,
            platform_text(preview_reading_line(source) + source_error_line(ENOENT, source)));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(preview));
}

}  // namespace
