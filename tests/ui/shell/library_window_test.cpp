/*
 * Checks the options a library window is made with, and that showing or reopening the library
 * opens a window only while none is open.
 */
#include "ui/shell/library_window.h"

#include <gtest/gtest.h>

#include "../model/library_model_test_support.h"
#include "ui/shell/shell.h"

namespace {

class LibraryWindowTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    open();
    // The calls under test get only the app, so the model has to be there as a global before them.
    app_.set_global(model::LibraryHandle{model_});
  }
  size_t library_windows() {
    app_.run_until_idle();
    size_t n = 0;
    // Adds 0 or 1 per window, so a window whose root is not a Shell is not counted.
    for (kit::Window* w : app_.windows()) n += w->root<shell::Shell>().has_value();
    return n;
  }
};

TEST_F(LibraryWindowTest, LibraryWindowOptions) {
  const kit::WindowOptions options = shell::library_window_options(false);
  EXPECT_EQ(options.title, "Velloran");
  EXPECT_EQ(options.size, (kit::Size{1033, 761}));
  EXPECT_EQ(options.min_size, (kit::Size{720, 480}));
  EXPECT_TRUE(options.focus);
  EXPECT_FALSE(shell::library_window_options(true).focus);
}

TEST_F(LibraryWindowTest, ShowLibraryAndReopenOpenAWindowOnlyWhenNoneIsOpen) {
  shell::reopen(app_);
  EXPECT_EQ(library_windows(), 1u);
  shell::reopen(app_);
  kit::Window& shown = shell::show_library(app_);
  EXPECT_EQ(library_windows(), 1u);

  shown.close();
  app_.run_until_idle();
  EXPECT_EQ(library_windows(), 0u);
  shell::show_library(app_);
  EXPECT_EQ(library_windows(), 1u);
}

}  // namespace
