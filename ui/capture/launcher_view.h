// The launcher: a card with a query field, the ranked results under it (a strip of tiles for
// saved things, then bookmarks, collections and downloads) and a row of key hints. It serves in
// the launcher panel (in-panel) and in a library window's overlay slot; it never closes itself
// but tells its host through `LauncherEvent`s. Sizes are logical px. The host owns the entity.
#pragma once

#include <cstddef>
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
#include "library/downloads.h"
#include "ui/capture/launcher_results.h"
#include "ui/intel/meaning_search.h"
#include "ui/model/library_model.h"

namespace launcher {

struct LauncherEvent {
  struct Open {
    std::string id;  // an item
  };
  struct OpenCollection {
    std::string id;
  };
  struct Dismiss {};
  std::variant<Open, OpenCollection, Dismiss> value;
};

// The card's parts, whose sums give its height.
inline constexpr float kCardWidth = 640;
inline constexpr float kCardPadding = 8;
inline constexpr float kQueryRowHeight = 56;
inline constexpr float kFooterHeight = 40;
inline constexpr float kBareCardHeight = 114;  // padding, query row, two dividers, footer
inline constexpr float kStripHeight = 112;     // section header 30 and tile row 82
inline constexpr float kSectionHeaderHeight = 30;
inline constexpr float kRowPitch = 42;
inline constexpr float kBottomSpace = 8;
inline constexpr float kEmptyBlockHeight = 84;
inline constexpr float kStatusHeight = 28;
// The panel's margin around the card, where the card's shadow shows.
inline constexpr float kPanelMargin = 28;
// The Ctrl+digit keys reach the first this many list rows.
inline constexpr size_t kDigitRows = 9;
// The recent downloads read when the view is made.
inline constexpr size_t kDownloadsRead = 50;

class LauncherView;
using LauncherContext = kit::Context<LauncherView>;

class LauncherView {
 public:
  // Reads the recent downloads and focuses the query field. In the panel, the view also asks
  // to be dismissed when its window stops being the active one.
  static LauncherView create(const kit::Entity<model::LibraryModel>& model, bool in_panel,
                             kit::Window& window, LauncherContext& cx);

  // The results for the query as it stands (remembered per snapshot, query and hits).
  const LauncherResults& results(const kit::App& app) const;
  // The card's height in px for the current results and status line.
  float height(const kit::App& app) const;
  // The row at `index`, or at the selection without one; nothing past the last row.
  std::optional<LauncherRow> selected(std::optional<size_t> index, const kit::App& app) const;
  size_t selection() const { return selected_; }
  // Moves the selection by `step` rows, clamped to the rows; no wrapping.
  void move_selection(int step, LauncherContext& cx);
  // Replaces the query text and starts over at the first row.
  void set_query(const std::string& text, LauncherContext& cx);
  // Opens the row at `index` (the selection without one); `command` asks for the library
  // window (a bookmark) or the file manager (a download) instead.
  void activate(std::optional<size_t> index, bool command, kit::Window& window,
                LauncherContext& cx);

  std::string query(const kit::App& app) const { return input_.read(app).value(); }
  const kit::Entity<kit::TextInput>& input() const { return input_; }
  const kit::Entity<intel::MeaningSearch>& meaning() const { return meaning_; }
  const std::vector<downloads::Download>& downloads() const { return downloads_; }
  bool in_panel() const { return in_panel_; }

  kit::Element render(kit::Window& window, LauncherContext& cx);

 private:
  void handle_key(const kit::KeyDownEvent& event, kit::Window& window, LauncherContext& cx);
  void on_query_event(const kit::TextInputEvent& event, kit::Window& window, LauncherContext& cx);
  // Ctrl+C: copies the selected row's path or address; false when there was nothing to copy.
  bool copy(LauncherContext& cx);

  // Drawing (launcher_view_render.cpp).
  kit::Element item_tiles(const LauncherResults& results, LauncherContext& cx) const;
  kit::Element result_row(const LauncherRow& row, size_t index,
                          std::optional<size_t> digit, LauncherContext& cx) const;
  kit::Element footer(LauncherContext& cx) const;

  std::vector<downloads::Download> downloads_;
  std::vector<kit::Subscription> subscriptions_;
  kit::Entity<model::LibraryModel> library_;
  kit::Entity<kit::TextInput> input_;
  kit::Entity<intel::MeaningSearch> meaning_;
  size_t selected_ = 0;
  bool in_panel_ = false;

  // Memos of the results and of the meaning hits they were ranked with.
  mutable ResultsMemo memo_;
  mutable records::LibraryPtr hits_library_;
  mutable std::vector<float> hits_vector_;
  mutable std::vector<intel::Hit> hits_;
};

kit::Entity<LauncherView> new_launcher_view(kit::App& app,
                                            const kit::Entity<model::LibraryModel>& model,
                                            bool in_panel, kit::Window& window);

// The address the desktop opens a local file with ("file:///…", percent-encoded).
std::string file_url(const std::string& path);

}  // namespace launcher
