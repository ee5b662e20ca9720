// Emptying a Trash of 10,000 items with their files, in a library of as many more, and one of
// 50,000 in a library of 100,000: the longest time the calling thread is held at once (by the
// emptying, or by one part of the rows), the time the journal takes to write (off that thread),
// the time all the parts of the rows take, the time the files take to go, and what the emptying
// (its rows, then its files, its log copied into the database) wrote to the disk beside the size
// of the database; the longest wait of another program's write, made every 20 ms on a connection
// of its own, while the rows go; and what the next open adds to its start when a quit left most
// of the rows, and the time their files then take to go.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
// The large emptying, run fewer times.
constexpr int kRunsLarge = 3;
constexpr int kTrashedLarge = 50'000;
constexpr int kLiveLarge = 50'000;
// The other program's writes, one each this often while the rows go.
constexpr auto kOtherWriteEvery = std::chrono::milliseconds(20);
constexpr int kMonths = 12;
// A small picture's worth of bytes per file.
constexpr size_t kFileBytes = 4096;

// "2024-MM/IMG_<n>.jpg": the files spread over the months as a year of saving spreads them.
std::string file_path(int n) {
  char folder[16];
  std::snprintf(folder, sizeof folder, "2024-%02d", 1 + n % kMonths);
  return std::string(folder) + "/IMG_" + std::to_string(100000 + n) + ".jpg";
}

// Items with their files and homes, the first `trashed` of them in the Trash.
void fill(const fs::path& root, int trashed, int live) {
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
  for (int n = 0; n < trashed + live; ++n) {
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
    if (n < trashed)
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

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_store_trash: %s\n", what);
  std::exit(1);
}

// A library at `root` with `trashed` items in the Trash and `live` more, opened.
store::Store open_filled(const fs::path& root, int trashed, int live) {
  if (auto created = store::Store::create(root); !created.ok()) fail("create", created.error());
  fill(root, trashed, live);
  auto store = store::Store::open(root);
  if (!store.ok()) fail("open", store.error());
  return std::move(*store);
}

// The rows of the database file alone, without what its log holds.
int rows_in_file(const fs::path& root) {
  sqlite3* db = nullptr;
  const std::string uri = "file:" + (root / "library.sqlite").string() + "?immutable=1";
  check(sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr), db,
        "open the file alone");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT count(*) FROM item", -1, &st, nullptr), db, "prepare count");
  check(sqlite3_step(st), db, "count");
  const int rows = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Deletes the emptied rows part after part, each after the gap the window's event loop leaves;
// the longest part and all the parts' time, in milliseconds.
std::pair<double, double> delete_rows(store::Store& store, store::TrashRows& rows) {
  double longest = 0;
  double all = 0;
  while (!rows.done()) {
    const auto start = Clock::now();
    auto deleted = store.delete_trash_rows(rows);
    const double part = ms_since(start);
    if (!deleted.ok()) fail("delete the rows", deleted.error());
    longest = std::max(longest, part);
    all += part;
    if (!rows.done()) std::this_thread::sleep_for(store::kRowPartGap);
  }
  return {longest, all};
}

struct Emptying {
  double blocked = 0;   // ms
  double noted = 0;     // ms
  double rows = 0;      // ms
  double files = 0;     // ms
  double written = -1;  // MB; -1 when the system does not say
  double db = 0;        // MB
};

// One emptying of `trashed` items in a library of `trashed + live`, from the confirmation to its
// end: the log copied into the database, the files gone.
Emptying empty_once(const fs::path& root, int trashed, int live) {
  Emptying result;
  store::Store store = open_filled(root, trashed, live);
  result.db = static_cast<double>(fs::file_size(root / "library.sqlite")) / kMegabyte;
  const double written_before = bytes_written();
  auto start = Clock::now();
  store::TakenTrash taken = store.take_trash();
  result.blocked = ms_since(start);
  // The journal, as a background job writes it.
  start = Clock::now();
  store::EmptiedTrash emptied = store::note_emptying(std::move(taken));
  result.noted = ms_since(start);
  if (emptied.unnoted) fail("note the emptying", *emptied.unnoted);
  if (emptied.count != static_cast<size_t>(trashed)) fail("the wrong rows went");
  // The rows, a part per turn of the window's event loop.
  const auto [longest, all] = delete_rows(store, emptied.rows);
  result.blocked = std::max(result.blocked, longest);
  result.rows = all;
  // The removal, part after part as the background jobs run it.
  start = Clock::now();
  store::FileRemoval files = store.file_removal(std::move(emptied.rows));
  while (!files.done()) files.remove_part();
  result.files = ms_since(start);
  if (written_before >= 0) result.written = (bytes_written() - written_before) / kMegabyte;
  if (files_left(root, 0, trashed) != 0 || files_left(root, trashed, live) != live)
    fail("the wrong files went");
  if (rows_in_file(root) != live) fail("the log was not copied into the database");
  return result;
}

// The longest wait, in milliseconds, of another program's writes, made every
// `kOtherWriteEvery` on a connection of its own with SQLite's busy handler, while an emptying's
// rows go.
double other_writer_wait(const fs::path& root) {
  store::Store store = open_filled(root, kTrashed, kLive);
  auto emptied = store.empty_trash();
  if (!emptied.ok()) fail("empty the Trash", emptied.error());
  std::atomic<bool> stop{false};
  double longest = 0;
  std::thread writer([&] {
    sqlite3* db = nullptr;
    check(sqlite3_open((root / "library.sqlite").c_str(), &db), db, "open another connection");
    sqlite3_busy_timeout(db, static_cast<int>(store::kBusyWait.count()));
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "UPDATE item SET title = 'written', modifiedAt = ?1 WHERE rowid = ?2",
                             -1, &st, nullptr),
          db, "prepare the other write");
    for (int n = 0; !stop.load(); ++n) {
      const auto start = Clock::now();
      sqlite3_bind_double(st, 1, 1.8e9 + n);
      sqlite3_bind_int64(st, 2, kTrashed + 1 + n % kLive);  // a live item's row
      check(sqlite3_step(st), db, "the other write");
      sqlite3_reset(st);
      longest = std::max(longest, ms_since(start));
      std::this_thread::sleep_for(kOtherWriteEvery);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  });
  delete_rows(store, emptied->rows);
  stop = true;
  writer.join();
  return longest;
}

}  // namespace

int main() {
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) return 1;
  struct Size {
    const char* suffix;
    int runs;
    int trashed;
    int live;
  };
  for (const Size& size :
       {Size{"", kRuns, kTrashed, kLive}, Size{"_50k", kRunsLarge, kTrashedLarge, kLiveLarge}}) {
    std::vector<double> blocked, noted, rows, removal, written, ratio, db_size;
    for (int run = 0; run < size.runs; ++run) {
      const fs::path root =
          scratch.path() / ("lib" + std::string(size.suffix) + std::to_string(run));
      const Emptying e = empty_once(root, size.trashed, size.live);
      blocked.push_back(e.blocked);
      noted.push_back(e.noted);
      rows.push_back(e.rows);
      removal.push_back(e.files);
      db_size.push_back(e.db);
      if (e.written >= 0) {
        written.push_back(e.written);
        ratio.push_back(e.written / e.db);
      }
      std::error_code ec;
      fs::remove_all(root, ec);
    }
    std::printf("store.empty_trash_blocked_ms%s: %.1f\n", size.suffix, median(blocked));
    std::printf("store.empty_trash_noted_ms%s: %.1f\n", size.suffix, median(noted));
    std::printf("store.empty_trash_rows_ms%s: %.1f\n", size.suffix, median(rows));
    std::printf("store.empty_trash_files_ms%s: %.1f\n", size.suffix, median(removal));
    if (!written.empty()) {
      std::printf("store.empty_trash_written_mb%s: %.1f\n", size.suffix, median(written));
      std::printf("store.empty_trash_written_ratio%s: %.2f\n", size.suffix, median(ratio));
    }
    std::printf("store.db_mb%s: %.1f\n", size.suffix, median(db_size));
  }
  std::vector<double> waits;
  for (int run = 0; run < kRuns; ++run)
    waits.push_back(other_writer_wait(scratch.path() / ("other" + std::to_string(run))));
  std::printf("store.empty_trash_other_writer_wait_ms: %.1f\n", median(waits));
  // A quit after the first part of the rows: what the next open adds to its start, the rest's
  // rows read from the journal and taken out of the snapshot (their deletion comes after).
  std::vector<double> left_over, left_over_files;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path root = scratch.path() / ("quit" + std::to_string(run));
    {
      store::Store store = open_filled(root, kTrashed, kLive);
      auto emptied = store.empty_trash();
      if (!emptied.ok()) fail("empty the Trash", emptied.error());
      if (auto deleted = store.delete_trash_rows(emptied->rows); !deleted.ok())
        fail("delete the rows", deleted.error());
    }
    auto store = store::Store::open(root);
    if (!store.ok()) fail("open again", store.error());
    const auto start = Clock::now();
    auto left = store->left_over_emptying();
    left_over.push_back(ms_since(start));
    if (!left || left->count != kTrashed - store::kRowsPerRemovalPart)
      fail("the wrong rows were left over");
    // The rest of the rows, then the files of all of them, as the start's jobs take them.
    while (!left->rows.done())
      if (auto deleted = store->delete_trash_rows(left->rows); !deleted.ok())
        fail("delete the rows left", deleted.error());
    const auto files_start = Clock::now();
    store::FileRemoval files = store->file_removal(std::move(left->rows));
    while (!files.done()) files.remove_part();
    left_over_files.push_back(ms_since(files_start));
    if (files_left(root, 0, kTrashed) != 0 || files_left(root, kTrashed, kLive) != kLive)
      fail("the wrong files went at the next open");
  }
  std::printf("store.left_over_start_ms: %.1f\n", median(left_over));
  std::printf("store.left_over_files_ms: %.1f\n", median(left_over_files));
  return 0;
}
