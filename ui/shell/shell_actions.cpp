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
  // Both members are references to the parameters of add_action_handlers, so an Actions object
  // must not outlive that call.
  kit::Element& root;
  Cx& cx;

  // `body` runs when action `A` reaches the root.
  template <class A>
  void on(Body body) {
    // The listener captures only `body`, a plain function pointer copied by value, so it stays
    // valid after this Actions object is gone. The action object itself is ignored: its type alone
    // selects what runs, so data carried by an action would not reach the Shell.
    root.on_action<A>(
        cx.listener([body](Shell& self, const A&, W& window, Cx& cx) { body(self, window, cx); }));
  }
};

// What each window action runs on the window's Shell; none for the application's own actions.
template <class A>
constexpr Body kRun = nullptr;
// Each specialization replaces the null default for one action type. The lambdas capture nothing,
// which is what lets them convert to the plain Body pointer in a constant expression; one that
// captured state would not compile here. Whatever they need has to come from the Shell, the window
// or the context. A specialization must also stand before add_action_handlers, where kRun is first
// used.
template <>
constexpr Body kRun<core::Back> = [](Shell& s, W&, Cx& cx) { s.back(cx); };
template <>
constexpr Body kRun<core::Forward> = [](Shell& s, W&, Cx& cx) { s.forward(cx); };
template <>
constexpr Body kRun<core::GoAll> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::All{}, cx); };
template <>
constexpr Body kRun<core::GoInbox> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Inbox{}, cx); };
template <>
constexpr Body kRun<core::GoFavourites> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Favourites{}, cx); };
template <>
constexpr Body kRun<core::GoTrash> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Trash{}, cx); };
template <>
constexpr Body kRun<core::GoHidden> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Hidden{}, cx); };
template <>
constexpr Body kRun<core::GoLinks> =
    [](Shell& s, W&, Cx& cx) { s.navigate(views::Route::Links{}, cx); };
template <>
constexpr Body kRun<core::ViewCards> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Cards, cx); };
template <>
constexpr Body kRun<core::ViewList> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::List, cx); };
template <>
constexpr Body kRun<core::ViewTimeline> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Timeline, cx); };
template <>
constexpr Body kRun<core::ViewCanvas> =
    [](Shell& s, W&, Cx& cx) { s.set_view_mode(views::ViewMode::Canvas, cx); };
// The Shell has a setter here, not a toggle, so the new state is worked out from the current one:
// visible passes false, hidden passes true.
template <>
constexpr Body kRun<core::ToggleSidebar> =
    [](Shell& s, W&, Cx& cx) { s.set_sidebar_visible(!s.sidebar.sidebar_visible, cx); };
template <>
constexpr Body kRun<core::ToggleInfo> = [](Shell& s, W&, Cx& cx) { s.toggle_info(cx); };
template <>
constexpr Body kRun<core::ToggleAppearance> = [](Shell& s, W&, Cx& cx) { s.toggle_appearance(cx); };
template <>
constexpr Body kRun<core::TogglePreview> = [](Shell& s, W&, Cx& cx) {
  // One action serves both directions. With a preview open it closes it and asks for a redraw
  // here; with none open it takes the same path as the Open action, so what gets previewed is
  // decided by open_selected.
  if (s.media.preview) {
    s.close_preview(true, cx);
    cx.notify();
  } else {
    s.open_selected(cx);
  }
};
template <>
constexpr Body kRun<core::Open> = [](Shell& s, W&, Cx& cx) { s.open_selected(cx); };
template <>
constexpr Body kRun<core::Cancel> = [](Shell& s, W& w, Cx& cx) { s.cancel(w, cx); };
template <>
constexpr Body kRun<core::MoveLeft> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Left, cx); };
template <>
constexpr Body kRun<core::MoveRight> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Right, cx); };
template <>
constexpr Body kRun<core::MoveUp> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Up, cx); };
template <>
constexpr Body kRun<core::MoveDown> =
    [](Shell& s, W&, Cx& cx) { s.move_selection(views::Direction::Down, cx); };
template <>
constexpr Body kRun<core::SelectAll> = [](Shell& s, W& w, Cx& cx) { s.select_all(w, cx); };
template <>
constexpr Body kRun<core::DeselectAll> = [](Shell& s, W&, Cx& cx) { s.deselect_all(cx); };
template <>
constexpr Body kRun<core::ToggleFavourite> = [](Shell& s, W&, Cx& cx) { s.toggle_favourite(cx); };
template <>
constexpr Body kRun<core::Hide> = [](Shell& s, W&, Cx& cx) { s.hide_selected(cx); };
template <>
constexpr Body kRun<core::Delete> = [](Shell& s, W&, Cx& cx) { s.trash_selected(cx); };
template <>
constexpr Body kRun<core::EmptyTrash> =
    [](Shell& s, W& w, Cx& cx) { s.confirm_empty_trash(w, cx); };
template <>
constexpr Body kRun<core::RenameItem> = [](Shell& s, W& w, Cx& cx) {
  // The current item is optional. With none, the action does nothing and no rename begins;
  // otherwise its id is wrapped in the Item alternative of RenameTarget, which tells the overlay
  // what kind of thing is being renamed.
  if (auto id = s.current_item())
    s.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{*id}}, w, cx);
};
template <>
constexpr Body kRun<core::EditNote> = [](Shell& s, W& w, Cx& cx) {
  // As with renaming, nothing happens without a current item.
  if (auto id = s.current_item()) s.begin_note(*id, w, cx);
};
// The items to move are worked out by targets() when the action runs and handed to the picker,
// unlike renaming and notes, which act on the single current item.
template <>
constexpr Body kRun<core::MoveToCollection> =
    [](Shell& s, W& w, Cx& cx) { s.open_picker(s.targets(), w, cx); };
template <>
constexpr Body kRun<core::NewCollection> =
    [](Shell& s, W& w, Cx& cx) { s.new_collection(std::nullopt, w, cx); };
template <>
constexpr Body kRun<core::NewNote> = [](Shell& s, W& w, Cx& cx) { s.new_note(w, cx); };
template <>
constexpr Body kRun<core::PasteItems> = [](Shell& s, W& w, Cx& cx) { s.paste(w, cx); };
template <>
constexpr Body kRun<core::ImportFiles> =
    [](Shell& s, W& w, Cx& cx) { s.prompt_import_files(w, cx); };
template <>
constexpr Body kRun<core::ImportOrlith> =
    [](Shell& s, W& w, Cx& cx) { s.prompt_import_orlith(w, cx); };
template <>
constexpr Body kRun<core::CaptureScreenshot> =
    [](Shell& s, W&, Cx& cx) { s.capture_screenshot(cx); };
template <>
constexpr Body kRun<core::CopyItems> = [](Shell& s, W&, Cx& cx) { s.copy_items(cx); };
template <>
constexpr Body kRun<core::CopyPath> = [](Shell& s, W&, Cx& cx) { s.copy_paths(cx); };
template <>
constexpr Body kRun<core::CopyColour> = [](Shell& s, W&, Cx& cx) { s.copy_colour(cx); };
template <>
constexpr Body kRun<core::OpenSource> = [](Shell& s, W&, Cx& cx) { s.open_source(cx); };
template <>
constexpr Body kRun<core::ShowInFolder> = [](Shell& s, W&, Cx& cx) { s.reveal_selected(cx); };
template <>
constexpr Body kRun<core::Undo> = [](Shell& s, W& w, Cx& cx) { s.undo(w, cx); };
template <>
constexpr Body kRun<core::Search> = [](Shell& s, W& w, Cx& cx) { s.open_launcher(w, cx); };
template <>
constexpr Body kRun<core::OpenSettings> =
    [](Shell& s, W&, Cx& cx) { s.open_settings(overlays::SettingsPage::General, cx); };
template <>
constexpr Body kRun<core::ShowShortcuts> = [](Shell& s, W&, Cx& cx) { s.show_shortcuts(cx); };
// About is a page of the settings overlay, so this differs from OpenSettings only in the page it
// starts on.
template <>
constexpr Body kRun<core::ShowAbout> =
    [](Shell& s, W&, Cx& cx) { s.open_settings(overlays::SettingsPage::About, cx); };
template <>
constexpr Body kRun<core::ZoomIn> = [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomStep, cx); };
// Zooming out goes through the same Shell::zoom as zooming in; only the factor differs, so the
// direction lies wholly in the constant.
template <>
constexpr Body kRun<core::ZoomOut> =
    [](Shell& s, W&, Cx& cx) { s.zoom(::canvas::kZoomOutStep, cx); };
template <>
constexpr Body kRun<core::ZoomFit> = [](Shell& s, W&, Cx& cx) { s.fit_canvas(cx); };
// The one window action that needs nothing from the Shell: it acts on the window directly.
template <>
constexpr Body kRun<core::CloseWindow> = [](Shell&, W& w, Cx&) { w.close(); };
}  // namespace

// Takes the root by value, adds the listeners to that local element and returns it, so the caller
// must use the returned element.
kit::Element Shell::add_action_handlers(kit::Element root, Cx& cx) {
  Actions actions{root, cx};
  // The generic lambda is instantiated once per action type, so the registration is settled at
  // compile time and there is no table to keep in step with the list of actions.
  core::for_each_action([&]<class A>() {
    // This must be `if constexpr`: for an application action the branch is discarded, so its null
    // kRun neither trips the assertion below nor gets registered.
    if constexpr (!core::kIsApplicationAction<A>) {
      // A window action added to the list without a kRun specialization stops the build here,
      // instead of calling a null pointer when the action is first dispatched.
      static_assert(kRun<A> != nullptr, "every window action runs something on the Shell");
      actions.on<A>(kRun<A>);
    }
  });
  return root;
}

void Shell::set_view_mode(views::ViewMode mode, Cx& cx) {
  body.view_mode = mode;
  // Choosing a view also dismisses whatever overlay is showing, even when the mode is already the
  // current one.
  overlays.overlay = overlays::Overlay::None{};
  cx.notify();
}

void Shell::toggle_info(Cx& cx) {
  info.info_visible = !info.info_visible;
  cx.notify();
}

void Shell::select_all(kit::Window& window, Cx& cx) {
  // While text is being edited, the command belongs to the text field: it is sent on as the
  // input's own action type and the items' selection stays as it was. Without the early return
  // both the text and the library items would be selected.
  if (editing(window)) {
    window.dispatch_action(kit::input::SelectAll{});
    return;
  }
  // The body's memo of the route's items and their ids: no second pass over the library, and
  // the id list and its table are shared, not made again, when they were selected whole before.
  selection = body.memo.all_selected(views::body_items(body, route, library(cx.app())));
  cx.notify();
}

void Shell::deselect_all(Cx& cx) {
  selection.clear();
  cx.notify();
}

void Shell::undo(kit::Window& window, Cx& cx) {
  // The same split as in select_all: during editing, undo reverts typing and must not also revert
  // a change to the library.
  if (editing(window)) {
    window.dispatch_action(kit::input::Undo{});
    return;
  }
  // Library undo lives in the model, so this only forwards to it and changes none of the window's
  // own state.
  library_model.update(cx.app(),
                       [](model::LibraryModel& m, model::ModelContext& mcx) { m.undo(mcx); });
}

void Shell::open_settings(overlays::SettingsPage page, Cx& cx) {
  // The window holds one overlay at a time in this field, so assigning it replaces any other that
  // was open; there is nothing to close first.
  overlays.overlay = overlays::Overlay::Settings{page};
  cx.notify();
}

void Shell::show_shortcuts(Cx& cx) {
  overlays.overlay = overlays::Overlay::Shortcuts{};
  cx.notify();
}

void Shell::zoom(float factor, Cx& cx) {
  // The factor is applied to the canvas without looking at the view mode, so the zoom also changes
  // while another view is chosen.
  body.canvas.zoom_by(factor);
  cx.notify();
}

}  // namespace shell
