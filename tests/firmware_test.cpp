// The generated file in real firmware: built for an ATmega2560 with avr-gcc through the code
// that docs/firmware.md gives for reading it, its arrays checked in flash with avr-nm, in its first
// 64 KiB and beyond them, and read back under simavr (tests/firmware/).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/bmp_builder.h"
#include "support/documents.h"
#include "support/reference_output.h"
#include "support/shell.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

bool avr_tools_available() {
  return !std::string(BMP2EPD_AVR_GCC).empty() && !std::string(BMP2EPD_AVR_NM).empty() &&
         !std::string(BMP2EPD_SIMAVR).empty();
}

// What the firmware printed: "NAME value" lines for the macros, then each plane as
// "Name_xBPP" and its bytes in hex.
struct FirmwareDump {
  std::map<std::string, std::vector<unsigned long>> lines;
};

// simavr shows UART0's text in green among its own messages, breaks long lines with "\n" of
// its own and shows each line feed that the firmware sent as ".".
FirmwareDump parse_uart(const std::string& simulator_output) {
  std::string text;
  const std::regex green("\x1b\\[32m([^\x1b]*)\x1b\\[0m");
  for (std::sregex_iterator it(simulator_output.begin(), simulator_output.end(), green), end;
       it != end; ++it) {
    text += (*it)[1].str();
  }
  std::erase(text, '\n');
  std::replace(text.begin(), text.end(), '.', '\n');
  FirmwareDump dump;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    const bool hex = name.find("BPP") != std::string::npos;
    auto& values = dump.lines[name];
    for (std::string word; words >> word;)
      values.push_back(std::stoul(word, nullptr, hex ? 16 : 10));
  }
  return dump;
}

std::vector<unsigned long> widened(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Symbols from avr-nm -S: "address size type name", where type T is .text, the flash that
// PROGMEM data goes to; symbols without a size have no size column and are passed over.
struct Symbol {
  char type = '?';
  unsigned long address = 0;
  unsigned long size = 0;
};

std::map<std::string, Symbol> symbols(const std::string& nm_output) {
  std::map<std::string, Symbol> found;
  std::istringstream lines(nm_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string address, size, type, name;
    if (words >> address >> size >> type >> name)
      found[name] = {type[0], std::stoul(address, nullptr, 16), std::stoul(size, nullptr, 16)};
  }
  return found;
}

struct FirmwareCase {
  const char* name;
  Picture picture;
  bool top_down;
  std::optional<Planes> expected;  // stated by hand; otherwise as the generated file declares them
};

std::vector<FirmwareCase> firmware_cases() {
  return {
      {"the format's example, 9 x 2", format_example_picture(), false,
       Planes{{0x07, 0xF0, 0x00, 0x00, 0x00, 0x00}, {0x40, 0x80, 0x00, 0x00}}},
      {"width 1, top-down", picture_from_rows({"R", "W", "G", "K"}), true,
       Planes{{0x00, 0x00, 0x40, 0xC0}, {0x80, 0x00, 0x00, 0x00}}},
      {"width 7", picture_from_rows({"RWGKRWG", "KKKKKKK"}), false,
       Planes{{0x07, 0x04, 0xFF, 0xFC}, {0x88, 0x00}}},
      {"width 8, top-down", picture_from_rows({"KKKKRRRR", "GWGWGWGW"}), true,
       Planes{{0xFF, 0x00, 0x44, 0x44}, {0x0F, 0x00}}},
      {"width 9", picture_from_rows({"RRRRRRRRR"}), false,
       Planes{{0x00, 0x00, 0x00}, {0xFF, 0x80}}},
      {"panel 296 x 128", asymmetric_picture(296, 128), false, std::nullopt},
      {"panel 296 x 128, top-down", asymmetric_picture(296, 128), true, std::nullopt},
  };
}

// The first block of C under a heading of docs/firmware.md, with the file that bmp2epd wrote put
// in place of badge.h.
std::string firmware_document_code(const std::string& heading, const fs::path& picture_file) {
  const std::string document = read_document("firmware.md");
  const auto start = document.find("```c\n", document.find("\n" + heading + "\n")) + 5;
  std::string code = document.substr(start, document.find("```", start) - start);
  const std::string example = "#include \"badge.h\"";
  code.replace(code.find(example), example.size(), "#include \"" + picture_file.string() + "\"");
  return code;
}

TEST(Firmware, ReadsBothPlanesFromFlashOnAnAtmega2560WhereverTheyLie) {
  if (!avr_tools_available())
    GTEST_SKIP() << "avr-gcc, avr-nm or simavr not found (Debian: gcc-avr avr-libc simavr)";
  const fs::path firmware_folder = fs::path(BMP2EPD_FIRMWARE_SOURCE).parent_path();
  for (const bool beyond_64_kib : {false, true}) {
    for (const auto& c : firmware_cases()) {
      SCOPED_TRACE(std::string(c.name) + (beyond_64_kib ? ", beyond 64 KiB" : ""));
      ScratchDir dir;
      write_file(dir / "picture.bmp", make_bmp(c.picture, {.top_down = c.top_down}));
      ASSERT_EQ(run_tool({dir / "picture.bmp", dir / "picture.c"}).status, 0);
      const Planes expected =
          c.expected.value_or(planes_from_c_source(read_file(dir / "picture.c")));
      write_file(dir / "firmware.c",
                 firmware_document_code("## The file itself", dir / "picture.c") + "#include \"" +
                     BMP2EPD_FIRMWARE_SOURCE + "\"\n");

      // Objects are placed in flash in link order: the filler first puts the planes after it.
      const std::string filler =
          beyond_64_kib ? shell_quoted(firmware_folder / "filler.c") + " " : std::string();
      const auto elf = dir / "firmware.elf";
      ASSERT_TRUE(run_logged(std::string(BMP2EPD_AVR_GCC) +
                                 " -mmcu=atmega2560 -Os -std=c99 -Wall -Werror " + filler +
                                 shell_quoted(dir / "firmware.c") + " -o " + shell_quoted(elf),
                             dir / "build.log"))
          << read_file(dir / "build.log");

      ASSERT_TRUE(run_logged(
          std::string(BMP2EPD_AVR_NM) + " -S --defined-only " + shell_quoted(elf), dir / "nm.log"));
      const auto in_elf = symbols(read_file(dir / "nm.log"));
      ASSERT_EQ(in_elf.count("Grey_2BPP"), 1u);
      ASSERT_EQ(in_elf.count("Red_1BPP"), 1u);
      EXPECT_EQ(in_elf.at("Grey_2BPP").type, 'T') << "Grey_2BPP is not in flash";
      EXPECT_EQ(in_elf.at("Red_1BPP").type, 'T') << "Red_1BPP is not in flash";

      ASSERT_TRUE(run_logged(
          "timeout 120 " + std::string(BMP2EPD_SIMAVR) + " -m atmega2560 " + shell_quoted(elf),
          dir / "uart.log"));
      const auto dump = parse_uart(read_file(dir / "uart.log"));
      const auto width = static_cast<unsigned long>(c.picture.width);
      const auto height = static_cast<unsigned long>(c.picture.height);
      const unsigned long grey_row_bytes = (width + 3) / 4;
      const unsigned long red_row_bytes = (width + 7) / 8;
      using Values = std::vector<unsigned long>;
      ASSERT_EQ(dump.lines.count("END"), 1u) << "the firmware did not finish:\n"
                                             << read_file(dir / "uart.log");
      EXPECT_EQ(dump.lines.at("HEIGHT_PIXELS"), Values{height});
      EXPECT_EQ(dump.lines.at("WIDTH_PIXELS"), Values{width});
      EXPECT_EQ(dump.lines.at("WIDTH_GREY_BYTES"), Values{grey_row_bytes});
      EXPECT_EQ(dump.lines.at("WIDTH_RED_BYTES"), Values{red_row_bytes});
      EXPECT_EQ(dump.lines.at("Grey_2BPP"), widened(expected.grey));
      EXPECT_EQ(dump.lines.at("Red_1BPP"), widened(expected.red));
      EXPECT_EQ(in_elf.at("Grey_2BPP").size, grey_row_bytes * height);
      EXPECT_EQ(in_elf.at("Red_1BPP").size, red_row_bytes * height);
      EXPECT_EQ(in_elf.at("Grey_2BPP").address >= 0x10000, beyond_64_kib);
      EXPECT_EQ(in_elf.at("Red_1BPP").address >= 0x10000, beyond_64_kib);
    }
  }
}

}  // namespace
