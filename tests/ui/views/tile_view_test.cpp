/*
 * Checks where the shell scrolls to show a tile and which window rectangle it reports for one. The
 * tests write the viewport, content size, offset and spots straight into the shell's state, so the
 * expected numbers don't depend on how tiles are laid out, then call the shell and read its state
 * back. Offsets are zero or negative: -100 means scrolled 100 down. With animation off the offset
 * changes within the call; otherwise the call sets a glide that later frames carry out.
 */
#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "ui/views/tile_view.h"

namespace {

using records::ItemKind;

class TileView : public ShellTest {
 protected:
  // Runs f on the window's root shell inside an entity update. The callbacks capture test locals
  // by reference and the checks read the shell straight afterwards, so f has to finish before this
  // returns.
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
};

TEST_F(TileView, ScrollIntoViewKeepsAMarginAndStaysInRange) {
  kit::Window& window = open_window();
  // A viewport 300 high that scrolls 1000 down and not sideways.
  const kit::Point max{0, 1000};
  struct Case {
    const char* what;
    float offset;  // before
    views::Spot spot;
    float expected;
  };
  const Case cases[] = {
      {"a tile in view stays", 0, {16, 100, 200, 50}, 0},
      {"below: its bottom and 24 px show", 0, {16, 400, 200, 50}, -(400 + 50 + 24 - 300)},
      {"above: its top less 24 px", -500, {16, 100, 200, 50}, -76},
      {"taller than the viewport less 48: its top", 0, {16, 400, 200, 260}, -376},
      {"past the end: the end", 0, {16, 1280, 200, 50}, -1000},
      {"at the top: the top", -200, {16, 10, 200, 50}, 0},
  };
  // The fourth tile is 260 high against 300 - 48 = 252, so both margins can't fit and its top
  // wins: 400 - 24 = 376. The fifth would need 1280 + 50 + 24 - 300 = 1054, held to the range's
  // 1000; the last would need 10 - 24 = -14, held to 0.
  for (const Case& c : cases) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.animate = false;
      s.scroll_handles.workspace.set_layout({{250, 60}, {900, 300}}, {900, 1300}, max);
      s.scroll_handles.workspace.set_offset({0, c.offset});
      s.scroll_into_view(c.spot, cx);
    });
    EXPECT_EQ(shell(window).scroll_handles.workspace.offset(), (kit::Point{0, c.expected}))
        << c.what;
  }
}

TEST_F(TileView, WithAnimationsTheBoardGlidesToTheTile) {
  kit::Window& window = open_window();
  act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
    // This flag sends the scroll to the canvas's handle instead of the workspace's.
    s.body.spots_on_board = true;
    s.body.canvas.scroll.set_layout({{250, 60}, {800, 400}}, {2000, 2000}, {1200, 1600});
    s.scroll_into_view({1000, 1000, 100, 100}, cx);
  });
  const shell::Shell& s = shell(window);
  ASSERT_TRUE(s.body.glide);
  EXPECT_TRUE(s.body.glide_on_board);
  EXPECT_EQ(s.body.glide->target, (kit::Point{-(1100 + 24 - 800), -(1100 + 24 - 400)}));
  // The workspace's own handle is left alone.
  EXPECT_EQ(s.scroll_handles.workspace.offset(), (kit::Point{0, 0}));

  app_.advance_clock(kit::milliseconds(120));
  window.draw_frame();
  const kit::Point half = s.body.canvas.scroll.offset();
  EXPECT_LT(half.y, 0);
  EXPECT_GT(half.y, s.body.glide->target.y);
  app_.advance_clock(kit::milliseconds(200));
  // 320 ms have now passed on the test clock. The checks need both the exact end offset and a
  // cleared glide.
  window.draw_frame();
  window.draw_frame();
  EXPECT_EQ(s.body.canvas.scroll.offset(), (kit::Point{-324, -724}));
  EXPECT_FALSE(s.body.glide);
}

TEST_F(TileView, TileRectangles) {
  const std::string picture = seed_item(ItemKind::Image, "Picture");
  const std::string link = seed_item(ItemKind::Link, "Link", "https://example.com/");
  kit::Window& window = open_window();
  using views::Route;
  using views::ViewMode;
  struct Case {
    const char* what;
    ViewMode mode;
    Route route;
    std::string id;
    float offset;
    std::optional<views::TileRect> expected;
  };
  // Spots at (100, 200) 300 × 400 in a viewport at (250, 60), 900 × 700, scrolled 100 down.
  const Case cases[] = {
      {"a card's picture", ViewMode::Cards, Route::All{}, picture, -100,
       views::TileRect{{{352, 162}, {296, 396}}, 10, 1}},
      {"a link card leaves out its caption band", ViewMode::Cards, Route::All{}, link, -100,
       views::TileRect{{{352, 162}, {296, 334}}, 10, 1}},
      {"a timeline tile", ViewMode::Timeline, Route::All{}, picture, -100,
       views::TileRect{{{352, 162}, {296, 396}}, 10, 1}},
      {"a list row's mark", ViewMode::List, Route::All{}, picture, -100,
       views::TileRect{{{358, 165}, {24, 24}}, 6, 1}},
      {"the Links route shows cards as a list", ViewMode::Cards, Route::Links{}, link, -100,
       views::TileRect{{{358, 165}, {24, 24}}, 6, 1}},
      {"scrolled out of view above", ViewMode::Cards, Route::All{}, picture, -700, std::nullopt},
      {"an item without a spot", ViewMode::Cards, Route::All{}, "missing", -100, std::nullopt},
  };
  // The spot's corner lands at 250 + 100 = 350 and 60 + 200 - 100 = 160. A card is inset by 2 on
  // each side, giving (352, 162) and 296 × 396. Scrolled 700 down, the spot ends at 60 + 600 - 700
  // = -40, above the viewport's top at 60, so there is no rectangle.
  for (const Case& c : cases) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx&) {
      s.body.view_mode = c.mode;
      s.route = c.route;
      s.body.spots_on_board = false;
      s.body.spots = {{picture, {100, 200, 300, 400}}, {link, {100, 200, 300, 400}}};
      s.scroll_handles.workspace.set_layout({{250, 60}, {900, 700}}, {900, 2000}, {0, 1300});
      s.scroll_handles.workspace.set_offset({0, c.offset});
    });
    EXPECT_EQ(shell(window).tile_rect(c.id, app_), c.expected) << c.what;
  }
  act(window, [&](shell::Shell& s, shell::Shell::Cx&) { s.body.spots_on_board = true; });
  EXPECT_FALSE(shell(window).tile_rect(picture, app_))
      << "the board has no tile rectangles";
}

}  // namespace
