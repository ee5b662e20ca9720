// Measures how long the tiles in view wait for their pictures after a fast scroll: 3,000
// distinct 256 x 256 JPEG thumbnails in a grid of 176 px tiles at 1440 x 900, scrolled four rows
// a frame (frames on the real clock, 60 a second) from one end to the other, then stopped. The
// wait runs from the stop until every tile in view shows its picture; the median of five
// scrolls is printed as "kit.thumb_wait_ms: X", with the decodes still waiting at the stop as
// "kit.thumb_queued_at_stop: N".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "kit/app.h"

namespace {

using namespace kit;

constexpr int kThumbs = 3000;
constexpr int kThumbSide = 256;
constexpr int kJpegQuality = 85;
constexpr float kTile = 176;
constexpr float kGap = 8;
constexpr float kPitch = kTile + kGap;
constexpr float kPadding = 16;
constexpr Size kWindow{1440, 900};
constexpr int kRowsPerFrame = 4;
constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kEventPoll = std::chrono::microseconds(500);
constexpr int kScrolls = 5;
// A scroll whose tiles never all show is cut off here.
constexpr double kGiveUpMs = 20000;
// Pictures are bright; the grid behind them is black.
constexpr int kShownBrightness = 40;

struct Grid {
  std::vector<std::string> thumbs;
  ScrollHandle scroll;

  int columns(float width) const {
    return std::max(1, static_cast<int>((width - 2 * kPadding + kGap) / kPitch));
  }

  // Only the rows in view are built.
  Element render(Window& window, Context<Grid>&) {
    Size vp = window.viewport_size();
    int cols = columns(vp.width);
    int rows = (static_cast<int>(thumbs.size()) + cols - 1) / cols;
    float height = 2 * kPadding + static_cast<float>(rows) * kPitch - kGap;
    float max = std::max(0.f, height - vp.height);
    float top = std::clamp(-scroll.offset().y, 0.f, max);
    int first = static_cast<int>((top - kPadding) / kPitch);
    int last = static_cast<int>((top + vp.height - kPadding) / kPitch);
    auto content = div().relative().w_full().h(height);
    for (int r = std::max(0, first); r <= std::min(rows - 1, last); ++r) {
      for (int c = 0; c < cols; ++c) {
        size_t i = static_cast<size_t>(r * cols + c);
        if (i >= thumbs.size()) break;
        content.child(
            div()
                .absolute()
                .left(kPadding + static_cast<float>(c) * kPitch)
                .top(kPadding + static_cast<float>(r) * kPitch)
                .size(kTile)
                .child(img(thumbs[i]).size_full().rounded(8).object_fit(ObjectFit::Cover)));
      }
    }
    return div()
        .size_full()
        .bg(rgb(0x000000))
        .child(
            div().id("grid").size_full().overflow_y_scroll().track_scroll(scroll).child(content));
  }
};

// True when every tile in view shows a picture: its visible middle is not the black grid.
bool all_shown(const QImage& frame, const Grid& grid, float top) {
  int cols = grid.columns(kWindow.width);
  for (size_t i = 0; i < grid.thumbs.size(); ++i) {
    float x = kPadding + static_cast<float>(static_cast<int>(i) % cols) * kPitch;
    float y = kPadding + static_cast<float>(static_cast<int>(i) / cols) * kPitch - top;
    float y0 = std::max(y, 0.f), y1 = std::min(y + kTile, kWindow.height);
    if (y1 - y0 < 2) continue;
    QColor c = frame.pixelColor(static_cast<int>(x + kTile / 2), static_cast<int>((y0 + y1) / 2));
    if (std::max({c.red(), c.green(), c.blue()}) < kShownBrightness) return false;
  }
  return true;
}

// Lets background work land until the next frame is due, then draws it. A late frame is drawn
// at once and not made up for, as a display does.
QImage next_frame(Window& window, bench::Clock::time_point& due) {
  due = std::max(due + kFrame, bench::Clock::now());
  do {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(kEventPoll);
  } while (bench::Clock::now() < due);
  return window.draw_frame();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  bench::ScratchDir dir;
  if (dir.path().empty()) {
    std::fprintf(stderr, "bench_kit_thumbs: no scratch folder\n");
    return 1;
  }

  Grid grid;
  for (int i = 0; i < kThumbs; ++i) {
    QImage thumb(kThumbSide, kThumbSide, QImage::Format_RGB32);
    thumb.fill(QColor::fromHsvF(std::fmod(i * 0.618034, 1.0), 0.6, 0.9));
    QPainter p(&thumb);
    p.fillRect(QRect(32, 32, 96 + i % 96, 64 + i % 128),
               QColor::fromHsvF(std::fmod(i * 0.3819, 1.0), 0.8, 0.6));
    p.end();
    std::string name = "t";
    name += std::to_string(i);
    name += ".jpg";  // not "t" + …: GCC 12's -Wrestrict misreads that at -O3
    std::string path = (dir.path() / name).string();
    thumb.save(QString::fromStdString(path), "JPEG", kJpegQuality);
    grid.thumbs.push_back(path);
  }

  WindowOptions options;
  options.title = "bench";
  options.size = kWindow;
  options.show = false;  // frames come from the loop below only
  ScrollHandle scroll = grid.scroll;
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Grid>([&](Context<Grid>&) { return grid; });
  });
  window.resize(kWindow);
  if (window.viewport_size().width != kWindow.width ||
      window.viewport_size().height != kWindow.height) {
    std::fprintf(stderr, "bench_kit_thumbs: the window is not %g x %g\n", kWindow.width,
                 kWindow.height);
    return 1;
  }

  auto due = bench::Clock::now();
  auto wait_until_shown = [&](float top) {
    auto stop = bench::Clock::now();
    while (!all_shown(next_frame(window, due), grid, top)) {
      if (bench::ms_since(stop) > kGiveUpMs) break;
    }
    return bench::ms_since(stop);
  };

  // The first screen, before any scroll.
  window.draw_frame();
  wait_until_shown(0);

  std::vector<double> waits;
  std::vector<double> queued;
  for (int run = 0; run < kScrolls; ++run) {
    bool down = run % 2 == 0;
    float max = scroll.max_offset().y;
    float top = down ? 0 : max;
    while (down ? top < max : top > 0) {
      top = std::clamp(top + (down ? 1.f : -1.f) * kRowsPerFrame * kPitch, 0.f, max);
      scroll.set_offset({0, -top});
      next_frame(window, due);
    }
    queued.push_back(static_cast<double>(app.images().decoding_count()));
    waits.push_back(wait_until_shown(top));
    // The next scroll starts from pictures not yet decoded: all but those in view go.
    app.images().set_budget(0);
    app.images().set_budget(kImageCacheBudget);
  }
  std::printf("kit.thumb_wait_ms: %.1f\n", bench::median(waits));
  std::printf("kit.thumb_queued_at_stop: %.0f\n", bench::median(queued));
  std::fflush(stdout);
  return 0;
}
