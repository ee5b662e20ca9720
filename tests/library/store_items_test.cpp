#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/store.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "library/util/sqlite.h"
#include "library/util/uuid.h"
#include "store_test_support.h"
#include "support/permissions.h"

namespace {

namespace fs = std::filesystem;
using store::Store;

class StoreItems : public StoreFixture {
 protected:
  records::NewItem new_item(const std::string& id, double added,
                            std::optional<std::string> file = std::nullopt) {
    records::NewItem item;
    item.id = id;
    item.kind = records::ItemKind::Image;
    item.createdAt = added - 10;
    item.addedAt = added;
    item.filePath = std::move(file);
    return item;
  }
  void insert(const records::NewItem& item, std::optional<std::string> collection = std::nullopt) {
    auto st = store().insert_item(item, collection);
    ASSERT_TRUE(st.ok()) << st.error().full();
  }
  // Runs a removal to its end.
  static void remove_all(store::FileRemoval& removal) {
    while (!removal.done()) removal.remove_part();
  }
  // Deletes an emptied Trash's rows, part after part.
  void delete_rows(store::TrashRows& rows) {
    while (!rows.done()) {
      auto deleted = store().delete_trash_rows(rows);
      ASSERT_TRUE(deleted.ok()) << deleted.error().full();
    }
  }
  // Items "t00000", "t00001", ... in the Trash, without files, written straight to the
  // database; `t<n>` was added at n. The snapshot is read again.
  void insert_trashed(size_t n) {
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
        std::to_string(n) +
        ") INSERT INTO item (id, kind, createdAt, addedAt, modifiedAt, deletedAt) "
        "SELECT printf('t%05d', i), 'image', i, i, i, i FROM n");
    ASSERT_TRUE(store().reload().ok());
  }
  // Writes a small file under the library and returns its path.
  fs::path write_file(const fs::path& relative) {
    fs::path path = root_ / "items" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "bytes";
    return path;
  }
  // A path for a journal in the library folder, as another program or a person could plant one.
  fs::path journal_path() const {
    return root_ / (std::string(store::kRemovalJournalPrefix) + util::uuid_v4());
  }
  // Takes up what the journals left in the library folder note, to the end, as the next start
  // does; what it did on the word of each.
  std::vector<store::JournalReport> take_up(store::EmptiedTrash& left) {
    delete_rows(left.rows);
    store::FileRemoval files = store().file_removal(std::move(left.rows));
    remove_all(files);
    return files.reports();
  }
  // The time a journal was noted at, in seconds since 1970.
  static double noted_at(const fs::path& journal) {
    struct stat st {};
    EXPECT_EQ(::stat(journal.c_str(), &st), 0) << journal;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  }
};

TEST_F(StoreItems, InsertChoosesHomeCollection) {
  auto trips = store().create_collection("Trips", std::nullopt);
  auto gone = store().create_collection("Gone", std::nullopt);
  ASSERT_TRUE(trips.ok() && gone.ok());
  ASSERT_TRUE(store().delete_collection(*gone).ok());
  const std::string inbox = lib().inbox()->id;

  struct Case {
    std::optional<std::string> target;
    std::string home;
  };
  const std::vector<Case> cases = {
      {*trips, *trips}, {*gone, inbox}, {"missing", inbox}, {std::nullopt, inbox}};
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string id = "item-" + std::to_string(i);
    insert(new_item(id, 100 + i), cases[i].target);
    EXPECT_EQ(lib().home_id(id), cases[i].home) << i;
    EXPECT_EQ(query("SELECT collectionId FROM itemCollection WHERE itemId = '" + id + "'"),
              cases[i].home)
        << i;
  }

  // Without a live Inbox the item gets no home at all.
  sql("UPDATE collection SET deletedAt = 1 WHERE isInbox = 1");
  ASSERT_TRUE(store().reload().ok());
  insert(new_item("homeless", 200));
  EXPECT_FALSE(lib().home_id("homeless"));
  EXPECT_EQ(count("SELECT count(*) FROM itemCollection WHERE itemId = 'homeless'"), 0);
}

TEST_F(StoreItems, InsertWritesRowAndSnapshot) {
  auto item = new_item("a", 1000.5, "2024-05/photo.final.jpg");
  item.kind = records::ItemKind::Other;
  item.title = "   ";
  item.fileSize = 42;
  item.width = 640;
  item.colors = {"#FF0000", "#00FF00"};
  item.enriched = true;
  insert(item);
  insert(new_item("plain", 1001));

  EXPECT_EQ(query("SELECT kind FROM item WHERE id = 'a'"), "file");
  EXPECT_EQ(query("SELECT colors FROM item WHERE id = 'a'"), R"(["#FF0000","#00FF00"])");
  EXPECT_EQ(count("SELECT modifiedAt = 1000.5 AND enrichedAt = 1000.5 FROM item WHERE id = 'a'"),
            1);
  EXPECT_EQ(count("SELECT fileSize FROM item WHERE id = 'a'"), 42);
  EXPECT_EQ(query("SELECT colors FROM item WHERE id = 'plain'"), std::nullopt);
  EXPECT_EQ(query("SELECT enrichedAt FROM item WHERE id = 'plain'"), std::nullopt);

  const records::Item* a = lib().item("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->display_title, "photo.final");
  EXPECT_EQ(a->path, root_ / "items" / "2024-05/photo.final.jpg");
  EXPECT_EQ(a->added.secs, 1000);
  EXPECT_EQ(a->added.nanos, 500'000'000u);
  EXPECT_EQ(a->colors.size(), 2u);
  EXPECT_TRUE(a->enriched);
  EXPECT_FALSE(lib().item("plain")->enriched);
}

TEST_F(StoreItems, InsertKeepsNewestFirstAndLaterInsertFirstOnTies) {
  insert(new_item("old", 10));
  insert(new_item("new", 30));
  insert(new_item("tie-1", 20));
  insert(new_item("tie-2", 20));
  std::vector<std::string> order;
  for (const auto& item : lib().items()) order.push_back(item->id);
  EXPECT_EQ(order, (std::vector<std::string>{"new", "tie-2", "tie-1", "old"}));
}

TEST_F(StoreItems, FailedInsertLeavesNoRowAndNoItem) {
  sql("CREATE TEMP TRIGGER fail BEFORE INSERT ON itemCollection "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  auto before = store().library();
  auto st = store().insert_item(new_item("a", 10), std::nullopt);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "boom");
  EXPECT_EQ(count("SELECT count(*) FROM item"), 0);
  EXPECT_EQ(store().library(), before);
  EXPECT_EQ(lib().size(), 0u);
}

TEST_F(StoreItems, TitleAndNoteAreTrimmedAndBlankClears) {
  auto link = new_item("a", 10);
  link.kind = records::ItemKind::Link;
  link.sourceURL = "https://www.example.org/page";
  link.title = "Old";
  insert(link);

  ASSERT_TRUE(store().set_title("a", "  New title \n").ok());
  EXPECT_EQ(lib().item("a")->title, "New title");
  EXPECT_EQ(lib().item("a")->display_title, "New title");
  ASSERT_TRUE(store().set_title("a", " \t ").ok());
  EXPECT_EQ(query("SELECT title FROM item WHERE id = 'a'"), std::nullopt);
  EXPECT_EQ(lib().item("a")->title, std::nullopt);
  EXPECT_EQ(lib().item("a")->display_title, "example.org");

  ASSERT_TRUE(store().set_note("a", "  remember  ").ok());
  EXPECT_EQ(query("SELECT note FROM item WHERE id = 'a'"), "remember");
  EXPECT_EQ(lib().item("a")->note, "remember");
  ASSERT_TRUE(store().set_note("a", "").ok());
  EXPECT_EQ(lib().item("a")->note, std::nullopt);
  // A note being typed keeps the white space at its ends.
  ASSERT_TRUE(store().set_typed_note("a", " typing on \n").ok());
  EXPECT_EQ(query("SELECT note FROM item WHERE id = 'a'"), " typing on \n");
  EXPECT_EQ(lib().item("a")->note, " typing on \n");
  ASSERT_TRUE(store().set_typed_note("a", "").ok());
  EXPECT_EQ(query("SELECT note FROM item WHERE id = 'a'"), std::nullopt);
  EXPECT_EQ(lib().item("a")->note, std::nullopt);
  // An id outside the snapshot is written (nothing changes) and ignored in memory.
  EXPECT_TRUE(store().set_title("missing", "x").ok());
}

TEST_F(StoreItems, BatchFlagsSetAndClear) {
  insert(new_item("a", 10));
  insert(new_item("b", 20));
  clock_ = 5000;
  struct Case {
    const char* name;
    std::function<util::Status(const std::vector<std::string>&, bool)> write;
    std::function<bool(const records::Item&)> is_on;
    const char* column;
    const char* on_value;
  };
  const std::vector<Case> cases = {
      {"favourite", [&](auto& ids, bool on) { return store().set_favourite(ids, on); },
       [](const records::Item& i) { return i.favourite; }, "favourite", "1"},
      {"hidden", [&](auto& ids, bool on) { return store().set_hidden(ids, on); },
       [](const records::Item& i) { return i.hiddenAt == 5000.0; }, "hiddenAt", "5000.0"},
      {"trashed", [&](auto& ids, bool on) { return store().set_trashed(ids, on); },
       [](const records::Item& i) { return i.deletedAt == 5000.0; }, "deletedAt", "5000.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string read = std::string("SELECT ") + c.column + " FROM item WHERE id = ";
    ASSERT_TRUE(c.write({"a", "missing", "b"}, true).ok());
    EXPECT_TRUE(c.is_on(*lib().item("a")));
    EXPECT_TRUE(c.is_on(*lib().item("b")));
    EXPECT_EQ(query(read + "'b'"), c.on_value);
    EXPECT_EQ(count("SELECT count(*) FROM item WHERE modifiedAt = 5000"), 2);

    ASSERT_TRUE(c.write({"b"}, false).ok());
    EXPECT_TRUE(c.is_on(*lib().item("a")));
    EXPECT_FALSE(c.is_on(*lib().item("b")));
    EXPECT_NE(query(read + "'b'"), c.on_value);
    EXPECT_TRUE(c.write({}, true).ok());
  }
}

TEST_F(StoreItems, FailingBatchRollsBackAndKeepsSnapshot) {
  for (const char* id : {"a", "b", "c"}) insert(new_item(id, 10));
  sql("CREATE TEMP TRIGGER fail BEFORE UPDATE ON item WHEN new.id = 'c' "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  auto before = store().library();
  auto st = store().set_favourite({"a", "b", "c"}, true);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "boom");
  EXPECT_EQ(count("SELECT count(*) FROM item WHERE favourite = 1"), 0);
  EXPECT_EQ(store().library(), before);
  EXPECT_FALSE(lib().item("a")->favourite);

  // Single-statement writes fail the same way.
  EXPECT_FALSE(store().set_title("c", "x").ok());
  EXPECT_FALSE(store().record_open("c").ok());
  EXPECT_EQ(store().library(), before);
}

TEST_F(StoreItems, ReaderKeepsOldSnapshot) {
  insert(new_item("a", 10));
  records::LibraryPtr reader = store().library();
  ASSERT_TRUE(store().set_title("a", "changed").ok());
  ASSERT_TRUE(store().set_favourite({"a"}, true).ok());
  insert(new_item("b", 20));
  ASSERT_TRUE(store().set_canvas_positions("board", {{"a", {1, 2, 1, 3}}}).ok());

  EXPECT_EQ(reader->size(), 1u);
  EXPECT_EQ(reader->item("a")->title, std::nullopt);
  EXPECT_FALSE(reader->item("a")->favourite);
  EXPECT_EQ(reader->board("board"), nullptr);
  EXPECT_EQ(lib().size(), 2u);
  EXPECT_EQ(lib().item("a")->title, "changed");
  EXPECT_TRUE(lib().item("a")->favourite);
}

TEST_F(StoreItems, EmptyTrashDeletesOnlyUnusedFilesInsideItems) {
  fs::path outside = tmp_ / "outside.txt";
  std::ofstream(outside) << "keep me";
  fs::path linked_target = tmp_ / "elsewhere";
  fs::create_directories(linked_target);
  std::ofstream(linked_target / "x.jpg") << "keep me";
  fs::create_directory_symlink(linked_target, root_ / "items" / "linked");

  fs::path own = write_file("2024-01/own.jpg");
  fs::path shared_live = write_file("2024-01/shared.jpg");
  fs::path shared_trash = write_file("2024-01/both.jpg");
  write_file("2024-01/folder/inner.jpg");

  struct Case {
    const char* id;
    std::optional<std::string> file;
    bool trashed;
  };
  const std::vector<Case> cases = {
      {"own", "2024-01/own.jpg", true},
      {"shared-trash", "2024-01/shared.jpg", true},
      {"shared-live", "2024-01/./shared.jpg", false},
      {"both-1", "2024-01/both.jpg", true},
      {"both-2", "2024-01/both.jpg", true},
      {"absolute", outside.string(), true},
      {"dotdot", "../../outside.txt", true},
      {"via-link", "linked/x.jpg", true},
      {"folder", "2024-01/folder", true},
      {"no-file", std::nullopt, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) insert(new_item(cases[i].id, 10 + i, cases[i].file));
  ASSERT_TRUE(store().add_tag("own", "tagged").ok());
  ASSERT_TRUE(store().set_embedding("own", std::vector<float>(512, 0.5f)).ok());
  std::vector<std::string> trash;
  for (const auto& c : cases)
    if (c.trashed) trash.push_back(c.id);
  ASSERT_TRUE(store().set_trashed(trash, true).ok());

  auto removed = store().empty_trash();
  ASSERT_TRUE(removed.ok()) << removed.error().full();
  EXPECT_EQ(removed->count, trash.size());
  delete_rows(removed->rows);
  store::FileRemoval files = store().file_removal(std::move(removed->rows));
  remove_all(files);
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_NE(lib().item("shared-live"), nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM item"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM itemTag"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM embedding"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM itemCollection"), 1);
  EXPECT_FALSE(lib().embedding("own"));
  EXPECT_FALSE(lib().home_id("own"));

  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(fs::exists(shared_trash));
  EXPECT_TRUE(fs::exists(shared_live));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(linked_target / "x.jpg"));
  EXPECT_TRUE(fs::exists(root_ / "items/2024-01/folder/inner.jpg"));

  auto again = store().empty_trash();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->count, 0u);
  EXPECT_TRUE(again->rows.done());
  EXPECT_TRUE(again->rows.journals().empty());
}

// The emptying takes the items out of the snapshot at once and leaves every row to the parts;
// a part takes at most its size, and only rows still in the Trash.
TEST_F(StoreItems, EmptiedRowsGoInPartsAndOnlyWhileInTheTrash) {
  const size_t trashed = store::kRowsPerRemovalPart + 2;
  insert_trashed(trashed);  // t00501, the last by id, is in the last part
  insert(new_item("live", 1e9));
  auto emptied = store().empty_trash();
  ASSERT_TRUE(emptied.ok()) << emptied.error().full();
  EXPECT_EQ(emptied->count, trashed);
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM item"), static_cast<int64_t>(trashed) + 1);
  // Another program restores one meanwhile.
  sql("UPDATE item SET deletedAt = NULL WHERE id = 't00501'");

  struct Part {
    int64_t rows_after;
    bool done;
  };
  const std::vector<Part> parts = {{3, false}, {2, true}};
  for (size_t i = 0; i < parts.size(); ++i) {
    auto deleted = store().delete_trash_rows(emptied->rows);
    ASSERT_TRUE(deleted.ok()) << deleted.error().full();
    EXPECT_EQ(count("SELECT count(*) FROM item"), parts[i].rows_after) << i;
    EXPECT_EQ(emptied->rows.done(), parts[i].done) << i;
  }
  EXPECT_EQ(query("SELECT id FROM item WHERE id != 'live'"), "t00501");
  // What that program restored shows at the next reading.
  ASSERT_TRUE(store().reload().ok());
  ASSERT_NE(lib().item("t00501"), nullptr);
  EXPECT_TRUE(lib().item("t00501")->live());
}

// The parts of the rows leave their pages in the database's log; the emptying ends with them
// copied into the database itself, so that the log does not stay long until the program quits.
TEST_F(StoreItems, AnEmptyingEndsWithItsRowsGoneFromTheDatabaseFileItself) {
  insert_trashed(store::kRowsPerRemovalPart + 1);
  insert(new_item("live", 1e9));
  sql("PRAGMA wal_checkpoint(TRUNCATE)");  // every row in the file, none in the log
  // The database file as it is, its log and shared memory left aside.
  auto rows_in_file = [&]() -> int64_t {
    auto uri = util::sql::file_uri(fs::absolute(root_ / "library.sqlite"), "immutable=1");
    if (!uri.ok()) return -1;
    auto db = util::sql::Connection::open(*uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db.ok()) return -1;
    auto stmt = db->prepare("SELECT count(*) FROM item");
    if (!stmt.ok() || !stmt->step().ok()) return -1;
    return stmt->column_int(0);
  };
  ASSERT_EQ(rows_in_file(), static_cast<int64_t>(store::kRowsPerRemovalPart) + 2);

  auto emptied = store().empty_trash();
  ASSERT_TRUE(emptied.ok()) << emptied.error().full();
  delete_rows(emptied->rows);
  store::FileRemoval files = store().file_removal(std::move(emptied->rows));
  remove_all(files);
  EXPECT_EQ(rows_in_file(), 1);
}

// Another program takes an emptied item out of the Trash before its row went, in this run or
// around the next open that takes a cut short emptying up: the item stays in the snapshot, or
// comes back into it, as the database holds it, and so does its file; only the items whose rows
// went leave the snapshot.
TEST_F(StoreItems, AnItemRestoredBeforeItsRowWentStaysInTheSnapshot) {
  enum class When { WhileTheRowsGo, BeforeTheNextOpen, WhileTheNextOpensRowsGo, RowDeleted };
  struct Case {
    const char* name;
    When when;
  };
  const std::vector<Case> cases = {{"while-the-rows-go", When::WhileTheRowsGo},
                                   {"before-the-next-open", When::BeforeTheNextOpen},
                                   {"while-the-next-opens-rows-go", When::WhileTheNextOpensRowsGo},
                                   {"row-deleted-by-the-other", When::RowDeleted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = write_file("2024-01/kept.jpg");
    insert(new_item("kept", 1, "2024-01/kept.jpg"));
    insert(new_item("gone", 2));
    ASSERT_TRUE(store().set_trashed({"kept", "gone"}, true).ok());
    auto emptied = store().empty_trash();
    ASSERT_TRUE(emptied.ok()) << emptied.error().full();
    auto other = [&] {
      sql(c.when == When::RowDeleted
              ? "DELETE FROM item WHERE id = 'kept'"
              : "UPDATE item SET deletedAt = NULL, title = 'restored' WHERE id = 'kept'");
    };
    store::TrashRows rows;
    if (c.when == When::WhileTheRowsGo || c.when == When::RowDeleted) {
      other();
      rows = std::move(emptied->rows);
    } else {
      emptied = util::Error("killed");
      if (c.when == When::BeforeTheNextOpen) other();
      ASSERT_NO_FATAL_FAILURE(reopen());
      auto left = store().left_over_emptying();
      ASSERT_TRUE(left);
      if (c.when == When::WhileTheNextOpensRowsGo) other();
      rows = std::move(left->rows);
    }
    delete_rows(rows);

    EXPECT_EQ(lib().item("gone"), nullptr);
    if (c.when == When::RowDeleted) {
      EXPECT_EQ(lib().item("kept"), nullptr);
    } else {
      const records::Item* kept = lib().item("kept");
      ASSERT_NE(kept, nullptr);
      EXPECT_TRUE(kept->live());
      EXPECT_EQ(kept->title, "restored");
    }
    // Those that had left the snapshot came back.
    const bool back = c.when == When::WhileTheRowsGo || c.when == When::WhileTheNextOpensRowsGo;
    EXPECT_EQ(rows.came_back(),
              back ? std::vector<std::string>{"kept"} : std::vector<std::string>{});
    store::FileRemoval files = store().file_removal(std::move(rows));
    remove_all(files);
    EXPECT_TRUE(fs::exists(file)) << "no row the emptying deleted named it";
    sql("DELETE FROM item");
    fs::remove(file);
    ASSERT_TRUE(store().reload().ok());
  }
}

TEST_F(StoreItems, EmptyTrashNotesItsRowsAndFilesForTheNextOpenToFinishAfterAKill) {
  // The rows go in id order here: "a" in the first part, "z" in the second.
  const fs::path a = write_file("2024-01/a.jpg");
  const fs::path z = write_file("2024-02/z.jpg");
  insert(new_item("a", 1e9, "2024-01/a.jpg"));
  insert(new_item("z", -1, "2024-02/z.jpg"));
  ASSERT_TRUE(store().set_trashed({"a", "z"}, true).ok());
  insert_trashed(store::kRowsPerRemovalPart - 1);

  auto emptied = store().empty_trash();
  ASSERT_TRUE(emptied.ok()) << emptied.error().full();
  EXPECT_EQ(emptied->count, store::kRowsPerRemovalPart + 1);
  EXPECT_FALSE(emptied->unnoted);
  // The rows and files wait for their parts, noted for the next open.
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(fs::exists(z));
  ASSERT_EQ(emptied->rows.journals().size(), 1u);
  const fs::path journal = emptied->rows.journals()[0];
  EXPECT_TRUE(fs::exists(journal));
  ASSERT_TRUE(store().delete_trash_rows(emptied->rows).ok());
  EXPECT_EQ(query("SELECT id FROM item"), "z");

  // Killed between the parts: the database still has the rest in the Trash, and the next open
  // takes the emptying up where it stopped: the rest leaves the snapshot at once (a reload
  // leaves it out too), its rows go part by part, then the files of every row that went.
  emptied = util::Error("killed");
  ASSERT_NO_FATAL_FAILURE(reopen());
  ASSERT_NE(lib().item("z"), nullptr);
  auto left = store().left_over_emptying();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->count, 1u);
  EXPECT_EQ(lib().size(), 0u);
  ASSERT_TRUE(store().reload().ok());
  EXPECT_EQ(lib().size(), 0u);
  delete_rows(left->rows);
  EXPECT_EQ(count("SELECT count(*) FROM item"), 0);
  EXPECT_TRUE(fs::exists(z));
  store::FileRemoval files = store().file_removal(std::move(left->rows));
  remove_all(files);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(z));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(store().left_over_emptying());
}

TEST_F(StoreItems, ALeftOverRemovalTakesOnlyTheFilesOfDeletedRowsInsideItems) {
  const fs::path outside = tmp_ / "outside.jpg";
  std::ofstream(outside) << "keep me";
  const fs::path beside_items = root_ / "beside.jpg";
  std::ofstream(beside_items) << "keep me";
  fs::create_directories(tmp_ / "elsewhere");
  const fs::path through_link = tmp_ / "elsewhere" / "x.jpg";
  std::ofstream(through_link) << "keep me";
  fs::create_directories(root_ / "items" / "2024-01");
  fs::create_directory_symlink(tmp_ / "elsewhere", root_ / "items" / "2024-01" / "escape");
  fs::create_symlink(outside, root_ / "items" / "2024-01" / "link.jpg");
  write_file("2024-01/folder/inner.jpg");
  insert(new_item("live", 10, "2024-01/live.jpg"));

  struct Case {
    std::string noted;  // as the journal has it
    fs::path file;      // what must be gone or kept
    bool removed;
  };
  const std::vector<Case> cases = {
      {"2024-01/gone.jpg", write_file("2024-01/gone.jpg"), true},
      {"2024-01/live.jpg", write_file("2024-01/live.jpg"), false},
      {"2024-01/./live.jpg", root_ / "items/2024-01/live.jpg", false},
      {"../beside.jpg", beside_items, false},
      {"2024-01/../../beside.jpg", beside_items, false},
      {outside.string(), outside, false},
      {"2024-01/escape/x.jpg", through_link, false},
      {"2024-01/link.jpg", outside, false},
      {"2024-01/folder", root_ / "items/2024-01/folder/inner.jpg", false},
  };
  // A file no journal names, though no row names it either.
  const fs::path stranger = write_file("2024-01/stranger.jpg");
  std::vector<std::string> noted;
  for (const Case& c : cases) noted.push_back(c.noted);
  auto journal = store::write_removal_journal(root_, noted);
  ASSERT_TRUE(journal.ok()) << journal.error().full();
  // Noted after every file above was made.
  fs::last_write_time(*journal, fs::file_time_type::clock::now() + std::chrono::hours(1));
  // A journal older than the file now under its name: that file was made afresh since.
  const fs::path anew = write_file("2024-01/anew.jpg");
  auto older = store::write_removal_journal(root_, {"2024-01/anew.jpg"});
  ASSERT_TRUE(older.ok()) << older.error().full();
  fs::last_write_time(*older, fs::file_time_type::clock::now() - std::chrono::hours(1));

  auto left = store().left_over_emptying();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->rows.done()) << "journals of files alone";
  store::FileRemoval files = store().file_removal(std::move(left->rows));
  remove_all(files);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.noted;
  EXPECT_TRUE(fs::exists(stranger));
  EXPECT_TRUE(fs::exists(anew));
  EXPECT_FALSE(fs::exists(*journal));
  EXPECT_FALSE(fs::exists(*older));
}

TEST_F(StoreItems, FailedPartOfTheRowsTouchesNoFile) {
  fs::path file = write_file("2024-01/a.jpg");
  insert(new_item("a", 10, "2024-01/a.jpg"));
  insert(new_item("b", 20));
  ASSERT_TRUE(store().set_trashed({"a", "b"}, true).ok());
  sql("CREATE TEMP TRIGGER fail BEFORE DELETE ON item WHEN old.id = 'a' "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  auto emptied = store().empty_trash();
  ASSERT_TRUE(emptied.ok()) << emptied.error().full();
  auto before = store().library();
  EXPECT_FALSE(store().delete_trash_rows(emptied->rows).ok());
  EXPECT_EQ(count("SELECT count(*) FROM item"), 2);
  EXPECT_EQ(store().library(), before);
  EXPECT_EQ(emptied->rows.left(), 2u) << "the part stays next";
  EXPECT_TRUE(fs::exists(file));

  // The journal stays: the next open takes the emptying up, and both go then.
  emptied = util::Error("given up");
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_EQ(lib().size(), 2u);
  auto left = store().left_over_emptying();
  ASSERT_TRUE(left);
  EXPECT_EQ(lib().size(), 0u);
  delete_rows(left->rows);
  EXPECT_EQ(count("SELECT count(*) FROM item"), 0);
  store::FileRemoval files = store().file_removal(std::move(left->rows));
  remove_all(files);
  EXPECT_FALSE(fs::exists(file));
}

// The library's items folder is its own: when `items` is a link, out of the library or to another
// of its folders, no file goes on the word of a journal, and its report says why.
TEST_F(StoreItems, AJournalRemovesNothingWhenTheItemsFolderIsALink) {
  const fs::path victim = tmp_ / "victim" / "Documents";
  const fs::path other = root_ / "stuff";
  for (const fs::path& folder : {victim, other}) {
    test_support::write_file(folder / "thesis.pdf", "keep me");
    test_support::write_file(folder / "taxes.ods", "keep me");
  }
  struct Case {
    const char* name;
    fs::path link;    // what `items` links to
    fs::path folder;  // where it leads
  };
  const std::vector<Case> cases = {
      {"out of the library", "../victim/Documents", victim},
      {"to another folder of the library", "stuff", other},
  };
  fs::remove_all(root_ / "items");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory_symlink(c.link, root_ / "items");
    const fs::path journal = journal_path();
    test_support::write_file(journal, std::string("thesis.pdf\0taxes.ods\0", 22));

    auto left = store().left_over_emptying();
    ASSERT_TRUE(left);
    const std::vector<store::JournalReport> reports = take_up(*left);
    EXPECT_TRUE(fs::exists(c.folder / "thesis.pdf"));
    EXPECT_TRUE(fs::exists(c.folder / "taxes.ods"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].journal, journal);
    EXPECT_EQ(reports[0].files, 0u);
    ASSERT_TRUE(reports[0].left);
    EXPECT_NE(reports[0].left->full().find("is a link to " + c.link.string()), std::string::npos)
        << reports[0].left->full();
    EXPECT_FALSE(fs::exists(journal)) << "acted on: nothing is left to do";
    fs::remove(root_ / "items");
  }
}

// A journal that is not a regular file, or larger than the database that holds every id and
// path an emptying could note, is set aside unread: renamed, without waiting for a writer or
// reading a byte of it, and met once.
TEST_F(StoreItems, AJournalThatIsNotAPlainFileOrTooLargeIsSetAsideUnread) {
  const fs::path named = write_file("2024-01/named.jpg");
  const std::string names_it = std::string("2024-01/named.jpg") + '\0';
  const uintmax_t limit = store::removal_journal_limit(root_);
  constexpr uintmax_t kMegabyte = uintmax_t{1} << 20;
  ASSERT_LT(limit, 16 * kMegabyte);
  const auto sparse = [](uintmax_t size) {
    return [size](const fs::path& path) {
      test_support::write_file(path, "");
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "not a regular file"},
      {"a folder no one may read",
       [](const fs::path& path) {
         fs::create_directory(path);
         fs::permissions(path, fs::perms::none);
       },
       "not a regular file"},
      {"a link to a journal",
       [&](const fs::path& path) {
         test_support::write_file(tmp_ / "journal", names_it);
         fs::create_symlink(tmp_ / "journal", path);
       },
       "not a regular file"},
      {"sparse, a byte more than the database", sparse(limit + 1), "more than"},
      {"sparse, 16 MB", sparse(16 * kMegabyte), "more than"},
      {"sparse, 128 MB", sparse(128 * kMegabyte), "more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path journal = journal_path();
    ASSERT_NO_FATAL_FAILURE(c.plant(journal));
    auto left = store().left_over_emptying();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->passed_over.size(), 1u);
    const store::PassedOverJournal& passed = left->passed_over[0];
    EXPECT_EQ(passed.journal, journal);
    EXPECT_NE(passed.why.full().find(c.why), std::string::npos) << passed.why.full();
    ASSERT_TRUE(passed.set_aside_as);
    EXPECT_EQ(passed.set_aside_as->filename().native(),
              std::string(store::kSetAsideJournalPrefix) +
                  journal.filename().native().substr(store::kRemovalJournalPrefix.size()));
    EXPECT_TRUE(take_up(*left).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(*passed.set_aside_as)));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_FALSE(store().left_over_emptying()) << "met once";
    fs::permissions(*passed.set_aside_as, fs::perms::owner_all);
    fs::remove_all(*passed.set_aside_as);
  }

  // As large as the database and its log may be, it is read: what it names, an empty entry
  // each, takes no room.
  const fs::path journal = journal_path();
  sparse(limit)(journal);
  auto left = store().left_over_emptying();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->passed_over.empty());
  EXPECT_EQ(left->rows.left(), 0u);
  const std::vector<store::JournalReport> reports = take_up(*left);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].files, 0u);
  EXPECT_FALSE(fs::exists(journal));
}

// A journal this program cannot read (another user's, say) is neither acted on nor dropped:
// its rows stay in the Trash and its files in place, until a start can read it.
TEST_F(StoreItems, AJournalThatCannotBeReadIsKeptForTheNextStart) {
  const fs::path file = write_file("2024-01/a.jpg");
  insert(new_item("a", 10, "2024-01/a.jpg"));
  ASSERT_TRUE(store().set_trashed({"a"}, true).ok());
  auto emptied = store().empty_trash();
  ASSERT_TRUE(emptied.ok()) << emptied.error().full();
  ASSERT_EQ(emptied->rows.journals().size(), 1u);
  const fs::path journal = emptied->rows.journals()[0];
  emptied = util::Error("killed");
  ASSERT_NO_FATAL_FAILURE(reopen());
  fs::permissions(journal, fs::perms::none);

  std::optional<store::EmptiedTrash> left;
  std::thread([&] {
    EXPECT_TRUE(test_support::obey_file_permissions());
    left = store().left_over_emptying();
  }).join();
  ASSERT_TRUE(left);
  ASSERT_EQ(left->passed_over.size(), 1u);
  EXPECT_EQ(left->passed_over[0].journal, journal);
  EXPECT_FALSE(left->passed_over[0].set_aside_as);
  EXPECT_EQ(left->count, 0u);
  ASSERT_NE(lib().item("a"), nullptr);
  EXPECT_FALSE(lib().item("a")->live());
  EXPECT_TRUE(take_up(*left).empty());
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(count("SELECT count(*) FROM item"), 1);

  // Readable again, the next start takes it up.
  fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_NO_FATAL_FAILURE(reopen());
  left = store().left_over_emptying();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->count, 1u);
  const std::vector<store::JournalReport> reports = take_up(*left);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rows, 1u);
  EXPECT_EQ(reports[0].files, 1u);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(journal));
}

// A file that a live item's file resolves to is in use, by whatever name a journal or an emptied
// row has it: a link beside it, or a link in a folder reached through a link.
TEST_F(StoreItems, AFileALiveItemsLinkResolvesToStays) {
  const fs::path first = write_file("2026-01/live-1.png");
  const fs::path second = write_file("2026-01/live-2.png");
  fs::create_symlink("live-1.png", root_ / "items/2026-01/alias.png");
  fs::create_directories(root_ / "items/2026-03");
  fs::create_symlink("../2026-01/live-2.png", root_ / "items/2026-03/alias.png");
  fs::create_directory_symlink("2026-03", root_ / "items/via");
  insert(new_item("alias-1", 10, "2026-01/alias.png"));
  insert(new_item("alias-2", 11, "via/alias.png"));
  const std::vector<std::string> targets = {"2026-01/live-1.png", "2026-01/live-2.png"};

  for (const bool by_journal : {true, false}) {
    SCOPED_TRACE(by_journal ? "named by a journal left" : "named by emptied rows");
    if (by_journal) {
      test_support::write_file(journal_path(), targets[0] + '\0' + targets[1] + '\0');
      auto left = store().left_over_emptying();
      ASSERT_TRUE(left);
      const std::vector<store::JournalReport> reports = take_up(*left);
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].files, 0u);
      EXPECT_EQ(reports[0].kept, targets.size());
    } else {
      insert(new_item("trashed-1", 20, targets[0]));
      insert(new_item("trashed-2", 21, targets[1]));
      ASSERT_TRUE(store().set_trashed({"trashed-1", "trashed-2"}, true).ok());
      auto emptied = store().empty_trash();
      ASSERT_TRUE(emptied.ok()) << emptied.error().full();
      EXPECT_TRUE(take_up(*emptied).empty());
    }
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(count("SELECT count(*) FROM item"), 2);
  }
}

// A row goes only when it stayed in the Trash since its journal was noted: one another program
// restored meanwhile stays with its file, trashed again since or not, whether the emptying goes
// on in this run or is taken up by the next.
TEST_F(StoreItems, ARowRestoredSinceItsJournalWasNotedStays) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "taken up by the next open" : "in this run");
    struct Case {
      std::string id;
      // What another program does to the row once the journal is noted at `t`.
      std::function<std::string(double t)> since;
      bool stays;
    };
    const std::vector<Case> cases = {
        {"untouched", [](double) { return std::string(); }, false},
        {"restored", [](double) { return std::string("deletedAt = NULL"); }, true},
        {"trashed again", [](double t) { return "deletedAt = " + std::to_string(t + 1); }, true},
    };
    std::vector<std::string> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
      insert(new_item(cases[i].id, 10 + static_cast<double>(i), cases[i].id + ".png"));
      write_file(cases[i].id + ".png");
      ids.push_back(cases[i].id);
    }
    ASSERT_TRUE(store().set_trashed(ids, true).ok());
    auto emptied = store().empty_trash();
    ASSERT_TRUE(emptied.ok()) << emptied.error().full();
    ASSERT_EQ(emptied->rows.journals().size(), 1u);
    const double t = noted_at(emptied->rows.journals()[0]);
    for (const Case& c : cases)
      if (const std::string set = c.since(t); !set.empty())
        sql("UPDATE item SET " + set + " WHERE id = '" + c.id + "'");

    if (killed) {
      emptied = util::Error("killed");
      ASSERT_NO_FATAL_FAILURE(reopen());
      auto left = store().left_over_emptying();
      ASSERT_TRUE(left);
      EXPECT_EQ(left->count, 1u);
      for (const Case& c : cases) EXPECT_EQ(lib().item(c.id) != nullptr, c.stays) << c.id;
      emptied = std::move(*left);
    }
    take_up(*emptied);
    for (const Case& c : cases) {
      EXPECT_EQ(count("SELECT count(*) FROM item WHERE id = '" + c.id + "'"), c.stays ? 1 : 0)
          << c.id;
      EXPECT_EQ(fs::exists(root_ / "items" / (c.id + ".png")), c.stays) << c.id;
    }
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NE(lib().item("trashed again"), nullptr);
    EXPECT_FALSE(lib().item("trashed again")->live());
    sql("DELETE FROM item");
    ASSERT_NO_FATAL_FAILURE(reopen());
  }
}

// The emptying takes the items at once and writes their journal later, off the window's thread:
// a row another program trashes again in between stays, with its file, as it would once the
// journal was written.
TEST_F(StoreItems, ARowTrashedAgainBeforeItsJournalWasWrittenStays) {
  for (const std::string id : {"again", "kept in the trash"}) {
    insert(new_item(id, 10, id + ".png"));
    write_file(id + ".png");
  }
  ASSERT_TRUE(store().set_trashed({"again", "kept in the trash"}, true).ok());
  store::TakenTrash taken = store().take_trash();
  EXPECT_EQ(taken.count(), 2u);
  EXPECT_EQ(lib().size(), 0u);
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  sql("UPDATE item SET deletedAt = " + std::to_string(now) + " WHERE id = 'again'");
  store::EmptiedTrash emptied = store::note_emptying(std::move(taken));
  ASSERT_FALSE(emptied.unnoted) << emptied.unnoted->full();
  take_up(emptied);
  EXPECT_EQ(query("SELECT group_concat(id) FROM item"), "again");
  EXPECT_TRUE(fs::exists(root_ / "items" / "again.png"));
  EXPECT_FALSE(fs::exists(root_ / "items" / "kept in the trash.png"));
  ASSERT_TRUE(store().reload().ok());
  ASSERT_NE(lib().item("again"), nullptr);
  EXPECT_FALSE(lib().item("again")->live());
}

TEST_F(StoreItems, RecordOpenCountsAndStamps) {
  insert(new_item("a", 10));
  clock_ = 777;
  ASSERT_TRUE(store().record_open("a").ok());
  ASSERT_TRUE(store().record_open("a").ok());
  EXPECT_EQ(lib().item("a")->openCount, 2);
  EXPECT_EQ(lib().item("a")->lastOpenedAt, 777.0);
  EXPECT_EQ(count("SELECT openCount FROM item WHERE id = 'a'"), 2);
  EXPECT_EQ(count("SELECT modifiedAt = addedAt FROM item WHERE id = 'a'"), 1);
}

TEST_F(StoreItems, CaptionAndReading) {
  insert(new_item("a", 10));
  ASSERT_TRUE(store().set_caption("a", " a cat ").ok());
  EXPECT_EQ(lib().item("a")->aiCaption, " a cat ");
  EXPECT_EQ(query("SELECT aiCaption FROM item WHERE id = 'a'"), " a cat ");

  ASSERT_TRUE(store().set_reading("a", "HELLO", {"cat", " ", "Pet"}).ok());
  EXPECT_EQ(lib().item("a")->ocrText, "HELLO");
  std::vector<std::string> names;
  for (const auto& tag : lib().tags_for("a")) names.push_back(tag.name);
  EXPECT_EQ(names, (std::vector<std::string>{"cat", "Pet"}));

  // Items outside the snapshot get nothing, not even tags.
  ASSERT_TRUE(store().set_reading("missing", "x", {"dog"}).ok());
  ASSERT_TRUE(store().set_caption("missing", "x").ok());
  EXPECT_EQ(count("SELECT count(*) FROM tag WHERE name = 'dog'"), 0);

  // A failed reading adds no labels.
  sql("CREATE TEMP TRIGGER fail BEFORE UPDATE ON item BEGIN SELECT RAISE(ABORT, 'boom'); END");
  EXPECT_FALSE(store().set_reading("a", "other", {"bird"}).ok());
  EXPECT_EQ(lib().item("a")->ocrText, "HELLO");
  EXPECT_EQ(count("SELECT count(*) FROM tag WHERE name = 'bird'"), 0);
}

TEST_F(StoreItems, EmbeddingIsStoredLittleEndianAndReplaced) {
  insert(new_item("a", 10));
  std::vector<float> first(512, 0.0f);
  first[0] = 1.0f;  // 0x3F800000
  ASSERT_TRUE(store().set_embedding("a", first).ok());
  EXPECT_EQ(query("SELECT hex(substr(vector, 1, 4)) || ' ' || dim || ' ' || length(vector) || ' ' "
                  "|| kind FROM embedding"),
            "0000803F 512 2048 clip-image");
  ASSERT_NE(lib().embedding("a"), nullptr);
  EXPECT_EQ((*lib().embedding("a"))[0], 1.0f);

  std::vector<float> second(512, 2.0f);
  ASSERT_TRUE(store().set_embedding("a", second).ok());
  EXPECT_EQ(count("SELECT count(*) FROM embedding"), 1);
  EXPECT_EQ(*lib().embedding("a"), second);
  ASSERT_TRUE(store().reload().ok());
  EXPECT_EQ(*lib().embedding("a"), second);

  ASSERT_TRUE(store().set_embedding("missing", second).ok());
  EXPECT_EQ(count("SELECT count(*) FROM embedding"), 1);
}

TEST_F(StoreItems, ColorsFillOnlyEmptyPalettes) {
  auto coloured = new_item("coloured", 10);
  coloured.colors = {"#111111"};
  insert(coloured);
  insert(new_item("plain", 20));
  insert(new_item("empty", 30));

  ASSERT_TRUE(store()
                  .set_colors({{"coloured", {"#222222"}},
                               {"plain", {"#333333", "#444444"}},
                               {"empty", {}},
                               {"missing", {"#555555"}}})
                  .ok());
  EXPECT_EQ(lib().item("coloured")->colors, std::vector<std::string>{"#111111"});
  EXPECT_EQ(lib().item("plain")->colors, (std::vector<std::string>{"#333333", "#444444"}));
  EXPECT_EQ(query("SELECT colors FROM item WHERE id = 'plain'"), R"(["#333333","#444444"])");
  EXPECT_EQ(query("SELECT colors FROM item WHERE id = 'empty'"), std::nullopt);

  // With nothing left to write no transaction is opened: inside an open one it still succeeds.
  sql("BEGIN");
  EXPECT_TRUE(store().set_colors({{"coloured", {"#666666"}}, {"empty", {}}}).ok());
  sql("ROLLBACK");
}

TEST_F(StoreItems, LinkUpdateKeepsPlausibleTitlesOnly) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> fetched;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "Good  Page\n", "Good Page"},
      {"Mine", "Theirs", "Mine"},
      {"{broken}", "Theirs", "Theirs"},
      {std::nullopt, "function() { return 1; }", std::nullopt},
      {"{broken}", "see https://x.org", "{broken}"},
      {"Mine", std::nullopt, "Mine"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::string id = "link-" + std::to_string(i);
    auto link = new_item(id, 10 + i);
    link.kind = records::ItemKind::Link;
    link.sourceURL = "https://example.org/";
    link.title = cases[i].stored;
    insert(link);

    records::LinkUpdate update;
    update.title = cases[i].fetched;
    ASSERT_TRUE(store().apply_link_update(id, update).ok());
    const records::Item* item = lib().item(id);
    EXPECT_EQ(item->title, cases[i].expected);
    EXPECT_EQ(query("SELECT title FROM item WHERE id = '" + id + "'"), cases[i].expected);
    EXPECT_TRUE(item->enriched);
    EXPECT_EQ(count("SELECT enrichedAt IS NOT NULL FROM item WHERE id = '" + id + "'"), 1);
  }
}

TEST_F(StoreItems, LinkUpdateTakesFileDetails) {
  auto link = new_item("a", 10);
  link.kind = records::ItemKind::Link;
  link.title = "Kept";
  link.remoteURL = "https://old.example/";
  link.width = 5;
  insert(link);
  records::LinkUpdate update;
  update.title = "Other";
  update.filePath = "2024-02/preview.jpg";
  update.fileHash = "abc";
  update.fileSize = 99;
  update.height = 480;
  ASSERT_TRUE(store().apply_link_update("a", update).ok());

  const records::Item* item = lib().item("a");
  EXPECT_EQ(item->title, "Kept");
  EXPECT_EQ(item->path, root_ / "items" / "2024-02/preview.jpg");
  EXPECT_EQ(item->fileHash, "abc");
  EXPECT_EQ(item->fileSize, 99u);
  EXPECT_EQ(item->width, 5.0f);
  EXPECT_EQ(item->height, 480.0f);
  EXPECT_EQ(item->remoteURL, "https://old.example/");
  EXPECT_EQ(query("SELECT filePath || fileHash || fileSize || width || height FROM item"),
            "2024-02/preview.jpgabc995.0480.0");

  // A stored path that would leave the items folder gives the item no file.
  update.filePath = "../../etc/passwd";
  ASSERT_TRUE(store().apply_link_update("a", update).ok());
  EXPECT_EQ(lib().item("a")->path, std::nullopt);
  EXPECT_TRUE(store().apply_link_update("missing", update).ok());
}

TEST_F(StoreItems, CanvasPositionsUpsertAndRollBackOnUnknownItem) {
  insert(new_item("a", 10));
  insert(new_item("b", 20));
  ASSERT_TRUE(store().set_canvas_positions("c:1", {{"a", {1, 2, 1, 0}}, {"b", {3, 4, 2, 5}}}).ok());
  ASSERT_TRUE(store().set_canvas_positions("c:1", {{"a", {9, 8, 0.5f, 7}}}).ok());
  EXPECT_EQ(count("SELECT count(*) FROM canvasPosition"), 2);
  EXPECT_EQ(query("SELECT x || ' ' || y || ' ' || scale || ' ' || z FROM canvasPosition WHERE "
                  "itemId = 'a'"),
            "9.0 8.0 0.5 7");
  ASSERT_NE(lib().board("c:1"), nullptr);
  EXPECT_EQ(*lib().board("c:1")->find(std::string("a")), (records::CanvasPos{9, 8, 0.5f, 7}));

  auto before = store().library();
  EXPECT_FALSE(store().set_canvas_positions("c:2", {{"a", {1, 1, 1, 1}}, {"ghost", {}}}).ok());
  EXPECT_EQ(count("SELECT count(*) FROM canvasPosition WHERE collectionKey = 'c:2'"), 0);
  EXPECT_EQ(store().library(), before);
  EXPECT_EQ(lib().board("c:2"), nullptr);
}

// A stored site icon reaches a new snapshot; readers keep theirs, and a known domain copies
// nothing.
TEST_F(StoreItems, RecordFaviconPublishesTheIcon) {
  const records::LibraryPtr before = store().library();
  store().record_favicon("example.com");
  EXPECT_EQ(lib().favicon("example.com"), root_ / "favicons" / "example.com.png");
  EXPECT_FALSE(before->favicon("example.com"));

  const records::LibraryPtr after = store().library();
  store().record_favicon("example.com");
  EXPECT_EQ(store().library(), after);
}

}  // namespace
