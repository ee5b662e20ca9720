// A library window over a test model (library_model_test_support.h), for the tests of its root
// view.
#pragma once

#include <string>

#include "../model/library_model_test_support.h"
#include "kit/window.h"
#include "ui/core/theme.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

class ShellTest : public ModelTest {
 protected:
  // Opens the model and one library window over it, and draws its first frame.
  kit::Window& open_window() {
    open();
    return another_window();
  }
  // One more library window over the open model, with its first frame drawn.
  kit::Window& another_window() {
    app_.set_global(theme::Theme::dark());
    kit::Window& window = shell::open_main_window(app_, model_);
    window.draw_frame();
    return window;
  }
  // Opens the model and a library window of `size` over it (its root view in `entity_`), and
  // draws its first frame.
  kit::Window& open_sized(kit::Size size) {
    open();
    return window_of(size);
  }
  // A library window of `size` over the opened model (its root view in `entity_`), dark, with
  // its first frame drawn.
  kit::Window& window_of(kit::Size size) {
    app_.set_global(theme::Theme::dark());
    kit::WindowOptions options;
    options.size = size;
    kit::Window& window = app_.open_window(options, [&](kit::Window& w, kit::App& app) {
      entity_ = shell::new_shell(app, w, model_);
      return entity_;
    });
    window.draw_frame();
    return window;
  }
  // Dispatches a window action, lets the work it started settle and draws the next frame.
  template <class Action>
  void run_action(kit::Window& window, const Action& action) {
    window.dispatch_action(action);
    app_.run_until_idle();
    window.draw_frame();
  }
  const shell::Shell& shell(kit::Window& window) { return window.root<shell::Shell>()->read(app_); }
  std::string notice_text(kit::Window& window) {
    const auto notice = shell(window).shown_notice(app_);
    return notice ? notice->text : "";
  }
  void emit(model::ModelEvent event) {
    with([&](model::LibraryModel&, model::ModelContext& cx) { cx.emit(std::move(event)); });
  }

  kit::Entity<shell::Shell> entity_;
};
