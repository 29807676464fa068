// bmp2epd-layout --header: the unit and header that firmware compiles, read back through their
// functions on the host, the header kept when its text is the same, the arrays split for AVR
// exactly where an AVR array ends, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>

#include "compress/row_compression.h"
#include "layout/messages.h"
#include "support/bmp_builder.h"
#include "support/console_lines.h"
#include "support/reference_output.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

struct Kind {
  const char* layout;
  std::vector<std::string> flags;
  std::vector<std::string> readers;  // <name>_read_<reader>_row, in the order of the arrays
  std::uint8_t paper;                // a byte of paper in each array
};

const Kind kinds[] = {
    {"planes", {}, {"grey", "red"}, 0x00},
    {"bwr", {}, {"black", "red"}, 0x00},
    {"bw", {"--ink", "0", "--mid", "white"}, {"black"}, 0xFF},
    {"grey4", {"--red", "dark-grey", "--pad", "8"}, {"grey"}, 0xFF},
};

// The hex bytes of each "name" line that a program printed.
std::map<std::string, std::vector<std::uint8_t>> printed_rows(const std::string& output) {
  std::map<std::string, std::vector<std::uint8_t>> rows;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    auto& bytes = rows[name];
    for (std::string word; words >> word;) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return rows;
}

// The bytes of every array in a file that bmp2epd or bmp2epd-layout wrote, in their order.
std::vector<std::vector<std::uint8_t>> arrays_in(const std::string& text) {
  std::vector<std::vector<std::uint8_t>> arrays;
  for (auto at = text.find("PROGMEM ="); at != std::string::npos;
       at = text.find("PROGMEM =", at + 1)) {
    const auto end = text.find("};", at);
    auto& bytes = arrays.emplace_back();
    for (auto hex = text.find("0x", at); hex < end; hex = text.find("0x", hex + 2)) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(hex + 2, 2), nullptr, 16)));
    }
  }
  return arrays;
}

// The folder of the decoder of compressed rows and its header.
const std::string unpack_folder = fs::path(BMP2EPD_UNPACK_SOURCE).parent_path().string();

// The AVR's two decoders, each proven on the chip: the assembly that an AVR build takes, and
// the portable C that a build defining BMP2EPD_UNPACK_IN_C takes instead.
constexpr std::pair<const char*, const char*> avr_decoders[] = {
    {"the assembly decoder", ""}, {"the C decoder", "-DBMP2EPD_UNPACK_IN_C"}};
// The folder of the tests' own firmware: the UART printer, the filler of flash.
const fs::path test_firmware_folder = fs::path(BMP2EPD_FIRMWARE_SOURCE).parent_path();

// Whether firmware can be built for an AVR and run under simavr here.
bool avr_simulation_found() {
  return !std::string(BMP2EPD_AVR_GCC).empty() && !std::string(BMP2EPD_SIMAVR).empty();
}

class FirmwareUnit : public testing::Test {
 protected:
  ScratchDir dir;
  const fs::path planes = dir / "picture.planes";
  const fs::path header = dir / "pic.h";
  const fs::path unit = dir / "pic.c";

  // Compiles the unit alone: whether it compiled, and what the compiler said.
  std::pair<bool, std::string> compile_unit(const std::string& compiler,
                                            const std::string& flags) const {
    const bool ok = run_logged(compiler + " " + flags + " -c -I" + shell_quoted(dir.path()) +
                                   " -I" + shell_quoted(unpack_folder) + " " + shell_quoted(unit) +
                                   " -o " + shell_quoted(dir / "unit.o"),
                               dir / "compiler.log");
    return {ok, read_file(dir / "compiler.log")};
  }

  // The unit builds for the host, and an ATmega2560's build of it stops with this line.
  void expect_only_an_avr_build_stops(const std::string& line) const {
    const std::string cc = BMP2EPD_HOST_CC;
    const std::string avr_gcc = BMP2EPD_AVR_GCC;
    if (!cc.empty()) {
      const auto [ok, log] = compile_unit(cc, "-std=c99 -Wall -Werror");
      EXPECT_TRUE(ok) << log;
    }
    if (avr_gcc.empty()) return;
    const auto [ok, log] = compile_unit(avr_gcc, "-mmcu=atmega2560 -Os");
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }

  // The arrays of the layout written in one file, which a unit's rows are read against.
  std::vector<std::vector<std::uint8_t>> one_file_arrays(const Kind& kind) const {
    std::vector<fs::path> args;
    for (const auto& flag : kind.flags) args.emplace_back(flag);
    args.insert(args.end(), {"--name", "pic", kind.layout, planes, dir / "one.h"});
    EXPECT_EQ(run_program(layout_program_name(), args).status, 0);
    return arrays_in(read_file(dir / "one.h"));
  }

  void convert(const Picture& picture) {
    write_file(dir / "picture.bmp", make_bmp(picture));
    ASSERT_EQ(run_tool({dir / "picture.bmp", planes}).status, 0);
  }

  ToolRun write_unit(const Kind& kind, std::vector<std::string> extra = {}) {
    std::vector<fs::path> args{"--name", "pic", "--header", header};
    for (const auto& flag : kind.flags) args.emplace_back(flag);
    for (const auto& flag : extra) args.emplace_back(flag);
    args.insert(args.end(), {kind.layout, planes, unit});
    return run_program(layout_program_name(), args);
  }

  // A C program and a C++ file that print every row through the functions: "A" lines from C,
  // "B" lines from C++, for the first and the second array; "P" the planes put together from
  // the pixel functions.
  std::string program_for(const Kind& kind) const {
    std::string c =
        "#include <stdio.h>\n#include \"pic.h\"\nvoid from_cpp(void);\n"
        "static unsigned char row[4096];\n"
        "static void put(const char* name, unsigned int size) {\n"
        "  unsigned int i;\n  printf(\"%s\", name);\n"
        "  for (i = 0; i < size; ++i) printf(\" %02X\", row[i]);\n  printf(\"\\n\");\n}\n"
        "int main(void) {\n  unsigned int y, x = 0;\n  (void)x;\n"
        "  for (y = 0; y < PIC_HEIGHT_PIXELS; ++y) {\n";
    std::string cpp =
        "#include <cstdio>\n#include \"pic.h\"\nstatic unsigned char row[4096];\n"
        "extern \"C\" void from_cpp(void) {\n"
        "  for (unsigned int y = 0; y < PIC_HEIGHT_PIXELS; ++y) {\n";
    const std::string planes_bytes[] = {"PIC_WIDTH_GREY_BYTES", "PIC_WIDTH_RED_BYTES"};
    for (std::size_t a = 0; a < kind.readers.size(); ++a) {
      const std::string bytes =
          std::string(kind.layout) == "planes" ? planes_bytes[a] : "PIC_WIDTH_BYTES";
      const std::string reader = "pic_read_" + kind.readers[a] + "_row(y, row);";
      c += "    " + reader + " put(\"A" + std::to_string(a) + "\", " + bytes + ");\n";
      cpp += "    " + reader + "\n    std::printf(\"B" + std::to_string(a) + "\");\n" +
             "    for (unsigned int i = 0; i < " + bytes +
             "; ++i) std::printf(\" %02X\", row[i]);\n    std::printf(\"\\n\");\n";
    }
    if (std::string(kind.layout) == "planes") {
      c += "    for (x = 0; x < PIC_WIDTH_GREY_BYTES; ++x) row[x] = 0;\n"
           "    for (x = 0; x < PIC_WIDTH_PIXELS; ++x)\n"
           "      row[x / 4] |= (unsigned char)(pic_grey_at(x, y) << (6 - 2 * (x % 4)));\n"
           "    put(\"P0\", PIC_WIDTH_GREY_BYTES);\n"
           "    for (x = 0; x < PIC_WIDTH_RED_BYTES; ++x) row[x] = 0;\n"
           "    for (x = 0; x < PIC_WIDTH_PIXELS; ++x)\n"
           "      row[x / 8] |= (unsigned char)(pic_red_at(x, y) << (7 - x % 8));\n"
           "    put(\"P1\", PIC_WIDTH_RED_BYTES);\n";
    }
    // Outside the picture: the row below it, and pixels beyond either edge.
    for (std::size_t a = 0; a < kind.readers.size(); ++a) {
      const std::string bytes =
          std::string(kind.layout) == "planes" ? planes_bytes[a] : "PIC_WIDTH_BYTES";
      c += "  }\n  for (y = PIC_HEIGHT_PIXELS; y < PIC_HEIGHT_PIXELS + 1; ++y) {\n"
           "    pic_read_" +
           kind.readers[a] + "_row(y, row); put(\"Z" + std::to_string(a) + "\", " + bytes + ");\n";
    }
    if (std::string(kind.layout) == "planes") {
      c += "    row[0] = pic_grey_at(PIC_WIDTH_PIXELS, 0); row[1] = pic_grey_at(0, y);\n"
           "    row[2] = pic_red_at(PIC_WIDTH_PIXELS, 0); row[3] = pic_red_at(0, y);\n"
           "    row[4] = pic_grey_at(4000000, 4000000);\n    put(\"Q\", 5);\n";
    }
    write_file(dir / "main.c", c + "  }\n  from_cpp();\n  return 0;\n}\n");
    write_file(dir / "other.cpp", cpp + "  }\n}\n");
    return "-I" + shell_quoted(dir.path()) + " ";
  }
};

// Every row of every layout, through the functions from C and C++, against the arrays that the
// one-file output of the same options holds (for the planes: bmp2epd's own); outside the
// picture, paper.
TEST_F(FirmwareUnit, ReadsEveryRowOfEveryLayoutOnTheHost) {
  const std::string cc = BMP2EPD_HOST_CC;
  if (cc.empty()) GTEST_SKIP() << "no C compiler for the host";
  for (const auto& kind : kinds) {
    for (const std::int32_t width : {1, 13, 37}) {
      SCOPED_TRACE(std::string(kind.layout) + ", width " + std::to_string(width));
      convert(asymmetric_picture(width, 7));
      ASSERT_EQ(write_unit(kind).status, 0);
      const auto expected = one_file_arrays(kind);
      ASSERT_EQ(expected.size(), kind.readers.size());

      const std::string include = program_for(kind);
      const fs::path program = dir / "reads";
      ASSERT_TRUE(run_logged(
          cc + " -std=c99 -Wall -Wextra -Werror -pedantic -c " + include + shell_quoted(unit) +
              " -o " + shell_quoted(dir / "unit.o") + " && " + cc +
              " -std=c99 -Wall -Wextra -Werror -pedantic -c " + include +
              shell_quoted(dir / "main.c") + " -o " + shell_quoted(dir / "main.o") +
              " && \"" BMP2EPD_HOST_CXX "\" -std=c++11 -Wall -Wextra -Werror -pedantic " + include +
              shell_quoted(dir / "other.cpp") + " " + shell_quoted(dir / "main.o") + " " +
              shell_quoted(dir / "unit.o") + " -o " + shell_quoted(program),
          dir / "build.log"))
          << read_file(dir / "build.log");
      ASSERT_TRUE(run_logged(shell_quoted(program), dir / "rows.txt"));
      const auto rows = printed_rows(read_file(dir / "rows.txt"));
      const char* const from_c[] = {"A0", "A1"};
      const char* const from_cpp[] = {"B0", "B1"};
      const char* const by_pixel[] = {"P0", "P1"};
      for (std::size_t a = 0; a < expected.size(); ++a) {
        EXPECT_EQ(rows.at(from_c[a]), expected[a]) << "array " << a << " from C";
        EXPECT_EQ(rows.at(from_cpp[a]), expected[a]) << "array " << a << " from C++";
        if (std::string(kind.layout) == "planes") {
          EXPECT_EQ(rows.at(by_pixel[a]), expected[a]) << "plane " << a << " by pixel";
        }
        const char* const outside[] = {"Z0", "Z1"};
        EXPECT_EQ(rows.at(outside[a]),
                  std::vector<std::uint8_t>(expected[a].size() / 7, kind.paper))
            << "the row below array " << a;
      }
      if (std::string(kind.layout) == "planes") {
        EXPECT_EQ(rows.at("Q"), std::vector<std::uint8_t>(5, 0)) << "pixels outside";
      }
    }
  }
}

// The header is written only where its text changes, so that new pixels of the same size
// compile the unit again and not the files that include the header. The header, and the unit too,
// is replaced only where its text changes: build tools then see unchanged files, times and all, and
// compile nothing again.
TEST_F(FirmwareUnit, TheHeaderIsReplacedOnlyWhereItsTextChanges) {
  const Kind& kind = kinds[0];
  convert(asymmetric_picture(13, 5));
  ASSERT_EQ(write_unit(kind).status, 0);
  const auto written_at = fs::last_write_time(header);
  const auto unit_written_at = fs::last_write_time(unit);
  const std::string first_unit = read_file(unit);

  // The same pixels again: neither file is touched.
  convert(asymmetric_picture(13, 5));
  const auto again = write_unit(kind);
  EXPECT_NE(
      again.output.find(platform_text("Kept \"" + unit.string() + "\", whose text is the same: ")),
      std::string::npos)
      << again.output;
  EXPECT_EQ(fs::last_write_time(unit), unit_written_at);
  EXPECT_EQ(fs::last_write_time(header), written_at);

  Picture other = asymmetric_picture(13, 5);
  std::reverse(other.pixels.begin(), other.pixels.end());
  convert(other);
  const auto same_size = write_unit(kind);
  EXPECT_EQ(same_size.status, 0);
  EXPECT_NE(same_size.output.find(platform_text("Kept the header \"" + header.string() +
                                                "\": its text is the same.\n")),
            std::string::npos)
      << same_size.output;
  EXPECT_EQ(fs::last_write_time(header), written_at);
  EXPECT_NE(read_file(unit), first_unit);

  convert(asymmetric_picture(14, 5));
  const auto new_size = write_unit(kind);
  EXPECT_NE(new_size.output.find(platform_text("Wrote the header \"" + header.string() + "\".\n")),
            std::string::npos)
      << new_size.output;
  EXPECT_NE(read_file(header).find(platform_text("#define PIC_WIDTH_PIXELS 14\n")),
            std::string::npos);
}

TEST_F(FirmwareUnit, WhatCannotBeWrittenGetsOneLineAndTheUsage) {
  convert(asymmetric_picture(9, 2));
  const std::string p = planes.string();
  const std::string u = unit.string();
  const std::string h = header.string();
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refusals[] = {
      {{"--include", "other.h", "planes", p, u},
       "Error: --include: only a header includes headers, and --header is not given"},
#ifndef _WIN32  // where a command line cannot carry a " as it is
      {{"--header", h, "--include", "a\"b.h", "planes", p, u},
       "Error: --include: \"a\"b.h\" holds a \" or a \\, which an #include cannot carry"},
      {{"--header", (dir / "x\"y.h").string(), "planes", p, u},
       "Error: --header: the file name \"x\"y.h\" holds a \" or a \\, which an #include cannot "
       "carry"},
#endif
      {{"--compress", "planes", p, u},
       "Error: --compress: only a unit holds compressed rows, and --header is not given"},
      {{"--link-prefix", "mine_", "planes", p, u},
       "Error: --link-prefix: only a unit's names carry one, and --header is not given"},
      {{"--header", h, "--link-prefix", "9_", "planes", p, u},
       "Error: --link-prefix: \"9_\" is not the start of a C identifier"},
      {{"--size", "296", "planes", p, u},
       "Error: --size: 296 is not WIDTHxHEIGHT, such as 296x128"},
      {{"--size", "0x5", "planes", p, u},
       "Error: --size: 0x5 has no pixels: a panel is at least 1x1"},
      {{"--header", h, "--link-prefix", "__x", "planes", p, u},
       "Error: --link-prefix: \"__x\" begins names that C keeps for itself: it begins with "
       "\"_\""},
      {{"--header", "string.h", "planes", p, u},
       "Error: --header: string.h would hide the C library's <string.h> from the files beside "
       "it: give the header another name"},
      {{"--ink", "0", "planes", p, u},
       "Error: --ink: the planes layout is bmp2epd's planes as they are"},
      {{"--pad", "8", "planes", p, u},
       "Error: --pad: the planes layout is bmp2epd's planes as they are"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.line);
    const auto run = run_program(layout_program_name(),
                                 std::vector<fs::path>(refusal.args.begin(), refusal.args.end()));
    EXPECT_EQ(run.output, platform_text(refusal.line + "\n" + layout_usage()));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(unit));
    EXPECT_FALSE(fs::exists(header));
  }
}

// Refused after the planes are read: nothing is written, and neither the planes nor the unit is
// ever replaced by the header.
TEST_F(FirmwareUnit, AWrongSizeOrAHeaderInThePlacesOfOtherFilesWritesNothing) {
  convert(asymmetric_picture(9, 2));
  const std::string planes_text = read_file(planes);
  const std::string reading = preview_reading_line(planes);
  const struct {
    std::vector<fs::path> args;
    std::string line;
  } refusals[] = {
      {{"--size", "10x2", "--header", header, "planes", planes, unit},
       "Error: the picture is 9 x 2 pixels, not the panel's 10 x 2\n"},
      {{"--size", "9x3", "--header", header, "planes", planes, unit},
       "Error: the picture is 9 x 2 pixels, not the panel's 9 x 3\n"},
      {{"--header", planes, "planes", planes, unit},
       "Error: the header is the C source: \"" + planes.string() + "\"\n"},
      {{"--header", unit, "bwr", planes, unit},
       "Error: the header is OUT, the unit: \"" + unit.string() + "\"\n"},
      // The same path spelled two ways, neither of which names a file yet.
      {{"--header", unit.parent_path() / "." / unit.filename(), "bwr", planes, unit},
       "Error: the header is OUT, the unit: \"" +
           (unit.parent_path() / "." / unit.filename()).string() + "\"\n"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.line);
    const auto run = run_program(layout_program_name(), refusal.args);
    EXPECT_EQ(run.output, platform_text(reading + refusal.line));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(unit));
    EXPECT_FALSE(fs::exists(header));
    EXPECT_EQ(read_file(planes), planes_text);
  }
  EXPECT_EQ(run_program(layout_program_name(),
                        {"--size", "9x2", "--header", header, "planes", planes, unit})
                .status,
            0);
}

// An AVR array holds at most 32767 bytes: a plane of exactly that many is one array, one more
// byte splits it into arrays of whole rows, and a row longer than that stops an AVR build with
// a line that says why while other targets build.
TEST_F(FirmwareUnit, SplitsForAvrExactlyWhereAnAvrArrayEnds) {
  const std::string avr_gcc = BMP2EPD_AVR_GCC;
  const struct {
    std::int32_t width, height;
    bool split;
  } sizes[] = {{604, 217, false}, {604, 218, true}};  // 151 grey bytes a row: 32767, 32918
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    convert(asymmetric_picture(size.width, size.height));
    ASSERT_EQ(write_unit(kinds[0]).status, 0);
    const std::string text = read_file(unit);
    EXPECT_EQ(text.find("pic_grey_2bpp_0[") != std::string::npos, size.split);
    EXPECT_EQ(read_file(header).find(platform_text("#if !defined(__AVR__)\nextern const unsigned "
                                                   "char pic_grey_2bpp[")) != std::string::npos,
              size.split);
    if (avr_gcc.empty()) continue;
    const auto [ok, log] = compile_unit(avr_gcc, "-mmcu=atmega2560 -Os -Wall -Werror");
    EXPECT_TRUE(ok) << log;
  }

  convert(asymmetric_picture(131072, 1));  // 32768 grey bytes in one row
  ASSERT_EQ(write_unit(kinds[0]).status, 0);
  expect_only_an_avr_build_stops(
      "pic: a row of pic_grey_2bpp takes 32768 bytes, more than the 32767 that an AVR array "
      "holds: build for a 32-bit target, or make the picture narrower");
}

// What firmware printed on UART0 under simavr: its lines come in green among the simulator's,
// broken where simavr breaks them, each line feed shown as ".".
std::string uart_text(const std::string& simulator_output) {
  std::string text;
  for (auto at = simulator_output.find("\x1b[32m"); at != std::string::npos;
       at = simulator_output.find("\x1b[32m", at)) {
    at += 5;
    const auto end = simulator_output.find("\x1b[0m", at);
    text += simulator_output.substr(at, end - at);
  }
  std::erase(text, '\n');
  std::replace(text.begin(), text.end(), '.', '\n');
  return text;
}

// An AVR of 128 KiB, whose flash beyond 64 KiB needs far reads as a Mega's does: the arrays put
// there by 90000 bytes of other flash data before them, every row and pixel read back.
TEST_F(FirmwareUnit, ReadsBeyond64KiBOnAnAtmega1284p) {
  if (!avr_simulation_found()) GTEST_SKIP() << "avr-gcc or simavr not found";
  const std::string avr_gcc = BMP2EPD_AVR_GCC;
  const std::string simavr = BMP2EPD_SIMAVR;
  const Picture picture = asymmetric_picture(37, 7);
  convert(picture);
  ASSERT_EQ(write_unit(kinds[0]).status, 0);
  write_file(dir / "main.c", R"(#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include "pic.h"
static void put_char(char c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = (unsigned char)c;
}
static void put_byte(unsigned char byte) {
  static const char hex[] = "0123456789ABCDEF";
  put_char(' ');
  put_char(hex[byte >> 4]);
  put_char(hex[byte & 15]);
}
static void put_row(char name, const unsigned char* row, unsigned int size) {
  unsigned int i;
  put_char(name);
  for (i = 0; i < size; ++i) put_byte(row[i]);
  put_char('\n');
}
int main(void) {
  static unsigned char row[16];
  unsigned int y, x;
  UCSR0B = _BV(TXEN0);
  for (y = 0; y < PIC_HEIGHT_PIXELS; ++y) {
    pic_read_grey_row(y, row);
    put_row('G', row, PIC_WIDTH_GREY_BYTES);
    pic_read_red_row(y, row);
    put_row('R', row, PIC_WIDTH_RED_BYTES);
    for (x = 0; x < PIC_WIDTH_GREY_BYTES; ++x) row[x] = 0;
    for (x = 0; x < PIC_WIDTH_PIXELS; ++x)
      row[x / 4] |= (unsigned char)(pic_grey_at(x, y) << (6 - 2 * (x % 4)));
    put_row('P', row, PIC_WIDTH_GREY_BYTES);
  }
  put_char('E');
  put_char('\n');
  cli();
  sleep_cpu();
  return 0;
}
)");
  // Objects are placed in flash in link order: the filler first puts the arrays after it.
  const fs::path filler = test_firmware_folder / "filler.c";
  const fs::path elf = dir / "firmware.elf";
  ASSERT_TRUE(run_logged(avr_gcc + " -mmcu=atmega1284p -Os -std=c99 -Wall -Werror -I" +
                             shell_quoted(dir.path()) + " " + shell_quoted(filler) + " " +
                             shell_quoted(dir / "main.c") + " " + shell_quoted(unit) + " -o " +
                             shell_quoted(elf),
                         dir / "build.log"))
      << read_file(dir / "build.log");
  ASSERT_TRUE(run_logged(
      "\"" BMP2EPD_AVR_NM "\" -S --defined-only " + shell_quoted(elf) + " | grep ' pic_grey_2bpp$'",
      dir / "nm.log"));
  EXPECT_GE(std::stoul(read_file(dir / "nm.log"), nullptr, 16), 0x10000UL)
      << "the grey plane is not beyond the first 64 KiB";
  run_logged("timeout 120 " + simavr + " -m atmega1284p -f 16000000 " + shell_quoted(elf),
             dir / "simavr.log");
  const auto rows = printed_rows(uart_text(read_file(dir / "simavr.log")));
  ASSERT_EQ(rows.count("E"), 1U) << read_file(dir / "simavr.log");
  const Planes expected = reference_planes(picture);
  EXPECT_EQ(rows.at("G"), expected.grey);
  EXPECT_EQ(rows.at("R"), expected.red);
  EXPECT_EQ(rows.at("P"), expected.grey) << "the pixels, read one by one";
}

// A picture that compresses: bands of each class, a box and a checker, as a dashboard has.
Picture banded_picture(std::int32_t width, std::int32_t height) {
  Picture picture{width, height, {}};
  const Rgb classes[] = {white, mid_grey, black, red};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      Rgb colour = classes[(y / 9) % 4];
      if (x > width / 3 && x < width / 2 && y > 4) colour = (x + y) % 2 ? black : white;
      if (x == 3 || y == height - 2) colour = red;
      picture.pixels.push_back(colour);
    }
  }
  return picture;
}

// C that prints every row of each array in order ("<array>F"), backwards ("<array>B") and in
// a scattered order ("<array>S"), through the row functions; UART lines on AVR.
std::string rows_in_three_orders(const Kind& kind, bool avr) {
  std::string c =
      avr ? "#include <avr/interrupt.h>\n#include <avr/sleep.h>\n#include \"uart_lines.h\"\n"
          : "#include <stdio.h>\nstatic void put_char(char c) { putchar(c); }\n";
  c += "#include \"pic.h\"\nstatic unsigned char row[64];\n"
       "static void put_row(char array, char order, unsigned int y, unsigned int size) {\n"
       "  static const char hex[] = \"0123456789ABCDEF\";\n  unsigned int i;\n"
       "  put_char(array);\n  put_char(order);\n"
       "  for (i = 0; i < 4; ++i) put_char(hex[(y >> (12 - 4 * i)) & 15]);\n"
       "  for (i = 0; i < size; ++i) {\n    put_char(' ');\n    put_char(hex[row[i] >> 4]);\n"
       "    put_char(hex[row[i] & 15]);\n  }\n  put_char('\\n');\n}\n"
       "int main(void) {\n  unsigned int i, y;\n";
  if (avr) c += "  UCSR0B = _BV(TXEN0);\n";
  const std::string planes_bytes[] = {"PIC_WIDTH_GREY_BYTES", "PIC_WIDTH_RED_BYTES"};
  for (std::size_t a = 0; a < kind.readers.size(); ++a) {
    const std::string bytes =
        std::string(kind.layout) == "planes" ? planes_bytes[a] : "PIC_WIDTH_BYTES";
    const std::string name(1, static_cast<char>('0' + a));
    for (const auto& [order, y] : {std::pair{"F", "i"}, std::pair{"B", "PIC_HEIGHT_PIXELS - 1 - i"},
                                   std::pair{"S", "(i * 7u) % PIC_HEIGHT_PIXELS"}}) {
      c += "  for (i = 0; i < PIC_HEIGHT_PIXELS; ++i) {\n    y = " + std::string(y) + ";\n" +
           "    pic_read_" + kind.readers[a] + "_row(y, row);\n    put_row('" + name + "', '" +
           order + "', y, " + bytes + ");\n  }\n";
    }
    // Rows below the picture, which are paper.
    for (const char* y : {"PIC_HEIGHT_PIXELS", "PIC_HEIGHT_PIXELS + 1000u"}) {
      c += "  pic_read_" + kind.readers[a] + "_row(" + y + ", row);\n  put_row('" + name +
           "', 'P', " + y + ", " + bytes + ");\n";
    }
  }
  c += "  put_char('E');\n  put_char('\\n');\n";
  if (avr) c += "  cli();\n  sleep_cpu();\n";
  return c + "  return 0;\n}\n";
}

// The rows that the program printed for an array in an order, by row.
std::vector<std::uint8_t> rows_read(const std::string& output, std::size_t array, char order,
                                    std::int32_t height) {
  std::map<unsigned long, std::vector<std::uint8_t>> by_row;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 6 || line[0] != static_cast<char>('0' + array) || line[1] != order) continue;
    std::istringstream words(line.substr(6));
    auto& bytes = by_row[std::stoul(line.substr(2, 4), nullptr, 16)];
    for (std::string word; words >> word;) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  std::vector<std::uint8_t> all;
  for (const auto& [y, bytes] : by_row) all.insert(all.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(by_row.size(), static_cast<std::size_t>(height)) << "array " << array << " " << order;
  return all;
}

// Each array's rows as the program printed them in each order equal the expected arrays.
void expect_rows_in_three_orders(const std::string& output,
                                 const std::vector<std::vector<std::uint8_t>>& expected,
                                 std::int32_t height, std::uint8_t paper) {
  for (std::size_t a = 0; a < expected.size(); ++a) {
    for (const char order : {'F', 'B', 'S'}) {
      EXPECT_EQ(rows_read(output, a, order, height), expected[a])
          << "array " << a << ", order " << order;
    }
    // The two rows below the picture: paper, every byte.
    std::size_t below = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() < 6 || line[0] != static_cast<char>('0' + a) || line[1] != 'P') continue;
      ++below;
      std::istringstream words(line.substr(6));
      for (std::string word; words >> word;) {
        EXPECT_EQ(std::stoul(word, nullptr, 16), paper) << "array " << a << ": " << line;
      }
    }
    EXPECT_EQ(below, 2U) << "array " << a;
  }
}

// A firmware pays only for what it reads: units compiled and linked with sections of their own
// (-ffunction-sections -fdata-sections, --gc-sections, as Arduino builds) keep of a picture with
// its planes and two layouts only the array and function that the firmware calls, raw or
// compressed; the map file shows what was kept.
TEST_F(FirmwareUnit, AFirmwareLinksOnlyTheArraysThatItReads) {
  const std::string avr_gcc = BMP2EPD_AVR_GCC;
  if (avr_gcc.empty()) GTEST_SKIP() << "avr-gcc not found (gcc-avr avr-libc)";
  convert(banded_picture(70, 41));
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    std::string units;
    for (const auto& [name, kind] :
         {std::pair{"pic", "planes"}, {"pic_bwr", "bwr"}, {"pic_grey4", "grey4"}}) {
      std::vector<fs::path> args{"--name", name, "--header", dir / (std::string(name) + ".h")};
      if (compressed) args.emplace_back("--compress");
      args.insert(args.end(), {kind, planes, dir / (std::string(name) + ".c")});
      ASSERT_EQ(run_program(layout_program_name(), args).status, 0);
      units += " " + shell_quoted(dir / (std::string(name) + ".c"));
    }
    write_file(dir / "main.c", R"(#include "pic_bwr.h"
unsigned char row[PIC_BWR_WIDTH_BYTES];
int main(void) {
  pic_bwr_read_black_row(3, row);
  return row[0];
}
)");
    const fs::path map = dir / "firmware.map";
    std::string sources = units + " " + shell_quoted(dir / "main.c");
    if (compressed) sources += " " + shell_quoted(BMP2EPD_UNPACK_SOURCE);
    ASSERT_TRUE(run_logged(avr_gcc + " -mmcu=atmega328p -Os -ffunction-sections -fdata-sections " +
                               "-Wl,--gc-sections -Wl,-Map=" + shell_quoted(map) + " -I" +
                               shell_quoted(dir.path()) + " -I" + shell_quoted(unpack_folder) +
                               sources + " -o " + shell_quoted(dir / "firmware.elf"),
                           dir / "build.log"))
        << read_file(dir / "build.log");
    // The map's memory map, after the sections that the linker dropped.
    const std::string text = read_file(map);
    const std::string kept = text.substr(text.find("\nMemory Configuration"));
    const std::string black = compressed ? "pic_bwr_black_packed" : "pic_bwr_black";
    EXPECT_NE(kept.find(" " + black + "\n"), std::string::npos) << black;
    EXPECT_NE(kept.find(" pic_bwr_read_black_row\n"), std::string::npos);
    for (const char* dropped :
         {"pic_bwr_red", "pic_bwr_read_red_row", "pic_grey_2bpp", "pic_red_1bpp",
          "pic_read_grey_row", "pic_grey4_grey", "pic_grey4_read_grey_row"}) {
      EXPECT_EQ(kept.find(std::string(" ") + dropped), std::string::npos) << dropped;
    }
  }
}

// Units and headers of every layout, raw and compressed, and the decoder, compile in every C
// and C++ standard that a firmware may be built in, as strictly as a compiler can be asked to,
// on the host, both kinds of AVR and a Cortex-M3. A standard that a compiler does not know
// (avr-gcc 5 has no C17 or C++20) is passed over.
TEST_F(FirmwareUnit, UnitsCompileInEveryStandardOnEveryTarget) {
  struct Target {
    std::string name;
    std::string compiler;  // C; its C++ compiler has g++ for gcc, or is given
    std::string cxx;
    std::string flags;
  };
  const auto cxx_of = [](const std::string& cc) {
    const auto at = cc.rfind("gcc");
    return at == std::string::npos ? std::string() : cc.substr(0, at) + "g++" + cc.substr(at + 3);
  };
  std::vector<Target> targets;
  if (!std::string(BMP2EPD_HOST_CC).empty() && !std::string(BMP2EPD_HOST_CXX).empty()) {
    targets.push_back({"host", BMP2EPD_HOST_CC, BMP2EPD_HOST_CXX, ""});
  }
  if (!std::string(BMP2EPD_AVR_GCC).empty()) {
    targets.push_back({"ATmega328P", BMP2EPD_AVR_GCC, cxx_of(BMP2EPD_AVR_GCC), "-mmcu=atmega328p"});
    targets.push_back({"ATmega2560", BMP2EPD_AVR_GCC, cxx_of(BMP2EPD_AVR_GCC), "-mmcu=atmega2560"});
  }
  if (!std::string(BMP2EPD_ARM_GCC).empty()) {
    targets.push_back(
        {"Cortex-M3", BMP2EPD_ARM_GCC, cxx_of(BMP2EPD_ARM_GCC), "-mcpu=cortex-m3 -mthumb"});
  }
  if (targets.empty()) GTEST_SKIP() << "no compiler for the host, an AVR or an ARM";

  // A picture that compresses, in every layout, raw and compressed; a C and a C++ file that
  // include every header and read a row of each.
  convert(banded_picture(70, 41));
  std::string units;
  std::string includes;
  std::string reads;
  for (const Kind& kind : kinds) {
    for (const bool compressed : {false, true}) {
      const std::string name = std::string("p_") + kind.layout + (compressed ? "_packed" : "");
      std::vector<fs::path> args{"--name", name, "--header", dir / (name + ".h")};
      for (const auto& flag : kind.flags) args.emplace_back(flag);
      if (compressed) args.emplace_back("--compress");
      args.insert(args.end(), {kind.layout, planes, dir / (name + ".c")});
      ASSERT_EQ(run_program(layout_program_name(), args).status, 0);
      units += " " + shell_quoted(dir / (name + ".c"));
      includes += "#include \"" + name + ".h\"\n";
      reads += "  " + name + "_read_" + kind.readers[0] + "_row(1, row);\n";
    }
  }
  const std::string body = includes + "static unsigned char row[64];\nint main(void) {\n" + reads +
                           "  return row[0];\n}\n";
  write_file(dir / "main.c", body);
  write_file(dir / "main.cpp", body);
  const fs::path objects = dir / "objects";
  fs::create_directory(objects);

  const std::string strict = " -pedantic-errors -Wall -Wextra -Werror -Os -I" +
                             shell_quoted(dir.path()) + " -I" + shell_quoted(unpack_folder) + " ";
  const std::string sources = units + " " + shell_quoted(BMP2EPD_UNPACK_SOURCE) + " ";
  for (const Target& target : targets) {
    for (const std::string standard :
         {"c89", "c99", "c11", "c17", "c++11", "c++14", "c++17", "c++20"}) {
      SCOPED_TRACE(target.name + ", -std=" + standard);
      const bool cpp = standard.starts_with("c++");
      const std::string compiler = cpp ? target.cxx : target.compiler;
      const std::string known = shell_quoted(compiler) + " -std=" + standard + " -x " +
                                (cpp ? "c++" : "c") + " -fsyntax-only /dev/null";
      if (!run_logged(known, dir / "known.log")) continue;
      // The units as C or, as CMake compiles them in a project without C, as C++.
      const std::string command = "cd " + shell_quoted(objects) + " && " + shell_quoted(compiler) +
                                  " " + target.flags + " -std=" + standard + strict + " -x " +
                                  (cpp ? "c++" : "c") + " -c" + sources +
                                  shell_quoted(dir / (cpp ? "main.cpp" : "main.c"));
      EXPECT_TRUE(run_logged(command, dir / "compile.log")) << read_file(dir / "compile.log");
    }
  }
}

// The decoder's code takes what bmp2epd-layout's line says, compiled as a firmware compiles it.
TEST_F(FirmwareUnit, TheDecoderTakesTheCodeThatTheLineSays) {
  struct Target {
    std::string compiler;
    std::string flags;
    int bytes;
  };
  const Target targets[] = {
      {BMP2EPD_AVR_GCC, "-mmcu=atmega2560", bmp2epd::layout::decoder_code_bytes_atmega2560},
      {BMP2EPD_ARM_GCC, "-mcpu=cortex-m3 -mthumb", bmp2epd::layout::decoder_code_bytes_cortex_m3}};
  int measured = 0;
  for (const Target& target : targets) {
    if (target.compiler.empty()) continue;
    SCOPED_TRACE(target.compiler);
    const fs::path object = dir / "unpack.o";
    const std::string size_tool =
        target.compiler.substr(0, target.compiler.size() - std::string("gcc").size()) + "size";
    ASSERT_TRUE(run_logged(shell_quoted(target.compiler) + " " + target.flags + " -Os -c " +
                               shell_quoted(BMP2EPD_UNPACK_SOURCE) + " -o " + shell_quoted(object) +
                               " && " + shell_quoted(size_tool) + " " + shell_quoted(object),
                           dir / "size.log"))
        << read_file(dir / "size.log");
    // "   text	   data	    bss	    dec	    hex	filename", then the numbers.
    std::istringstream table(read_file(dir / "size.log"));
    std::string heading;
    std::getline(table, heading);
    int text = 0;
    int data = 0;
    int bss = 0;
    table >> text >> data >> bss;
    EXPECT_EQ(text, target.bytes);
    EXPECT_EQ(data + bss, 0) << "the decoder keeps no memory of its own";
    ++measured;
  }
  if (measured == 0) GTEST_SKIP() << "neither avr-gcc nor arm-none-eabi-gcc found";
}

// Every layout compressed, read through the row functions in order, backwards and scattered,
// against the arrays of the one-file output; pictures that compress and one that is too small
// to, whose arrays stay as they are behind the same functions.
TEST_F(FirmwareUnit, CompressedRowsReadBackInAnyOrderOnTheHost) {
  const std::string cc = BMP2EPD_HOST_CC;
  if (cc.empty()) GTEST_SKIP() << "no C compiler for the host";
  for (const auto& kind : kinds) {
    for (const auto& [picture, compresses] :
         {std::pair{banded_picture(70, 41), true}, std::pair{asymmetric_picture(5, 3), false}}) {
      SCOPED_TRACE(std::string(kind.layout) + ", " + std::to_string(picture.width) + " x " +
                   std::to_string(picture.height));
      convert(picture);
      const auto run = write_unit(kind, {"--compress"});
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(read_file(unit).find("_packed[") != std::string::npos, compresses);
      // The line gives the bytes of each array as the unit defines it, beside its rows'.
      const std::string text = read_file(unit);
      const std::regex definition(
          R"(\n(?:static )?const unsigned char (\w+)_packed\[(\d+)\] (?:PROGMEM|BMP2EPD_LOW_FLASH) =)");
      std::string arrays;
      const std::int64_t rows_of[] = {(70 + 3) / 4 * 41, (70 + 7) / 8 * 41};
      std::size_t a = 0;
      for (std::sregex_iterator it(text.begin(), text.end(), definition), end; it != end; ++it) {
        // The records begin at the offset in bytes 2 to 4 of the data: before them, its index.
        const std::regex byte("0x([0-9A-F]{2})");
        std::sregex_iterator b(text.begin() + (*it).position() + (*it).length(), text.end(), byte);
        std::int64_t records_at = 0;
        for (int i = 0; i < 5; ++i, ++b) {
          if (i >= 2) records_at = records_at << 8 | std::stoll((*b)[1].str(), nullptr, 16);
        }
        const std::int64_t flash = std::stoll((*it)[2].str());
        arrays += (arrays.empty() ? "" : ", ") + (*it)[1].str() + " " + (*it)[2].str() +
                  " bytes of " + std::to_string(rows_of[a++ % 2]) + " (" +
                  std::to_string(flash - records_at) + " of rows, " + std::to_string(records_at) +
                  " of index)";
      }
      if (compresses && std::string(kind.layout) == "planes") {
        EXPECT_NE(run.output.find("Wrote \"" + unit.string() +
                                  "\": 70 x 41 pixels in the planes layout, its rows "
                                  "compressed: " +
                                  arrays + ".\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Its rows are read through bmp2epd_unpack.c, which the "
                                  "firmware compiles once (998 bytes of code on an ATmega2560, "
                                  "1256 on a Cortex-M3): \""),
                  std::string::npos)
            << run.output;
      }
      EXPECT_EQ(read_file(header).find("_at("), std::string::npos) << "no pixel functions";
      const auto expected = one_file_arrays(kind);
      write_file(dir / "main.c", rows_in_three_orders(kind, false));
      const fs::path program = dir / "reads";
      const std::string flags = " -std=c99 -Wall -Wextra -Werror -pedantic -I" +
                                shell_quoted(dir.path()) + " -I" + shell_quoted(unpack_folder) +
                                " ";
      ASSERT_TRUE(run_logged(cc + flags + shell_quoted(dir / "main.c") + " " + shell_quoted(unit) +
                                 " " + shell_quoted(BMP2EPD_UNPACK_SOURCE) + " -o " +
                                 shell_quoted(program),
                             dir / "build.log"))
          << read_file(dir / "build.log");
      ASSERT_TRUE(run_logged(shell_quoted(program), dir / "rows.txt"));
      const std::string output = read_file(dir / "rows.txt");
      expect_rows_in_three_orders(output, expected, picture.height, kind.paper);
    }
  }
  // A project without C compiles the unit and the decoder as C++.
  convert(banded_picture(70, 41));
  ASSERT_EQ(write_unit(kinds[0], {"--compress"}).status, 0);
  // The objects go to the scratch folder, not to where the tests run.
  EXPECT_TRUE(run_logged("cd " + shell_quoted(dir.path()) +
                             " && \"" BMP2EPD_HOST_CXX
                             "\" -x c++ -std=c++11 -Wall -Wextra -Werror -c -I" +
                             shell_quoted(dir.path()) + " -I" + shell_quoted(unpack_folder) + " " +
                             shell_quoted(unit) + " " + shell_quoted(BMP2EPD_UNPACK_SOURCE),
                         dir / "cxx.log"))
      << read_file(dir / "cxx.log");
}

// On AVR with near flash (an ATmega328p) and with far flash, the data beyond 64 KiB (an
// ATmega2560 after 90000 bytes of other flash data): every row in every order under simavr.
TEST_F(FirmwareUnit, CompressedRowsReadBackOnAvrNearAndFar) {
  if (!avr_simulation_found()) GTEST_SKIP() << "avr-gcc or simavr not found";
  const std::string avr_gcc = BMP2EPD_AVR_GCC;
  const std::string simavr = BMP2EPD_SIMAVR;
  const Picture picture = banded_picture(64, 37);
  convert(picture);
  const fs::path filler = test_firmware_folder / "filler.c";
  for (const auto& kind : {kinds[0], kinds[1]}) {
    ASSERT_EQ(write_unit(kind, {"--compress"}).status, 0);
    const auto expected = one_file_arrays(kind);
    write_file(dir / "main.c", rows_in_three_orders(kind, true));
    for (const auto& [mcu, before] :
         {std::pair{"atmega328p", std::string()}, std::pair{"atmega1284p", shell_quoted(filler)},
          std::pair{"atmega2560", shell_quoted(filler)}}) {
      for (const auto& [decoder, flags] : avr_decoders) {
        SCOPED_TRACE(std::string(kind.layout) + " on an " + mcu + " through " + decoder);
        const fs::path elf = dir / "firmware.elf";
        ASSERT_TRUE(run_logged(avr_gcc + " -mmcu=" + mcu + " " + flags +
                                   " -Os -std=c99 -Wall -Werror -I" + shell_quoted(dir.path()) +
                                   " -I" + shell_quoted(unpack_folder) + " -I" +
                                   shell_quoted(test_firmware_folder) + " " + before + " " +
                                   shell_quoted(dir / "main.c") + " " + shell_quoted(unit) + " " +
                                   shell_quoted(BMP2EPD_UNPACK_SOURCE) + " -o " + shell_quoted(elf),
                               dir / "build.log"))
            << read_file(dir / "build.log");
        if (!before.empty()) {
          ASSERT_TRUE(run_logged("\"" BMP2EPD_AVR_NM "\" --defined-only " + shell_quoted(elf) +
                                     " | grep '_packed$' | sort | head -n 1",
                                 dir / "nm.log"));
          EXPECT_GE(std::stoul(read_file(dir / "nm.log"), nullptr, 16), 0x10000UL)
              << "the compressed rows are not beyond the first 64 KiB";
        }
        run_logged("timeout 120 " + simavr + " -m " + mcu + " -f 16000000 " + shell_quoted(elf),
                   dir / "simavr.log");
        const std::string output = uart_text(read_file(dir / "simavr.log"));
        ASSERT_NE(output.find("E\n"), std::string::npos) << read_file(dir / "simavr.log");
        expect_rows_in_three_orders(output, expected, picture.height, kind.paper);
      }
    }
  }
}

// Rows of runs, of bytes like the one above and of noise, so that a picture has every kind of
// token.
std::vector<std::uint8_t> varied_rows(std::size_t row_bytes, std::size_t height,
                                      std::uint32_t seed) {
  std::vector<std::uint8_t> rows(row_bytes * height);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t above = i >= row_bytes ? i - row_bytes : i;
    switch (random() % 4) {
      case 0: rows[i] = i > 0 ? rows[i - 1] : 0; break;
      case 1: rows[i] = rows[above]; break;
      case 2: rows[i] = static_cast<std::uint8_t>(random()); break;
      default: rows[i] = static_cast<std::uint8_t>(0x11 * (random() % 3)); break;
    }
  }
  return rows;
}

// Bytes as the elements of a C array.
std::string c_elements(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const auto byte : bytes) text += std::to_string(byte) + ",";
  return text;
}

// Firmware that prints "name number" lines on UART0 and stops: what its main needs besides.
constexpr const char* avr_line_printer = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <string.h>
#include "bmp2epd_unpack.h"
#include "uart_lines.h"
static void stop(void) {
  put_line("E", 0);
  cli();
  sleep_cpu();
}
)";

// A C function of that name that gives the flash address of each array: far where the chip has
// more than 64 KiB.
std::string address_function(const std::string& name, const std::vector<std::string>& arrays,
                             bool far) {
  std::string text = "static bmp2epd_flash " + name + "(unsigned i) {\n  switch (i) {\n";
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    text += "    case " + std::to_string(i) + ": return " +
            (far ? "pgm_get_far_address(" + arrays[i] + ")" : "(uint16_t)" + arrays[i]) + ";\n";
  }
  return text + "  }\n  return 0;\n}\n";
}

// Rows read from a timer interrupt while the main loop reads rows of the same arrays: each caller
// with a cursor of its own reads every row right, on a chip of near and one of far flash. The
// interrupt comes every 3000 cycles, inside most reads of the main loop, and counts how often.
TEST_F(FirmwareUnit, CompressedRowsReadFromAnInterruptThroughTheirOwnCursor) {
  if (!avr_simulation_found()) GTEST_SKIP() << "avr-gcc or simavr not found";
  const Picture picture = banded_picture(64, 37);
  convert(picture);
  const Kind& kind = kinds[1];  // bwr: two arrays
  ASSERT_EQ(write_unit(kind, {"--compress"}).status, 0);
  const auto expected = one_file_arrays(kind);
  // Each row's checksum, as both callers compute it.
  std::string sums;
  for (const auto& array : expected) {
    const std::size_t row_bytes = array.size() / static_cast<std::size_t>(picture.height);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
      unsigned sum = 0;
      for (std::size_t i = 0; i < row_bytes; ++i) sum = sum * 31 + array[y * row_bytes + i];
      sums += std::to_string(sum & 0xFFFF) + "u,";
    }
  }
  const std::string firmware = std::string(avr_line_printer) + R"(
#include "pic.h"
static const uint16_t sums[2 * PIC_HEIGHT_PIXELS] PROGMEM = {)" +
                               sums + R"(};
typedef void (*reader)(struct bmp2epd_cursor *, unsigned int, unsigned char *);
static const reader readers[2] = {pic_read_black_row_r, pic_read_red_row_r};

static unsigned char right_row(unsigned int a, unsigned int y, const unsigned char *row) {
  uint16_t sum = 0;
  unsigned int i;
  for (i = 0; i < PIC_WIDTH_BYTES; ++i) sum = (uint16_t)(sum * 31 + row[i]);
  return sum == pgm_read_word(&sums[a * PIC_HEIGHT_PIXELS + y]);
}

static bmp2epd_cursor interrupt_cursors[2];
static volatile unsigned char main_reading;
static volatile unsigned long interrupt_reads, interrupt_wrong, inside_main_reads;
static unsigned int interrupt_y = 11;

ISR(TIMER1_COMPA_vect) {
  unsigned char row[PIC_WIDTH_BYTES];
  const unsigned int a = (unsigned int)(interrupt_reads & 1);
  if (main_reading) ++inside_main_reads;
  interrupt_y = (interrupt_y * 7 + 3) % PIC_HEIGHT_PIXELS;
  readers[a](&interrupt_cursors[a], interrupt_y, row);
  if (!right_row(a, interrupt_y, row)) ++interrupt_wrong;
  ++interrupt_reads;
}

int main(void) {
  static bmp2epd_cursor cursors[2];
  unsigned char row[PIC_WIDTH_BYTES];
  unsigned long reads = 0, wrong = 0;
  unsigned int pass, a, y;
  UCSR0B = _BV(TXEN0);
  OCR1A = 3000;
  TCCR1B = _BV(WGM12) | _BV(CS10);
  TIMSK1 = _BV(OCIE1A);
  sei();
  for (pass = 0; pass < 4; ++pass) {
    for (y = 0; y < PIC_HEIGHT_PIXELS; ++y) {
      for (a = 0; a < 2; ++a) {
        main_reading = 1;
        readers[a](&cursors[a], pass & 1 ? PIC_HEIGHT_PIXELS - 1 - y : y, row);
        main_reading = 0;
        if (!right_row(a, pass & 1 ? PIC_HEIGHT_PIXELS - 1 - y : y, row)) ++wrong;
        ++reads;
      }
    }
  }
  cli();
  put_line("main", reads);
  put_line("main_wrong", wrong);
  put_line("interrupt", interrupt_reads);
  put_line("interrupt_wrong", interrupt_wrong);
  put_line("inside", inside_main_reads);
  stop();
  return 0;
}
)";
  for (const char* mcu : {"atmega328p", "atmega2560"}) {
    SCOPED_TRACE(mcu);
    write_file(dir / "firmware.c", firmware);
    const fs::path elf = dir / "firmware.elf";
    ASSERT_TRUE(run_logged(std::string(BMP2EPD_AVR_GCC) + " -mmcu=" + mcu +
                               " -Os -std=gnu99 -Wall -Werror -I" + shell_quoted(dir.path()) +
                               " -I" + shell_quoted(unpack_folder) + " -I" +
                               shell_quoted(test_firmware_folder) + " " +
                               shell_quoted(dir / "firmware.c") + " " + shell_quoted(unit) + " " +
                               shell_quoted(BMP2EPD_UNPACK_SOURCE) + " -o " + shell_quoted(elf),
                           dir / "build.log"))
        << read_file(dir / "build.log");
    run_logged("timeout 120 " + std::string(BMP2EPD_SIMAVR) + " -m " + mcu + " -f 16000000 " +
                   shell_quoted(elf),
               dir / "simavr.log");
    // "name number" lines, the number in decimal.
    std::map<std::string, long> lines;
    std::istringstream text(uart_text(read_file(dir / "simavr.log")));
    for (std::string name; text >> name;) text >> lines[name];
    const auto count = [&](const std::string& name) {
      return lines.contains(name) ? lines[name] : -1L;
    };
    ASSERT_TRUE(lines.contains("E")) << read_file(dir / "simavr.log");
    EXPECT_EQ(count("main_wrong"), 0);
    EXPECT_EQ(count("interrupt_wrong"), 0);
    EXPECT_GT(count("interrupt"), 50);
    EXPECT_GT(count("inside"), 50) << "the interrupt came inside few of the main loop's reads";
  }
}

// Builds the firmware for the chip and runs it under simavr: what it printed on UART0.
std::string run_on_avr(const ScratchDir& dir, const std::string& mcu, const std::string& source,
                       const std::string& flags = "") {
  write_file(dir / "firmware.c", source);
  const fs::path elf = dir / "firmware.elf";
  if (!run_logged(std::string(BMP2EPD_AVR_GCC) + " -mmcu=" + mcu + " " + flags +
                      " -Os -std=gnu99 -Wall -Werror -I" + shell_quoted(unpack_folder) + " -I" +
                      shell_quoted(test_firmware_folder) + " " + shell_quoted(dir / "firmware.c") +
                      " " + shell_quoted(BMP2EPD_UNPACK_SOURCE) + " -o " + shell_quoted(elf),
                  dir / "build.log")) {
    ADD_FAILURE() << read_file(dir / "build.log");
    return "";
  }
  run_logged("timeout 120 " + std::string(BMP2EPD_SIMAVR) + " -m " + mcu + " -f 16000000 " +
                 shell_quoted(elf),
             dir / "simavr.log");
  return uart_text(read_file(dir / "simavr.log"));
}

// Pictures of every width from 1 to 64 bytes and of 17 and 33 rows, compressed, read on an
// ATmega2560 in order, backwards and scattered, each row against the raw one beside it.
TEST_F(FirmwareUnit, CompressedRowsOfEveryWidthReadBackOnAnAtmega2560) {
  if (!avr_simulation_found()) GTEST_SKIP() << "avr-gcc or simavr not found";
  std::string source = avr_line_printer;
  std::string table = "static const struct { unsigned size, row_bytes, height; } pictures[] = {\n";
  std::vector<std::string> raw_arrays, packed_arrays;
  for (std::size_t row_bytes = 1; row_bytes <= 64; ++row_bytes) {
    for (const std::size_t height : {17U, 33U}) {
      const auto rows = varied_rows(row_bytes, height, static_cast<std::uint32_t>(row_bytes));
      const auto data = bmp2epd::compress_rows(rows, static_cast<std::int64_t>(row_bytes));
      if (!data) continue;
      const std::string n = std::to_string(raw_arrays.size());
      source += "const unsigned char raw_" + n + "[] PROGMEM = {" + c_elements(rows) + "};\n";
      source += "const unsigned char packed_" + n + "[] PROGMEM = {" + c_elements(*data) + "};\n";
      raw_arrays.push_back("raw_" + n);
      packed_arrays.push_back("packed_" + n);
      table += "  {" + std::to_string(data->size()) + "u, " + std::to_string(row_bytes) + "u, " +
               std::to_string(height) + "u},\n";
    }
  }
  ASSERT_GT(raw_arrays.size(), 100U) << "too few of the pictures compress";
  source += table + "};\n" + address_function("raw", raw_arrays, true) +
            address_function("packed", packed_arrays, true);
  source += "#define PICTURES " + std::to_string(raw_arrays.size()) + "u\n";
  source += R"(
int main(void) {
  static unsigned char row[66], expected[64];
  unsigned long reads = 0, wrong = 0;
  unsigned p, order, i;
  UCSR0B = _BV(TXEN0);
  for (p = 0; p < PICTURES; ++p) {
    const unsigned height = pictures[p].height, row_bytes = pictures[p].row_bytes;
    bmp2epd_cursor cursor = {0, 0};
    for (order = 0; order < 3; ++order) {
      for (i = 0; i < height; ++i) {
        const unsigned y = order == 0 ? i : order == 1 ? height - 1 - i : i * 7 % height;
        memset(row, 0xA5, sizeof row);
        wrong += bmp2epd_unpack_row(packed(p), pictures[p].size, row_bytes, &cursor, y, row + 1);
        memcpy_PF(expected, raw(p) + (uint32_t)y * row_bytes, row_bytes);
        wrong += memcmp(row + 1, expected, row_bytes) != 0 || row[0] != 0xA5 ||
                 row[row_bytes + 1] != 0xA5;
        ++reads;
      }
    }
  }
  put_line("reads", reads);
  put_line("wrong", wrong);
  stop();
  return 0;
}
)";
  std::size_t reads = 0;
  for (std::size_t row_bytes = 1; row_bytes <= 64; ++row_bytes) {
    for (const std::size_t height : {17U, 33U}) {
      if (bmp2epd::compress_rows(
              varied_rows(row_bytes, height, static_cast<std::uint32_t>(row_bytes)),
              static_cast<std::int64_t>(row_bytes))) {
        reads += 3 * height;
      }
    }
  }
  for (const auto& [decoder, flags] : avr_decoders) {
    SCOPED_TRACE(decoder);
    const std::string output = run_on_avr(dir, "atmega2560", source, flags);
    EXPECT_NE(output.find("reads " + std::to_string(reads) + "\nwrong 0\nE 0\n"), std::string::npos)
        << output;
  }
}

// Damaged data on AVR, near and far: every cut of the data and every flipped bit (every seventh
// on the smaller chip) read under simavr, each row with a guard byte on each side. No read
// writes outside its row or leaves the stack unbalanced, every call returns, and each refused
// row is zeros.
TEST_F(FirmwareUnit, DamagedCompressedRowsStayInTheirRowOnAvr) {
  if (!avr_simulation_found()) GTEST_SKIP() << "avr-gcc or simavr not found";
  constexpr std::size_t row_bytes = 9;
  constexpr std::size_t height = 17;
  const auto data = bmp2epd::compress_rows(varied_rows(row_bytes, height, 5), row_bytes);
  ASSERT_TRUE(data);
  for (const auto& [mcu, bit_step] :
       {std::pair{"atmega328p", std::size_t{7}}, std::pair{"atmega2560", std::size_t{1}}}) {
    SCOPED_TRACE(mcu);
    const bool far = std::string(mcu) == "atmega2560";
    std::string source = avr_line_printer;
    source += "#define SIZE " + std::to_string(data->size()) + "u\n";
    source += "const unsigned char whole[] PROGMEM = {" + c_elements(*data) + "};\n";
    // Flipped copies in arrays of at most 100, each within what one AVR object may hold.
    std::vector<std::string> parts;
    std::size_t copies = 0;
    for (std::size_t bit = 0; bit < 8 * data->size(); bit += bit_step) {
      if (copies % 100 == 0) {
        if (copies > 0) source += "};\n";
        parts.push_back("flipped_" + std::to_string(copies / 100));
        source += "const unsigned char " + parts.back() + "[][SIZE] PROGMEM = {\n";
      }
      auto flipped = *data;
      flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1U << (bit % 8)));
      source += "{" + c_elements(flipped) + "},\n";
      ++copies;
    }
    source += "};\n#define COPIES " + std::to_string(copies) + "u\n";
    source += address_function("whole_address", {"whole"}, far) +
              address_function("part_address", parts, far);
    source += "#define ROW_BYTES " + std::to_string(row_bytes) + "u\n#define HEIGHT " +
              std::to_string(height) + "u\n#define BIT_STEP " + std::to_string(bit_step) + "u\n";
    source += R"(
static unsigned char row[ROW_BYTES + 2];
static unsigned long reads, outside, unbalanced, not_zeros, refused, other_mark_read;
static int read_row(bmp2epd_flash data, unsigned size, bmp2epd_cursor* cursor, unsigned y) {
  const uint16_t stack = SP;
  unsigned i;
  memset(row, 0xA5, sizeof row);
  const int status = bmp2epd_unpack_row(data, size, ROW_BYTES, cursor, y, row + 1);
  unbalanced += SP != stack;
  outside += row[0] != 0xA5 || row[ROW_BYTES + 1] != 0xA5;
  if (status != 0) {
    ++refused;
    for (i = 0; i < ROW_BYTES; ++i) {
      if (row[1 + i] != 0) {
        ++not_zeros;
        break;
      }
    }
  }
  ++reads;
  return status;
}
int main(void) {
  unsigned size, y, copy;
  UCSR0B = _BV(TXEN0);
  for (size = 0; size <= SIZE; ++size) {
    bmp2epd_cursor cursor = {0, 0};
    for (y = 0; y < HEIGHT; ++y) read_row(whole_address(0), size, &cursor, y);
  }
  for (copy = 0; copy < COPIES; ++copy) {
    bmp2epd_cursor cursor = {0, 0};
    for (y = 0; y < HEIGHT; y += 3) {
      /* A flipped bit of the first byte makes the mark another version's: always refused. */
      if (read_row(part_address(copy / 100) + (copy % 100) * SIZE, SIZE, &cursor, y) == 0 &&
          copy * BIT_STEP < 8) {
        ++other_mark_read;
      }
    }
  }
  put_line("reads", reads);
  put_line("outside", outside);
  put_line("unbalanced", unbalanced);
  put_line("not_zeros", not_zeros);
  put_line("refused", refused);
  put_line("other_mark_read", other_mark_read);
  stop();
  return 0;
}
)";
    for (const auto& [decoder, flags] : avr_decoders) {
      SCOPED_TRACE(decoder);
      const std::string output = run_on_avr(dir, mcu, source, flags);
      const auto reads = (data->size() + 1) * height + copies * 6;
      EXPECT_NE(output.find("reads " + std::to_string(reads) + "\n"), std::string::npos) << output;
      for (const char* line :
           {"outside 0\n", "unbalanced 0\n", "not_zeros 0\n", "other_mark_read 0\n", "E 0\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << output;
      }
      // Most damage is found: cuts short of the whole data are refused in the rows they reach.
      const auto refused = output.find("refused ");
      ASSERT_NE(refused, std::string::npos) << output;
      EXPECT_GT(std::stoul(output.substr(refused + 8)), data->size() * 4) << output;
    }
  }
}

// Compressed rows of more than 65535 bytes stop an AVR build with a line that says why, where
// the decoder's offsets are of 16 bits; the host builds them.
TEST_F(FirmwareUnit, CompressedRowsBeyond64KiBStopOnlyAnAvrBuild) {
  Picture picture{1024, 600, {}};
  std::uint32_t noise = 1;
  for (std::int32_t i = 0; i < picture.width * picture.height; ++i) {
    noise = noise * 1103515245U + 12345U;
    picture.pixels.push_back((noise >> 30) & 1U ? black : white);
  }
  convert(picture);
  ASSERT_EQ(write_unit(kinds[0], {"--compress"}).status, 0);
  const std::string text = read_file(unit);
  const auto at = text.find("pic_grey_2bpp_packed[");
  ASSERT_NE(at, std::string::npos);
  const auto size = std::stoul(text.substr(at + 21));
  ASSERT_GT(size, 65535U) << "the grey plane compresses to fewer bytes than this test needs";
  expect_only_an_avr_build_stops("pic: the compressed rows of pic_grey_2bpp take " +
                                 std::to_string(size) +
                                 " bytes, more than the 65535 that the decoder reads on AVR: "
                                 "build for a 32-bit target, or without compressing");
}

}  // namespace
