// Another library's database merged into ours: any file either merges or fails with an error,
// and the source is never written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library/store.h"
#include "library/util/folders.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for the whole run, with an empty library of ours made once as a template.
// In memory where the system has a memory file system: every merge syncs its writes, and on
// a disk the syncs would take most of the run.
struct Scratch {
  fs::path dir;
  fs::path template_db;

  Scratch() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "velloran-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    util::folders::set_root_for_testing(dir / "home");
    auto made = store::Store::create(dir / "template");
    if (!made.ok()) std::abort();
    template_db = dir / "template" / "library.sqlite";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

VL_FUZZ_TARGET(orlith_merge) {
  static Scratch scratch;
  const fs::path own = scratch.dir / "own";
  const fs::path theirs = scratch.dir / "theirs";
  std::error_code ec;
  fs::remove_all(own, ec);
  fs::remove_all(theirs, ec);
  fs::create_directories(own);
  fs::create_directories(theirs);
  fs::copy_file(scratch.template_db, own / "library.sqlite");
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(theirs / "library.sqlite", std::ios::binary);
    out << input;
  }
  {
    auto store = store::Store::open(own);
    if (!store.ok()) std::abort();
    auto merged = store->merge_orlith(theirs);
    if (!merged.ok() && merged.error().full().empty()) std::abort();
  }
  // Nothing beside their database, and their database as it was.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(theirs)) {
    (void)entry;
    ++entries;
  }
  if (entries != 1 || read_all(theirs / "library.sqlite") != input) std::abort();
  return 0;
}
