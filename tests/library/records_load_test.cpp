// Reading a library's snapshot on several connections at once, against reading it on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/records.h"
#include "library/schema.h"
#include "library/support/embedding_rows.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using records::Library;
using test_support::TempDir;
using util::sql::Connection;

// Every field of an item, as text, for comparing two snapshots.
std::string describe(const records::Item& it) {
  // A missing value prints as "-" and an empty text as nothing, so null and "" come out different.
  auto opt = [](const auto& v) -> std::string {
    if (!v) return "-";
    std::ostringstream out;
    out << *v;
    return out.str();
  };
  std::ostringstream out;
  // The bars keep neighbouring fields apart, so text that moved from one field to the next would
  // show. Floating-point values print with the stream's default six significant digits, enough for
  // the widths fill() stores, at most 1399.5.
  out << it.id << '|' << opt(it.title) << '|' << it.display_title << '|' << opt(it.note) << '|'
      << opt(it.sourceURL) << '|' << opt(it.filePath) << '|' << (it.path ? it.path->string() : "-")
      << '|' << opt(it.fileHash) << '|' << opt(it.fileSize) << '|' << opt(it.width) << '|'
      << opt(it.height) << '|' << it.created.secs << '.' << it.created.nanos << '|' << it.added.secs
      << '.' << it.added.nanos << '|' << opt(it.hiddenAt) << '|' << opt(it.deletedAt) << '|'
      << opt(it.ocrText) << '|' << opt(it.aiCaption) << '|';
  // The comma after each colour marks where one ends: "ab", "c" and "a", "bc" give different text.
  for (const auto& colour : it.colors) out << colour << ',';
  out << '|' << opt(it.viaURL) << '|' << opt(it.remoteURL) << '|' << it.openCount << '|'
      << opt(it.lastOpenedAt) << '|' << it.kind.word() << '|' << it.favourite << it.enriched;
  return out.str();
}

// What a snapshot holds, keyed so that two snapshots compare whole.
struct Contents {
  std::vector<std::string> items;  // in the snapshot's order
  std::vector<std::string> found;  // each item as the id index finds it
  std::vector<records::Collection> collections;
  std::vector<records::Tag> tags;
  // Item id → home collection id; an item without a home has no entry here.
  std::map<std::string, std::string> homes;
  std::map<std::string, std::vector<records::TagLink>> links;
  // Board key → item id → position. The ordered maps make the comparison independent of the order
  // in which the boards are walked.
  std::map<std::string, std::map<std::string, records::CanvasPos>> canvas;
  // The values are copied out of their handles, so that == compares the numbers and not where they
  // are stored.
  std::map<std::string, std::vector<float>> embeddings;
  std::vector<std::string> favicons;

  friend bool operator==(const Contents&, const Contents&) = default;
};

// Walks the item list and asks every look-up for each id found there, then copies the parts that
// do not hang on an item. Only public readers are used, so two libraries built in different ways
// can be compared by what they answer.
Contents contents(const Library& lib) {
  Contents c;
  for (const auto& item : lib.items()) {
    c.items.push_back(describe(*item));
    const records::Item* found = lib.item(item->id);
    // Pointers are compared, not contents: the index has to lead to the very object in the list. A
    // miss, or an equal copy elsewhere, marks the id so that the failure names the item.
    c.found.push_back(found == item.get() ? item->id : "not indexed: " + item->id);
    if (auto home = lib.home_id(item->id)) c.homes[item->id] = *home;
    if (const auto* links = lib.links_of(item->id)) c.links[item->id] = *links;
    if (auto values = lib.embedding(item->id))
      c.embeddings[item->id] = std::vector<float>(values->begin(), values->end());
  }
  c.collections = lib.collections();
  c.tags = lib.tags();
  lib.canvas().for_each([&](const std::string& key, const records::Board& board) {
    board.for_each([&](std::string_view id, const records::CanvasPos& pos) {
      c.canvas[key][std::string(id)] = pos;
    });
  });
  lib.favicons().for_each([&](const std::string& domain, bool) { c.favicons.push_back(domain); });
  // Sorted because the order in which favicons are walked is no part of what a snapshot promises
  // here.
  std::sort(c.favicons.begin(), c.favicons.end());
  return c;
}

// Keeps the database in a real file, because a plain ":memory:" database belongs to the one
// connection that opened it and the parallel load needs further connections to the same data.
class ParallelLoadTest : public ::testing::Test {
 protected:
  // Also called by hand between the cases of the failure test, so it has to build the database
  // from nothing each time. It expects no database file with the schema to be there yet.
  void SetUp() override {
    auto db = Connection::open((dir_ / "library.sqlite").string(),
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db.ok());
    db_ = std::move(db).value();
    ASSERT_TRUE(schema::create(db_).ok());
  }

  // A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void exec(const std::string& sql) { ASSERT_TRUE(db_.execute_batch(sql).ok()) << sql; }

  // Readers of the same database file, as the store opens them.
  Library::OpenReader reader() const {
    // The path is captured by value, so the returned function does not depend on the fixture. Each
    // call opens a connection of its own.
    return [path = (dir_ / "library.sqlite").string()] {
      return Connection::open(path, SQLITE_OPEN_READONLY);
    };
  }

  // A library with something in every table: more items than one chunk of the item list,
  // missing and odd values, rejected tag links, two boards, embeddings of the wrong size.
  void fill() {
    // One transaction around all the inserts: otherwise SQLite would commit each statement to disk
    // by itself, thousands of times per fill().
    exec("BEGIN");
    exec(
        "INSERT INTO collection (id, name, parentId, sortIndex, createdAt, modifiedAt, colour) "
        "VALUES ('c1', 'Travel', NULL, 0, 1, 2, 'red'), ('c2', 'Alps', 'c1', 1, 3, 4, NULL), "
        "('c3', 'Work', NULL, 0, 5, 6, NULL);"
        "INSERT INTO tag (id, name) VALUES ('t1', 'beta'), ('t2', 'Alpha'), ('t3', 'gamma')");
    // Prepared once and bound again for each item. ?12 stands twice in the values, so addedAt and
    // modifiedAt get the same number.
    auto insert = db_.prepare(
        "INSERT INTO item (id, kind, title, note, sourceURL, filePath, fileHash, fileSize, "
        "width, height, createdAt, addedAt, modifiedAt, favourite, deletedAt, colors, "
        "openCount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, ?13, ?14, "
        "?15, ?16)");
    ASSERT_TRUE(insert.ok());
    const char* kinds[] = {"image", "link", "text", "video", "file", "bookmark"};
    // The remainders of i decide which columns are missing or odd, so the data is the same on each
    // run and a failing item can be worked out from its number.
    for (int i = 0; i < 1300; ++i) {
      const std::string id = "item-" + std::to_string(i);
      auto& st = *insert;
      // SQLite refuses new bindings on a statement that has run and has not been reset.
      ASSERT_TRUE(st.reset().ok());
      ASSERT_TRUE(st.bind(1, id).ok());
      ASSERT_TRUE(st.bind(2, kinds[i % 6]).ok());
      // Items 0, 4, 8 and so on have no title, which makes their display title come from the
      // address or the file.
      ASSERT_TRUE((i % 4 ? st.bind(3, "Thing " + std::to_string(i)) : st.bind(3, nullptr)).ok());
      ASSERT_TRUE((i % 9 ? st.bind(4, nullptr) : st.bind(4, "a note")).ok());
      ASSERT_TRUE((i % 6 == 1 ? st.bind(5, "https://www.site" + std::to_string(i % 7) + ".org/x")
                              : st.bind(5, nullptr))
                      .ok());
      // Items with i % 6 == 1 have an address and no file. Multiples of 50 get a path that climbs
      // out of the items folder. The rest get a month from 1 to 9, so one digit is enough after
      // "2024-0": item 8 becomes "2024-09/f8.jpg".
      ASSERT_TRUE((i % 6 == 1    ? st.bind(6, nullptr)
                   : i % 50 == 0 ? st.bind(6, "../outside.jpg")
                                 : st.bind(6, "2024-0" + std::to_string(1 + i % 9) + "/f" +
                                                  std::to_string(i) + ".jpg"))
                      .ok());
      ASSERT_TRUE(st.bind(7, "hash" + std::to_string(i)).ok());
      ASSERT_TRUE(st.bind(8, int64_t{1000} + i).ok());
      ASSERT_TRUE(st.bind(9, 100.5 + i).ok());
      ASSERT_TRUE(st.bind(10, 80.0).ok());
      ASSERT_TRUE(st.bind(11, 1.5e9 + i).ok());
      // Some items share their added time: their order must come out the same too.
      ASSERT_TRUE(st.bind(12, 1.6e9 + (i / 3) * 10.25).ok());
      ASSERT_TRUE(st.bind(13, i % 11 == 0 ? 1 : 0).ok());
      ASSERT_TRUE((i % 40 ? st.bind(14, nullptr) : st.bind(14, 1.7e9)).ok());
      // Item 1 gets two colours, item 3 text that is not JSON, and item 6 null.
      ASSERT_TRUE((i % 3   ? st.bind(15, "[\"#A1B2C3\", \"#00ff00\"]")
                   : i % 2 ? st.bind(15, "not json")
                           : st.bind(15, nullptr))
                      .ok());
      ASSERT_TRUE(st.bind(16, i % 5).ok());
      ASSERT_TRUE(st.run().ok());
      // Multiples of ten stay without a home. The others spread over the three collections: item 3
      // goes to c1, item 4 to c2.
      if (i % 10)
        exec("INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('" + id + "', 'c" +
             std::to_string(1 + i % 3) + "', 1)");
      // Two links for every fourth item, to different tags. Item 4 gets t2 and t3, both accepted;
      // item 8 gets t3 accepted and t1 rejected, because 8 % 8 is 0.
      if (i % 4 == 0)
        exec("INSERT INTO itemTag (itemId, tagId, source, status, addedAt) VALUES ('" + id +
             "', 't" + std::to_string(1 + i % 3) + "', 'ai', 'accepted', " + std::to_string(i) +
             "), ('" + id + "', 't" + std::to_string(1 + (i + 1) % 3) + "', 'user', '" +
             (i % 8 ? "accepted" : "rejected") + "', " + std::to_string(i + 1) + ")");
      // Odd multiples of seven go on the board "all", even ones on "collection:c1": item 7 on the
      // first, item 14 on the second.
      if (i % 7 == 0)
        exec("INSERT INTO canvasPosition (itemId, collectionKey, x, y, scale, z) VALUES ('" + id +
             "', '" + (i % 2 ? "all" : "collection:c1") + "', " + std::to_string(i) + ", 2.5, 1, " +
             std::to_string(i) + ")");
      // 2048 bytes are 512 floats, a whole embedding. Multiples of 25 get only 100 bytes, too few
      // for one.
      if (i % 5 == 0) embedding(id, i % 25 ? 2048 : 100);
    }
    exec("COMMIT");
    // Does nothing when the folder is there already, so fill() can run again in the same
    // directory.
    fs::create_directories(dir_ / "favicons");
    for (const char* name : {"example.com.png", "site.org.png", "other.net.ico"})
      std::ofstream(dir_ / "favicons" / name) << "x";
  }

  void embedding(const std::string& id, size_t bytes) {
    // The last argument follows the length of the id, 6 for "item-5" and 9 for "item-1295", so the
    // stored rows are not all alike.
    test_support::insert_embedding(db_, id, bytes, 0.25f, static_cast<float>(id.size()));
  }

  // Declared before the connection and therefore destroyed after it: the database is closed before
  // its folder's owner goes.
  TempDir dir_;
  Connection db_;
};

TEST_F(ParallelLoadTest, ReadsTheSameSnapshotAsOneConnection) {
  fill();
  auto one = Library::load(db_, dir_.path());
  ASSERT_TRUE(one.ok()) << one.error().full();
  auto several = Library::load_parallel(db_, dir_.path(), reader());
  ASSERT_TRUE(several.ok()) << several.error().full();

  // The one-connection snapshot is checked first. If a table had come out empty there, the
  // comparison below would pass without having compared anything from it.
  const Contents expected = contents(*one);
  ASSERT_EQ(expected.items.size(), 1300u);
  EXPECT_EQ(expected.collections.size(), 3u);
  EXPECT_EQ(expected.tags.size(), 3u);
  EXPECT_FALSE(expected.homes.empty());
  EXPECT_FALSE(expected.links.empty());
  EXPECT_EQ(expected.canvas.size(), 2u);
  EXPECT_FALSE(expected.embeddings.empty());
  EXPECT_EQ(expected.favicons.size(), 2u);
  const Contents got = contents(*several);
  // Compared on their own before the whole, since these lists print their differences while the
  // whole comparison can only report false.
  EXPECT_EQ(got.items, expected.items);
  EXPECT_EQ(got.found, expected.found);
  EXPECT_TRUE(got == expected);

  // An empty library too.
  exec(
      "DELETE FROM embedding; DELETE FROM canvasPosition; DELETE FROM itemTag; "
      "DELETE FROM itemCollection; DELETE FROM item; DELETE FROM tag; DELETE FROM collection");
  // With no rows left, splitting the items between connections has nothing to split and must still
  // give a valid library.
  auto empty = Library::load_parallel(db_, dir_.path(), reader());
  ASSERT_TRUE(empty.ok()) << empty.error().full();
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_TRUE(empty->collections().empty());
}

// A value of the wrong type in any table fails the load with the message of reading it on one
// connection; with several at fault, the one that reading on one connection meets first.
TEST_F(ParallelLoadTest, AFailureOnAnyConnectionFailsTheLoad) {
  fill();
  const struct Case {
    // One or more SQL statements, run on a freshly filled library.
    const char* spoil;
    const char* expected;  // part of the message
  } cases[] = {
      // The items are read in two halves: the newest and the oldest.
      {"UPDATE item SET fileSize = 'big' WHERE id = 'item-1290'", "item.fileSize"},
      {"UPDATE item SET fileSize = 'big' WHERE id = 'item-7'", "item.fileSize"},
      {"UPDATE item SET width = 'wide' WHERE id = 'item-7';"
       "UPDATE item SET fileSize = 'big' WHERE id = 'item-1290'",
       "item.fileSize"},
      {"UPDATE item SET addedAt = 'yesterday' WHERE id = 'item-7'", "item.addedAt"},
      {"UPDATE collection SET sortIndex = 'first' WHERE id = 'c2'", "collection.sortIndex"},
      {"UPDATE itemCollection SET collectionId = x'00' WHERE itemId = 'item-3'",
       "itemCollection.collectionId"},
      {"UPDATE tag SET name = x'00' WHERE id = 't2'", "tag.name"},
      {"UPDATE itemTag SET source = x'00' WHERE itemId = 'item-4'", "itemTag.source"},
      {"UPDATE canvasPosition SET x = 'left' WHERE itemId = 'item-7'", "canvasPosition.x"},
      {"UPDATE embedding SET vector = 'none' WHERE itemId = 'item-5'", "embedding.vector"},
      // Two at fault, on different connections: the earlier table in the one-connection order.
      {"UPDATE canvasPosition SET x = 'left' WHERE itemId = 'item-7';"
       "UPDATE itemTag SET source = x'00' WHERE itemId = 'item-4'",
       "itemTag.source"},
      {"UPDATE embedding SET vector = 'none' WHERE itemId = 'item-5';"
       "UPDATE itemCollection SET collectionId = x'00' WHERE itemId = 'item-3'",
       "itemCollection.collectionId"},
  };
  // Each spoilt row is one that fill() wrote: item-3 has a home, item-4 tag links, item-5 a full
  // embedding and item-7 a place on a board. An UPDATE that matched no row would succeed too, and
  // leave nothing to fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoil);
    exec(c.spoil);
    auto one = Library::load(db_, dir_.path());
    auto several = Library::load_parallel(db_, dir_.path(), reader());
    ASSERT_FALSE(one.ok());
    ASSERT_FALSE(several.ok());
    EXPECT_NE(several.error().message().find(c.expected), std::string::npos)
        << several.error().message();
    // Equal in full, not only in the column named: a caller cannot tell from the error which way
    // the library was read.
    EXPECT_EQ(several.error().full(), one.error().full());
    // A new library for the next case.
    db_ = Connection();
    fs::remove(dir_ / "library.sqlite");
    SetUp();
    fill();
  }
}

TEST_F(ParallelLoadTest, AReaderThatCannotBeOpenedFailsTheLoad) {
  fill();
  // The return type is spelled out because the body returns only an Error, from which a
  // Result<Connection> could not be deduced.
  auto loaded = Library::load_parallel(db_, dir_.path(), []() -> util::Result<Connection> {
    return util::Error("no second connection");
  });
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message(), "no second connection");
}

}  // namespace
