// Writing a file whole: the new bytes go to a temporary file in the target's folder, which is
// flushed to disk and then renamed over the target, so a crash or a full disk never leaves a
// half-written file. Paths are the caller's; nothing is kept after the call returns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "library/util/error.h"
#include "library/util/regular_file.h"

namespace util {

// What a replaced file outlasts. A power loss as well: the file is synced to the disk before the
// rename and its folder after it. A crash or a kill of the program only: the file is whole or
// absent all the same, without the syncs' waits (milliseconds each), for files that can be
// made again.
enum class Outlast { PowerLoss, Crash };

// Writes `text` as the whole content of `path`. The folder must exist. The temporary file,
// in the same folder, is named `temp_name` when given (a file left there is replaced), else
// `temporary_path(path, <this process>)`. The new file keeps the old one's permissions. A
// symbolic link at `path` keeps pointing at the file it named, which is the one replaced; with
// `Links::NoFollow` the link itself is replaced, for a folder whose files may have been put there
// by others (a cache), where a link must not lead the write out of the folder. On failure the
// old file is untouched, no temporary file remains, and the error names the step and the path
// ("write a.tmp: No space left on device").
Status replace_file(const std::filesystem::path& path, std::string_view text,
                    std::string_view temp_name = {}, Outlast outlast = Outlast::PowerLoss,
                    Links links = Links::Follow);

// The temporary file that `replace_file` writes `path` under in process `process_id`:
// "<file name>.tmp-<process id>" beside it.
std::filesystem::path temporary_path(const std::filesystem::path& path, long process_id);

// Removes the temporary files of `replace_file`, and the temporary folders made under the same
// names (`temporary_path`) with what they hold, that a process which ended before it was done
// (a crash, a kill) left in `folder`; those of running processes are kept. The number of files
// and folders removed.
size_t remove_abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace util
