// Measures the UI layer: one frame (build, layout, paint) of 2,000 picture tiles in a masonry
// grid at 1440 x 900 with the pictures already cached, and the frames an idle window draws in a
// second of event loop. Prints "kit.frame_ms: X" and "kit.idle_fps: X".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/kit_tiles.h"
#include "bench/timing.h"
#include "kit/app.h"

namespace {

using namespace kit;

constexpr int kTiles = 2000;
// Fewer pictures than tiles, so each picture is shared by 2000 / 400 = 5 tiles.
constexpr int kPictures = 400;

struct Tile {
  std::string id;
  std::string picture;
  std::string caption;
  float aspect;
  bool favourite;
};

// Every render places and builds all the tiles again, including those scrolled out of view, so a
// frame's cost follows the number of tiles and not the window's height.
struct Grid {
  std::vector<Tile> tiles;
  ScrollHandle scroll;
  std::string hovered;

  Element render(Window& window, Context<Grid>& cx) {
    const Hsla surface = hsla(0.62f, 0.1f, 0.1f, 1);
    const Hsla raised = hsla(0.62f, 0.1f, 0.14f, 1);
    const Hsla ink = hsla(0, 0, 1, 1);
    Size vp = window.viewport_size();
    // Takes off the workspace's padding of 16 on both sides. At 1440 wide that leaves 1408, which
    // gives 1408 / 236 = 5 columns after truncation, and each column is (1408 - 4 * 12) / 5 = 272
    // wide. The two paddings must stay in step or the tiles no longer fit the scrolled area.
    float width = vp.width - 32;
    int columns = std::max(1, static_cast<int>(width / 236));
    float gap = 12;
    float col_w = (width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);

    // Masonry: each tile goes into the shortest column.
    std::vector<float> heights(static_cast<size_t>(columns), 0.f);
    auto content = div().relative().w_full();
    for (const Tile& t : tiles) {
      // min_element returns the first of equal heights, so ties go to the leftmost column and the
      // first five tiles fill columns 0 to 4 in order.
      size_t c =
          static_cast<size_t>(std::min_element(heights.begin(), heights.end()) - heights.begin());
      // The clamp bounds a tile's height and keeps an aspect of zero from dividing. A 320 x 160
      // picture has aspect 2, so its tile is 272 / 2 = 136 high and the next tile in that column
      // starts at 136 + 12 = 148.
      float h = std::round(col_w / std::clamp(t.aspect, 0.45f, 2.6f));
      float x = static_cast<float>(c) * (col_w + gap);
      float y = heights[c];
      heights[c] += h + gap;
      bool hover = hovered == t.id;
      auto tile = div()
                      .id(t.id)
                      .absolute()
                      .left(x)
                      .top(y)
                      .size(col_w, h)
                      .rounded(12)
                      .cursor_pointer()
                      .on_hover(cx.listener(
                          [id = t.id](Grid& g, const bool& on, Window&, Context<Grid>& cx) {
                            // The listener holds its own copy of the id, so it does not depend on
                            // the tile the loop was visiting. The next render compares this id
                            // with each tile's to pick the one that gets the overlay.
                            g.hovered = on ? id : std::string();
                            cx.notify();
                          }))
                      .child(img(t.picture).size_full().rounded(10).object_fit(ObjectFit::Cover))
                      .child(bench::tile_caption(t.caption).text_color(ink));
      if (t.favourite)
        tile.child(svg("icons/heart.svg").absolute().top(8).right(8).size(14).text_color(ink));
      if (hover) tile.child(div().absolute().inset(0).rounded(10).bg(ink.with_alpha(0.05f)));
      content.child(tile);
    }
    // There is at least one column, so the maximum exists even with no tiles. The total includes
    // the gap under the last tile.
    float total = *std::max_element(heights.begin(), heights.end());
    // The tiles are absolutely positioned and add nothing to the content's height, so it has to be
    // set here for the workspace to have something to scroll.
    content.h(total);

    // The header keeps its 52 and the workspace takes the rest. Its minimum height of 0 lets it be
    // shorter than its content, which then scrolls inside it.
    return div()
        .size_full()
        .flex_col()
        .bg(surface)
        .text_color(ink)
        .text_size(13)
        .child(div().flex_row().items_center().h(52).p_x(16).flex_shrink_0().bg(raised).child(
            div().font_weight(600).child("All items")))
        .child(div()
                   .id("workspace")
                   .flex_1()
                   .min_h(0)
                   .p(16)
                   .overflow_y_scroll()
                   .track_scroll(scroll)
                   .child(content));
  }
};

// Serves the one icon the tiles use. The returned view points into a string literal, so it stays
// valid after the call.
class Assets : public AssetSource {
 public:
  std::optional<std::string_view> load(std::string_view path) const override {
    static const char* heart =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="currentColor" )"
        R"(d="M12 21s-7-4.4-9.5-9C.8 8.6 3 5 6.5 5c2 0 3.6 1.2 5.5 3 1.9-1.8 3.5-3 5.5-3 )"
        R"(3.5 0 5.7 3.6 4 7-2.5 4.6-9.5 9-9.5 9z"/></svg>)";
    if (path == "icons/heart.svg") return std::string_view(heart);
    return std::nullopt;
  }
  std::vector<std::string> list(std::string_view) const override { return {"icons/heart.svg"}; }
};

using bench::median;

}  // namespace

int main(int argc, char** argv) {
  // Has to come before App is built, because Qt picks its platform plugin while the application
  // object is constructed. A platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  app.set_assets(std::make_shared<Assets>());

  // The folder is deleted with this object, so it must live for as long as a frame may still load
  // a picture from it.
  QTemporaryDir dir;
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) {
    // Heights run from 160 to 479, which gives the masonry uneven columns: picture 0 is 160 high,
    // picture 1 is 197, picture 9 is 160 + 333 % 320 = 173.
    int w = 320, h = 160 + (i * 37) % 320;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromHsvF((i % 97) / 97.0, 0.5, 0.8));
    QPainter p(&img);
    p.fillRect(QRect(20, 20, w / 2, h / 3), QColor::fromHsvF((i % 13) / 13.0, 0.7, 0.5));
    p.end();
    QString path = dir.path() + QStringLiteral("/p%1.jpg").arg(i);
    img.save(path, "JPEG", 85);
    pictures.push_back(path.toStdString());
  }

  WindowOptions options;
  options.title = "bench";
  options.size = {1440, 900};
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Grid>([&](Context<Grid>&) {
      Grid g;
      for (int i = 0; i < kTiles; ++i) {
        size_t p = static_cast<size_t>(i % kPictures);
        // Repeats the height formula used when the pictures were written, so that each tile's
        // aspect matches its file. Change both together.
        int h = 160 + (static_cast<int>(p) * 37) % 320;
        g.tiles.push_back({"tile-" + std::to_string(i), pictures[p],
                           "Picture number " + std::to_string(i) + " with a caption that runs long",
                           320.f / static_cast<float>(h), i % 7 == 0});
      }
      return g;
    });
  });

  // Warm up until every visible picture is decoded and scaled for its tile.
  for (int i = 0; i < 20; ++i) {
    window.draw_frame();
    app.run_until_idle();
  }

  std::vector<double> samples;
  for (int i = 0; i < 60; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    // Calls for the frame directly, with no event loop run between samples, so only the drawing
    // itself falls between the two clock readings.
    window.draw_frame();
    auto t1 = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::printf("kit.frame_ms: %.2f\n", median(samples));
  // With a path, the frame is saved there to be looked at.
  if (argc > 1) window.draw_frame().save(QString::fromLocal8Bit(argv[1]));

  // An idle window: nothing asks for a frame, so none is drawn.
  app.run_until_idle();
  uint64_t before = window.frames_drawn();
  auto t0 = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  // Events are still handled during this second, so a frame that something did ask for would be
  // drawn and counted.
  loop.exec();
  // Divides by the time measured, not by a nominal second, because the timer can fire late.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("kit.idle_fps: %.1f\n",
              static_cast<double>(window.frames_drawn() - before) / seconds);
  std::fflush(stdout);
  return 0;
}
