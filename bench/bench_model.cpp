// Memory of a running application on the library of 100,000 items: the growth of the process's
// resident memory over 50 adds of 10 small pictures each, counted from the end of the first add
// (which pays for what any first add brings in). The application starts as
// `velloran --library <library>` does, with its library window open, so that every holder of
// the library's snapshots (the window, the model, its queues) takes part.
#include <malloc.h>
#include <unistd.h>
#include <vips/vips8>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/start.h"
#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/store.h"
#include "ui/core/log_output.h"
#include "ui/core/settings.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMeasuredAdds = 50;
constexpr int kPicturesPerAdd = 10;
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 64;
// How often the run looks whether the model's work is done, and how many quiet looks end the
// start-up's own background work before the first measure.
constexpr double kPollMs = 20;
constexpr int kQuietPolls = 25;
constexpr double kMiB = 1024.0 * 1024.0;
// Colour steps that keep every picture's content different (the add skips known content).
constexpr int kColourSteps = 250;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_model: %s\n", what.c_str());
  std::exit(1);
}

// The process's resident memory, from /proc/self/statm (its second field, in pages).
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  if (!(statm >> total >> resident)) fail("cannot read /proc/self/statm");
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

// What the heap holds in use (allocated and not freed), apart from what lies free inside it.
double heap_in_use_mb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / kMiB;
}

// Batch `batch` of small pictures, each of one colour no other picture has.
std::vector<std::string> make_pictures(const fs::path& folder, int batch) {
  fs::create_directories(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < kPicturesPerAdd; ++i) {
    const int n = batch * kPicturesPerAdd + i;
    const std::vector<double> colour{static_cast<double>(n % kColourSteps),
                                     static_cast<double>(n / kColourSteps * 10 % 256), 90.0};
    vips::VImage picture = (vips::VImage::black(kPictureWidth, kPictureHeight,
                                                vips::VImage::option()->set("bands", 3)) +
                            colour)
                               .cast(VIPS_FORMAT_UCHAR)
                               .copy(vips::VImage::option()->set("interpretation",
                                                                 VIPS_INTERPRETATION_sRGB));
    const fs::path path = folder / ("picture-" + std::to_string(n) + ".png");
    picture.pngsave(path.c_str());
    paths.push_back(path.string());
  }
  return paths;
}

// Whether an add or its thumbnails are still under way.
bool busy(const model::LibraryModel& m) {
  return m.status().has_value() || m.thumbnails_running() > 0 || m.thumbnails_queued() > 0 ||
         m.enrichments_running() > 0 || m.enrichments_queued() > 0 || m.colour_flush_armed();
}

// What holds memory at one moment, beside the process's totals: the places a growth over the
// adds would show in.
struct Holdings {
  double resident = 0;  // MiB
  double heap = 0;      // MiB in use
  size_t undo_steps = 0;
  size_t thumbnails = 0;        // entries of the model's thumbnail memo
  long snapshot_holders = 0;    // handles on the current library snapshot
  size_t tiles_built = 0;       // tiles or rows the library windows built in their last frame

  static Holdings now(kit::App& app, const model::LibraryModel& m) {
    Holdings h;
    h.resident = resident_mb();
    h.heap = heap_in_use_mb();
    h.undo_steps = m.undo_stack().size();
    h.thumbnails = m.thumb_memo() ? m.thumb_memo()->size() : 0;
    h.snapshot_holders = m.library().use_count();
    for (kit::Window* window : app.windows()) {
      if (auto shell = window->root<shell::Shell>()) h.tiles_built += shell->read(app).rows_drawn();
    }
    return h;
  }
};

struct Run {
  std::vector<std::vector<std::string>> batches;
  Holdings after_first;
  Holdings after_last;
  size_t items = 0;
};

kit::Task add_all(Run* run, kit::App& app) {
  auto model = app.global<model::LibraryHandle>().model;
  for (size_t add = 0; add < run->batches.size(); ++add) {
    model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
      m.add_paths(run->batches[add], std::nullopt, cx);
    });
    do {
      co_await app.timer(kit::milliseconds(kPollMs));
    } while (busy(model.read(app)));
    if (add == 0) {
      for (int quiet = 0; quiet < kQuietPolls;) {
        co_await app.timer(kit::milliseconds(kPollMs));
        quiet = busy(model.read(app)) ? 0 : quiet + 1;
      }
      run->after_first = Holdings::now(app, model.read(app));
    }
  }
  for (int quiet = 0; quiet < kQuietPolls; ++quiet) co_await app.timer(kit::milliseconds(kPollMs));
  run->after_last = Holdings::now(app, model.read(app));
  run->items = model.read(app).library()->size();
  app.quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) fail("libvips did not start");
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  const fs::path root = scratch.path() / "lib";
  const fs::path home = scratch.path() / "home";
  fs::create_directories(home);
  {
    auto created = store::Store::create(root);
    if (!created.ok()) fail("create: " + created.error().full());
  }
  bench::generate(root);

  Run run;
  for (int batch = 0; batch <= kMeasuredAdds; ++batch) {
    run.batches.push_back(make_pictures(scratch.path() / "pictures", batch));
  }

  setenv("HOME", home.c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "VELLORAN_DEMO",
                           "XDG_RUNTIME_DIR"}) {
    unsetenv(name);
  }
  setenv("VELLORAN_LOG", "warn", 1);
  setenv("NO_COLOR", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  core::setup_log_output();

  kit::AppOptions options;
  options.name = "velloran";
  kit::App app(argc, argv, options);
  bool launched = false;
  app.run([&](kit::App& app) {
    launched = app::launch(app::launch_options(root, settings::Settings{}), app);
    if (launched) app.spawn([&run](kit::App& app) { return add_all(&run, app); }).detach();
  });
  if (!launched) fail("the library did not open");
  const size_t expected = bench::kItems + (kMeasuredAdds + 1) * kPicturesPerAdd;
  if (run.items != expected) {
    fail("the library holds " + std::to_string(run.items) + " items, not " +
         std::to_string(expected));
  }
  const Holdings& first = run.after_first;
  const Holdings& last = run.after_last;
  std::printf("model.rss_after_first_add_mb: %.1f\n", first.resident);
  std::printf("model.rss_growth_mb: %.1f\n", last.resident - first.resident);
  // The main heap's part of that growth: what is still allocated, not memory merely kept free.
  std::printf("model.heap_growth_mb: %.1f\n", last.heap - first.heap);
  // What grew with it (each a count after the last add, and its growth since the first).
  const auto grown = [](const char* name, double before, double after) {
    std::printf("model.%s: %.0f\nmodel.%s_growth: %.0f\n", name, after, name, after - before);
  };
  grown("undo_steps", static_cast<double>(first.undo_steps), static_cast<double>(last.undo_steps));
  grown("thumbnails", static_cast<double>(first.thumbnails), static_cast<double>(last.thumbnails));
  grown("snapshot_holders", static_cast<double>(first.snapshot_holders),
        static_cast<double>(last.snapshot_holders));
  grown("tiles_built", static_cast<double>(first.tiles_built),
        static_cast<double>(last.tiles_built));
  return 0;
}
