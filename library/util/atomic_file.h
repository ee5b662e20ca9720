// Writing a file whole: the new bytes go to a temporary file in the target's folder, which is
// flushed to disk and then renamed over the target, so a crash or a full disk never leaves a
// half-written file. Paths are the caller's; nothing is kept after the call returns.
#pragma once

#include <filesystem>
#include <string_view>

#include "library/util/error.h"

namespace util {

// Writes `text` as the whole content of `path`. The folder must exist. The temporary file,
// in the same folder, is named `temp_name` when given (a file left there is replaced), else
// "<file name>.tmp-<process id>". The new file keeps the old one's permissions, and a symbolic
// link keeps pointing at the file it named, which is the one replaced. The file is synced
// before the rename and the folder after it. On failure the old file is untouched, no temporary
// file remains, and the error names the step and the path ("write a.tmp: No space left on
// device").
Status replace_file(const std::filesystem::path& path, std::string_view text,
                    std::string_view temp_name = {});

}  // namespace util
