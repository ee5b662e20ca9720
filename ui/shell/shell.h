// The library window's root view: a plain list of the library's items with their kinds, the
// selection, the window's notice (with Undo for undoable edits) and the overlay slot, with the
// handlers of the window actions it serves and the ways things are added from the window (paste,
// drops, file and Orlith imports, screenshots).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/app.h"
#include "kit/clock.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/focus.h"
#include "kit/list_handle.h"
#include "kit/platform.h"
#include "library/model.h"
#include "ui/desktop/drop_target.h"
#include "ui/model/library_model.h"

namespace shell {

// How long a notice stays, and how long it takes to fade.
inline constexpr double kToastMs = 2600;
inline constexpr double kUndoToastMs = 5000;
inline constexpr double kFadeMs = 140;
// The height of one row of the list.
inline constexpr float kRowHeight = 36;
inline constexpr float kHeaderHeight = 52;

// The window's notice.
struct Notice {
  std::string text;
  bool undo = false;  // shows the Undo button
  uint64_t serial = 0;
  std::optional<kit::Instant> fade_from;
};

// What the window's overlay slot holds.
struct SettingsOverlay {
  int page = 0;
  bool operator==(const SettingsOverlay&) const = default;
};

// The word shown for a kind: "Image", "Video", "Link", "Text", "File", "Other".
std::string kind_label(model::ItemKind kind);

class Shell {
 public:
  // The root view of a new library window over `model`: it redraws on every change of the
  // model and shows its events.
  static Shell create(const kit::Entity<model::LibraryModel>& model, kit::Window& window,
                      kit::Context<Shell>& cx);

  kit::Element render(kit::Window& window, kit::Context<Shell>& cx);
  void on_model_event(const model::ModelEvent& event, kit::Context<Shell>& cx);

  // Given keyboard focus when the window opens.
  kit::FocusHandle focus = kit::FocusHandle::create();
  std::optional<SettingsOverlay> overlay;

  const std::optional<Notice>& notice() const { return notice_; }
  const std::vector<std::string>& selection() const { return selection_; }
  // The rows the last frame drew, and the items the list holds.
  size_t rows_drawn() const { return rows_drawn_; }
  size_t items_listed() const { return listed_.size(); }
  const kit::Entity<model::LibraryModel>& model() const { return model_; }

  // --- Adding things (shell_adding.cpp) ---
  // Adds what the clipboard holds: its files, else its picture, else its address or text.
  void paste(kit::Context<Shell>& cx);
  // Asks for files and folders and adds them.
  void prompt_import_files(kit::Window& window, kit::Context<Shell>& cx);
  // Imports the default Orlith library, else asks for one.
  void prompt_import_orlith(kit::Window& window, kit::Context<Shell>& cx);
  void capture_screenshot(kit::Context<Shell>& cx);
  // Files dropped on the window from the file manager.
  void drop_paths(std::vector<std::string> paths, kit::Context<Shell>& cx);
  // A message of the window's drag destination: what another application drops (files stay
  // with the path drops above) is added here.
  void native_drop(macos_drop::NativeDrop message, kit::Context<Shell>& cx);

 private:
  void refresh_list(kit::App& app);
  void show_notice(std::string text, bool undo, kit::Context<Shell>& cx);
  void select_only(std::vector<std::string> ids, kit::Context<Shell>& cx);
  void click_row(size_t index, const kit::Modifiers& mods, kit::Context<Shell>& cx);
  void move_selection(int step, kit::Context<Shell>& cx);
  kit::Element add_handlers(kit::Element root, kit::Context<Shell>& cx);
  kit::Element add_adding_handlers(kit::Element root, kit::Context<Shell>& cx);
  // Where things added in this window go: the plain list shows no collection, so none.
  model::LibraryModel::Target target() const { return std::nullopt; }
  void add_drop(macos_drop::DropPayload payload, kit::Context<Shell>& cx);
  void import_orlith_folder(const std::optional<std::vector<std::string>>& answer,
                            kit::Context<Shell>& cx);
  kit::Element render_header(const kit::App& app) const;
  kit::Element render_rows(kit::Window& window, kit::Context<Shell>& cx);
  kit::Element render_row(size_t index, kit::Context<Shell>& cx) const;
  kit::Element render_notice(kit::Window& window, kit::Context<Shell>& cx) const;
  kit::Element render_overlay(kit::Context<Shell>& cx) const;

  kit::Entity<model::LibraryModel> model_;
  kit::Subscription model_observer_;
  kit::Subscription model_events_;
  kit::Subscription theme_observer_;

  // The items of the list (live and not hidden, newest first) and the snapshot they point into.
  model::LibraryPtr listed_from_;
  std::vector<const model::Item*> listed_;

  std::vector<std::string> selection_;
  std::unordered_set<std::string> selected_;
  std::optional<size_t> anchor_;
  // The list's scrolling; only the rows in view are built.
  kit::ListHandle list_;
  size_t rows_drawn_ = 0;
  std::optional<Notice> notice_;
  uint64_t notice_serial_ = 0;
};

// Makes the root view of a library window.
kit::Entity<Shell> new_shell(kit::App& app, kit::Window& window,
                             const kit::Entity<model::LibraryModel>& model);

}  // namespace shell
