// Names in the Downloads folder: any name (as the adding path gets it from a page or a drop)
// gives a free name inside the folder and claims a file there, and the folder's listing reads
// whatever names are in it. Input: "<name>\n<name of an entry already there>".
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library/downloads.h"
#include "library/util/file_offsets.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder in memory, emptied for every input and removed when the run ends.
struct Scratch {
  fs::path folder;
  Scratch() {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder = base / ("velloran-fuzz-downloads-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const fs::path& scratch() {
  static const Scratch made;
  return made.folder;
}

}  // namespace

VL_FUZZ_TARGET(downloads_names) {
  const std::string_view text = fuzz::text_of(data, size);
  const size_t cut = text.find('\n');
  const std::string_view name = text.substr(0, cut);
  const fs::path& folder = scratch();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);

  // An entry already there under a raw name (any bytes but '/' and NUL), to be listed and avoided.
  if (cut != std::string_view::npos) {
    const std::string there(text.substr(cut + 1));
    if (!there.empty() && there != "." && there != ".." && there.find('/') == std::string::npos &&
        there.find('\0') == std::string::npos && there.size() < 256) {
      const int fd = ::open((folder / there).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  (void)downloads::recent(folder, 10);
  (void)downloads::in_progress(name);

  const fs::path hint = downloads::free_name(folder, name);
  if (hint.parent_path() != folder) __builtin_trap();
  auto claimed = downloads::claim_free_name(folder, name);
  if (claimed.ok()) {
    if (claimed.value().path().parent_path() != folder) __builtin_trap();
    if (!fs::is_regular_file(claimed.value().path())) __builtin_trap();
  }
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
  return 0;
}
