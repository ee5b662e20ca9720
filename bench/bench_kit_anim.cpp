// Measures animation pacing: a window that asks for an animation frame every frame while each
// frame spends 5 ms drawing (a busy wait inside a canvas's paint), on the real clock, for 2 s of
// event loop. Prints "kit.anim_fps: X" (frames drawn a second).
// The pace comes from the screen's refresh rate: on Qt's offscreen platform (the default here)
// the screen reports 60 Hz, the default of Qt's platform screens, so at most 60 frames a second;
// under a real display the display's own rate applies.
#include <chrono>
#include <cstdio>

#include <QEventLoop>
#include <QTimer>

#include "kit/app.h"

namespace {

using namespace kit;

constexpr auto kDrawing = std::chrono::milliseconds(5);
constexpr int kRunMs = 2000;

struct Spinner {
  Element render(Window& window, Context<Spinner>&) {
    window.request_animation_frame();
    return div().size_full().bg(hsla(0.6f, 0.2f, 0.1f, 1)).child(
        canvas([](const Bounds&, Window&, Painter&) {
          auto until = std::chrono::steady_clock::now() + kDrawing;
          while (std::chrono::steady_clock::now() < until) {
          }
        }).size_full());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  WindowOptions options;
  options.title = "bench";
  options.size = {800, 600};
  Window& window = app.open_window(options, [](Window&, App& app) {
    return app.new_entity<Spinner>([](Context<Spinner>&) { return Spinner{}; });
  });

  // The first frames settle the window; then the count starts.
  QEventLoop warm;
  QTimer::singleShot(200, &warm, &QEventLoop::quit);
  warm.exec();

  uint64_t before = window.frames_drawn();
  auto t0 = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
  loop.exec();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("kit.anim_fps: %.1f\n", static_cast<double>(window.frames_drawn() - before) / seconds);
  std::fflush(stdout);
  return 0;
}
