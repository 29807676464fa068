// The preview as a PNG file, which every viewer and web page shows: with zlib, indexed colour of
// as few bits a pixel as the colours need, deflated; built without it, 8-bit RGB rows in zlib's
// stored blocks, so that no compressor is needed.
#pragma once

#include <cstdio>

#include "c_source/reader.h"
#include "platform/platform.h"
#include "preview/preview_bmp.h"

namespace bmp2epd {

// Whether an output's name asks for PNG: it ends in ".png", in any case.
bool names_a_png(NativeStringView path);

// Whether the picture fits a PNG file of this kind; a BMP's limit is lower.
bool fits_a_png(const SourcePlanes& planes);

// Writes the whole file, a row at a time: memory does not grow with the picture.
Status<SystemError> write_preview_png(std::FILE* out, const SourcePlanes& planes,
                                      const PreviewColours& colours);

}  // namespace bmp2epd
