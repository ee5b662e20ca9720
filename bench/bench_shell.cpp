// The library window on a library of 100,000 items (the store benchmark's library), 1440 × 900
// with the sidebar and the info panel shown, today's list as the workspace body:
//   shell.frame_ms: the median time of a frame drawn while the sidebar slides;
//   shell.idle_fps: frames drawn a second while nothing moves (0: no frame is asked for);
//   shell.sidebar_counts_ms: the sidebar's counts of a snapshot one change away from the last
//     one counted (what every change pays; a frame over the same snapshot pays nothing);
//   shell.sidebar_first_counts_ms: the first count, over every item (paid once, at start-up).
// Background jobs of the model are held back, so that only the window draws.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"
#include "ui/views/sidebar_tally.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSlides = 8;
// The changes the sidebar's counts are timed after (an even number), and the item they change.
constexpr int kCountedChanges = 8;
constexpr size_t kChangedItem = 50'000;
constexpr int kIdleMs = 1000;
constexpr int kSettleMs = 300;
const kit::Size kWindowSize{1440, 900};

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_shell", what); }

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_shell");

  // The sidebar's counts, made once per snapshot: the first frame pays for a count over every
  // item, each change after it for what the change touched.
  {
    views::SidebarTally tally;
    const auto t0 = bench::Clock::now();
    if (tally.count(*store.library()).all == 0) fail("no items counted");
    const double first = bench::ms_since(t0);
    const records::ItemPtr item = store.library()->items()[kChangedItem];
    std::vector<double> runs;
    for (int i = 0; i < kCountedChanges; ++i) {
      // Favourite and back: the library ends as it began.
      const bool favourite = i % 2 == 0 ? !item->favourite : item->favourite;
      if (!store.set_favourite({item->id}, favourite).ok()) fail("favourite");
      const auto t1 = bench::Clock::now();
      tally.count(*store.library());
      runs.push_back(bench::ms_since(t1));
      if (tally.items_walked() >= store.library()->size()) fail("a change counted every item");
    }
    std::printf("shell.sidebar_counts_ms: %.3f\n", bench::median(runs));
    std::printf("shell.sidebar_first_counts_ms: %.3f\n", first);
  }

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  auto model = bench::offline_model(app, std::move(store), scratch.path());

  kit::Entity<shell::Shell> shell_entity;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell_entity);
  shell_entity.update(app, [](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.info.info_visible = true;
    cx.notify();
  });
  window.draw_frame();
  bench::run_loop_for(kSettleMs);

  // Frames while the sidebar slides out and back in, drawn one after another.
  std::vector<double> frames;
  for (int slide = 0; slide < kSlides; ++slide) {
    shell_entity.update(app, [](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.set_sidebar_visible(!s.sidebar.sidebar_visible, cx);
    });
    const auto start = bench::Clock::now();
    while (bench::ms_since(start) < shell::kSidebarSlideMs + 20) {
      const auto t0 = bench::Clock::now();
      window.draw_frame();
      frames.push_back(bench::ms_since(t0));
    }
  }
  std::printf("shell.frame_ms: %.3f\n", bench::median(frames));

  // Nothing moves: no frame should be drawn.
  bench::run_loop_for(kSettleMs);
  const uint64_t before = window.frames_drawn();
  const auto idle_start = bench::Clock::now();
  bench::run_loop_for(kIdleMs);
  const double seconds = bench::ms_since(idle_start) / 1000.0;
  std::printf("shell.idle_fps: %.1f\n", static_cast<double>(window.frames_drawn() - before) / seconds);
  std::fflush(stdout);
  return 0;
}
