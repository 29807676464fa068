// One conversion once the picture is loaded and the output open: the rows carried band by band
// from the loader through the packer to the writer.
#pragma once

#include <cstdio>

#include "bmp/bmp_loader.h"
#include "planes/instruction_set.h"
#include "platform/platform.h"

namespace bmp2epd {

enum class ConversionReason {
  out_of_memory,      // for the planes, a band or the text; nothing was written
  input_cut_short,    // the input shrank since it was loaded
  input_read_failed,  // error_number says why
  output_failed,      // a write failed; error_number says why
};

// Writes the whole C source of the picture, whose size planes_fit_c_arrays accepts, to an open
// text stream: all memory is allocated before the first byte is written. The stream is neither
// flushed nor closed here. The set must run here.
Status<Failure<ConversionReason>> convert_picture(const Rgb24Picture& picture,
                                                  NativeStringView input_path, std::FILE* out,
                                                  InstructionSet set);

}  // namespace bmp2epd
