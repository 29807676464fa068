// README's Arduino section as sketches: one picture, and two through wrappers, built with
// Debian's Arduino core and arduino-mk for an Uno and a Mega, run under simavr; every byte that
// the sketch prints over Serial against bmp2epd's own output.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "support/bmp_builder.h"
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

// The blocks of C++ in README's Arduino section, in order.
std::vector<std::string> readme_arduino_blocks() {
  const std::string readme = read_file(fs::path(BMP2EPD_EXAMPLES_DIR).parent_path() / "README.md");
  const auto section = readme.find("\n#### Arduino\n");
  const auto end = readme.find("\n#### ", section + 1);
  std::vector<std::string> blocks;
  for (auto at = readme.find("```cpp\n", section); at < end; at = readme.find("```cpp\n", at)) {
    at += 7;
    blocks.push_back(readme.substr(at, readme.find("```", at) - at));
  }
  return blocks;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// What each sketch appends: print each plane as "name" and its bytes in hex, then stop the
// simulated CPU, which ends simavr.
const char* const printing = R"(
#include <avr/sleep.h>

#define PUT_PLANE(name, plane, size)                           \
  do {                                                         \
    Serial.print(name);                                        \
    for (unsigned long i = 0; i < (unsigned long)(size); ++i) { \
      const byte value = PLANE_BYTE(plane, i);                 \
      Serial.print(value < 16 ? " 0" : " ");                   \
      Serial.print(value, HEX);                                \
    }                                                          \
    Serial.print('\n');                                        \
  } while (0)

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

struct Board {
  const char* tag;
  const char* sub;
  const char* mcu;
};

// What the sketch printed over Serial: simavr shows it in green among its own lines, and each
// line feed as ".".
std::map<std::string, std::vector<std::uint8_t>> printed_planes(const std::string& simulator) {
  std::string text;
  const std::regex green("\x1b\\[32m([^\x1b]*)\x1b\\[0m");
  for (std::sregex_iterator it(simulator.begin(), simulator.end(), green), end; it != end; ++it) {
    text += (*it)[1].str();
  }
  std::erase(text, '\n');
  std::replace(text.begin(), text.end(), '.', '\n');
  std::map<std::string, std::vector<std::uint8_t>> planes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    auto& bytes = planes[name];
    for (std::string word; words >> word;) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return planes;
}

class Arduino : public testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    if (!arduino_available()) {
      GTEST_SKIP() << "Debian's Arduino core and simavr not found (arduino-core-avr arduino-mk "
                      "simavr)";
    }
    blocks = readme_arduino_blocks();
    ASSERT_EQ(blocks.size(), 3U) << "README's Arduino section has three blocks of C++";
  }

  // Converts the picture into sketch/NAME.h; its planes.
  Planes convert(const Picture& picture, const std::string& name) {
    write_file(dir / (name + ".bmp"), make_bmp(picture));
    EXPECT_EQ(run_tool({dir / (name + ".bmp"), sketch / (name + ".h")}).status, 0);
    return reference_planes(picture);
  }

  // Builds the sketch for the board and runs it: what it printed.
  std::map<std::string, std::vector<std::uint8_t>> build_and_run() {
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
    run_logged("timeout 120 " + std::string(BMP2EPD_SIMAVR) + " -m " + board.mcu + " -f 16000000 " +
                   shell_quoted(elf),
               dir / "simavr.log");
    return printed_planes(read_file(dir / "simavr.log"));
  }

  ScratchDir dir;
  const fs::path sketch = dir / "sketch";
  std::vector<std::string> blocks;
};

TEST_P(Arduino, OnePictureInASketch) {
  fs::create_directory(sketch);
  const Planes planes = convert(asymmetric_picture(37, 9), "badge");
  write_file(sketch / "sketch.ino",
             blocks[0] + printing +
                 "void show() {\n  PUT_PLANE(\"grey\", Grey_2BPP, sizeof Grey_2BPP);\n"
                 "  PUT_PLANE(\"red\", Red_1BPP, sizeof Red_1BPP);\n}\n");
  const auto printed = build_and_run();
  ASSERT_EQ(printed.count("END"), 1U) << read_file(dir / "simavr.log");
  EXPECT_EQ(printed.at("grey"), planes.grey);
  EXPECT_EQ(printed.at("red"), planes.red);
}

TEST_P(Arduino, TwoPicturesInASketchThroughWrappers) {
  fs::create_directory(sketch);
  const Planes badge = convert(asymmetric_picture(37, 9), "badge");
  const Planes logo = convert(picture_from_rows({"RRWWKKGG", "GKWRGKWR", "KKKKRRRR"}), "logo");
  write_file(sketch / "badge_planes.cpp", blocks[1]);
  write_file(sketch / "logo_planes.cpp", replaced(blocks[1], "badge", "logo"));
  const std::string plane_byte = blocks[0].substr(blocks[0].find('\n') + 1);  // without its include
  write_file(sketch / "sketch.ino",
             blocks[2] + plane_byte + printing +
                 "void show() {\n"
                 "  PUT_PLANE(\"badge_grey\", badge_grey_2bpp, (badge_width_pixels + 3) / 4 * "
                 "badge_height_pixels);\n"
                 "  PUT_PLANE(\"badge_red\", badge_red_1bpp, (badge_width_pixels + 7) / 8 * "
                 "badge_height_pixels);\n"
                 "  PUT_PLANE(\"logo_grey\", logo_grey_2bpp, (logo_width_pixels + 3) / 4 * "
                 "logo_height_pixels);\n"
                 "  PUT_PLANE(\"logo_red\", logo_red_1bpp, (logo_width_pixels + 7) / 8 * "
                 "logo_height_pixels);\n"
                 "}\n");
  const auto printed = build_and_run();
  ASSERT_EQ(printed.count("END"), 1U) << read_file(dir / "simavr.log");
  EXPECT_EQ(printed.at("badge_grey"), badge.grey);
  EXPECT_EQ(printed.at("badge_red"), badge.red);
  EXPECT_EQ(printed.at("logo_grey"), logo.grey);
  EXPECT_EQ(printed.at("logo_red"), logo.red);
}

INSTANTIATE_TEST_SUITE_P(, Arduino,
                         testing::Values(Board{"uno", "", "atmega328p"},
                                         Board{"mega", "atmega2560", "atmega2560"}),
                         [](const testing::TestParamInfo<Board>& board) {
                           return std::string(board.param.tag);
                         });

}  // namespace
