#include "ui/capture/launcher_view.h"

#include "ui/shell/shell.h"

namespace launcher {

namespace {

constexpr const char* kQueryPlaceholder = "Search your library";
constexpr float kLauncherWidth = 560;

}  // namespace

LauncherView LauncherView::create(const kit::Entity<model::LibraryModel>& model,
                                  kit::Window& window, kit::Context<LauncherView>& cx) {
  LauncherView view;
  view.model_ = model;
  view.input_ = shell::text_input(cx.app(), "", kQueryPlaceholder);
  view.input_.read(cx.app()).focus(window);
  return view;
}

void LauncherView::set_query(const std::string& text, kit::Context<LauncherView>& cx) {
  input_.update(cx.app(), [&](kit::TextInput& input, kit::Context<kit::TextInput>& icx) {
    input.set_text(text, icx);
  });
  cx.notify();
}

kit::Element LauncherView::render(kit::Window&, kit::Context<LauncherView>& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  return kit::div()
      .id("launcher")
      .key_context("Launcher")
      .w(kLauncherWidth)
      .p(16)
      .rounded(14)
      .bg(t.color(19))
      .border(1)
      .border_color(t.color(20))
      .text_size(16)
      .child(kit::view(input_));
}

kit::Entity<LauncherView> new_launcher_view(kit::App& app,
                                            const kit::Entity<model::LibraryModel>& model,
                                            kit::Window& window) {
  return app.new_entity<LauncherView>(
      [&](kit::Context<LauncherView>& cx) { return LauncherView::create(model, window, cx); });
}

}  // namespace launcher
