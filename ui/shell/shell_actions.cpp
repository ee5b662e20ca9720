// The window actions: one listener per action on the window's root element, each running its
// Shell operation; and the small handlers that change the window's state directly.
#include "kit/text_input.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/shell/shell.h"

namespace shell {

kit::Element Shell::add_action_handlers(kit::Element root, Cx& cx) {
  auto on = [&]<class A>(auto body) {
    root.on_action<A>(cx.listener(
        [body](Shell& self, const A&, kit::Window& window, Cx& cx) { body(self, window, cx); }));
  };
  using W = kit::Window;
  on.template operator()<lib::Back>([](Shell& s, W&, Cx& cx) { s.back(cx); });
  on.template operator()<lib::Forward>([](Shell& s, W&, Cx& cx) { s.forward(cx); });
  on.template operator()<lib::GoAll>([](Shell& s, W&, Cx& cx) { s.navigate(Route::All{}, cx); });
  on.template operator()<lib::GoInbox>(
      [](Shell& s, W&, Cx& cx) { s.navigate(Route::Inbox{}, cx); });
  on.template operator()<lib::GoFavourites>(
      [](Shell& s, W&, Cx& cx) { s.navigate(Route::Favourites{}, cx); });
  on.template operator()<lib::GoTrash>(
      [](Shell& s, W&, Cx& cx) { s.navigate(Route::Trash{}, cx); });
  on.template operator()<lib::GoHidden>(
      [](Shell& s, W&, Cx& cx) { s.navigate(Route::Hidden{}, cx); });
  on.template operator()<lib::GoLinks>(
      [](Shell& s, W&, Cx& cx) { s.navigate(Route::Links{}, cx); });
  on.template operator()<lib::ViewCards>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(ViewMode::Cards, cx); });
  on.template operator()<lib::ViewList>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(ViewMode::List, cx); });
  on.template operator()<lib::ViewTimeline>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(ViewMode::Timeline, cx); });
  on.template operator()<lib::ViewCanvas>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(ViewMode::Canvas, cx); });
  on.template operator()<lib::ToggleSidebar>(
      [](Shell& s, W&, Cx& cx) { s.set_sidebar_visible(!s.sidebar.sidebar_visible, cx); });
  on.template operator()<lib::ToggleInfo>([](Shell& s, W&, Cx& cx) { s.toggle_info(cx); });
  on.template operator()<lib::ToggleAppearance>(
      [](Shell& s, W&, Cx& cx) { s.toggle_appearance(cx); });
  on.template operator()<lib::TogglePreview>([](Shell& s, W&, Cx& cx) {
    if (s.media.preview) {
      s.close_preview(true, cx);
      cx.notify();
    } else {
      s.open_selected(cx);
    }
  });
  on.template operator()<lib::Open>([](Shell& s, W&, Cx& cx) { s.open_selected(cx); });
  on.template operator()<lib::Cancel>([](Shell& s, W& w, Cx& cx) { s.cancel(w, cx); });
  on.template operator()<lib::MoveLeft>([](Shell& s, W&, Cx& cx) { s.move_selection(0, cx); });
  on.template operator()<lib::MoveRight>([](Shell& s, W&, Cx& cx) { s.move_selection(1, cx); });
  on.template operator()<lib::MoveUp>([](Shell& s, W&, Cx& cx) { s.move_selection(2, cx); });
  on.template operator()<lib::MoveDown>([](Shell& s, W&, Cx& cx) { s.move_selection(3, cx); });
  on.template operator()<lib::SelectAll>([](Shell& s, W& w, Cx& cx) { s.select_all(w, cx); });
  on.template operator()<lib::DeselectAll>([](Shell& s, W&, Cx& cx) { s.deselect_all(cx); });
  on.template operator()<lib::ToggleFavourite>(
      [](Shell& s, W&, Cx& cx) { s.toggle_favourite(cx); });
  on.template operator()<lib::Hide>([](Shell& s, W&, Cx& cx) { s.hide_selected(cx); });
  on.template operator()<lib::Delete>([](Shell& s, W&, Cx& cx) { s.trash_selected(cx); });
  on.template operator()<lib::EmptyTrash>(
      [](Shell& s, W& w, Cx& cx) { s.confirm_empty_trash(w, cx); });
  on.template operator()<lib::RenameItem>([](Shell& s, W& w, Cx& cx) {
    if (auto id = s.current_item()) s.begin_rename(RenameTarget{RenameTarget::Item{*id}}, w, cx);
  });
  on.template operator()<lib::EditNote>([](Shell& s, W& w, Cx& cx) {
    if (auto id = s.current_item()) s.begin_note(*id, w, cx);
  });
  on.template operator()<lib::MoveToCollection>(
      [](Shell& s, W& w, Cx& cx) { s.open_picker(s.targets(), w, cx); });
  on.template operator()<lib::NewCollection>(
      [](Shell& s, W& w, Cx& cx) { s.new_collection(std::nullopt, w, cx); });
  on.template operator()<lib::NewNote>([](Shell& s, W& w, Cx& cx) { s.new_note(w, cx); });
  on.template operator()<lib::PasteItems>([](Shell& s, W& w, Cx& cx) { s.paste(w, cx); });
  on.template operator()<lib::ImportFiles>(
      [](Shell& s, W& w, Cx& cx) { s.prompt_import_files(w, cx); });
  on.template operator()<lib::ImportOrlith>(
      [](Shell& s, W& w, Cx& cx) { s.prompt_import_orlith(w, cx); });
  on.template operator()<lib::CaptureScreenshot>(
      [](Shell& s, W&, Cx& cx) { s.capture_screenshot(cx); });
  on.template operator()<lib::CopyItems>([](Shell& s, W&, Cx& cx) { s.copy_items(cx); });
  on.template operator()<lib::CopyPath>([](Shell& s, W&, Cx& cx) { s.copy_paths(cx); });
  on.template operator()<lib::CopyColour>([](Shell& s, W&, Cx& cx) { s.copy_colour(cx); });
  on.template operator()<lib::OpenSource>([](Shell& s, W&, Cx& cx) { s.open_source(cx); });
  on.template operator()<lib::RevealInFinder>([](Shell& s, W&, Cx& cx) { s.reveal_selected(cx); });
  on.template operator()<lib::Undo>([](Shell& s, W& w, Cx& cx) { s.undo(w, cx); });
  on.template operator()<lib::Search>([](Shell& s, W& w, Cx& cx) { s.open_launcher(w, cx); });
  on.template operator()<lib::OpenSettings>(
      [](Shell& s, W&, Cx& cx) { s.open_settings(SettingsPage::General, cx); });
  on.template operator()<lib::ShowShortcuts>([](Shell& s, W&, Cx& cx) { s.show_shortcuts(cx); });
  on.template operator()<lib::ZoomIn>(
      [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomStep, cx); });
  on.template operator()<lib::ZoomOut>(
      [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomOutStep, cx); });
  on.template operator()<lib::ZoomFit>([](Shell& s, W&, Cx& cx) { s.fit_canvas(cx); });
  on.template operator()<lib::CloseWindow>([](Shell&, W& w, Cx&) { w.close(); });
  return root;
}

void Shell::set_view_mode(ViewMode mode, Cx& cx) {
  view_mode = mode;
  overlay = Overlay::None{};
  cx.notify();
}

void Shell::toggle_info(Cx& cx) {
  info.info_visible = !info.info_visible;
  cx.notify();
}

void Shell::select_all(kit::Window& window, Cx& cx) {
  if (editing(window)) {
    window.dispatch_action(kit::input::SelectAll{});
    return;
  }
  // The body's memo of the route's items and their ids: no second pass over the library, and
  // the id list is shared, not copied, when it was selected whole before.
  selection = views::Selection(body_memo_.id_texts(body_items(library(cx.app()))));
  cx.notify();
}

void Shell::deselect_all(Cx& cx) {
  selection.clear();
  cx.notify();
}

void Shell::undo(kit::Window& window, Cx& cx) {
  if (editing(window)) {
    window.dispatch_action(kit::input::Undo{});
    return;
  }
  library_model.update(cx.app(),
                       [](model::LibraryModel& m, model::ModelContext& mcx) { m.undo(mcx); });
}

void Shell::open_settings(SettingsPage page, Cx& cx) {
  overlay = Overlay::Settings{page};
  cx.notify();
}

void Shell::show_shortcuts(Cx& cx) {
  overlay = Overlay::Shortcuts{};
  cx.notify();
}

void Shell::zoom(float factor, Cx& cx) {
  canvas.zoom_by(factor);
  cx.notify();
}

}  // namespace shell
