// The shelf sliding in over a library of 40 items, every one with a thumbnail, on its Inbox page
// (a grid of 40 cells):
//   shelf.frame_ms: the median frame (building, layout and drawing) while the shelf opens.
// Background jobs of the model are held back, so that only the shelf draws.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/ingest.h"
#include "library/store.h"
#include "ui/capture/shelf.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"

namespace fs = std::filesystem;

namespace {

constexpr int kItems = 40;
constexpr int kOpenings = 30;
constexpr int kSettleMs = 200;
// Frames drawn per opening: the slide takes 220 ms, at 120 frames a second some 26.
constexpr int kFramesPerOpening = 26;

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_shelf", what); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  const fs::path root = scratch.path() / "lib";
  auto created = store::Store::create(root);
  if (!created.ok()) fail("create: " + created.error().full());
  store::Store store = std::move(created).value();
  const std::string inbox = store.library()->inbox()->id;
  for (int i = 0; i < kItems; ++i) {
    records::NewItem item = records::NewItem::new_(records::ItemKind::Image);
    item.title = "Picture " + std::to_string(i);
    if (auto st = store.insert_item(item, inbox); !st.ok()) fail("insert: " + st.error().full());
  }

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  app.set_global(prefs::Prefs{});
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  if (!bench::give_made_thumbs(app, model, scratch.path())) fail("save a thumbnail");

  auto controller = shelf::ShelfController::start(model, app);
  if (!controller) fail("no shelf window");
  controller->update(app, [](shelf::ShelfController& c, auto& cx) {
    c.show(false, cx);
    c.open_named("inbox", cx);
  });
  kit::Window& window = controller->read(app).window();
  bench::run_loop_for(kSettleMs);
  window.draw_frame();
  if (!window.element_bounds("shelf-cell-39")) fail("the grid does not show 40 cells");

  std::vector<double> frames;
  for (int run = 0; run < kOpenings; ++run) {
    controller->update(app, [](shelf::ShelfController& c, auto& cx) { c.show(false, cx); });
    for (int f = 0; f < kFramesPerOpening; ++f) {
      const auto t0 = bench::Clock::now();
      window.draw_frame();
      frames.push_back(bench::ms_since(t0));
    }
  }
  std::printf("shelf.frame_ms: %.3f\n", bench::median(frames));
  std::fflush(stdout);
  return 0;
}
