/*
 * Checks how a store creates, renames, pins, moves and deletes collections, files items into them
 * and links tags. A typical test writes through store(), then compares the in-memory snapshot
 * behind lib(), the database rows read with query() and count(), and sometimes the JSON mirror on
 * disk. Raw sql() goes past the store: it changes rows as another program would, or plants
 * triggers that make a write fail partway. After such a failure the tests expect both the rows and
 * the library handle to be what they were before. Rows changed by sql() reach the snapshot only
 * through reload() or a store call that reads them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/store.h"
#include "library/util/clock.h"
#include "store_test_support.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using store::Store;

class StoreCollections : public StoreFixture {
 protected:
  // The clock is set before the base set-up, so anything stamped during that set-up already counts
  // from 1000. The Inbox is looked up afterwards, since lib() needs the library that the base
  // set-up provides.
  void SetUp() override {
    clock_ = 1000;
    StoreFixture::SetUp();
    inbox_ = lib().inbox()->id;
  }
  // Each reading is one later than the last: 1001, 1002 and so on. Two equal stamps therefore
  // prove a single reading of the clock, and two different ones show which was taken first;
  // several tests rest on this.
  double tick() override { return clock_ += 1; }
  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string. On failure the caller gets an empty id and the test goes on, already
  // marked as failed.
  std::string create(const std::string& name, std::optional<std::string> parent = std::nullopt) {
    auto id = store().create_collection(name, parent);
    EXPECT_TRUE(id.ok()) << id.error().full();
    return id.ok() ? *id : "";
  }
  // A failed ASSERT here leaves only this helper; the calling test is marked as failed but carries
  // on.
  void insert(const std::string& id, std::optional<std::string> collection = std::nullopt) {
    records::NewItem item;
    item.id = id;
    item.kind = records::ItemKind::Text;
    item.createdAt = item.addedAt = 10;
    auto st = store().insert_item(item, collection);
    ASSERT_TRUE(st.ok()) << st.error().full();
  }
  // Dereferences the lookup without a check, so the id must be in the snapshot. Deleted
  // collections still qualify, as they stay there with deletedAt set. Call it again after a write,
  // because the reference belongs to the snapshot it was read from.
  const records::Collection& coll(const std::string& id) { return *lib().collection(id); }
  std::string mirror() { return test_support::read_file(root_ / "library.orlith.json"); }
  // Keeps the order of the snapshot's own tag list, which is by name without regard to case.
  std::vector<std::string> tag_names() {
    std::vector<std::string> names;
    for (const auto& tag : lib().tags()) names.push_back(tag.name);
    return names;
  }
  // Keeps the order in which the item's links were made, and shows no rejected links, unlike
  // links_of().
  std::vector<std::string> item_tags(const std::string& item) {
    std::vector<std::string> names;
    for (const auto& tag : lib().tags_for(item)) names.push_back(tag.name);
    return names;
  }

  std::string inbox_;
};

TEST_F(StoreCollections, CreateCleansNameAndChoosesParent) {
  std::string top = create("Top");
  std::string gone = create("Gone");
  ASSERT_TRUE(store().delete_collection(gone).ok());

  struct Case {
    std::string name;
    std::optional<std::string> parent;
    std::string expected_name;
    std::optional<std::string> expected_parent;
  };
  // An unusable parent does not fail a creation: under the Inbox, a deleted collection or an
  // unknown id, the new collection lands at the top level. move_collection() refuses the same
  // three targets.
  const std::vector<Case> cases = {
      {"  Trips \n", top, "Trips", top},
      {" \t ", std::nullopt, "Untitled Collection", std::nullopt},
      {"Under inbox", inbox_, "Under inbox", std::nullopt},
      {"Under deleted", gone, "Under deleted", std::nullopt},
      {"Under missing", "nope", "Under missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = create(c.name, c.parent);
    EXPECT_EQ(lib().collections().back().id, id);
    EXPECT_EQ(coll(id).name, c.expected_name);
    EXPECT_EQ(coll(id).parentId, c.expected_parent);
    EXPECT_EQ(query("SELECT name FROM collection WHERE id = '" + id + "'"), c.expected_name);
    // Holds only if both stamps come from one clock reading; two readings would differ by 1.
    EXPECT_EQ(coll(id).createdAt, coll(id).modifiedAt);
  }
  EXPECT_NE(mirror().find("Trips"), std::string::npos);
}

TEST_F(StoreCollections, SortIndexFollowsLargestLiveSibling) {
  std::string parent = create("Parent");
  std::string a = create("A", parent);
  std::string b = create("B", parent);
  std::string c = create("C", parent);
  EXPECT_EQ(coll(a).sortIndex, 0);
  EXPECT_EQ(coll(b).sortIndex, 1);
  EXPECT_EQ(coll(c).sortIndex, 2);
  // With A (0) and C (2) deleted, B at 1 is the largest live sibling, so D gets 2. Counting the
  // live siblings would give 1, and including deleted ones would give 3.
  ASSERT_TRUE(store().delete_collection(a).ok());
  ASSERT_TRUE(store().delete_collection(c).ok());
  EXPECT_EQ(coll(create("D", parent)).sortIndex, 2);
  EXPECT_EQ(coll(create("Top")).sortIndex, 1);  // the Inbox (-1) is not a sibling
}

TEST_F(StoreCollections, RenamePinAndMoveKeepPosition) {
  std::string a = create("A");
  std::string b = create("B");
  // New collections are appended, so with B last, A is the one before it. The index is kept to
  // show that later changes replace A in place.
  size_t position = lib().collections().size() - 2;

  ASSERT_TRUE(store().rename_collection(a, "  Alpha ").ok());
  EXPECT_EQ(lib().collections()[position].name, "Alpha");
  EXPECT_EQ(query("SELECT name FROM collection WHERE id = '" + a + "'"), "Alpha");

  // A blank new name counts as success but changes nothing, not even the modification time.
  double modified = coll(a).modifiedAt;
  ASSERT_TRUE(store().rename_collection(a, "   ").ok());
  EXPECT_EQ(coll(a).name, "Alpha");
  EXPECT_EQ(coll(a).modifiedAt, modified);

  ASSERT_TRUE(store().set_collection_pinned(a, true).ok());
  ASSERT_TRUE(coll(a).pinnedAt);
  // The pin and the modification are stamped by separate clock readings, the pin first.
  EXPECT_LT(*coll(a).pinnedAt, coll(a).modifiedAt);
  EXPECT_EQ(count("SELECT pinnedAt IS NOT NULL FROM collection WHERE id = '" + a + "'"), 1);
  ASSERT_TRUE(store().set_collection_pinned(a, false).ok());
  EXPECT_FALSE(coll(a).pinnedAt);

  // A move changes the parent but not the sort index. A starts at 0 and B at 1, so an index worked
  // out afresh on the return to the top level would be 2.
  int64_t sort_index = coll(a).sortIndex;
  ASSERT_TRUE(store().move_collection(a, b).ok());
  EXPECT_EQ(coll(a).parentId, b);
  EXPECT_EQ(query("SELECT parentId FROM collection WHERE id = '" + a + "'"), b);
  ASSERT_TRUE(store().move_collection(a, std::nullopt).ok());
  EXPECT_EQ(coll(a).parentId, std::nullopt);
  EXPECT_EQ(coll(a).sortIndex, sort_index);
  EXPECT_EQ(lib().collections()[position].id, a);
}

// Another program deletes a collection, or files it elsewhere, while this one still shows it:
// a rename, a pin or a move writes what it changes, and leaves the rest of the row as it is.
TEST_F(StoreCollections, AChangeLeavesWhatAnotherProgramWroteToTheRest) {
  struct Case {
    const char* name;
    std::function<util::Status(const std::string& id)> change;
  };
  const std::string parent = create("Parent");
  const std::vector<Case> cases = {
      {"rename", [&](const std::string& id) { return store().rename_collection(id, "Renamed"); }},
      {"pin", [&](const std::string& id) { return store().set_collection_pinned(id, true); }},
      {"move", [&](const std::string& id) { return store().move_collection(id, parent); }},
  };
  for (const Case& c : cases) {
    const std::string id = create(std::string("Gone ") + c.name);
    // There is no reload, so the snapshot still has the collection live with its old sort index. A
    // change that wrote the whole row back from memory would wipe out the 5 and the 77.
    sql("UPDATE collection SET deletedAt = 5, sortIndex = 77 WHERE id = '" + id + "'");
    ASSERT_TRUE(c.change(id).ok()) << c.name;
    EXPECT_EQ(count("SELECT count(*) FROM collection WHERE id = '" + id +
                    "' AND deletedAt = 5 AND sortIndex = 77"),
              1)
        << c.name;
  }
}

TEST_F(StoreCollections, RefusedCollectionChangesLeaveEverything) {
  std::string top = create("Top");
  std::string child = create("Child", top);
  std::string grandchild = create("Grandchild", child);
  std::string gone = create("Gone");
  ASSERT_TRUE(store().delete_collection(gone).ok());

  struct Case {
    const char* name;
    std::function<util::Status()> write;
    std::string message;
  };
  // The loop check has to follow the whole chain of parents, as Grandchild is two levels below
  // Top, and has to count Top itself. The last case passes no items at all, so the target is
  // checked even when there is nothing to move.
  const std::vector<Case> cases = {
      {"under grandchild", [&] { return store().move_collection(top, grandchild); },
       "That Would Make a Loop"},
      {"under itself", [&] { return store().move_collection(top, top); }, "That Would Make a Loop"},
      {"under inbox", [&] { return store().move_collection(top, inbox_); }, "no such collection"},
      {"under deleted", [&] { return store().move_collection(top, gone); }, "no such collection"},
      {"under missing", [&] { return store().move_collection(top, "nope"); }, "no such collection"},
      {"move missing", [&] { return store().move_collection("nope", std::nullopt); },
       "no such collection"},
      {"rename missing", [&] { return store().rename_collection("nope", "x"); },
       "no such collection"},
      {"pin missing", [&] { return store().set_collection_pinned("nope", true); },
       "no such collection"},
      {"delete inbox", [&] { return store().delete_collection(inbox_); },
       "the Inbox cannot be deleted"},
      {"items into deleted", [&] { return store().move_to_collection({}, gone); },
       "no such collection"},
  };
  // Taken once for all cases: after each refusal the store must still hand out this very library,
  // so a refused change may not publish a new one.
  auto before = store().library();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = c.write();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), c.message);
    EXPECT_EQ(store().library(), before);
  }
  EXPECT_EQ(coll(top).parentId, std::nullopt);
}

TEST_F(StoreCollections, DeleteMarksSubtreeAndMovesItemsToInbox) {
  std::string top = create("Top");
  std::string child = create("Child", top);
  std::string grandchild = create("Grandchild", child);
  std::string other = create("Other");
  insert("in-top", top);
  insert("in-grandchild", grandchild);
  insert("in-other", other);
  // Holds on to the snapshot from before the deletion. The last two checks show that a reader
  // keeps seeing Top live and its item at home there.
  records::LibraryPtr reader = store().library();

  ASSERT_TRUE(store().delete_collection(top).ok());
  double when = *coll(top).deletedAt;
  // The whole subtree carries one stamp, taken from a single clock reading.
  for (const auto& id : {top, child, grandchild}) {
    EXPECT_EQ(coll(id).deletedAt, when);
    EXPECT_EQ(coll(id).modifiedAt, when);
    EXPECT_EQ(count("SELECT deletedAt IS NOT NULL FROM collection WHERE id = '" + id + "'"), 1);
  }
  EXPECT_TRUE(coll(other).live());
  EXPECT_EQ(lib().home_id("in-top"), inbox_);
  EXPECT_EQ(lib().home_id("in-grandchild"), inbox_);
  EXPECT_EQ(lib().home_id("in-other"), other);
  // The two are in-top and in-grandchild; in-other keeps its home. The items are refiled and stay
  // live, only the collections are marked as deleted.
  EXPECT_EQ(count("SELECT count(*) FROM itemCollection WHERE collectionId = '" + inbox_ + "'"), 2);
  EXPECT_TRUE(lib().item("in-top")->live());
  // The search is case-sensitive, so the item id in-grandchild would not match; only the
  // collection's name would.
  EXPECT_EQ(mirror().find("Grandchild"), std::string::npos);

  EXPECT_TRUE(reader->collection(top)->live());
  EXPECT_EQ(reader->home_id("in-top"), top);
}

TEST_F(StoreCollections, DeleteFailingMidwayChangesNothing) {
  std::string top = create("Top");
  std::string child = create("Child", top);
  insert("a", child);
  // Refiling an item updates its itemCollection row, so this trigger stops the deletion there. A
  // TEMP trigger acts only on the connection that created it, so sql() must share the store's
  // connection.
  sql("CREATE TEMP TRIGGER fail BEFORE UPDATE ON itemCollection "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  auto before = store().library();
  auto st = store().delete_collection(top);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "boom");
  // The deletion marks and the item moves stand or fall together: neither Top nor Child may keep a
  // mark once a move has failed.
  EXPECT_EQ(count("SELECT count(*) FROM collection WHERE deletedAt IS NOT NULL"), 0);
  EXPECT_EQ(store().library(), before);
}

TEST_F(StoreCollections, DeleteWithoutInboxFails) {
  std::string top = create("Top");
  sql("UPDATE collection SET deletedAt = 1 WHERE isInbox = 1");
  ASSERT_TRUE(store().reload().ok());
  auto st = store().delete_collection(top);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "no inbox");
}

TEST_F(StoreCollections, MoveItemsIntoCollection) {
  std::string a = create("A");
  insert("x");
  insert("y", a);
  // y is already in A; moving it there again succeeds and leaves it with one row, hence 2 rows in
  // all.
  ASSERT_TRUE(store().move_to_collection({"x", "y"}, a).ok());
  EXPECT_EQ(lib().home_id("x"), a);
  EXPECT_EQ(count("SELECT count(*) FROM itemCollection WHERE collectionId = '" + a + "'"), 2);
  // x has to be out of A before the failing batch below, or a move that was wrongly kept would
  // look the same as one rolled back.
  ASSERT_TRUE(store().move_to_collection({"x"}, inbox_).ok());
  EXPECT_EQ(lib().home_id("x"), inbox_);

  // An unknown item fails on its foreign key and rolls back the moves before it.
  auto before = store().library();
  EXPECT_FALSE(store().move_to_collection({"x", "ghost"}, a).ok());
  EXPECT_EQ(query("SELECT collectionId FROM itemCollection WHERE itemId = 'x'"), inbox_);
  EXPECT_EQ(store().library(), before);
}

TEST_F(StoreCollections, TagsIgnoreAsciiCaseAndLinkOnce) {
  insert("a");
  insert("b");
  auto first = store().add_tag("a", " Zebra ");
  // The outer result tells whether the write worked, the optional inside whether there is a tag id
  // at all.
  ASSERT_TRUE(first.ok() && first->has_value());
  auto again = store().add_tag("a", "zEBRA");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  auto other = store().add_tag("b", "ZEBRA");
  EXPECT_EQ(*other, *first);
  EXPECT_EQ(count("SELECT count(*) FROM itemTag WHERE itemId = 'a'"), 1);
  EXPECT_EQ(item_tags("a"), std::vector<std::string>{"Zebra"});

  ASSERT_TRUE(store().add_tag("a", "apple").ok());
  ASSERT_TRUE(store().add_tag("a", "Mango").ok());
  // The full list ignores case, where plain byte order would put apple last. The item's own list
  // follows the linking order instead, so Zebra comes first there.
  EXPECT_EQ(tag_names(), (std::vector<std::string>{"apple", "Mango", "Zebra"}));
  EXPECT_EQ(item_tags("a"), (std::vector<std::string>{"Zebra", "apple", "Mango"}));
  EXPECT_NE(mirror().find("Mango"), std::string::npos);

  // A blank name, like an unknown item, is no error: the call succeeds with an empty optional and
  // leaves no tag row behind.
  for (const char* name : {"", "   "}) EXPECT_FALSE(*store().add_tag("a", name));
  EXPECT_FALSE(*store().add_tag("missing", "x"));
  EXPECT_EQ(count("SELECT count(*) FROM tag WHERE name = 'x'"), 0);
}

TEST_F(StoreCollections, EnsureTagFindsRowOutsideSnapshot) {
  // The row is only in the database, not in the snapshot. ensure_tag() has to find it there
  // despite the different case, return its id rather than add a second row, and bring it into the
  // snapshot.
  sql("INSERT INTO tag (id, name) VALUES ('t-1', 'Orlith')");
  auto id = store().ensure_tag("orlith");
  ASSERT_TRUE(id.ok()) << id.error().full();
  EXPECT_EQ(*id, "t-1");
  EXPECT_EQ(count("SELECT count(*) FROM tag"), 1);
  ASSERT_NE(lib().tag("t-1"), nullptr);
}

TEST_F(StoreCollections, RemovedAiTagStaysRejectedUserTagComesBack) {
  insert("a");
  ASSERT_TRUE(store().add_ai_tags("a", {"cat", " ", "dog"}).ok());
  std::string cat = lib().links_of("a")->front().tagId;
  EXPECT_EQ(lib().links_of("a")->front().source, "ai");

  ASSERT_TRUE(store().remove_tag("a", cat).ok());
  // Removing an AI link keeps its row as rejected, and that row is what stops a later AI run from
  // linking the tag again, whatever its case.
  EXPECT_EQ(query("SELECT status FROM itemTag WHERE tagId = '" + cat + "'"), "rejected");
  EXPECT_NE(lib().tag(cat), nullptr);  // a rejected link still uses the tag
  ASSERT_TRUE(store().add_ai_tags("a", {"Cat"}).ok());
  EXPECT_EQ(item_tags("a"), std::vector<std::string>{"dog"});

  // The user may still take it: the rejected link becomes an accepted user link.
  ASSERT_TRUE(store().add_tag("a", "cat").ok());
  EXPECT_EQ(query("SELECT source || status FROM itemTag WHERE tagId = '" + cat + "'"),
            "useraccepted");

  auto pen = store().add_tag("a", "pen");
  ASSERT_TRUE(pen.ok());
  std::string pen_id = **pen;
  ASSERT_TRUE(store().remove_tag("a", pen_id).ok());
  // A user link is deleted outright, and the tag goes with it once no link uses it.
  EXPECT_EQ(count("SELECT count(*) FROM tag WHERE id = '" + pen_id + "'"), 0);
  EXPECT_EQ(lib().tag(pen_id), nullptr);
  // The quotes keep longer words that contain pen from matching.
  EXPECT_EQ(mirror().find("\"pen\""), std::string::npos);
  auto pen_again = store().add_tag("a", "pen");
  ASSERT_TRUE(pen_again.ok());
  // cat was linked before dog, but taking it back as a user tag puts it after dog.
  EXPECT_EQ(item_tags("a"), (std::vector<std::string>{"dog", "cat", "pen"}));

  EXPECT_TRUE(store().remove_tag("a", "not-linked").ok());
  EXPECT_TRUE(store().remove_tag("nobody", cat).ok());
}

TEST_F(StoreCollections, FailingTagWritesKeepSnapshot) {
  insert("a");
  ASSERT_TRUE(store().add_tag("a", "keep").ok());
  std::string keep = lib().links_of("a")->front().tagId;
  // Removing the last link also deletes the tag. The trigger fails that second step, so the link's
  // removal, already done, must be undone with it.
  sql("CREATE TEMP TRIGGER fail BEFORE DELETE ON tag BEGIN SELECT RAISE(ABORT, 'boom'); END");
  auto before = store().library();
  EXPECT_FALSE(store().remove_tag("a", keep).ok());
  EXPECT_EQ(count("SELECT count(*) FROM itemTag"), 1);  // the link's removal was rolled back
  EXPECT_EQ(store().library(), before);

  // The first failing AI tag ends the run; tags linked before it stay.
  sql("DROP TRIGGER fail; CREATE TEMP TRIGGER fail BEFORE INSERT ON itemTag WHEN "
      "(SELECT name FROM tag WHERE id = new.tagId) = 'bad' BEGIN SELECT RAISE(ABORT, 'boom'); END");
  // The trigger looks up the tag's name by id, so it fires only for the link of bad, after that
  // tag's row exists. good is already stored and in the snapshot by then, and later is never
  // tried.
  auto st = store().add_ai_tags("a", {"good", "bad", "later"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(item_tags("a"), (std::vector<std::string>{"keep", "good"}));
  EXPECT_EQ(count("SELECT count(*) FROM tag WHERE name = 'later'"), 0);
}

}  // namespace
