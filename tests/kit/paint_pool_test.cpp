// Where frames are painted: on a thread of Qt's global pool (so that Qt's raster engine fills in
// place instead of handing each large fill out to that pool), with the pixels and the errors
// coming back to the window's thread as if it had painted itself.
#include "kit/paint_pool.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/paint.h"
#include "probe.h"

namespace kit {
namespace {

bool on_pool_thread() { return QThreadPool::globalInstance()->contains(QThread::currentThread()); }

TEST(PaintPool, RunsOnOnePoolThreadOnceAndPassesErrorsOn) {
  ASSERT_FALSE(on_pool_thread());
  int runs = 0;
  bool pooled = false;
  bool nested_pooled = false;
  paint_on_pool([&] {
    ++runs;
    pooled = on_pool_thread();
    // Asked again from the pool: in place (waiting for another pool thread could deadlock a
    // full pool).
    const auto outer = std::this_thread::get_id();
    paint_on_pool([&] { nested_pooled = std::this_thread::get_id() == outer; });
  });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(pooled);
  EXPECT_TRUE(nested_pooled);

  EXPECT_THROW(paint_on_pool([] { throw std::runtime_error("paint"); }), std::runtime_error);
  // The painting thread is still there for the next frame, and it is the same thread.
  std::thread::id first, second;
  paint_on_pool([&] { first = std::this_thread::get_id(); });
  paint_on_pool([&] { second = std::this_thread::get_id(); });
  EXPECT_EQ(first, second);

  // Stopped (as the application's end does), it starts again with the next frame.
  stop_painting_thread();
  bool pooled_again = false;
  paint_on_pool([&] { pooled_again = on_pool_thread(); });
  EXPECT_TRUE(pooled_again);
  stop_painting_thread();
}

// A window's frame is painted on a pool thread, and a fill taller than the raster engine's
// hand-out threshold lands whole in the picture the window's thread gets back.
TEST(PaintPool, AWindowsFramePaintsOnAPoolThread) {
  App app{AppOptions::for_testing()};
  bool pooled = false;
  WindowOptions options;
  options.size = {300, 400};
  Window& window = app.open_window(options, [&](Window&, App& a) {
    return a.new_entity<Probe>([&](Context<Probe>&) {
      return Probe{[&](Window&, Context<Probe>&) {
        return div().size_full().bg(rgb(0x000000)).child(
            canvas([&](const Bounds& b, Window&, Painter& p) {
              pooled = on_pool_thread();
              p.fill(b, Fill(rgb(0xff0000)), Corners<float>::all(12));
            }).absolute().left(10).top(10).w(200).h(300));
      }};
    });
  });
  const QImage frame = window.draw_frame();
  EXPECT_TRUE(pooled);
  EXPECT_EQ(frame.pixelColor(110, 160), QColor(255, 0, 0));
  EXPECT_EQ(frame.pixelColor(110, 305), QColor(255, 0, 0)) << "the fill's last rows";
  EXPECT_EQ(frame.pixelColor(250, 160), QColor(0, 0, 0));
}

}  // namespace
}  // namespace kit
