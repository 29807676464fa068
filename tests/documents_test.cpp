// The documents say what the tools do: every local link leads somewhere, and the figures they
// give are those the tools print.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "layout/messages.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// BMP2EPD_EXAMPLES_DIR must end without a slash: parent_path() of "a/examples" is "a", but of
// "a/examples/" it is "a/examples", and every path below would then start in the wrong folder.
const fs::path source_root = fs::path(BMP2EPD_EXAMPLES_DIR).parent_path();

// The two documents at the root are named one by one, so another Markdown file put there is not
// checked until it is added here. Under docs and examples the search goes into subfolders.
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
    // std::isalnum and std::tolower take the value of an unsigned char; a negative char, as a
    // UTF-8 byte may be, would be undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    // For example "What's in `docs/`?" becomes "whats-in-docs": the apostrophe, backticks, slash
    // and question mark match neither branch and are dropped.
    if (std::isalnum(u) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// Gathers the anchors of one document by walking its lines and passing each heading through
// anchor_of. Equal headings give one entry in the set.
std::set<std::string> anchors_in(const fs::path& markdown) {
  std::set<std::string> anchors;
  const std::string text = read_file(markdown);
  bool in_code = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Inside a fenced block a line that starts with "#" is a shell comment or a preprocessor line,
    // not a heading, so fences switch the search off and on.
    if (line.starts_with("```")) in_code = !in_code;
    if (!in_code && line.starts_with("#")) {
      // The text after the first space is the heading: in "## Flash use" the space is at 2,
      // substr(3) gives "Flash use", and the anchor is "flash-use".
      anchors.insert(anchor_of(line.substr(line.find(' ') + 1)));
    }
  }
  return anchors;
}

TEST(Documents, EveryLocalLinkLeadsToAFileAndHeadingThatExist) {
  // Matches the "](target)" end of a link, so images count too. The target may hold neither a
  // space nor a closing parenthesis.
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
      // Without a "#", hash is npos and substr takes the whole target.
      const std::string path_part = target.substr(0, hash);
      // A target that is only "#anchor" points into the document itself; any other path is
      // relative to the folder of the document that holds the link, not to the root.
      const fs::path linked = path_part.empty() ? file : file.parent_path() / path_part;
      // This must stop the test, since anchors_in would go on to read the missing file.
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
  // Matches a cross reference such as ".BR bmp2epd\-layout (1)". The name still has the roff
  // backslashes, which are erased below to give the file name "bmp2epd-layout.1".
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

// The documents that a user reads: README, the architecture, docs/, the examples' and the manual
// pages.
std::vector<fs::path> user_documents() {
  std::vector<fs::path> files = markdown_files();
  for (const auto& entry : fs::directory_iterator(source_root / "man")) files.push_back(entry);
  return files;
}

// Every file of the source tree that the documents name is there: a path that begins at one of
// its folders, not inside another path (a build folder's, an installed one's).
TEST(Documents, EveryFileOfTheSourceTreeThatTheyNameIsThere) {
  // The last character may not be a full stop or a hyphen, so "docs/firmware.md." at the end of a
  // sentence yields "docs/firmware.md".
  const std::regex path(
      R"re(\b(?:src|tests|fuzz|bench|examples|cmake|firmware|docs|man|web)/[A-Za-z0-9_./-]*[A-Za-z0-9_/])re");
  for (const fs::path& file : user_documents()) {
    const std::string text = read_file(file);
    for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
      const auto at = static_cast<std::size_t>(it->position());
      // \b also holds after a slash, a dot or a hyphen, so "build/tests/x" would match from
      // "tests/x". The character before the match tells such a tail of a longer path from a path
      // that starts at the root.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                     std::string_view("/._-\\").find(text[at - 1]) != std::string_view::npos)) {
        continue;
      }
      EXPECT_TRUE(fs::exists(source_root / (*it)[0].str()))
          << file.filename() << " names " << (*it)[0].str();
    }
  }
}

// What a program's manual page says of its options, against the program's --help: the same
// options, the same values where it lists them, and the same default where it names one.
TEST(Documents, TheManualPagesGiveTheProgramsOwnOptionsValuesAndDefaults) {
  struct Program {
    std::string name;
    std::string program;
  };
  std::vector<Program> programs = {{"bmp2epd-preview", preview_program_name()},
                                   {"bmp2epd-layout", layout_program_name()}};
  // The prepare program is compared only where it has been built.
  if (fs::exists(BMP2EPD_PREPARE_EXE)) programs.push_back({"bmp2epd-prepare", BMP2EPD_PREPARE_EXE});
  // ".B \-\-size", ".BI \-\-size " width" x height", ".BR \-\-for " planes|bwr""
  const std::regex man_option(R"re(\n\.B[IR]? \\-\\-([a-z\\-]+)(?: "? ?([a-z0-9|\\-]+)"?)?)re");
  // Takes an option from the start of its help line, with the values when they are listed in
  // braces: "  --for TEXT:{planes,bwr}" gives "for" and "planes,bwr".
  const std::regex help_option(R"re(\n  (?:-h,)?--([a-z-]+)(?: [A-Z]+(?::\{([a-z0-9,-]+)\})?)?)re");
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    const std::string page = read_file(source_root / "man" / (program.name + ".1"));
    const auto options_at = page.find("\n.SH OPTIONS");
    ASSERT_NE(options_at, std::string::npos);
    // The section ends at the next ".SH". If it is the last one, find returns npos and substr cuts
    // the huge count down to the end of the page.
    const std::string options =
        page.substr(options_at, page.find("\n.SH ", options_at + 1) - options_at);
    std::map<std::string, std::string> in_man;
    for (std::sregex_iterator it(options.begin(), options.end(), man_option), end; it != end;
         ++it) {
      std::string name = (*it)[1].str();
      std::erase(name, '\\');
      std::string values = (*it)[2].str();
      std::erase(values, '\\');
      // A word without "|" is a placeholder such as "width", not a list of values, so nothing is
      // kept to compare.
      if (values.find('|') == std::string::npos) values.clear();
      in_man[name] = values;
    }
    const ToolRun help = run_program(program.program, {"--help"});
    ASSERT_EQ(help.status, 0) << help.output;
    std::map<std::string, std::string> in_help;
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), help_option), end;
         it != end; ++it) {
      std::string values = (*it)[2].str();
      // The help separates values with commas and the manual page with "|"; both are brought to
      // the latter, on which sorted() splits.
      std::replace(values.begin(), values.end(), ',', '|');
      in_help[(*it)[1].str()] = values;
    }
    in_man.erase("help");
    in_man.erase("version");
    in_help.erase("help");
    in_help.erase("version");
    // The names are compared apart from the values, because a list given on one side only is no
    // failure.
    std::set<std::string> man_names;
    std::set<std::string> help_names;
    for (const auto& [name, values] : in_man) man_names.insert(name);
    for (const auto& [name, values] : in_help) help_names.insert(name);
    EXPECT_EQ(man_names, help_names);
    // Values that both list, in any order.
    for (const auto& [name, values] : in_help) {
      if (values.empty() || in_man[name].empty()) continue;
      const auto sorted = [](const std::string& list) {
        std::set<std::string> items;
        std::istringstream stream(list);
        for (std::string item; std::getline(stream, item, '|');) items.insert(item);
        return items;
      };
      EXPECT_EQ(sorted(in_man[name]), sorted(values)) << "--" << name;
    }
    // "X (the default)" in a man page's option is the default that --help gives the option.
    const std::regex man_default(R"re(\n\.B ([a-z0-9\\-]+)\n\(the default\))re");
    for (const auto& option_and_values : in_man) {
      const std::string& name = option_and_values.first;
      // The option as the page writes it, each "-" escaped.
      std::string escaped = "\\-\\-";
      for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
      const auto at = options.find(escaped);
      // An option's paragraph runs to the next ".TP", the macro that starts the following one, or
      // to the end of the section, so a default is credited to its own option.
      const auto next = options.find("\n.TP", at);
      const std::string paragraph = options.substr(at, next - at);
      std::smatch found;
      if (!std::regex_search(paragraph, found, man_default)) continue;
      std::string value = found[1].str();
      std::erase(value, '\\');
      const auto line_at = help.output.find("\n  --" + name);
      ASSERT_NE(line_at, std::string::npos) << name;
      // The entry reaches to the next line that starts with two spaces and a hyphen, so
      // description lines wrapped under the option belong to it.
      const std::string help_line =
          help.output.substr(line_at, help.output.find("\n  -", line_at + 1) - line_at);
      // "V (...default...)" or "(default: V...)".
      bool said = help_line.find("(default: " + value) != std::string::npos;
      // The value may stand before several parentheses, so each occurrence is tried until one of
      // them mentions the default.
      for (auto v = help_line.find(value + " ("); v != std::string::npos && !said;
           v = help_line.find(value + " (", v + 1)) {
        // The index of the "(": with "bwr" at 20, the space is at 23 and the parenthesis at 24.
        const auto open = v + value.size() + 1;
        said = help_line.substr(open, help_line.find(')', open) - open).find("default") !=
               std::string::npos;
      }
      EXPECT_TRUE(said) << "--" << name << ": the man page's default " << value
                        << ", --help: " << help_line;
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
  // Groups 1 and 2 are the array's name and size. The optional tail, which gives the parts for
  // rows and index, is there for compressed arrays.
  const std::regex array(R"((\w+) (\d+) bytes(?: of \d+ \((\d+) of rows, (\d+) of index\))?)");
  for (const std::string kind : {"planes", "bwr", "bw", "grey4"}) {
    SCOPED_TRACE(kind);
    // The cells of one table row: layout, raw bytes, compressed bytes, then rows and index. The
    // two runs below fill the last three.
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
        // Taken before bytes grows, so it is empty for the first array and serves all three
        // strings alike: arrays of 9472 and 4736 bytes give "9472 + 4736".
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
    // The line ends on both sides make the whole table row match, so spacing and cell order in the
    // document count as well as the figures.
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
