// What the page's worker calls: each step of the programs, on files of the module's own file
// system, with the settings that the page's controls give, through the same checks and drivers
// that the programs run after their command lines. Each call returns its exit status and what
// the program would have printed, as "<status>\n<console>\x1f<warnings>", in memory that the
// caller frees.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "convert/driver.h"
#include "layout/driver.h"
#include "planes/instruction_set.h"
#include "prepare/driver.h"
#include "preview/driver.h"

namespace {

using namespace bmp2epd;

// A console that collects what a step prints.
class Printed {
 public:
  Printed() : file_(open_memstream(&text_, &size_)) {}
  ~Printed() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  Printed(const Printed&) = delete;
  Printed& operator=(const Printed&) = delete;

  std::FILE* file() const { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(text_ == nullptr ? "" : text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The answer that the worker reads: the status, what was printed and what was warned.
char* answer(int status, Printed& console, Printed* warnings = nullptr) {
  const std::string text = std::to_string(status) + "\n" + console.text() + "\x1f" +
                           (warnings != nullptr ? warnings->text() : std::string());
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// An option that the page leaves empty is not given.
std::optional<std::string> given(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

constexpr int exit_failure = 1;

// A step run as the programs run it: an out-of-memory that it meets printed, not thrown.
template <typename Printer, typename Step>
int run_caught(const Printer& printer, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    printer.out_of_memory();
    return exit_failure;
  }
}

// A checked command's step, or its refusal printed.
template <typename Command, typename Printer, typename Step>
int run_checked(const Command& command, const Printer& printer, Step step) {
  if (command.action == Command::Action::refused) {
    printer.refused(command.text);
    return exit_failure;
  }
  return run_caught(printer, step);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* bmp2epd_web_prepare(const char* picture, const char* out,
                                               const char* size, int contain, const char* rotate,
                                               const char* panel, const char* palette,
                                               const char* dither) {
  Printed console;
  Printed warnings;
  PrepareSettings settings;
  settings.picture = picture;
  settings.out = out;
  settings.size = given(size);
  settings.contain = contain != 0;
  settings.rotate = rotate;
  settings.panel = panel;
  settings.palette = given(palette);
  settings.dither = dither;
  const prepare::Console printer(console.file(), warnings.file());
  const PrepareCommand command = prepare_command_of(settings);
  const int status =
      run_checked(command, printer, [&] { return prepare_picture(command, printer); });
  return answer(status, console, &warnings);
}

EMSCRIPTEN_KEEPALIVE char* bmp2epd_web_convert(const char* bmp, const char* out) {
  Printed console;
  const int status = convert_file("bmp2epd", bmp, out, console.file(), fastest_instruction_set());
  return answer(status, console);
}

EMSCRIPTEN_KEEPALIVE char* bmp2epd_web_layout(const char* layout, const char* planes,
                                              const char* out, const char* header, const char* mid,
                                              const char* red, const char* ink, const char* rotate,
                                              const char* pad, int compress) {
  Printed console;
  LayoutSettings settings;
  settings.layout = layout;
  settings.planes = planes;
  settings.out = out;
  settings.header = given(header);
  settings.mid = given(mid);
  settings.red = red;
  settings.ink = given(ink);
  settings.rotate = rotate;
  settings.pad = given(pad);
  settings.compress = compress != 0;
  const layout::Console printer(console.file());
  const CommandLine command = layout_command_of(settings);
  const int status = run_checked(
      command, printer, [&] { return write_picture(command, printer, fastest_instruction_set()); });
  return answer(status, console);
}

EMSCRIPTEN_KEEPALIVE char* bmp2epd_web_preview(const char* source, const char* preview,
                                               const char* panel, const char* palette) {
  Printed console;
  PreviewCommand command;
  command.action = PreviewCommand::Action::run;
  if (const auto kind = given(panel)) command.panel = layout_kind_named(*kind);
  command.palette = given(palette);
  command.source = source;
  command.preview = preview;
  const preview::Console printer(console.file());
  const int status = run_caught(printer, [&] { return preview_source(command, printer); });
  return answer(status, console);
}

}  // extern "C"
