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

#include "library/search.h"
#include "library/store.h"
#include "library/util/uuid.h"

namespace fs = std::filesystem;

// --- Heap accounting of C++ allocations, for the peak during a load ---

namespace {
std::atomic<int64_t> g_heap_now{0};
std::atomic<int64_t> g_heap_peak{0};

bool g_counting = false;  // only while the snapshot's memory is measured

void* counted_alloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (!g_counting) return p;
  int64_t now = g_heap_now.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void counted_free(void* p) {
  if (!p) return;
  if (g_counting) g_heap_now.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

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
void operator delete(void* p, size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
  counted_free(p);
}

namespace {

constexpr int kItems = 100'000;
constexpr int kEmbeddingEvery = 10;
constexpr int kRuns = 9;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "bench_store: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// --- The library: written with plain SQL into a folder made by Store::create ---

std::string hex(std::mt19937_64& random, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out(n, '0');
  for (char& c : out) c = digits[random() % 16];
  return out;
}

void generate(const fs::path& root) {
  sqlite3* db = nullptr;
  check(sqlite3_open((root / "library.sqlite").c_str(), &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN", nullptr, nullptr, nullptr), db,
        "begin");
  std::mt19937_64 random(42);

  // Collections: 12 top-level ones, each with 3 children.
  std::vector<std::string> collections;
  {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO collection (id, parentId, name, sortIndex, createdAt, "
                             "modifiedAt) VALUES (?1, ?2, ?3, ?4, 1.6e9, 1.6e9)",
                             -1, &st, nullptr),
          db, "prepare collection");
    for (int top = 0; top < 12; ++top) {
      std::string id = util::uuid_v4();
      for (int child = -1; child < 3; ++child) {
        std::string cid = child < 0 ? id : util::uuid_v4();
        std::string name =
            "Collection " + std::to_string(top) + (child < 0 ? "" : "." + std::to_string(child));
        sqlite3_bind_text(st, 1, cid.c_str(), -1, SQLITE_TRANSIENT);
        if (child < 0)
          sqlite3_bind_null(st, 2);
        else
          sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, child < 0 ? top : child);
        check(sqlite3_step(st), db, "insert collection");
        sqlite3_reset(st);
        collections.push_back(cid);
      }
    }
    sqlite3_finalize(st);
  }

  // Tags.
  std::vector<std::string> tags;
  {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO tag (id, name) VALUES (?1, ?2)", -1, &st, nullptr),
          db, "prepare tag");
    for (int t = 0; t < 300; ++t) {
      tags.push_back(util::uuid_v4());
      std::string name = "tag-" + std::to_string(t);
      sqlite3_bind_text(st, 1, tags.back().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      check(sqlite3_step(st), db, "insert tag");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }

  sqlite3_stmt* item = nullptr;
  sqlite3_stmt* home = nullptr;
  sqlite3_stmt* link = nullptr;
  sqlite3_stmt* pos = nullptr;
  sqlite3_stmt* emb = nullptr;
  check(sqlite3_prepare_v2(
            db,
            "INSERT INTO item (id, kind, title, note, sourceURL, filePath, fileHash, fileSize, "
            "width, height, createdAt, addedAt, modifiedAt, favourite, hiddenAt, deletedAt, "
            "ocrText, aiCaption, colors, enrichedAt, viaURL, remoteURL, openCount, lastOpenedAt) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, ?13, ?14, ?15, ?16, "
            "?17, ?18, ?19, ?20, ?21, ?22, ?23)",
            -1, &item, nullptr),
        db, "prepare item");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES "
                           "(?1, ?2, 1.6e9)",
                           -1, &home, nullptr),
        db, "prepare home");
  check(sqlite3_prepare_v2(db,
                           "INSERT OR IGNORE INTO itemTag (itemId, tagId, source, status, addedAt) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &link, nullptr),
        db, "prepare link");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO canvasPosition (itemId, collectionKey, x, y, scale, z) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &pos, nullptr),
        db, "prepare position");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO embedding (itemId, kind, dim, vector, sentAt) VALUES "
                           "(?1, 'clip-image', 512, ?2, NULL)",
                           -1, &emb, nullptr),
        db, "prepare embedding");

  const char* kinds[] = {"image", "image", "image", "image", "image", "image",
                         "link",  "link",  "video", "text",  "file",  "image"};
  std::vector<float> vector(512);
  auto text = [](sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (int i = 0; i < kItems; ++i) {
    const std::string id = util::uuid_v4();
    const std::string kind = kinds[random() % 12];
    const bool is_link = kind == "link";
    const bool has_file = !is_link || random() % 2 == 0;
    const double added = 1.5e9 + i * 317.25 + static_cast<double>(random() % 100) / 7.0;
    const int month = 1 + i % 12;
    char folder[16];
    std::snprintf(folder, sizeof folder, "%d-%02d", 2017 + i / 12'000, month);

    sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    text(item, 2, kind);
    if (random() % 10 < 7 && !(is_link && random() % 2))
      text(item, 3, "Saved thing number " + std::to_string(i) + " from the archive");
    else
      sqlite3_bind_null(item, 3);
    if (random() % 10 == 0)
      text(item, 4, "A short note about item " + std::to_string(i));
    else
      sqlite3_bind_null(item, 4);
    if (is_link || random() % 3 == 0)
      text(item, 5,
           "https://www.site" + std::to_string(random() % 500) + ".example.com/articles/" +
               std::to_string(i) + "?ref=feed");
    else
      sqlite3_bind_null(item, 5);
    if (has_file) {
      text(item, 6,
           std::string(folder) + "/IMG_" + std::to_string(10000 + i) + (is_link ? ".png" : ".jpg"));
      text(item, 7, hex(random, 64));
      sqlite3_bind_int64(item, 8, 50'000 + static_cast<int64_t>(random() % 5'000'000));
      sqlite3_bind_double(item, 9, 640 + static_cast<double>(random() % 3000));
      sqlite3_bind_double(item, 10, 480 + static_cast<double>(random() % 3000));
    } else {
      for (int c = 6; c <= 10; ++c) sqlite3_bind_null(item, c);
    }
    sqlite3_bind_double(item, 11, added - 86'400);
    sqlite3_bind_double(item, 12, added);
    sqlite3_bind_int(item, 13, random() % 20 == 0);
    if (random() % 50 == 0)
      sqlite3_bind_double(item, 14, added + 5);
    else
      sqlite3_bind_null(item, 14);
    if (random() % 40 == 0)
      sqlite3_bind_double(item, 15, added + 9);
    else
      sqlite3_bind_null(item, 15);
    if (random() % 10 == 0)
      text(item, 16,
           "Text read in the picture: menu, prices, opening hours and a phone number " +
               std::to_string(i));
    else
      sqlite3_bind_null(item, 16);
    if (random() % 20 == 0)
      text(item, 17, "A photo of a street at night with lights");
    else
      sqlite3_bind_null(item, 17);
    if (has_file && random() % 10 < 8) {
      std::string colors = "[";
      for (int c = 0; c < 5; ++c) {
        if (c) colors += ',';
        colors += "\"#" + hex(random, 6) + "\"";
        for (size_t k = colors.size() - 7; k < colors.size() - 1; ++k)
          colors[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(colors[k])));
      }
      colors += "]";
      text(item, 18, colors);
    } else {
      sqlite3_bind_null(item, 18);
    }
    if (is_link)
      sqlite3_bind_double(item, 19, added + 2);
    else
      sqlite3_bind_null(item, 19);
    if (random() % 10 == 0)
      text(item, 20, "https://via.example.org/" + std::to_string(i));
    else
      sqlite3_bind_null(item, 20);
    if (is_link && has_file)
      text(item, 21, "https://cdn.example.org/img/" + std::to_string(i) + ".png");
    else
      sqlite3_bind_null(item, 21);
    sqlite3_bind_int(item, 22, static_cast<int>(random() % 5));
    if (random() % 5 == 0)
      sqlite3_bind_double(item, 23, added + 100);
    else
      sqlite3_bind_null(item, 23);
    check(sqlite3_step(item), db, "insert item");
    sqlite3_reset(item);

    if (random() % 10 != 0) {
      sqlite3_bind_text(home, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      text(home, 2, collections[random() % collections.size()]);
      check(sqlite3_step(home), db, "insert home");
      sqlite3_reset(home);
    }
    if (random() % 10 < 4) {
      for (int k = 0; k < 2; ++k) {
        sqlite3_bind_text(link, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        text(link, 2, tags[random() % tags.size()]);
        sqlite3_bind_text(link, 3, k ? "ai" : "user", -1, SQLITE_STATIC);
        sqlite3_bind_text(link, 4, random() % 10 ? "accepted" : "rejected", -1, SQLITE_STATIC);
        sqlite3_bind_double(link, 5, added + k);
        check(sqlite3_step(link), db, "insert link");
        sqlite3_reset(link);
      }
    }
    if (random() % 5 == 0) {
      sqlite3_bind_text(pos, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      text(pos, 2,
           random() % 2 ? std::string("all")
                        : "collection:" + collections[random() % collections.size()]);
      sqlite3_bind_double(pos, 3, static_cast<double>(random() % 20000));
      sqlite3_bind_double(pos, 4, static_cast<double>(random() % 20000));
      sqlite3_bind_double(pos, 5, 1.0);
      sqlite3_bind_int64(pos, 6, i);
      check(sqlite3_step(pos), db, "insert position");
      sqlite3_reset(pos);
    }
    if (i % kEmbeddingEvery == 0) {
      for (float& v : vector) v = static_cast<float>(random() % 2000) / 1000.0f - 1.0f;
      sqlite3_bind_text(emb, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(emb, 2, vector.data(), static_cast<int>(vector.size() * 4),
                        SQLITE_TRANSIENT);
      check(sqlite3_step(emb), db, "insert embedding");
      sqlite3_reset(emb);
    }
  }
  for (sqlite3_stmt* st : {item, home, link, pos, emb}) sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
        "checkpoint");
  sqlite3_close(db);
}

// --- The same reads with nothing around them ---

volatile size_t g_sink = 0;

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
  sqlite3_finalize(st);
  g_sink = g_sink + sink;
}

// Bytes the allocator hands out, in its heap and in blocks of their own.
size_t heap_held() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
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
    ms = ms_since(start);
    if (!store.ok()) {
      std::fprintf(stderr, "bench_store: open: %s\n", store.error().full().c_str());
      std::exit(1);
    }
  }
  return ms;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "velloran-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  struct RemoveAtExit {
    fs::path dir;
    ~RemoveAtExit() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } remove_at_exit{dir};
  const fs::path root = dir / "lib";
  {
    auto created = store::Store::create(root);
    if (!created.ok()) {
      std::fprintf(stderr, "bench_store: create: %s\n", created.error().full().c_str());
      return 1;
    }
  }
  generate(root);

  // Open and bare read, alternating, after one warm-up of each.
  bare_read_ms(root);
  open_ms(root);
  std::vector<double> opens, bares;
  for (int run = 0; run < kRuns; ++run) {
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
    const size_t held_before = heap_held();
    const int64_t heap_before = g_heap_now.load();
    g_heap_peak.store(heap_before);
    g_counting = true;
    auto store = store::Store::open(root);
    g_counting = false;
    if (!store.ok()) return 1;
    snapshot_mb = static_cast<double>(heap_held() - held_before) / (1 << 20);
    peak_mb = static_cast<double>(g_heap_peak.load() - heap_before) / (1 << 20);

    // Inserts while a reader holds the previous snapshot.
    for (int i = 0; i < 200; ++i) {
      ingest::NewItem item;
      item.id = util::uuid_v4();
      item.kind = model::ItemKind::Image;
      item.title = "Inserted " + std::to_string(i);
      item.filePath = "2030-01/new_" + std::to_string(i) + ".jpg";
      item.fileHash = std::string(64, 'a');
      item.fileSize = 1234;
      item.width = 800;
      item.height = 600;
      item.createdAt = 1.9e9 + i;
      item.addedAt = 1.9e9 + i;
      item.colors = {"#112233", "#445566"};
      model::LibraryPtr reader = store->library();
      const auto start = Clock::now();
      util::Status st = store->insert_item(item, std::nullopt);
      inserts.push_back(ms_since(start));
      if (!st.ok()) {
        std::fprintf(stderr, "bench_store: insert: %s\n", st.error().full().c_str());
        return 1;
      }
      if (reader->size() + 1 != store->library()->size()) return 1;
    }

    // Search texts prepared again after a one-item change.
    search::Index index;
    index.assign(*store->library());
    for (int run = 0; run < kRuns; ++run) {
      const model::LibraryPtr lib = store->library();
      const std::string id = lib->items()[lib->size() / 2 + static_cast<size_t>(run)]->id;
      util::Status st = store->set_title(id, "Renamed " + std::to_string(run));
      if (!st.ok()) {
        std::fprintf(stderr, "bench_store: set_title: %s\n", st.error().full().c_str());
        return 1;
      }
      const auto start = Clock::now();
      index.assign(*store->library());
      repreps.push_back(ms_since(start));
      if (index.match(search::Query("Renamed " + std::to_string(run))).empty()) return 1;
    }
  }  // the store closes before its folder goes

  std::printf("store.open_ms: %.1f\n", open);
  std::printf("store.bare_read_ms: %.1f\n", bare);
  std::printf("store.open_ratio: %.2f\n", open / bare);
  std::printf("store.insert_ms: %.3f\n", median(inserts));
  std::printf("store.snapshot_mb: %.1f\n", snapshot_mb);
  std::printf("store.snapshot_peak_mb: %.1f\n", peak_mb);
  std::printf("store.search_reprep_ms: %.2f\n", median(repreps));
  return 0;
}
