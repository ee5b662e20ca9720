/*
 * These tests drive the preview through a real window on a virtual clock, by keys, wheel events,
 * touch phases and direct shell calls, and then read what the shell's media state holds. Items are
 * seeded before the window opens, because opening it makes the thumbnails and draws the first
 * frame. Calls that need the shell's context go through act, and time moves only when a test
 * advances the clock. The previewed item, the strip and the flight are checked separately, since
 * the item can already be settled while a picture is still moving.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "preview_test_support.h"
#include "ui/core/keymap.h"
#include "ui/media/preview_flight.h"
#include "ui/views/tile_view.h"

namespace {

using records::ItemKind;

constexpr kit::Size kWindow{1440, 900};

class PreviewCommands : public PreviewTest {
 protected:
  // Four notes, shown a, b, c, d.
  void seed_notes() {
    // The item seeded last is shown first, so the order of these calls fixes the paging order the
    // tests expect.
    d = seed_item(ItemKind::Text, "D");
    c = seed_item(ItemKind::Text, "C");
    b = seed_item(ItemKind::Text, "B");
    a = seed_item(ItemKind::Text, "A");
  }
  const std::optional<std::string>& previewed(kit::Window& window) {
    return shell(window).media.preview;
  }
  std::string a, b, c, d;
};

TEST_F(PreviewCommands, KeysOpenStepAndCloseThePreview) {
  app_.bind_keys(core::bind_keys());
  seed_notes();
  kit::Window& window = open_with_thumbnails(kWindow);
  // Space acts on the selection, so b has to be selected before the first key.
  act([&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {b}; });
  struct Step {
    const char* keys;
    std::optional<std::string> preview;
  };
  // Each step starts from the state the one before it left. A second "right" on d stays there
  // because d is the last item, and space after escape reopens c, so the selection has followed
  // the paging.
  const Step steps[] = {{"space", b},       {"right", c},      {"down", d},
                        {"right", d},       {"left", c},       {"escape", std::nullopt},
                        {"space", c},       {"space", std::nullopt}};
  for (const Step& step : steps) {
    window.simulate_keystroke(step.keys);
    // 400 ms outlasts both the 300 ms opening and the 220 ms closing, so no flight is left over
    // for the next key.
    advance(400, window);
    EXPECT_EQ(previewed(window), step.preview) << step.keys;
  }
  // A double click opens it too.
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.click_item(a, 2, {}, window, cx); });
  EXPECT_EQ(previewed(window), a);
}

TEST_F(PreviewCommands, WheelNotchesPageOncePerBurst) {
  seed_notes();
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(a, false, cx); });
  window.draw_frame();
  const kit::Point over = window.element_bounds("preview")->center();
  // The flag marks a delta counted in wheel units instead of pixels. These -2 units come to 48 px,
  // beyond the 36 px that turn a page.
  const kit::ScrollDelta left_notch{true, {-2, 0}};
  struct Step {
    const char* what;
    double wait_ms;
    kit::ScrollDelta delta;
    std::string expected;
  };
  // The waits add up and the state carries over: 100 ms still belongs to the same burst, 300 ms
  // begins a new one. In the last two rows 20 px alone stays on b, and another 20 px after 50 ms
  // makes 40 px and pages to c.
  const Step steps[] = {
      {"a notch of 48 px pages on", 0, left_notch, b},
      {"the same burst does not page again", 100, left_notch, b},
      {"after a pause it pages again", 300, left_notch, c},
      {"a mostly vertical wheel does not page", 300, {true, {-2, -3}}, c},
      {"the other way pages back", 300, {true, {2, 0}}, b},
      {"small pixel steps add up", 300, {false, {-20, 0}}, b},
      {"until they reach 36 px", 50, {false, {-20, 0}}, c},
  };
  act([&](shell::Shell& s, shell::Shell::Cx&) { s.animate = false; });
  for (const Step& step : steps) {
    app_.advance_clock(kit::milliseconds(step.wait_ms));
    window.simulate_wheel(over, step.delta);
    window.draw_frame();
    EXPECT_EQ(previewed(window), step.expected) << step.what;
  }
}

TEST_F(PreviewCommands, ATrackpadSwipeDragsTheStripAndSettlesOnTheNextPage) {
  seed_notes();
  kit::Window& window = open_with_thumbnails(kWindow);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(b, false, cx); });
  window.draw_frame();
  const kit::Point over = window.element_bounds("preview")->center();
  // The Started phase makes the moves that follow one swipe that drags the strip, unlike the
  // phaseless wheel events of the test above.
  window.simulate_wheel(over, {false, {0, 0}}, kit::TouchPhase::Started);
  // Six moves of 40 px drag the strip 240 px in 96 ms. The 2 px of vertical drift must not stop it
  // from counting as horizontal.
  for (int i = 0; i < 6; ++i) {
    app_.advance_clock(kit::milliseconds(16));
    window.simulate_wheel(over, {false, {-40, 2}});
    window.draw_frame();
  }
  const shell::Shell& s = shell(window);
  ASSERT_TRUE(s.media.strip);
  EXPECT_EQ(s.media.swipe.phase, media::SwipePhase::Paging);
  // Item b is page 1 and the last page is 3, so the position has to be over a tenth of a page past
  // b.
  EXPECT_GT(s.media.strip->strip.position(s.media.strip->page_width, app_.now(), 3), 1.1f);
  EXPECT_TRUE(window.element_bounds("preview-slot-2")) << "the next page shows beside";

  window.simulate_wheel(over, {false, {0, 0}}, kit::TouchPhase::Ended);
  EXPECT_EQ(previewed(window), c);
  EXPECT_EQ(s.media.step_direction, 1);
  // Momentum right after the swipe pages nothing; the strip settles and goes.
  window.simulate_wheel(over, {false, {-60, 0}});
  // The loop allows 2.4 s, more than the 2 s after which a spring is stopped, and ends as soon as
  // the strip is gone.
  for (int i = 0; i < 150 && s.media.strip; ++i) advance(16, window);
  EXPECT_FALSE(s.media.strip);
  EXPECT_EQ(previewed(window), c);

  // A vertical swipe is ignored.
  window.simulate_wheel(over, {false, {0, 0}}, kit::TouchPhase::Started);
  window.simulate_wheel(over, {false, {1, -30}});
  EXPECT_EQ(s.media.swipe.phase, media::SwipePhase::Ignoring);
  EXPECT_FALSE(s.media.strip);
}

// A demo window holding its opening half-way: once the cards under the preview are laid out, the
// picture flies from its tile, and it stays at that moment.
TEST_F(PreviewCommands, AHeldDemoOpeningFliesFromTheTile) {
  const std::string pic = seed_picture("pic.png", Qt::red, 800, 600);
  // The variable has to be set before the window opens, and is removed right after so that later
  // tests in this process open normally.
  setenv("VELLORAN_DEMO", "preview-morph:image:0.5", 1);
  kit::Window& window = open_with_thumbnails(kWindow);
  unsetenv("VELLORAN_DEMO");
  const shell::Shell& s = shell(window);
  EXPECT_EQ(s.media.preview, pic);
  advance(20, window);
  ASSERT_TRUE(s.media.preview_fx);
  EXPECT_TRUE(s.media.preview_fx->from_tile);
  const kit::Bounds rect = s.media.preview_fx->rect;
  // 500 ms would finish a normal 300 ms opening, so an unchanged rect and an unfinished sample
  // show that the flight is held.
  advance(500, window);
  ASSERT_TRUE(s.media.preview_fx);
  EXPECT_EQ(s.media.preview_fx->rect, rect);
  EXPECT_FALSE(s.media.preview_fx->sample(app_.now()).done);
}

TEST_F(PreviewCommands, OpeningFliesFromTheTileAndClosingTurnsBackWithoutAJump) {
  const std::string pic = seed_picture("pic.png", Qt::red, 800, 600);
  kit::Window& window = open_with_thumbnails(kWindow);
  window.draw_frame();
  // Taken before the preview opens, as the rect the flight must start from.
  const std::optional<views::TileRect> tile =
      shell(window).tile_rect(pic, app_);
  ASSERT_TRUE(tile);
  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_preview(pic, true, cx); });
  const shell::Shell& s = shell(window);
  ASSERT_TRUE(s.media.preview_fx);
  EXPECT_TRUE(s.media.preview_fx->from_tile);
  EXPECT_EQ(s.media.preview_fx->rect, tile->rect);
  EXPECT_FALSE(s.media.preview_fx->closing);
  // The flight asks for its next frame itself, whatever the cards drawn under it ask for.
  window.draw_frame();
  // Advancing the clock may already draw the frame, so either a pending request or a higher count
  // passes.
  const uint64_t drawn = window.frames_drawn();
  app_.advance_clock(kit::milliseconds(20));
  EXPECT_TRUE(window.needs_frame() || window.frames_drawn() > drawn);
  advance(100, window);
  ASSERT_TRUE(s.media.preview_fx) << "still flying at 120 ms";
  // A copy, because closing replaces the flight in the shell. The clock stands still until the
  // close, so this position and the closing's start belong to the same moment.
  const preview_fx::PreviewFx opening = *s.media.preview_fx;
  const preview_flight::Flight now = preview_flight::at(
      opening, opening.sample(app_.now()), preview_flight::target(opening, s.flight_frame(app_)));

  act([&](shell::Shell& s, shell::Shell::Cx& cx) { s.close_preview(true, cx); });
  ASSERT_TRUE(s.media.preview_fx);
  EXPECT_TRUE(s.media.preview_fx->closing);
  EXPECT_EQ(s.media.preview_fx->rect, now.rect) << "closing starts where the flight was";
  // At 120 ms of its 150 ms, fade A is at about 1 - 0.2^5 = 0.9997, and closing must go on from
  // there.
  EXPECT_NEAR(s.media.preview_fx->start_fade_a, opening.sample(app_.now()).fade_a, 1e-5);
  advance(230, window);
  EXPECT_FALSE(s.media.preview_fx);
  EXPECT_FALSE(s.media.preview);

  // With animations off nothing flies.
  act([&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.animate = false;
    s.open_preview(pic, true, cx);
  });
  // The shell's animation setting wins over the true passed to open_preview.
  EXPECT_FALSE(s.media.preview_fx);
}

}  // namespace
