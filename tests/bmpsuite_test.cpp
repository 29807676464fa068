// Every file of BMP Suite, a public corpus of good, questionable and bad BMP files, through
// the real executable: the uncompressed 24-bit ones convert, every other one is refused with
// one of the two refusals, and none of them crashes or touches an existing output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "support/console_lines.h"
#include "support/host_compiler.h"
#include "support/reference_output.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// The suite's uncompressed 24-bit files, as its README names them.
const std::set<std::string> convertible = {"g/rgb24.bmp",         "g/rgb24pal.bmp",
                                           "q/rgb24largepal.bmp", "q/rgb24lprof.bmp",
                                           "q/rgb24prof.bmp",     "q/rgb24prof2.bmp"};
// These store the same pixels behind different headers, palettes and profiles; rgb24prof2
// stores other values, meant to pass through its colour profile.
const std::set<std::string> same_pixels = {"g/rgb24.bmp", "g/rgb24pal.bmp", "q/rgb24largepal.bmp",
                                           "q/rgb24lprof.bmp", "q/rgb24prof.bmp"};

std::vector<fs::path> suite_files(const fs::path& suite) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    if (entry.is_regular_file() && entry.path().extension() == ".bmp")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The console line before the usage text: what ended the run.
std::string refusal_line(const std::string& output) {
  const auto usage = output.rfind(platform_text("Usage:\n"));
  if (usage == std::string::npos || usage == 0) return "";
  const auto start = output.rfind('\n', usage - 2);
  return output.substr(start == std::string::npos ? 0 : start + 1, usage - start - 1);
}

TEST(BmpSuite, EveryFileConvertsOrIsRefusedCleanly) {
  const fs::path suite = BMP2EPD_BMPSUITE_DIR;
  if (!fs::is_directory(suite)) GTEST_SKIP() << "BMP Suite not found at " << suite.string();
  const std::string untouched = "existing output\n";
  const std::string refused_load = platform_text(failed_load);
  const std::string depth_start = depth_line(0).substr(0, depth_line(0).size() - 2);

  std::map<std::string, int> outcomes;
  std::optional<Planes> first_planes;
  for (const auto& file : suite_files(suite)) {
    const std::string name = fs::relative(file, suite).generic_string();
    SCOPED_TRACE(name);
    ScratchDir dir;
    const auto output = dir / "out.c";
    write_file(output, untouched);
    const auto run = run_tool({file, output});
    if (convertible.count(name) != 0) {
      ++outcomes["converted"];
      ASSERT_EQ(run.status, 0) << run.output;
      if (same_pixels.count(name) != 0) {
        const auto planes = planes_from_c_source(read_file(output));
        if (!first_planes) first_planes = planes;
        EXPECT_EQ(planes, *first_planes) << "planes differ from those of the other copies";
      }
      if (host_compilers_available()) {
        const auto compiled = compile_as_c99(output);
        EXPECT_TRUE(compiled.ok) << compiled.messages;
      }
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(read_file(output), untouched);
    const std::string line = refusal_line(run.output);
    if (line == refused_load) {
      ++outcomes["refused: not loaded"];
    } else if (line.rfind(depth_start, 0) == 0) {
      ++outcomes["refused: bit depth"];
    } else {
      ADD_FAILURE() << "unexpected outcome:\n" << run.output;
    }
  }
  EXPECT_EQ(outcomes["converted"], static_cast<int>(convertible.size()));
  for (const auto& [outcome, count] : outcomes) std::cout << outcome << ": " << count << " files\n";
}

}  // namespace
