// Private steps of picture reading: the picture as 8-bit grey pixels, and the text
// engine that reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "library/util/error.h"

namespace vision::detail {

// The language the text engine reads, and its data file's name in the data folder.
inline constexpr const char* kTextLanguage = "eng";
inline constexpr const char* kTextDataFile = "eng.traineddata";

// 8-bit grey pixels, rows top to bottom, `width` bytes a row.
struct GreyPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The size a picture of `width` × `height` is read at: itself, or scaled down with its
// aspect kept to at most `kMaxReadPixels` pixels.
std::pair<uint32_t, uint32_t> read_size(uint32_t width, uint32_t height);

// Decodes the picture file (its format found from the content, EXIF orientation
// applied), scaled by `read_size`, transparent parts on white, as grey. Errors read
// "Vision could not open {path}" (not a picture) or "Vision: {reason}".
util::Result<GreyPicture> load_grey(const std::filesystem::path& path);

// The lines the calling thread's text engine finds, in its reading order, without
// those below `kLineConfidenceFloor`, joined by "\n". The engine is started on the
// thread's first call and kept for the thread's life. A stop requested on `stop` ends
// the recognition at its next word with `kReadingStopped`.
util::Result<std::string> recognise_text(const GreyPicture& picture, std::stop_token stop = {});

}  // namespace vision::detail
