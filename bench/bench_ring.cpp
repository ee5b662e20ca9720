// The drop rail's panel with eight slots (the Inbox, Downloads and six collections), radial:
//   ring.frame_ms: the median paint while the indicator glides between slots (the track is
//     drawn once per layout into a kept picture and blitted; only the indicator is rebuilt at
//     each paint);
//   ring.idle_fps: frames drawn a second once nothing moves (0: none is asked for).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "ui/capture/rail_view.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/widgets/icons.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 240;
// The indicator is sent to the next slot every this many frames, so it always moves.
constexpr int kFramesPerSlot = 12;
constexpr int kSettleMs = 1000;
constexpr int kCollections = 6;
const rail::RailLayout kEight{true, false, 112, 8, 1};

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_ring", what); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  auto created = store::Store::create(scratch.path() / "lib");
  if (!created.ok()) fail("create: " + created.error().full());
  store::Store store = std::move(created).value();
  for (int i = 0; i < kCollections; ++i) {
    if (!store.create_collection("Collection " + std::to_string(i), std::nullopt).ok()) {
      fail("create a collection");
    }
  }

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  app.set_assets(std::make_shared<icons::Assets>());
  auto model = bench::offline_model(app, std::move(store), scratch.path());

  kit::Entity<rail::RailView> view;
  kit::WindowOptions options;
  options.size = rail::panel_size(kEight);
  options.transparent = true;
  kit::Window& window = app.open_window(options, [&](kit::Window&, kit::App& app) {
    view = app.new_entity<rail::RailView>(
        [&](kit::Context<rail::RailView>&) { return rail::RailView::create(model); });
    return view;
  });
  view.update(app, [](rail::RailView& v, kit::Context<rail::RailView>& cx) {
    v.open(cx);
    v.layout = kEight;
  });
  if (view.read(app).slot_count() != 8) fail("expected 8 slots");
  const auto aim = [&](size_t slot) {
    view.update(app, [&](rail::RailView& v, kit::Context<rail::RailView>& cx) {
      const kit::Point at = rail::slot_center(v.layout, slot);
      v.aim(at.x, at.y, cx);
    });
  };
  aim(0);
  window.draw_frame();
  bench::run_loop_for(kSettleMs / 4);  // past the opening fade

  std::vector<double> frames;
  bool moved = false;
  for (int i = 0; i < kFrames; ++i) {
    if (i % kFramesPerSlot == 0) aim(static_cast<size_t>(i / kFramesPerSlot) % 8);
    const auto t0 = bench::Clock::now();
    window.draw_frame();
    frames.push_back(bench::ms_since(t0));
    moved = moved || std::abs(view.read(app).indicator.velocity) > 0.5f;
  }
  if (!moved) fail("the indicator did not move");
  if (view.read(app).track->pictures_made != 1) fail("the track picture was not kept");
  std::printf("ring.frame_ms: %.3f\n", bench::median(frames));
  std::fflush(stdout);

  // Let the indicator come to rest, then count the frames of one quiet second.
  bench::run_loop_for(kSettleMs);
  app.run_until_idle();
  const uint64_t before = window.frames_drawn();
  const auto t0 = std::chrono::steady_clock::now();
  bench::run_loop_for(kSettleMs);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("ring.idle_fps: %.1f\n",
              static_cast<double>(window.frames_drawn() - before) / seconds);
  std::fflush(stdout);
  return 0;
}
