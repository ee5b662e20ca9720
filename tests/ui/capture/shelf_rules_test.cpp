// The shelf's pure rules: content heights, the row under a drag, picture names, the panel's
// frame, the right-edge trigger and the auto-hide clock.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/capture/shelf_edge.h"
#include "ui/capture/shelf_rows.h"

namespace {

using namespace std::chrono_literals;
using desktop::GlobalMouse;

TEST(ShelfRules, ContentHeights) {
  struct Case {
    bool rows_page;
    size_t rows, cells;
    bool status;
    float max_height;
    float height;
  };
  const Case cases[] = {
      {true, 2, 0, false, 640, 220},    // empty library: 194 raised to 220
      {true, 0, 0, false, 640, 220},    // counted as two rows
      {true, 5, 0, false, 640, 374},    // 5 × 56 + 16 + 78
      {true, 5, 0, true, 640, 412},     // plus the status line
      {true, 40, 0, false, 640, 640},   // capped
      {true, 40, 0, false, 100, 220},   // never below 220, even over the cap
      {false, 0, 0, false, 640, 220},   // no match: one empty line, 210 raised to 220
      {false, 0, 0, true, 640, 248},    // 210 + 38
      {false, 0, 3, false, 640, 334},   // two lines: 248 + 86
      {false, 0, 24, false, 640, 640},  // 12 lines, capped
  };
  for (const Case& c : cases) {
    const size_t n = c.rows_page ? c.rows : c.cells;
    EXPECT_FLOAT_EQ(shelf::content_height(c.rows_page, c.rows, c.cells, c.status, c.max_height),
                    c.height)
        << c.rows_page << " " << n << " " << c.status;
  }
}

TEST(ShelfRules, RowUnderADrag) {
  struct Case {
    float y;
    std::optional<size_t> row;
  };
  const Case cases[] = {{78.9f, std::nullopt}, {79, 0}, {138.9f, 0}, {139, 1},
                        {199, 2},              {258, 2}, {259, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(shelf::hover_row(c.y, 18, 3), c.row) << c.y;  // the mat 18 below the window
  }
  EXPECT_EQ(shelf::hover_row(NAN, 18, 3), std::nullopt);
}

TEST(ShelfRules, PicturePaths) {
  struct Case {
    const char* path;
    bool picture;
  };
  const Case cases[] = {{"/d/a.png", true},   {"/d/A.JPG", true},   {"shot.webp", true},
                        {"x.jpeg", true},     {"x.Gif", true},      {"/d/.png", false},
                        {"/d/png", false},    {"/d/a.heic", false}, {"/d/a.png/..", false},
                        {"/", false},         {"", false},          {"/d/a.tar.png", true}};
  for (const Case& c : cases) EXPECT_EQ(shelf::is_picture_path(c.path), c.picture) << c.path;
}

std::vector<desktop::ScreenFrames> two_screens() {
  return {{kit::bounds(0, 0, 1000, 800), kit::bounds(0, 30, 1000, 770)},
          {kit::bounds(1000, 0, 1600, 1000), kit::bounds(1000, 0, 1600, 1000)}};
}

TEST(ShelfRules, PanelFrameOnTheScreenUnderThePointer) {
  const auto screens = two_screens();
  EXPECT_EQ(shelf::screen_under(screens, {1000, 800}), &screens[0]);  // edges count
  EXPECT_EQ(shelf::screen_under(screens, {1500, 900}), &screens[1]);
  EXPECT_EQ(shelf::screen_under(screens, {-50, -50}), &screens[0]);  // outside all: the first
  EXPECT_EQ(shelf::screen_under({}, {0, 0}), nullptr);

  // Work area 770 high: limit 770 × 0.82 − 36 = 595.4.
  const kit::Bounds& visible = screens[0].visible;
  const kit::Bounds small = shelf::panel_frame(visible, 220);
  EXPECT_FLOAT_EQ(small.origin.x, 684);
  EXPECT_FLOAT_EQ(small.size.width, 316);
  EXPECT_FLOAT_EQ(small.size.height, 256);
  EXPECT_FLOAT_EQ(small.origin.y, 30 + 385 - 128);
  EXPECT_NEAR(shelf::panel_frame(visible, 900).size.height, 631.4f, 1e-3);
  EXPECT_NEAR(shelf::panel_frame(visible, NAN).size.height, 631.4f, 1e-3);
}

TEST(ShelfRules, EdgeTriggerNeedsFourPushesOverMoreThan120ms) {
  const auto screens = two_screens();
  const kit::Instant t0{};
  const GlobalMouse push{GlobalMouse::Kind::Dragged, {999, 400}};
  const GlobalMouse move{GlobalMouse::Kind::Moved, {999, 400}};
  const GlobalMouse away{GlobalMouse::Kind::Dragged, {900, 400}};
  const GlobalMouse corner{GlobalMouse::Kind::Dragged, {999, 79}};  // in the top tenth
  const GlobalMouse press{GlobalMouse::Kind::Down, {999, 400}};

  // Each step: the event, its time in ms, moves count, whether the shelf opens.
  struct Step {
    GlobalMouse event;
    int ms;
    bool moves;
    bool opens;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"three pushes, however slow, do not open",
       {{push, 0, false, false}, {push, 500, false, false}, {push, 1000, false, false}}},
      {"the fourth opens after more than 120 ms",
       {{push, 0, false, false},
        {push, 40, false, false},
        {push, 80, false, false},
        {push, 121, false, true}}},
      {"a quick flick waits for a later push",
       {{push, 0, false, false},
        {push, 10, false, false},
        {push, 20, false, false},
        {push, 30, false, false},
        {push, 120, false, false},
        {push, 121, false, true}}},
      {"leaving the edge restarts the run",
       {{push, 0, false, false},
        {push, 50, false, false},
        {push, 100, false, false},
        {away, 110, false, false},
        {push, 200, false, false},
        {push, 210, false, false},
        {push, 220, false, false},
        {push, 230, false, false}}},
      {"the top tenth is no push",
       {{corner, 0, false, false},
        {corner, 100, false, false},
        {corner, 200, false, false},
        {corner, 300, false, false}}},
      {"a press restarts the count but keeps the start",
       {{push, 0, false, false},
        {push, 10, false, false},
        {press, 20, false, false},
        {push, 200, false, false},
        {push, 210, false, false},
        {push, 220, false, false},
        {push, 230, false, true}}},
      {"plain moves count only when asked",
       {{move, 0, false, false},
        {move, 100, false, false},
        {move, 200, false, false},
        {move, 300, false, false},
        {move, 400, true, false},
        {move, 450, true, false},
        {move, 500, true, false},
        {move, 600, true, true}}},
  };
  for (const Case& c : cases) {
    shelf::EdgeTrigger edge;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(edge.feed(s.event, screens, t0 + std::chrono::milliseconds(s.ms), s.moves), s.opens)
          << c.name << ", step " << i;
    }
  }
  shelf::EdgeTrigger none;
  EXPECT_FALSE(none.feed(push, {}, t0, true));
  EXPECT_EQ(none.count, 0u);
}

TEST(ShelfRules, PointerInsideThePanelAndTheAutoHideClock) {
  const kit::Bounds panel = kit::bounds(684, 100, 316, 300);
  EXPECT_FALSE(shelf::pointer_inside(panel, {685, 200}));  // within 2 of the left edge
  EXPECT_TRUE(shelf::pointer_inside(panel, {686, 200}));
  EXPECT_TRUE(shelf::pointer_inside(panel, {1026, 400}));  // 26 past the right edge
  EXPECT_FALSE(shelf::pointer_inside(panel, {1027, 200}));
  EXPECT_FALSE(shelf::pointer_inside(panel, {800, 401}));

  // Polls every 120 ms from the pointer leaving just after the poll at 0: the first poll that
  // sees it outside is at 120, and the one that hides at 600 (more than 450 ms later).
  const kit::Instant t0{};
  shelf::AutoHide clock;
  int hidden_at = -1;
  for (int ms = 0; ms <= 1200 && hidden_at < 0; ms += 120) {
    if (clock.due(false, ms == 0, t0 + std::chrono::milliseconds(ms))) hidden_at = ms;
  }
  EXPECT_EQ(hidden_at, 600);

  // Held (pinned, focused, a button down) or back inside: the clock starts again.
  shelf::AutoHide held;
  EXPECT_FALSE(held.due(false, false, t0));
  EXPECT_FALSE(held.due(true, false, t0 + 400ms));
  EXPECT_FALSE(held.due(false, false, t0 + 500ms));
  EXPECT_FALSE(held.due(false, false, t0 + 900ms));
  EXPECT_TRUE(held.due(false, false, t0 + 951ms));
  // A clock that reads earlier than the start keeps the shelf.
  shelf::AutoHide back;
  EXPECT_FALSE(back.due(false, false, t0 + 1s));
  EXPECT_FALSE(back.due(false, false, t0));
}

}  // namespace
