/*
 * Drives a whole library window through the paths a user takes: drawn tiles, clicks, the wheel,
 * key strokes and dispatched actions. Tests seed the library, open a window and then compare what
 * was drawn, by element id, with the shell's counters and the model's state. Model edits and
 * actions that change items are followed by run_until_idle() before the result is read, and a
 * frame is drawn before new element bounds are looked up.
 */
#include "ui/shell/shell.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/views/body_layout.h"

namespace {

TEST_F(ShellTest, ShowsTheItemsAsCardsAndTakesTheKeyboard) {
  const std::string note = seed_item(records::ItemKind::Text, "A note");
  const std::string link = seed_item(records::ItemKind::Link, "A link", "https://example.com/");
  const std::string hidden = seed_item(records::ItemKind::Image, "Hidden");
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  kit::Window& window = open_window();

  // Three items exist, but the hidden one is not drawn, so the count is 2.
  EXPECT_EQ(shell(window).rows_drawn(), 2u);
  EXPECT_TRUE(window.element_bounds("tile-" + note));
  EXPECT_TRUE(window.element_bounds("tile-" + link));
  EXPECT_FALSE(window.element_bounds("tile-" + hidden));
  // Newest first: the link takes the first column.
  EXPECT_LT(window.element_bounds("tile-" + link)->left(),
            window.element_bounds("tile-" + note)->left());

  // Looks for the shell's context on the path from the focused element, since key bindings limited
  // to that context work only while it is there.
  const auto contexts = window.context_path();
  EXPECT_TRUE(std::any_of(contexts.begin(), contexts.end(), [](const auto& c) {
    return std::find(c.begin(), c.end(), "Shell") != c.end();
  }));
}

TEST_F(ShellTest, AnEmptyLibrarySaysSo) {
  kit::Window& window = open_window();
  EXPECT_EQ(shell(window).rows_drawn(), 0u);
  EXPECT_TRUE(window.element_bounds("empty"));
}

TEST_F(ShellTest, TheUndoButtonUndoesTheEdit) {
  const std::string id = seed_item(records::ItemKind::Text, "Keep me");
  kit::Window& window = open_window();
  // Trashes through the model, not through the window, so the undo toast has to appear from the
  // model's change alone.
  with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({id}, cx); });
  app_.run_until_idle();
  window.draw_frame();
  // The item stays in the library but is no longer live, which is why it can still be looked up by
  // id while the list shows none.
  EXPECT_FALSE(lib().item(id)->live());
  EXPECT_EQ(shell(window).items_listed(), 0u);

  auto button = window.element_bounds("toast-undo");
  // Stops here if the toast was not drawn, because the next line dereferences the bounds.
  ASSERT_TRUE(button);
  window.simulate_click(button->center());
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_TRUE(lib().item(id)->live());
  EXPECT_EQ(shell(window).items_listed(), 1u);
}

TEST_F(ShellTest, SelectEventsAndWindowActions) {
  const std::string a = seed_item(records::ItemKind::Text, "A");
  const std::string b = seed_item(records::ItemKind::Text, "B");
  kit::Window& window = open_window();

  emit({model::ModelEvent::Select{{a}}});
  EXPECT_EQ(shell(window).selection, std::vector<std::string>{a});

  window.dispatch_action(core::SelectAll{});
  EXPECT_EQ(shell(window).selection.size(), 2u);
  window.dispatch_action(core::DeselectAll{});
  EXPECT_TRUE(shell(window).selection.empty());

  window.simulate_click(window.element_bounds("tile-" + b)->center());
  EXPECT_EQ(shell(window).selection, std::vector<std::string>{b});
  // Acts on the selection, which is just b after the click above.
  window.dispatch_action(core::Delete{});
  app_.run_until_idle();
  EXPECT_FALSE(lib().item(b)->live());
  window.dispatch_action(core::Undo{});
  app_.run_until_idle();
  EXPECT_TRUE(lib().item(b)->live());

  // The key map reaches the same handlers.
  app_.bind_keys(core::bind_keys());
  window.draw_frame();
  EXPECT_TRUE(window.simulate_keystroke("ctrl-a"));
  EXPECT_EQ(shell(window).selection.size(), 2u);

  window.dispatch_action(core::OpenSettings{});
  // The comparison includes the page, so opening the settings on a page other than General fails.
  EXPECT_EQ(shell(window).overlays.overlay,
            overlays::Overlay{overlays::Overlay::Settings{overlays::SettingsPage::General}});
  window.dispatch_action(core::Cancel{});
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
}

TEST_F(ShellTest, ScrollingTheListShowsOnlyTheRowsNearTheView) {
  for (int i = 0; i < 200; ++i) seed_item(records::ItemKind::Text, "Note " + std::to_string(i));
  kit::Window& window = open_window();
  window.dispatch_action(core::ViewList{});
  window.draw_frame();
  window.draw_frame();
  const size_t drawn = shell(window).rows_drawn();
  // The bounds are loose because the exact number depends on the height of the window. They only
  // show that more than a handful, but far from all 200 rows, are built.
  EXPECT_GT(drawn, 5u);
  EXPECT_LT(drawn, 100u);
  EXPECT_EQ(shell(window).items_listed(), 200u);

  const std::string first = lib().items()[0]->id;
  // A negative distance scrolls down. Moving by 80 row heights puts row 80 near the top and row 0
  // about 80 rows above the view, so the first must be drawn and the second dropped.
  window.simulate_wheel(window.element_bounds("list-scroll")->center(),
                        {false, {0, -80 * views::kListRowHeight}});
  window.draw_frame();
  EXPECT_FALSE(window.element_bounds("row-" + first));
  EXPECT_TRUE(window.element_bounds("row-" + lib().items()[80]->id));
  EXPECT_TRUE(window.element_bounds("list-bar"));
}

}  // namespace
