// Another library's database merged into ours: any file either merges or fails with an error,
// and the source is never written.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "library/store.h"
#include "library/util/folders.h"
#include "library/util/sqlite.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/library/support/store_access.h"

namespace {

namespace fs = std::filesystem;

// Copies every page of `from`'s main database over `to`'s, in one step.
bool copy_database(util::sql::Connection& from, util::sql::Connection& to) {
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!backup) return false;
  const int rc = sqlite3_backup_step(backup, -1);
  return sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
}

// A scratch folder for the whole run, in memory where the system has a memory file system
// (every merge syncs its writes). Our library is created and opened once; a merge that wrote
// to it is undone by putting its database back from a pristine copy kept in memory, so an input
// costs a merge and not a new library.
struct MergeScratch {
  fs::path dir;
  fs::path theirs;
  std::optional<store::Store> own;
  util::sql::Connection pristine;

  MergeScratch() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "velloran-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    theirs = dir / "theirs";
    util::folders::set_root_for_testing(dir / "home");
    fs::create_directories(theirs);
    auto made = store::Store::create(dir / "own");
    if (!made.ok()) std::abort();
    own.emplace(std::move(*made));
    auto memory = util::sql::Connection::open(
        ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!memory.ok()) std::abort();
    pristine = std::move(*memory);
    if (!copy_database(store::StoreTestAccess::connection(*own), pristine)) std::abort();
  }
  ~MergeScratch() {
    own.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Only our own databases stay attached once a merge is over, whatever it met.
  bool only_own_attached() {
    auto list = store::StoreTestAccess::connection(*own).prepare("PRAGMA database_list");
    if (!list.ok()) return false;
    int count = 0;
    for (;;) {
      auto row = list->step();
      if (!row.ok()) return false;
      if (!*row) break;
      const std::string name(list->column_text(1));
      if (name != "main" && name != "temp") return false;
      ++count;
    }
    return count >= 1;
  }

  // Rows written through our connection so far, kept or rolled back.
  int64_t writes() {
    return sqlite3_total_changes64(store::StoreTestAccess::connection(*own).handle());
  }

  // Our library as it was created, in the database and in the snapshot.
  void reset_own() {
    if (!copy_database(pristine, store::StoreTestAccess::connection(*own))) std::abort();
    if (!own->reload().ok()) std::abort();
  }
};

// Whether the file holds exactly these bytes (read in one call, not byte by byte).
bool holds(const fs::path& path, std::string_view bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string read(bytes.size() + 1, '\0');
  in.read(read.data(), static_cast<std::streamsize>(read.size()));
  return static_cast<size_t>(in.gcount()) == bytes.size() &&
         std::string_view(read.data(), bytes.size()) == bytes;
}

}  // namespace

VL_FUZZ_TARGET(orlith_merge) {
  static MergeScratch scratch;
  const fs::path their_db = scratch.theirs / "library.sqlite";
  // SQLite's companions of a database in WAL mode: even a read-only open creates them when
  // they are missing (the shared index of the log, and the log itself, left empty).
  const fs::path their_wal = scratch.theirs / "library.sqlite-wal";
  const fs::path their_shm = scratch.theirs / "library.sqlite-shm";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  fs::remove(their_wal, ec);
  fs::remove(their_shm, ec);
  {
    std::ofstream out(their_db, std::ios::binary | std::ios::trunc);
    out << input;
    if (!out.flush()) std::abort();
  }
  const int64_t writes_before = scratch.writes();
  auto merged = scratch.own->merge_orlith(scratch.theirs);
  if (!merged.ok() && merged.error().full().empty()) std::abort();
  // Their database as it was, nothing written to its log, and nothing else beside it.
  for (const auto& entry : fs::directory_iterator(scratch.theirs)) {
    const fs::path& path = entry.path();
    if (path != their_db && path != their_wal && path != their_shm) std::abort();
  }
  if (!holds(their_db, input)) std::abort();
  if (fs::exists(their_wal, ec) && fs::file_size(their_wal, ec) != 0) std::abort();
  if (!scratch.only_own_attached()) std::abort();
  if (scratch.writes() != writes_before) scratch.reset_own();
  return 0;
}
