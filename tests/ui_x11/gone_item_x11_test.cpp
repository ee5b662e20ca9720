// Two library windows on a real X server with openbox, typed into with xdotool: a note being
// typed in one while the other moves its item to the Trash and empties the Trash keeps the keys
// and says that its item went, so that what is typed next is the note's text, never the
// window's keys (M opening Move to Collection, Return then making a collection of what follows).
// A paste in the other window, which selects what it added in both, leaves the note in front
// with the keys too, and leaving it saves the note to its own item. A window whose collection
// the other deletes leaves it for the Inbox, and what is pasted in it then shows there.
#include <algorithm>
#include <optional>
#include <string>

#include <QMainWindow>

#include <gtest/gtest.h>

#include "../ui/model/library_model_test_support.h"
#include "kit/platform.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/model/model_notices.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"
#include "x11_support.h"

namespace {

using x11_test::wait_until;

class GoneItemX11 : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(core::register_actions().ok());
    item_ = seed_item(records::ItemKind::Image, "Harbour");
    open();
    x11_test::dress_like_the_program(app_);
    one_ = &shell::open_main_window(app_, model_);
    two_ = &shell::open_main_window(app_, model_);
    for (kit::Window* window : {one_, two_}) {
      ASSERT_TRUE(
          wait_until(app_, [&] { return window->element_bounds("tile-" + item_).has_value(); }));
    }
  }

  const shell::Shell& shell(kit::Window& window) { return window.root<shell::Shell>()->read(app_); }
  // Gives `window` the keyboard.
  void activate(kit::Window& window) {
    x11_test::xdotool(app_,
                      {"windowactivate", "--sync", QString::number(window.qt_window()->winId())});
    ASSERT_TRUE(wait_until(app_, [&] { return window.qt_window()->isActiveWindow(); }));
  }
  void keys(const QStringList& names) {
    x11_test::xdotool(app_, QStringList{"key", "--clearmodifiers", "--delay", "30"} + names);
  }
  void type(const QString& text) { x11_test::xdotool(app_, {"type", "--delay", "30", text}); }
  // Moves the pointer over the element `id` of `window` and presses `button` there.
  void press(kit::Window& window, const std::string& id, const char* button) {
    const kit::Point at = window.element_bounds(id).value().center();
    const QPoint screen = window.qt_window()->centralWidget()->mapToGlobal(
        QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
    x11_test::xdotool(app_, {"mousemove", QString::number(screen.x()), QString::number(screen.y()),
                             "click", button});
  }
  // The text of the first window's note editor, or nothing while it has none.
  std::optional<std::string> note_typed() {
    const auto& editor = shell(*one_).info.note_editor;
    if (!editor) return std::nullopt;
    return editor->input.read(app_).value();
  }

  // Opens the note of what the first window selects, and types "important words" in it.
  void start_note() {
    ASSERT_NO_FATAL_FAILURE(activate(*one_));
    keys({"ctrl+a", "n"});
    ASSERT_TRUE(wait_until(app_, [&] { return note_typed() && shell(*one_).editing(*one_); }));
    type("important words");
    ASSERT_TRUE(wait_until(app_, [&] { return note_typed() == "important words"; }));
  }

  std::string item_;
  kit::Window* one_ = nullptr;
  kit::Window* two_ = nullptr;
};

TEST_F(GoneItemX11, ANoteWhoseItemIsRemovedInAnotherWindowKeepsTheKeys) {
  const size_t collections = lib().collections().size();
  ASSERT_NO_FATAL_FAILURE(start_note());

  ASSERT_NO_FATAL_FAILURE(activate(*two_));
  keys({"ctrl+a", "Delete"});
  ASSERT_TRUE(wait_until(app_, [&] { return !lib().item(item_)->live(); }));
  // The Empty Trash question, answered as Return on its default button does.
  keys({"ctrl+shift+BackSpace"});
  ASSERT_TRUE(wait_until(app_, [&] { return !app_.test_platform()->prompts.empty(); }));
  app_.test_platform()->prompts.back().answer.resolve(0);
  ASSERT_TRUE(wait_until(app_, [&] { return lib().item(item_) == nullptr; }));

  ASSERT_NO_FATAL_FAILURE(activate(*one_));
  type(" more");
  keys({"Return"});
  EXPECT_TRUE(wait_until(app_, [&] { return note_typed() == "important words more\n"; }))
      << note_typed().value_or("(closed)");
  const shell::Shell& s = shell(*one_);
  EXPECT_TRUE(s.overlays.overlay.is_none());
  EXPECT_TRUE(s.editing(*one_));
  EXPECT_TRUE(one_->element_bounds("info-note-editor"));
  EXPECT_TRUE(one_->element_bounds("info-gone"));
  EXPECT_EQ(lib().collections().size(), collections);
  EXPECT_TRUE(std::none_of(lib().collections().begin(), lib().collections().end(),
                           [](const records::Collection& c) { return c.name == "ore"; }));

  // Escape leaves it: the panel shows what is selected, which is gone too.
  keys({"Escape"});
  ASSERT_TRUE(wait_until(app_, [&] { return !note_typed(); }));
  EXPECT_TRUE(wait_until(app_, [&] { return one_->element_bounds("info-empty").has_value(); }));
  EXPECT_FALSE(one_->element_bounds("info-gone"));
  EXPECT_EQ(lib().collections().size(), collections);
}

TEST_F(GoneItemX11, ANoteTypedWhileAnotherWindowPastesKeepsTheKeys) {
  ASSERT_NO_FATAL_FAILURE(start_note());

  ASSERT_NO_FATAL_FAILURE(activate(*two_));
  app_.test_platform()->clipboard.entries = {kit::ClipboardEntry::of_text("Pasted words")};
  keys({"ctrl+v"});
  ASSERT_TRUE(wait_until(app_, [&] { return lib().size() == 2; }));
  const std::string added = lib().items()[0]->id;
  ASSERT_NE(added, item_);
  ASSERT_TRUE(wait_until(app_, [&] { return shell(*one_).selection.back() == added; }));
  const std::optional<std::string> added_note = lib().item(added)->note
                                                    ? std::optional<std::string>(
                                                          *lib().item(added)->note)
                                                    : std::nullopt;

  ASSERT_NO_FATAL_FAILURE(activate(*one_));
  type(" more");
  EXPECT_TRUE(wait_until(app_, [&] { return note_typed() == "important words more"; }))
      << note_typed().value_or("(closed)");
  const shell::Shell& s = shell(*one_);
  EXPECT_TRUE(s.overlays.overlay.is_none());
  EXPECT_FALSE(s.media.preview);
  EXPECT_TRUE(s.editing(*one_));
  EXPECT_TRUE(one_->element_bounds("info-note-editor"));

  // Escape leaves it, saving the note to its own item.
  keys({"Escape"});
  ASSERT_TRUE(wait_until(app_, [&] { return !note_typed(); }));
  const auto& note = lib().item(item_)->note;
  EXPECT_EQ(note ? std::string(*note) : std::string(), "important words more");
  const auto& pasted = lib().item(added)->note;
  EXPECT_EQ(pasted ? std::optional<std::string>(*pasted) : std::nullopt, added_note);
  EXPECT_EQ(s.selection, std::vector<std::string>{added});
  EXPECT_FALSE(one_->element_bounds("info-note-editor"));
}

TEST_F(GoneItemX11, AWindowWhoseCollectionTheOtherDeletesLeavesItAndPastesWhereItShows) {
  const std::optional<std::string> trips =
      with([](auto& m, auto& cx) { return m.create_collection("Trips", std::nullopt, cx); });
  ASSERT_TRUE(trips);
  with([&](auto& m, auto& cx) { m.move_items({item_}, *trips, cx); });
  const std::string row = "nav-" + views::Route(views::Route::Collection{*trips}).debug_text();
  const shell::Shell& s = shell(*one_);
  ASSERT_NO_FATAL_FAILURE(activate(*one_));
  ASSERT_TRUE(wait_until(app_, [&] { return one_->element_bounds(row).has_value(); }));
  press(*one_, row, "1");
  ASSERT_TRUE(wait_until(app_, [&] { return s.route == views::Route::Collection{*trips}; }));

  // The other window deletes it from its sidebar row's menu.
  ASSERT_NO_FATAL_FAILURE(activate(*two_));
  press(*two_, row, "3");
  ASSERT_TRUE(wait_until(app_, [&] { return two_->element_bounds("ctx-col-delete").has_value(); }));
  press(*two_, "ctx-col-delete", "1");
  ASSERT_TRUE(wait_until(app_, [&] { return !lib().collection(*trips)->live(); }));
  EXPECT_TRUE(wait_until(app_, [&] { return s.route == views::Route::Inbox{}; }));
  EXPECT_EQ(s.shown_notice(app_).value_or(shell::ShownNotice{}).text,
            model::deleted_notice("Trips"));
  EXPECT_TRUE(wait_until(app_, [&] { return one_->element_bounds("tile-" + item_).has_value(); }));

  ASSERT_NO_FATAL_FAILURE(activate(*one_));
  app_.test_platform()->clipboard.entries = {kit::ClipboardEntry::of_text("Pasted words")};
  keys({"ctrl+v"});
  ASSERT_TRUE(wait_until(app_, [&] { return lib().size() == 2; }));
  const std::string added = lib().items()[0]->id;
  EXPECT_EQ(lib().home_id(added), lib().inbox()->id);
  EXPECT_TRUE(wait_until(app_, [&] { return one_->element_bounds("tile-" + added).has_value(); }));
  EXPECT_EQ(s.route, views::Route::Inbox{});
  EXPECT_EQ(s.selection, std::vector<std::string>{added});
}

}  // namespace
