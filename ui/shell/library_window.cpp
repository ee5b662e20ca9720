/*
 * Opens library windows and finds them again for the rest of the program. A new window gets its
 * root Shell inside the open callback, takes the keyboard there if nothing in it has it yet, and
 * is centred once it exists. Finding one goes by the type of the root view, so windows of other
 * kinds in the application's list are passed over.
 */
#include "ui/shell/library_window.h"

#include "ui/core/app_name.h"
#include "ui/core/demo_value.h"
#include "ui/desktop/window_traits.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

constexpr kit::Size kWindowSize{1033, 761};
constexpr kit::Size kMinWindowSize{720, 480};

// Tests only that a demo value is present, whatever it holds.
bool demo_run() {
  return core::demo_value().has_value();
}

void centre_on_screen(kit::Window& window, kit::App& app) {
  const auto screens = app.platform().screens();  // the primary one first
  // With no screen reported the window stays where it was opened.
  if (!screens.empty()) window.centre_in(screens.front().work_area);
}

// The first open window whose root view is a library window's (a closed window may linger in
// the list until the application drops it).
kit::Window* first_library_window(const kit::App& app) {
  for (kit::Window* w : app.windows()) {
    if (w->root<Shell>() && w->is_visible()) return w;
  }
  return nullptr;
}

}  // namespace

kit::WindowOptions library_window_options(bool demo) {
  kit::WindowOptions options;
  options.title = core::kDisplayName;
  options.size = kWindowSize;
  options.min_size = kMinWindowSize;
  options.show = true;
  // A demo window opens without taking the focus.
  options.focus = !demo;
  return options;
}

kit::Window& open_main_window(kit::App& app, const kit::Entity<model::LibraryModel>& model) {
  const bool demo = demo_run();
  kit::Entity<Shell> root;
  kit::Window& window =
      app.open_window(library_window_options(demo), [&](kit::Window& w, kit::App& app) {
        desktop::set_reports_key(w, true);
        desktop::set_high_frame_rate(w, true);
        root = new_shell(app, w, model);
        // A demo state may have given the keys to one of the window's editors.
        if (!w.focused()) root.read(app).focus.focus(w);
        return root;
      });
  centre_on_screen(window, app);
  return window;
}

kit::Window& show_library(kit::App& app) {
  kit::Window* window = first_library_window(app);
  // `global` is used here because a window must be returned, so the model handle has to be set
  // before this is called; `reopen` uses `try_global` and does nothing without it.
  if (!window) window = &open_main_window(app, app.global<model::LibraryHandle>().model);
  window->activate();
  return *window;
}

core::LibraryWindows library_windows() {
  return {show_library, reveal_in_library_window, notice_in_library_window};
}

void reopen(kit::App& app) {
  if (first_library_window(app)) return;
  auto* handle = app.try_global<model::LibraryHandle>();
  if (!handle) return;
  open_main_window(app, handle->model);
}

void commit_all_editors(kit::App& app) {
  for (kit::Window* window : app.windows()) {
    // Visibility is not asked here, unlike in `first_library_window`, so a hidden library window
    // commits its editors too.
    if (auto root = window->root<Shell>()) {
      root->update(app, [&](Shell& shell, Shell::Cx& cx) { shell.commit_editors(*window, cx); });
    }
  }
}

}  // namespace shell
