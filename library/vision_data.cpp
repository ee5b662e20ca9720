// Where the text engine's language data is, and whether the English data is there.
#include <cstdlib>
#include <system_error>

#include "library/vision.h"
#include "library/vision_internal.h"

namespace vision {

namespace {

constexpr const char* kDataFolderVariable = "TESSDATA_PREFIX";
constexpr const char* kDebianDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

}  // namespace

std::filesystem::path text_data_folder() {
  const char* chosen = std::getenv(kDataFolderVariable);
  return std::filesystem::path(chosen && *chosen ? chosen : kDebianDataFolder);
}

bool text_data_present() {
  std::error_code error;
  return std::filesystem::is_regular_file(text_data_folder() / detail::kTextDataFile, error);
}

}  // namespace vision
