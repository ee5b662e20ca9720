// The settings sheet over the library window on a library of 100,000 items (the store
// benchmark's library, every item's file in place and every item with a thumbnail), window
// 1440 × 900, the reading pump at work on one picture (its reading never ends), as while the
// pictures are being read:
//   shell.settings_intelligence_frame_ms: the median frame of the sheet open on Intelligence,
//     whose progress texts count the pictures read and still to read;
//   shell.settings_intelligence_vs_frame: that over the median frame of the sheet open on
//     General, drawn in turn with it;
//   shell.settings_intelligence_read_vs_frame: the median frame of the sheet open on
//     Intelligence right after a picture read (its reading stored, a new snapshot), over that
//     same frame of General.
// Each frame but those after a reading follows a thumbnail coming in, as while the pictures are
// worked through. Background jobs of the model are held back, so that only the window draws.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "library/util/file_offsets.h"
#include "ui/core/theme.h"
#include "ui/intel/intel.h"
#include "ui/model/library_model.h"
#include "ui/overlays/settings/settings_page.h"
#include "ui/shell/shell.h"

namespace fs = std::filesystem;

namespace {

// Rounds of frames, each page drawn `kFramesPerRound` times a round, in turn.
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 20;
constexpr int kSettleMs = 300;
const kit::Size kWindowSize{1440, 900};

[[noreturn]] void fail(const std::string& what) {
  bench::fail("bench_shell_settings", what);
}

// Puts an empty file where each item's file belongs: the pages look at items, not at bytes.
void place_files(const records::Library& library) {
  for (const records::ItemPtr& item : library.items()) {
    if (!item->path) continue;
    const fs::path path = *item->path;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("write " + path.string());
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_shell_settings");
  place_files(*store.library());

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  const std::vector<thumbs::Thumb> shapes = bench::make_thumbs(scratch.path() / "shapes");
  if (shapes.empty()) fail("save a thumbnail");
  bench::give_thumbs(app, model, shapes);

  // The reading pump takes the newest picture and never hears back; nothing else runs.
  auto held = std::make_shared<std::vector<std::function<void()>>>();
  intel::ProviderServices services;
  services.status = [](ai::Provider) { return ai::Status{}; };
  services.start_thread = [](std::function<void()> job) { job(); };
  services.pumps.run_reading = [held](std::function<void()> job) -> util::Status {
    held->push_back(std::move(job));
    return {};
  };
  auto intel_entity = intel::new_intel(app, model, services);
  app.set_global(intel::IntelHandle{intel_entity});
  if (!intel_entity.read(app).pumps().reading) fail("no reading under way");

  kit::Entity<shell::Shell> shell_entity;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell_entity);
  window.draw_frame();
  bench::run_loop_for(kSettleMs);

  // A thumbnail comes in before each frame: an item's thumbnail made again.
  const records::LibraryPtr library = model.read(app).library();
  size_t next_item = 0;
  const auto thumbnail_comes_in = [&] {
    const std::string id = library->items()[next_item++ % library->size()]->id;
    model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
      m.thumb_ready(id, shapes[next_item % shapes.size()], cx);
    });
  };
  // A picture read before each frame: the pictures still to read, newest first, past the one
  // the pump holds.
  std::vector<std::string> to_read;
  for (const records::ItemPtr& item : library->items()) {
    if (item->kind == records::ItemKind::Image && item->path && !item->ocrText &&
        item->id != intel_entity.read(app).pumps().reading) {
      to_read.push_back(item->id);
    }
  }
  if (to_read.size() < static_cast<size_t>(kRounds * kFramesPerRound)) fail("too few pictures");
  size_t next_read = 0;
  const auto picture_is_read = [&] {
    model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
      m.store_reading(to_read[next_read++], "words", {}, cx);
    });
  };
  const auto frames_of = [&](overlays::SettingsPage page, const std::function<void()>& change,
                             std::vector<double>& frames) {
    shell_entity.update(app, [page](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      s.open_settings(page, cx);
    });
    window.draw_frame();
    for (int i = 0; i < kFramesPerRound; ++i) {
      change();
      const auto t0 = bench::Clock::now();
      window.draw_frame();
      frames.push_back(bench::ms_since(t0));
    }
  };
  std::vector<double> general;
  std::vector<double> intelligence;
  std::vector<double> after_reading;
  for (int round = 0; round < kRounds; ++round) {
    frames_of(overlays::SettingsPage::General, thumbnail_comes_in, general);
    frames_of(overlays::SettingsPage::Intelligence, thumbnail_comes_in, intelligence);
    frames_of(overlays::SettingsPage::Intelligence, picture_is_read, after_reading);
  }
  if (!window.element_bounds("pref-ai")) fail("the Intelligence page is not shown");

  const double intelligence_ms = bench::median(intelligence);
  const double general_ms = bench::median(general);
  std::printf("shell.settings_intelligence_frame_ms: %.3f\n", intelligence_ms);
  std::printf("shell.settings_intelligence_vs_frame: %.3f\n", intelligence_ms / general_ms);
  std::printf("shell.settings_intelligence_read_vs_frame: %.3f\n",
              bench::median(after_reading) / general_ms);
  std::fflush(stdout);
  return 0;
}
