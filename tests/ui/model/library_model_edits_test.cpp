// The library model's edits, undo stack and notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library/support/store_access.h"
#include "library_model_test_support.h"
#include "support/file_size_limit.h"

namespace {

using model::JobKind;
using records::ItemKind;
using Strings = std::vector<std::string>;

class ModelEdits : public ModelTest {};

TEST_F(ModelEdits, UndoWithAnEmptyStackSaysSoWithoutRedrawing) {
  open();
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Nothing to undo"});
  EXPECT_EQ(notifies_, 0);
}

TEST_F(ModelEdits, TrashCountsTheGivenItemsAndUndoes) {
  std::string a = seed_item(ItemKind::Text, "a");
  std::string b = seed_item(ItemKind::Text, "b");
  std::string c = seed_item(ItemKind::Text, "c");
  open();

  with([](auto& m, auto& cx) { m.trash({}, cx); });
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(notifies_, 0);
  EXPECT_TRUE(m().undo_stack().empty());

  with([&](auto& m, auto& cx) { m.trash({a}, cx); });
  EXPECT_EQ(take_events(), Strings{"undo: Moved 1 item to the Trash"});
  with([&](auto& m, auto& cx) { m.trash({b, c, "unknown"}, cx); });
  EXPECT_EQ(take_events(), Strings{"undo: Moved 3 items to the Trash"});
  EXPECT_FALSE(lib().item(b)->live());

  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Undid Move to Trash"});
  EXPECT_TRUE(lib().item(b)->live());
  EXPECT_FALSE(lib().item(a)->live());
}

TEST_F(ModelEdits, TheStackKeepsTheLastFiftySteps) {
  std::string a = seed_item(ItemKind::Text, "a");
  open();
  for (int i = 0; i < 51; ++i) {
    with([&](auto& m, auto& cx) { m.set_favourite({a}, i % 2 == 0, cx); });
  }
  ASSERT_EQ(m().undo_stack().size(), 50u);
  // The first step (favourite on) is gone: the oldest left is its opposite.
  EXPECT_EQ(m().undo_stack().front().label, "Unfavourite");
  for (int i = 0; i < 50; ++i) with([](auto& m, auto& cx) { m.undo(cx); });
  take_events();
  // Undoing everything left restores the state after the first edit.
  EXPECT_TRUE(lib().item(a)->favourite);
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Nothing to undo"});
}

TEST_F(ModelEdits, NoticesOfTheItemEdits) {
  std::string a = seed_item(ItemKind::Text, "a");
  std::string b = seed_item(ItemKind::Text, "b");
  auto work = seed().create_collection("Work", std::nullopt);
  ASSERT_TRUE(work.ok());
  ASSERT_TRUE(seed().set_trashed({a}, true).ok());  // for the restore to change it
  open();

  struct Case {
    std::function<void(model::LibraryModel&, model::ModelContext&)> edit;
    Strings events;
    std::string label;
  };
  const std::vector<Case> cases = {
      {[&](auto& m, auto& cx) {
         m.move_items({a, b}, *work, cx);
       },
       {"undo: Moved 2 items to Work"},
       "Move"},
      {[&](auto& m, auto& cx) { m.restore({a}, cx); }, {"undo: Restored 1 item"}, "Restore"},
      {[&](auto& m, auto& cx) { m.set_hidden({a}, true, cx); }, {"undo: Hidden from All"}, "Hide"},
      {[&](auto& m, auto& cx) { m.set_hidden({a}, false, cx); },
       {"undo: Shown in All Again"},
       "Show"},
      {[&](auto& m, auto& cx) { m.set_favourite({a}, true, cx); },
       {"toast: Added to Favourites"},
       "Favourite"},
      {[&](auto& m, auto& cx) { m.set_favourite({a}, false, cx); },
       {"toast: Removed from Favourites"},
       "Unfavourite"},
      {[&](auto& m, auto& cx) { m.add_tag(a, "red", cx); }, {}, "Add Tag"},
      {[&](auto& m, auto& cx) { m.pin_collection(*work, true, cx); }, {}, "Pin"},
      {[&](auto& m, auto& cx) { m.rename_collection(*work, " Play ", cx); },
       {},
       "Rename Collection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int before = notifies_;
    with(c.edit);
    EXPECT_EQ(take_events(), c.events);
    EXPECT_EQ(m().undo_stack().back().label, c.label);
    EXPECT_GT(notifies_, before);
  }
  EXPECT_EQ(lib().collection(*work)->name, "Play");
  EXPECT_EQ(lib().home_id(a), *work);
}

TEST_F(ModelEdits, GuardsRecordAndWriteNothing) {
  std::string a = seed_item(ItemKind::Text, "Title");
  auto work = seed().create_collection("Work", std::nullopt);
  ASSERT_TRUE(work.ok());
  open();
  with([&](auto& m, auto& cx) {
    m.rename_item(a, "  Title \n", cx);
    m.rename_item("unknown", "x", cx);
    m.add_tag(a, "   ", cx);
    m.rename_collection(*work, " Work ", cx);
    m.rename_collection(*work, "  ", cx);
    m.delete_collection("unknown", cx);
    m.set_note("unknown", "x", cx);
  });
  EXPECT_TRUE(m().undo_stack().empty());
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(notifies_, 0);
}

TEST_F(ModelEdits, AFailedWriteShowsItsMessageAndKeepsItsStep) {
  auto parent = seed().create_collection("Parent", std::nullopt);
  ASSERT_TRUE(parent.ok());
  auto child = seed().create_collection("Child", *parent);
  ASSERT_TRUE(child.ok());
  open();

  with([&](auto& m, auto& cx) { m.move_collection(*parent, *child, cx); });
  EXPECT_EQ(take_events(), Strings{"toast: That Would Make a Loop"});
  EXPECT_GT(notifies_, 0);
  ASSERT_EQ(m().undo_stack().size(), 1u);
  EXPECT_EQ(m().undo_stack().back().label, "Move Collection");

  auto before = lib().collections();
  // The step can change nothing: the undo passes over it rather than claim it undid something.
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Nothing to undo"});
  EXPECT_EQ(lib().collections().size(), before.size());
  EXPECT_EQ(lib().collection(*parent)->parentId, std::nullopt);
}

TEST_F(ModelEdits, AnEditOnAFullDiskSaysTheDiskIsFull) {
  std::string a = seed_item(ItemKind::Text, "a");
  open();
  // A database that may not grow by one page fails every growing write as a full disk does.
  auto& db = store::StoreTestAccess::connection(store_now());
  ASSERT_TRUE(db.execute("PRAGMA max_page_count = 1").ok());  // kept at its present size
  const std::string large(200'000, 'x');
  struct Case {
    const char* label;
    std::function<void(model::LibraryModel&, model::ModelContext&)> edit;
  };
  const std::vector<Case> cases = {
      {"rename", [&](auto& m, auto& cx) { m.rename_item(a, large, cx); }},
      {"note", [&](auto& m, auto& cx) { m.set_note(a, large, cx); }},
      {"tag", [&](auto& m, auto& cx) { m.add_tag(a, large, cx); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    with(c.edit);
    EXPECT_EQ(take_events(), Strings{"toast: The disk is full"});
  }
  EXPECT_EQ(lib().item(a)->title, "a");
}

TEST_F(ModelEdits, DeletingACollectionUndoesIntoTheSameHomes) {
  auto parent = seed().create_collection("Trips", std::nullopt);
  ASSERT_TRUE(parent.ok());
  auto child = seed().create_collection("Rome", *parent);
  ASSERT_TRUE(child.ok());
  std::string a = seed_item(ItemKind::Text, "a");
  std::string b = seed_item(ItemKind::Text, "b");
  ASSERT_TRUE(seed().move_to_collection({a}, *parent).ok());
  ASSERT_TRUE(seed().move_to_collection({b}, *child).ok());
  open();

  with([&](auto& m, auto& cx) { m.delete_collection(*parent, cx); });
  EXPECT_EQ(take_events(), Strings{"undo: Deleted \u201cTrips\u201d"});
  EXPECT_EQ(lib().home_id(b), lib().inbox()->id);

  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Undid Delete Collection"});
  EXPECT_TRUE(lib().collection(*parent)->live());
  EXPECT_TRUE(lib().collection(*child)->live());
  EXPECT_EQ(lib().home_id(a), *parent);
  EXPECT_EQ(lib().home_id(b), *child);
}

TEST_F(ModelEdits, EmptyingTheTrashCountsAndKeepsTheStack) {
  std::string a = seed_item(ItemKind::Text, "a");
  open();
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: The Trash is already empty"});
  EXPECT_EQ(notifies_, 1);

  with([&](auto& m, auto& cx) { m.trash({a}, cx); });
  take_events();
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Removed 1 item for good"});
  EXPECT_EQ(lib().item(a), nullptr);
  EXPECT_EQ(m().undo_stack().size(), 1u);
}

// Items emptied from the Trash are gone for good: an undo passes over the steps that can no
// longer change anything and takes back the one before them, or has nothing to undo.
TEST_F(ModelEdits, AnUndoPassesOverStepsWhoseItemsWereRemovedForGood) {
  std::string kept = seed_item(ItemKind::Text, "kept");
  const Strings trashed = {seed_item(ItemKind::Text, "a"), seed_item(ItemKind::Text, "b"),
                           seed_item(ItemKind::Text, "c")};
  open();
  with([&](auto& m, auto& cx) {
    m.set_favourite({kept}, true, cx);
    m.trash(trashed, cx);
    m.empty_trash(cx);
  });
  take_events();

  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Undid Favourite"});
  EXPECT_FALSE(lib().item(kept)->favourite);
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Nothing to undo"});
  EXPECT_TRUE(m().undo_stack().empty());
}

// A step of which some items were removed for good since takes back the others and says how
// many are gone.
TEST_F(ModelEdits, AnUndoOfPartlyRemovedItemsTakesBackTheRestAndCountsTheGone) {
  open();
  struct Case {
    size_t gone;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {1, "toast: Undid Hide \u00b7 1 item was removed for good"},
      {2, "toast: Undid Hide \u00b7 2 items were removed for good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gone);
    Strings ids;
    for (size_t i = 0; i <= c.gone; ++i) ids.push_back(seed_item(ItemKind::Text));
    const Strings gone(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(c.gone));
    with([&](auto& m, auto& cx) {
      m.set_hidden(ids, true, cx);
      m.trash(gone, cx);
      m.empty_trash(cx);
    });
    take_events();

    with([](auto& m, auto& cx) { m.undo(cx); });
    EXPECT_EQ(take_events(), Strings{c.notice});
    EXPECT_FALSE(lib().item(ids.back())->hiddenAt.has_value());
    EXPECT_TRUE(m().undo_stack().empty());
  }
}

// An edit that would leave everything as it is records no step, writes nothing and says nothing,
// so that no undo later claims to take it back; an edit that changes some of its items records
// its step as before.
TEST_F(ModelEdits, EditsThatChangeNothingRecordNothing) {
  auto work = seed().create_collection("Work", std::nullopt);
  ASSERT_TRUE(work.ok());
  auto child = seed().create_collection("Child", *work);
  ASSERT_TRUE(child.ok());
  auto gone = seed().create_collection("Gone", std::nullopt);
  ASSERT_TRUE(gone.ok());
  ASSERT_TRUE(seed().delete_collection(*gone).ok());
  ASSERT_TRUE(seed().set_collection_pinned(*child, true).ok());
  std::string a = seed_item(ItemKind::Text, "a");
  std::string b = seed_item(ItemKind::Text, "b");
  std::string t = seed_item(ItemKind::Text, "t");
  ASSERT_TRUE(seed().set_favourite({a}, true).ok());
  ASSERT_TRUE(seed().set_hidden({a}, true).ok());
  ASSERT_TRUE(seed().set_trashed({t}, true).ok());
  ASSERT_TRUE(seed().move_to_collection({a}, *work).ok());
  ASSERT_TRUE(seed().add_tag(a, "sunset").ok());
  auto other = seed().add_tag(b, "other");
  ASSERT_TRUE(other.ok() && *other);
  open();

  struct Case {
    const char* label;
    std::function<void(model::LibraryModel&, model::ModelContext&)> edit;
  };
  const std::vector<Case> cases = {
      {"a tag the item has, in another case",
       [&](auto& m, auto& cx) { m.add_tag(a, "SUNSET", cx); }},
      {"a tag the item has not", [&](auto& m, auto& cx) { m.remove_tag(a, **other, cx); }},
      {"favourite", [&](auto& m, auto& cx) { m.set_favourite({a}, true, cx); }},
      {"unfavourite", [&](auto& m, auto& cx) { m.set_favourite({b}, false, cx); }},
      {"hide", [&](auto& m, auto& cx) { m.set_hidden({a}, true, cx); }},
      {"show", [&](auto& m, auto& cx) { m.set_hidden({b}, false, cx); }},
      {"trash",
       [&](auto& m, auto& cx) {
         m.trash({t, "unknown"}, cx);
       }},
      {"restore",
       [&](auto& m, auto& cx) {
         m.restore({a, b}, cx);
       }},
      {"move items", [&](auto& m, auto& cx) { m.move_items({a}, *work, cx); }},
      {"pin", [&](auto& m, auto& cx) { m.pin_collection(*child, true, cx); }},
      {"unpin", [&](auto& m, auto& cx) { m.pin_collection(*work, false, cx); }},
      {"move collection", [&](auto& m, auto& cx) { m.move_collection(*child, *work, cx); }},
      {"to the top level", [&](auto& m, auto& cx) { m.move_collection(*work, std::nullopt, cx); }},
      {"delete a deleted collection", [&](auto& m, auto& cx) { m.delete_collection(*gone, cx); }},
      {"unknown items", [&](auto& m, auto& cx) { m.trash({"unknown"}, cx); }},
  };
  const records::LibraryPtr before = m().library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    with(c.edit);
    EXPECT_TRUE(m().undo_stack().empty());
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(notifies_, 0);
    EXPECT_TRUE(m().library() == before);  // nothing written
  }

  with([&](auto& m, auto& cx) { m.set_favourite({a, b}, true, cx); });
  ASSERT_EQ(m().undo_stack().size(), 1u);
  EXPECT_EQ(m().undo_stack().back().snapshot.items.size(), 2u);
  EXPECT_EQ(take_events(), Strings{"toast: Added to Favourites"});
}

TEST_F(ModelEdits, EmptyingTheTrashLeavesItsFilesToTheBackground) {
  std::string a = seed_picture("a.png", Qt::red);
  std::string b = seed_picture("b.png", Qt::green);
  std::string kept = seed_picture("c.png", Qt::blue);
  open();
  const std::set<std::string> kept_file = {*lib().item(kept)->filePath};
  with([&](auto& m, auto& cx) { m.trash({a, b}, cx); });
  take_events();
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  EXPECT_EQ(take_events(), Strings{"toast: Removed 2 items for good"});
  // The items went at once, their rows on later turns, once a job wrote their journal; no file
  // went on the window's thread, nor before the last row.
  auto journals = [&] {
    size_t found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root()))
      found += entry.path().filename().native().starts_with(store::kRemovalJournalPrefix);
    return found;
  };
  EXPECT_EQ(lib().item(a), nullptr);
  EXPECT_EQ(runner_->count(JobKind::NoteRemoval), 1u);
  EXPECT_EQ(journals(), 0u);
  note_emptyings();
  EXPECT_EQ(journals(), 1u);
  EXPECT_EQ(item_rows(), 3);
  EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 0u);
  run_row_parts();
  EXPECT_EQ(item_rows(), 1);
  EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 1u);
  EXPECT_EQ(item_files(root()).size(), 3u);
  runner_->release_all();
  EXPECT_EQ(item_files(root()), kept_file);
}

// Between two parts of an emptied Trash's rows the database is left to other programs a while:
// a write of theirs waiting for the lock takes it then, rather than waiting for every part.
TEST_F(ModelEdits, TheEmptiedRowsLeaveTheDatabaseToOthersBetweenTheirParts) {
  // One item more than a part of the rows takes: two parts.
  seed_trashed_files("gap", store::kRowsPerRemovalPart + 1);
  open();
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  run_one_row_part();
  ASSERT_EQ(item_rows(), 1);
  app_.advance_clock(kit::milliseconds(0));
  EXPECT_EQ(item_rows(), 1) << "the next part waits for its gap";
  run_row_parts();
  EXPECT_EQ(item_rows(), 0);
}

// Another program (Orlith) writes the library while its Trash is emptied: an item it takes out of
// the Trash keeps its row and its file, and so does a file a row of its own names again; only the
// files of the rows the emptying deleted go, in this run or, after a quit or a kill, at the next
// open.
TEST_F(ModelEdits, OnlyTheFilesOfTheRowsTheEmptyingDeletedGo) {
  enum class When { BeforeTheFirstPart, BetweenTheParts, BeforeTheFiles, KilledBetweenTheParts };
  struct Case {
    std::string name;
    When when;
  };
  const std::vector<Case> cases = {{"before-first", When::BeforeTheFirstPart},
                                   {"between", When::BetweenTheParts},
                                   {"before-files", When::BeforeTheFiles},
                                   {"killed", When::KilledBetweenTheParts}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One item more than a part of the rows takes: two parts.
    const std::vector<std::string> ids = seed_trashed_files(c.name, store::kRowsPerRemovalPart + 1);
    open();
    with([](auto& m, auto& cx) { m.empty_trash(cx); });
    auto restore = [&](const std::string& id) {
      other_program("UPDATE item SET deletedAt = NULL WHERE id = '" + id + "'");
    };
    // The file that must stay, and the item whose row must stay with it, if any.
    std::string kept_file;
    std::string kept_row;
    if (c.when == When::BeforeTheFirstPart) {
      kept_row = ids.front();
      restore(kept_row);
    }
    run_one_row_part();
    // An item whose row waits for the second part.
    const std::string waiting = query_text("SELECT id FROM item WHERE deletedAt IS NOT NULL");
    if (c.when == When::BetweenTheParts) {
      ASSERT_FALSE(waiting.empty());
      kept_row = waiting;
      restore(kept_row);
    }
    if (c.when == When::KilledBetweenTheParts) {
      ASSERT_FALSE(waiting.empty());
      ASSERT_NO_FATAL_FAILURE(reopen_library());
      kept_row = waiting;
      restore(kept_row);
      open();
    }
    run_row_parts();
    if (c.when == When::BeforeTheFiles) {
      // Every row went: a restore finds none, and the file goes; a row written anew keeps its.
      restore(ids.front());
      kept_file = c.name + "/1.txt";
      other_program(
          "INSERT INTO item (id, kind, filePath, createdAt, addedAt, modifiedAt) "
          "VALUES ('anew', 'file', '" +
          kept_file + "', 0, 0, 0)");
    }
    if (!kept_row.empty()) {
      const size_t n = std::find(ids.begin(), ids.end(), kept_row) - ids.begin();
      kept_file = c.name + "/" + std::to_string(n) + ".txt";
    }
    runner_->release_all();

    // The item whose row stayed shows, as the database holds it, and the notice said again
    // counts only what went.
    std::set<std::string> shown;
    for (const records::ItemPtr& item : lib().items())
      if (item->filePath && item->filePath->starts_with(c.name + "/")) shown.insert(item->id);
    EXPECT_EQ(shown, kept_row.empty() ? std::set<std::string>{} : std::set<std::string>{kept_row});
    if (!kept_row.empty()) {
      const records::Item* kept = lib().item(kept_row);
      EXPECT_TRUE(kept && kept->live());
    }
    const size_t emptied = ids.size();
    Strings notices = {"toast: " + model::removed_notice(emptied)};
    if (c.when == When::BeforeTheFirstPart || c.when == When::BetweenTheParts)
      notices.push_back("toast: " + model::removed_notice(emptied - 1));
    EXPECT_EQ(take_events(), notices);

    std::set<std::string> left;
    for (const std::string& file : item_files(root()))
      if (file.starts_with(c.name + "/")) left.insert(file);
    EXPECT_EQ(left, std::set<std::string>{kept_file});
    EXPECT_EQ(query_text("SELECT group_concat(id) FROM item WHERE filePath LIKE '" + c.name +
                         "/%' AND deletedAt IS NULL"),
              kept_row.empty() ? "anew" : kept_row);
    EXPECT_EQ(query_text("SELECT count(*) FROM item WHERE deletedAt IS NOT NULL"), "0");
    ASSERT_NO_FATAL_FAILURE(reopen_library());
  }
}

// A part of the rows that fails is said once, with why the Trash was not emptied; its items show
// in the Trash again, and their files stay, as their rows do, until the next open takes the
// emptying up again.
TEST_F(ModelEdits, AFailedPartOfTheRowsLeavesTheFiles) {
  std::string a = seed_picture("a.png", Qt::red);
  ASSERT_TRUE(seed().set_trashed({a}, true).ok());
  open();
  const std::set<std::string> files = item_files(root());
  ASSERT_TRUE(store_now().set_busy_wait(std::chrono::milliseconds(20)).ok());
  OtherWriter other(root());
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  run_row_parts();
  EXPECT_EQ(take_events(), (Strings{"toast: Removed 1 item for good",
                                    "toast: " + model::trash_kept_notice(model::kBusyReason)}));
  ASSERT_NE(lib().item(a), nullptr);
  EXPECT_FALSE(lib().item(a)->live());
  other.release();
  run_row_parts();
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(item_rows(), 1);
  EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 0u);

  TearDown();
  auto reopened = store::Store::open(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().full();
  pending_store_.emplace(std::move(reopened).value());
  open();
  EXPECT_EQ(lib().item(a), nullptr);
  runner_->release_all();
  EXPECT_EQ(item_files(root()), files);
  run_row_parts();
  runner_->release_all();
  EXPECT_EQ(item_rows(), 0);
  EXPECT_EQ(item_files(root()), std::set<std::string>{});
}

// A person empties the Trash to make room on a full disk, where neither the note of what goes
// nor the rows can be written: the Trash still shows what it holds, and the notice says it was
// not emptied and why. Once there is room, it empties.
TEST_F(ModelEdits, AnEmptyingOnAFullDiskLeavesTheTrashShown) {
  const std::vector<std::string> ids = seed_trashed_files("full", store::kRowsPerRemovalPart + 1);
  open();
  const std::set<std::string> files = item_files(root());
  auto in_trash = [&] {
    return std::count_if(lib().items().begin(), lib().items().end(),
                         [](const records::ItemPtr& item) { return !item->live(); });
  };
  {
    // No file may grow by one byte: the note of the emptying cannot be written.
    test_support::FileSizeLimit full(0);
    with([](auto& m, auto& cx) { m.empty_trash(cx); });
    note_emptyings();
  }
  // Nor the database: the rows cannot go.
  ASSERT_NO_FATAL_FAILURE(fill_database());
  const int before = notifies_;
  run_row_parts();
  EXPECT_GT(notifies_, before);
  EXPECT_EQ(take_events(),
            (Strings{"toast: " + model::removed_notice(ids.size()),
                     "toast: " + model::trash_kept_notice(model::kDiskFull)}));
  EXPECT_EQ(in_trash(), static_cast<ptrdiff_t>(ids.size()));
  EXPECT_EQ(item_rows(), static_cast<int64_t>(ids.size()));
  EXPECT_EQ(item_files(root()), files);

  ASSERT_NO_FATAL_FAILURE(make_room());
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  run_row_parts();
  runner_->release_all();
  EXPECT_EQ(take_events(), Strings{"toast: " + model::removed_notice(ids.size())});
  EXPECT_EQ(in_trash(), 0);
  EXPECT_EQ(item_rows(), 0);
  EXPECT_EQ(item_files(root()), std::set<std::string>{});
}

TEST_F(ModelEdits, ANoteItemsTitleFollowsItsFirstLineUnlessSetByHand) {
  open();
  auto made = with([](auto& m, auto& cx) { return m.add_text("First line\nmore", {}, {}, cx); });
  ASSERT_TRUE(made);
  std::string hand = seed_item(ItemKind::Text, "By hand");

  with([&](auto& m, auto& cx) {
    m.set_note(*made, "New start\nrest", cx);
    m.set_note(hand, "Some note", cx);
  });
  EXPECT_EQ(lib().item(*made)->title, "New start");
  EXPECT_EQ(lib().item(*made)->note, "New start\nrest");
  EXPECT_EQ(lib().item(hand)->title, "By hand");
  EXPECT_EQ(m().undo_stack().back().label, "Edit Note");

  // The same note with spaces around it is no change.
  size_t steps = m().undo_stack().size();
  with([&](auto& m, auto& cx) { m.set_note(hand, "  Some note  ", cx); });
  EXPECT_EQ(m().undo_stack().size(), steps);

  with([](auto& m, auto& cx) {
    m.undo(cx);
    m.undo(cx);
  });
  EXPECT_EQ(lib().item(*made)->title, "First line");
  EXPECT_EQ(lib().item(*made)->note, "First line\nmore");
}

// The writes of one editing of a note are one step, whose undo brings back the note and the
// title that followed it as they were before the editing; a write after that step was undone
// records the editing again.
TEST_F(ModelEdits, TheWritesOfOneNoteEditingAreOneStep) {
  open();
  auto made = with([](auto& m, auto& cx) { return m.add_text("Ferry at 7", {}, {}, cx); });
  ASSERT_TRUE(made);
  const size_t steps = m().undo_stack().size();
  take_events();
  model::NoteEditing editing;
  with([&](auto& m, auto& cx) {
    m.set_note(*made, "Ferry at 8", editing, model::NoteWrite::Typed, cx);
    m.set_note(*made, "Ferry at 8 or 9", editing, model::NoteWrite::Typed, cx);
    m.set_note(*made, "  Ferry at 8 or 9  ", editing, model::NoteWrite::Typed, cx);
  });
  EXPECT_EQ(lib().item(*made)->title, "Ferry at 8 or 9");
  EXPECT_EQ(m().undo_stack().size(), steps + 1);
  EXPECT_TRUE(take_events().empty());

  with([&](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(lib().item(*made)->note, "Ferry at 7");
  EXPECT_EQ(lib().item(*made)->title, "Ferry at 7");
  with([&](auto& m, auto& cx) {
    m.set_note(*made, "Ferry at 10", editing, model::NoteWrite::Typed, cx);
  });
  EXPECT_EQ(lib().item(*made)->title, "Ferry at 10");
  ASSERT_EQ(m().undo_stack().size(), steps + 1);
  with([&](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(lib().item(*made)->note, "Ferry at 7");
}

// A note being typed is stored as typed, the white space at its ends too, so that another
// editing of it types on after them; leaving trims it. A write that changes only those ends is
// no step of its own, and an undo brings a note back trimmed, as if its editing had been left.
TEST_F(ModelEdits, ANoteBeingTypedKeepsTheWhiteSpaceAtItsEndsTillLeft) {
  open();
  const std::string item = seed_item(ItemKind::Image, "Harbour");
  const size_t steps = m().undo_stack().size();
  model::NoteEditing first;
  model::NoteEditing second;  // another window's
  struct Write {
    model::NoteEditing* editing;
    const char* note;
    model::NoteWrite write;
    std::optional<std::string> stored;
    size_t steps;  // the steps recorded since the first write
  };
  using enum model::NoteWrite;
  const Write writes[] = {
      {&first, "one ", Typed, "one ", 1},
      {&second, "one \n", Typed, "one \n", 1},
      {&second, "one two ", Typed, "one two ", 2},
      {&first, "one two ", Left, "one two", 2},
      {&second, " one two\n", Typed, " one two\n", 2},
      {&second, " one two\n", Left, "one two", 2},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.note);
    with(
        [&](auto& m, auto& cx) { EXPECT_TRUE(m.set_note(item, w.note, *w.editing, w.write, cx)); });
    EXPECT_EQ(lib().item(item)->note, w.stored);
    EXPECT_EQ(m().undo_stack().size(), steps + w.steps);
  }
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(lib().item(item)->note, "one");
  with([](auto& m, auto& cx) { m.undo(cx); });
  EXPECT_EQ(lib().item(item)->note, std::nullopt);
  EXPECT_EQ(m().undo_stack().size(), steps);
}

// An undo takes back what its edit changed and nothing else: a note typed on after another edit
// of its item keeps every word when that edit is undone, and the next undo takes back the whole
// editing of the note, as before. An edit of another item meanwhile is undone the same way.
TEST_F(ModelEdits, AnUndoLeavesTheNoteTypedAfterItsEdit) {
  open();
  using Edit = std::function<void(model::LibraryModel&, model::ModelContext&, const std::string&)>;
  using Done = std::function<bool(const records::Library&, const std::string&)>;
  struct Case {
    const char* label;
    Edit edit;
    Done done;
    bool on_the_note = true;  // else on another item
  };
  const Edit favourite = [](auto& m, auto& cx, auto& id) { m.set_favourite({id}, true, cx); };
  const Done favoured = [](auto& lib, auto& id) { return lib.item(id)->favourite; };
  const std::vector<Case> cases = {
      {"Favourite", favourite, favoured},
      {"Add Tag", [](auto& m, auto& cx, auto& id) { m.add_tag(id, "red", cx); },
       [](auto& lib, auto& id) { return !lib.tags_for(id).empty(); }},
      {"Move to Trash", [](auto& m, auto& cx, auto& id) { m.trash({id}, cx); },
       [](auto& lib, auto& id) { return !lib.item(id)->live(); }},
      {"Hide", [](auto& m, auto& cx, auto& id) { m.set_hidden({id}, true, cx); },
       [](auto& lib, auto& id) { return lib.item(id)->hiddenAt.has_value(); }},
      {"Favourite", favourite, favoured, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.on_the_note ? "" : " of another item"));
    // A note item without a title: its title follows the note, and is written with it.
    const std::string note = seed_item(ItemKind::Text);
    const std::string edited = c.on_the_note ? note : seed_item(ItemKind::Text, "other");
    const size_t steps = m().undo_stack().size();
    model::NoteEditing editing;
    with([&](auto& m, auto& cx) {
      m.set_note(note, "abc", editing, model::NoteWrite::Typed, cx);
      c.edit(m, cx, edited);
      m.set_note(note, "abcdef", editing, model::NoteWrite::Typed, cx);
    });
    ASSERT_TRUE(c.done(lib(), edited));
    ASSERT_EQ(m().undo_stack().back().label, c.label);

    with([](auto& m, auto& cx) { m.undo(cx); });
    EXPECT_FALSE(c.done(lib(), edited));
    EXPECT_EQ(lib().item(note)->note, "abcdef");
    EXPECT_EQ(lib().item(note)->title, "abcdef");

    with([](auto& m, auto& cx) { m.undo(cx); });
    EXPECT_EQ(m().undo_stack().size(), steps);
    EXPECT_EQ(lib().item(note)->note, std::nullopt);
    EXPECT_EQ(lib().item(note)->title, std::nullopt);
    EXPECT_FALSE(c.done(lib(), edited));
  }
}

TEST_F(ModelEdits, CanvasPositionsAreWrittenWithoutAStep) {
  std::string a = seed_item(ItemKind::Text, "a");
  open();
  with([&](auto& m, auto& cx) {
    m.set_canvas_positions("all", {{a, records::CanvasPos{10, 20, 1, 3}}}, cx);
  });
  ASSERT_NE(lib().board("all"), nullptr);
  EXPECT_EQ(*lib().board("all")->find(a), (records::CanvasPos{10, 20, 1, 3}));
  EXPECT_TRUE(m().undo_stack().empty());
  EXPECT_EQ(notifies_, 1);
}

TEST_F(ModelEdits, EditsThatMeetAnotherProgramsLockSaySoInWords) {
  std::string a = seed_item(ItemKind::Text, "a");
  ASSERT_TRUE(seed().set_trashed({seed_item(ItemKind::Text, "old")}, true).ok());
  open();
  ASSERT_TRUE(store_now().set_busy_wait(std::chrono::milliseconds(20)).ok());
  OtherWriter other(root());
  const std::string busy = std::string("toast: ") + model::kBusyEditNotice;
  struct Case {
    std::function<void(model::LibraryModel&, model::ModelContext&)> edit;
    Strings events;
  };
  // The emptied items leave at once; their rows meet the lock on a later turn.
  const std::vector<Case> cases = {
      {[&](auto& m, auto& cx) { m.rename_item(a, "b", cx); }, {busy}},
      {[&](auto& m, auto& cx) { m.trash({a}, cx); }, {busy}},
      {[&](auto& m, auto& cx) { m.empty_trash(cx); },
       {"toast: Removed 1 item for good", "toast: " + model::trash_kept_notice(model::kBusyReason)}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    with(cases[i].edit);
    run_row_parts();
    EXPECT_EQ(take_events(), cases[i].events);
  }
  EXPECT_EQ(lib().item(a)->title, "a");
  EXPECT_TRUE(lib().item(a)->live());
  other.release();
  with(cases[0].edit);
  EXPECT_EQ(lib().item(a)->title, "b");
}

}  // namespace
