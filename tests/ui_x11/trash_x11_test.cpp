// The Trash of a library another program (Orlith) writes too, in a window on a real X server
// with openbox: emptied on a full disk, the Trash goes on showing what it holds and the notice
// says why it was not emptied; after an emptying cut short, an item that program took out of the
// Trash meanwhile shows in All at the next open, once the rest went.
#include <string>
#include <vector>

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

class TrashX11 : public ModelTest {
 protected:
  // Opens the model and its window.
  void show() {
    ASSERT_TRUE(core::register_actions().ok());
    open();
    x11_test::dress_like_the_program(app_);
    window_ = &shell::open_main_window(app_, model_);
    ASSERT_TRUE(wait_until(app_, [&] { return window_->qt_window()->isActiveWindow(); }));
  }
  const shell::Shell& shell() { return window_->root<shell::Shell>()->read(app_); }
  bool shown(const std::string& id) { return window_->element_bounds(id).has_value(); }
  bool tiles_shown(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
      if (!shown("tile-" + id)) return false;
    return true;
  }
  // Clicks the element `id` with the pointer.
  void click(const std::string& id) {
    const kit::Point at = window_->element_bounds(id)->center();
    const QPoint screen = window_->qt_window()->centralWidget()->mapToGlobal(
        QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
    x11_test::xdotool(app_, {"mousemove", QString::number(screen.x()), QString::number(screen.y()),
                             "click", "1"});
  }

  kit::Window* window_ = nullptr;
};

TEST_F(TrashX11, EmptiedOnAFullDiskTheTrashStillShowsWhatItHolds) {
  const std::vector<std::string> ids = seed_trashed_files("full", 3);
  ASSERT_NO_FATAL_FAILURE(show());
  ASSERT_TRUE(wait_until(app_, [&] { return shown("nav-Trash"); }));
  click("nav-Trash");
  ASSERT_TRUE(wait_until(app_, [&] { return tiles_shown(ids) && shown("empty-trash"); }));
  ASSERT_NO_FATAL_FAILURE(fill_database());

  click("empty-trash");
  ASSERT_TRUE(wait_until(app_, [&] { return !app_.test_platform()->prompts.empty(); }));
  app_.test_platform()->prompts.back().answer.resolve(0);
  const std::string notice = model::trash_kept_notice(model::kDiskFull);
  ASSERT_TRUE(wait_until(app_, [&] {
    run_row_parts();
    return shell().notices.toast_text == notice;
  })) << shell().notices.toast_text;
  EXPECT_TRUE(wait_until(app_, [&] { return tiles_shown(ids) && shown("empty-trash"); }));
  EXPECT_FALSE(shown("empty"));
  EXPECT_EQ(item_rows(), static_cast<int64_t>(ids.size()));
}

TEST_F(TrashX11, AnItemRestoredAfterAnEmptyingWasCutShortShowsAtTheNextOpen) {
  const std::vector<std::string> ids = seed_trashed_files("cut", 3);
  // Emptied, and ended before any row went; the other program then restores one.
  ASSERT_TRUE(seed().empty_trash().ok());
  ASSERT_NO_FATAL_FAILURE(reopen_library());
  other_program("UPDATE item SET deletedAt = NULL WHERE id = '" + ids[0] + "'");

  ASSERT_NO_FATAL_FAILURE(show());
  ASSERT_TRUE(wait_until(app_, [&] {
    run_row_parts();
    return item_rows() == 1 && tiles_shown({ids[0]});
  }));
  ASSERT_NE(lib().item(ids[0]), nullptr);
  EXPECT_TRUE(lib().item(ids[0])->live());
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_FALSE(shown("empty"));
}

}  // namespace
