// Dragging tiles onto a sidebar row: the selection goes when a selected tile is dragged, an
// unselected tile goes alone, and the pill under the pointer says what goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tile_harness.h"
#include "ui/views/drag_preview.h"
#include "ui/views/tile_drag.h"

namespace {

using views::Route;

class TileDragTest : public TileTest {
 protected:
  // Presses on `from`, drags onto the Favourites row and lets go there; returns what the drag
  // carried while it was over the row.
  views::TileDrag drag_to_favourites(const std::string& from) {
    const kit::Point start = centre(from);
    const kit::Point target = centre("nav-Favourites");
    tiles_->simulate_mouse_move(start);
    tiles_->simulate_mouse_down(start);
    tiles_->simulate_mouse_move(target, kit::MouseButton::Left);
    tiles_->draw_frame();
    views::TileDrag carried;
    const kit::DragPayload* payload = tiles_->active_drag();
    EXPECT_NE(payload, nullptr);
    if (payload && payload->get<views::TileDrag>()) carried = *payload->get<views::TileDrag>();
    badge_shown_ = tiles_->element_bounds("drag-preview-count").has_value();
    label_shown_ = tiles_->element_bounds("drag-preview-label").has_value();
    tiles_->simulate_mouse_up(target);
    tiles_->draw_frame();
    return carried;
  }
  std::vector<std::string> favourites() {
    std::vector<std::string> ids;
    for (const records::ItemPtr& item : lib().items()) {
      if (item->favourite) ids.push_back(item->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  bool badge_shown_ = false;
  bool label_shown_ = false;
};

TEST_F(TileDragTest, ThreeSelectedTilesBecomeFavouritesAndAnUnselectedOneGoesAlone) {
  const std::string a = seed_item(records::ItemKind::Text, "A note");
  const std::string b = seed_item(records::ItemKind::Image, "Beach");
  const std::string c = seed_item(records::ItemKind::File, "Contract");
  const std::string d = seed_item(records::ItemKind::Link, "Docs", "https://example.org/docs");
  TileHarness harness;
  harness.ids = {a, b, c, d};
  harness.drop_row = Route{Route::Favourites{}};
  open_tiles(std::move(harness));
  with_shell([&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {c, a, b}; });
  tiles_->draw_frame();

  // A selected tile carries the selection in selection order.
  views::TileDrag carried = drag_to_favourites("tile-" + a);
  EXPECT_EQ(carried.item_ids(), (std::vector<std::string>{c, a, b}));
  EXPECT_EQ(carried.label, "3 items");
  const views::DragPreview pill = views::DragPreview::from(carried);
  EXPECT_EQ(pill.label, "3 items");
  EXPECT_EQ(pill.count, 3u);
  EXPECT_TRUE(badge_shown_);
  EXPECT_TRUE(label_shown_);
  std::vector<std::string> expected = {a, b, c};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(favourites(), expected);
  // The press on a selected tile that became a drag kept the selection.
  EXPECT_EQ(shell_now().selection, (std::vector<std::string>{c, a, b}));

  // An unselected tile goes alone, labelled with its title, without a count.
  carried = drag_to_favourites("tile-" + d);
  EXPECT_EQ(carried.item_ids(), (std::vector<std::string>{d}));
  EXPECT_EQ(carried.label, "Docs");
  EXPECT_FALSE(badge_shown_);
  EXPECT_TRUE(item(d)->favourite);
  EXPECT_EQ(shell_now().selection, (std::vector<std::string>{d}));
}

// List rows drag the same way.
TEST_F(TileDragTest, ARowDragsTheSelectionItIsPartOf) {
  const std::string a = seed_item(records::ItemKind::Text, "One");
  const std::string b = seed_item(records::ItemKind::Text, "Two");
  TileHarness harness;
  harness.ids = {a, b};
  harness.rows = true;
  harness.drop_row = Route{Route::Favourites{}};
  open_tiles(std::move(harness));
  with_shell([&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {b, a}; });
  tiles_->draw_frame();
  const views::TileDrag carried = drag_to_favourites("row-" + b);
  EXPECT_EQ(carried.item_ids(), (std::vector<std::string>{b, a}));
  EXPECT_EQ(carried.label, "2 items");
  EXPECT_TRUE(item(a)->favourite);
  EXPECT_TRUE(item(b)->favourite);
}

}  // namespace
