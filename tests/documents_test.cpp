// The documents say what the tools do: every local link leads somewhere, and the figures they
// give are those the tools print.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "layout/messages.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

const fs::path source_root = fs::path(BMP2EPD_EXAMPLES_DIR).parent_path();

std::vector<fs::path> markdown_files() {
  std::vector<fs::path> files = {source_root / "README.md", source_root / "ARCHITECTURE.md"};
  for (const auto& folder : {source_root / "docs", source_root / "examples"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
  }
  return files;
}

// A heading's anchor as the common Markdown renderers make it: lower case, punctuation dropped,
// spaces made hyphens.
std::string anchor_of(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

std::set<std::string> anchors_in(const fs::path& markdown) {
  std::set<std::string> anchors;
  const std::string text = read_file(markdown);
  bool in_code = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) in_code = !in_code;
    if (!in_code && line.starts_with("#")) {
      anchors.insert(anchor_of(line.substr(line.find(' ') + 1)));
    }
  }
  return anchors;
}

TEST(Documents, EveryLocalLinkLeadsToAFileAndHeadingThatExist) {
  const std::regex link(R"(\]\(([^)\s]+)\))");
  for (const fs::path& file : markdown_files()) {
    const std::string text = read_file(file);
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1].str();
      if (target.starts_with("http://") || target.starts_with("https://") ||
          target.starts_with("mailto:")) {
        continue;
      }
      SCOPED_TRACE(file.string() + ": " + target);
      const auto hash = target.find('#');
      const std::string path_part = target.substr(0, hash);
      const fs::path linked = path_part.empty() ? file : file.parent_path() / path_part;
      ASSERT_TRUE(fs::exists(linked)) << "no file " << linked;
      if (hash != std::string::npos) {
        EXPECT_TRUE(anchors_in(linked).contains(target.substr(hash + 1)))
            << "no heading of that anchor in " << linked;
      }
    }
  }
}

TEST(Documents, TheManualPagesNameFilesAndPagesThatExist) {
  const std::regex document(R"(docs/[a-z_]+\.md)");
  const std::regex page(R"(\.BR ([a-z\\-]+) \((\d)\))");
  for (const auto& entry : fs::directory_iterator(source_root / "man")) {
    const std::string text = read_file(entry.path());
    SCOPED_TRACE(entry.path().string());
    for (std::sregex_iterator it(text.begin(), text.end(), document), end; it != end; ++it) {
      EXPECT_TRUE(fs::exists(source_root / (*it)[0].str())) << (*it)[0].str();
    }
    for (std::sregex_iterator it(text.begin(), text.end(), page), end; it != end; ++it) {
      std::string name = (*it)[1].str();
      std::erase(name, '\\');
      EXPECT_TRUE(fs::exists(source_root / "man" / (name + "." + (*it)[2].str()))) << name;
    }
  }
}

// The badge's flash in each layout, raw and compressed, as docs/firmware.md gives it in its table:
// an array after another, "raw", "compressed" and "rows, index".
TEST(Documents, TheBadgesFlashInEachLayoutIsWhatTheToolPrints) {
  ScratchDir dir;
  const fs::path planes = dir / "badge.planes";
  ASSERT_EQ(run_tool({fs::path(BMP2EPD_EXAMPLES_DIR) / "badge.bmp", planes}).status, 0);
  const std::string document = read_file(source_root / "docs" / "firmware.md");
  const std::regex array(R"((\w+) (\d+) bytes(?: of \d+ \((\d+) of rows, (\d+) of index\))?)");
  for (const std::string kind : {"planes", "bwr", "bw", "grey4"}) {
    SCOPED_TRACE(kind);
    std::vector<std::string> cells(4);
    cells[0] = "`" + kind + "`";
    for (const bool compressed : {false, true}) {
      std::vector<fs::path> args = {"--header", dir / "badge.h", kind, planes, dir / "badge.c"};
      if (compressed) args.insert(args.begin(), "--compress");
      const ToolRun run = run_program(layout_program_name(), args);
      ASSERT_EQ(run.status, 0) << run.output;
      const auto line_at = run.output.find(" pixels in the ");
      const std::string line = run.output.substr(line_at, run.output.find('\n', line_at) - line_at);
      std::string bytes;
      std::string rows;
      std::string index;
      for (std::sregex_iterator it(line.begin(), line.end(), array), end; it != end; ++it) {
        const std::string plus = bytes.empty() ? "" : " + ";
        bytes += plus + (*it)[2].str();
        if (compressed) {
          rows += plus + (*it)[3].str();
          index += plus + (*it)[4].str();
        }
      }
      cells[compressed ? 2 : 1] = bytes;
      if (compressed) cells[3] = rows + ", " + index;
    }
    const std::string row =
        "\n| " + cells[0] + " | " + cells[1] + " | " + cells[2] + " | " + cells[3] + " |\n";
    EXPECT_NE(document.find(row), std::string::npos) << "docs/firmware.md has no row" << row;
  }
  // The decoder's code, as the line of a compressed unit gives it.
  const std::string decoder = std::to_string(bmp2epd::layout::decoder_code_bytes_atmega2560) +
                              " bytes of code on an\nATmega2560 and " +
                              std::to_string(bmp2epd::layout::decoder_code_bytes_cortex_m3) +
                              " on a Cortex-M3";
  EXPECT_NE(document.find(decoder), std::string::npos) << decoder;
}

}  // namespace
