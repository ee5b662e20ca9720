/*
 * Checks the canvas board's geometry as plain calculations, with no window or shell. Most tests
 * build items by id and a stored board, pass them through layout, and feed the placed tiles on to
 * the extent, rectangle or drag group functions. Tile height is a constant here, so expected
 * coordinates depend only on places, scales and zoom. The tests share no state, so each can run
 * alone.
 */
#include "ui/views/canvas_layout.h"

#include <gtest/gtest.h>

namespace {

using records::CanvasPos;

constexpr float kHeight = 100;  // every tile's card height in these boards

records::ItemPtr item(std::string id) {
  auto it = std::make_shared<records::Item>();
  it->id = std::move(id);
  return it;
}

// The height callback ignores both the item and the width it is given, so a scaled tile gets wider
// here but stays 100 high.
std::vector<canvas::Placed> lay_out(const std::vector<records::ItemPtr>& items,
                                    const records::Board* stored,
                                    const std::unordered_map<std::string, CanvasPos>& live = {}) {
  return canvas::layout(items, stored, live, [](const records::Item&, float) { return kHeight; });
}

// Keeps the order layout returned, so comparing the ids also checks the stacking order.
std::vector<std::string> ids_of(const std::vector<canvas::Placed>& placed) {
  std::vector<std::string> out;
  for (const auto& p : placed) out.push_back(p.item->id);
  return out;
}

TEST(CanvasLayout, DefaultPlacesAreJitteredColumnsBelowTheSavedTiles) {
  const auto fresh = lay_out({item("a"), item("b"), item("c")}, nullptr);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(fresh[0].pos, (CanvasPos{-8, 0, 1, 0}));
  EXPECT_EQ(fresh[1].pos, (CanvasPos{246, 12, 1, 0}));
  // Worked through: 96 % 9 is 6, less 4 is 2, so the third tile sits at 496 + 4 = 500.
  EXPECT_EQ(fresh[2].pos.x, 2 * 248 + 2 * ((22 + 74) % 9 - 4));
  EXPECT_EQ(fresh[0].w, 220);

  // Saved tiles keep their places and push the default rows below them; the stable z order puts
  // default tiles (z 0) after saved ones of z 0 or less and before higher ones.
  records::Board stored;
  stored.set("low", CanvasPos{500, 100, 1, -2});
  stored.set("high", CanvasPos{0, 300, 1, 5});
  stored.set("flat", CanvasPos{0, 0, 1, 0});
  // "new" precedes "flat" in the input yet follows it in the result, so input order does not
  // settle their z tie. "new" also gets x -8, the first default place, because saved tiles use up
  // no default slots.
  const auto mixed = lay_out({item("high"), item("new"), item("flat"), item("low")}, &stored);
  EXPECT_EQ(ids_of(mixed), (std::vector<std::string>{"low", "flat", "new", "high"}));
  EXPECT_EQ(mixed[2].pos, (CanvasPos{-8, 300 + kHeight + 56, 1, 0}));

  // A live place wins over the saved one.
  const auto dragging = lay_out({item("flat")}, &stored, {{"flat", CanvasPos{40, 50, 1, 0}}});
  EXPECT_EQ(dragging[0].pos, (CanvasPos{40, 50, 1, 0}));
}

TEST(CanvasLayout, ScalesAreClampedAndTheBoardIsShiftedToItsMargin) {
  const struct {
    float scale;
    float width;
  } cases[] = {{0.1f, 44}, {1, 220}, {2.5f, 550}, {10, 1320}};
  // The width is 220 times the scale, with the scale held to 0.2..6: 0.1 gives 44 and 10 gives
  // 1320.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(canvas::tile_width(c.scale), c.width) << c.scale;

  records::Board stored;
  stored.set("a", CanvasPos{-300, 40, 1, 0});
  stored.set("b", CanvasPos{100, -60, 2, 1});
  // "a" covers x -300..-80 and y 40..140; "b", at scale 2, covers x 100..540 and y -60..40. The
  // left edge comes from one tile and the top edge from the other.
  const auto placed = lay_out({item("a"), item("b")}, &stored);
  const canvas::Extent extent = canvas::extent_of(placed);
  EXPECT_EQ(extent.min_x, -300);
  EXPECT_EQ(extent.min_y, -60);
  EXPECT_EQ(extent.width, 100 + 440 + 300);
  EXPECT_EQ(extent.height, 40 + kHeight + 60);
  // The 56 margin is the same at each zoom, while tile widths scale.
  for (float zoom : {0.5f, 1.0f, 2.0f}) {
    const kit::Bounds a = canvas::tile_rect(placed[0], extent, zoom);
    const kit::Bounds b = canvas::tile_rect(placed[1], extent, zoom);
    EXPECT_EQ(a.origin.x, 56);
    EXPECT_EQ(b.origin.y, 56);
    EXPECT_EQ(b.size.width, 440 * zoom);
  }
  // 840 plus a margin on both sides is 952, wider than the view; 200 + 112 = 312 is shorter, so
  // the view's 600 is used. An empty board takes the view's size.
  EXPECT_EQ(canvas::content_size(extent, 1, {800, 600}), (kit::Size{840 + 112, 600}));
  EXPECT_EQ(canvas::content_size({}, 1, {800, 600}), (kit::Size{800, 600}));
}

TEST(CanvasLayout, MovedTilesLandAboveEverythingSavedInBoardOrder) {
  records::Board stored;
  stored.set("x", CanvasPos{0, 0, 1, 7});
  stored.set("y", CanvasPos{0, 0, 1, -3});
  EXPECT_EQ(canvas::max_z(&stored), 7);
  EXPECT_EQ(canvas::max_z(nullptr), 0);

  canvas::BoardDrag drag{"all",
                         {{"a", CanvasPos{0, 0, 1, 0}},
                          {"gone", CanvasPos{0, 0, 1, 0}},
                          {"b", CanvasPos{0, 0, 1.5f, 2}},
                          {"c", CanvasPos{0, 0, 1, 9}}},
                         {},
                         true};
  const std::unordered_map<std::string, CanvasPos> live{{"a", CanvasPos{10, 20, 1, 0}},
                                                        {"b", CanvasPos{30, 40, 1.5f, 2}},
                                                        {"c", CanvasPos{50, 60, 1, 9}}};
  // The item that left the route is skipped but still counts for the z of the later ones.
  const canvas::Positions saved = canvas::moved_positions(drag, live, 7);
  const canvas::Positions expected{{"a", CanvasPos{10, 20, 1, 8}},
                                   {"b", CanvasPos{30, 40, 1.5f, 10}},
                                   {"c", CanvasPos{50, 60, 1, 11}}};
  EXPECT_EQ(saved, expected);

  const auto placed = lay_out({item("a"), item("b"), item("c")}, nullptr);
  // The ids are given as c, a, but the group follows the placed order.
  const canvas::Positions group = canvas::drag_group(placed, {"c", "a"});
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0].first, "a");
  EXPECT_EQ(group[1].first, "c");
}

TEST(CanvasLayout, ZoomFitAndLabel) {
  // Zoom in and out stay inside 0.2..3.
  canvas::CanvasState state;
  state.zoom = 2.9f;
  state.zoom_by(canvas::kZoomStep);
  EXPECT_EQ(state.zoom, 3.0f);
  state.zoom = 0.21f;
  state.zoom_by(canvas::kZoomOutStep);
  EXPECT_EQ(state.zoom, 0.2f);

  const kit::Size viewport{1112, 732};
  // Less the margins the view is 1000 by 620: 1000 / 2000 = 0.5 beats 620 / 250 = 2.48, as the
  // smaller ratio wins. The next board needs 0.01 and stops at 0.2; the tiny one stops at 1.5,
  // below the 3 that zooming in allows.
  EXPECT_FLOAT_EQ(canvas::fit_zoom({0, 0, 2000, 250}, viewport), 0.5f);
  EXPECT_FLOAT_EQ(canvas::fit_zoom({0, 0, 100000, 100}, viewport), 0.2f);
  EXPECT_FLOAT_EQ(canvas::fit_zoom({0, 0, 10, 10}, viewport), 1.5f);

  const struct {
    float zoom;
    const char* label;
  } labels[] = {{1.0f, "100%"}, {0.8333333f, "83%"}, {1.2f, "120%"},
                {0.2f, "20%"},  {3.0f, "300%"},      {0.125f, "13%"}};
  // Percentages are rounded, not cut off: 0.125 is 12.5 and reads 13%.
  for (const auto& l : labels) EXPECT_EQ(canvas::zoom_label(l.zoom), l.label) << l.zoom;
}

}  // namespace
