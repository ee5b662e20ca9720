#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "library/store.h"
#include "library/support/store_access.h"
#include "library/util/clock.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::make_temp_dir;
using test_support::read_file;
using test_support::write_file;
using store::Store;

class StoreOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("velloran-store-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A new library under dir_/lib of one picture, `id`, titled `title` when given and tagged
  // `tag`; the path of its database.
  fs::path create_tagged(const std::string& id, const std::optional<std::string>& title,
                         const std::string& tag) {
    auto s = Store::create(dir_ / "lib");
    EXPECT_TRUE(s.ok());
    if (!s.ok()) return {};
    records::NewItem item = records::NewItem::new_(records::ItemKind::Image);
    item.id = id;
    item.title = title;
    EXPECT_TRUE(s->insert_item(item, std::nullopt).ok());
    EXPECT_TRUE(s->add_tag(id, tag).ok());
    return dir_ / "lib" / "library.sqlite";
  }

  // Every entry under `root` with its size, and the bytes of regular files.
  static std::vector<std::pair<std::string, std::string>> tree(const fs::path& root) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      std::string bytes;
      if (e.is_regular_file()) bytes = read_file(e.path());
      out.emplace_back(fs::relative(e.path(), root).string(), bytes);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string pragma(Store& s, const std::string& name) {
    auto st = store::StoreTestAccess::connection(s).prepare("PRAGMA " + name);
    EXPECT_TRUE(st.ok());
    EXPECT_TRUE(*st->step());
    return st->column_text(0);
  }

  // Both ways of opening refuse the folder's database as not a library for `why`, and leave
  // every file of the folder as it was, byte for byte.
  static void expect_refused_unchanged(const fs::path& root, const std::string& why) {
    const auto before = tree(root);
    auto failure = [](auto result) {
      EXPECT_FALSE(result.ok());
      return result.ok() ? util::Error("opened") : std::move(result).error();
    };
    for (bool either : {false, true}) {
      util::Error opened =
          either ? failure(Store::open_or_create(root)) : failure(Store::open(root));
      EXPECT_EQ(opened.message(), (root / "library.sqlite").string() + " is not a library");
      ASSERT_FALSE(opened.causes().empty());
      EXPECT_EQ(opened.causes().front(), why);
      EXPECT_EQ(tree(root), before);
    }
  }

  fs::path dir_;
};

TEST_F(StoreOpenTest, OpeningAFolderWithoutALibraryCreatesNothing) {
  fs::path root = dir_ / "lib";
  auto opened = Store::open(root);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message(), "no library at " + root.string());
  EXPECT_FALSE(fs::exists(root));

  auto made = Store::open_or_create(root);
  ASSERT_TRUE(made.ok()) << made.error().full();
  EXPECT_TRUE(made->second);
  made = Store::open_or_create(root);  // the first one is dropped here
  ASSERT_TRUE(made.ok()) << made.error().full();
  EXPECT_FALSE(made->second);
}

TEST_F(StoreOpenTest, CreateMakesTheWholeFolder) {
  fs::path root = dir_ / "a" / "b" / "lib";
  auto created = Store::create(root);
  ASSERT_TRUE(created.ok()) << created.error().full();
  for (const char* name : {"items", "favicons", "library.sqlite", "library.orlith.json"})
    EXPECT_TRUE(fs::exists(root / name)) << name;
  const auto& lib = *created->library();
  ASSERT_EQ(lib.collections().size(), 1u);
  EXPECT_TRUE(lib.collections()[0].isInbox);
  EXPECT_EQ(lib.collections()[0].sortIndex, -1);
  EXPECT_EQ(lib.inbox(), &lib.collections()[0]);

  auto again = Store::create(root);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "a library already exists at " + root.string());
}

TEST_F(StoreOpenTest, ConnectionIsConfiguredAndHardened) {
  auto s = Store::create(dir_ / "lib");
  ASSERT_TRUE(s.ok()) << s.error().full();
  EXPECT_EQ(pragma(*s, "foreign_keys"), "1");
  EXPECT_EQ(pragma(*s, "journal_mode"), "wal");
  EXPECT_EQ(pragma(*s, "synchronous"), "1");  // NORMAL
  EXPECT_EQ(pragma(*s, "busy_timeout"), "5000");
  const char* insert =
      "INSERT INTO item (id, kind, title, createdAt, addedAt, modifiedAt) "
      "VALUES ('x', 'link', 'hello world', 1, 1, 1)";
  if (pragma(*s, "trusted_schema") != "0") {
    // The schema stays trusted only where distrusting it breaks the item triggers.
    ASSERT_TRUE(store::StoreTestAccess::connection(*s).execute_batch("PRAGMA trusted_schema = OFF").ok());
    EXPECT_FALSE(store::StoreTestAccess::connection(*s).execute_batch(insert).ok());
    ASSERT_TRUE(store::StoreTestAccess::connection(*s).execute_batch("PRAGMA trusted_schema = ON").ok());
  }
  int defensive = -1;
  sqlite3_db_config(store::StoreTestAccess::connection(*s).handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
  EXPECT_EQ(defensive, 1);
  EXPECT_FALSE(store::StoreTestAccess::connection(*s).execute("SELECT load_extension('/nonexistent')").ok());
  EXPECT_FALSE(store::StoreTestAccess::connection(*s)
                   .execute_batch("PRAGMA writable_schema = ON; "
                                  "UPDATE sqlite_master SET sql = '' WHERE name = 'item'")
                   .ok());

  // The full-text triggers work on every connection the store opens.
  ASSERT_TRUE(store::StoreTestAccess::connection(*s).execute_batch(insert).ok());
  auto st = store::StoreTestAccess::connection(*s).prepare("SELECT count(*) FROM itemFTS WHERE itemFTS MATCH 'hello'");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(*st->step());
  EXPECT_EQ(st->column_int(0), 1);
}

TEST_F(StoreOpenTest, OpeningInsertsAMissingOrDeletedInbox) {
  fs::path root = dir_ / "lib";
  std::string first_inbox;
  {
    auto s = Store::create(root);
    ASSERT_TRUE(s.ok());
    first_inbox = s->library()->inbox()->id;
    ASSERT_TRUE(store::StoreTestAccess::connection(*s)
                    .execute_batch("INSERT INTO collection (id, name, sortIndex, createdAt, "
                                   "modifiedAt) VALUES ('c', 'Aaa', -5, 1, 1);"
                                   "UPDATE collection SET deletedAt = 5 WHERE isInbox = 1")
                    .ok());
  }
  auto s = Store::open(root);
  ASSERT_TRUE(s.ok()) << s.error().full();
  const auto& cols = s->library()->collections();
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_TRUE(cols[0].isInbox && cols[0].live());
  EXPECT_NE(cols[0].id, first_inbox);
  EXPECT_EQ(cols[0].sortIndex, -1);
  EXPECT_EQ(s->library()->inbox(), &cols[0]);

  // It is in the database too: a reload finds it and adds no other.
  ASSERT_TRUE(s->reload().ok());
  auto st = store::StoreTestAccess::connection(*s).prepare(
      "SELECT count(*) FROM collection WHERE isInbox = 1 AND deletedAt IS NULL");
  ASSERT_TRUE(st.ok() && *st->step());
  EXPECT_EQ(st->column_int(0), 1);
}

TEST_F(StoreOpenTest, ReadersKeepTheirSnapshot) {
  auto s = Store::create(dir_ / "lib");
  ASSERT_TRUE(s.ok());
  const records::Library* original = s->library().get();
  // Alone: changed in place.
  store::StoreTestAccess::library_mut(*s).collections_mut()[0].name = "Box";
  EXPECT_EQ(s->library().get(), original);

  records::LibraryPtr reader = s->library();
  store::StoreTestAccess::library_mut(*s).collections_mut()[0].name = "Changed";
  EXPECT_EQ(reader->collections()[0].name, "Box");
  EXPECT_EQ(s->library()->collections()[0].name, "Changed");
  EXPECT_NE(s->library().get(), reader.get());
}

// The open reads its tables on several connections (begun under the write lock), and on its
// own connection alone when another program holds that lock; either way it sees every commit
// and nothing uncommitted, and it leaves no lock behind.
TEST_F(StoreOpenTest, OpensWhileAnotherProgramIsWriting) {
  const fs::path db_path = create_tagged("committed", std::nullopt, "red");
  auto other = util::sql::Connection::open(db_path.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other.ok());
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "another program writing" : "alone");
    if (writing) {
      ASSERT_TRUE(other->execute_batch(
                           "BEGIN IMMEDIATE; UPDATE item SET title = 'uncommitted'; "
                           "DELETE FROM itemTag")
                      .ok());
    }
    auto s = Store::open(dir_ / "lib");
    ASSERT_TRUE(s.ok()) << s.error().full();
    ASSERT_EQ(s->library()->size(), 1u);
    EXPECT_FALSE(s->library()->item("committed")->title);
    ASSERT_EQ(s->library()->tags_for("committed").size(), 1u);
    EXPECT_EQ(s->library()->tags_for("committed")[0].name, "red");
    if (writing) {
      ASSERT_TRUE(other->execute_batch("ROLLBACK").ok());
    } else {
      // The store holds no lock once open.
      EXPECT_TRUE(other->execute_batch("BEGIN IMMEDIATE; ROLLBACK").ok());
    }
  }
}

// Another program commits while libraries open: every table of a snapshot shows the same
// commit, however the open spreads its reading over connections.
TEST_F(StoreOpenTest, EveryTableOfASnapshotShowsTheSameCommit) {
  const fs::path db_path = create_tagged("counted", "0", "0");
  std::atomic<bool> done{false};
  std::atomic<int> commits{0};
  std::thread writer([&] {
    auto other = util::sql::Connection::open(db_path.string(), SQLITE_OPEN_READWRITE);
    if (!other.ok() || !other->busy_timeout(5000).ok()) return;
    // The item's title and its tag's name change together, one commit at a time.
    for (int n = 1; !done; ++n) {
      const std::string value = std::to_string(n);
      if (other
              ->execute_batch("BEGIN IMMEDIATE; UPDATE item SET title = '" + value +
                              "'; UPDATE tag SET name = '" + value + "'; COMMIT")
              .ok()) {
        ++commits;
      } else {
        (void)other->execute_batch("ROLLBACK");
      }
    }
  });
  constexpr int kOpens = 25;
  for (int i = 0; i < kOpens; ++i) {
    auto s = Store::open(dir_ / "lib");
    ASSERT_TRUE(s.ok()) << s.error().full();
    const records::Item* item = s->library()->item("counted");
    ASSERT_TRUE(item && item->title);
    const auto tags = s->library()->tags_for("counted");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, std::string(*item->title)) << "open " << i;
  }
  done = true;
  writer.join();
  EXPECT_GT(commits.load(), 0) << "the other program wrote while the libraries opened";
}

TEST_F(StoreOpenTest, AFailedReloadKeepsTheSnapshot) {
  auto s = Store::create(dir_ / "lib");
  ASSERT_TRUE(s.ok());
  records::LibraryPtr before = s->library();
  ASSERT_TRUE(store::StoreTestAccess::connection(*s).execute_batch("ALTER TABLE item RENAME TO gone").ok());
  EXPECT_FALSE(s->reload().ok());
  EXPECT_EQ(s->library(), before);
}

TEST_F(StoreOpenTest, BadDatabaseFilesFailAndStayUntouched) {
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());

  // A healthy library with some rows, then damaged in the middle.
  std::string damaged;
  {
    fs::path good = dir_ / "good";
    {
      auto s = Store::create(good);
      ASSERT_TRUE(s.ok());
      for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(store::StoreTestAccess::connection(*s)
                        .execute_batch("INSERT INTO item (id, kind, title, createdAt, addedAt, "
                                       "modifiedAt) VALUES ('i" +
                                       std::to_string(i) + "', 'text', '" + std::string(200, 'x') +
                                       "', 1, 1, 1)")
                        .ok());
    }
    std::ifstream in(good / "library.sqlite", std::ios::binary);
    damaged.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(damaged.size(), 40'000u);
    std::copy(noise.begin(), noise.end(), damaged.begin() + 8192);
  }

  std::string other_db;  // a database of some other program
  {
    fs::path other = dir_ / "other.sqlite";
    auto db =
        util::sql::Connection::open(other.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->execute_batch("CREATE TABLE notes (a); INSERT INTO notes VALUES (1)").ok());
    db = util::sql::Connection();
    std::ifstream in(other, std::ios::binary);
    other_db.assign(std::istreambuf_iterator<char>(in), {});
  }

  const std::vector<std::pair<const char*, std::string>> cases = {{"random bytes", noise},
                                                                  {"empty file", ""},
                                                                  {"damaged", damaged},
                                                                  {"other program", other_db}};
  for (const auto& [label, bytes] : cases) {
    fs::path root = dir_ / "bad";
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "library.sqlite", bytes);
    const auto before = tree(root);

    auto opened = Store::open(root);
    ASSERT_FALSE(opened.ok()) << label;
    EXPECT_FALSE(opened.error().full().empty()) << label;
    auto either = Store::open_or_create(root);
    EXPECT_FALSE(either.ok()) << label;
    EXPECT_EQ(tree(root), before) << label;
  }
}

// Deciding that a file is a library comes before anything is written to it: switching a
// database to the WAL journal rewrites bytes 18 and 19 of its header, creating the schema
// adds tables.
TEST_F(StoreOpenTest, AForeignFileIsRefusedUnchanged) {
  // A database of another program, made with `sql`, as bytes.
  auto foreign_db = [&](const std::string& sql) {
    fs::path file = dir_ / "made.sqlite";
    fs::remove(file);
    {
      auto db =
          util::sql::Connection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      EXPECT_TRUE(db.ok());
      EXPECT_TRUE(db->execute_batch(sql).ok()) << sql;
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string item_columns;  // every column of a library's item table but "kind"
  for (const char* column :
       {"id",         "title",     "note",      "sourceURL", "filePath",    "fileHash",
        "fileSize",   "width",     "height",    "createdAt", "addedAt",     "modifiedAt",
        "deletedAt",  "favourite", "hiddenAt",  "ocrText",   "aiCaption",   "colors",
        "enrichedAt", "viaURL",    "remoteURL", "openCount", "lastOpenedAt"})
    item_columns += std::string(item_columns.empty() ? "" : ", ") + column;

  struct Case {
    const char* name;
    std::string bytes;
    const char* why;  // the cause the error names
  };
  const std::vector<Case> cases = {
      {"a table named item",
       foreign_db("CREATE TABLE item (id, name); INSERT INTO item "
                  "VALUES (1, 'x')"),
       "no column item.kind"},
      {"an item table without kind",
       foreign_db("CREATE TABLE item (" + item_columns + "); CREATE TABLE collection (id)"),
       "no column item.kind"},
      {"a view named item", foreign_db("CREATE TABLE t (a); CREATE VIEW item AS SELECT * FROM t"),
       "no table item"},
      {"no item table", foreign_db("CREATE TABLE notes (a); INSERT INTO notes VALUES (1)"),
       "no table item"},
      {"no tables", foreign_db("PRAGMA user_version = 3"), "no table item"},
      {"not SQLite", std::string(4096, 'v') + "SQLite format 3", "file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path root = dir_ / "foreign";
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "library.sqlite", c.bytes);
    expect_refused_unchanged(root, c.why);
  }
}

// Ends this process at once, with everything it opened still open.
[[noreturn]] void die_now() {
  kill(getpid(), SIGKILL);
  _exit(1);
}

// Leaves what a process killed in the middle of its work leaves behind: `work` runs in a
// child, which ends with die_now once its work is done, or returns when the work failed.
void killed_after(const std::function<void()>& work) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    work();
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child's work failed";
}

// A database another program left with work not yet in the file itself: the look that
// refuses it must not recover, check-point or roll back anything on the way.
TEST_F(StoreOpenTest, AForeignDatabaseWithPendingWorkIsRefusedUnchanged) {
  struct Case {
    const char* name;
    const char* sql;  // run by the killed program
    std::vector<const char*> side_files;
  };
  const std::vector<Case> cases = {
      {"commits only in the log",
       "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE notes (a);"
       "INSERT INTO notes VALUES (1), (2), (3);",
       {"library.sqlite-shm", "library.sqlite-wal"}},
      {"a transaction in the middle of its writes",
       "PRAGMA cache_size = 1; CREATE TABLE notes (a);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
       "INSERT INTO notes SELECT printf('%.500c', 'x') FROM n;"
       "BEGIN; UPDATE notes SET a = printf('%.600c', 'y');",
       {"library.sqlite-journal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path root = dir_ / "foreign";
    fs::remove_all(root);
    fs::create_directories(root);
    killed_after([&] {
      auto db = util::sql::Connection::open((root / "library.sqlite").string(),
                                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      if (db.ok() && db->execute_batch(c.sql).ok()) die_now();
    });
    for (const char* side : c.side_files) {
      ASSERT_TRUE(fs::file_size(root / side) > 0) << side;
    }
    expect_refused_unchanged(root, "no table item");
  }
}

// A library whose schema and rows are still only in its log is one all the same.
TEST_F(StoreOpenTest, ALibraryLeftWithItsLogOpens) {
  fs::path root = dir_ / "lib";
  killed_after([&] {
    auto s = Store::create(root);
    if (s.ok() && store::StoreTestAccess::connection(*s)
                      .execute_batch("INSERT INTO item (id, kind, title, createdAt, addedAt, "
                                     "modifiedAt) VALUES ('x', 'text', 'kept', 1, 1, 1)")
                      .ok())
      die_now();
  });
  ASSERT_TRUE(fs::exists(root / "library.sqlite-wal"));

  auto opened = Store::open(root);
  ASSERT_TRUE(opened.ok()) << opened.error().full();
  EXPECT_EQ(opened->library()->size(), 1u);
}

TEST_F(StoreOpenTest, AFailedCreateRemovesWhatItMade) {
  fs::path root = dir_ / "lib";
  fs::create_directories(root / "items" / "2024-01");
  write_file(root / "items" / "2024-01" / "keep.jpg", "picture");
  // A folder where the mirror file should go makes the last step fail.
  fs::create_directories(root / "library.orlith.json" / "x");
  const auto before = tree(root);

  auto created = Store::create(root);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(tree(root), before);  // no database, no favicons folder, the photo kept

  fs::remove_all(root / "library.orlith.json");
  auto later = Store::open_or_create(root);
  ASSERT_TRUE(later.ok()) << later.error().full();
  EXPECT_TRUE(later->second);
}

TEST_F(StoreOpenTest, AnEmptyPathIsNeverTheCurrentFolder) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  auto created = Store::create("");
  auto either = Store::open_or_create("");
  fs::current_path(cwd);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().message(), "the library path is empty");
  ASSERT_FALSE(either.ok());
  EXPECT_EQ(either.error().message(), "the library path is empty");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(StoreOpenTest, AFolderNamedLikeAUriIsAPlainFolder) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  auto s = Store::create("file:lib?mode=ro");
  fs::current_path(cwd);
  ASSERT_TRUE(s.ok()) << s.error().full();
  EXPECT_TRUE(fs::exists(dir_ / "file:lib?mode=ro" / "library.sqlite"));
}

}  // namespace
