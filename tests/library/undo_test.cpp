/*
 * Checks undo in the store: a snapshot is captured, the library is changed, and restoring the
 * snapshot puts back what it holds. The fixture gives each test a fresh store in a temporary
 * folder and a clock that the test moves by hand. Results are read in three places that have to
 * agree: the in-memory library, the database rows and the JSON mirror file. The tests also cover
 * items that no longer exist, snapshots limited to some parts, asking for a restore's effect
 * beforehand, and a restore that fails midway.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/store.h"
#include "library/support/store_access.h"
#include "library/util/clock.h"
#include "library/util/folders.h"
#include "library/util/uuid.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using store::ItemState;
using test_support::make_temp_dir;

// Owns the temporary folder, the store inside it and the fake time. The clock and the folder root
// are process-wide overrides, so what SetUp installs TearDown has to take away again.
class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    util::folders::set_root_for_testing(dir_ / "home");
    // The function reads now_ at each call, so assigning now_ moves the time for later writes. It
    // holds a pointer to this fixture and must be cleared before the fixture is destroyed.
    util::set_clock_for_testing([this] { return now_; });
    auto made = store::Store::create(dir_ / "lib");
    ASSERT_TRUE(made.ok()) << made.error().full();
    store_.emplace(std::move(*made));
    inbox_ = store_->library()->inbox()->id;
  }
  void TearDown() override {
    // The store goes first, while its folder and the overrides are still in place; the folder is
    // deleted last.
    store_.reset();
    util::set_clock_for_testing({});
    util::folders::clear_root_for_testing();
    fs::remove_all(dir_);
  }

  // Without a home the item lands in the inbox, which the capture test confirms. Both of its
  // timestamps are the fake time.
  std::string add_item(const std::string& title, const std::optional<std::string>& home = {}) {
    records::NewItem item;
    item.id = util::uuid_v4();
    item.kind = records::ItemKind::Text;
    item.title = title;
    item.createdAt = item.addedAt = now_;
    auto st = store_->insert_item(item, home);
    EXPECT_TRUE(st.ok()) << st.error().full();
    return item.id;
  }
  std::string add_collection(const std::string& name, const std::optional<std::string>& parent) {
    auto id = store_->create_collection(name, parent);
    EXPECT_TRUE(id.ok()) << id.error().full();
    return *id;
  }
  // One text value of the first row of a query.
  std::string query(const std::string& sql) {
    // Goes to the database row through the store's own connection, so a test can tell what was
    // written from what the in-memory library says.
    auto stmt = store::StoreTestAccess::connection(*store_).prepare(sql);
    EXPECT_TRUE(stmt.ok()) << stmt.error().full();
    auto row = stmt->step();
    EXPECT_TRUE(row.ok() && *row) << sql;
    return stmt->column_text(0);
  }
  std::string mirror() { return test_support::read_file(dir_ / "lib" / "library.orlith.json"); }
  // Asks the store for its current library at each call. Call it again after a write instead of
  // keeping the reference, since a write can replace the library.
  const records::Library& lib() { return *store_->library(); }

  fs::path dir_;
  double now_ = 100;
  std::optional<store::Store> store_;
  std::string inbox_;
};

TEST_F(UndoTest, CaptureTakesKnownItemsInOrderAndEachSubtreeCollectionOnce) {
  std::string top = add_collection("Top", std::nullopt);
  std::string child = add_collection("Child", top);
  std::string a = add_item("a", top);
  std::string b = add_item("b");
  ASSERT_TRUE(store_->set_note(b, "note").ok());
  ASSERT_TRUE(store_->set_favourite({b}, true).ok());
  auto cat = store_->add_tag(b, "cat");
  ASSERT_TRUE(cat.ok() && *cat);
  ASSERT_TRUE(store_->add_ai_tags(b, {"dog"}).ok());

  // The unknown id is dropped without an error, and the items keep the order asked for, b before
  // a. Child is named twice and also lies in Top's subtree, yet it is captured once, at its first
  // place, ahead of its parent.
  store::Snapshot snap = store_->capture({b, "no-such-item", a}, {child, top, child});
  ASSERT_EQ(snap.items.size(), 2u);
  EXPECT_EQ(snap.items[0].id, b);
  EXPECT_EQ(snap.items[0].note, "note");
  EXPECT_TRUE(snap.items[0].favourite);
  EXPECT_EQ(snap.items[0].home, inbox_);
  ASSERT_EQ(snap.items[0].tags.size(), 2u);
  // The outer * unwraps the result and the inner one the optional tag id inside it. The state
  // keeps who set the tag, so a restore can tell a user's tag from an AI one.
  EXPECT_EQ(snap.items[0].tags[0], (ItemState::TagState{**cat, "user", "cat"}));
  EXPECT_EQ(snap.items[0].tags[1].source, "ai");
  EXPECT_EQ(snap.items[0].tags[1].name, "dog");
  EXPECT_EQ(snap.items[1].id, a);
  EXPECT_EQ(snap.items[1].home, top);

  ASSERT_EQ(snap.collections.size(), 2u);
  EXPECT_EQ(snap.collections[0].id, child);
  EXPECT_EQ(snap.collections[1].id, top);
  EXPECT_EQ(snap.collections[1], *lib().collection(top));
}

TEST_F(UndoTest, UndoingTrashRestoresItemsToTheirCollections) {
  std::string work = add_collection("Work", std::nullopt);
  std::string a = add_item("a", work);
  std::string b = add_item("b");
  store::Snapshot snap = store_->capture({a, b}, {});
  now_ = 200;
  ASSERT_TRUE(store_->set_trashed({a, b}, true).ok());
  // Moving a out of Work as well means that clearing the trash mark isn't enough: the restore has
  // to put its home back too.
  ASSERT_TRUE(store_->move_to_collection({a}, inbox_).ok());

  now_ = 300;
  ASSERT_TRUE(store_->restore(snap).ok());
  for (const auto& id : {a, b}) {
    ASSERT_NE(lib().item(id), nullptr);
    EXPECT_FALSE(lib().item(id)->deletedAt.has_value());
    // The restore counts as a new change, so the row carries the time of the restore, 300, and
    // neither the captured 100 nor the 200 of the trashing.
    EXPECT_EQ(query("SELECT modifiedAt FROM item WHERE id = '" + id + "'"), "300.0");
  }
  EXPECT_EQ(lib().home_id(a), work);
  EXPECT_EQ(lib().home_id(b), inbox_);
}

TEST_F(UndoTest, UndoingCollectionDeletionBringsBackTheSubtreeAndItsItems) {
  std::string top = add_collection("Top", std::nullopt);
  std::string child = add_collection("Child", top);
  std::string x = add_item("x", top);
  std::string y = add_item("y", child);
  // Top alone is named; Child comes along as part of its subtree. The items have to be named
  // themselves for their homes to be captured.
  store::Snapshot snap = store_->capture({x, y}, {top});
  ASSERT_TRUE(store_->delete_collection(top).ok());
  // Makes sure the deletion reached the mirror file. Otherwise finding the ids there after the
  // restore would prove nothing.
  ASSERT_EQ(mirror().find(child), std::string::npos);

  now_ = 400;
  ASSERT_TRUE(store_->restore(snap).ok());
  for (const auto& id : {top, child}) {
    ASSERT_NE(lib().collection(id), nullptr);
    EXPECT_TRUE(lib().collection(id)->live());
    EXPECT_EQ(lib().collection(id)->modifiedAt, 400);
    EXPECT_NE(mirror().find(id), std::string::npos);
  }
  EXPECT_EQ(lib().collection(child)->parentId, top);
  EXPECT_EQ(lib().home_id(x), top);
  EXPECT_EQ(lib().home_id(y), child);
}

// Whether the emptied rows are deleted yet or still waiting for their parts.
TEST_F(UndoTest, ItemsEmptiedFromTheTrashAreSkipped) {
  for (const bool rows_deleted : {true, false}) {
    SCOPED_TRACE(rows_deleted);
    std::string gone = add_item("gone");
    std::string kept = add_item("kept");
    store::Snapshot snap = store_->capture({gone, kept}, {});
    ASSERT_TRUE(store_->set_title(kept, "changed").ok());
    ASSERT_TRUE(store_->set_trashed({gone}, true).ok());
    // Emptying takes the items out of the library and hands back their rows; deleting those rows
    // is a separate, later step. The two rounds put the restore after and before that step.
    auto emptied = store_->empty_trash();
    ASSERT_TRUE(emptied.ok());
    if (rows_deleted) {
      ASSERT_TRUE(store_->delete_trash_rows(emptied->rows).ok());
    }

    ASSERT_TRUE(store_->restore(snap).ok());
    // In both rounds the emptied item stays away while its neighbour gets its title back, and the
    // restore succeeds despite the missing item.
    EXPECT_EQ(lib().item(gone), nullptr);
    EXPECT_EQ(lib().item(kept)->title, "kept");
    // In the round that waited, this shows the restore didn't take the row back from deletion. In
    // the other the rows are already gone, and deleting them again still succeeds.
    ASSERT_TRUE(store_->delete_trash_rows(emptied->rows).ok());
    EXPECT_EQ(query("SELECT count(*) FROM item WHERE id = '" + gone + "'"), "0");
  }
}

TEST_F(UndoTest, RemovedTagsComeBack) {
  std::string item = add_item("item");
  ASSERT_TRUE(store_->add_ai_tags(item, {"cat"}).ok());
  auto dog = store_->add_tag(item, "dog");
  ASSERT_TRUE(dog.ok() && *dog);
  // Picks the tag by name, so the test doesn't depend on the order in which tags_for lists the
  // two.
  std::string cat = lib().tags_for(item).at(0).name == "cat" ? lib().tags_for(item).at(0).id
                                                             : lib().tags_for(item).at(1).id;
  store::Snapshot snap = store_->capture({item}, {});

  // The AI tag's link turns 'rejected'; the user tag's last use deletes the tag row.
  ASSERT_TRUE(store_->remove_tag(item, cat).ok());
  ASSERT_TRUE(store_->remove_tag(item, **dog).ok());
  ASSERT_EQ(lib().tag(**dog), nullptr);

  ASSERT_TRUE(store_->restore(snap).ok());
  // The restored link is accepted again and keeps "ai" as its source; it doesn't turn into a user
  // tag.
  EXPECT_EQ(query("SELECT status || ' ' || source FROM itemTag WHERE tagId = '" + cat + "'"),
            "accepted ai");
  // The tag row is made again under its old id, so ids held from before the removal work once
  // more.
  ASSERT_NE(lib().tag(**dog), nullptr);
  EXPECT_EQ(lib().tag(**dog)->name, "dog");
  EXPECT_EQ(lib().tags_for(item).size(), 2u);
  EXPECT_NE(mirror().find("\"name\": \"dog\""), std::string::npos);
}

// Restoring writes back the parts its snapshot names and leaves the others as later writes made
// them.
TEST_F(UndoTest, RestoringWritesBackOnlyTheSnapshotsParts) {
  std::string work = add_collection("Work", std::nullopt);
  struct Part {
    const char* name;
    store::ItemParts parts;
    // Whether the item's part is as it was before the changes.
    std::function<bool(const records::Library&, const std::string&)> as_before;
  };
  const std::vector<Part> table = {
      {"title", {.title = true}, [](auto& lib, auto& id) { return lib.item(id)->title == "t0"; }},
      {"note", {.note = true}, [](auto& lib, auto& id) { return !lib.item(id)->note; }},
      {"favourite",
       {.favourite = true},
       [](auto& lib, auto& id) { return !lib.item(id)->favourite; }},
      {"hidden", {.hidden = true}, [](auto& lib, auto& id) { return !lib.item(id)->hiddenAt; }},
      {"trash", {.trash = true}, [](auto& lib, auto& id) { return lib.item(id)->live(); }},
      {"home", {.home = true}, [&](auto& lib, auto& id) { return lib.home_id(id) == inbox_; }},
      {"tags", {.tags = true}, [](auto& lib, auto& id) { return lib.tags_for(id).empty(); }},
  };
  for (const Part& part : table) {
    SCOPED_TRACE(part.name);
    std::string item = add_item("t0");
    // The snapshot names a single part, while all seven parts are changed below.
    store::Snapshot snap = store_->capture({item}, {}, part.parts);
    ASSERT_TRUE(store_->set_title(item, "t1").ok());
    ASSERT_TRUE(store_->set_note(item, "n1").ok());
    ASSERT_TRUE(store_->set_favourite({item}, true).ok());
    ASSERT_TRUE(store_->set_hidden({item}, true).ok());
    ASSERT_TRUE(store_->set_trashed({item}, true).ok());
    ASSERT_TRUE(store_->move_to_collection({item}, work).ok());
    ASSERT_TRUE(store_->add_tag(item, "red").ok());

    ASSERT_TRUE(store_->restore(snap).ok());
    for (const Part& other : table) {
      // Comparing addresses is true for the captured part alone. In the "title" round the title
      // must be t0 again while the note stays n1, the item stays in the trash and its home stays
      // Work; a part restored by mistake fails just like one left out.
      EXPECT_EQ(other.as_before(lib(), item), &other == &part) << other.name;
    }
  }
}

// What a restore would do: whether it changes anything, and how many of its items are gone.
TEST_F(UndoTest, RestoreEffectSaysWhetherARestoreWouldChangeAnything) {
  struct Case {
    const char* name;
    store::ItemParts parts;
    // Changes made after the capture of two items tagged "red" and of the collection "Work".
    std::function<void(const std::string&, const std::string&, const std::string&)> since;
    bool changes;
    size_t gone;
  };
  // Trashes the items and empties the trash, but leaves the rows waiting. They count as gone from
  // that moment.
  const auto empty = [&](const std::vector<std::string>& ids) {
    ASSERT_TRUE(store_->set_trashed(ids, true).ok());
    ASSERT_TRUE(store_->empty_trash().ok());
  };
  const auto retitle = [&](const std::string& id) {
    ASSERT_TRUE(store_->set_title(id, "changed").ok());
  };
  const std::vector<Case> cases = {
      {"nothing since", store::ItemParts::all(), [](auto&, auto&, auto&) {}, false, 0},
      {"a title", store::ItemParts::all(), [&](auto& a, auto&, auto&) { retitle(a); }, true, 0},
      {"a part the step leaves",
       {.favourite = true},
       [&](auto& a, auto&, auto&) { retitle(a); },
       false,
       0},
      {"all emptied", store::ItemParts::all(),
       [&](auto& a, auto& b, auto&) {
         // With both items gone nothing is left to write back, so the effect is no change and two
         // gone.
         empty({a, b});
       },
       false, 2},
      {"one emptied", store::ItemParts::all(),
       [&](auto& a, auto& b, auto&) {
         // The emptied item is counted as gone, while the retitled one can still be put back, so
         // the restore would change something.
         empty({a});
         retitle(b);
       },
       true, 1},
      {"the collection", store::ItemParts::all(),
       [&](auto&, auto&, auto& work) { ASSERT_TRUE(store_->rename_collection(work, "W").ok()); },
       true, 0},
      // Restoring links tags by name: the tag made again in another case is the same tag.
      {"a tag made again", store::ItemParts::all(),
       [&](auto& a, auto& b, auto&) {
         // Both links go before either is made again. Removing the last use deletes the tag row,
         // so "RED" starts as a new tag; handling one item at a time would keep the old "red"
         // alive through the other.
         for (const auto& id : {a, b}) {
           ASSERT_TRUE(store_->remove_tag(id, lib().tags_for(id).at(0).id).ok());
         }
         for (const auto& id : {a, b}) ASSERT_TRUE(store_->add_tag(id, "RED").ok());
       },
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string work = add_collection("Work", std::nullopt);
    std::string a = add_item("a", work);
    std::string b = add_item("b", work);
    for (const auto& id : {a, b}) ASSERT_TRUE(store_->add_tag(id, "red").ok());
    store::Snapshot snap = store_->capture({a, b}, {work}, c.parts);
    c.since(a, b, work);

    // Nothing is restored here. The effect is worked out from the snapshot and the library as it
    // stands after the changes.
    store::RestoreEffect effect = store_->restore_effect(snap);
    EXPECT_EQ(effect.changes, c.changes);
    EXPECT_EQ(effect.gone, c.gone);
  }
}

TEST_F(UndoTest, AFailingStatementRestoresNothing) {
  std::string a = add_item("a");
  std::string b = add_item("b");
  store::Snapshot snap = store_->capture({a, b}, {});
  ASSERT_TRUE(store_->set_title(a, "a2").ok());
  ASSERT_TRUE(store_->set_title(b, "b2").ok());
  // Makes SQLite refuse updates of b's row while a's can still be written. RAISE(ABORT) backs out
  // just the statement that hit it, so undoing whatever the restore wrote before that is up to the
  // restore itself. The trigger is temporary and lives with this connection.
  ASSERT_TRUE(store::StoreTestAccess::connection(*store_)
                  .execute_batch("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.item WHEN "
                                 "new.id = '" +
                                 b + "' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  // Held so that it can be compared afterwards with the library the store hands out.
  records::LibraryPtr before = store_->library();

  auto st = store_->restore(snap);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "refused");
  // The row of a keeps its later title although nothing blocked its update, so the restore takes
  // effect as a whole or not at all.
  EXPECT_EQ(query("SELECT title FROM item WHERE id = '" + a + "'"), "a2");
  // The store still hands out the same library as before, so readers don't see a half-restored
  // state.
  EXPECT_EQ(store_->library(), before);
  EXPECT_EQ(lib().item(a)->title, "a2");
}

}  // namespace
