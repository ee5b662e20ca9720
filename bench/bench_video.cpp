// Measures the video stage's drawing: one frame of a 1000 × 562.5 stage showing a decoded 1080p
// video frame through kit's video surface (rounded, shadowed, with its controls bar and corner
// masks), offscreen. Also the conversion of a newly decoded 1080p frame into a picture, which
// happens once per new video frame. Prints "video.frame_ms: X" and "video.convert_ms: X".
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "bench/timing.h"
#include "kit/app.h"
#include "kit/effects.h"
#include "kit/video_corners.h"
#include "kit/video_player.h"

namespace {

using namespace kit;

// 1920 / 1000 and 1080 / 562.5 are both 1.92, so the stage has the clip's 16:9 shape and the
// picture fills it without bars.
constexpr Size kStage{1000, 562.5f};
constexpr int kSamples = 60;

// A 2 s 1080p clip; false without ffmpeg.
bool make_clip(const QString& path) {
  QProcess ffmpeg;
  // 25 frames a second for 2 seconds gives 50 frames, more than the 20 conversions main takes from
  // the clip.
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=1920x1080:rate=25:duration=2", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
  // A program that did not start or ran past two minutes makes the wait false, and a failed
  // encoding shows in the exit code; in each case main draws a still instead.
  return ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0;
}

// Runs the Qt event loop on the calling thread until `done` holds. The condition is tested before
// the deadline, so one that already holds gives true even with no time left; the 1 ms sleep keeps
// the wait from spinning.
bool pump_until(const std::function<bool()>& done, int limit_ms) {
  QDeadlineTimer deadline(limit_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

struct Stage {
  // Shared with main, which puts the picture in before the window opens.
  std::shared_ptr<VideoFrame> frame;

  Element render(Window&, Context<Stage>&) {
    const Hsla shadow = hsla(0, 0, 0, 0.5f);
    // The surface's callback holds its own reference to the picture, so it does not depend on this
    // Stage after render returns.
    auto frame_now = frame;
    // The radius 12 and the colour repeat the stage's rounding and the background behind it;
    // change them together, or the corners will show. The masks are the last child, to be painted
    // over the video and the controls bar.
    auto masks = canvas([](const Bounds& b, Window&, Painter& p) {
      for (BoxCorner c : {BoxCorner::TopLeft, BoxCorner::TopRight, BoxCorner::BottomRight,
                          BoxCorner::BottomLeft}) {
        fill_outside_corner(p, b, c, 12, 1, hsla(0.6f, 0.1f, 0.1f, 1));
      }
    });
    return div().size_full().bg(hsla(0.6f, 0.1f, 0.1f, 1)).child(
        div()
            .relative()
            .w(kStage.width)
            .h(kStage.height)
            .rounded(12)
            .overflow_hidden()
            .bg(black())
            .shadow({{shadow, {0, 18}, 48, -8}, {shadow.opacity(0.5f), {0, 2}, 6, 0}})
            .child(video_surface([frame_now] { return *frame_now; }).absolute().inset(0))
            .child(div()
                       .absolute()
                       .left(0)
                       .right(0)
                       .bottom(0)
                       .h(56)
                       .pt(14)
                       .pl(12)
                       .pr(12)
                       .gap(10)
                       .flex_row()
                       .items_center()
                       .bg(linear_gradient(180, {black().with_alpha(0), 0},
                                           {black().with_alpha(0.6f), 1}))
                       .child(div().size(28).flex_none())
                       .child(div().flex_none().text_color(white()).text_size(12).child(
                           "0:12 / 1:15"))
                       .child(div().flex_1().h(20).flex_row().items_center().child(
                           div().w_full().h(4).rounded(2).bg(white().with_alpha(0.3f)).child(
                               div().w(relative(0.2f)).h_full().rounded(2).bg(white()))))
                       .child(div().size(28).flex_none()))
            .child(std::move(masks).absolute().inset(0)));
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the application object is built, so this has to come before App. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);

  // A real decoded frame, and the cost of turning new frames into pictures.
  QTemporaryDir dir;
  const QString clip = dir.path() + "/clip.mp4";
  auto frame = std::make_shared<VideoFrame>();
  std::vector<double> converts;
  if (make_clip(clip)) {
    auto player = VideoPlayer::open({.file = clip.toStdString()}, /*with_sound=*/false);
    player->play();
    uint64_t seen = 0;
    // Ends at 20 conversions or when 10 seconds bring no new frame. The count is compared with the
    // last one seen, so several frames arriving during one wait give a single conversion.
    while (converts.size() < 20 &&
           pump_until([&] { return player->frames_seen() != seen; }, 10'000)) {
      seen = player->frames_seen();
      const auto t0 = bench::Clock::now();
      *frame = player->frame();
      converts.push_back(bench::ms_since(t0));
    }
  }
  // The still has the clip's size, so the drawing is scaled alike; `converts` is then empty and no
  // conversion time is printed.
  if (frame->isNull()) {
    std::fprintf(stderr, "bench_video: no decoded frame (is ffmpeg installed?); drawing a still\n");
    *frame = VideoFrame(1920, 1080, VideoFrame::Format_RGB32);
    frame->fill(Qt::darkCyan);
  }

  WindowOptions options;
  options.title = "bench";
  options.size = {kStage.width, kStage.height + 40};
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Stage>([&](Context<Stage>&) { return Stage{frame}; });
  });
  // Five untimed frames first, so that one-time work of the first drawings stays out of the
  // median.
  for (int i = 0; i < 5; ++i) window.draw_frame();
  std::vector<double> samples;
  for (int i = 0; i < kSamples; ++i) {
    // Asked for before the clock starts, so a sample holds the drawing alone.
    window.refresh();
    const auto t0 = bench::Clock::now();
    window.draw_frame();
    samples.push_back(bench::ms_since(t0));
  }
  std::printf("video.frame_ms: %.2f\n", bench::median(samples));
  if (!converts.empty()) std::printf("video.convert_ms: %.2f\n", bench::median(converts));
  // An optional first argument names a picture file for a look at the stage; this extra frame is
  // drawn after the samples are taken.
  if (argc > 1) window.draw_frame().save(QString::fromLocal8Bit(argv[1]));
  std::fflush(stdout);
  return 0;
}
