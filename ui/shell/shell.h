// The library window's root view: everything one library window shows and remembers, from the
// route and the selection to the editors, the overlay slot, the panel slides and the animation
// bookkeeping, with the operations that change it. One Shell per window; all share the process's
// one library model. Main thread only. Sizes are logical pixels, times milliseconds.
//
// The operations live in files by role: construction and the whole-state operations
// (shell_create.cpp), routes and history (shell_routes.cpp), notices and model events
// (shell_notices.cpp), demo states (shell_demo.cpp), the window actions (shell_actions.cpp),
// selection and preview (shell_selection.cpp), item edits and editors (shell_edits.cpp),
// the collection picker (shell_picker.cpp), adding things (shell_adding.cpp), copying
// (shell_copy.cpp), the window's frame (shell_layout.cpp, the header, sidebar and chrome files),
// and the frame records and commands of the workspace body (shell_view_commands.cpp) and of the
// info panel (shell_info_commands.cpp), of the settings sheet (shell_settings_commands.cpp) and
// of the preview (shell_media_commands.cpp).
// What each area draws for the window is that area's own (views::render_body, …).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/focus.h"
#include "kit/geometry.h"
#include "kit/input.h"
#include "kit/list_handle.h"
#include "kit/platform.h"
#include "kit/scroll.h"
#include "kit/text_input.h"
#include "library/records.h"
#include "ui/capture/launcher_view.h"
#include "ui/core/frame.h"
#include "ui/core/reveal.h"
#include "ui/core/theme.h"
#include "ui/desktop/drop_target.h"
#include "ui/info/info_commands.h"
#include "ui/info/info_frame.h"
#include "ui/info/info_state.h"
#include "ui/media/media_commands.h"
#include "ui/media/preview_flight.h"
#include "ui/media/preview_state.h"
#include "ui/media/rolling_text.h"
#include "ui/media/video_sync.h"
#include "ui/model/library_model.h"
#include "ui/overlays/overlay_commands.h"
#include "ui/overlays/overlay_state.h"
#include "ui/overlays/preview_overlay_frame.h"
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_frame.h"
#include "ui/overlays/slot_frame.h"
#include "ui/shell/notice_state.h"
#include "ui/shell/sidebar_rows.h"
#include "ui/shell/sidebar_state.h"
#include "ui/views/body_state.h"
#include "ui/views/neighbour.h"
#include "ui/views/route.h"
#include "ui/views/selection.h"
#include "ui/views/spot.h"
#include "ui/views/tile_view.h"
#include "ui/views/view_commands.h"
#include "ui/views/view_frame.h"
#include "ui/widgets/themed_inputs.h"

namespace shell {

// The animated switch between the dark and the light theme: its length and its step.
inline constexpr double kAppearanceMs = 280;
inline constexpr double kAppearanceStepMs = 8;
// The demo window comes to the front this long after it opened.
inline constexpr double kDemoFrontMs = 400;
inline constexpr float kHeaderHeight = 52;

// The scroll handles of a window.
struct ScrollHandles {
  kit::ScrollHandle workspace;  // cards, list and timeline
  kit::ScrollHandle info;
  kit::ScrollHandle picture_text;
  kit::ScrollHandle shortcuts;
  kit::ScrollHandle settings;
};

class Shell {
 public:
  using Cx = kit::Context<Shell>;

  // --- Construction and the state as a whole (shell_create.cpp) ---
  // The root view of a new library window over `model`; applies VELLORAN_DEMO's states.
  static Shell create(const kit::Entity<model::LibraryModel>& model, kit::Window& window, Cx& cx);
  // A text input of this window holds the keyboard focus.
  bool editing(const kit::Window& window) const;
  // Escape: the first of rename, note, tags, overlay, preview, info panel, selection.
  void cancel(kit::Window& window, Cx& cx);
  void toggle_appearance(Cx& cx);
  // Selects the item alone; an open preview moves to it.
  void retarget_preview(const std::string& id, Cx& cx);
  // Animations are on: allowed by the window and not stopped application-wide.
  bool animations_on() const { return animate && !reduce_motion; }
  // The current library snapshot.
  const records::LibraryPtr& library(const kit::App& app) const;

  // --- Drawing (shell_layout.cpp and the files it names) ---
  kit::Element render(kit::Window& window, Cx& cx);
  // A destructive button `id` drawn this frame: its id is recorded in `toolbar_ids` and its hover
  // followed in `button_hover` (shell_window_chrome.cpp, as `hover_button`).
  kit::Element track_button_hover(kit::Element button, const std::string& id, Cx& cx);
  void hover_button(const std::string& id, bool hovered, Cx& cx);
  // Shows or hides the sidebar with its slide.
  void set_sidebar_visible(bool visible, Cx& cx);
  // The sidebar (sidebar.cpp): rebuilt every frame from the snapshot's rows.
  kit::Element render_sidebar(kit::Window& window, Cx& cx);
  kit::Element sidebar_row(const SidebarRow& row, const theme::Theme& theme, Cx& cx);
  // Tiles dragged from the workspace and dropped on a sidebar row of `target`: filed into the
  // Inbox or a collection, favourited, hidden or trashed (sidebar_drops.cpp).
  void drop_items_on(const views::Route& target, const std::vector<std::string>& ids, Cx& cx);
  // Files dropped on a sidebar row, added into `collection` (none: into no collection).
  void add_paths_to(const std::vector<std::string>& paths,
                    const std::optional<std::string>& collection, Cx& cx);
  // What every area reads of this window in a frame, and what the workspace body reads besides
  // its own state, with the `Send` its listeners hand their commands to (both
  // shell_view_commands.cpp, as the rest of this block).
  core::Frame frame(const kit::App& app) const;
  views::ViewFrame view_frame(Cx& cx) const;
  // The workspace body at the workspace's size; asks for the next frame while its grid moves.
  kit::Element render_body(kit::Window& window, Cx& cx);
  // Carries out what the workspace body, its tiles or the board sent.
  void carry_out(const views::Command& command, kit::Window& window, Cx& cx);
  // Scrolls the workspace (or the board) so that the tile at `spot` shows.
  void scroll_into_view(const views::Spot& spot, Cx& cx);
  // Zooms the board so that all of it fits the view.
  void fit_canvas(Cx& cx);
  // Item `id`'s tile in window coordinates (views::tile_rect).
  std::optional<views::TileRect> tile_rect(const std::string& id, const kit::App& app) const;
  // What the info panel and the item toolbar read of this window, with the `Send` their
  // listeners hand their commands to, and carrying those out (shell_info_commands.cpp).
  info::InfoFrame info_frame(Cx& cx) const;
  info::ToolbarFrame toolbar_frame(Cx& cx) const;
  void carry_out(const info::Command& command, kit::Window& window, Cx& cx);
  // What the settings sheet reads of this window, with the `SettingsSend` its listeners hand
  // their commands to; the sheet showing `page` over its scrim; and carrying those commands out
  // (shell_settings_commands.cpp).
  overlays::SettingsFrame settings_frame(Cx& cx) const;
  kit::Element render_settings(overlays::SettingsPage page, kit::Window& window, Cx& cx);
  void carry_out(const overlays::SettingsCommand& command, kit::Window& window, Cx& cx);
  // What the overlay slot's menus, picker and sheets read of this window, the `Send` the
  // overlays' listeners (the preview's chrome among them) hand their commands to, and carrying
  // those out (shell_overlay_commands.cpp).
  overlays::SlotFrame slot_frame(Cx& cx) const;
  overlays::Send overlay_send(Cx& cx) const;
  void carry_out(const overlays::Command& command, kit::Window& window, Cx& cx);
  // What the preview overlay, its chrome and its card stage read of this window (the route's
  // items are brought up to date first), with the overlays' and the video stage's `Send`s
  // (shell_overlay_commands.cpp).
  overlays::PreviewOverlayFrame preview_overlay_frame(Cx& cx);
  // The preview's side of the window (shell_media_commands.cpp): a wheel or trackpad event over
  // the preview, paging as media::on_preview_scroll_wheel asks; the `Send` the video stage's
  // listeners hand their commands to, and carrying those out; where the video slot's late news
  // (a stream found, ffmpeg missing) reaches this window.
  void preview_scroll_wheel(const kit::ScrollWheelEvent& event, Cx& cx);
  media::Send media_send(Cx& cx) const;
  void carry_out(const media::Command& command, kit::Window& window, Cx& cx);
  media::VideoReplies video_replies(Cx& cx) const;
  // What the preview's flying picture reads of this window (its tiles through tile_rect).
  preview_flight::FlightFrame flight_frame(const kit::App& app) const;
  // The tiles or rows the workspace body built in the last frame, and the items it shows.
  size_t rows_drawn() const { return body.built.size(); }
  size_t items_listed() const { return body.items.size(); }

  // --- Routes and history (shell_routes.cpp) ---
  void navigate(const views::Route& route, Cx& cx);
  void back(Cx& cx);
  void forward(Cx& cx);
  void reveal(const core::RevealTarget& target, Cx& cx);
  // The back button is dimmed: at the first history place with no preview open.
  bool back_dimmed() const { return history_pos == 0 && !media.preview; }
  bool can_go_forward() const { return history_pos + 1 < history.size(); }
  // The collection things arriving in this window go into.
  model::LibraryModel::Target target() const { return route.collection_id(); }

  // --- Notices and model events (shell_notices.cpp) ---
  void toast(std::string text, bool undo, Cx& cx);
  void on_model_event(const model::ModelEvent& event, Cx& cx);
  // The Undo button of the notice.
  void undo_from_toast(Cx& cx);
  std::optional<ShownNotice> shown_notice(const kit::App& app) const;

  // --- Window actions (shell_actions.cpp) ---
  // Registers the listeners of the window actions on the root element.
  kit::Element add_action_handlers(kit::Element root, Cx& cx);
  void set_view_mode(views::ViewMode mode, Cx& cx);
  void toggle_info(Cx& cx);
  void select_all(kit::Window& window, Cx& cx);
  void deselect_all(Cx& cx);
  void undo(kit::Window& window, Cx& cx);
  void open_settings(overlays::SettingsPage page, Cx& cx);
  void show_shortcuts(Cx& cx);
  void zoom(float factor, Cx& cx);

  // --- Selection and preview (shell_selection.cpp) ---
  // The items a command on several items acts on: the selection, else the previewed item.
  std::vector<std::string> targets() const;
  // The item a command on one item acts on: the previewed item, else the last selected one.
  std::optional<std::string> current_item() const;
  void click_item(const std::string& id, int click_count, const kit::Modifiers& mods,
                  kit::Window& window, Cx& cx);
  void release_item(const std::string& id, Cx& cx);
  void open_preview(const std::string& id, bool animate_it, Cx& cx);
  void close_preview(bool animate_it, Cx& cx);
  void open_selected(Cx& cx);
  bool step_preview(int step, Cx& cx);
  void move_selection(views::Direction direction, Cx& cx);
  void close_overlay(kit::Window& window, Cx& cx);
  // The launcher in the overlay slot (shell_launcher.cpp).
  void open_launcher(kit::Window& window, Cx& cx);
  void on_launcher_choice(const launcher::LauncherEvent& event, kit::Window& window, Cx& cx);

  // --- Item edits and editors (editors: shell_editors.cpp; commands: shell_edits.cpp; opening
  // outside the window: shell_item_open.cpp) ---
  // Opening a note editor saves the one being typed first.
  void begin_note(const std::string& id, kit::Window& window, Cx& cx);
  void begin_tags(const std::string& id, kit::Window& window, Cx& cx);
  void begin_rename(const overlays::RenameTarget& target, kit::Window& window, Cx& cx);
  void commit_note(kit::Window& window, Cx& cx);
  void commit_tag(bool keep_open, kit::Window& window, Cx& cx);
  void commit_rename(kit::Window& window, Cx& cx);
  // The window closes or the program ends: each open editor commits what it holds, as a click
  // elsewhere does (the rename and the typed tag too, which Escape drops).
  void commit_editors(kit::Window& window, Cx& cx);
  // A suggested tag picked: adds it, and an open tag editor empties and takes the keys again.
  void add_tag_name(const std::string& id, const std::string& name, kit::Window& window, Cx& cx);

  void toggle_favourite(Cx& cx);
  void hide_selected(Cx& cx);
  void trash_selected(Cx& cx);
  void new_note(kit::Window& window, Cx& cx);
  // Opens the current item's address when it is a web or mail address (ui/core/open_address.h).
  void open_source(Cx& cx);
  // Opens an address, showing the notice when it is refused or no program takes it, however
  // late the desktop says so.
  void open_address(std::string_view address, Cx& cx);
  // "Show in Folder": the current item's file in the file manager.
  void reveal_selected(Cx& cx);
  void confirm_empty_trash(kit::Window& window, Cx& cx);
  // The kinds of the items outside the Trash, one sidebar row each, notes folded into
  // documents, in the order of their titles.
  static std::vector<records::ItemKind> kinds_present(const records::Library& library);

  // --- Collection picker and collections (shell_picker.cpp) ---
  void open_picker(std::vector<std::string> ids, kit::Window& window, Cx& cx);
  void move_list_cursor(int step, Cx& cx);
  void pick(bool use_row, size_t row, kit::Window& window, Cx& cx);
  void new_collection(const std::optional<std::string>& parent, kit::Window& window, Cx& cx);

  // --- Adding things (shell_adding.cpp) ---
  // Adds what the clipboard holds: its files, else its picture, else its address or text.
  void paste(kit::Window& window, Cx& cx);
  void prompt_import_files(kit::Window& window, Cx& cx);
  // Imports the default Orlith library, else asks for one.
  void prompt_import_orlith(kit::Window& window, Cx& cx);
  void capture_screenshot(Cx& cx);
  // Files dropped on the window from the file manager.
  void drop_paths(std::vector<std::string> paths, Cx& cx);
  // A message of the window's drag destination: what another application drops (files stay
  // with the path drops above) is added here.
  void native_drop(desktop::drop::NativeDrop message, Cx& cx);
  kit::Element add_adding_handlers(kit::Element root, Cx& cx);

  // --- Copying (shell_copy.cpp) ---
  void copy_items(Cx& cx);
  void copy_paths(Cx& cx);
  void copy_colour(Cx& cx);

  // ===== State =====

  // Library and subscriptions.
  kit::Entity<model::LibraryModel> library_model;
  std::vector<kit::Subscription> subscriptions;
  kit::Subscription intel_subscription;  // the entity the intelligence handle holds
  kit::FocusHandle focus = kit::FocusHandle::create();

  // Navigation.
  views::Route route;
  std::vector<views::Route> history{views::Route{}};
  size_t history_pos = 0;

  // Selection and preview.
  views::Selection selection;
  std::optional<std::string> pending_click;
  std::optional<std::string> hovered_tile;
  // The header's rolling titles ("title-route", "title-item"), this window's own.
  roll_text::Rolls title_rolls;

  // The overlay slot, the editors, the picker, the launcher and the key input.
  overlays::OverlayState overlays;
  std::optional<std::string> button_hover;

  // View: the workspace body's state, the scroll handles and the measured sizes.
  views::BodyState body;
  ScrollHandles scroll_handles;
  kit::Cell<kit::Bounds> content_size;
  kit::Cell<float> text_probe;
  float workspace_width = 0;
  kit::Size workspace_size;

  // Panels and pointer.
  SidebarState sidebar;
  info::InfoState info;
  bool dragging = false;
  bool command_held = false;
  bool move_armed = false;

  media::PreviewState media;
  // The hover-tracked button ids of the item toolbar drawn this frame.
  kit::Cell<std::vector<std::string>> toolbar_ids;

  NoticeState notices;

  // Appearance and frame flags.
  uint64_t appearance_gen = 0;
  theme::Theme appearance_target;
  bool animate = true;
  bool reduce_motion = false;
  bool wants_frame = false;
  bool intel_page_seen = false;
  overlays::LastSwitch last_switch;
  // The demo window's bring-to-front task was started.
  bool demo_front_pending = false;

 private:
  // Observes the entity the intelligence handle holds now, if any (shell_create.cpp).
  void follow_intel(Cx& cx);
  // The window's collection went (deleted here, in another window or by another program): the
  // window goes to the Inbox, where the collection's items went, and says so once; the history
  // forgets the places that went, so that Back and Forward never return to them
  // (shell_routes.cpp).
  void leave_gone_route(Cx& cx);
  void drop_gone_places(const records::Library& library);
  // A model notice's text, joined with the notice of a collection just left (shell_notices.cpp).
  std::string joined_with_gone(const std::string& text);
  // Applies the demo states of `value` (VELLORAN_DEMO) to this window (shell_demo.cpp).
  void apply_demo(std::string_view value, kit::Window& window, Cx& cx);
  // The frame's bookkeeping before and after the tree is built (shell_layout.cpp).
  void begin_frame(kit::Window& window, Cx& cx);
  void end_frame(kit::Window& window, kit::App& app);
  // A slide's value in this frame; asks for the next frame while it moves.
  float slide_value(const widgets::Slide& slide, double duration_ms, kit::Window& window) const;
  // The header (shell_header.cpp).
  kit::Element render_header(const theme::Theme& theme, kit::Window& window, Cx& cx);
  // The bulk bar and the notice pill over the content card (shell_bulk_bar.cpp,
  // shell_notice_view.cpp).
  kit::Element render_bulk_bar(const theme::Theme& theme, Cx& cx);
  kit::Element render_notice(const ShownNotice& notice, const theme::Theme& theme, Cx& cx);
  // The root's window-level listeners (shell_window_chrome.cpp).
  kit::Element add_window_listeners(kit::Element root, Cx& cx);
  // The overlay slot (shell_overlay_view.cpp): nothing while it holds none, else what it holds
  // in the layer that has the window's keys.
  kit::Element render_overlay(kit::Window& window, Cx& cx);
  kit::Element render_overlay_content(kit::Window& window, Cx& cx);

  void add_drop(desktop::drop::DropPayload payload, Cx& cx);
};

// Makes the root view of a library window.
kit::Entity<Shell> new_shell(kit::App& app, kit::Window& window,
                             const kit::Entity<model::LibraryModel>& model);

}  // namespace shell
