// The preview on the library of 100,000 items (the store benchmark's library), every item with a
// thumbnail of one of a dozen shapes, window 1440 × 900, All Items:
//   preview.step_ms: the median frame (the arrow key and drawing) while the preview steps
//     through the items;
//   preview.morph_fps: frames a second the window draws on its own during the open morph, driven
//     by its animation-frame requests on the real clock (best of a few openings);
//   preview.morph_frame_ms: the median time to draw one frame of the morph.
// Background jobs of the model are held back, so that only the window draws.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "ui/core/keymap.h"
#include "ui/core/theme.h"
#include "ui/media/preview_fx.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"
#include "ui/views/route_items.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 150;
constexpr int kMorphRuns = 5;
constexpr int kSettleMs = 300;
constexpr int kMorphWaitMs = 400;
const kit::Size kWindowSize{1440, 900};

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_preview", what); }

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_preview");

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  app.bind_keys(core::bind_keys());
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  if (!bench::give_made_thumbs(app, model, scratch.path())) fail("save a thumbnail");

  kit::Entity<shell::Shell> shell;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell);
  window.draw_frame();
  bench::run_loop_for(kSettleMs);
  const std::vector<records::ItemPtr> items =
      views::items_for(views::Route{}, *model.read(app).library());
  if (items.size() < static_cast<size_t>(kSteps) + 2) fail("too few items");

  // Stepping with the arrow key.
  shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.selection = {items[0]->id};
    s.open_preview(items[0]->id, false, cx);
  });
  window.draw_frame();
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = bench::Clock::now();
    window.simulate_keystroke("right");
    window.draw_frame();
    steps.push_back(bench::ms_since(t0));
  }
  if (shell.read(app).media.preview != items[kSteps]->id) fail("the preview did not step");
  std::printf("preview.step_ms: %.3f\n", bench::median(steps));
  std::fflush(stdout);

  // The open morph from a visible tile, drawn by the window's own frame requests.
  double best_fps = 0;
  std::vector<double> frame_ms;
  for (int run = 0; run < kMorphRuns; ++run) {
    shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.close_preview(false, cx);
      s.scroll_handles.workspace.set_offset({0, 0});
    });
    window.draw_frame();
    window.draw_frame();
    bench::run_loop_for(kSettleMs / 3);
    const std::string& id = items[static_cast<size_t>(run)]->id;
    shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.open_preview(id, true, cx);
    });
    if (!shell.read(app).media.preview_fx) fail("no morph started");
    const uint64_t before = window.frames_drawn();
    const auto t0 = bench::Clock::now();
    while (shell.read(app).media.preview_fx && bench::ms_since(t0) < kMorphWaitMs) {
      bench::run_loop_for(1);
    }
    const double elapsed = bench::ms_since(t0);
    const double frames = static_cast<double>(window.frames_drawn() - before);
    best_fps = std::max(best_fps, frames * 1000 / std::min(elapsed, preview_fx::kOpenMs));
    // The cost of one morph frame, drawn back to back.
    shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.close_preview(false, cx);
    });
    window.draw_frame();
    shell.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.open_preview(id, true, cx);
    });
    for (int f = 0; f < 10; ++f) {
      const auto f0 = bench::Clock::now();
      window.draw_frame();
      frame_ms.push_back(bench::ms_since(f0));
    }
  }
  std::printf("preview.morph_fps: %.1f\n", best_fps);
  std::printf("preview.morph_frame_ms: %.3f\n", bench::median(frame_ms));
  std::fflush(stdout);
  return 0;
}
