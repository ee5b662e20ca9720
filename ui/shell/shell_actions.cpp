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

// What each window action runs on the window's Shell; none for the application's own actions.
template <class A>
constexpr Body kRun = nullptr;
template <>
constexpr Body kRun<lib::Back> = [](Shell& s, W&, Cx& cx) { s.back(cx); };
template <>
constexpr Body kRun<lib::Forward> = [](Shell& s, W&, Cx& cx) { s.forward(cx); };
template <>
constexpr Body kRun<lib::GoAll> = [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::All{}, cx); };
template <>
constexpr Body kRun<lib::GoInbox> = [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Inbox{}, cx); };
template <>
constexpr Body kRun<lib::GoFavourites> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Favourites{}, cx); };
template <>
constexpr Body kRun<lib::GoTrash> = [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Trash{}, cx); };
template <>
constexpr Body kRun<lib::GoHidden> = [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Hidden{}, cx); };
template <>
constexpr Body kRun<lib::GoLinks> = [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Links{}, cx); };
template <>
constexpr Body kRun<lib::ViewCards> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Cards, cx); };
template <>
constexpr Body kRun<lib::ViewList> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::List, cx); };
template <>
constexpr Body kRun<lib::ViewTimeline> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Timeline, cx); };
template <>
constexpr Body kRun<lib::ViewCanvas> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Canvas, cx); };
template <>
constexpr Body kRun<lib::ToggleSidebar> =
    [](Shell& s, W&, Cx& cx) { s.set_sidebar_visible(!s.sidebar.sidebar_visible, cx); };
template <>
constexpr Body kRun<lib::ToggleInfo> = [](Shell& s, W&, Cx& cx) { s.toggle_info(cx); };
template <>
constexpr Body kRun<lib::ToggleAppearance> = [](Shell& s, W&, Cx& cx) { s.toggle_appearance(cx); };
template <>
constexpr Body kRun<lib::TogglePreview> = [](Shell& s, W&, Cx& cx) {
  if (s.media.preview) {
    s.close_preview(true, cx);
    cx.notify();
  } else {
    s.open_selected(cx);
  }
};
template <>
constexpr Body kRun<lib::Open> = [](Shell& s, W&, Cx& cx) { s.open_selected(cx); };
template <>
constexpr Body kRun<lib::Cancel> = [](Shell& s, W& w, Cx& cx) { s.cancel(w, cx); };
template <>
constexpr Body kRun<lib::MoveLeft> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Left, cx); };
template <>
constexpr Body kRun<lib::MoveRight> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Right, cx); };
template <>
constexpr Body kRun<lib::MoveUp> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Up, cx); };
template <>
constexpr Body kRun<lib::MoveDown> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Down, cx); };
template <>
constexpr Body kRun<lib::SelectAll> = [](Shell& s, W& w, Cx& cx) { s.select_all(w, cx); };
template <>
constexpr Body kRun<lib::DeselectAll> = [](Shell& s, W&, Cx& cx) { s.deselect_all(cx); };
template <>
constexpr Body kRun<lib::ToggleFavourite> = [](Shell& s, W&, Cx& cx) { s.toggle_favourite(cx); };
template <>
constexpr Body kRun<lib::Hide> = [](Shell& s, W&, Cx& cx) { s.hide_selected(cx); };
template <>
constexpr Body kRun<lib::Delete> = [](Shell& s, W&, Cx& cx) { s.trash_selected(cx); };
template <>
constexpr Body kRun<lib::EmptyTrash> = [](Shell& s, W& w, Cx& cx) { s.confirm_empty_trash(w, cx); };
template <>
constexpr Body kRun<lib::RenameItem> = [](Shell& s, W& w, Cx& cx) {
  if (auto id = s.current_item())
    s.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{*id}}, w, cx);
};
template <>
constexpr Body kRun<lib::EditNote> = [](Shell& s, W& w, Cx& cx) {
  if (auto id = s.current_item()) s.begin_note(*id, w, cx);
};
template <>
constexpr Body kRun<lib::MoveToCollection> =
    [](Shell& s, W& w, Cx& cx) { s.open_picker(s.targets(), w, cx); };
template <>
constexpr Body kRun<lib::NewCollection> =
    [](Shell& s, W& w, Cx& cx) { s.new_collection(std::nullopt, w, cx); };
template <>
constexpr Body kRun<lib::NewNote> = [](Shell& s, W& w, Cx& cx) { s.new_note(w, cx); };
template <>
constexpr Body kRun<lib::PasteItems> = [](Shell& s, W& w, Cx& cx) { s.paste(w, cx); };
template <>
constexpr Body kRun<lib::ImportFiles> =
    [](Shell& s, W& w, Cx& cx) { s.prompt_import_files(w, cx); };
template <>
constexpr Body kRun<lib::ImportOrlith> =
    [](Shell& s, W& w, Cx& cx) { s.prompt_import_orlith(w, cx); };
template <>
constexpr Body kRun<lib::CaptureScreenshot> =
    [](Shell& s, W&, Cx& cx) { s.capture_screenshot(cx); };
template <>
constexpr Body kRun<lib::CopyItems> = [](Shell& s, W&, Cx& cx) { s.copy_items(cx); };
template <>
constexpr Body kRun<lib::CopyPath> = [](Shell& s, W&, Cx& cx) { s.copy_paths(cx); };
template <>
constexpr Body kRun<lib::CopyColour> = [](Shell& s, W&, Cx& cx) { s.copy_colour(cx); };
template <>
constexpr Body kRun<lib::OpenSource> = [](Shell& s, W&, Cx& cx) { s.open_source(cx); };
template <>
constexpr Body kRun<lib::RevealInFinder> = [](Shell& s, W&, Cx& cx) { s.reveal_selected(cx); };
template <>
constexpr Body kRun<lib::Undo> = [](Shell& s, W& w, Cx& cx) { s.undo(w, cx); };
template <>
constexpr Body kRun<lib::Search> = [](Shell& s, W& w, Cx& cx) { s.open_launcher(w, cx); };
template <>
constexpr Body kRun<lib::OpenSettings> =
    [](Shell& s, W&, Cx& cx) { s.open_settings(overlays::SettingsPage::General, cx); };
template <>
constexpr Body kRun<lib::ShowShortcuts> = [](Shell& s, W&, Cx& cx) { s.show_shortcuts(cx); };
template <>
constexpr Body kRun<lib::ZoomIn> = [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomStep, cx); };
template <>
constexpr Body kRun<lib::ZoomOut> =
    [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomOutStep, cx); };
template <>
constexpr Body kRun<lib::ZoomFit> = [](Shell& s, W&, Cx& cx) { views::fit_canvas(s, cx); };
template <>
constexpr Body kRun<lib::CloseWindow> = [](Shell&, W& w, Cx&) { w.close(); };
}  // namespace

kit::Element Shell::add_action_handlers(kit::Element root, Cx& cx) {
  Actions actions{root, cx};
  lib::for_each_action([&]<class A>() {
    if constexpr (!lib::kIsApplicationAction<A>) {
      static_assert(kRun<A> != nullptr, "every window action runs something on the Shell");
      actions.on<A>(kRun<A>);
    }
  });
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
