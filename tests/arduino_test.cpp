// The Arduino section of docs/firmware.md as sketches: one picture, two, and one compressed,
// each a unit and header made by its command, built with Debian's Arduino core and arduino-mk for
// an Uno and a Mega, run under simavr; every row that the sketch reads through the functions
// against bmp2epd's own output.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <span>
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

const fs::path arduino_dir = "/usr/share/arduino";

bool arduino_available() {
  return fs::exists(arduino_dir / "Arduino.mk") &&
         fs::exists(arduino_dir / "hardware/arduino/avr/cores/arduino/Arduino.h") &&
         !std::string(BMP2EPD_SIMAVR).empty();
}

// The blocks of a language in the Arduino section of docs/firmware.md, in order.
std::vector<std::string> arduino_blocks(const std::string& language) {
  const std::string document = read_document("firmware.md");
  const auto section = document.find("\n### Arduino\n");
  const auto end = document.find("\n## ", section + 1);
  const std::string fence = "```" + language + "\n";
  std::vector<std::string> blocks;
  for (auto at = document.find(fence, section); at < end; at = document.find(fence, at)) {
    at += fence.size();
    blocks.push_back(document.substr(at, document.find("```", at) - at));
  }
  return blocks;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A row's checksum, as the sketch computes it: Fletcher's 16 bits.
unsigned checksum(std::span<const std::uint8_t> bytes) {
  unsigned low = 0;
  unsigned high = 0;
  for (const std::uint8_t byte : bytes) {
    low = (low + byte) % 255;
    high = (high + low) % 255;
  }
  return high << 8 | low;
}

// What each sketch appends: for each row of a picture, read through its functions, the line
// "name y grey red" with each row's checksum in hex; then it stops the simulated CPU, which ends
// simavr.
const char* const printing = R"(
#include <avr/sleep.h>

unsigned int checksum(const unsigned char* bytes, unsigned int size) {
  unsigned int low = 0, high = 0;
  for (unsigned int i = 0; i < size; ++i) {
    low = (low + bytes[i]) % 255;
    high = (high + low) % 255;
  }
  return high << 8 | low;
}

unsigned char row_bytes[200];

#define PUT_ROWS(name)                                                              \
  for (unsigned int y = 0; y < name##_height; ++y) {                                \
    Serial.print(#name " ");                                                       \
    Serial.print(y, HEX);                                                          \
    name##_read_grey_row(y, row_bytes);                                            \
    Serial.print(' ');                                                             \
    Serial.print(checksum(row_bytes, name##_grey_bytes), HEX);                     \
    name##_read_red_row(y, row_bytes);                                             \
    Serial.print(' ');                                                             \
    Serial.print(checksum(row_bytes, name##_red_bytes), HEX);                      \
    Serial.print('\n');                                                            \
  }

void show();

void setup() {
  Serial.begin(1000000);
  show();
  Serial.print("END\n");
  Serial.flush();
  cli();
  sleep_cpu();
}

void loop() {}
)";

// The sizes that PUT_ROWS takes, from the header's macros.
std::string sizes_of(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "const unsigned int " + name + "_height = " + upper + "_HEIGHT_PIXELS, " + name +
         "_grey_bytes = " + upper + "_WIDTH_GREY_BYTES, " + name + "_red_bytes = " + upper +
         "_WIDTH_RED_BYTES;\n";
}

struct Board {
  const char* tag;
  const char* sub;
  const char* mcu;
};

void PrintTo(const Board& board, std::ostream* out) { *out << board.tag; }

// What the sketch printed over Serial: simavr shows it in green among its own lines, and each
// line feed as ".".
std::vector<std::string> printed_lines(const std::string& simulator) {
  std::string text;
  const std::regex green("\x1b\\[32m([^\x1b]*)\x1b\\[0m");
  for (std::sregex_iterator it(simulator.begin(), simulator.end(), green), end; it != end; ++it) {
    text += (*it)[1].str();
  }
  std::erase(text, '\n');
  std::replace(text.begin(), text.end(), '.', '\n');
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class Arduino : public testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    if (!arduino_available()) {
      GTEST_SKIP() << "Debian's Arduino core and simavr not found (arduino-core-avr arduino-mk "
                      "simavr)";
    }
    commands = arduino_blocks("sh");
    blocks = arduino_blocks("cpp");
    ASSERT_EQ(commands.size(), 1U) << "the Arduino section has one command";
    ASSERT_EQ(blocks.size(), 2U) << "the Arduino section has two blocks of C++";
    fs::create_directory(sketch);
  }

  // Makes NAME's unit and header in the sketch with the section's command; the lines that the
  // sketch must print for it.
  std::vector<std::string> add_picture(const Picture& picture, const std::string& name) {
    write_file(dir / (name + ".bmp"), make_bmp(picture));
    const fs::path tools = fs::path(BMP2EPD_EXE).parent_path();
    const std::string command = "(cd " + shell_quoted(dir.path()) +
                                " && export PATH=" + shell_quoted(tools) + ":\"$PATH\" && " +
                                replaced(commands[0], "badge", name) + ")";
    EXPECT_TRUE(run_logged(command, dir / "convert.log")) << read_file(dir / "convert.log");
    const Planes planes = reference_planes(picture);
    const std::size_t grey_bytes = (static_cast<std::size_t>(picture.width) + 3) / 4;
    const std::size_t red_bytes = (static_cast<std::size_t>(picture.width) + 7) / 8;
    std::vector<std::string> lines;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
      std::ostringstream line;
      line << std::uppercase << std::hex << name << " " << y << " "
           << checksum(std::span(planes.grey).subspan(y * grey_bytes, grey_bytes)) << " "
           << checksum(std::span(planes.red).subspan(y * red_bytes, red_bytes));
      lines.push_back(line.str());
    }
    return lines;
  }

  // Builds the sketch for the board and runs it: the lines it printed.
  std::vector<std::string> build_and_run() {
    const Board& board = GetParam();
    write_file(sketch / "Makefile",
               std::string("ARDUINO_DIR = ") + arduino_dir.string() + "\nBOARD_TAG = " + board.tag +
                   "\n" +
                   (*board.sub ? std::string("BOARD_SUB = ") + board.sub + "\n" : std::string()) +
                   "CPPFLAGS += -DDECIMAL_DIG=17\n"
                   "include " +
                   (arduino_dir / "Arduino.mk").string() + "\n");
    EXPECT_TRUE(run_logged("make -C " + shell_quoted(sketch), dir / "build.log"))
        << read_file(dir / "build.log");
    std::string elf;
    for (const auto& entry : fs::recursive_directory_iterator(sketch)) {
      if (entry.path().extension() == ".elf") elf = entry.path().string();
    }
    EXPECT_FALSE(elf.empty()) << read_file(dir / "build.log");
    run_logged("timeout 300 " + std::string(BMP2EPD_SIMAVR) + " -m " + board.mcu + " -f 16000000 " +
                   shell_quoted(elf),
               dir / "simavr.log");
    return printed_lines(read_file(dir / "simavr.log"));
  }

  ScratchDir dir;
  const fs::path sketch = dir / "sketch";
  std::vector<std::string> commands;
  std::vector<std::string> blocks;
};

TEST_P(Arduino, OnePictureInASketch) {
  auto expected = add_picture(asymmetric_picture(37, 9), "badge");
  write_file(sketch / "sketch.ino",
             blocks[0] + sizes_of("badge") + printing + "void show() {\n  PUT_ROWS(badge)\n}\n");
  expected.push_back("END");
  EXPECT_EQ(build_and_run(), expected) << read_file(dir / "simavr.log");
}

// Two pictures, each with its unit and header; on a Mega one of them a panel of 800 x 480, whose
// grey plane is split into arrays of whole rows, some of them beyond the first 64 KiB of flash.
TEST_P(Arduino, TwoPicturesInASketch) {
  const bool mega = std::string(GetParam().tag) == "mega";
  auto expected = add_picture(asymmetric_picture(37, 9), "badge");
  const auto panel = add_picture(
      mega ? asymmetric_picture(800, 480) : picture_from_rows({"RRWWKKGG", "GKWRGKWR", "KKKKRRRR"}),
      "panel");
  expected.insert(expected.end(), panel.begin(), panel.end());
  expected.push_back("END");
  write_file(sketch / "sketch.ino", blocks[1] + sizes_of("badge") + sizes_of("panel") + printing +
                                        "void show() {\n  PUT_ROWS(badge)\n  PUT_ROWS(panel)\n}\n");
  EXPECT_EQ(build_and_run(), expected) << read_file(dir / "build.log");
}

// The section's command with --compress, and the decoder's two files copied into the sketch's
// folder, as the section says: the sketch reads the same rows.
TEST_P(Arduino, ACompressedPictureInASketch) {
  commands[0] = replaced(commands[0], "bmp2epd-layout ", "bmp2epd-layout --compress ");
  std::vector<std::string> rows;
  for (int y = 0; y < 40; ++y) {
    std::string row;
    for (int x = 0; x < 64; ++x) row += "WGKR"[(y / 6 + (x > 20 && x < 30 ? x % 2 : 0)) % 4];
    rows.push_back(row);
  }
  auto expected = add_picture(picture_from_rows(rows), "badge");
  ASSERT_NE(read_file(sketch / "badge.c").find("_packed["), std::string::npos);
  const fs::path decoder(BMP2EPD_UNPACK_SOURCE);
  fs::copy_file(decoder, sketch / decoder.filename());
  for (const char* header : {"bmp2epd_unpack.h", "bmp2epd_unpack_avr.h"}) {
    fs::copy_file(decoder.parent_path() / header, sketch / header);
  }
  write_file(sketch / "sketch.ino",
             blocks[0] + sizes_of("badge") + printing + "void show() {\n  PUT_ROWS(badge)\n}\n");
  expected.push_back("END");
  EXPECT_EQ(build_and_run(), expected) << read_file(dir / "build.log");
}

INSTANTIATE_TEST_SUITE_P(, Arduino,
                         testing::Values(Board{"uno", "", "atmega328p"},
                                         Board{"mega", "atmega2560", "atmega2560"}),
                         [](const testing::TestParamInfo<Board>& board) {
                           return std::string(board.param.tag);
                         });

}  // namespace
