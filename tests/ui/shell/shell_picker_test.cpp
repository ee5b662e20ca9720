/*
 * Tests the sheet that files the selected items into a collection, from the pure functions that
 * compute its rows, frame and title to whole runs by keyboard and mouse. Most tests seed
 * collections and items, open a window, open the picker on some ids, then type, move the highlight
 * and press Return or click a row. Results are read from the shell's state, from the library in
 * memory, or from the database file through a second connection. The helpers draw a frame after
 * each key, so the next step meets up-to-date rows and bounds.
 */
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include "library/support/store_access.h"
#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/overlays/picker.h"

namespace {

using overlays::Overlay;
using overlays::PickerRow;
using records::ItemKind;
using Ids = std::vector<std::string>;

class ShellPicker : public ShellTest {
 protected:
  template <class F>
  void act(kit::Window& window, F&& f) {
    // Runs f inside the root view's update, which supplies the context that shell methods such as
    // pick and new_collection take.
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  // Types text into the focused input through Qt key events, as a keyboard does.
  void type(kit::Window& window, const QString& text) {
    for (QChar c : text) {
      // The key code is 0 and only the text is set, so the character reaches the input as typed
      // text and not as a named key. Strokes such as "enter" go through keys instead.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(window.qt_window()->centralWidget(), &press);
      window.draw_frame();
    }
  }
  void keys(kit::Window& window, std::initializer_list<const char*> strokes) {
    for (const char* stroke : strokes) {
      EXPECT_TRUE(window.simulate_keystroke(stroke)) << stroke;
      window.draw_frame();
    }
  }
  // Opens the picker on `ids` through the window's action, as the m key does.
  void open_picker(kit::Window& window, const Ids& ids) {
    act(window, [&](shell::Shell& s, auto&) { s.selection = ids; });
    window.dispatch_action(core::MoveToCollection{});
    window.draw_frame();
    ASSERT_TRUE(shell(window).overlays.overlay.is<Overlay::Picker>());
  }
  // Reads through the picker without a check, so it may be called only while the picker is open.
  size_t cursor(kit::Window& window) { return shell(window).overlays.picker->cursor; }
  // The collection an item is filed in, read from the database beside the writer: its name and
  // whether it sits at the top level.
  std::optional<std::pair<std::string, bool>> filed_in(const std::string& item) {
    // A separate read-only connection sees only what has been committed, so a match proves that
    // the move was written and not just held in memory.
    auto db =
        util::sql::Connection::open((root() / "library.sqlite").string(), SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db.ok());
    auto row = db->prepare(
        "SELECT c.name, c.parentId IS NULL FROM itemCollection ic JOIN collection c "
        "ON c.id = ic.collectionId WHERE ic.itemId = ?1");
    EXPECT_TRUE(row.ok());
    EXPECT_TRUE(row->bind(1, item).ok());
    auto more = row->step();
    // An unfiled item and a failed step both give nullopt, which equals no expected pair, so
    // either one fails a comparison with a name.
    if (!more.ok() || !*more) return std::nullopt;
    return std::pair{row->column_text(0), row->column_int(1) != 0};
  }
  // Without a parent the collection is made at the top level. The returned id serves as the parent
  // for nested ones.
  std::string seed_collection(const std::string& name,
                              const std::optional<std::string>& parent = std::nullopt) {
    auto id = seed().create_collection(name, parent);
    EXPECT_TRUE(id.ok());
    return *id;
  }
};

TEST_F(ShellPicker, ChoicesFilterTheTree) {
  const std::string inbound = seed_collection("Inbound");
  const std::string projects = seed_collection("Projects");
  const std::string binbag = seed_collection("Binbag", projects);
  const std::string deep = seed_collection("Deep", binbag);
  const std::string travel = seed_collection("Travel");
  open();
  // The inbox is dereferenced on the next line, so the test has to stop here if there is none.
  ASSERT_TRUE(lib().inbox());
  const std::string inbox = lib().inbox()->id;

  struct Case {
    const char* query;
    std::vector<PickerRow> rows;
  };
  // Each row is id, name and depth. The query is trimmed and matched anywhere in the name,
  // ignoring case: " inb " becomes "inb" and finds Inbox, Inbound and Binbag, the last still at
  // depth 1 though its parent Projects is left out. A final row with an empty id offers the
  // trimmed text as a new name. It is missing when the text equals an existing name in any case,
  // even a nested one ("binBAG"), and when nothing is left after trimming, which gives the whole
  // tree.
  const Case cases[] = {
      {"",
       {{inbox, "Inbox", 0},
        {inbound, "Inbound", 0},
        {projects, "Projects", 0},
        {binbag, "Binbag", 1},
        {deep, "Deep", 2},
        {travel, "Travel", 0}}},
      // The matches in tree order with their depths, the walk going on below collections that
      // do not match.
      {" inb ",
       {{inbox, "Inbox", 0}, {inbound, "Inbound", 0}, {binbag, "Binbag", 1}, {"", "inb", 0}}},
      {"e", {{projects, "Projects", 0}, {deep, "Deep", 2}, {travel, "Travel", 0}, {"", "e", 0}}},
      {"Inbo", {{inbox, "Inbox", 0}, {inbound, "Inbound", 0}, {"", "Inbo", 0}}},
      {"INBOX", {{inbox, "Inbox", 0}}},
      {"PROJECTS", {{projects, "Projects", 0}}},
      {"binBAG", {{binbag, "Binbag", 1}}},
      {" New Name ", {{"", "New Name", 0}}},
      {"   ",
       {{inbox, "Inbox", 0},
        {inbound, "Inbound", 0},
        {projects, "Projects", 0},
        {binbag, "Binbag", 1},
        {deep, "Deep", 2},
        {travel, "Travel", 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlays::picker_choices(c.query, lib()), c.rows) << "\"" << c.query << "\"";
  }
}

TEST_F(ShellPicker, TypedNewNameCreatesTheCollectionAndFilesTheItems) {
  seed_collection("Travel");
  const std::string a = seed_item(ItemKind::Text, "a");
  const std::string b = seed_item(ItemKind::Text, "b");
  const std::string c = seed_item(ItemKind::Text, "c");
  kit::Window& window = open_window();
  open_picker(window, {a, b, c});
  // The input has the focus as soon as the picker opens, so typing needs no click first.
  EXPECT_TRUE(shell(window).overlays.picker->input.read(app_).focus_handle().is_focused(window));

  type(window, " New Name ");
  // The input keeps the spaces as typed; they are dropped only when the name is used, as the
  // stored "New Name" below shows.
  EXPECT_EQ(shell(window).overlays.picker->input.read(app_).value(), " New Name ");
  // No collection matches, so the single row is the one that creates, and Return takes it.
  ASSERT_TRUE(window.element_bounds("pick-0"));
  EXPECT_FALSE(window.element_bounds("pick-1"));
  keys(window, {"enter"});

  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_FALSE(shell(window).overlays.picker);
  for (const std::string& id : {a, b, c}) {
    EXPECT_EQ(filed_in(id), (std::pair<std::string, bool>{"New Name", true})) << id;
  }
  // One undo step: the move.
  EXPECT_EQ(m().undo_stack().size(), 1u);
}

// Items removed for good while the picker is open on them (in another window) are filed
// nowhere: a new name typed then makes no collection, and a collection picked takes only the
// items still there.
TEST_F(ShellPicker, ItemsRemovedForGoodWhileItIsOpenAreFiledNowhere) {
  const std::string travel = seed_collection("Travel");
  kit::Window& window = open_window();
  struct Case {
    const char* typed;
    bool one_stays;  // one of the two items is left
    const char* filed;  // where that one goes
  };
  const Case cases[] = {
      {"Fresh", false, nullptr},
      {"Trav", false, nullptr},
      {"Fresh", true, "Fresh"},
      {"Trav", true, "Travel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.one_stays ? ", one of two stays" : ", both go"));
    const std::string gone = seed_item(ItemKind::Text, "gone");
    const std::string other = seed_item(ItemKind::Text, "other");
    // Counted anew for each case and before the pick, so the difference later is only what the
    // pick itself made.
    const size_t collections = lib().collections().size();
    open_picker(window, {gone, other});
    // Trashing alone would leave the items in the library. Emptying the trash as well removes
    // them, while the picker still holds both ids.
    with([&](auto& m, auto& cx) {
      m.trash(c.one_stays ? Ids{gone} : Ids{gone, other}, cx);
      m.empty_trash(cx);
    });
    app_.run_until_idle();
    window.draw_frame();
    ASSERT_FALSE(lib().item(gone));

    type(window, c.typed);
    keys(window, {"enter"});
    EXPECT_TRUE(shell(window).overlays.overlay.is_none());
    const bool made = std::any_of(lib().collections().begin(), lib().collections().end(),
                                  [](const records::Collection& r) {
                                    return r.name == "Fresh" && r.live();
                                  });
    // "Fresh" must appear only when it was typed and an item is left to go in it. With both items
    // gone, the same typing and Return make nothing.
    EXPECT_EQ(made, c.filed && std::string(c.filed) == "Fresh");
    EXPECT_EQ(lib().collections().size(), collections + (made ? 1 : 0));
    if (c.one_stays) {
      EXPECT_EQ(filed_in(other), (std::pair<std::string, bool>{c.filed, true}));
      with([&](auto& m, auto& cx) { m.trash({other}, cx); m.empty_trash(cx); });
    }
    // A "Fresh" left over from the third case would still be live in the fourth, which types
    // "Trav", and made would wrongly come out true there.
    if (made) {
      with([&](auto& m, auto& cx) {
        for (const records::Collection& r : lib().collections()) {
          if (r.name == "Fresh" && r.live()) m.delete_collection(r.id, cx);
        }
      });
    }
    app_.run_until_idle();
  }
  // Trashing and emptying around it must not have touched the collection that was there from the
  // start.
  EXPECT_TRUE(lib().collection(travel)->live());
}

TEST_F(ShellPicker, ArrowsMoveTheHighlightAndNeverTheTiles) {
  for (const char* name : {"One", "Two", "Three"}) seed_collection(name);
  const std::string a = seed_item(ItemKind::Text, "a");
  // A second item gives the selection somewhere to go if an arrow key reached the tiles.
  seed_item(ItemKind::Text, "b");
  kit::Window& window = open_window();
  // In the list the rows stack, so the tiles' own down arrow would move the selection.
  act(window, [](shell::Shell& s, auto&) { s.body.view_mode = views::ViewMode::List; });
  open_picker(window, {a});
  // Inbox, One, Two, Three.
  struct Step {
    const char* key;
    size_t cursor;
  };
  // Four rows give positions 0 to 3. The highlight stops at both ends and does not wrap: the
  // fourth down stays on 3 and the last up stays on 0.
  const Step steps[] = {{"down", 1}, {"down", 2}, {"down", 3}, {"down", 3},
                        {"up", 2},   {"up", 1},   {"up", 0},   {"up", 0}};
  for (const Step& step : steps) {
    keys(window, {step.key});
    EXPECT_EQ(cursor(window), step.cursor) << step.key;
    EXPECT_EQ(shell(window).selection, Ids{a});
  }
  // Moves off the first row, so that the return to 0 after the edit is a real change.
  keys(window, {"down", "down"});
  EXPECT_EQ(cursor(window), 2u);

  // An edit puts the highlight back on the first row; Return picks it.
  type(window, "o");  // One, Two
  EXPECT_EQ(cursor(window), 0u);
  keys(window, {"down"});
  type(window, "n");  // One
  EXPECT_EQ(cursor(window), 0u);
  // The text is now "on", which only One contains, so Return files into the existing collection
  // and not into a new one called "on".
  keys(window, {"enter"});
  EXPECT_EQ(filed_in(a), (std::pair<std::string, bool>{"One", true}));
}

TEST_F(ShellPicker, TheHighlightedRowStaysInView) {
  // With the Inbox this makes 31 rows, more than the list can show at once.
  for (int i = 0; i < 30; ++i) seed_collection("Collection " + std::to_string(100 + i));
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_window();
  open_picker(window, {a});
  // Compares top and bottom edges only. A row or list without bounds counts as not inside.
  const auto inside = [&](const std::string& row) {
    const auto list = window.element_bounds("picker-scroll");
    const auto bounds = window.element_bounds(row);
    return list && bounds && bounds->top() >= list->top() && bounds->bottom() <= list->bottom();
  };
  // Shows that row 25 starts out of view; without this the check after the 25 downs could pass
  // with no scrolling at all.
  EXPECT_FALSE(inside("pick-25"));
  for (int i = 0; i < 25; ++i) keys(window, {"down"});
  EXPECT_TRUE(inside("pick-25"));
  // Goes back to row 0, so scrolling is checked upwards as well.
  for (int i = 0; i < 25; ++i) keys(window, {"up"});
  EXPECT_TRUE(inside("pick-0"));
}

TEST_F(ShellPicker, ClicksPickRowsAndTheScrimCloses) {
  seed_collection("One");
  const std::string two = seed_collection("Two");
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_window();

  // A press inside the sheet keeps it open; outside it closes without filing.
  const auto home = lib().home_id(a);
  open_picker(window, {a});
  const auto sheet = window.element_bounds("picker");
  ASSERT_TRUE(sheet);
  const auto scrim = window.element_bounds("scrim");
  ASSERT_TRUE(scrim);
  // The scrim covers the whole viewport, so a click anywhere beside the sheet lands on it.
  EXPECT_EQ(scrim->size, window.viewport_size());
  // Halfway across the sheet and 4 below its top edge, so inside it but near the border.
  window.simulate_click(sheet->origin + kit::Point{sheet->size.width / 2, 4});
  window.draw_frame();
  EXPECT_TRUE(shell(window).overlays.overlay.is<Overlay::Picker>());
  // 20 below the sheet's bottom edge and close to the left side of the window, so on the scrim.
  window.simulate_click({4, sheet->bottom() + 20});
  window.draw_frame();
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_FALSE(shell(window).overlays.picker);
  EXPECT_EQ(lib().home_id(a), home);

  // A row past the list does nothing; a click on a row files into it and gives the keys back.
  open_picker(window, {a});
  // The rows are Inbox, One and Two, at 0 to 2, so 9 names no row and the picker has to stay open.
  act(window, [&](shell::Shell& s, auto& cx) { s.pick(true, 9, window, cx); });
  EXPECT_TRUE(shell(window).overlays.overlay.is<Overlay::Picker>());
  const auto row = window.element_bounds("pick-2");
  ASSERT_TRUE(row);
  window.simulate_click(row->center());
  window.draw_frame();
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_EQ(lib().home_id(a), two);
  EXPECT_TRUE(shell(window).focus.is_focused(window));
}

TEST_F(ShellPicker, SheetSizeAndTitle) {
  struct Frame {
    kit::Size window;
    kit::Bounds sheet;
  };
  // The sheet is 420 wide and centred: (1200 - 420) / 2 = 390 and (1000 - 420) / 2 = 290. In the
  // 300 wide window it keeps 20 on each side, which leaves 260. The top stays at 96, while the
  // height goes from 460 to 320 to 220 as the window gets shorter.
  const Frame frames[] = {
      {{1200, 800}, {{390, 96}, {420, 460}}},
      {{1000, 500}, {{290, 96}, {420, 320}}},
      {{300, 300}, {{20, 96}, {260, 220}}},
  };
  for (const Frame& f : frames) {
    const kit::Bounds b = overlays::picker_frame(f.window);
    EXPECT_EQ(b.origin, f.sheet.origin) << f.window.width;
    EXPECT_EQ(b.size, f.sheet.size) << f.window.width;
  }
  EXPECT_EQ(overlays::picker_title(1), "Move to Collection");
  // The count appears in the title only for more than one item, and the wording changes with it.
  EXPECT_EQ(overlays::picker_title(3), "Move 3 Items to a Collection");
}

TEST_F(ShellPicker, FailedCreationClosesWithoutFiling) {
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_window();
  with([](model::LibraryModel& m, auto&) {
    // The trigger makes SQLite abort every insert into the collection table from here on. It is
    // added after the window is open, when the Inbox already exists, so only the picker's new
    // collection is refused.
    ASSERT_TRUE(store::StoreTestAccess::connection(model::LibraryModelTestAccess::store(m))
                    .execute("CREATE TRIGGER refuse BEFORE INSERT ON collection BEGIN "
                             "SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
  });
  // Taken before the attempt, so the check below holds wherever the item was filed at first.
  const auto before = filed_in(a);
  open_picker(window, {a});
  type(window, "Fresh");
  keys(window, {"enter"});
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_EQ(filed_in(a), before);
  EXPECT_EQ(lib().collections().size(), 1u);  // the Inbox
  // The database's own message has to reach the user in the notice; the picker closes either way.
  EXPECT_NE(notice_text(window).find("refused"), std::string::npos) << notice_text(window);
}

TEST_F(ShellPicker, NewCollectionInsideACollapsedOne) {
  const std::string parent = seed_collection("Parent");
  kit::Window& window = open_window();
  // Sets up everything that could hide the new row: a collapsed parent, a hidden sidebar and an
  // open menu. One call to new_collection must undo all three and start a rename.
  act(window, [&](shell::Shell& s, auto& cx) {
    s.sidebar.collapsed.insert(parent);
    s.set_sidebar_visible(false, cx);
    s.overlays.overlay = Overlay::MoreMenu{};
    s.new_collection(parent, window, cx);
  });
  const shell::Shell& s = shell(window);
  EXPECT_FALSE(s.sidebar.collapsed.contains(parent));
  EXPECT_TRUE(s.sidebar.sidebar_visible);
  EXPECT_TRUE(s.overlays.overlay.is_none());
  ASSERT_TRUE(s.overlays.rename);
  // std::get throws if the rename target is of another kind, so this also checks that a collection
  // is being renamed.
  const auto& target =
      std::get<overlays::RenameTarget::Collection>(s.overlays.rename->target.value);
  const records::Collection* made = lib().collection(target.id);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Untitled Collection");
  EXPECT_EQ(made->parentId, parent);
  // Making the collection adds no undo step.
  EXPECT_EQ(m().undo_stack().size(), 0u);
}

}  // namespace
