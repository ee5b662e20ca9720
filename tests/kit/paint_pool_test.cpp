// Where frames are painted: on a thread of Qt's global pool (so that Qt's raster engine fills in
// place instead of handing each large fill out to that pool), with the pixels and the errors
// coming back to the window's thread as if it had painted itself.
#include "kit/paint_pool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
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

// Painting that is not the frame's (a picture's scaled copy on a background thread, the main
// thread's own) hands its large fills to the global pool and waits for them. With one CPU that
// pool has one thread: the painting thread kept for frames must not be the only one.
TEST(PaintPool, PaintingOffThePoolFinishesWithAPoolOfOneThread) {
  // Far above what the painting takes; past it the painting waits for a thread that never comes.
  constexpr auto kStuck = std::chrono::seconds(20);
  QThreadPool* pool = QThreadPool::globalInstance();
  stop_painting_thread();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);  // what one CPU gives
  paint_on_pool([] {});        // the painting thread now waits for the next frame

  // What the picture cache's background job does: scale smoothly, cut rounded corners with an
  // antialiased mask, and a transformed draw, each over far more rows than a fill keeps whole.
  auto painted = std::async(std::launch::async, [] {
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 0, 255));
    QImage out = picture.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage mask(out.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter m(&mask);
      m.setRenderHint(QPainter::Antialiasing);
      QPainterPath round;
      round.addRoundedRect(QRectF(0, 0, 400, 400), 40, 40);
      m.fillPath(round, Qt::black);
    }
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(100, 100, 250, 250), picture);
    return out;
  });
  const bool finished = painted.wait_for(kStuck) == std::future_status::ready;
  // Stuck: a pool of its own size again lets the waiting fills run, so the test ends.
  if (!finished) pool->setMaxThreadCount(threads);
  EXPECT_TRUE(finished) << "painting off the pool waits for a pool thread the frames keep";
  const QImage out = painted.get();
  EXPECT_EQ(out.pixelColor(200, 380), QColor(0, 0, 255));
  EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0) << "a cut corner";

  // Stopped, the painting thread leaves the pool as it found it.
  stop_painting_thread();
  EXPECT_EQ(pool->maxThreadCount(), finished ? 1 : threads);
  pool->setMaxThreadCount(threads);
}

}  // namespace
}  // namespace kit
