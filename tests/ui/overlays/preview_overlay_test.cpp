/*
 * Tests the preview: how pictures are fitted to its stage, how the frame moves between sizes, and
 * what the dock, strip and scrubber draw. Most of it seeds items, opens the preview through the
 * shell and reads sizes from the drawn frame. Items seeded later stand earlier in the list, so
 * tests that page seed in reverse. The last test calls `settle_preview` and `draw_preview` itself:
 * the first writes the preview's state, the second draws from what it returned and must leave that
 * state alone.
 */
#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <QImage>

#include "../media/preview_test_support.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/preview_strip.h"
#include "ui/overlays/preview_overlay.h"

namespace {

using records::ItemKind;

// A window whose preview stage area is 1200 × 700: the sidebar (196) and the card's inset (8)
// beside it, the header (52), the inset and the dock's 84 above and below it.
constexpr kit::Size kWindow{1200 + 196 + 8, 700 + 84 + 52 + 8};

class PreviewOverlay : public PreviewTest {};

// The scale is the smaller of the two ratios of box to picture: 1000 × 2000 in 1200 × 700 gives
// min(1.2, 0.35), so 350 × 700. Small pictures are enlarged: 3 × 2 in 100 × 75 gives 100 × 66.67,
// rounded to 67. 10000 × 1 would come to 0.01 high and is held at 1.
TEST(PreviewGeometry, PicturesFitTheirStage) {
  struct Case {
    const char* what;
    float w, h;
    kit::Size box, expected;
  };
  const Case cases[] = {
      {"a portrait picture in a wide stage fills the height", 1000, 2000, {1200, 700}, {350, 700}},
      {"a panorama fills the width", 3000, 500, {1200, 700}, {1200, 200}},
      {"halves round away from zero", 3, 2, {100, 75}, {100, 67}},
      {"never below a pixel", 10000, 1, {100, 100}, {100, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preview_geometry::fit_pixels(c.w, c.h, c.box), c.expected) << c.what;
  }
  // The width passed in is 150 and 200 comes back: a small window does not shrink the stage below
  // a least size.
  EXPECT_EQ(preview_geometry::stage_area(150, 200), (kit::Size{200, 160}));
}

TEST_F(PreviewOverlay, APortraitPictureFillsTheStageHeight) {
  const std::string tall = seed_picture("tall.png", Qt::red, 1000, 2000);
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(tall, false, cx); });
  window.draw_frame();
  EXPECT_EQ(bounds_size(window, "preview-frame"), (kit::Size{350, 700}));
  // The frame sits in the middle of the card less the dock's band.
  const auto frame = window.element_bounds("preview-frame");
  const auto card = window.element_bounds("content");
  ASSERT_TRUE(frame && card);
  EXPECT_NEAR(frame->center().x, card->center().x, 1.5f);
  EXPECT_NEAR(frame->center().y, card->top() + (card->size.height - 56) / 2, 1.5f);
}

// Paging goes wide, tall, square, with targets 1200 × 300, 350 × 700 and 700 × 700. The second
// step comes while the frame is still on its way to 350 × 700 and must start from the size on
// screen; starting from either end of the first move would make the frame jump.
TEST_F(PreviewOverlay, TwoQuickStepsRetargetTheFrameFromWhereItIs) {
  const std::string square = seed_picture("square.png", Qt::blue, 600, 600);
  const std::string tall = seed_picture("tall.png", Qt::green, 300, 600);
  const std::string wide = seed_picture("wide.png", Qt::red, 1200, 300);
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(wide, false, cx); });
  window.draw_frame();
  EXPECT_EQ(bounds_size(window, "preview-frame"), (kit::Size{1200, 300}));

  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.step_preview(1, cx); });
  window.draw_frame();
  advance(70, window);
  // Strictly between start and target, so the motion is under way; otherwise the check on `from`
  // below could not tell the drawn size from either end.
  const kit::Size mid = bounds_size(window, "preview-frame");
  EXPECT_LT(mid.width, 1200);
  EXPECT_GT(mid.width, 350);

  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.step_preview(1, cx); });
  window.draw_frame();
  const media::PreviewStage& stage = shell(window).media.preview_stage;
  EXPECT_EQ(stage.staged_id, square);
  // One for each step; opening the preview did not count.
  EXPECT_EQ(stage.generation, 2u);
  EXPECT_NEAR(stage.from.width, mid.width, 1) << "not from the first step's target";
  EXPECT_EQ(stage.to, (kit::Size{700, 700}));
  advance(300, window);
  EXPECT_EQ(bounds_size(window, "preview-frame"), (kit::Size{700, 700}));
}

// 300 × 600 is enlarged to 350 × 700, and the frame has that size without the clock moving after
// the step.
TEST_F(PreviewOverlay, InDemoModePicturesChangeSizeAtOnce) {
  const std::string tall = seed_picture("tall.png", Qt::green, 300, 600);
  const std::string wide = seed_picture("wide.png", Qt::red, 1200, 300);
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.animate = false;
    s.open_preview(wide, false, cx);
  });
  window.draw_frame();
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.step_preview(1, cx); });
  window.draw_frame();
  EXPECT_EQ(bounds_size(window, "preview-frame"), (kit::Size{350, 700}));
}

// How much a button stands out from the dock behind it: the summed colour difference of its
// pixels from the dock's colour at its left edge.
double contrast(const QImage& image, const kit::Bounds& button, const kit::Bounds& dock) {
  // Taken 3 px inside the dock's left edge, at mid-height. Layout positions are used directly as
  // pixel positions, so this needs an image drawn at one pixel per unit.
  const QColor behind =
      image.pixelColor(static_cast<int>(dock.left() + 3), static_cast<int>(dock.center().y));
  // A plain sum and not an average, so two results can be compared when the buttons have the same
  // size.
  double sum = 0;
  for (int y = static_cast<int>(button.top()); y < static_cast<int>(button.bottom()); ++y) {
    for (int x = static_cast<int>(button.left()); x < static_cast<int>(button.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      sum += std::abs(c.red() - behind.red()) + std::abs(c.green() - behind.green()) +
             std::abs(c.blue() - behind.blue());
    }
  }
  return sum;
}

TEST_F(PreviewOverlay, TheArrowsDimAtTheEnds) {
  const std::string c = seed_item(ItemKind::Text, "C");
  const std::string b = seed_item(ItemKind::Text, "B");
  const std::string a = seed_item(ItemKind::Text, "A");
  kit::Window& window = open_with_thumbnails(kWindow);
  struct Case {
    const char* what;
    std::string id;
    bool prev_dim, next_dim;
  };
  const Case cases[] = {
      {"first", a, true, false}, {"middle", b, false, false}, {"last", c, false, true}};
  double lit = 0;
  for (const Case& k : cases) {
    act([&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.animate = false;
      s.open_preview(k.id, false, cx);
    });
    const QImage image = window.draw_frame();
    const auto dock = window.element_bounds("preview-dock");
    const auto prev = window.element_bounds("preview-prev");
    const auto next = window.element_bounds("preview-next");
    ASSERT_TRUE(dock && prev && next) << k.what;
    const double p = contrast(image, *prev, *dock), n = contrast(image, *next, *dock);
    if (!k.prev_dim && !k.next_dim) {
      // Two buttons that both failed to show would pass this with 0 and 0; `lit` is kept for the
      // check after the loop, which rules that out.
      EXPECT_NEAR(p, n, 0.1 * p) << k.what;
      lit = p;
      continue;
    }
    const double dimmed = k.prev_dim ? p : n, other = k.prev_dim ? n : p;
    EXPECT_LT(dimmed, 0.6 * other) << k.what;
  }
  EXPECT_GT(lit, 0);
  // The dock keeps the same margin inside both ends.
  const auto dock = window.element_bounds("preview-dock");
  const auto prev = window.element_bounds("preview-prev");
  const auto trash = window.element_bounds("preview-trash");
  ASSERT_TRUE(dock && prev && trash);
  EXPECT_NEAR(prev->left() - dock->left(), dock->right() - trash->right(), 1);
  // Laid out on whole pixels: within one of the box's width.
  EXPECT_NEAR(bounds_size(window, "preview-counter").width, (2 * 1 + 3) * 7.5f + 12, 1);
}

// The dock's arrows and the corner buttons hand their commands to the window: paging, the info
// panel shown and hidden with the preview left open, and closing.
TEST_F(PreviewOverlay, TheChromeButtonsStepShowInfoAndClose) {
  const std::string c = seed_item(ItemKind::Text, "C");
  const std::string b = seed_item(ItemKind::Text, "B");
  seed_item(ItemKind::Text, "A");
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.animate = false;
    s.open_preview(b, false, cx);
  });
  window.draw_frame();
  struct Case {
    const char* button;
    std::optional<std::string> previewed;
    bool info;
  };
  // The cases are steps of one session and depend on their order: next goes from B to C, previous
  // back to B, the info button shows and then hides the panel, and close leaves no preview.
  const Case cases[] = {
      {"preview-next", c, false},
      {"preview-prev", b, false},
      {"preview-info", b, true},
      {"preview-info", b, false},
      {"preview-close", std::nullopt, false},
  };
  for (const Case& k : cases) {
    // Looked up again for each click, because showing or hiding the info panel may move the
    // buttons.
    const auto button = window.element_bounds(k.button);
    ASSERT_TRUE(button) << k.button;
    window.simulate_click(button->center());
    window.draw_frame();
    EXPECT_EQ(shell(window).media.preview, k.previewed) << k.button;
    EXPECT_EQ(shell(window).info.info_visible, k.info) << k.button;
  }
}

TEST_F(PreviewOverlay, TheStripBuildsTheVisiblePagesAndTheScrubberSevenEachSide) {
  std::vector<std::string> ids(30);
  // Counts down, so that the note seeded last is number 0 and `ids[i]` stands at position i.
  for (int i = 29; i >= 0; --i) ids[i] = seed_item(ItemKind::Text, "Note " + std::to_string(i));
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.open_preview(ids[0], false, cx);
    // The strip's state is written by hand instead of dragging with a pointer, which fixes the
    // moment drawn: a drag at 0.4, anchored on item 0 and stamped with the app's clock.
    preview_strip::StripState state;
    state.anchor = ids[0];
    state.strip = preview_strip::Strip::Dragging{0.4f, 0, {}};
    state.last_update = cx.app().now();
    state.page_width = s.workspace_size.width + 24;
    state.motion = 1;
    s.media.strip = state;
  });
  window.draw_frame();
  for (int i = 0; i < 10; ++i) {
    // Item 0 has nothing before it, so 0 to 7 are drawn, itself and the seven after it, while 8
    // and 9 are not.
    EXPECT_EQ(window.element_bounds("preview-scrub-" + std::to_string(i)).has_value(), i <= 7) << i;
  }
  const auto ring = window.element_bounds("preview-scrub-ring");
  const auto first = window.element_bounds("preview-scrub-0");
  ASSERT_TRUE(ring && first);
  EXPECT_EQ(ring->origin, first->origin);
  // Pages: the one under the stage and its neighbour, nothing far away.
  EXPECT_TRUE(window.element_bounds("preview-slot-0"));
  EXPECT_TRUE(window.element_bounds("preview-slot-1"));
  EXPECT_FALSE(window.element_bounds("preview-slot-4"));
  EXPECT_EQ(bounds_size(window, "preview-dock"), (kit::Size{526, 50}));
}

// Drawing a settled frame changes nothing of the preview's state, however often it is drawn: the
// stage in the middle of its morph, and the strip with its scrubber.
TEST_F(PreviewOverlay, DrawingASettledFrameChangesNothing) {
  const std::string square = seed_picture("square.png", Qt::blue, 600, 600);
  const std::string wide = seed_picture("wide.png", Qt::red, 1200, 300);
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(wide, false, cx); });
  window.draw_frame();
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.step_preview(1, cx); });
  // The tuple holds copies, so a snapshot taken before drawing stays as it was and can be compared
  // with the state afterwards. A field left out here could change without the test noticing.
  const auto state = [](const shell::Shell& s) {
    const media::PreviewStage& st = s.media.preview_stage;
    return std::tuple(s.media.pictures_now, s.media.large_picture_now, s.media.opened_on,
                      st.staged_id, st.picture, st.previous_picture, st.large_picture,
                      st.morph_start, st.generation, st.from, st.to, s.wants_frame);
  };
  struct Case {
    const char* what;
    bool strip;
  };
  // The strip case sets `s.media.strip` and does not take it back, so the stage case, which
  // expects no strip, has to run first.
  for (const Case& c : {Case{"the stage morphing", false}, Case{"the strip", true}}) {
    // Settling and both drawings happen inside one update, with no clock step or other frame
    // between them, so a difference from the snapshot comes from `draw_preview`.
    act([&](shell::Shell& s, shell::Shell::Cx& cx) {
      if (c.strip) {
        preview_strip::StripState strip;
        strip.anchor = *s.media.preview;
        strip.strip = preview_strip::Strip::Dragging{0.4f, 0, {}};
        strip.last_update = cx.app().now();
        strip.page_width = s.workspace_size.width;
        strip.motion = 1;
        s.media.strip = strip;
      }
      // Emptied first, so that finding it filled below shows the settling wrote it.
      s.media.pictures_now.clear();
      const records::ItemPtr item = s.library(cx.app())->entry(*s.media.preview);
      const overlays::PreviewOverlayFrame view = s.preview_overlay_frame(cx);
      const overlays::PreviewFrame frame = overlays::settle_preview(
          s.media, view, item, {}, kWindow.width, kWindow.height, &window, cx.app());
      EXPECT_EQ(frame.strip.has_value(), c.strip) << c.what;
      EXPECT_FALSE(s.media.pictures_now.empty()) << c.what;
      // What settling wrote, taken back: the drawing must not write it again.
      s.media.pictures_now.clear();
      s.media.large_picture_now.reset();
      s.wants_frame = false;
      const auto settled = state(s);
      // The second drawing is held to the same snapshot, so a change that needs an earlier drawing
      // to appear is caught too.
      for (int drawn = 0; drawn < 2; ++drawn) {
        overlays::draw_preview(s.media, view, frame, cx.app());
        EXPECT_TRUE(state(s) == settled) << c.what << ", drawing " << drawn + 1;
      }
    });
  }
}

}  // namespace
