/*
 * Checks bringing another Orlith library into our own, which takes two steps: orlith::copy_files
 * copies the stored files and favicons, then merge_orlith takes over the database rows. The list
 * of renamed files from the first step is handed to the second, so that items point at the names
 * their files were given. The other library is built with plain SQL, so it can hold dangling rows,
 * odd paths and damaged data. Failing merges are checked for leaving the rows, the files and the
 * attached databases as they were.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/orlith.h"
#include "library/schema.h"
#include "library/store.h"
#include "library/support/store_access.h"
#include "library/util/folders.h"
#include "library/util/sqlite.h"
#include "support/files.h"
#include "support/numbered_name.h"

namespace {

namespace fs = std::filesystem;
using test_support::make_temp_dir;
using test_support::numbered_name;
using test_support::read_file;
using test_support::write_file;
using util::sql::Connection;

// Every file under a folder with its bytes: shows that nothing changed on disk.
std::map<std::string, std::string> folder_state(const fs::path& root) {
  // The sorted map lets two states be compared with ==. A root that does not exist gives an empty
  // map.
  std::map<std::string, std::string> state;
  if (!fs::exists(root)) return state;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // A link to a file counts as a regular file here, so the bytes of its target are recorded.
    state[rel] = e.is_regular_file() ? read_file(e.path()) : "<folder>";
  }
  return state;
}

// On failure the ASSERT leaves only this helper; the calling test goes on with a recorded failure.
void exec(Connection& db, const std::string& sql) {
  auto st = db.execute_batch(sql);
  ASSERT_TRUE(st.ok()) << st.error().full() << "\n" << sql;
}

// Gives the first column of the first row as text, so a count is compared with "4" and not with 4.
// A query without rows is recorded as a failure.
std::string query(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << stmt.error().full();
  if (!stmt.ok()) return {};
  auto row = stmt->step();
  EXPECT_TRUE(row.ok() && *row) << sql;
  return stmt->column_text(0);
}

// A library in Orlith's format, built with plain SQL; its Inbox is "t-inbox".
Connection make_orlith(const fs::path& root) {
  // SQLite creates a missing database file but not the folders above it, so they come first.
  fs::create_directories(root / "items");
  auto db = Connection::open((root / "library.sqlite").string(),
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.ok());
  // Foreign keys stay off so tests can leave the dangling rows a real library may hold.
  auto st = schema::create(*db);
  EXPECT_TRUE(st.ok()) << st.error().full();
  exec(*db,
       "INSERT INTO collection (id, name, sortIndex, isInbox, createdAt, modifiedAt) "
       "VALUES ('t-inbox', 'Inbox', -1, 1, 1, 1)");
  return std::move(*db);
}

// An empty home leaves the item in no collection, and an empty path is stored as NULL. The values
// are pasted into the SQL, so they must not contain quotes. The title "their ..." tells a copied
// row from one of ours.
void add_item(Connection& db, const std::string& id, const std::string& home,
              const std::string& file_path = "") {
  exec(db,
       "INSERT INTO item (id, kind, title, filePath, createdAt, addedAt, modifiedAt) VALUES ('" +
           id + "', 'image', 'their " + id + "', " +
           (file_path.empty() ? "NULL" : "'" + file_path + "'") + ", 1, 1, 1)");
  if (!home.empty()) {
    exec(db, "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('" + id + "', '" +
                 home + "', 1)");
  }
}

// Our library is created in "own" for each test, while theirs_ is only a path until a test fills
// it.
class OrlithTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    util::folders::set_root_for_testing(dir_ / "home");
    auto made = store::Store::create(dir_ / "own");
    ASSERT_TRUE(made.ok()) << made.error().full();
    store_.emplace(std::move(*made));
    inbox_ = store_->library()->inbox()->id;
    // A folder name that needs percent-encoding in a file URI.
    theirs_ = dir_ / "their Library #1 ?%41";
  }
  // The store is destroyed before its folder is removed, and the root is cleared so that it does
  // not reach the next test.
  void TearDown() override {
    store_.reset();
    util::folders::clear_root_for_testing();
    fs::remove_all(dir_);
  }

  // Writes through this connection bypass the store, so lib() shows them only after a reload or a
  // merge.
  Connection& own() { return store::StoreTestAccess::connection(*store_); }
  // Asks the store afresh on each call, so a check made after a merge sees the merged library.
  const records::Library& lib() { return *store_->library(); }
  std::string count(const std::string& table) {
    return query(own(), "SELECT count(*) FROM " + table);
  }

  fs::path dir_;
  fs::path theirs_;
  std::optional<store::Store> store_;
  std::string inbox_;
};

TEST_F(OrlithTest, MergeBringsInRowsAndMapsTheirInboxToOurs) {
  // Our "cat" and their "Cat" must become one tag, because names are matched without regard to
  // case.
  ASSERT_TRUE(store_->ensure_tag("cat").ok());
  std::string our_cat = lib().tags().at(0).id;
  {
    // The block closes this connection before the merge opens the file.
    Connection db = make_orlith(theirs_);
    // The three parents are their Inbox, an ordinary collection and one that does not exist. Only
    // t-y keeps its parent; t-x and t-z move to the top level, since their Inbox is not brought in
    // and t-gone has no row.
    exec(db,
         "INSERT INTO collection (id, parentId, name, createdAt, modifiedAt) VALUES "
         "('t-x', 't-inbox', 'X', 1, 1), ('t-y', 't-x', 'Y', 1, 1), ('t-z', 't-gone', 'Z', 1, 1);"
         "INSERT INTO tag (id, name) VALUES ('t-cat', 'Cat'), ('t-new', 'fresh');");
    for (const char* id : {"i1", "i2", "i3"}) add_item(db, id, "t-inbox");
    add_item(db, "i4", "t-y");
    // The "ghost" row names an item that does not exist, so two of the three tag links arrive. The
    // board rows use their Inbox as key, which must be replaced by ours just like the items' home.
    exec(db,
         "INSERT INTO itemTag (itemId, tagId, source, status, addedAt) VALUES "
         "('i1', 't-cat', 'user', 'accepted', 1), ('i2', 't-new', 'ai', 'rejected', 1),"
         "('ghost', 't-cat', 'user', 'accepted', 1);"
         "INSERT INTO embedding (itemId, kind, dim, vector) VALUES ('i1', 'other', 1, x'0000803f');"
         "INSERT INTO canvasPosition (itemId, collectionKey, x, y) VALUES ('i1', 't-inbox', 5, 6);"
         "INSERT INTO boardObject (id, collectionKey, kind, x, y, width, height, zIndex, minX, "
         "minY, maxX, maxY, createdAt, updatedAt) VALUES ('b1', 't-inbox', 'rect', 0, 0, 1, 1, "
         "'a', 0, 0, 1, 1, 1, 1);");
  }

  auto report = store_->merge_orlith(theirs_);
  ASSERT_TRUE(report.ok()) << report.error().full();
  // The items are i1 to i4, the collections t-x, t-y and t-z without the Inbox, and the only new
  // tag is "fresh".
  EXPECT_EQ(report->items, 4u);
  EXPECT_EQ(report->collections, 3u);
  EXPECT_EQ(report->tags, 1u);

  EXPECT_EQ(lib().collection("t-inbox"), nullptr);
  for (const char* id : {"i1", "i2", "i3"}) EXPECT_EQ(lib().home_id(id), inbox_) << id;
  EXPECT_EQ(lib().home_id("i4"), "t-y");
  EXPECT_EQ(lib().collection("t-x")->parentId, std::nullopt);
  EXPECT_EQ(lib().collection("t-y")->parentId, "t-x");
  EXPECT_EQ(lib().collection("t-z")->parentId, std::nullopt);
  ASSERT_EQ(lib().tags_for("i1").size(), 1u);
  EXPECT_EQ(lib().tags_for("i1")[0].id, our_cat);
  // The status is copied as it is: a tag the user turned down must not come back as accepted.
  EXPECT_EQ(query(own(), "SELECT status FROM itemTag WHERE itemId = 'i2'"), "rejected");
  EXPECT_EQ(count("itemTag"), "2");
  EXPECT_EQ(count("embedding"), "1");
  ASSERT_NE(lib().board(inbox_), nullptr);
  EXPECT_TRUE(lib().board(inbox_)->contains("i1"));
  EXPECT_EQ(query(own(), "SELECT collectionKey FROM boardObject"), inbox_);
  // The merge also rewrites the mirror, so no separate write_mirror() is needed.
  EXPECT_NE(read_file(dir_ / "own" / "library.orlith.json").find("\"id\": \"t-y\""),
            std::string::npos);
  // Their database is attached as "orlith" during the merge and must be detached afterwards.
  EXPECT_EQ(query(own(), "SELECT count(*) FROM pragma_database_list WHERE name = 'orlith'"), "0");

  // A second merge of the same library adds nothing.
  auto again = store_->merge_orlith(theirs_);
  ASSERT_TRUE(again.ok()) << again.error().full();
  // One sum is enough because the counts are unsigned and cannot cancel out.
  EXPECT_EQ(again->items + again->collections + again->tags, 0u);
  EXPECT_EQ(count("item"), "4");
  EXPECT_EQ(count("itemCollection"), "4");
}

TEST_F(OrlithTest, MergeKeepsOurRowForAnItemWeHaveAndWorksWithoutBoardObjects) {
  auto mine = store_->create_collection("Mine", std::nullopt);
  ASSERT_TRUE(mine.ok());
  // Inserted without a reload, so the store's library does not hold "same" yet, but the merge must
  // still treat it as ours.
  exec(own(),
       "INSERT INTO item (id, kind, title, createdAt, addedAt, modifiedAt) VALUES "
       "('same', 'text', 'ours', 1, 1, 1);"
       "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('same', '" +
           *mine + "', 1)");
  {
    Connection db = make_orlith(theirs_);
    // A library without the boardObject table is still accepted, unlike one whose item table is
    // missing.
    exec(db,
         "DROP TABLE boardObject; INSERT INTO collection (id, name, createdAt, modifiedAt) "
         "VALUES ('t-x', 'X', 1, 1)");
    add_item(db, "same", "t-x");
    add_item(db, "new", "t-x");
  }
  auto report = store_->merge_orlith(theirs_);
  ASSERT_TRUE(report.ok()) << report.error().full();
  EXPECT_EQ(report->items, 1u);
  EXPECT_EQ(lib().item("same")->title, "ours");
  // Their row placing "same" in t-x is dropped together with their item; otherwise the merge would
  // move something we had already filed.
  EXPECT_EQ(lib().home_id("same"), *mine);
  EXPECT_EQ(lib().home_id("new"), "t-x");
}

TEST_F(OrlithTest, BadSourcesFailClearlyAndChangeNothing) {
  struct Case {
    const char* name;
    // Receives an existing empty folder. Most cases fill it and return it; the first returns a
    // relative path instead.
    std::function<fs::path(const fs::path&)> prepare;  // returns the root to merge
    std::string expected;                              // start of the error's full text
  };
  const std::vector<Case> cases = {
      {"relative root", [](const fs::path&) { return fs::path("relative/lib"); },
       "bad path relative/lib/library.sqlite"},
      {"no database",
       [](const fs::path& root) {
         // With no database there, the merge must not create one: a stray library.sqlite would
         // show in the folder comparison below.
         fs::create_directories(root / "items");
         return root;
       },
       "attach "},
      {"database is a folder",
       [](const fs::path& root) {
         fs::create_directories(root / "library.sqlite");
         return root;
       },
       "attach "},
      {"not a database",
       [](const fs::path& root) {
         // The size is that of a plausible database, but the bytes lack SQLite's header.
         write_file(root / "library.sqlite", std::string(8192, 'x'));
         return root;
       },
       "attach "},
      {"damaged database",
       [](const fs::path& root) {
         {
           // Closing the connection at the end of this block finishes its work on the file before
           // the raw bytes are read.
           Connection db = make_orlith(root);
           exec(db,
                "INSERT INTO collection (id, name, createdAt, modifiedAt) VALUES ('t-x', 'X', "
                "1, 1)");
           // One transaction spares a commit for each of the 600 inserts.
           exec(db, "BEGIN");
           for (int i = 0; i < 300; ++i)
             add_item(db, numbered_name("i", i, std::string(200, 'x')), "t-x");
           exec(db, "COMMIT");
         }
         // The item pages at the end of the file are overwritten; the schema is intact.
         std::string bytes = read_file(root / "library.sqlite");
         // Sparing the first half lets the attach and the table checks pass, so the damage is met
         // only while rows are being read, and the error differs from the "attach " cases.
         for (size_t i = bytes.size() / 2; i < bytes.size(); ++i)
           bytes[i] = static_cast<char>(0xA5 ^ i);
         write_file(root / "library.sqlite", bytes);
         return root;
       },
       "database disk image is malformed"},
      {"another application's database",
       [](const fs::path& root) {
         // A valid SQLite file that opens without trouble, so only the check for the expected
         // tables can refuse it.
         auto db = Connection::open((root / "library.sqlite").string(),
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         exec(*db, "CREATE TABLE notes (id TEXT)");
         return root;
       },
       "not an Orlith library: "},
      {"item is a view",
       [](const fs::path& root) {
         // The view offers believable columns and a row, so looking at column names alone would
         // accept it; the kind of object has to be checked.
         Connection db = make_orlith(root);
         exec(db,
              "DROP TABLE item; CREATE VIEW item AS SELECT 'v' AS id, 'image' AS kind, "
              "1 AS createdAt, 1 AS addedAt, 1 AS modifiedAt");
         return root;
       },
       "not an Orlith library: "},
      {"itemTag is a view, named in another case",
       [](const fs::path& root) {
         // SQLite ignores letter case in table names, so this view would answer queries for
         // itemTag. A check that compared names exactly would overlook it.
         Connection db = make_orlith(root);
         exec(db, "DROP TABLE itemTag; CREATE VIEW ITEMTAG AS SELECT 'i' AS itemId, 't' AS tagId");
         return root;
       },
       "not an Orlith library: "},
      {"tag is a virtual table",
       [](const fs::path& root) {
         // SQLite's schema lists a virtual table with the type "table", so that type alone does
         // not tell it from an ordinary one.
         Connection db = make_orlith(root);
         exec(db, "DROP TABLE tag; CREATE VIRTUAL TABLE tag USING fts5(id, name)");
         return root;
       },
       "not an Orlith library: "},
  };
  const std::string mirror = read_file(dir_ / "own" / "library.orlith.json");
  int n = 0;
  for (const auto& c : cases) {
    // Adds the case's name to failure messages, which would otherwise share the same lines.
    SCOPED_TRACE(c.name);
    fs::path root = dir_ / ("bad" + std::to_string(n++));
    fs::create_directories(root);
    fs::path merged = c.prepare(root);
    // Both states are taken after prepare and just before the merge, so a difference can only come
    // from the merge.
    auto their_files = folder_state(root);
    auto our_files = folder_state(dir_ / "own");

    auto report = store_->merge_orlith(merged);
    ASSERT_FALSE(report.ok());
    // rfind with position 0 looks at the start only, so 0 means the error begins with the expected
    // text.
    EXPECT_EQ(report.error().full().rfind(c.expected, 0), 0u) << report.error().full();
    EXPECT_EQ(folder_state(root), their_files);
    EXPECT_EQ(folder_state(dir_ / "own"), our_files);
    EXPECT_EQ(read_file(dir_ / "own" / "library.orlith.json"), mirror);
    // The one collection is our Inbox.
    EXPECT_EQ(count("collection"), "1");
    // A database left attached after a failure would make the next case fail too, because SQLite
    // refuses to attach a second one under the same name.
    EXPECT_EQ(query(own(), "SELECT count(*) FROM pragma_database_list WHERE name = 'orlith'"), "0");
  }
}

TEST_F(OrlithTest, AFailingCopyOrMissingInboxMergesNothing) {
  {
    Connection db = make_orlith(theirs_);
    exec(db, "INSERT INTO collection (id, name, createdAt, modifiedAt) VALUES ('t-x', 'X', 1, 1)");
    add_item(db, "i1", "t-x");
    add_item(db, "i2", "t-x");
  }
  // Kept to show that a failed merge leaves the store with the library it had.
  records::LibraryPtr before = store_->library();
  // The item copy fails after the collections were copied in the same transaction.
  exec(own(),
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.item WHEN new.id = 'i2' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto report = store_->merge_orlith(theirs_);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().message(), "refused");
  // RAISE(ABORT) undoes only the statement that failed. That t-x is gone as well shows the merge
  // rolled back its whole transaction.
  EXPECT_EQ(count("collection"), "1");
  EXPECT_EQ(count("item"), "0");
  EXPECT_EQ(store_->library(), before);
  // Removed so that the second failure can come only from the missing Inbox.
  exec(own(), "DROP TRIGGER temp.refuse");

  // The Inbox is only marked as deleted, and the reload makes the store see that. Without an Inbox
  // of ours, theirs has nothing to be mapped to.
  exec(own(), "UPDATE collection SET deletedAt = 5 WHERE isInbox = 1");
  ASSERT_TRUE(store_->reload().ok());
  report = store_->merge_orlith(theirs_);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().message(), "no inbox");
  EXPECT_EQ(count("item"), "0");
  EXPECT_EQ(query(own(), "SELECT count(*) FROM pragma_database_list WHERE name = 'orlith'"), "0");
}

TEST_F(OrlithTest, CopyFilesCopiesOnlySafeRegularFilesThatWeLack) {
  // Lies outside both libraries; its text must not turn up in ours.
  fs::path outside = dir_ / "secret.txt";
  write_file(outside, "secret");
  write_file(theirs_ / "items/2024-01/ok.jpg", "ok");
  write_file(theirs_ / "items/2024-01/a..b.jpg", "dots");
  write_file(theirs_ / "items/2024-01/same.jpg", "same");
  write_file(dir_ / "own/items/2024-01/same.jpg", "same");
  fs::create_directories(theirs_ / "items/2024-01/folder");
  // Both links lead to files that exist, link.jpg directly and escape/secret.txt through a linked
  // folder. They are therefore refused for being links, not for being absent.
  fs::create_symlink(outside, theirs_ / "items/2024-01/link.jpg");
  fs::create_symlink(dir_, theirs_ / "items/escape");
  struct Case {
    const char* stored;
    bool counted_missing;
  };
  // Paths are relative to items. A refused path is counted as missing just like an absent file,
  // and "a..b.jpg" is refused although it is an ordinary file that exists.
  const Case cases[] = {
      {"2024-01/ok.jpg", false},          {"2024-01/same.jpg", false}, {"2024-01/absent.jpg", true},
      {"2024-01/folder", true},           {"2024-01/a..b.jpg", true},  {"../secret.txt", true},
      {"2024-01/../../secret.txt", true}, {"/etc/hostname", true},     {"2024-01/link.jpg", true},
      {"escape/secret.txt", true},
  };
  {
    Connection db = make_orlith(theirs_);
    int n = 0;
    for (const auto& c : cases) add_item(db, numbered_name("i", n++), "t-inbox", c.stored);
    // Two items now name ok.jpg, yet it must be copied and counted once.
    add_item(db, "dup", "t-inbox", "2024-01/ok.jpg");  // listed once
  }
  write_file(theirs_ / "favicons/example.com.png", "icon");
  // The same icon name with different bytes: ours stays and theirs is dropped, without the
  // renaming that item files get.
  write_file(theirs_ / "favicons/ours.png", "theirs");
  write_file(dir_ / "own/favicons/ours.png", "ours");
  fs::create_symlink(outside, theirs_ / "favicons/leak.png");

  auto report = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_TRUE(report.ok()) << report.error().full();
  // Only ok.jpg counts. same.jpg has equal bytes on both sides, so it is neither copied, renamed
  // nor missing.
  EXPECT_EQ(report->copied, 1u);
  // Taken from the table, so it follows when cases are added; here it comes to 8.
  uint64_t missing = 0;
  for (const auto& c : cases) missing += c.counted_missing ? 1 : 0;
  EXPECT_EQ(report->missing, missing);
  EXPECT_EQ(report->favicons, 1u);
  EXPECT_TRUE(report->renamed.empty());
  // Comparing the whole tree also catches stray leftovers, such as an empty folder made for a
  // refused path.
  EXPECT_EQ(folder_state(dir_ / "own/items"),
            (std::map<std::string, std::string>{
                {"2024-01", "<folder>"}, {"2024-01/ok.jpg", "ok"}, {"2024-01/same.jpg", "same"}}));
  EXPECT_EQ(read_file(dir_ / "own/favicons/example.com.png"), "icon");
  EXPECT_EQ(read_file(dir_ / "own/favicons/ours.png"), "ours");
  EXPECT_FALSE(fs::exists(dir_ / "own/favicons/leak.png"));

  // Repeating copies nothing more.
  auto again = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->copied + again->favicons, 0u);
}

TEST_F(OrlithTest, ADifferentFileOfTheSameNameGoesInUnderAFreeName) {
  // With "photo.jpg" and "photo 2.jpg" both taken by other pictures, the first free name is "photo
  // 3.jpg".
  write_file(dir_ / "own/items/2024-01/photo.jpg", "our photo");
  write_file(dir_ / "own/items/2024-01/photo 2.jpg", "another of ours");
  write_file(theirs_ / "items/2024-01/photo.jpg", "their photo");
  {
    Connection db = make_orlith(theirs_);
    add_item(db, "theirs", "t-inbox", "2024-01/photo.jpg");
  }
  auto report = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_TRUE(report.ok()) << report.error().full();
  EXPECT_EQ(report->copied, 1u);
  using Renamed = std::vector<std::pair<std::string, std::string>>;
  // Each pair holds the path stored in their database and then the path used in ours, both
  // relative to items.
  EXPECT_EQ(report->renamed, (Renamed{{"2024-01/photo.jpg", "2024-01/photo 3.jpg"}}));
  EXPECT_EQ(read_file(dir_ / "own/items/2024-01/photo.jpg"), "our photo");
  EXPECT_EQ(read_file(dir_ / "own/items/2024-01/photo 2.jpg"), "another of ours");
  EXPECT_EQ(read_file(dir_ / "own/items/2024-01/photo 3.jpg"), "their photo");

  // A repeated run finds its earlier copy instead of making another.
  auto again = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->copied, 0u);
  // The pair is reported again although nothing was copied, so a merge after a repeated run still
  // learns the new name.
  EXPECT_EQ(again->renamed, report->renamed);
  EXPECT_FALSE(fs::exists(dir_ / "own/items/2024-01/photo 4.jpg"));

  // Without this list the item would keep "2024-01/photo.jpg" and show our picture instead of
  // theirs.
  auto merged = store_->merge_orlith(theirs_, report->renamed);
  ASSERT_TRUE(merged.ok()) << merged.error().full();
  EXPECT_EQ(lib().item("theirs")->filePath, "2024-01/photo 3.jpg");
}

TEST_F(OrlithTest, CopyFilesRejectsWhatIsNotALibrary) {
  // The items folder and a file are there, but no database to say which files belong to items.
  fs::create_directories(theirs_ / "items");
  write_file(theirs_ / "items/a.jpg", "a");
  auto ours = folder_state(dir_ / "own");
  auto missing = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "open " + (theirs_ / "library.sqlite").string());

  // Now the file exists but is no database, and the error is the same as for an absent one.
  write_file(theirs_ / "library.sqlite", std::string(4096, 'x'));
  auto garbage = orlith::copy_files(theirs_, dir_ / "own");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().message(), "open " + (theirs_ / "library.sqlite").string());
  EXPECT_EQ(folder_state(dir_ / "own"), ours);
}

TEST_F(OrlithTest, IsLibraryAndDefaultRoot) {
  fs::path home = dir_ / "home";
  fs::path lib = home / "Pictures" / "Orlith Library";
  EXPECT_FALSE(orlith::is_library(lib));
  EXPECT_EQ(orlith::default_root(), std::nullopt);
  // A folder with the database's name must not pass, so a test for mere existence would be too
  // weak.
  fs::create_directories(lib / "library.sqlite");
  EXPECT_FALSE(orlith::is_library(lib));
  fs::remove(lib / "library.sqlite");
  write_file(dir_ / "real.sqlite", "");
  // A link to an empty file is enough: is_library does not look at the content, so a true result
  // does not promise that a merge will work.
  fs::create_symlink(dir_ / "real.sqlite", lib / "library.sqlite");
  EXPECT_TRUE(orlith::is_library(lib));
  EXPECT_EQ(orlith::default_root(), lib);

  // Without any home folder there is no default library.
  util::folders::clear_root_for_testing();
  // With the test root cleared, the home folder comes from the environment, so HOME must go too or
  // the real home would be searched.
  const char* saved = std::getenv("HOME");
  // Copied before unsetenv, because the pointer from getenv need not stay valid once the
  // environment changes.
  std::string saved_home = saved ? saved : "";
  unsetenv("HOME");
  EXPECT_EQ(orlith::default_root(), std::nullopt);
  // The environment belongs to the whole process, so later tests need HOME back; if it was unset
  // before, it stays unset.
  if (saved) setenv("HOME", saved_home.c_str(), 1);
  util::folders::set_root_for_testing(home);
}

}  // namespace
