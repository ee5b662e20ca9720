// Opening a library of 100,000 items, inserting into it while a reader holds the
// previous snapshot, and the memory the snapshot takes.
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "library/search.h"
#include "library/store.h"
#include "library/util/arena.h"
#include "library/util/uuid.h"

namespace fs = std::filesystem;

// --- Heap accounting of C++ allocations, for the peak during a load ---

namespace {
// Net bytes taken from the heap while `g_counting` is on. It is signed because a block allocated
// before counting began is still subtracted when freed during it, so the count can fall below its
// starting point. Only differences within one counted stretch mean something.
std::atomic<int64_t> g_heap_now{0};
std::atomic<int64_t> g_heap_peak{0};

// The timed opens in `open_ms` run with this off, so they pay for one test per allocation and not
// for the atomic counters.
bool g_counting = false;  // only while the snapshot's memory is measured

void* counted_alloc(size_t size) {
  // `operator new` must return a usable pointer even for size 0, while `malloc(0)` may return
  // null, which the next line would take for exhausted memory.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (!g_counting) return p;
  // `fetch_add` returns the total before the addition, so the block's size is added once more to
  // get the total after it: from 100 with a block of 24, it returns 100 and `now` is 124.
  int64_t now = g_heap_now.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_heap_peak.load();
  // A failed exchange loads the current peak into `peak`, so the loop needs no body. It ends once
  // this total is stored or another thread has stored one at least as high.
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void counted_free(void* p) {
  if (!p) return;
  // The size must be asked before `free`, after which the block may no longer be inspected. It is
  // the usable size, the same measure `counted_alloc` added, so a block counted both ways cancels
  // out.
  if (g_counting) g_heap_now.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

// Replacing the global operators counts the allocations of strings and containers throughout the
// program. Memory that C code takes straight from `malloc` does not pass here.
void* operator new(size_t size) {
  return counted_alloc(size);
}
void* operator new[](size_t size) {
  return counted_alloc(size);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
// The size passed in is ignored: it is the requested one, which can be smaller than the usable
// size that was counted.
void operator delete(void* p, size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
  counted_free(p);
}

namespace {

using bench::check;

// Odd, so that a median has one middle sample. It is also the number of items renamed in the
// search timing.
constexpr int kRuns = 9;

using bench::Clock;
using bench::median;
using bench::ms_since;

// --- The same reads with nothing around them ---

volatile size_t g_sink = 0;

// Copies each text into a string and each blob into a float vector, so that the baseline pays for
// taking the values over and not just for stepping through rows. Nulls add nothing.
void read_all(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
  const int columns = sqlite3_column_count(st);
  size_t sink = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: {
          int64_t v = sqlite3_column_int64(st, c);
          sink += static_cast<size_t>(v);
          break;
        }
        case SQLITE_FLOAT: {
          double v = sqlite3_column_double(st, c);
          sink += static_cast<size_t>(v > 0);
          break;
        }
        case SQLITE_TEXT: {
          std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                        static_cast<size_t>(sqlite3_column_bytes(st, c)));
          sink += v.size();
          break;
        }
        case SQLITE_BLOB: {
          const int n = sqlite3_column_bytes(st, c);
          // Four bytes per float, whole floats only: a blob of 10 bytes gives 2 floats, and 8
          // bytes are copied.
          std::vector<float> v(static_cast<size_t>(n) / 4);
          std::memcpy(v.data(), sqlite3_column_blob(st, c), v.size() * 4);
          sink += v.size();
          break;
        }
        default:
          break;
      }
    }
  }
  // A statement left unfinalized would keep `sqlite3_close` in `bare_read_ms` from closing the
  // database.
  sqlite3_finalize(st);
  // The write to a volatile makes the sum observable, so the compiler cannot drop the reads as
  // unused.
  g_sink = g_sink + sink;
}

// Bytes the allocator hands out, in its heap and in blocks of their own, and the huge
// pages that arenas have filled outside it.
size_t heap_held() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + util::Arena::huge_bytes_used();
}

double bare_read_ms(const fs::path& root) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  check(sqlite3_open_v2((root / "library.sqlite").c_str(), &db, 0x8046, nullptr), db, "open");
  for (const char* sql :
       {"select id, kind, title, note, sourceURL, filePath, fileHash, fileSize, width, height, "
        "createdAt, addedAt, favourite, hiddenAt, deletedAt, ocrText, aiCaption, colors, "
        "enrichedAt, viaURL, remoteURL, openCount, lastOpenedAt from item order by addedAt desc",
        "select id, parentId, name, icon, sortIndex, isInbox, pinnedAt, colour, coverItemId, "
        "createdAt, modifiedAt, deletedAt from collection order by sortIndex, name",
        "select itemId, collectionId from itemCollection",
        "select id, name from tag order by name collate nocase",
        "select itemId, tagId, source from itemTag where status = 'accepted' order by addedAt",
        "select itemId, collectionKey, x, y, scale, z from canvasPosition",
        "select itemId, vector from embedding where kind = 'clip-image'"})
    read_all(db, sql);
  sqlite3_close(db);
  return ms_since(start);
}

double open_ms(const fs::path& root) {
  double ms = 0;
  {
    const auto start = Clock::now();
    auto store = store::Store::open(root);
    // The clock stops before the block ends, so destroying the store is not part of the figure.
    ms = ms_since(start);
    if (!store.ok()) {
      std::fprintf(stderr, "bench_store: open: %s\n", store.error().full().c_str());
      std::exit(1);
    }
  }
  return ms;
}

}  // namespace

// The figures are printed together at the very end, so a run that fails on the way prints none of
// them.
int main() {
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) return 1;
  const fs::path& dir = scratch.path();
  const fs::path root = dir / "lib";
  {
    auto created = store::Store::create(root);
    if (!created.ok()) {
      std::fprintf(stderr, "bench_store: create: %s\n", created.error().full().c_str());
      return 1;
    }
  }
  bench::generate(root);

  // Open and bare read, alternating, after one warm-up of each.
  bare_read_ms(root);
  open_ms(root);
  std::vector<double> opens, bares;
  for (int run = 0; run < kRuns; ++run) {
    // Taking turns spreads a slow spell of the machine over both sides of the ratio.
    bares.push_back(bare_read_ms(root));
    opens.push_back(open_ms(root));
  }
  const double open = median(opens);
  const double bare = median(bares);

  double snapshot_mb = 0, peak_mb = 0;
  std::vector<double> inserts, repreps;
  {
    // Memory held by a loaded snapshot, and the peak of the C++ heap while loading.
    malloc_trim(0);
    // What the process already holds is subtracted below, so only the growth from this open is
    // reported.
    const size_t held_before = heap_held();
    const int64_t heap_before = g_heap_now.load();
    // The peak restarts from the present count, or it could keep a value from before this load.
    g_heap_peak.store(heap_before);
    g_counting = true;
    auto store = store::Store::open(root);
    g_counting = false;
    if (!store.ok()) return 1;
    snapshot_mb = static_cast<double>(heap_held() - held_before) / (1 << 20);
    // Arenas only grow while loading: their pages add to the heap's peak.
    peak_mb = static_cast<double>(g_heap_peak.load() - heap_before +
                                  static_cast<int64_t>(util::Arena::huge_bytes_used())) /
              (1 << 20);

    // Inserts while a reader holds the previous snapshot.
    for (int i = 0; i < 200; ++i) {
      records::NewItem item;
      item.id = util::uuid_v4();
      item.kind = records::ItemKind::Image;
      item.title = "Inserted " + std::to_string(i);
      item.filePath = "2030-01/new_" + std::to_string(i) + ".jpg";
      // The 200 items share this hash while their ids and paths differ, so the size check below
      // also fails if equal hashes were merged into one item.
      item.fileHash = std::string(64, 'a');
      item.fileSize = 1234;
      item.width = 800;
      item.height = 600;
      item.createdAt = 1.9e9 + i;
      item.addedAt = 1.9e9 + i;
      item.colors = {"#112233", "#445566"};
      // Taken before the clock starts and kept until the iteration ends, so the old snapshot is
      // alive throughout the insert.
      records::LibraryPtr reader = store->library();
      const auto start = Clock::now();
      util::Status st = store->insert_item(item, std::nullopt);
      inserts.push_back(ms_since(start));
      if (!st.ok()) {
        std::fprintf(stderr, "bench_store: insert: %s\n", st.error().full().c_str());
        return 1;
      }
      // The reader must not see the insert: on the first pass it still has 100,000 items while the
      // store has 100,001.
      if (reader->size() + 1 != store->library()->size()) return 1;
    }

    // Search texts prepared again after a one-item change.
    search::Index index;
    // The first preparation covers the whole library and stays outside the timing.
    index.assign(*store->library());
    for (int run = 0; run < kRuns; ++run) {
      const records::LibraryPtr lib = store->library();
      // A different item each run, from the middle of the list: with 100,200 items, positions
      // 50,100 to 50,108.
      const std::string id = lib->items()[lib->size() / 2 + static_cast<size_t>(run)]->id;
      util::Status st = store->set_title(id, "Renamed " + std::to_string(run));
      if (!st.ok()) {
        std::fprintf(stderr, "bench_store: set_title: %s\n", st.error().full().c_str());
        return 1;
      }
      const auto start = Clock::now();
      index.assign(*store->library());
      repreps.push_back(ms_since(start));
      // Finding the new title shows that the timed `assign` took up the change and did not merely
      // return early.
      if (index.match(search::Query("Renamed " + std::to_string(run))).empty()) return 1;
    }
  }  // the store closes before its folder goes

  std::printf("store.open_ms: %.1f\n", open);
  std::printf("store.bare_read_ms: %.1f\n", bare);
  // Above 1 is what the store costs beyond the plain reads: 300 ms against 200 ms prints 1.50.
  std::printf("store.open_ratio: %.2f\n", open / bare);
  std::printf("store.insert_ms: %.3f\n", median(inserts));
  std::printf("store.snapshot_mb: %.1f\n", snapshot_mb);
  std::printf("store.snapshot_peak_mb: %.1f\n", peak_mb);
  std::printf("store.search_reprep_ms: %.2f\n", median(repreps));
  return 0;
}
