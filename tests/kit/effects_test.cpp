/*
 * Checks text shaping, glyph effects, video frames and deferred functions by reading pixels, ink
 * bounds and logs. The fixture keeps a build function that its window calls when it renders, so a
 * test changes captured variables between draw_frame calls and compares the images. These closures
 * hold the test's locals by reference, so frames must be drawn while those locals are alive.
 */
#include "kit/effects.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPainter>

#include "kit/app.h"
#include "probe.h"

namespace kit {
namespace {

class EffectsTest : public ProbeWindowTest {
 protected:
  // Opens a 200 × 200 window on white that draws the tree of build.
  void open(std::function<Element(Window&)> build) {
    // Stored in the fixture and called through this, so the window uses whatever build_ holds at
    // the time of a render.
    build_ = std::move(build);
    open_probe([this](Window& w) { return div().size_full().bg(white()).child(build_(w)); },
               {200, 200});
  }
  // Takes logical px and reads the device pixel there: at a ratio of 2, (50, 40) reads (100, 80).
  QColor pixel(const QImage& frame, float x, float y) {
    float s = static_cast<float>(frame.devicePixelRatio());
    return frame.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  std::function<Element(Window&)> build_;
};

TEST_F(EffectsTest, ShapedLineHasGlyphsAtTheirCharacters) {
  TextStyle style;
  style.font_size = 20;
  auto& text = app_.text_system();
  ShapedLine line = shape_line(text, "Hañb€ H", style);

  ASSERT_EQ(line.glyphs.size(), 7u);
  std::vector<size_t> bytes;
  for (const auto& g : line.glyphs) bytes.push_back(g.byte_index);
  // In UTF-8 ñ takes two bytes and € three, so b starts at 4, € at 5, the space at 8 and the last
  // H at 9, which makes ten bytes for seven glyphs.
  EXPECT_EQ(bytes, (std::vector<size_t>{0, 1, 2, 4, 5, 8, 9}));
  // Each glyph starts where the text before it ends, and the line is as wide as a text element's.
  for (size_t i : {1u, 3u, 5u}) {
    // The indexes 1, 3 and 5 cut at bytes 1, 4 and 8, giving "H", "Hañ" and "Hañb€", so no cut
    // splits a character.
    std::string before = std::string("Hañb€ H").substr(0, bytes[i]);
    EXPECT_NEAR(line.glyphs[i].x, text.advance(before, style), 0.75f) << before;
  }
  EXPECT_NEAR(line.width, text.advance("Hañb€ H", style), 0.01f);
  EXPECT_EQ(line.glyphs.front().x, 0);
  EXPECT_GT(line.ascent, 0);
  EXPECT_GT(line.descent, 0);
  EXPECT_EQ(line.x_at_byte(5), line.glyphs[4].x) << "a byte inside '€' finds the next glyph";
  // Byte 10 is one past the last, so the answer is the end of the line.
  EXPECT_EQ(line.x_at_byte(10), line.width);
}

// The bounding box of the pixels darker than the background, and the darkest level.
struct Ink {
  // Starts as an inside-out box, so the first ink pixel sets all four sides. Without ink, right
  // stays at -1, which is how a test recognizes an empty drawing. Since top copies left, left must
  // be declared first.
  int left = std::numeric_limits<int>::max(), top = left, right = -1, bottom = -1;
  int darkest = 255;
};
Ink ink_of(const QImage& frame) {
  Ink ink;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      int v = qGray(frame.pixel(x, y));
      // Taken before the threshold below, so darkest covers the whole image and not just the
      // pixels counted as ink.
      ink.darkest = std::min(ink.darkest, v);
      // Levels above 250 pass for background, which keeps the faintest edges of antialiasing and
      // blur out of the box.
      if (v > 250) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST_F(EffectsTest, GlyphsDrawMovedFadedAndBlurred) {
  // The canvas reads this by reference as it paints, so assigning a new effect changes the next
  // frame without rebuilding the window.
  GlyphEffect effect;
  float font_size = 0;
  open([&](Window&) {
    return canvas([&](const Bounds& b, Window& w, Painter& p) {
             font_size = w.text_style().font_size;
             ShapedLine line = shape_line(p.text_system(), "H", w.text_style());
             Point origin{b.left() + 50, b.top() + 50 + line.ascent};
             for (const auto& g : line.glyphs) paint_glyph(p, g, origin, black(), effect);
           })
        .text_size(40)
        .size_full();
  });
  Ink plain = ink_of(window_->draw_frame());
  EXPECT_EQ(font_size, 40) << "the canvas sees its inherited text style";
  EXPECT_LT(plain.darkest, 20);
  EXPECT_GE(plain.left, 50);
  EXPECT_LT(plain.right, 90);

  effect.offset = {30, -20};
  Ink moved = ink_of(window_->draw_frame());
  EXPECT_EQ(moved.left, plain.left + 30);
  EXPECT_EQ(moved.top, plain.top - 20);

  effect = {{}, 0.5f, 0};
  Ink faded = ink_of(window_->draw_frame());
  // Black at half opacity over white comes out near 255 / 2, about 128.
  EXPECT_NEAR(faded.darkest, 128, 8);

  effect = {{}, 1, 8};
  Ink blurred = ink_of(window_->draw_frame());
  EXPECT_GT(blurred.darkest, plain.darkest + 20) << "blur spreads the ink thinner";
  EXPECT_LT(blurred.left, plain.left - 3);
  EXPECT_GT(blurred.bottom, plain.bottom + 3);

  effect = {{}, 0, 0};
  EXPECT_EQ(ink_of(window_->draw_frame()).right, -1) << "opacity 0 draws nothing";
}

TEST_F(EffectsTest, VideoSurfaceDrawsTheCurrentFrameFitted) {
  // A 160 × 90 frame: red on the left half, blue on the right.
  QImage frame(160, 90, QImage::Format_RGB32);
  frame.fill(Qt::red);
  // The temporary painter ends with this statement, so the drawing is finished before the frame is
  // used.
  QPainter(&frame).fillRect(80, 0, 80, 90, Qt::blue);
  int pulls = 0;
  ObjectFit fit = ObjectFit::Contain;
  bool playing = true;
  open([&](Window&) {
    return video_surface(
               [&] {
                 ++pulls;
                 // A null image is how the source says that it has no frame.
                 return playing ? frame : QImage();
               },
               fit)
        .size(200);
  });

  QImage contained = window_->draw_frame();
  EXPECT_EQ(pixel(contained, 50, 100), QColor(Qt::red));
  EXPECT_EQ(pixel(contained, 150, 100), QColor(Qt::blue));
  // Contain scales by min(200 / 160, 200 / 90) = 1.25, so the picture spans y 43.75 to 156.25. The
  // samples at 40 and 160 lie just outside it.
  EXPECT_EQ(pixel(contained, 50, 40), QColor(Qt::white)) << "letterboxed: 200 × 112.5";
  EXPECT_EQ(pixel(contained, 50, 160), QColor(Qt::white));

  fit = ObjectFit::Cover;
  QImage covered = window_->draw_frame();
  // Cover scales by 200 / 90 instead, making the picture about 356 px wide and cutting some 78 px
  // off each side. Places near the corners, white before, now show the picture.
  EXPECT_EQ(pixel(covered, 2, 5), QColor(Qt::red));
  EXPECT_EQ(pixel(covered, 197, 195), QColor(Qt::blue));

  int before = pulls;
  playing = false;
  EXPECT_EQ(pixel(window_->draw_frame(), 100, 100), QColor(Qt::white)) << "no frame, no picture";
  EXPECT_EQ(pulls, before + 1) << "one frame pulled per paint";
}

TEST_F(EffectsTest, DeferredFunctionsRunAfterTheFrame) {
  std::vector<std::string> log;
  // Lets only the first render defer, as later renders would add to the log again.
  bool defer_in_render = true;
  open([&](Window& w) {
    if (defer_in_render) {
      defer_in_render = false;
      w.defer([&](Window& w, App&) {
        // The bounds of the box are known once a frame has laid it out, so the logged text tells
        // when the function ran.
        log.push_back(w.element_bounds("box") ? "after the frame" : "before layout");
        // Deferred from a deferred function: runs soon, without a frame.
        w.defer([&](Window&, App&) { log.push_back("nested"); });
      });
    }
    return div().id("box").size(10);
  });
  window_->draw_frame();
  // The nested function is still waiting here: it does not run within the pass that queued it.
  EXPECT_EQ(log, (std::vector<std::string>{"after the frame"}));
  app_.run_until_idle();
  EXPECT_EQ(log, (std::vector<std::string>{"after the frame", "nested"}));
  uint64_t frames = window_->frames_drawn();

  // From outside any frame (an event handler, a task): after the current update.
  window_->defer([&](Window&, App&) { log.push_back("outside"); });
  // Still two entries, because defer queues the function even when no update is running.
  EXPECT_EQ(log.size(), 2u);
  app_.run_until_idle();
  EXPECT_EQ(log.back(), "outside");
  EXPECT_EQ(window_->frames_drawn(), frames) << "no frame was needed";
}

// A start-up hook that reports what the first frame showed must not run before that frame, however
// the event loop orders its turns. The window is not shown, so only the test draws frames.
TEST_F(EffectsTest, AfterNextFrameWaitsForThePaintedFrame) {
  std::vector<std::string> log;
  int renders = 0;
  build_ = [&](Window&) {
    ++renders;
    return div().id("box").size(10);
  };
  WindowOptions options;
  options.size = {200, 200};
  options.show = false;
  // Opened by hand because open has no way to pass show = false. The Probe still draws through
  // build_, which is replaced further down.
  window_ = &app_.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Probe>([&](Context<Probe>&) {
      return Probe{[this](Window& w) { return div().size_full().child(build_(w)); }};
    });
  });
  window_->after_next_frame([&](Window& w, App&) {
    // Checks both that a render took place and that its layout can be read, so running between the
    // two would be logged as too early.
    log.push_back(renders > 0 && w.element_bounds("box") ? "after the frame" : "too early");
  });
  EXPECT_TRUE(window_->needs_frame()) << "the frame is asked for";
  app_.run_until_idle();
  EXPECT_TRUE(log.empty()) << "turns of the loop without a frame do not run it";
  window_->draw_frame();
  EXPECT_EQ(log, (std::vector<std::string>{"after the frame"}));
  window_->draw_frame();
  EXPECT_EQ(log.size(), 1u) << "once";

  // Asked for during a frame: after that frame itself.
  bool asked = false;
  build_ = [&](Window& w) {
    if (!asked) {
      asked = true;
      w.after_next_frame([&](Window&, App&) { log.push_back("same frame"); });
    }
    return div();
  };
  // A single draw must be enough: the request made during this render belongs to this frame and
  // not to the next.
  window_->draw_frame();
  EXPECT_EQ(log.back(), "same frame");
}

}  // namespace
}  // namespace kit
