#include "kit/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "probe.h"
#include "support/fifo_wait.h"
#include "support/numbered_name.h"

namespace kit {
namespace {

using test_support::numbered_name;

// The decodes the cache starts, in the order it starts them.
struct DecodeLog {
  std::mutex mutex;
  std::vector<std::string> paths;

  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return paths;
  }
};

struct Tile {
  std::string path;
  Size size{40, 40};
  ObjectFit fit = ObjectFit::Cover;
  float radius = 0;
};

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto log = log_;
    app_.images().set_decoder([log](const std::string& path, const DecodeTarget& target) {
      {
        std::lock_guard lock(log->mutex);
        log->paths.push_back(path);
      }
      return ImageCache::decode(path, target);
    });
    // One at a time, so the order of the decodes is the order the cache picks.
    app_.images().set_decodes_in_flight(1);
  }

  std::string write(const std::string& name, QSize size, QColor color,
                    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    std::string path = (dir_.path() + "/").toStdString() + name;
    QImageWriter writer(QString::fromStdString(path));
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(picture)) << path;
    return path;
  }

  // A window drawing `tiles` (the fixture's own by default) side by side from the top-left, on
  // black.
  Window& open(Size size = {400, 200}, std::vector<Tile>* tiles = nullptr) {
    if (!tiles) tiles = &tiles_;
    WindowOptions options;
    options.size = size;
    options.show = false;  // frames only when the test draws them
    Window& w = app_.open_window(options, [tiles](Window&, App& app) {
      return app.new_entity<Probe>([tiles](Context<Probe>&) {
        return Probe([tiles](Window&) {
          auto root = div().size_full().relative().bg(rgb(0x000000));
          float x = 0;
          for (const Tile& t : *tiles) {
            root.child(img(t.path)
                           .absolute()
                           .left(x)
                           .top(0)
                           .size(t.size.width, t.size.height)
                           .object_fit(t.fit)
                           .rounded(t.radius));
            x += t.size.width;
          }
          return root;
        });
      });
    });
    w.resize(size);
    return w;
  }

  // Draws one frame of each list of pictures (nothing runs in between), as a fast scroll does.
  void frames(Window& w, const std::vector<std::vector<std::string>>& shown) {
    for (const auto& paths : shown) {
      tiles_.clear();
      for (const auto& p : paths) tiles_.push_back({p});
      w.draw_frame();
    }
  }

  // Draws `count` frames, each followed by the work it started (decodes, copies).
  void draw_settled(Window& w, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      w.draw_frame();
      app_.run_until_idle();
    }
  }

  std::string name_of(const std::string& path) const {
    return path.substr(static_cast<size_t>(dir_.path().size()) + 1);
  }
  std::vector<std::string> decoded_names() {
    std::vector<std::string> out;
    for (const auto& p : log_->taken()) out.push_back(name_of(p));
    return out;
  }

  App app_{AppOptions::for_testing()};
  QTemporaryDir dir_;
  std::shared_ptr<DecodeLog> log_ = std::make_shared<DecodeLog>();
  std::vector<Tile> tiles_;
};

TEST_F(ImageTest, TheNewestRequestsDecodeFirst) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"one new picture a frame", {{"a"}, {"b"}, {"c"}}, {"c", "b", "a"}},
      {"a picture drawn again goes back on top", {{"a"}, {"b"}, {"c"}, {"a"}}, {"a", "c", "b"}},
      {"in one frame, the last drawn first", {{"a", "b", "c"}}, {"c", "b", "a"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    auto file = [&](const std::string& n) { return std::to_string(i) + n + ".png"; };
    std::vector<std::vector<std::string>> shown;
    for (const auto& f : c.frames) {
      shown.emplace_back();
      for (const auto& n : f) shown.back().push_back(write(file(n), {8, 8}, Qt::red));
    }
    log_->paths.clear();
    Window& w = open();
    frames(w, shown);
    app_.run_until_idle();
    std::vector<std::string> want;
    for (const auto& n : c.order) want.push_back(file(n));
    EXPECT_EQ(decoded_names(), want);
    w.close();
    app_.run_until_idle();
  }
}

TEST_F(ImageTest, PicturesNotDrawnForAFewFramesAreNotDecoded) {
  // A fast scroll: one new picture a frame, ten frames, then it stops on the last.
  constexpr int kPictures = 10;
  std::vector<std::vector<std::string>> shown;
  for (int i = 0; i < kPictures; ++i) {
    shown.push_back({write(numbered_name("p", i, ".png"), {8, 8}, Qt::green)});
  }
  Window& w = open();
  frames(w, shown);
  EXPECT_EQ(app_.images().decoding_count(), kDropUndrawnAfterFrames);
  app_.run_until_idle();
  std::vector<std::string> want;
  for (int i = kPictures - 1; i >= kPictures - static_cast<int>(kDropUndrawnAfterFrames); --i) {
    want.push_back(numbered_name("p", i, ".png"));
  }
  EXPECT_EQ(decoded_names(), want);
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::green)) << "the picture in view is shown";

  // A dropped picture drawn again is asked for again.
  frames(w, {{shown[0][0]}});
  app_.run_until_idle();
  EXPECT_EQ(name_of(log_->taken().back()), "p0.png");
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::green));
}

TEST_F(ImageTest, AnIdleWindowKeepsItsPendingPicturesWhileAnotherDraws) {
  std::string still = write("still.png", {8, 8}, Qt::blue);
  std::vector<Tile> idle_tiles = {{still}};
  Window& idle = open({400, 200}, &idle_tiles);
  idle.draw_frame();
  // The other window scrolls on; the idle one draws nothing meanwhile.
  std::vector<std::vector<std::string>> scrolled;
  for (int i = 0; i < 2 * static_cast<int>(kDropUndrawnAfterFrames); ++i) {
    scrolled.push_back({write(numbered_name("s", i, ".png"), {8, 8}, Qt::red)});
  }
  Window& busy = open();
  frames(busy, scrolled);
  app_.run_until_idle();
  EXPECT_TRUE(app_.images().get(still));
  EXPECT_EQ(idle.draw_frame().pixelColor(20, 20), QColor(Qt::blue));
}

TEST_F(ImageTest, PicturesDecodeAtTheSizeTheyAreDrawnAt) {
  struct Case {
    const char* what;
    QSize picture;
    QImageIOHandler::Transformations turn;
    Size box;
    ObjectFit fit;
    float scale;
    QSize decoded;
  };
  const auto none = QImageIOHandler::TransformationNone;
  const std::vector<Case> cases = {
      {"cover keeps the aspect and fills the box",
       {400, 200},
       none,
       {50, 50},
       ObjectFit::Cover,
       1,
       {100, 50}},
      {"contain fits inside the box", {400, 200}, none, {50, 50}, ObjectFit::Contain, 1, {50, 25}},
      {"fill covers the box", {400, 200}, none, {100, 20}, ObjectFit::Fill, 1, {100, 50}},
      {"device pixels count", {400, 200}, none, {50, 50}, ObjectFit::Cover, 2, {200, 100}},
      {"never larger than the picture",
       {400, 200},
       none,
       {500, 500},
       ObjectFit::Cover,
       1,
       {400, 200}},
      {"a quarter turn swaps the sides",
       {400, 200},
       QImageIOHandler::TransformationRotate90,
       {50, 50},
       ObjectFit::Cover,
       1,
       {50, 100}},
  };
  QImage canvas(600, 600, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  ImageCache& cache = app_.images();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    std::string path = write(std::to_string(i) + ".jpg", c.picture, Qt::gray, c.turn);
    EXPECT_FALSE(cache.draw(painter, path, {{0, 0}, c.box}, c.fit, {}, c.scale));
    app_.run_until_idle();
    EXPECT_EQ(cache.decoded_size(path), c.decoded);
    QSize natural = c.turn == none ? c.picture : c.picture.transposed();
    EXPECT_EQ(cache.natural_size(path), natural) << "layout still sees the picture's own size";
    EXPECT_TRUE(cache.draw(painter, path, {{0, 0}, c.box}, c.fit, {}, c.scale));
  }
}

TEST_F(ImageTest, LayoutSeesThePicturesOwnSizeWhateverSizeItDecodedAt) {
  std::string path = write("wide.png", {400, 200}, Qt::green);
  tiles_ = {{path, {50, 50}}};
  Window& small = open();
  small.draw_frame();
  app_.run_until_idle();
  ASSERT_EQ(app_.images().decoded_size(path), QSize(100, 50));

  WindowOptions options;
  options.size = {600, 400};
  options.show = false;
  Window& w = app_.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Probe>([&](Context<Probe>&) {
      return Probe([&](Window&) {
        return div().size_full().child(div().flex_row().items_start().child(img(path).id("own")));
      });
    });
  });
  w.resize(options.size);
  w.draw_frame();
  ASSERT_TRUE(w.element_bounds("own"));
  EXPECT_EQ(w.element_bounds("own")->size.width, 400);
  EXPECT_EQ(w.element_bounds("own")->size.height, 200);
}

TEST_F(ImageTest, ALargerDrawDecodesAgainAndASmallerOneReusesThePixels) {
  std::string path = write("big.png", {800, 400}, Qt::green);
  tiles_ = {{path, {50, 50}}};
  Window& w = open({400, 400});
  w.draw_frame();
  app_.run_until_idle();
  EXPECT_EQ(app_.images().decoded_size(path), QSize(100, 50));

  tiles_ = {{path, {300, 300}}};
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(150, 150), QColor(Qt::green)) << "the smaller pixels, meanwhile";
  app_.run_until_idle();
  EXPECT_EQ(app_.images().decoded_size(path), QSize(600, 300));

  tiles_ = {{path, {50, 50}}};
  w.draw_frame();
  app_.run_until_idle();
  EXPECT_EQ(app_.images().decoded_size(path), QSize(600, 300));
  EXPECT_EQ(log_->taken().size(), 2u);
  EXPECT_EQ(w.draw_frame().pixelColor(25, 25), QColor(Qt::green));
}

TEST_F(ImageTest, TheCacheCountsItsBytesAndDropsTheLeastRecentlyDrawn) {
  // 100 x 100 at 4 bytes a pixel each; room for two and a half.
  constexpr size_t kPictureBytes = 100 * 100 * 4;
  std::string a = write("a.png", {100, 100}, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  std::string c = write("c.png", {100, 100}, Qt::blue);
  ImageCache& cache = app_.images();
  cache.set_budget(kPictureBytes * 5 / 2);
  Window& w = open();
  auto show = [&](const std::string& p) {
    tiles_ = {{p, {100, 100}}};
    w.draw_frame();
    app_.run_until_idle();
  };
  show(a);
  show(b);
  EXPECT_EQ(cache.bytes(), 2 * kPictureBytes);
  show(a);  // a is now drawn more recently than b
  show(c);
  EXPECT_EQ(cache.decoded_size(b), QSize()) << "b went";
  EXPECT_EQ(cache.decoded_size(a), QSize(100, 100));
  EXPECT_EQ(cache.decoded_size(c), QSize(100, 100));
  EXPECT_LE(cache.bytes(), kPictureBytes * 5 / 2);
  EXPECT_EQ(cache.decoded_count(), 2u);
  cache.set_budget(0);
  EXPECT_EQ(cache.bytes(), kPictureBytes) << "only what the last frame drew (c) stays";
}

TEST_F(ImageTest, ABudgetSmallerThanAFrameKeepsWhatTheFrameDraws) {
  std::string a = write("a.png", {100, 100}, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  app_.images().set_budget(1);
  tiles_ = {{a, {100, 100}}, {b, {100, 100}}};
  Window& w = open();
  for (int i = 0; i < 4; ++i) {
    w.draw_frame();
    app_.run_until_idle();
  }
  EXPECT_EQ(log_->taken().size(), 2u) << "each decoded once, not over and over";
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(50, 50), QColor(Qt::red));
  EXPECT_EQ(frame.pixelColor(150, 50), QColor(Qt::green));
}

TEST_F(ImageTest, ScaledCopiesWaitWhilePicturesWaitToDecode) {
  std::string a = write("a.png", {100, 100}, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  constexpr size_t kPictureBytes = 100 * 100 * 4;
  ImageCache& cache = app_.images();
  // Rounded corners: drawn again at one size, the picture is worth a ready-made copy.
  Tile rounded{a, {100, 100}, ObjectFit::Cover, 10};
  tiles_ = {rounded};
  Window& w = open();
  w.draw_frame();
  app_.run_until_idle();
  w.draw_frame();
  tiles_ = {{b, {100, 100}}, rounded};
  w.draw_frame();  // b waits while a is drawn again
  app_.run_until_idle();
  EXPECT_EQ(cache.bytes(), 2 * kPictureBytes) << "no copy was made while b waited";
  w.draw_frame();
  app_.run_until_idle();
  EXPECT_GT(cache.bytes(), 2 * kPictureBytes) << "the copy, once nothing waits";
}

TEST_F(ImageTest, ScaledCopiesGoOnceTheirPictureIsOutOfViewForAWhile) {
  std::string a = write("a.png", {100, 100}, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  constexpr size_t kPictureBytes = 100 * 100 * 4;
  ImageCache& cache = app_.images();
  Tile rounded_a{a, {100, 100}, ObjectFit::Cover, 10};
  Tile rounded_b{b, {100, 100}, ObjectFit::Cover, 10};
  tiles_ = {rounded_a};
  Window& w = open();
  auto draw = [&](uint64_t count) { draw_settled(w, count); };
  draw(3);
  ASSERT_EQ(cache.bytes(), 2 * kPictureBytes) << "the picture and its copy";
  // Pushed out of view by another picture (as an add pushes the oldest tiles down).
  tiles_ = {rounded_b};
  draw(3);
  EXPECT_EQ(cache.bytes(), 4 * kPictureBytes) << "both with copies while a was just in view";
  draw(kDropCopiesUndrawnAfterFrames);
  EXPECT_EQ(cache.bytes(), 3 * kPictureBytes) << "a keeps its pixels, not its copy";
  EXPECT_EQ(cache.decoded_size(a), QSize(100, 100));
  // Back in view: drawn from its pixels at once, and copied again.
  tiles_ = {rounded_a};
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(50, 50), QColor(Qt::red));
  app_.run_until_idle();
  draw(2);
  EXPECT_EQ(cache.decoded_size(a), QSize(100, 100));
  EXPECT_EQ(log_->taken().size(), 2u) << "no decode again";
}

TEST_F(ImageTest, PicturesOutOfViewForLongGiveUpTheirPixelsAndDecodeAgainWhenBack) {
  std::string a = write("a.png", {100, 100}, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  constexpr size_t kPictureBytes = 100 * 100 * 4;
  ImageCache& cache = app_.images();
  // Drawn at their own size without corners: no scaled copies, only the pixels.
  tiles_ = {{a, {100, 100}}, {b, {100, 100}}};
  Window& w = open();
  auto draw = [&](uint64_t count) { draw_settled(w, count); };
  draw(2);
  ASSERT_EQ(cache.bytes(), 2 * kPictureBytes);
  // a is pushed out of view (as an add pushes the oldest tiles down); b stays in view.
  tiles_ = {{b, {100, 100}}};
  draw(kDropPixelsUndrawnAfterFrames - 1);
  EXPECT_EQ(cache.decoded_size(a), QSize(100, 100)) << "out of view for a little while: kept";
  draw(1);
  EXPECT_EQ(cache.decoded_size(a), QSize()) << "out of view for long: gone";
  EXPECT_EQ(cache.decoded_size(b), QSize(100, 100)) << "drawn every frame: kept";
  EXPECT_EQ(cache.bytes(), kPictureBytes);
  // Back in view: what any picture not decoded yet shows, then the picture once decoded again.
  tiles_ = {{b, {100, 100}}, {a, {100, 100}}};
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(50, 50), QColor(Qt::green));
  EXPECT_EQ(frame.pixelColor(150, 50), QColor(Qt::black));
  app_.run_until_idle();
  EXPECT_EQ(w.draw_frame().pixelColor(150, 50), QColor(Qt::red));
  EXPECT_EQ(decoded_names(), (std::vector<std::string>{"b.png", "a.png", "a.png"}));
}

TEST_F(ImageTest, DroppingPicturesGivesTheHeapsFreePagesBackOnceEnoughWent) {
  // A picture larger than the give-back's threshold, and a small one.
  const QSize large(1100, 1000);
  ASSERT_GE(static_cast<size_t>(large.width() * large.height() * 4), kGiveBackAfterDroppedBytes);
  std::string a = write("a.png", large, Qt::red);
  std::string b = write("b.png", {100, 100}, Qt::green);
  int given_back = 0;
  app_.images().set_give_back([&given_back] { ++given_back; });
  tiles_ = {{b, {100, 100}}};
  Window& w = open();
  auto draw = [&](uint64_t count) { draw_settled(w, count); };
  draw(2);
  // The small picture goes: too little to be worth giving back.
  tiles_ = {{a, {static_cast<float>(large.width()), static_cast<float>(large.height())}}};
  draw(kDropPixelsUndrawnAfterFrames + 1);
  ASSERT_EQ(app_.images().decoded_size(b), QSize());
  app_.advance_clock(milliseconds(kGiveBackDelayMs));
  app_.run_until_idle();
  EXPECT_EQ(given_back, 0);
  // The large one goes: given back a little after the frame.
  tiles_ = {{b, {100, 100}}};
  draw(kDropPixelsUndrawnAfterFrames + 1);
  ASSERT_EQ(app_.images().decoded_size(a), QSize());
  EXPECT_EQ(given_back, 0);
  app_.advance_clock(milliseconds(kGiveBackDelayMs));
  app_.run_until_idle();
  EXPECT_EQ(given_back, 1);
}

TEST_F(ImageTest, ABrokenFileFailsOnceAndIsNotReadAgainEveryFrame) {
  std::string bad = (dir_.path() + "/bad.jpg").toStdString();
  {
    QFile f(QString::fromStdString(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xd8\xff\xe0 not a picture after all");
  }
  std::string good = write("good.png", {40, 40}, Qt::green);
  tiles_ = {{bad}, {good}};
  Window& w = open();
  for (int i = 0; i < 3; ++i) {
    w.draw_frame();
    app_.run_until_idle();
  }
  EXPECT_TRUE(app_.images().failed(bad));
  EXPECT_EQ(log_->taken().size(), 2u);
  QImage frame = w.draw_frame();
  EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::black));
  EXPECT_EQ(frame.pixelColor(60, 20), QColor(Qt::green));
  // Replaced and evicted, it is read again.
  write("bad.jpg", {40, 40}, Qt::blue);
  app_.images().evict(bad);
  w.draw_frame();
  app_.run_until_idle();
  EXPECT_FALSE(app_.images().failed(bad));
  QColor now = w.draw_frame().pixelColor(20, 20);
  EXPECT_TRUE(now.blue() > 240 && now.red() < 16 && now.green() < 16) << "blue, as a JPEG keeps it";
}

// What is not a regular file fails at once: a FIFO put where a picture was would otherwise hold a
// decoding thread for good, and a device would be read without end.
TEST_F(ImageTest, WhatIsNotARegularFileFailsWithoutWaiting) {
  const std::string fifo = (dir_.path() + "/fifo.jpg").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_.path() + "/folder.png").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  for (const std::string& path : {fifo, std::string("/dev/zero"), folder}) {
    SCOPED_TRACE(path);
    Decoded decoded{std::make_shared<const QImage>(), QSize(1, 1)};
    EXPECT_TRUE(test_support::returns_without_waiting(
        [&] { decoded = ImageCache::decode(path); },
        [&] {
          // The writing end opens while the decode waits to read: its open returns, and its
          // read finds the end of the data.
          const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (writer >= 0) ::close(writer);
        }));
    EXPECT_FALSE(decoded.image);
    EXPECT_FALSE(decoded.natural.isValid());
  }
}

TEST_F(ImageTest, OldPixelsShowUntilTheNewDecodeIsReady) {
  std::string path = write("p.png", {40, 40}, Qt::red);
  std::string other = write("o.png", {40, 40}, Qt::blue);
  tiles_ = {{path}};
  Window& w = open();
  w.draw_frame();
  app_.run_until_idle();

  // The file changes and is evicted: the old picture shows while the new one decodes.
  write("p.png", {40, 40}, Qt::green);
  app_.images().evict(path);
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::red));
  app_.run_until_idle();
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::green));

  // Dropped for the budget while something else still holds the pixels: they still show.
  auto held = app_.images().get(path);
  ASSERT_TRUE(held);
  tiles_ = {{other}};
  w.draw_frame();
  app_.run_until_idle();
  app_.images().set_budget(0);
  EXPECT_EQ(app_.images().decoded_size(path), QSize());
  tiles_ = {{path}};
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::green));
  app_.run_until_idle();
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::green));

  // Nothing holds them: nothing to show until the decode.
  held.reset();
  tiles_ = {{other}};
  w.draw_frame();
  app_.run_until_idle();
  tiles_ = {{path}};
  EXPECT_EQ(w.draw_frame().pixelColor(20, 20), QColor(Qt::black));
}

}  // namespace
}  // namespace kit
