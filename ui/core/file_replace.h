// Writing a file whole: the new text goes to a temporary file beside it, which then replaces
// the old one, so a crash or a full disk never leaves a half-written file.
#pragma once

#include <filesystem>
#include <string_view>

#include "library/util/error.h"

namespace files {

// The folder must exist. The new file keeps the old one's permissions, and a symbolic link
// keeps pointing at the file it named. On failure the old file is untouched and no
// temporary file remains.
util::Status replace_file(const std::filesystem::path& path, std::string_view text);

}  // namespace files
