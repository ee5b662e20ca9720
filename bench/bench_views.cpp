// The workspace views on the library of 100,000 items (the store benchmark's library), every
// item with a thumbnail of one of a dozen shapes, window 1440 × 900, All Items:
//   views.cards_scroll_ms: the median frame (wheel event and drawing) while the cards scroll;
//   views.list_scroll_ms: the same for the list;
//   views.timeline_scroll_ms: the same for the timeline;
//   views.select_all_ms: Select All and the frame that shows it, median of a few runs;
//   views.thumb_result_ms: the frame of the cards that takes in one new thumbnail (of another
//   shape than the item had, so that its tile's height changes), a picture halfway down the
//   route; views.thumb_result_vs_frame: that over a frame with nothing new, the two taken in
//   turn, medians of a few runs;
//   views.text_result_ms, views.text_result_vs_frame: the same for one new picture text (the
//   item's text written through the store: a new snapshot with one item changed).
// Background jobs of the model are held back, so that only the window draws. Then, on a library
// of 20,000 pictures of 800 × 600 whose thumbnails are not made yet, its model's jobs on the
// background executor as in the program:
//   views.deep_jump_fill_ms: from a jump to the middle of the cards until every tile on screen
//   shows its picture; a wait that reaches kDeepCapMs stops there (and says so).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "ui/core/actions.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"
#include "ui/views/grid_motion.h"
#include "ui/views/route_items.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScrollFrames = 150;
constexpr int kSelectRuns = 7;
constexpr int kResultRuns = 15;
constexpr int kSettleMs = 300;
constexpr float kWheelLines = 3;
const kit::Size kWindowSize{1440, 900};

constexpr int kDeepItems = 20'000;
// The pictures the items' files are links to.
constexpr int kDeepPictures = 240;
constexpr int kDeepWidth = 800;
constexpr int kDeepHeight = 600;
constexpr double kDeepCapMs = 60'000;
constexpr double kLookUpGiveUpMs = 60'000;
constexpr int kJpegQuality = 85;
constexpr int kFrameMs = 16;
// The pictures are bright; a tile without one is the dark theme's raised surface.
constexpr int kShownBrightness = 150;
// A tile showing less than this much of its height on screen is not looked at.
constexpr float kLeastShown = 8;

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_views", what); }

// The median frame while the body scrolls down by wheel notches.
double scroll_frames(kit::Window& window, kit::App& app, kit::Entity<shell::Shell>& shell,
                     views::ViewMode mode, const char* scroller) {
  shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.set_view_mode(mode, cx);
    s.scroll_handles.workspace.set_offset({0, 0});
  });
  window.draw_frame();
  window.draw_frame();
  const auto area = window.element_bounds(scroller);
  if (!area) fail(std::string("no ") + scroller);
  std::vector<double> frames;
  for (int i = 0; i < kScrollFrames; ++i) {
    const auto t0 = bench::Clock::now();
    window.simulate_wheel(area->center(), {true, {0, -kWheelLines}});
    window.draw_frame();
    frames.push_back(bench::ms_since(t0));
  }
  if (shell.read(app).scroll_handles.workspace.offset().y >= 0) fail("the body did not scroll");
  return bench::median(frames);
}

// The median frame that takes in one result made by `give` (for the run given), and its ratio
// to the median frame with nothing new, the two measured in turn, each once the tiles' glides
// of the last result have ended.
template <class Give>
std::pair<double, double> result_frames(kit::Window& window, const Give& give) {
  std::vector<double> plain;
  std::vector<double> taking;
  for (int run = 0; run < kResultRuns; ++run) {
    bench::run_loop_for(static_cast<int>(views::kTileGlideMs) + kFrameMs);
    window.draw_frame();
    auto t0 = bench::Clock::now();
    window.draw_frame();
    plain.push_back(bench::ms_since(t0));
    give(run);
    t0 = bench::Clock::now();
    window.draw_frame();
    taking.push_back(bench::ms_since(t0));
  }
  const double taken = bench::median(taking);
  return {taken, taken / bench::median(plain)};
}

// Bright pictures of `kDeepWidth` × `kDeepHeight`, each of its own colours, in `dir`.
std::vector<fs::path> make_pictures(const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<fs::path> out;
  for (int i = 0; i < kDeepPictures; ++i) {
    QImage image(kDeepWidth, kDeepHeight, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 37 % 360, 150, 250));
    QPainter painter(&image);
    for (int r = 0; r < 6; ++r) {
      painter.fillRect(QRect(r * 120 + i % 40, r * 80 + i % 30, 160, 120),
                       QColor::fromHsv((i * 37 + r * 50) % 360, 200, 230));
    }
    painter.end();
    const fs::path path = dir / ("picture-" + std::to_string(i) + ".jpg");
    if (!image.save(QString::fromStdString(path.string()), "JPEG", kJpegQuality)) {
      fail("save " + path.string());
    }
    out.push_back(path);
  }
  return out;
}

// Whether every tile on screen shows its picture in `frame`; at least one is on screen.
bool tiles_show_pictures(const QImage& frame, const kit::Window& window,
                         const views::BodyState& body) {
  const auto area = window.element_bounds("cards-scroll");
  if (!area) return false;
  const double scale = frame.devicePixelRatio();
  size_t seen = 0;
  for (const std::string& id : body.built) {
    const auto box = window.element_bounds("tile-" + id);
    if (!box || !box->intersects(*area)) continue;
    const kit::Bounds shown = box->intersect(*area);
    if (shown.size.height < kLeastShown) continue;
    ++seen;
    const double x = box->left() + box->size.width * 0.3;
    const double y = shown.top() + shown.size.height / 2;
    const QColor c = frame.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    if (std::max({c.red(), c.green(), c.blue()}) < kShownBrightness) return false;
  }
  return seen > 0;
}

// Runs the event loop (the model's finished jobs, the pictures decoded) for `ms`.
void run_events_for(int ms) {
  const auto until = bench::Clock::now() + std::chrono::milliseconds(ms);
  do {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  } while (bench::Clock::now() < until);
}

// views.deep_jump_fill_ms (above); the wait, and whether it reached the cap.
std::pair<double, bool> deep_jump_fill(kit::App& app, const fs::path& scratch) {
  const fs::path root = scratch / "deep";
  if (auto created = store::Store::create(root); !created.ok()) {
    fail("create: " + created.error().full());
  }
  bench::generate_pictures(root, kDeepItems, make_pictures(scratch / "pictures"), kDeepWidth,
                           kDeepHeight);
  auto opened = store::Store::open(root);
  if (!opened.ok()) fail("open: " + opened.error().full());
  fs::create_directories(scratch / "no-data");
  thumbs::ThumbCache cache{scratch / "deep-thumbs", {scratch / "no-data"}};
  auto model = model::new_library_model(app, std::move(opened).value(), cache, false,
                                        bench::offline_services());
  kit::Entity<shell::Shell> shell;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell);
  window.draw_frame();

  // The start-up look-up ends, and the library-wide pass is under way from the top.
  const auto opened_at = bench::Clock::now();
  for (;;) {
    const model::LibraryModel& m = model.read(app);
    if (m.thumbnails_queued() + m.thumbnails_running() + m.thumb_memo()->size() >=
        static_cast<size_t>(kDeepItems)) {
      break;
    }
    if (bench::ms_since(opened_at) > kLookUpGiveUpMs) fail("the thumbnails were not looked up");
    run_events_for(kFrameMs);
    window.draw_frame();
  }
  window.draw_frame();
  if (model.read(app).thumb_memo()->size() * 2 > static_cast<size_t>(kDeepItems)) {
    fail("the pass reached the middle before the jump");
  }

  kit::ScrollHandle handle = shell.read(app).scroll_handles.workspace;
  const auto t0 = bench::Clock::now();
  handle.set_offset({0, -handle.max_offset().y / 2});
  double waited = 0;
  bool capped = false;
  for (;;) {
    const QImage frame = window.draw_frame();
    waited = bench::ms_since(t0);
    if (tiles_show_pictures(frame, window, shell.read(app).body)) break;
    if (waited >= kDeepCapMs) {
      capped = true;
      waited = kDeepCapMs;
      break;
    }
    run_events_for(kFrameMs);
  }
  if (-handle.offset().y < handle.max_offset().y / 4) fail("the cards did not jump");
  // The pass stops here: its jobs would run on under the next benchmark.
  model.update(app, [](model::LibraryModel& m, model::ModelContext& cx) { m.stop_adds(cx); });
  window.close();
  return {waited, capped};
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_views");

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  if (!bench::give_made_thumbs(app, model, scratch.path())) fail("save a thumbnail");

  kit::Entity<shell::Shell> shell_entity;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell_entity);
  window.draw_frame();
  bench::run_loop_for(kSettleMs);

  std::printf("views.cards_scroll_ms: %.3f\n",
              scroll_frames(window, app, shell_entity, views::ViewMode::Cards, "cards-scroll"));
  std::printf("views.list_scroll_ms: %.3f\n",
              scroll_frames(window, app, shell_entity, views::ViewMode::List, "list-scroll"));
  std::printf(
      "views.timeline_scroll_ms: %.3f\n",
      scroll_frames(window, app, shell_entity, views::ViewMode::Timeline, "timeline-scroll"));
  std::fflush(stdout);

  // Select All in the cards, and the frame that shows it.
  shell_entity.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.set_view_mode(views::ViewMode::Cards, cx);
  });
  window.draw_frame();
  std::vector<double> selects;
  for (int run = 0; run < kSelectRuns; ++run) {
    window.dispatch_action(core::DeselectAll{});
    window.draw_frame();
    const auto t0 = bench::Clock::now();
    window.dispatch_action(core::SelectAll{});
    window.draw_frame();
    selects.push_back(bench::ms_since(t0));
  }
  if (shell_entity.read(app).selection.size() < 1000) fail("Select All selected too little");
  std::printf("views.select_all_ms: %.3f\n", bench::median(selects));
  std::fflush(stdout);

  // One new thumbnail, then one new picture text, for a picture halfway down the cards.
  window.dispatch_action(core::DeselectAll{});
  shell_entity.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>&) {
    s.scroll_handles.workspace.set_offset({0, 0});
  });
  window.draw_frame();
  const std::vector<records::ItemPtr> route =
      views::items_for(views::Route{}, *model.read(app).library());
  // The first picture from halfway down: its thumbnail sets its tile's height.
  const auto picture = std::find_if(
      route.begin() + static_cast<std::ptrdiff_t>(route.size() / 2), route.end(),
      [](const records::ItemPtr& item) { return item->kind == records::ItemKind::Image; });
  if (picture == route.end()) fail("no picture halfway down");
  const std::string middle = (*picture)->id;
  const std::vector<thumbs::Thumb> shapes = bench::make_thumbs(scratch.path() / "result-shapes");
  if (shapes.size() < 2) fail("save a thumbnail");
  const auto [thumb_ms, thumb_ratio] = result_frames(window, [&](int run) {
    model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
      // Two shapes in turn: each result changes the tile's height.
      m.thumb_ready(middle, shapes[static_cast<size_t>(run) % 2], cx);
    });
  });
  std::printf("views.thumb_result_ms: %.3f\n", thumb_ms);
  std::printf("views.thumb_result_vs_frame: %.3f\n", thumb_ratio);
  const auto [text_ms, text_ratio] = result_frames(window, [&](int run) {
    model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
      m.store_reading(middle, "words read in the picture, run " + std::to_string(run), {}, cx);
    });
  });
  if (!model.read(app).library()->item(middle)->ocrText) fail("the picture text was not written");
  std::printf("views.text_result_ms: %.3f\n", text_ms);
  std::printf("views.text_result_vs_frame: %.3f\n", text_ratio);
  std::fflush(stdout);

  window.close();
  const auto [fill_ms, capped] = deep_jump_fill(app, scratch.path());
  if (capped) {
    std::fprintf(stderr, "bench_views: the tiles on screen still waited after %.0f ms\n",
                 kDeepCapMs);
  }
  std::printf("views.deep_jump_fill_ms: %.1f\n", fill_ms);
  std::fflush(stdout);
  return 0;
}
