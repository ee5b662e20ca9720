// Emptying a Trash of 10,000 items with their files, in a library of as many more: the longest
// time the calling thread is held at once (by the emptying, or by one part of the rows), the time
// all the parts of the rows take, the time the files take to go, and what the emptying (its rows,
// then its files) wrote to the disk beside the size of the database; and what the next open adds
// to its start when a quit left most of the rows, and the time their files then take to go.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "library/store.h"
#include "library/util/uuid.h"

namespace fs = std::filesystem;

namespace {

using bench::check;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr int kRuns = 5;
constexpr int kTrashed = 10'000;
constexpr int kLive = 10'000;
constexpr int kMonths = 12;
// A small picture's worth of bytes per file.
constexpr size_t kFileBytes = 4096;

// "2024-MM/IMG_<n>.jpg": the files spread over the months as a year of saving spreads them.
std::string file_path(int n) {
  char folder[16];
  std::snprintf(folder, sizeof folder, "2024-%02d", 1 + n % kMonths);
  return std::string(folder) + "/IMG_" + std::to_string(100000 + n) + ".jpg";
}

// Items with their files and homes, the first `kTrashed` of them in the Trash.
void fill(const fs::path& root) {
  const std::string bytes(kFileBytes, 'x');
  sqlite3* db = nullptr;
  check(sqlite3_open((root / "library.sqlite").c_str(), &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN", nullptr, nullptr, nullptr), db,
        "begin");
  std::string inbox;
  {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id FROM collection WHERE isInbox = 1", -1, &st, nullptr),
          db, "prepare inbox");
    if (sqlite3_step(st) == SQLITE_ROW)
      inbox = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_stmt* item = nullptr;
  sqlite3_stmt* home = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO item (id, kind, filePath, fileSize, createdAt, addedAt, "
                           "modifiedAt, deletedAt) VALUES (?1, 'image', ?2, ?3, ?4, ?4, ?4, ?5)",
                           -1, &item, nullptr),
        db, "prepare item");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES "
                           "(?1, ?2, 1.6e9)",
                           -1, &home, nullptr),
        db, "prepare home");
  for (int n = 0; n < kTrashed + kLive; ++n) {
    const std::string id = util::uuid_v4();
    const std::string path = file_path(n);
    const fs::path file = root / "items" / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    const double added = 1.7e9 + n;
    sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(item, 3, static_cast<sqlite3_int64>(kFileBytes));
    sqlite3_bind_double(item, 4, added);
    if (n < kTrashed)
      sqlite3_bind_double(item, 5, added + 10);
    else
      sqlite3_bind_null(item, 5);
    check(sqlite3_step(item), db, "insert item");
    sqlite3_reset(item);
    sqlite3_bind_text(home, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(home, 2, inbox.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(home), db, "insert home");
    sqlite3_reset(home);
  }
  sqlite3_finalize(item);
  sqlite3_finalize(home);
  check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
        "commit");
  sqlite3_close(db);
}

// The files of the first `count` items still there.
int files_left(const fs::path& root, int first, int count) {
  int left = 0;
  for (int n = first; n < first + count; ++n) left += fs::exists(root / "items" / file_path(n));
  return left;
}

// The bytes this process has sent to the disk so far (`write_bytes` of /proc/self/io); -1 when
// the system does not say.
double bytes_written() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  return -1;
}

constexpr double kMegabyte = 1024.0 * 1024.0;

[[noreturn]] void fail(const char* what, const util::Error& error) {
  std::fprintf(stderr, "bench_store_trash: %s: %s\n", what, error.full().c_str());
  std::exit(1);
}

}  // namespace

int main() {
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) return 1;
  std::vector<double> blocked, rows, removal, written, db_size;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path root = scratch.path() / ("lib" + std::to_string(run));
    if (auto created = store::Store::create(root); !created.ok()) fail("create", created.error());
    fill(root);
    db_size.push_back(static_cast<double>(fs::file_size(root / "library.sqlite")) / kMegabyte);
    auto store = store::Store::open(root);
    if (!store.ok()) fail("open", store.error());

    const double written_before = bytes_written();
    auto start = Clock::now();
    auto emptied = store->empty_trash();
    double longest = ms_since(start);
    if (!emptied.ok()) fail("empty the Trash", emptied.error());
    if (emptied->count != static_cast<size_t>(kTrashed)) {
      std::fprintf(stderr, "bench_store_trash: the wrong rows went\n");
      return 1;
    }
    // The rows, a part per turn of the window's event loop.
    double all_parts = 0;
    while (!emptied->rows.done()) {
      start = Clock::now();
      auto deleted = store->delete_trash_rows(emptied->rows);
      const double part = ms_since(start);
      if (!deleted.ok()) fail("delete the rows", deleted.error());
      longest = std::max(longest, part);
      all_parts += part;
    }
    blocked.push_back(longest);
    rows.push_back(all_parts);
    // The removal, part after part as the background jobs run it.
    start = Clock::now();
    store::FileRemoval files = store->file_removal(std::move(emptied->rows));
    while (!files.done()) files.remove_part();
    removal.push_back(ms_since(start));
    if (written_before >= 0) written.push_back((bytes_written() - written_before) / kMegabyte);
    if (files_left(root, 0, kTrashed) != 0 || files_left(root, kTrashed, kLive) != kLive) {
      std::fprintf(stderr, "bench_store_trash: the wrong files went\n");
      return 1;
    }
  }
  // A quit after the first part of the rows: what the next open adds to its start, the rest's
  // rows read from the journal and taken out of the snapshot (their deletion comes after).
  std::vector<double> left_over, left_over_files;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path root = scratch.path() / ("quit" + std::to_string(run));
    if (auto created = store::Store::create(root); !created.ok()) fail("create", created.error());
    fill(root);
    {
      auto store = store::Store::open(root);
      if (!store.ok()) fail("open", store.error());
      auto emptied = store->empty_trash();
      if (!emptied.ok()) fail("empty the Trash", emptied.error());
      if (auto deleted = store->delete_trash_rows(emptied->rows); !deleted.ok())
        fail("delete the rows", deleted.error());
    }
    auto store = store::Store::open(root);
    if (!store.ok()) fail("open again", store.error());
    const auto start = Clock::now();
    auto left = store->left_over_emptying();
    left_over.push_back(ms_since(start));
    if (!left || left->count != kTrashed - store::kRowsPerRemovalPart) {
      std::fprintf(stderr, "bench_store_trash: the wrong rows were left over\n");
      return 1;
    }
    // The rest of the rows, then the files of all of them, as the start's jobs take them.
    while (!left->rows.done())
      if (auto deleted = store->delete_trash_rows(left->rows); !deleted.ok())
        fail("delete the rows left", deleted.error());
    const auto files_start = Clock::now();
    store::FileRemoval files = store->file_removal(std::move(left->rows));
    while (!files.done()) files.remove_part();
    left_over_files.push_back(ms_since(files_start));
    if (files_left(root, 0, kTrashed) != 0 || files_left(root, kTrashed, kLive) != kLive) {
      std::fprintf(stderr, "bench_store_trash: the wrong files went at the next open\n");
      return 1;
    }
  }
  std::printf("store.empty_trash_blocked_ms: %.1f\n", median(blocked));
  std::printf("store.empty_trash_rows_ms: %.1f\n", median(rows));
  std::printf("store.empty_trash_files_ms: %.1f\n", median(removal));
  if (!written.empty()) std::printf("store.empty_trash_written_mb: %.1f\n", median(written));
  std::printf("store.db_mb: %.1f\n", median(db_size));
  std::printf("store.left_over_start_ms: %.1f\n", median(left_over));
  std::printf("store.left_over_files_ms: %.1f\n", median(left_over_files));
  return 0;
}
