// The window actions: one listener per action on the window's root element, each running its
// Shell operation; and the small handlers that change the window's state directly.
#include "kit/text_input.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"
#include "ui/views/canvas_board.h"

namespace shell {

namespace {

using Cx = Shell::Cx;
using W = kit::Window;
// What an action runs on the window's Shell.
using Body = void (*)(Shell&, W&, Cx&);

// Registers the window actions' listeners on one root element.
struct Actions {
  kit::Element& root;
  Cx& cx;

  // `body` runs when action `A` reaches the root.
  template <class A>
  void on(Body body) {
    root.on_action<A>(
        cx.listener([body](Shell& self, const A&, W& window, Cx& cx) { body(self, window, cx); }));
  }
};

}  // namespace

kit::Element Shell::add_action_handlers(kit::Element root, Cx& cx) {
  Actions actions{root, cx};
  actions.on<lib::Back>([](Shell& s, W&, Cx& cx) { s.back(cx); });
  actions.on<lib::Forward>([](Shell& s, W&, Cx& cx) { s.forward(cx); });
  actions.on<lib::GoAll>([](Shell& s, W&, Cx& cx) { s.navigate(views::Route::All{}, cx); });
  actions.on<lib::GoInbox>([](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Inbox{}, cx); });
  actions.on<lib::GoFavourites>(
      [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Favourites{}, cx); });
  actions.on<lib::GoTrash>([](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Trash{}, cx); });
  actions.on<lib::GoHidden>([](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Hidden{}, cx); });
  actions.on<lib::GoLinks>([](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Links{}, cx); });
  actions.on<lib::ViewCards>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Cards, cx); });
  actions.on<lib::ViewList>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::List, cx); });
  actions.on<lib::ViewTimeline>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Timeline, cx); });
  actions.on<lib::ViewCanvas>(
      [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Canvas, cx); });
  actions.on<lib::ToggleSidebar>(
      [](Shell& s, W&, Cx& cx) { s.set_sidebar_visible(!s.sidebar.sidebar_visible, cx); });
  actions.on<lib::ToggleInfo>([](Shell& s, W&, Cx& cx) { s.toggle_info(cx); });
  actions.on<lib::ToggleAppearance>([](Shell& s, W&, Cx& cx) { s.toggle_appearance(cx); });
  actions.on<lib::TogglePreview>([](Shell& s, W&, Cx& cx) {
    if (s.media.preview) {
      s.close_preview(true, cx);
      cx.notify();
    } else {
      s.open_selected(cx);
    }
  });
  actions.on<lib::Open>([](Shell& s, W&, Cx& cx) { s.open_selected(cx); });
  actions.on<lib::Cancel>([](Shell& s, W& w, Cx& cx) { s.cancel(w, cx); });
  actions.on<lib::MoveLeft>(
      [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Left, cx); });
  actions.on<lib::MoveRight>(
      [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Right, cx); });
  actions.on<lib::MoveUp>([](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Up, cx); });
  actions.on<lib::MoveDown>(
      [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Down, cx); });
  actions.on<lib::SelectAll>([](Shell& s, W& w, Cx& cx) { s.select_all(w, cx); });
  actions.on<lib::DeselectAll>([](Shell& s, W&, Cx& cx) { s.deselect_all(cx); });
  actions.on<lib::ToggleFavourite>([](Shell& s, W&, Cx& cx) { s.toggle_favourite(cx); });
  actions.on<lib::Hide>([](Shell& s, W&, Cx& cx) { s.hide_selected(cx); });
  actions.on<lib::Delete>([](Shell& s, W&, Cx& cx) { s.trash_selected(cx); });
  actions.on<lib::EmptyTrash>([](Shell& s, W& w, Cx& cx) { s.confirm_empty_trash(w, cx); });
  actions.on<lib::RenameItem>([](Shell& s, W& w, Cx& cx) {
    if (auto id = s.current_item())
      s.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{*id}}, w, cx);
  });
  actions.on<lib::EditNote>([](Shell& s, W& w, Cx& cx) {
    if (auto id = s.current_item()) s.begin_note(*id, w, cx);
  });
  actions.on<lib::MoveToCollection>(
      [](Shell& s, W& w, Cx& cx) { s.open_picker(s.targets(), w, cx); });
  actions.on<lib::NewCollection>(
      [](Shell& s, W& w, Cx& cx) { s.new_collection(std::nullopt, w, cx); });
  actions.on<lib::NewNote>([](Shell& s, W& w, Cx& cx) { s.new_note(w, cx); });
  actions.on<lib::PasteItems>([](Shell& s, W& w, Cx& cx) { s.paste(w, cx); });
  actions.on<lib::ImportFiles>([](Shell& s, W& w, Cx& cx) { s.prompt_import_files(w, cx); });
  actions.on<lib::ImportOrlith>([](Shell& s, W& w, Cx& cx) { s.prompt_import_orlith(w, cx); });
  actions.on<lib::CaptureScreenshot>([](Shell& s, W&, Cx& cx) { s.capture_screenshot(cx); });
  actions.on<lib::CopyItems>([](Shell& s, W&, Cx& cx) { s.copy_items(cx); });
  actions.on<lib::CopyPath>([](Shell& s, W&, Cx& cx) { s.copy_paths(cx); });
  actions.on<lib::CopyColour>([](Shell& s, W&, Cx& cx) { s.copy_colour(cx); });
  actions.on<lib::OpenSource>([](Shell& s, W&, Cx& cx) { s.open_source(cx); });
  actions.on<lib::RevealInFinder>([](Shell& s, W&, Cx& cx) { s.reveal_selected(cx); });
  actions.on<lib::Undo>([](Shell& s, W& w, Cx& cx) { s.undo(w, cx); });
  actions.on<lib::Search>([](Shell& s, W& w, Cx& cx) { s.open_launcher(w, cx); });
  actions.on<lib::OpenSettings>(
      [](Shell& s, W&, Cx& cx) { s.open_settings(overlays::SettingsPage::General, cx); });
  actions.on<lib::ShowShortcuts>([](Shell& s, W&, Cx& cx) { s.show_shortcuts(cx); });
  actions.on<lib::ZoomIn>([](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomStep, cx); });
  actions.on<lib::ZoomOut>([](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomOutStep, cx); });
  actions.on<lib::ZoomFit>([](Shell& s, W&, Cx& cx) { views::fit_canvas(s, cx); });
  actions.on<lib::CloseWindow>([](Shell&, W& w, Cx&) { w.close(); });
  return root;
}

void Shell::set_view_mode(views::ViewMode mode, Cx& cx) {
  body.view_mode = mode;
  overlays.overlay = overlays::Overlay::None{};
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
  // the id list and its table are shared, not made again, when they were selected whole before.
  selection = body.memo.all_selected(views::body_items(*this, library(cx.app())));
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

void Shell::open_settings(overlays::SettingsPage page, Cx& cx) {
  overlays.overlay = overlays::Overlay::Settings{page};
  cx.notify();
}

void Shell::show_shortcuts(Cx& cx) {
  overlays.overlay = overlays::Overlay::Shortcuts{};
  cx.notify();
}

void Shell::zoom(float factor, Cx& cx) {
  body.canvas.zoom_by(factor);
  cx.notify();
}

}  // namespace shell
