/*
 * Checks the status menu, the stream of picked rows, the tray item and the stay-awake count.
 * Triggering a menu row sends a number to the current receiver, where a coroutine gathers it once
 * the app runs. The functions take no object and keep their state between calls, so the tests undo
 * what they switch on.
 */
#include "ui/desktop/status_item.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "ui/desktop/stay_awake.h"

namespace {

TEST(StatusItem, SevenRowsWithTheirChoices) {
  EXPECT_EQ(desktop::status_menu_titles(),
            (std::vector<std::string>{"Open Velloran", "Launcher  Shift+Super+K",
                                      "Show the Shelf  Alt+Super+B", "Capture Screenshot", "",
                                      "Settings\u2026", "Quit Velloran"}));
  kit::App app(kit::AppOptions::for_testing());
  auto events = desktop::status_item_events();
  auto got = std::make_shared<std::vector<int>>();
  app.spawn([events, got](kit::App&) mutable -> kit::Task {
       while (auto c = co_await events.recv()) got->push_back(*c);
     })
      .detach();

  std::unique_ptr<QMenu> menu(desktop::make_status_menu());
  ASSERT_EQ(menu->actions().size(), 7);
  EXPECT_TRUE(menu->actions()[4]->isSeparator());
  // The separator at row 4 has no number, so the rows after it send one less: rows 6, 5, 0 and 3
  // arrive as 5, 4, 0 and 3.
  for (int row : {6, 5, 0, 3}) menu->actions()[row]->trigger();
  // The separator and a row past the end are refused and send nothing, so they do not appear in
  // the list below.
  EXPECT_FALSE(desktop::pick_status_row(4));
  EXPECT_FALSE(desktop::pick_status_row(7));
  app.run_until_idle();
  EXPECT_EQ(*got, (std::vector<int>{5, 4, 0, 3}));

  // A new receiver ends the earlier one's stream.
  auto later = desktop::status_item_events();
  EXPECT_TRUE(desktop::pick_status_row(1));
  app.run_until_idle();
  // The pick of row 1 was taken, but it did not reach the earlier receiver, whose list keeps its
  // four numbers.
  EXPECT_EQ(got->size(), 4u);
}

TEST(StatusItem, WithoutATrayHostItIsOnlyRemembered) {
  // The offscreen platform has no tray.
  desktop::show_status_item(true);
  // Showing twice is undone by hiding once: this is a flag, unlike the stay-awake count.
  desktop::show_status_item(true);
  EXPECT_TRUE(desktop::status_item_shown());
  // Compared with availability and not with a fixed value, so the check also holds where a tray
  // exists.
  EXPECT_EQ(desktop::status_item_on_tray(), desktop::status_item_available());
  desktop::show_status_item(false);
  EXPECT_FALSE(desktop::status_item_shown());
  EXPECT_FALSE(desktop::status_item_on_tray());
}

TEST(StayAwake, IsCounted) {
  // Measured against the starting value, so holds taken elsewhere in the process do not matter:
  // two on and one off leave one more than before.
  const uint64_t before = desktop::stay_awake_count();
  desktop::stay_awake(true);
  desktop::stay_awake(true);
  desktop::stay_awake(false);
  EXPECT_EQ(desktop::stay_awake_count(), before + 1);
  desktop::stay_awake(false);
  EXPECT_EQ(desktop::stay_awake_count(), before);
  // An extra release must leave the count at zero. This is tried only from zero, as it would
  // otherwise give up a hold that this test did not take.
  if (before == 0) {
    desktop::stay_awake(false);
    EXPECT_EQ(desktop::stay_awake_count(), 0u);
  }
}

}  // namespace
