// The libraries of the benchmarks, written with plain SQL into a folder made by Store::create:
// 100,000 items with collections, tags, homes, canvas positions and embeddings; and a library
// of pictures only, each a file of its own.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/util/uuid.h"

namespace bench {

namespace fs = std::filesystem;

// generate always writes this many items; the count also bounds the year folders, since 99,999 /
// 12,000 gives 8 and the last year is 2025.
inline constexpr int kItems = 100'000;
// With this default the items 0, 10, 20 and so on get a vector, 10,000 in all at 2,048 bytes each.
inline constexpr int kEmbeddingEvery = 10;

// Accepts the success codes of exec, prepare and step alike, so one helper serves them all.
// Anything else ends the program, and an open transaction is then left uncommitted.
inline void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "bench: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Takes one draw per digit from the caller's generator, so changing n also shifts every value
// drawn afterwards.
inline std::string hex(std::mt19937_64& random, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out(n, '0');
  for (char& c : out) c = digits[random() % 16];
  return out;
}

// Every `embedding_every`-th item gets an image embedding (1: every item).
inline void generate(const fs::path& root, int embedding_every = kEmbeddingEvery) {
  sqlite3* db = nullptr;
  // The tables must exist already: nothing here creates them, and the first prepare would fail on
  // an empty database.
  check(sqlite3_open((root / "library.sqlite").c_str(), &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN", nullptr, nullptr, nullptr), db,
        "begin");
  // The fixed seed repeats the same draws on each run. Adding, removing or reordering a draw
  // changes everything after it. The ids come from util::uuid_v4 and not from this generator.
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
      // Pass -1 inserts the parent itself, so its row exists before children 0 to 2 name it as
      // parentId. That makes 12 × 4 = 48 collections.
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
        // Parents are numbered among the 12 top-level collections, children from 0 within their
        // own parent.
        sqlite3_bind_int(st, 4, child < 0 ? top : child);
        check(sqlite3_step(st), db, "insert collection");
        sqlite3_reset(st);
        // Parents and children go into the same list, so items are later homed in either level
        // with equal chance.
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
  // The 24 columns take 23 parameters, because ?12 fills both addedAt and modifiedAt. From
  // favourite on, a parameter's number is therefore one less than its column's position.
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
  // An item's two tag draws can hit the same tag; OR IGNORE lets a row that breaks a uniqueness
  // rule be skipped instead of ending the run.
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

  // Repeated entries act as weights for a uniform draw: 7 in 12 are images, 2 in 12 links, and
  // video, text and file get 1 in 12 each.
  const char* kinds[] = {"image", "image", "image", "image", "image", "image",
                         "link",  "link",  "video", "text",  "file",  "image"};
  // Reused for each embedding; its length must match the dim of 512 written into the embedding
  // statement.
  std::vector<float> vector(512);
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which is needed because many
  // callers pass a temporary string that is gone before the step.
  auto text = [](sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (int i = 0; i < kItems; ++i) {
    const std::string id = util::uuid_v4();
    const std::string kind = kinds[random() % 12];
    const bool is_link = kind == "link";
    // Items other than links always have a file, links about half the time. The short circuit
    // means that only links use up a draw here.
    const bool has_file = !is_link || random() % 2 == 0;
    // The jitter is at most 99 / 7, about 14.1, well below the step of 317.25, so addedAt rises
    // strictly with i.
    const double added = 1.5e9 + i * 317.25 + static_cast<double>(random() % 100) / 7.0;
    const int month = 1 + i % 12;
    char folder[16];
    // The month cycles with each item and the year advances every 12,000, independently of
    // addedAt: item 12,005 lands in "2018-06".
    std::snprintf(folder, sizeof folder, "%d-%02d", 2017 + i / 12'000, month);

    // sqlite3_reset keeps old bindings, so each optional column below needs its explicit null;
    // without it an item would inherit the value of the one before.
    sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    text(item, 2, kind);
    // About 70% of items get a title, but links must also pass a second coin toss, which leaves
    // them near 35%.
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
      // Only the path is recorded, no file is written. Adding 10000 + i keeps names unique: item 0
      // gives "2017-01/IMG_10000.jpg".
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
    // Hidden (1 in 50) and deleted (1 in 40) are drawn independently, so some items are both.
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
      // Builds a JSON array of five colours by hand, such as ["#0A1B2C","#..."], for about 80% of
      // the items with a file.
      std::string colors = "[";
      for (int c = 0; c < 5; ++c) {
        if (c) colors += ',';
        colors += "\"#" + hex(random, 6) + "\"";
        // The closing quote is the last character, so the six digits sit at size - 7 to size - 2.
        // After the first colour the string has 10 characters and the loop covers 3 to 8.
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
    // The item row goes in before its home, tags, position and embedding, which all refer to its
    // id while foreign keys are enforced.
    check(sqlite3_step(item), db, "insert item");
    sqlite3_reset(item);

    // Nine items in ten get exactly one home, roughly 1,875 per collection; the rest stay in none.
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
        // The first link is the user's, the second the AI's. SQLITE_STATIC is enough since string
        // literals outlive the statement.
        sqlite3_bind_text(link, 3, k ? "ai" : "user", -1, SQLITE_STATIC);
        sqlite3_bind_text(link, 4, random() % 10 ? "accepted" : "rejected", -1, SQLITE_STATIC);
        sqlite3_bind_double(link, 5, added + k);
        check(sqlite3_step(link), db, "insert link");
        sqlite3_reset(link);
      }
    }
    if (random() % 5 == 0) {
      sqlite3_bind_text(pos, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      // The canvas is either "all" or a collection drawn afresh, which need not be the item's
      // home.
      text(pos, 2,
           random() % 2 ? std::string("all")
                        : "collection:" + collections[random() % collections.size()]);
      sqlite3_bind_double(pos, 3, static_cast<double>(random() % 20000));
      sqlite3_bind_double(pos, 4, static_cast<double>(random() % 20000));
      sqlite3_bind_double(pos, 5, 1.0);
      // Using the item's index as z gives every placed item a distinct depth, with later items
      // higher.
      sqlite3_bind_int64(pos, 6, i);
      check(sqlite3_step(pos), db, "insert position");
      sqlite3_reset(pos);
    }
    // embedding_every must not be 0. Each vector uses 512 draws, so another stride also changes
    // the random values of later items.
    if (i % embedding_every == 0) {
      // Yields steps of 0.001 from -1.0 to 0.999; the vectors are not scaled to unit length.
      for (float& v : vector) v = static_cast<float>(random() % 2000) / 1000.0f - 1.0f;
      sqlite3_bind_text(emb, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(emb, 2, vector.data(), static_cast<int>(vector.size() * 4),
                        SQLITE_TRANSIENT);
      check(sqlite3_step(emb), db, "insert embedding");
      sqlite3_reset(emb);
    }
  }
  // Statements must be finalized before sqlite3_close, which otherwise refuses to close the
  // connection.
  for (sqlite3_stmt* st : {item, home, link, pos, emb}) sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  // Has to follow COMMIT. In WAL mode it moves the log into library.sqlite and cuts the log file
  // to zero bytes, so measurements don't start with a large log.
  check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
        "checkpoint");
  sqlite3_close(db);
}

// `count` picture items whose files are links to `pictures` in turn (so that many files cost
// the disk only the pictures), each `width` × `height`, the first added last. The files are
// "items/pictures/IMG_<n>.jpg": each has a thumbnail key of its own.
inline void generate_pictures(const fs::path& root, int count,
                              const std::vector<fs::path>& pictures, int width, int height) {
  const fs::path folder = root / "items" / "pictures";
  fs::create_directories(folder);
  sqlite3* db = nullptr;
  check(sqlite3_open((root / "library.sqlite").c_str(), &db), db, "open");
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* item = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO item (id, kind, filePath, fileHash, fileSize, width, "
                           "height, createdAt, addedAt, modifiedAt) VALUES (?1, 'image', ?2, "
                           "?3, ?4, ?5, ?6, ?7, ?7, ?7)",
                           -1, &item, nullptr),
        db, "prepare item");
  std::mt19937_64 random(7);
  for (int i = 0; i < count; ++i) {
    // Wraps around when count exceeds the number of pictures: with 224 pictures, item 224 uses the
    // first again. The list must not be empty unless count is 0.
    const fs::path& picture = pictures[static_cast<size_t>(i) % pictures.size()];
    const std::string name = "IMG_" + std::to_string(100000 + i) + ".jpg";
    std::error_code ec;
    // A hard link needs the pictures and the library on the same file system; otherwise the run
    // stops below.
    fs::create_hard_link(picture, folder / name, ec);
    // A link left by an earlier run is kept as it is, whichever picture it points to.
    if (ec && ec != std::errc::file_exists) {
      std::fprintf(stderr, "bench: link %s: %s\n", name.c_str(), ec.message().c_str());
      std::exit(1);
    }
    const std::string id = util::uuid_v4();
    // The stored path leaves out "items/", although the link itself lies below that folder.
    const std::string path = "pictures/" + name;
    const std::string hash = hex(random, 64);
    sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 3, hash.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(item, 4, static_cast<int64_t>(fs::file_size(picture)));
    // The caller's dimensions are stored for every row without reading the picture, so they should
    // match the files passed in.
    sqlite3_bind_double(item, 5, width);
    sqlite3_bind_double(item, 6, height);
    // Times rise by 60 per picture, so IMG_100000 carries the earliest and the last one made the
    // latest.
    sqlite3_bind_double(item, 7, 1.6e9 + i * 60.0);
    check(sqlite3_step(item), db, "insert item");
    sqlite3_reset(item);
  }
  sqlite3_finalize(item);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

}  // namespace bench
