// The canvas board in a library window: tile drags and what they save, the hand tool, presses on
// the empty board, the zoom buttons and Fit.
#include <gtest/gtest.h>

#include "ui/core/actions.h"
#include "ui/shell/shell_test_support.h"
#include "ui/views/canvas_layout.h"

namespace {

using records::CanvasPos;
using records::ItemKind;
using Ids = std::vector<std::string>;

constexpr float kNoteHeight = 72;  // a one-line note's card

class CanvasBoard : public ShellTest {
 protected:
  // Three notes, newest first c, b, a; opened on the board.
  kit::Window& open_board(const records::Board* stored = nullptr) {
    a_ = seed_item(ItemKind::Text, "a");
    b_ = seed_item(ItemKind::Text, "b");
    c_ = seed_item(ItemKind::Text, "c");
    if (stored) {
      canvas::Positions positions;
      stored->for_each([&](std::string_view id, const CanvasPos& pos) {
        positions.emplace_back(id == "a" ? a_ : id == "b" ? b_ : std::string(id), pos);
      });
      EXPECT_TRUE(seed().set_canvas_positions("all", positions).ok());
    }
    kit::Window& window = open_window();
    window.dispatch_action(core::ViewCanvas{});
    window.draw_frame();
    return window;
  }
  void act(kit::Window& window, const std::function<void(shell::Shell&, shell::Shell::Cx&)>& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  // Presses a tile, moves the pointer by `by` with the button held, releases.
  void drag_tile(kit::Window& window, const std::string& id, kit::Point by,
                 kit::Modifiers mods = {}) {
    const kit::Point from = window.element_bounds("tile-" + id).value().center();
    window.simulate_mouse_down(from, kit::MouseButton::Left, mods);
    window.simulate_mouse_move(from + by, kit::MouseButton::Left);
    window.simulate_mouse_up(from + by);
    window.draw_frame();
  }
  std::optional<CanvasPos> saved(const std::string& id, const std::string& key = "all") const {
    const records::Board* board = lib().board(key);
    const CanvasPos* pos = board ? board->find(id) : nullptr;
    return pos ? std::optional<CanvasPos>(*pos) : std::nullopt;
  }
  size_t saved_count() const {
    const records::Board* board = lib().board("all");
    return board ? board->size() : 0;
  }
  std::string a_, b_, c_;
};

TEST_F(CanvasBoard, AMovedTileIsSavedOnceOnTopAndAStillPressSavesNothing) {
  records::Board stored;
  stored.set("a", CanvasPos{900, 0, 1, 7});
  kit::Window& window = open_board(&stored);
  const shell::Shell& s = shell(window);
  // The unsaved tiles take the default places below the saved one; the board's top-left sits at
  // the margin.
  ASSERT_TRUE(s.body.spots_on_board);
  ASSERT_EQ(s.body.spots.size(), 3u);

  // A press without motion, and a motion of exactly 3 units, save nothing.
  for (kit::Point by : {kit::Point{0, 0}, kit::Point{2, -1}}) {
    drag_tile(window, c_, by);
    EXPECT_EQ(saved_count(), 1u) << by.x;
    EXPECT_TRUE(s.body.canvas.live.empty());
    EXPECT_FALSE(s.body.canvas.drag);
  }

  // One 50 px drag: one place saved, above the highest z on the board.
  const float default_y = kNoteHeight + canvas::kDefaultTopGap;
  drag_tile(window, c_, {50, 0});
  EXPECT_EQ(saved(c_), (CanvasPos{-8 + 50, default_y, 1, 8}));
  EXPECT_EQ(saved_count(), 2u);
  EXPECT_TRUE(s.body.canvas.live.empty());
  EXPECT_EQ(s.selection, Ids{c_});

  // At zoom 2 the same pointer travel moves the tile half as far.
  act(window, [](shell::Shell& s, auto&) { s.body.canvas.zoom = 2; });
  window.draw_frame();
  drag_tile(window, c_, {0, 40});
  EXPECT_EQ(saved(c_), (CanvasPos{-8 + 50, default_y + 20, 1, 9}));
}

TEST_F(CanvasBoard, ASelectedTileDragsTheSelectionAnUnselectedOneDragsAlone) {
  kit::Window& window = open_board();
  const shell::Shell& s = shell(window);
  act(window, [&](shell::Shell& s, auto&) { s.selection = {a_, c_}; });
  window.draw_frame();
  drag_tile(window, a_, {0, 30});
  // Board order: c (first default tile) then a; both keep their order on top of the board.
  ASSERT_TRUE(saved(c_) && saved(a_));
  EXPECT_EQ(saved(c_)->z, 1);
  EXPECT_EQ(saved(a_)->z, 2);
  EXPECT_FALSE(saved(b_));
  EXPECT_EQ(s.selection, (Ids{a_, c_}));

  drag_tile(window, b_, {0, 30});
  ASSERT_TRUE(saved(b_));
  EXPECT_EQ(saved(b_)->z, 3);
  EXPECT_EQ(saved(a_)->z, 2);
  EXPECT_EQ(s.selection, Ids{b_});
}

TEST_F(CanvasBoard, PressesOnTheBoardClearTheSelectionOrPanWithTheHand) {
  records::Board stored;
  // A board larger than the window on both axes.
  stored.set("a", CanvasPos{3000, 3000, 1, 0});
  stored.set("b", CanvasPos{0, 0, 1, 0});
  kit::Window& window = open_board(&stored);
  const shell::Shell& s = shell(window);
  const kit::Bounds board = window.element_bounds("canvas-scroll").value();
  const kit::Point empty{board.right() - 60, board.top() + 60};

  act(window, [&](shell::Shell& s, auto&) { s.selection = {c_}; });
  kit::Modifiers ctrl;
  ctrl.control = true;
  window.simulate_mouse_down(empty, kit::MouseButton::Left, ctrl);
  window.simulate_mouse_up(empty, kit::MouseButton::Left, ctrl);
  EXPECT_EQ(s.selection, Ids{c_});
  window.simulate_click(empty);
  EXPECT_TRUE(s.selection.empty());

  // The hand: a press on a tile selects it without a drag; a press on the board pans.
  window.simulate_click(window.element_bounds("tool-hand").value().center());
  EXPECT_EQ(s.body.canvas.tool, canvas::Tool::Hand);
  window.draw_frame();
  drag_tile(window, b_, {80, 80});
  EXPECT_EQ(s.selection, Ids{b_});
  EXPECT_EQ(saved(b_), (CanvasPos{0, 0, 1, 0}));
  window.simulate_mouse_down(empty);
  window.simulate_mouse_move(empty + kit::Point{-30, -40}, kit::MouseButton::Left);
  EXPECT_EQ(s.body.canvas.scroll.offset(), (kit::Point{-30, -40}));
  window.simulate_mouse_up(empty + kit::Point{-30, -40});
  EXPECT_FALSE(s.body.canvas.pan);
  window.draw_frame();
  EXPECT_EQ(s.body.canvas.scroll.offset(), (kit::Point{-30, -40}));
}

TEST_F(CanvasBoard, ZoomButtonsLabelAndFit) {
  kit::Window& window = open_board();
  const shell::Shell& s = shell(window);
  window.simulate_click(window.element_bounds("tool-zoom-out").value().center());
  EXPECT_FLOAT_EQ(s.body.canvas.zoom, 0.8333333f);
  EXPECT_EQ(canvas::zoom_label(s.body.canvas.zoom), "83%");
  window.simulate_click(window.element_bounds("tool-zoom-in").value().center());
  EXPECT_FLOAT_EQ(s.body.canvas.zoom, 1.0f);

  // Fit shows the whole board and scrolls back to its corner.
  act(window, [](shell::Shell& s, auto&) { s.body.canvas.scroll.set_offset({-5, -5}); });
  window.simulate_click(window.element_bounds("tool-fit").value().center());
  const kit::Size viewport = s.body.canvas.viewport;
  const float expected =
      canvas::fit_zoom({0, 0, 2 * 248 + 4 + 220 + 8, 12 + kNoteHeight}, viewport);
  EXPECT_FLOAT_EQ(s.body.canvas.zoom, expected);
  EXPECT_EQ(s.body.canvas.scroll.offset(), (kit::Point{0, 0}));

  // On an empty board Fit changes nothing.
  window.dispatch_action(core::GoFavourites{});
  act(window, [](shell::Shell& s, auto&) {
    s.body.canvas.zoom = 2;
    s.body.canvas.scroll.set_offset({-5, -5});
  });
  window.dispatch_action(core::ZoomFit{});
  EXPECT_EQ(s.body.canvas.zoom, 2);
  EXPECT_EQ(s.body.canvas.scroll.offset(), (kit::Point{-5, -5}));
}

}  // namespace

namespace {

// A vertical wheel notch over a board that only reaches past the window sideways: it glides the
// board sideways over a few frames instead of jumping, and the edge with more board beyond it
// fades.
TEST_F(CanvasBoard, AVerticalNotchGlidesABoardThatOnlyScrollsSideways) {
  records::Board stored;
  stored.set("a", CanvasPos{3000, 0, 1, 0});
  stored.set("b", CanvasPos{0, 0, 1, 0});
  kit::Window& window = open_board(&stored);
  window.draw_frame();  // the board knows its view's size after its first layout
  const shell::Shell& s = shell(window);
  const kit::ScrollHandle& scroll = s.body.canvas.scroll;
  ASSERT_GT(scroll.max_offset().x, 0);
  ASSERT_EQ(scroll.max_offset().y, 0);
  const kit::Bounds board = window.element_bounds("canvas-scroll").value();

  window.simulate_wheel(board.center(), {true, {0, -1}});
  EXPECT_EQ(scroll.offset(), (kit::Point{0, 0})) << "no jump";
  app_.advance_clock(kit::milliseconds(60));
  window.draw_frame();
  const float partway = scroll.offset().x;
  app_.advance_clock(kit::milliseconds(300));
  window.draw_frame();
  const float line = window.line_height();
  EXPECT_LT(partway, 0);
  EXPECT_GT(partway, -line);
  EXPECT_EQ(scroll.offset(), (kit::Point{-line, 0}));
  EXPECT_FALSE(window.needs_frame()) << "the glide is over";
}

// Tiles moved on a collection's board are saved under that collection, not on the All board.
TEST_F(CanvasBoard, PlacesOnACollectionsBoardAreSavedUnderTheCollection) {
  a_ = seed_item(ItemKind::Text, "a");
  b_ = seed_item(ItemKind::Text, "b");
  const std::string trips = *seed().create_collection("Trips", std::nullopt);
  ASSERT_TRUE(seed().move_to_collection({a_, b_}, trips).ok());
  kit::Window& window = open_window();
  act(window, [&](shell::Shell& s, auto& cx) { s.navigate(views::Route::Collection{trips}, cx); });
  window.dispatch_action(core::ViewCanvas{});
  window.draw_frame();
  ASSERT_EQ(shell(window).route.board_key(lib()), trips);
  ASSERT_TRUE(window.element_bounds("tile-" + b_));
  drag_tile(window, b_, {40, 30});
  const std::optional<CanvasPos> placed = saved(b_, trips);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->z, 1);
  EXPECT_FALSE(saved(b_)) << "the All board is untouched";

  // Back on the collection later, the tile is drawn at its saved place.
  const kit::Point before = window.element_bounds("tile-" + b_)->origin;
  act(window, [](shell::Shell& s, auto& cx) { s.navigate(views::Route::All{}, cx); });
  window.draw_frame();
  act(window, [&](shell::Shell& s, auto& cx) { s.navigate(views::Route::Collection{trips}, cx); });
  window.dispatch_action(core::ViewCanvas{});
  window.draw_frame();
  ASSERT_TRUE(window.element_bounds("tile-" + b_));
  EXPECT_EQ(window.element_bounds("tile-" + b_)->origin, before);
}

}  // namespace
