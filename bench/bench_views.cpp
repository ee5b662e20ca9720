// The workspace views on the library of 100,000 items (the store benchmark's library), every
// item with a thumbnail of one of a dozen shapes, window 1440 × 900, All Items:
//   views.cards_scroll_ms: the median frame (wheel event and drawing) while the cards scroll;
//   views.list_scroll_ms: the same for the list;
//   views.timeline_scroll_ms: the same for the timeline;
//   views.select_all_ms: Select All and the frame that shows it, median of a few runs.
// Background jobs of the model are held back, so that only the window draws.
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
#include "ui/core/actions.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScrollFrames = 150;
constexpr int kSelectRuns = 7;
constexpr int kSettleMs = 300;
constexpr float kWheelLines = 3;
const kit::Size kWindowSize{1440, 900};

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  const fs::path root = scratch.path() / "lib";
  store::Store store = bench::open_generated(root, "bench_views");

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
  return 0;
}
