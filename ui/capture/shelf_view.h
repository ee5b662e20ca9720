// The shelf's root view: which page it shows (its root list, the Downloads folder, the Inbox or
// one collection), the recent downloads, the search text with its search by meaning, the row
// under a drag from another application and the cell pressed for a drag out. The controller
// (shelf.h) shows, hides and places its window. Lengths in logical px, window coordinates
// (origin top left); instants of the application clock. The shelf's window owns the entity;
// main thread only.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/input.h"
#include "kit/text_input.h"
#include "kit/window.h"
#include "ui/capture/shelf_rows.h"
#include "ui/desktop/drop_payload.h"
#include "ui/intel/meaning_search.h"
#include "ui/model/library_model.h"

namespace shelf {

// What the view asks of its controller.
struct ShelfEvent {
  struct Open {
    std::string id;  // an item to show in the library window
  };
  struct Dismiss {};
  std::variant<Open, Dismiss> value;
};

// Where a drop on the shelf goes: the Downloads folder, or a collection (none: the model's
// choice).
struct DropTarget {
  bool downloads = false;
  std::optional<std::string> collection;
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

// The time a drop on Downloads is given to be written before the list is read again.
inline constexpr std::chrono::milliseconds kDownloadsReload{400};
// How far a pressed cell must be dragged before it leaves the shelf.
inline constexpr float kDragOutDistance = 5;

class ShelfView {
 public:
  using Cx = kit::Context<ShelfView>;

  static ShelfView create(const kit::Entity<model::LibraryModel>& model, kit::Window& window,
                          Cx& cx);

  // --- State (shelf_view.cpp) ---
  const kit::Entity<model::LibraryModel>& model() const { return model_; }
  const ShelfPage& page() const { return page_; }
  const std::vector<downloads::Download>& downloads() const { return downloads_; }
  std::optional<size_t> hover() const { return hover_; }
  bool dragging_over() const { return drag_over_; }
  float max_height() const { return max_height_; }
  // Without a compositing manager the panel is opaque: the mat's translucent background is
  // drawn at full strength rather than over black.
  bool opaque() const { return opaque_; }
  void set_max_height(float height) { max_height_ = height; }
  const kit::Entity<kit::TextInput>& input() const { return input_; }
  const kit::Entity<intel::MeaningSearch>& meaning() const { return meaning_; }
  // The search text without its surrounding white space.
  std::string query(const kit::App& app) const;
  // The rows of the root page and the cells of the page (or of the search) now.
  std::vector<ShelfRow> current_rows(const kit::App& app) const;
  std::vector<ShelfCell> cells(const kit::App& app) const;
  // The mat's content height now.
  float height(const kit::App& app) const;

  // Reads the downloads again, restarts the opening and entrance clocks and forgets the drag
  // hover; the page and the search stay.
  void opened(Cx& cx);
  void open_page(ShelfPage page, Cx& cx);
  // Sets the page as it is (demo states): the search and the clocks stay.
  void set_page(ShelfPage page, Cx& cx);
  // Keyboard focus to the search input. With `show_field` (the header's search button) the
  // header shows the field on a page with a title until the page changes or the shelf hides;
  // without (an opening by key) the title stays, and the first character typed brings the field.
  void focus_search(kit::Window& window, bool show_field, Cx& cx);
  // The panel went down: the field lets go of the keys, so that the next opening (which may not
  // take the keyboard) starts without them.
  void hidden(kit::Window& window, Cx& cx);
  // The mat's keys: escape, and characters typed while the field is away.
  void on_key(const kit::KeyDownEvent& event, kit::Window& window, Cx& cx);
  void on_deactivate(bool active, Cx& cx);

  // --- Drops and drags (shelf_drops.cpp) ---
  DropTarget drop_target(const kit::App& app) const;
  // A drag from another application at height `y` of the window, the mat `offset` below it.
  void drag_over(float y, float offset, Cx& cx);
  void clear_hover(Cx& cx);
  void drop_payload(desktop::drop::DropPayload payload, Cx& cx);
  void activate_cell(const ShelfCell& cell, Cx& cx);
  void press_cell(const ShelfCell& cell, kit::Point at);
  void begin_drag(const kit::MouseMoveEvent& event, kit::Window& window, Cx& cx);

  // --- Drawing (shelf_draw.cpp) ---
  kit::Element render(kit::Window& window, Cx& cx);

 private:
  void forget_search(Cx& cx);
  // The search text changed: the search by meaning follows it.
  void on_search_change(Cx& cx);
  // Characters typed on a page whose header shows its title: the field comes with them.
  void type_into_search(const kit::KeyDownEvent& event, kit::Window& window, Cx& cx);
  bool pinned(const kit::App& app) const;
  kit::Element header(const kit::App& app, kit::Window& window, Cx& cx);
  kit::Element rows_list(const std::vector<ShelfRow>& rows, float t_page, Cx& cx);
  kit::Element grid(const std::vector<ShelfCell>& cells, float t_page, bool searching, Cx& cx);
  kit::Element cell(const ShelfCell& cell, size_t i, float t_page, Cx& cx);

  std::optional<size_t> hover_;
  std::vector<downloads::Download> downloads_;
  std::vector<kit::Subscription> subscriptions_;
  kit::Point press_at_;
  std::optional<ShelfCell> pending_drag_;
  ShelfPage page_;
  kit::Instant opened_at_{};
  kit::Instant page_at_{};
  kit::Entity<model::LibraryModel> model_;
  kit::Entity<kit::TextInput> input_;
  kit::Entity<intel::MeaningSearch> meaning_;
  float max_height_ = kDefaultMaxHeight;
  bool drag_over_ = false;
  bool opaque_ = false;
  bool field_asked_ = false;  // the field was asked for since the last page switch or hiding
  // The mat's: the keys stay with the shelf (escape) while the field is not shown.
  kit::FocusHandle keys_;
  kit::ScrollHandle rows_scroll_;
  kit::ScrollHandle grid_scroll_;
};

kit::Entity<ShelfView> new_shelf_view(kit::App& app, const kit::Entity<model::LibraryModel>& model,
                                      kit::Window& window);

}  // namespace shelf
