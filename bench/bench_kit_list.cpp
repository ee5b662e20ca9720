// Measures kit's visible-only list and grid at 1440 x 900: the frame after one wheel step of a
// 100,000-row list (four children a row, titles truncated), and the frame after the pointer moves
// onto another of 2,000 picture tiles in a masonry grid (a hover style). Prints
// "kit.list_frame_ms: X" and "kit.grid_hover_ms: X" (medians).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "bench/kit_tiles.h"
#include "bench/timing.h"
#include "kit/app.h"
#include "kit/grid.h"
#include "kit/list.h"
#include "kit/scrollbar.h"

namespace {

using namespace kit;
using bench::median;
using bench::ms_since;

constexpr size_t kRows = 100'000;
constexpr float kRowHeight = 36;
constexpr int kTiles = 2000;
// Each picture is shared by 2000 / 200 = 10 tiles.
constexpr int kPictures = 200;
constexpr int kSamples = 120;
constexpr int kWarmFrames = 20;
constexpr Size kWindow{1440, 900};
// One notch of a wheel: three lines.
constexpr float kWheelLines = 3;

const Hsla kSurface = hsla(0.62f, 0.1f, 0.1f, 1);
const Hsla kInk = hsla(0, 0, 1, 1);

// The four vectors are parallel: index i in each describes row i. The row count is taken from ids
// alone and the others are read at the same index unchecked, so all four must have the same
// length.
struct RowList {
  std::vector<std::string> ids, titles, kinds, dates;
  // Kept in the entity so that the scroll position lasts from one render to the next. The list and
  // the scrollbar share it, which keeps them in agreement.
  ListHandle handle;

  Element render(Window& window, Context<RowList>&) {
    // Builds just the rows of the half-open range it is given, so row range.end is not built. At
    // 36 a row, the 848 left under the header shows about 24 of the 100,000 rows.
    auto build = [this](Range range, Window&, App&) {
      std::vector<Element> out;
      out.reserve(range.size());
      for (size_t i = range.start; i < range.end; ++i) {
        out.push_back(div()
                          .id(ids[i])
                          .flex_row()
                          .items_center()
                          .gap(16)
                          .p_x(20)
                          .cursor_pointer()
                          .hover([](StyleRefinement& s) { s.bg(kInk.with_alpha(0.05f)); })
                          .child(div().w(64).flex_none().child(kinds[i]))
                          .child(div().flex_1().min_w(0).truncate().child(titles[i]))
                          .child(div().w(96).flex_none().child(dates[i]))
                          .child(div().size(8).flex_none().rounded_full().bg(kInk)));
      }
      return out;
    };
    // The list and its scrollbar sit in one relative box that takes the height left by the header,
    // so the bar lies over the list and does not narrow it.
    return div()
        .size_full()
        .flex_col()
        .bg(kSurface)
        .text_color(kInk)
        .text_size(13)
        .line_height(18)
        .child(div().h(52).flex_none().child("All items"))
        .child(div()
                   .relative()
                   .flex_1()
                   .min_h(0)
                   .child(list(window, "rows", handle, kit::Rows::uniform(ids.size(), kRowHeight),
                               build)
                              .size_full())
                   .child(scrollbar("rows-bar", handle.scroll(),
                                    {ScrollbarAxes::Vertical, ScrollbarVisibility::WhileScrolling,
                                     ScrollbarStyle::inked(kInk)})));
  }
};

struct Tile {
  std::string id, picture, caption;
  float aspect;
};

// A masonry of picture tiles: each goes into the shortest column. The frames are worked out once
// per width.
struct Tiles {
  std::vector<Tile> tiles;
  ListHandle handle;
  Frames frames;
  // No window has a negative width, so the first render always lays the tiles out.
  float laid_out_width = -1;

  // Places every tile in order and keeps the result in frames. At 1440 wide there are 1440 / 236 =
  // 6 columns of (1440 - 5 * 12) / 6 = 230. The first six tiles are 115, 142, 168, 195, 221 and
  // 248 high, so the seventh goes back to column 0, at y = 115 + 12 = 127.
  void lay_out(float width) {
    constexpr float kColumn = 236, kGap = 12;
    const int columns = std::max(1, static_cast<int>(width / kColumn));
    const float col_w =
        (width - kGap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    std::vector<float> heights(static_cast<size_t>(columns), 0.f);
    std::vector<Bounds> out;
    out.reserve(tiles.size());
    for (const Tile& t : tiles) {
      const auto c =
          static_cast<size_t>(std::min_element(heights.begin(), heights.end()) - heights.begin());
      // Rounds to whole pixels. The clamp limits how tall or flat a tile can get and avoids
      // dividing by an aspect of zero.
      const float h = std::round(col_w / std::clamp(t.aspect, 0.45f, 2.6f));
      out.push_back(bounds(static_cast<float>(c) * (col_w + kGap), heights[c], col_w, h));
      heights[c] += h + kGap;
    }
    // Frame i belongs to tiles[i], and build relies on that when it is handed indices. The height
    // is that of the tallest column, including the gap below its last tile.
    frames = Frames(std::move(out), {width, *std::max_element(heights.begin(), heights.end())});
    laid_out_width = width;
  }

  Element render(Window& window, Context<Tiles>&) {
    const float width = window.viewport_size().width;
    // Width is the one thing that triggers a new layout. The tiles must be filled in before the
    // first render, since a later change to them at the same width would leave the frames as they
    // were.
    if (width != laid_out_width) lay_out(width);
    // Takes a list of indices, not a range, because tiles that are near each other in a masonry
    // need not be neighbours in the vector. The tiles set no position of their own; their places
    // come from the frames passed to the grid.
    auto build = [this](std::span<const size_t> items, Window&, App&) {
      std::vector<Element> out;
      out.reserve(items.size());
      for (size_t i : items) {
        const Tile& t = tiles[i];
        out.push_back(
            div()
                .id(t.id)
                .rounded(12)
                .cursor_pointer()
                .group("tile")
                .hover([](StyleRefinement& s) { s.bg(kInk.with_alpha(0.05f)); })
                .child(img(t.picture).size_full().rounded(10).object_fit(ObjectFit::Cover))
                .child(bench::tile_caption(t.caption)));
      }
      return out;
    };
    return div().size_full().bg(kSurface).text_color(kInk).child(
        grid(window, "tiles", handle, frames, build, {.band = 200}).size_full());
  }
};

// Writes the pictures into dir and returns their paths in index order. The caller must keep dir
// alive while they are in use, since its destructor deletes the files.
std::vector<std::string> make_pictures(const QTemporaryDir& dir) {
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) {
    const int w = 320, h = 160 + (i * 37) % 320;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromHsvF((i % 97) / 97.0, 0.5, 0.8));
    QPainter p(&img);
    p.fillRect(QRect(20, 20, w / 2, h / 3), QColor::fromHsvF((i % 13) / 13.0, 0.7, 0.5));
    // Ends painting before the image is saved, so that the file holds everything drawn.
    p.end();
    const QString path = dir.path() + QStringLiteral("/p%1.jpg").arg(i);
    img.save(path, "JPEG", 85);
    pictures.push_back(path.toStdString());
  }
  return pictures;
}

// Opens its own window, warms it up and times the samples, then closes it and runs the app until
// idle so that no work of this window is left to run into the next measurement.
double list_frame_ms(App& app) {
  WindowOptions options;
  options.size = kWindow;
  Window& window = app.open_window(options, [](Window&, App& app) {
    return app.new_entity<RowList>([](Context<RowList>&) {
      RowList r;
      for (size_t i = 0; i < kRows; ++i) {
        r.ids.push_back("row-" + std::to_string(i));
        r.titles.push_back(
            "A bookmark with a title long enough to be cut at the end of its row, "
            "number " +
            std::to_string(i));
        r.kinds.push_back(i % 3 ? "Image" : "Link");
        r.dates.push_back(std::to_string(1 + i % 28) + " March 2026");
      }
      return r;
    });
  });
  for (int i = 0; i < kWarmFrames; ++i) window.draw_frame();
  std::vector<double> samples;
  // The middle of the window, (720, 450), is well below the 52 high header, so the wheel step
  // lands on the list.
  const Point over{kWindow.width / 2, kWindow.height / 2};
  for (int i = 0; i < kSamples; ++i) {
    // The clock starts before the wheel event, so handling the scroll counts as well as drawing
    // the frame. The offset is not reset between samples.
    const auto t0 = bench::Clock::now();
    window.simulate_wheel(over, {true, {0, -kWheelLines}});
    window.draw_frame();
    samples.push_back(ms_since(t0));
  }
  window.close();
  app.run_until_idle();
  return median(samples);
}

double grid_hover_ms(App& app, const std::vector<std::string>& pictures) {
  WindowOptions options;
  options.size = kWindow;
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Tiles>([&](Context<Tiles>&) {
      Tiles g;
      for (int i = 0; i < kTiles; ++i) {
        const auto p = static_cast<size_t>(i % kPictures);
        // Must match the height formula in make_pictures, or the tiles' aspects no longer fit
        // their files.
        const int h = 160 + (static_cast<int>(p) * 37) % 320;
        g.tiles.push_back({"tile-" + std::to_string(i), pictures[p],
                           "Picture number " + std::to_string(i) + " with a caption that runs long",
                           320.f / static_cast<float>(h)});
      }
      return g;
    });
  });
  // Warm up until every visible picture is decoded and scaled for its tile.
  for (int i = 0; i < kWarmFrames; ++i) {
    window.draw_frame();
    app.run_until_idle();
  }
  // The pointer sweeps across the window in rows of steps, drawing a frame when the hovered
  // tile changed.
  std::vector<double> samples;
  // A column and its gap take 230 + 12 = 242, so a step of 53 crosses into another column about
  // every fourth or fifth move.
  constexpr float kStep = 53;
  float x = 0, y = 40;
  // Counts samples and not moves, so the sweep goes on until 120 moves have led to a frame.
  while (static_cast<int>(samples.size()) < kSamples) {
    x += kStep;
    // Carries the remainder into the next row: 27 steps reach 1431, the 28th gives 1484 and wraps
    // to x = 44 while y goes from 40 to 146. After y = 888 the next row would be 994, which wraps
    // to 94.
    if (x >= kWindow.width) {
      x = std::fmod(x, kWindow.width);
      y = std::fmod(y + kStep * 2, kWindow.height);
    }
    const auto t0 = bench::Clock::now();
    window.simulate_mouse_move({x, y});
    // A move that calls for no frame, such as one within the same tile, is left out of the
    // samples. Otherwise its near-zero time would pull the median down.
    if (!window.needs_frame()) continue;
    window.draw_frame();
    samples.push_back(ms_since(t0));
  }
  window.close();
  app.run_until_idle();
  return median(samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  QTemporaryDir dir;
  const std::vector<std::string> pictures = make_pictures(dir);

  std::printf("kit.list_frame_ms: %.2f\n", list_frame_ms(app));
  // Flushed after each result, so the list's figure is already out while the grid is being
  // measured.
  std::fflush(stdout);
  std::printf("kit.grid_hover_ms: %.2f\n", grid_hover_ms(app, pictures));
  std::fflush(stdout);
  return 0;
}
