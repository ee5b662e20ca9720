#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QWidget>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kit/platform.h"
#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/core/open_address.h"
#include "ui/info/info_state.h"
#include "ui/model/model_notices.h"
#include "ui/native_drag.h"
#include "ui/shell/notice_texts.h"
#include "ui/views/tile_heights.h"

namespace {

using overlays::RenameTarget;
using records::ItemKind;
using views::Route;
using Ids = std::vector<std::string>;

class ShellEdits : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app_.bind_keys(core::bind_keys());
  }
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
    app_.run_until_idle();
    window.draw_frame();
  }
  kit::TestPlatform& platform() { return *app_.test_platform(); }

  // Types text through Qt key events, as a keyboard does, drawing a frame after each key.
  void type(kit::Window& window, const QString& text) {
    QWidget* surface = window.qt_window()->centralWidget();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(surface, &press);
      window.draw_frame();
    }
  }
  // A keystroke ("enter", "ctrl-enter"), then the frame and the deferred input events.
  void key(kit::Window& window, std::string_view stroke) {
    window.simulate_keystroke(stroke);
    app_.run_until_idle();
    window.draw_frame();
    app_.run_until_idle();
  }
  // Clicks away from the field: the window's own focus takes the keys, and the field blurs.
  void blur(kit::Window& window) {
    act(window, [&](auto& s, auto&) { s.focus.focus(window); });
    window.draw_frame();
    app_.run_until_idle();
  }
  std::vector<std::string> tag_names(const std::string& id) {
    std::vector<std::string> names;
    for (const auto& tag : lib().tags_for(id)) names.push_back(tag.name);
    return names;
  }
  std::string note_of(const std::string& id) {
    const auto& note = lib().item(id)->note;
    return note ? std::string(*note) : std::string();
  }
  // A column of an item's row as a crash would leave it, read beside the writer: the text, or
  // nothing for NULL.
  std::optional<std::string> on_disk(const std::string& id, const std::string& column) {
    auto db =
        util::sql::Connection::open((root() / "library.sqlite").string(), SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db.ok());
    auto row = db->prepare("SELECT " + column + " FROM item WHERE id = ?1");
    EXPECT_TRUE(row.ok());
    EXPECT_TRUE(row->bind(1, id).ok());
    auto found = row->step();
    EXPECT_TRUE(found.ok() && *found);
    return row->column_opt_text(0);
  }
  using Input = const kit::Entity<kit::TextInput>*;
  // An editor of the info panel opened on an item in a window: how it opens, its field (null
  // once it is closed), the element it is drawn as, and what its item holds of what it saved.
  struct InfoEditor {
    const char* what;
    std::function<void(shell::Shell&, const std::string& item, shell::Shell::Cx&)> begin;
    std::function<Input(const shell::Shell&)> input;
    const char* drawn;
    std::function<std::string(const std::string& item)> saved;
  };
  std::vector<InfoEditor> info_editors(kit::Window& window) {
    return {
        {"note", [&window](auto& s, const auto& item, auto& cx) { s.begin_note(item, window, cx); },
         [](const shell::Shell& s) -> Input {
           return s.info.note_editor ? &s.info.note_editor->input : nullptr;
         },
         "info-note-editor", [this](const std::string& item) { return note_of(item); }},
        {"rename",
         [&window](auto& s, const auto& item, auto& cx) {
           s.begin_rename(RenameTarget{RenameTarget::Item{item}}, window, cx);
         },
         [](const shell::Shell& s) -> Input {
           return s.overlays.rename ? &s.overlays.rename->input : nullptr;
         },
         "info-rename",
         [this](const std::string& item) { return lib().item(item)->display_title; }},
        {"tags", [&window](auto& s, const auto& item, auto& cx) { s.begin_tags(item, window, cx); },
         [](const shell::Shell& s) -> Input {
           return s.info.tag_editor ? &s.info.tag_editor->input : nullptr;
         },
         "info-tag-editor",
         [this](const std::string& item) {
           std::string names;
           for (const std::string& name : tag_names(item)) {
             names += (names.empty() ? "" : ",") + name;
           }
           return names;
         }},
    };
  }
  // Types " more" into `window`, whose open editor holds `typed`: it goes into that editor's
  // field (`input`, drawn as `drawn`), which keeps the keys, and no key of the window's (Space,
  // M) acts.
  void types_on(kit::Window& window, const std::function<Input(const shell::Shell&)>& input,
                const char* drawn, const std::string& typed) {
    type(window, " more");
    const shell::Shell& s = shell(window);
    EXPECT_TRUE(s.overlays.overlay.is_none());
    EXPECT_FALSE(s.media.preview);
    ASSERT_TRUE(input(s));
    EXPECT_EQ(input(s)->read(app_).value(), typed + " more");
    EXPECT_TRUE(s.editing(window));
    EXPECT_TRUE(window.element_bounds(drawn));
  }
  // Another program changes the library's database with `sql`, which the model reads back at an
  // undo (of `item` favourited in `window`).
  void another_program(const std::string& sql, kit::Window& window, const std::string& item) {
    auto db = util::sql::Connection::open((root() / "library.sqlite").string(),
                                          SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.ok()) << db.error().full();
    ASSERT_TRUE(db->execute_batch(sql).ok());
    act(window, [&](auto& s, auto&) { s.selection = {item}; });
    key(window, "f");
    key(window, "ctrl-z");
  }
  // Lets the time until a note's save go by but for a moment.
  void almost_the_rest(kit::Duration rest = info::kNoteSaveDelay) {
    app_.advance_clock(rest - kit::milliseconds(1));
  }
};

TEST_F(ShellEdits, TagReturnKeepsTheFieldOpenAndEmptyAndLeavingItAddsAndCloses) {
  const std::string item = seed_item(ItemKind::Text, "item");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_tags(item, window, cx);
  });
  ASSERT_TRUE(window.element_bounds("info-tag-editor"));
  EXPECT_TRUE(s.info.info_visible);

  type(window, "red");
  key(window, "enter");
  EXPECT_EQ(tag_names(item), Ids{"red"});
  ASSERT_TRUE(s.info.tag_editor);
  EXPECT_EQ(s.info.tag_editor->input.read(app_).value(), "");
  EXPECT_TRUE(s.editing(window));

  // Only spaces add nothing; Ctrl+Return adds like Return.
  type(window, "   ");
  key(window, "enter");
  type(window, "green");
  key(window, "ctrl-enter");
  EXPECT_EQ(tag_names(item), (Ids{"red", "green"}));
  ASSERT_TRUE(s.info.tag_editor);

  type(window, "blue");
  blur(window);
  EXPECT_EQ(tag_names(item), (Ids{"red", "green", "blue"}));
  EXPECT_FALSE(s.info.tag_editor);
  EXPECT_FALSE(window.element_bounds("info-tag-editor"));
}

TEST_F(ShellEdits, NoteReturnBreaksTheLineAndCtrlReturnOrLeavingSaves) {
  const std::string item = seed_item(ItemKind::Image, "item");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_note(item, window, cx);
  });
  ASSERT_TRUE(window.element_bounds("info-note-editor"));

  type(window, "one");
  key(window, "enter");
  type(window, "two");
  EXPECT_TRUE(s.info.note_editor);
  EXPECT_EQ(note_of(item), "");
  key(window, "ctrl-enter");
  EXPECT_FALSE(s.info.note_editor);
  EXPECT_EQ(note_of(item), "one\ntwo");
  EXPECT_FALSE(s.editing(window));

  // Opening it again starts from the saved note; leaving the field saves too.
  act(window, [&](auto& s, auto& cx) { s.begin_note(item, window, cx); });
  EXPECT_EQ(s.info.note_editor->input.read(app_).value(), "one\ntwo");
  type(window, "!");
  blur(window);
  EXPECT_FALSE(s.info.note_editor);
  EXPECT_EQ(note_of(item), "one\ntwo!");
}

// A note being typed reaches the disk a moment after it changed, before its editor is left, so
// that a crash loses at most that moment; the editor goes on as it was, and no notice comes.
TEST_F(ShellEdits, ANoteBeingTypedIsWrittenAMomentAfterItChanged) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  run_action(window, core::NewNote{});
  ASSERT_TRUE(s.info.note_editor);
  const std::string id = s.info.note_editor->item;
  const std::string shown = notice_text(window);
  const size_t steps = m().undo_stack().size();

  type(window, "Meeting at");
  almost_the_rest();
  EXPECT_EQ(on_disk(id, "note"), std::nullopt);
  app_.advance_clock(kit::milliseconds(1));
  EXPECT_EQ(on_disk(id, "note"), "Meeting at");
  EXPECT_EQ(on_disk(id, "title"), "Meeting at");

  // Typing on without a pause is written as often: never more than that moment is unsaved.
  type(window, " noon");
  app_.advance_clock(info::kNoteSaveDelay / 2);
  type(window, "!");
  key(window, "left");
  almost_the_rest(info::kNoteSaveDelay / 2);
  EXPECT_EQ(on_disk(id, "note"), "Meeting at");
  const auto caret = s.info.note_editor->input.read(app_).selection_bytes();
  app_.advance_clock(kit::milliseconds(1));
  window.draw_frame();
  EXPECT_EQ(on_disk(id, "note"), "Meeting at noon!");
  EXPECT_EQ(on_disk(id, "title"), "Meeting at noon!");
  EXPECT_EQ(m().undo_stack().size(), steps + 1);

  // The editor stays open on the note with the keys, its caret where it was; the selection and
  // the notice are those of before.
  ASSERT_TRUE(s.info.note_editor);
  EXPECT_EQ(s.info.note_editor->item, id);
  EXPECT_TRUE(s.editing(window));
  EXPECT_EQ(s.info.note_editor->input.read(app_).selection_bytes(), caret);
  EXPECT_EQ(s.selection, Ids{id});
  EXPECT_EQ(notice_text(window), shown);
  type(window, "?");
  EXPECT_EQ(s.info.note_editor->input.read(app_).value(), "Meeting at noon?!");
}

// However many times a note was written while typed, the editing is one undo step: Undo after
// its editor is left brings back the note, and the title that follows it, as they were.
TEST_F(ShellEdits, ANoteWrittenWhileTypedIsUndoneInOneStep) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string item = seed_item(ItemKind::Text);
  ASSERT_TRUE(seed().set_note(item, "Ferry at 7").ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_note(item, window, cx);
  });
  const size_t steps = m().undo_stack().size();
  key(window, "ctrl-a");
  type(window, "Ferry at 8");
  app_.advance_clock(info::kNoteSaveDelay);
  type(window, " or 9");
  app_.advance_clock(info::kNoteSaveDelay);
  EXPECT_EQ(on_disk(item, "note"), "Ferry at 8 or 9");
  type(window, "!");
  key(window, "ctrl-enter");
  EXPECT_FALSE(s.info.note_editor);
  EXPECT_EQ(on_disk(item, "note"), "Ferry at 8 or 9!");
  EXPECT_EQ(lib().item(item)->title, "Ferry at 8 or 9!");
  EXPECT_EQ(m().undo_stack().size(), steps + 1);

  run_action(window, core::Undo{});
  EXPECT_EQ(note_of(item), "Ferry at 7");
  EXPECT_EQ(lib().item(item)->title, std::nullopt);
  EXPECT_EQ(on_disk(item, "note"), "Ferry at 7");
  EXPECT_EQ(m().undo_stack().size(), steps);
  EXPECT_EQ(notice_text(window), "Undid Edit Note");
}

// A note typed in one window while the same item is favourited, tagged, trashed or hidden from
// another: Ctrl+Z takes back that edit and leaves the note as typed, in the window and on disk;
// a second Ctrl+Z takes back the whole editing of the note.
// A sheet opened while a note is typed takes the keys; once it closes they go back to the note,
// so that what is typed next lands there and no letter acts on the item ("f", "h", Delete).
TEST_F(ShellEdits, ASheetOpenedWhileANoteIsTypedGivesTheKeysBackToIt) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  // Settings, then the keyboard-shortcuts sheet, each closed by Escape.
  for (const char* opens : {"ctrl-,", "ctrl-/"}) {
    SCOPED_TRACE(opens);
    const std::string item = seed_item(ItemKind::Image, "Harbour");
    act(window, [&](auto& s, auto& cx) {
      s.selection = {item};
      s.begin_note(item, window, cx);
    });
    type(window, "abc");
    key(window, opens);
    ASSERT_FALSE(s.overlays.overlay.is_none());
    // Written as the sheet took the keys: it may stay open a while.
    EXPECT_EQ(on_disk(item, "note"), "abc");
    key(window, "escape");
    ASSERT_TRUE(s.overlays.overlay.is_none());
    type(window, "def h");
    key(window, "delete");
    blur(window);
    EXPECT_EQ(note_of(item), "abcdef h");
    EXPECT_TRUE(lib().item(item)->live());
    EXPECT_FALSE(lib().item(item)->favourite);
    EXPECT_FALSE(lib().item(item)->hiddenAt);
  }
}

TEST_F(ShellEdits, UndoingAnEditFromAnotherWindowKeepsTheNoteTypedSince) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& typing = open_window();
  kit::Window& other = another_window();
  const shell::Shell& s = shell(typing);
  struct Case {
    const char* what;
    std::function<void()> keys;  // in the other window, on the item selected there
    std::function<bool(const std::string&)> done;
  };
  const std::vector<Case> cases = {
      {"favourite", [&] { key(other, "f"); },
       [&](const std::string& id) { return lib().item(id)->favourite; }},
      {"add a tag",
       [&] {
         act(other, [&](auto& s, auto& cx) { s.begin_tags(s.selection.front(), other, cx); });
         type(other, "red");
         key(other, "enter");
         blur(other);
       },
       [&](const std::string& id) { return !tag_names(id).empty(); }},
      {"move to the Trash", [&] { key(other, "delete"); },
       [&](const std::string& id) { return !lib().item(id)->live(); }},
      {"hide", [&] { key(other, "h"); },
       [&](const std::string& id) { return lib().item(id)->hiddenAt.has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string item = seed_item(ItemKind::Image, "Harbour");
    act(other, [&](auto& s, auto&) { s.selection = {item}; });
    act(typing, [&](auto& s, auto& cx) {
      s.selection = {item};
      s.begin_note(item, typing, cx);
    });
    type(typing, "first");
    app_.advance_clock(info::kNoteSaveDelay);
    ASSERT_EQ(on_disk(item, "note"), "first");
    c.keys();
    ASSERT_TRUE(c.done(item));
    ASSERT_TRUE(s.info.note_editor);
    type(typing, "second");
    blur(typing);
    ASSERT_EQ(on_disk(item, "note"), "firstsecond");

    key(typing, "ctrl-z");
    EXPECT_FALSE(c.done(item));
    EXPECT_EQ(note_of(item), "firstsecond");
    EXPECT_EQ(on_disk(item, "note"), "firstsecond");

    key(typing, "ctrl-z");
    EXPECT_EQ(notice_text(typing), "Undid Edit Note");
    EXPECT_EQ(on_disk(item, "note"), std::nullopt);
    EXPECT_FALSE(c.done(item));
  }
}

// One note open in two windows: each editor shows what the other writes to it (the caret
// where it was, after what the other typed at it), leaving an editor with nothing typed since
// writes nothing, and nothing typed in either is lost, whichever is left first and however.
// Undo then takes back the note's edits one after another, the latest first.
TEST_F(ShellEdits, ANoteEditedInTwoWindowsKeepsWhatEachTyped) {
  ASSERT_TRUE(core::register_actions().ok());
  open();
  using Pair = std::pair<size_t, size_t>;
  auto shows = [&](kit::Window& window) {
    const auto& editor = shell(window).info.note_editor;
    return editor ? editor->input.read(app_).value() : std::string("(closed)");
  };
  auto caret = [&](kit::Window& window) {
    return shell(window).info.note_editor->input.read(app_).selection_bytes();
  };
  auto wait = [&] { app_.advance_clock(info::kNoteSaveDelay); };
  const std::string both = "red boat and a blue sail";
  struct Case {
    const char* what;
    // After "red boat" was typed and written in `one`, and " and a blue sail" typed in `two`.
    std::function<void(kit::Window& one, kit::Window& two)> steps;
    std::string note;
    std::vector<std::string> undone;  // the note after each Undo
  };
  const std::vector<Case> cases = {
      {"left without typing, by Escape",
       [&](kit::Window& one, kit::Window& two) {
         key(two, "escape");
         EXPECT_EQ(shows(one), both);
         // The caret was at the end, where the other window typed on: it is after that.
         EXPECT_EQ(caret(one), (Pair{both.size(), both.size()}));
         key(one, "escape");
       },
       both,
       {"red boat", ""}},
      {"typed on in the other, left by a click elsewhere",
       [&](kit::Window& one, kit::Window& two) {
         wait();
         EXPECT_EQ(shows(one), both);
         type(two, " today");
         blur(two);
         EXPECT_EQ(shows(one), both + " today");
         blur(one);
       },
       both + " today",
       {"red boat", ""}},
      {"typed in both in turn",
       [&](kit::Window& one, kit::Window& two) {
         wait();
         key(one, "ctrl-end");
         type(one, ", big");
         wait();
         EXPECT_EQ(shows(two), both + ", big");
         key(two, "ctrl-end");
         type(two, "!");
         key(two, "escape");
         key(one, "escape");
       },
       both + ", big!",
       {both + ", big", both, "red boat", ""}},
      {"typed in both at once",
       [&](kit::Window& one, kit::Window& two) {
         type(one, ", big");
         key(two, "escape");
         EXPECT_EQ(shows(one), both + ", big");
         EXPECT_EQ(caret(one), (Pair{both.size() + 5, both.size() + 5}));
         key(one, "escape");
       },
       both + ", big",
       {both, "red boat", ""}},
      {"one window closed by Ctrl+W, then the other",
       [&](kit::Window& one, kit::Window& two) {
         EXPECT_TRUE(two.simulate_keystroke("ctrl-w"));
         app_.run_until_idle();
         EXPECT_EQ(shows(one), both);
         EXPECT_TRUE(one.simulate_keystroke("ctrl-w"));
         app_.run_until_idle();
       },
       both,
       {"red boat", ""}},
      {"the program ending with both typed",
       [&](kit::Window& one, kit::Window&) {
         type(one, ", big");
         shell::commit_all_editors(app_);
         app_.run_until_idle();
       },
       "red boat, big and a blue sail",
       {"red boat, big", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string item = seed_item(ItemKind::Image, "Harbour");
    kit::Window& one = another_window();
    kit::Window& two = another_window();
    for (kit::Window* window : {&one, &two}) {
      act(*window, [&](auto& s, auto&) { s.selection = {item}; });
    }
    act(one, [&](auto& s, auto& cx) { s.begin_note(item, one, cx); });
    type(one, "red boat");
    wait();
    ASSERT_EQ(on_disk(item, "note"), "red boat");
    act(two, [&](auto& s, auto& cx) { s.begin_note(item, two, cx); });
    ASSERT_EQ(shows(two), "red boat");
    type(two, " and a blue sail");

    c.steps(one, two);
    EXPECT_EQ(on_disk(item, "note"), c.note);
    for (const std::string& note : c.undone) {
      with([](auto& m, auto& cx) { m.undo(cx); });
      EXPECT_EQ(note_of(item), note);
    }
  }
}

// One note typed in turns in two windows, both editors opened on it empty: every character
// lands where the caret was, the spaces and line breaks at the end of a turn too, in the order
// typed, whether each turn is written before the next or the next starts first. The note keeps
// them while it is typed, and is trimmed once left; the window left last keeps what it typed.
TEST_F(ShellEdits, ANoteTypedInTurnsInTwoWindowsKeepsItsSpacesAndLineBreaks) {
  ASSERT_TRUE(core::register_actions().ok());
  open();
  auto shows = [&](kit::Window& window) {
    return shell(window).info.note_editor->input.read(app_).value();
  };
  // Types `text` with Return for its line breaks.
  auto type_lines = [&](kit::Window& window, const std::string& text) {
    for (const char c : text) {
      if (c == '\n') {
        key(window, "enter");
      } else {
        type(window, QString(QChar(c)));
      }
    }
  };
  struct Case {
    const char* what;
    std::vector<std::string> turns;  // typed in the first window, then the second, and so on
    std::string after;               // typed in the second window once the first is left
    std::string note;
  };
  const std::vector<Case> cases = {
      {"words", {"one ", "two ", "three ", "four ", "five"}, "", "one two three four five"},
      {"two words", {"alpha ", "beta"}, "", "alpha beta"},
      {"lines", {"line1", "\n", "line2"}, "", "line1\nline2"},
      {"a space last in the window left first", {"one ", "two "}, "three", "one two three"},
      {"a line break last in the window left last", {"one", "\n"}, "", "one"},
  };
  // How long each turn waits before the next one starts: long enough for its write, or not.
  const kit::Duration pauses[] = {info::kNoteSaveDelay, info::kNoteSaveDelay / 2};
  for (const kit::Duration pause : pauses) {
    for (const Case& c : cases) {
      SCOPED_TRACE(
          fmt::format("{}, turns {} ms apart", c.what,
                      std::chrono::duration_cast<std::chrono::milliseconds>(pause).count()));
      const std::string item = seed_item(ItemKind::Image, "Harbour");
      kit::Window& one = another_window();
      kit::Window& two = another_window();
      for (kit::Window* window : {&one, &two}) {
        act(*window, [&](auto& s, auto&) { s.selection = {item}; });
        key(*window, "n");
        ASSERT_TRUE(shell(*window).info.note_editor);
      }
      std::string typed;
      for (size_t turn = 0; turn < c.turns.size(); ++turn) {
        type_lines(turn % 2 == 0 ? one : two, c.turns[turn]);
        typed += c.turns[turn];
        app_.advance_clock(pause);
        if (pause < info::kNoteSaveDelay) continue;
        EXPECT_EQ(on_disk(item, "note"), typed);
        EXPECT_EQ(shows(one), typed);
        EXPECT_EQ(shows(two), typed);
      }
      app_.advance_clock(info::kNoteSaveDelay);
      EXPECT_EQ(shows(one), typed);
      EXPECT_EQ(shows(two), typed);
      key(one, "escape");
      EXPECT_EQ(shows(two), typed);
      type_lines(two, c.after);
      key(two, "escape");
      EXPECT_EQ(on_disk(item, "note"), c.note);
    }
  }
}

// Only a change is written, and an emptied note as leaving its editor would: no write and no
// undo step for an editor opened and left alone, a key taken back or the caret moved; a note
// emptied is stored as none; a new note left empty stays a note without text.
TEST_F(ShellEdits, ANoteIsWrittenWhileTypedOnlyWhenItChanged) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  auto edit_new = [&] {
    run_action(window, core::NewNote{});
    return s.info.note_editor ? s.info.note_editor->item : std::string();
  };
  auto edit_old = [&] {
    const std::string item = seed_item(ItemKind::Image, "Harbour");
    EXPECT_TRUE(store_now().set_note(item, "Ferry at 7").ok());
    act(window, [&](auto& s, auto& cx) {
      s.selection = {item};
      s.begin_note(item, window, cx);
    });
    return item;
  };
  struct Case {
    const char* what;
    std::function<std::string()> open;
    std::function<void()> keys;
    std::optional<std::string> note;
    size_t steps;
  };
  const std::vector<Case> cases = {
      {"a note left alone", edit_old, [] {}, "Ferry at 7", 0},
      {"a key taken back", edit_old,
       [&] {
         type(window, "x");
         key(window, "backspace");
       },
       "Ferry at 7", 0},
      {"the caret moved", edit_old, [&] { key(window, "left"); }, "Ferry at 7", 0},
      {"a note emptied", edit_old,
       [&] {
         key(window, "ctrl-a");
         key(window, "backspace");
       },
       std::nullopt, 1},
      {"a new note left empty", edit_new, [] {}, std::nullopt, 0},
      {"a new note typed and emptied again", edit_new,
       [&] {
         type(window, "x");
         key(window, "backspace");
       },
       std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = c.open();
    ASSERT_TRUE(s.info.note_editor);
    const std::optional<std::string> modified = on_disk(id, "modifiedAt");
    const size_t steps = m().undo_stack().size();
    c.keys();
    app_.advance_clock(info::kNoteSaveDelay * 3);
    EXPECT_TRUE(s.info.note_editor);
    EXPECT_EQ(on_disk(id, "note"), c.note);
    EXPECT_EQ(m().undo_stack().size(), steps + c.steps);
    if (c.steps == 0) {
      EXPECT_EQ(on_disk(id, "modifiedAt"), modified);
    }
    blur(window);
    EXPECT_EQ(on_disk(id, "note"), c.note);
    EXPECT_EQ(m().undo_stack().size(), steps + c.steps);
    ASSERT_TRUE(lib().item(id));
  }
}

TEST_F(ShellEdits, ANewNoteEditorSavesTheNoteBeingTyped) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string a = seed_item(ItemKind::Image, "a");
  const std::string b = seed_item(ItemKind::Image, "b");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    s.selection = {a};
    s.begin_note(a, window, cx);
  });
  type(window, "typed for a");
  // Edit Note on another item, then New Note from the menu bar, each while typing.
  act(window, [&](auto& s, auto& cx) {
    s.selection = {b};
    s.begin_note(b, window, cx);
  });
  EXPECT_EQ(note_of(a), "typed for a");
  ASSERT_TRUE(s.info.note_editor);
  EXPECT_EQ(s.info.note_editor->item, b);
  type(window, "typed for b");
  run_action(window, core::NewNote{});
  EXPECT_EQ(note_of(b), "typed for b");
  ASSERT_TRUE(s.info.note_editor);
  EXPECT_NE(s.info.note_editor->item, b);
  EXPECT_EQ(lib().item(s.info.note_editor->item)->kind, ItemKind::Text);
  EXPECT_TRUE(s.editing(window));
}

TEST_F(ShellEdits, RenameSavesOnReturnAndAnotherRenameDropsTheFirst) {
  const std::string item = seed_item(ItemKind::Image, "Old");
  auto made = seed().create_collection("Box", std::nullopt);
  ASSERT_TRUE(made.ok());
  const std::string box = made.value();
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);

  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_rename(RenameTarget{RenameTarget::Item{item}}, window, cx);
  });
  ASSERT_TRUE(window.element_bounds("info-rename"));
  EXPECT_EQ(s.overlays.rename->input.read(app_).value(), "Old");
  type(window, " one");
  // Renaming the collection abandons the item's rename unsaved.
  act(window, [&](auto& s, auto& cx) {
    s.begin_rename(RenameTarget{RenameTarget::Collection{box}}, window, cx);
  });
  EXPECT_EQ(lib().item(item)->display_title, "Old");
  EXPECT_EQ(s.overlays.rename->input.read(app_).value(), "Box");

  // An empty collection name leaves the name as it was.
  key(window, "ctrl-a");
  key(window, "backspace");
  key(window, "enter");
  EXPECT_FALSE(s.overlays.rename);
  EXPECT_EQ(lib().collection(box)->name, "Box");

  // The name starts selected; End keeps it and types after it.
  act(window, [&](auto& s, auto& cx) {
    s.begin_rename(RenameTarget{RenameTarget::Item{item}}, window, cx);
  });
  key(window, "end");
  type(window, " New");
  key(window, "enter");
  EXPECT_FALSE(s.overlays.rename);
  EXPECT_EQ(lib().item(item)->display_title, "Old New");
  EXPECT_FALSE(s.editing(window));
}

// Whatever opens the rename editor, its name starts selected: the first thing typed replaces it
// rather than being added to it.
TEST_F(ShellEdits, TypingIntoAFreshRenameReplacesTheName) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string item = seed_item(ItemKind::Image, "Old");
  auto made = seed().create_collection("Box", std::nullopt);
  ASSERT_TRUE(made.ok());
  const std::string box = made.value();
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  // What the rename ends up naming.
  const auto renamed_collection = [&]() -> std::string {
    const auto* target = std::get_if<RenameTarget::Collection>(&s.overlays.rename->target.value);
    return target ? target->id : std::string();
  };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<std::string()> name;  // the name after the rename
  };
  std::string new_collection;
  const std::vector<Case> cases = {
      {"New Collection",
       [&] {
         run_action(window, core::NewCollection{});
         new_collection = renamed_collection();
       },
       [&] { return lib().collection(new_collection)->name; }},
      {"Rename of the selected item",
       [&] {
         act(window, [&](auto& s, auto&) { s.selection = {item}; });
         run_action(window, core::RenameItem{});
       },
       [&] { return lib().item(item)->display_title; }},
      {"Rename of a collection",
       [&] {
         act(window, [&](auto& s, auto& cx) {
           s.begin_rename(RenameTarget{RenameTarget::Collection{box}}, window, cx);
         });
       },
       [&] { return lib().collection(box)->name; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    ASSERT_TRUE(s.overlays.rename);
    const kit::TextInput& input = s.overlays.rename->input.read(app_);
    EXPECT_EQ(input.selected_text(), input.value());
    type(window, "Harbour");
    key(window, "enter");
    EXPECT_FALSE(s.overlays.rename);
    EXPECT_EQ(c.name(), "Harbour");
  }
}

// A note's card is as tall as its text asks, at its column's width, as soon as the edit is
// saved.
TEST_F(ShellEdits, ANotesCardFollowsItsTextOnceSaved) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string ferry = "Ferry times: 7:15, 9:40 and 12:05";
  const std::string long_note = ferry + " and again on Sundays, when the harbour opens late " +
                                "and the last boat leaves at a quarter to ten";
  const std::string old = seed_item(ItemKind::Text, "");
  ASSERT_TRUE(seed().set_note(old, long_note).ok());
  kit::Window& window = open_sized({1600, 1000});
  const shell::Shell& s = shell(window);
  struct Case {
    const char* what;
    std::function<std::string()> edit;  // edits a note; gives its item
    std::string note;
  };
  const std::vector<Case> cases = {
      {"a new note typed, then Escape",
       [&] {
         run_action(window, core::NewNote{});
         const std::string made = s.info.note_editor ? s.info.note_editor->item : std::string();
         type(window, QString::fromStdString(ferry));
         key(window, "escape");
         return made;
       },
       ferry},
      {"a long note cut short",
       [&] {
         act(window, [&](auto& s, auto& cx) {
           s.selection = {old};
           s.begin_note(old, window, cx);
         });
         key(window, "ctrl-a");
         type(window, "Ferry");
         key(window, "ctrl-enter");
         return old;
       },
       "Ferry"},
      {"a short note made long again",
       [&] {
         act(window, [&](auto& s, auto& cx) { s.begin_note(old, window, cx); });
         key(window, "ctrl-a");
         type(window, QString::fromStdString(long_note));
         blur(window);
         return old;
       },
       long_note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = c.edit();
    EXPECT_FALSE(s.info.note_editor);
    ASSERT_EQ(note_of(id), c.note);
    window.draw_frame();
    const auto tile = window.element_bounds("tile-" + id);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->size.height,
              views::tile_height(*lib().item(id), model::ThumbMemo{}, tile->size.width));
  }
}

TEST_F(ShellEdits, EscapeSavesTheNoteButDropsTheTypedTagAndRename) {
  const std::string item = seed_item(ItemKind::Image, "Name");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  auto fill = [&](const kit::Entity<kit::TextInput>& input, const char* text) {
    input.update(app_, [&](kit::TextInput& in, auto& icx) { in.set_text(text, icx); });
  };
  // All three open at once (the rename holds the keys), each with something typed.
  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_tags(item, window, cx);
    s.begin_note(item, window, cx);
    s.begin_rename(RenameTarget{RenameTarget::Item{item}}, window, cx);
    fill(s.info.tag_editor->input, "tag");
    fill(s.info.note_editor->input, "note");
  });
  type(window, "d");

  key(window, "escape");  // the rename, unsaved
  EXPECT_FALSE(s.overlays.rename);
  EXPECT_EQ(lib().item(item)->display_title, "Name");
  ASSERT_TRUE(s.info.note_editor);
  key(window, "escape");  // the note, saved
  EXPECT_FALSE(s.info.note_editor);
  EXPECT_EQ(note_of(item), "note");
  key(window, "escape");  // the tag, unsaved
  EXPECT_FALSE(s.info.tag_editor);
  EXPECT_TRUE(tag_names(item).empty());
  EXPECT_TRUE(s.info.info_visible);
  EXPECT_FALSE(s.selection.empty());
}

// An editor whose item goes while it is open (emptied from the Trash in another window, or
// removed by another program and gone from the library once the model reads it back) stays in
// front with the keys and says that its item went: what is typed goes into it, and neither a
// key of the window's (Space, M) nor a write reaches anything else. Leaving it shows what is
// selected then.
TEST_F(ShellEdits, AnEditorWhoseItemGoesKeepsTheKeysAndSaysSo) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string kept = seed_item(ItemKind::Image, "Ferry");
  open();
  const size_t collections = lib().collections().size();
  kit::Window& typing = another_window();
  kit::Window& other = another_window();
  const shell::Shell& s = shell(typing);
  auto empty_trash = [&] {
    key(other, "ctrl-shift-backspace");
    ASSERT_FALSE(platform().prompts.empty());
    platform().prompts.back().answer.resolve(0);  // "Empty Trash"
    app_.run_until_idle();
  };
  struct Way {
    const char* what;
    bool trashed;  // the item is in the Trash when its editor opens
    std::function<void(const std::string& item)> remove;
  };
  const std::vector<Way> ways = {
      {"emptied from the Trash in another window", true,
       [&](const std::string&) { empty_trash(); }},
      {"moved to the Trash and removed for good in another window", false,
       [&](const std::string& item) {
         act(other, [&](auto& s, auto&) { s.selection = {item}; });
         key(other, "delete");
         empty_trash();
       }},
      {"removed by another program", false,
       [&](const std::string& item) {
         another_program("DELETE FROM item WHERE id = '" + item + "'", other, kept);
       }},
  };
  for (const Way& way : ways) {
    for (const InfoEditor& editor : info_editors(typing)) {
      SCOPED_TRACE(std::string(way.what) + ", " + editor.what);
      const std::string item = seed_item(ItemKind::Image, "Harbour");
      if (way.trashed) with([&](auto& m, auto& cx) { m.trash({item}, cx); });
      act(typing, [&](auto& s, auto& cx) {
        s.selection = {item};
        editor.begin(s, item, cx);
      });
      type(typing, "important words");
      ASSERT_FALSE(typing.element_bounds("info-gone"));
      way.remove(item);
      typing.draw_frame();
      ASSERT_FALSE(lib().item(item));

      ASSERT_NO_FATAL_FAILURE(types_on(typing, editor.input, editor.drawn, "important words"));
      EXPECT_TRUE(typing.element_bounds("info-gone"));

      key(typing, "escape");
      EXPECT_FALSE(editor.input(s));
      EXPECT_FALSE(typing.element_bounds("info-gone"));
      EXPECT_TRUE(typing.element_bounds("info-empty"));
      EXPECT_EQ(lib().collections().size(), collections);
      const records::Item* untouched = lib().item(kept);
      ASSERT_TRUE(untouched);
      EXPECT_EQ(untouched->display_title, "Ferry");
      EXPECT_FALSE(untouched->note);
      EXPECT_TRUE(tag_names(kept).empty());
      EXPECT_FALSE(untouched->favourite);
    }
  }
}

// An add in another window (a paste, a drop, an import) selects what it added in every window.
// A name, note or tag being typed here on another item stays in front all the same, with the
// keys: what is typed goes into it, and neither a key of the window's (Space, M) nor a write
// reaches what was added. Leaving it saves what was typed to its own item, as leaving always
// does, and the panel then shows what is selected.
TEST_F(ShellEdits, AnEditorKeepsTheKeysWhenAnAddInAnotherWindowSelectsSomethingElse) {
  ASSERT_TRUE(core::register_actions().ok());
  open();
  kit::Window& typing = another_window();
  kit::Window& other = another_window();
  const shell::Shell& s = shell(typing);
  int adds_made = 0;
  struct Add {
    const char* what;
    std::function<void()> add;
  };
  const std::vector<Add> adds = {
      {"a paste",
       [&] {
         platform().clipboard = {};
         platform().clipboard.entries = {
             kit::ClipboardEntry::of_text(fmt::format("Pasted note {}", ++adds_made))};
         key(other, "ctrl-v");
       }},
      {"a drop",
       [&] {
         QMimeData mime;
         mime.setText(QString::fromStdString(fmt::format("Dropped note {}", ++adds_made)));
         const QPointF at = other.element_bounds("content")->center().to_qt();
         test_support::drag_enter(other, mime, at);
         ASSERT_TRUE(test_support::drag_drop(other, mime, at).accepted);
         app_.run_until_idle();
       }},
      {"an import",
       [&] {
         const fs::path picture = files() / fmt::format("added-{}.png", ++adds_made);
         write_file(picture, png_bytes(4 + adds_made, 4, Qt::red));
         other.dispatch_action(core::ImportFiles{});
         ASSERT_FALSE(platform().path_prompts.empty());
         platform().path_prompts.back().answer.resolve(std::vector<std::string>{picture});
         app_.run_until_idle();
         while (runner_->release(model::JobKind::Import)) {
         }
         app_.run_until_idle();
       }},
  };
  for (const Add& add : adds) {
    for (const InfoEditor& editor : info_editors(typing)) {
      SCOPED_TRACE(std::string(add.what) + ", " + editor.what);
      const std::string item = seed_item(ItemKind::Image, "Harbour");
      act(typing, [&](auto& s, auto& cx) {
        s.selection = {item};
        editor.begin(s, item, cx);
      });
      type(typing, "important words");
      const size_t before = lib().size();
      add.add();
      typing.draw_frame();
      ASSERT_EQ(lib().size(), before + 1);
      ASSERT_EQ(s.selection.size(), 1u);
      const std::string added = s.selection.back();
      ASSERT_NE(added, item);
      const records::Item as_added = *lib().item(added);

      ASSERT_NO_FATAL_FAILURE(types_on(typing, editor.input, editor.drawn, "important words"));

      blur(typing);
      EXPECT_FALSE(editor.input(s));
      EXPECT_EQ(editor.saved(item), "important words more");
      EXPECT_EQ(s.selection, Ids{added});
      EXPECT_FALSE(typing.element_bounds(editor.drawn));
      const records::Item* now = lib().item(added);
      ASSERT_TRUE(now);
      EXPECT_EQ(now->display_title, as_added.display_title);
      EXPECT_EQ(now->note, as_added.note);
      EXPECT_TRUE(tag_names(added).empty());
      EXPECT_FALSE(now->favourite);
    }
  }
}

// A collection's name being typed in its sidebar row while another window deletes the
// collection (or another program does, and the library is read back) stays in front with the
// keys, under the collections, and says so: what is typed goes into it and no key of the
// window's acts. Leaving it, by Escape or by a click elsewhere, renames nothing.
TEST_F(ShellEdits, ACollectionsRenameWhoseCollectionIsDeletedKeepsTheKeysAndSaysSo) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string kept = seed_item(ItemKind::Image, "Ferry");
  open();
  kit::Window& typing = another_window();
  kit::Window& other = another_window();
  const shell::Shell& s = shell(typing);
  struct Way {
    const char* what;
    std::function<void(const std::string& box)> remove;
  };
  const std::vector<Way> ways = {
      {"deleted in another window",
       [&](const std::string& box) {
         act(other, [&](auto& s, auto& cx) {
           s.carry_out(overlays::Command{overlays::DeleteCollection{box}}, other, cx);
         });
       }},
      {"deleted by another program",
       [&](const std::string& box) {
         another_program("UPDATE collection SET deletedAt = 1 WHERE id = '" + box + "'", other,
                         kept);
       }},
  };
  struct Leave {
    const char* what;
    std::function<void()> leave;
  };
  const std::vector<Leave> leaves = {
      {"Escape", [&] { key(typing, "escape"); }},
      {"a click elsewhere", [&] { blur(typing); }},
  };
  for (const Way& way : ways) {
    for (const Leave& leave : leaves) {
      SCOPED_TRACE(std::string(way.what) + ", " + leave.what);
      const std::optional<std::string> made = with([&](auto& m, auto& cx) {
        return m.create_collection("Box", std::nullopt, cx);
      });
      ASSERT_TRUE(made);
      const std::string box = *made;
      const size_t collections = lib().collections().size();
      act(typing, [&](auto& s, auto& cx) {
        s.selection = {kept};
        s.begin_rename(RenameTarget{RenameTarget::Collection{box}}, typing, cx);
      });
      type(typing, "Trips");
      ASSERT_TRUE(typing.element_bounds("rename-collection"));
      ASSERT_FALSE(typing.element_bounds("collection-gone"));
      way.remove(box);
      typing.draw_frame();
      ASSERT_FALSE(lib().collection(box) && lib().collection(box)->live());

      ASSERT_NO_FATAL_FAILURE(types_on(
          typing,
          [](const shell::Shell& s) -> Input {
            return s.overlays.rename ? &s.overlays.rename->input : nullptr;
          },
          "rename-collection", "Trips"));
      EXPECT_TRUE(typing.element_bounds("collection-gone"));

      leave.leave();
      EXPECT_FALSE(s.overlays.rename);
      EXPECT_FALSE(typing.element_bounds("rename-collection"));
      EXPECT_FALSE(typing.element_bounds("collection-gone"));
      EXPECT_EQ(lib().collections().size(), collections);
      for (const records::Collection& c : lib().collections()) {
        EXPECT_EQ(c.name.find("Trips"), std::string::npos) << c.name;
      }
      const records::Item* untouched = lib().item(kept);
      ASSERT_TRUE(untouched);
      EXPECT_EQ(untouched->display_title, "Ferry");
      EXPECT_FALSE(untouched->favourite);
      EXPECT_EQ(lib().home_id(kept), lib().inbox()->id);
    }
  }
}

// A window showing a collection that another window deletes (alone, or with the collection it
// is in), or that another program deletes and the library is read back, leaves it for the Inbox
// and says so once (with the model's notice of the same change, unless that one says it); Back
// does not return to it, and what is pasted then lands in the Inbox shown, selected and drawn.
TEST_F(ShellEdits, AWindowWhoseCollectionIsDeletedElsewhereLeavesItAndSaysSoOnce) {
  ASSERT_TRUE(core::register_actions().ok());
  const std::string kept = seed_item(ItemKind::Image, "Ferry");
  open();
  kit::Window& shown = another_window();
  kit::Window& other = another_window();
  const shell::Shell& s = shell(shown);
  struct Way {
    const char* what;
    // Removes "Trips" (inside "Travel"), filed with the kept item; gives the notice said.
    std::function<std::string(const std::string& travel, const std::string& trips)> remove;
  };
  const auto delete_in_other_window = [&](const std::string& id) {
    act(other, [&](auto& s, auto& cx) {
      s.carry_out(overlays::Command{overlays::DeleteCollection{id}}, other, cx);
    });
  };
  const std::vector<Way> ways = {
      {"deleted in another window",
       [&](const std::string&, const std::string& trips) {
         delete_in_other_window(trips);
         return model::deleted_notice("Trips");
       }},
      {"the collection it is in deleted in another window",
       [&](const std::string& travel, const std::string&) {
         delete_in_other_window(travel);
         return model::deleted_notice("Travel");
       }},
      // The undo that reads the library back says its own notice with the window's.
      {"deleted by another program",
       [&](const std::string&, const std::string& trips) {
         another_program("UPDATE collection SET deletedAt = 1 WHERE id = '" + trips + "'", other,
                         kept);
         return model::undid_notice("Favourite") + std::string(model::kNoticeJoint) +
                shell::collection_gone_notice("Trips");
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const auto made = [&](const std::string& name, const std::optional<std::string>& parent) {
      const std::optional<std::string> id =
          with([&](auto& m, auto& cx) { return m.create_collection(name, parent, cx); });
      EXPECT_TRUE(id);
      return id.value_or("");
    };
    const std::string travel = made("Travel", std::nullopt);
    const std::string trips = made("Trips", travel);
    with([&](auto& m, auto& cx) { m.move_items({kept}, trips, cx); });
    act(shown, [&](auto& s, auto& cx) {
      s.navigate(Route::All{}, cx);
      s.navigate(Route::Collection{trips}, cx);
    });
    ASSERT_EQ(s.route.title(lib()), "Trips");
    ASSERT_TRUE(shown.element_bounds("tile-" + kept));
    const uint64_t notices = s.notices.toast_gen;

    const std::string said = way.remove(travel, trips);
    shown.draw_frame();
    EXPECT_EQ(s.route, Route::Inbox{});
    EXPECT_EQ(notice_text(shown), said);
    EXPECT_GT(s.notices.toast_gen, notices);
    // Once: later changes of the library say nothing more of it.
    const uint64_t said_once = s.notices.toast_gen;
    with([](auto&, auto& cx) { cx.notify(); });
    key(other, "ctrl-a");
    EXPECT_EQ(s.notices.toast_gen, said_once);
    EXPECT_EQ(s.route, Route::Inbox{});
    // Back goes to where the window was before the collection.
    for (const Route& place : s.history) EXPECT_NE(place, Route(Route::Collection{trips}));
    act(shown, [](auto& s, auto& cx) { s.back(cx); });
    EXPECT_EQ(s.route, Route::All{});
    act(shown, [](auto& s, auto& cx) { s.forward(cx); });
    EXPECT_EQ(s.route, Route::Inbox{});

    platform().clipboard = {};
    platform().clipboard.entries = {
        kit::ClipboardEntry::of_text("Pasted words " + std::string(way.what))};
    key(shown, "ctrl-v");
    const std::string pasted = lib().items()[0]->id;
    ASSERT_NE(pasted, kept);
    EXPECT_EQ(lib().home_id(pasted), lib().inbox()->id);
    EXPECT_EQ(s.selection, std::vector<std::string>{pasted});
    EXPECT_TRUE(shown.element_bounds("tile-" + pasted));
    with([&](auto& m, auto& cx) { m.move_items({kept}, lib().inbox()->id, cx); });
  }
}

// A window that closes, however it is closed, and the program as it ends, keep what every open
// editor holds, as a click elsewhere would: the note, the rename and the typed tag.
TEST_F(ShellEdits, ClosingTheWindowOrEndingTheProgramSavesEveryOpenEditor) {
  struct Case {
    const char* what;
    std::function<void(kit::Window&)> end;
  };
  const std::vector<Case> cases = {
      {"Ctrl+W", [](kit::Window& w) { EXPECT_TRUE(w.simulate_keystroke("ctrl-w")); }},
      {"the desktop closing the window", [](kit::Window& w) { w.qt_window()->close(); }},
      {"the program ending", [&](kit::Window&) { shell::commit_all_editors(app_); }},
  };
  std::vector<std::string> items;
  for (size_t i = 0; i < cases.size(); ++i) items.push_back(seed_item(ItemKind::Image, "Name"));
  open();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string& item = items[i];
    kit::Window& window = another_window();
    act(window, [&](auto& s, auto& cx) {
      s.selection = {item};
      s.begin_tags(item, window, cx);
      s.begin_note(item, window, cx);
      s.begin_rename(RenameTarget{RenameTarget::Item{item}}, window, cx);
      s.info.tag_editor->input.update(
          app_, [](kit::TextInput& in, auto& icx) { in.set_text("harbour", icx); });
      s.info.note_editor->input.update(
          app_, [](kit::TextInput& in, auto& icx) { in.set_text("Meeting at noon", icx); });
    });
    type(window, "Ferry");  // into the rename, which holds the keys
    cases[i].end(window);
    app_.run_until_idle();
    EXPECT_EQ(note_of(item), "Meeting at noon");
    EXPECT_EQ(lib().item(item)->display_title, "Ferry");
    EXPECT_EQ(tag_names(item), Ids{"harbour"});
  }
}

TEST_F(ShellEdits, SuggestedTagIsAddedAndTheFieldStartsAgain) {
  const std::string item = seed_item(ItemKind::Image, "item");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    s.selection = {item};
    s.begin_tags(item, window, cx);
  });
  type(window, "su");
  act(window, [&](auto& s, auto& cx) { s.add_tag_name(item, "summer", window, cx); });
  EXPECT_EQ(tag_names(item), Ids{"summer"});
  ASSERT_TRUE(s.info.tag_editor);
  EXPECT_EQ(s.info.tag_editor->input.read(app_).value(), "");
  EXPECT_TRUE(s.editing(window));
}

TEST_F(ShellEdits, FavouriteHideAndDeleteFollowTheRoute) {
  const std::string a = seed_item(ItemKind::Image, "a");
  const std::string b = seed_item(ItemKind::Image, "b");
  ASSERT_TRUE(seed().set_favourite({a}, true).ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  auto favourite = [&](const std::string& id) { return lib().item(id)->favourite; };

  // One of the two is not a favourite: both become favourites; again: neither is.
  act(window, [&](auto& s, auto& cx) {
    s.selection = {a, b};
    s.toggle_favourite(cx);
  });
  EXPECT_TRUE(favourite(a) && favourite(b));
  act(window, [&](auto& s, auto& cx) { s.toggle_favourite(cx); });
  EXPECT_FALSE(favourite(a) || favourite(b));
  EXPECT_EQ(s.selection, (Ids{a, b}));

  // Hide keeps the preview; in the Hidden route it shows the items again.
  act(window, [&](auto& s, auto& cx) {
    s.selection = {a};
    s.open_preview(a, false, cx);
    s.hide_selected(cx);
  });
  EXPECT_TRUE(lib().item(a)->hiddenAt);
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(s.media.preview, a);
  act(window, [&](auto& s, auto& cx) {
    s.close_preview(false, cx);
    s.navigate(Route::Hidden{}, cx);
    s.selection = {a};
    s.hide_selected(cx);
  });
  EXPECT_FALSE(lib().item(a)->hiddenAt);

  // Delete moves to the Trash and closes the preview at once; in the Trash it restores.
  act(window, [&](auto& s, auto& cx) {
    s.navigate(Route::All{}, cx);
    s.selection = {b};
    s.open_preview(b, false, cx);
    s.trash_selected(cx);
  });
  EXPECT_FALSE(lib().item(b)->live());
  EXPECT_FALSE(s.media.preview);
  EXPECT_FALSE(s.media.preview_fx);
  EXPECT_TRUE(s.selection.empty());
  act(window, [&](auto& s, auto& cx) {
    s.navigate(Route::Trash{}, cx);
    s.selection = {b};
    s.trash_selected(cx);
  });
  EXPECT_TRUE(lib().item(b)->live());
}

TEST_F(ShellEdits, OpenSourceOpensOnlyWebAndMailAddresses) {
  struct Case {
    std::optional<std::string> source;
    std::string opened;  // empty: nothing opened
    std::string notice;
    bool no_browser = false;  // the desktop has no program for web links
  };
  const std::string cannot(core::kCannotOpenAddress);
  const std::string no_program(core::kNoWebLinkProgram);
  const Case cases[] = {
      {"https://example.com/page", "", no_program, true},
      {"file:///usr/bin/xterm", "", cannot, true},
      {"https://example.com/page", "https://example.com/page", ""},
      {"http://Example.com", "http://example.com/", ""},
      {"mailto:someone@example.com", "mailto:someone@example.com", ""},
      {"file:///usr/bin/xterm", "", cannot},
      {"javascript:alert(1)", "", cannot},
      {"vscode://open?file=/etc/passwd", "", cannot},
      {"/home/someone/run.sh", "", cannot},
      {"  ", "", "No Source for This One"},
      {std::nullopt, "", "No Source for This One"},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) ids.push_back(seed_item(ItemKind::Link, "link", c.source));
  kit::Window& window = open_window();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.source.value_or("(none)"));
    platform().opened_urls.clear();
    platform().no_url_opener = c.no_browser;
    act(window, [&](auto& s, auto& cx) {
      s.notices.toast_phase = shell::ToastPhase::Hidden;
      s.selection = {ids[i]};
      s.open_source(cx);
    });
    EXPECT_EQ(platform().opened_urls, c.opened.empty() ? Ids{} : Ids{c.opened});
    EXPECT_EQ(notice_text(window), c.notice);
  }
}

TEST_F(ShellEdits, OpenSourceSaysSoWhenTheOpenerFailsAfterTheFact) {
  // The desktop's opener answers after L: it opened the page, failed (no browser is set), or
  // keeps running (waiting for the browser it started).
  struct Case {
    const char* what;
    std::optional<bool> answer;
    std::string notice;
  };
  const Case cases[] = {
      {"opened", true, ""},
      {"failed", false, std::string(core::kNoWebLinkProgram)},
      {"still running", std::nullopt, ""},
  };
  const std::string link = seed_item(ItemKind::Link, "link", "https://example.com/page");
  kit::Window& window = open_window();
  platform().hold_url_answers = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    act(window, [&](auto& s, auto& cx) {
      s.notices.toast_phase = shell::ToastPhase::Hidden;
      s.selection = {link};
      s.open_source(cx);
    });
    EXPECT_EQ(notice_text(window), "");
    if (c.answer) platform().url_answers.back().resolve(*c.answer);
    app_.run_until_idle();
    EXPECT_EQ(notice_text(window), c.notice);
  }
}

TEST_F(ShellEdits, ShowInFolderRevealsOnlyTheCurrentItemsFile) {
  const std::string picture = seed_picture("p.png", Qt::red);
  const std::string link = seed_item(ItemKind::Link, "link", "https://example.com/");
  kit::Window& window = open_window();
  act(window, [&](auto& s, auto& cx) {
    s.selection = {picture, link};
    s.reveal_selected(cx);
  });
  EXPECT_EQ(notice_text(window), "No Files to Reveal");
  EXPECT_TRUE(platform().revealed_paths.empty());
  act(window, [&](auto& s, auto& cx) {
    s.selection = {link, picture};
    s.reveal_selected(cx);
  });
  ASSERT_EQ(platform().revealed_paths.size(), 1u);
  EXPECT_EQ(platform().revealed_paths[0], (*lib().item(picture)->path).string());
  EXPECT_TRUE(fs::path(platform().revealed_paths[0]).is_absolute());
}

// The prompt names the files only of the items that have one: a note has none.
TEST_F(ShellEdits, EmptyingTheTrashSaysWhoseFilesGo) {
  const Ids pictures = {seed_picture("a.png", Qt::red), seed_picture("b.png", Qt::green),
                        seed_picture("c.png", Qt::blue)};
  const Ids notes = {seed_item(ItemKind::Text, "one"), seed_item(ItemKind::Text, "two"),
                     seed_item(ItemKind::Text, "three")};
  struct Case {
    size_t pictures;
    size_t notes;
    const char* removed;  // the detail before " will be removed for good. …"
  };
  const Case cases[] = {
      {1, 0, "1 item and its file"},
      {3, 0, "3 items and their files"},
      {0, 1, "1 item"},
      {0, 3, "3 items"},
      {1, 2, "3 items and the file of 1 of them"},
      {2, 1, "3 items and the files of 2 of them"},
  };
  kit::Window& window = open_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    Ids trashed(pictures.begin(), pictures.begin() + c.pictures);
    trashed.insert(trashed.end(), notes.begin(), notes.begin() + c.notes);
    with([&](auto& m, auto& cx) { m.trash(trashed, cx); });
    act(window, [&](auto& s, auto& cx) { s.confirm_empty_trash(window, cx); });
    ASSERT_FALSE(platform().prompts.empty());
    EXPECT_EQ(platform().prompts.back().detail,
              std::string(c.removed) + " will be removed for good. This cannot be undone.");
    with([&](auto& m, auto& cx) { m.restore(trashed, cx); });
  }
}

TEST_F(ShellEdits, TilesDroppedOnSidebarRows) {
  auto made = seed().create_collection("Box", std::nullopt);
  ASSERT_TRUE(made.ok());
  const std::string box = made.value();
  struct Case {
    Route row;
    std::function<bool(const records::Item&)> changed;
  };
  const Case cases[] = {
      {Route::Collection{box},
       [&](const records::Item& i) {
         return lib().home_id(i.id) == std::optional<std::string>(box);
       }},
      {Route::Favourites{}, [](const records::Item& i) { return i.favourite; }},
      {Route::Trash{}, [](const records::Item& i) { return !i.live(); }},
      {Route::Hidden{}, [](const records::Item& i) { return bool(i.hiddenAt); }},
      {Route::Links{}, nullptr},
      {Route::Kind{ItemKind::Image}, nullptr},
      {Route::All{}, nullptr},
  };
  std::vector<std::string> ids;
  for (size_t i = 0; i < std::size(cases); ++i) ids.push_back(seed_item(ItemKind::Image, "i"));
  kit::Window& window = open_window();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.row.debug_text());
    const size_t undo_before = m().undo_stack().size();
    act(window, [&](auto& s, auto& cx) { s.drop_items_on(c.row, {ids[i]}, cx); });
    const records::Item& item = *lib().item(ids[i]);
    if (c.changed) {
      EXPECT_TRUE(c.changed(item));
    } else {
      EXPECT_EQ(m().undo_stack().size(), undo_before);
    }
  }
}

}  // namespace
