#include "ui/shell/shell.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"

namespace {

TEST_F(ShellTest, ListsTheItemsWithTheirKindsAndTakesTheKeyboard) {
  const std::string note = seed_item(model::ItemKind::Text, "A note");
  const std::string link = seed_item(model::ItemKind::Link, "A link", "https://example.com/");
  const std::string hidden = seed_item(model::ItemKind::Image, "Hidden");
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  kit::Window& window = open_window();

  EXPECT_EQ(shell(window).rows_drawn(), 2u);
  EXPECT_TRUE(window.element_bounds("shell-row-" + note));
  EXPECT_TRUE(window.element_bounds("shell-row-" + link));
  EXPECT_FALSE(window.element_bounds("shell-row-" + hidden));
  // Newest first.
  EXPECT_LT(window.element_bounds("shell-row-" + link)->top(),
            window.element_bounds("shell-row-" + note)->top());

  const auto contexts = window.context_path();
  EXPECT_TRUE(std::any_of(contexts.begin(), contexts.end(), [](const auto& c) {
    return std::find(c.begin(), c.end(), "Shell") != c.end();
  }));
}

TEST_F(ShellTest, AnEmptyLibrarySaysSo) {
  kit::Window& window = open_window();
  EXPECT_EQ(shell(window).rows_drawn(), 0u);
  EXPECT_TRUE(window.element_bounds("shell-empty"));
}

TEST_F(ShellTest, TheUndoButtonUndoesTheEdit) {
  const std::string id = seed_item(model::ItemKind::Text, "Keep me");
  kit::Window& window = open_window();
  with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({id}, cx); });
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(lib().item(id)->live());
  EXPECT_EQ(shell(window).items_listed(), 0u);

  auto button = window.element_bounds("toast-undo");
  ASSERT_TRUE(button);
  window.simulate_click(button->center());
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_TRUE(lib().item(id)->live());
  EXPECT_EQ(shell(window).items_listed(), 1u);
}

TEST_F(ShellTest, SelectEventsAndWindowActions) {
  const std::string a = seed_item(model::ItemKind::Text, "A");
  const std::string b = seed_item(model::ItemKind::Text, "B");
  kit::Window& window = open_window();

  emit({model::ModelEvent::Select{{a}}});
  EXPECT_EQ(shell(window).selection, std::vector<std::string>{a});

  window.dispatch_action(lib::SelectAll{});
  EXPECT_EQ(shell(window).selection.size(), 2u);
  window.dispatch_action(lib::DeselectAll{});
  EXPECT_TRUE(shell(window).selection.empty());

  window.simulate_click(window.element_bounds("shell-row-" + b)->center());
  EXPECT_EQ(shell(window).selection, std::vector<std::string>{b});
  window.dispatch_action(lib::Delete{});
  app_.run_until_idle();
  EXPECT_FALSE(lib().item(b)->live());
  window.dispatch_action(lib::Undo{});
  app_.run_until_idle();
  EXPECT_TRUE(lib().item(b)->live());

  // The key map reaches the same handlers.
  app_.bind_keys(lib::bind_keys());
  window.draw_frame();
  EXPECT_TRUE(window.simulate_keystroke("cmd-a"));
  EXPECT_EQ(shell(window).selection.size(), 2u);

  window.dispatch_action(lib::OpenSettings{});
  EXPECT_EQ(shell(window).overlay, shell::Overlay{shell::Overlay::Settings{0}});
  window.dispatch_action(lib::Cancel{});
  EXPECT_TRUE(shell(window).overlay.is_none());
}

TEST_F(ShellTest, ScrollingShowsOnlyTheRowsThatFit) {
  for (int i = 0; i < 200; ++i) seed_item(model::ItemKind::Text, "Note " + std::to_string(i));
  kit::Window& window = open_window();
  const size_t drawn = shell(window).rows_drawn();
  EXPECT_GT(drawn, 5u);
  EXPECT_LT(drawn, 40u);
  EXPECT_EQ(shell(window).items_listed(), 200u);

  const std::string first = lib().items()[0]->id;
  window.simulate_wheel(window.element_bounds("content")->center(),
                        {false, {0, -10 * shell::kRowHeight}});
  window.draw_frame();
  EXPECT_FALSE(window.element_bounds("shell-row-" + first));
  EXPECT_TRUE(window.element_bounds("shell-row-" + lib().items()[10]->id));
}

TEST_F(ShellTest, KeyboardMovesRevealTheSelectedRowAndTheBarShowsTheList) {
  for (int i = 0; i < 200; ++i) seed_item(model::ItemKind::Text, "Note " + std::to_string(i));
  kit::Window& window = open_window();
  window.draw_frame();
  const kit::Bounds list = *window.element_bounds("shell-list");
  const auto row_of = [&](size_t index) {
    return window.element_bounds("shell-row-" + lib().items()[index]->id);
  };
  const auto in_view = [&](size_t index) {
    const auto row = row_of(index);
    return row && row->top() >= list.top() && row->bottom() <= list.bottom();
  };

  struct Step {
    const char* what;
    int downs;  // negative: ups
    size_t selected;
  };
  const Step steps[] = {
      {"the first move selects the first row", 1, 0},
      {"down past the bottom scrolls the list", 60, 60},
      {"down stops at the last row", 200, 199},
      {"up past the top scrolls back", -150, 49},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < std::abs(s.downs); ++i) {
      if (s.downs > 0) {
        window.dispatch_action(lib::MoveDown{});
      } else {
        window.dispatch_action(lib::MoveUp{});
      }
      window.draw_frame();
    }
    EXPECT_EQ(shell(window).selection, std::vector<std::string>{lib().items()[s.selected]->id})
        << s.what;
    EXPECT_TRUE(in_view(s.selected)) << s.what;
    EXPECT_LT(shell(window).rows_drawn(), 40u) << s.what;
  }
  EXPECT_FALSE(row_of(0)) << "rows out of view are not built";
  EXPECT_TRUE(window.element_bounds("shell-list-bar"));
}

}  // namespace
