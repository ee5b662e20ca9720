// Search by meaning and the embedding pump:
//   intel.meaning_ms: one query vector ranked against every embedding of the 100,000-item
//     library (an embedding for every item), as a view does on the main thread;
//   intel.similar_ms: the Similar route's list for one item of that library;
//   intel.embed_per_s: pictures embedded a second by the pump, from cached thumbnails, with a
//     full-size model of random weights;
//   intel.frame_ms_while_pumping: the 95th percentile of the library window's frame times
//     (the frame and the main-thread work between frames) while the pump runs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <vips/vips8>

#include "bench/library_gen.h"
#include "bench/photo_set.h"
#include "bench/random_clip.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/ingest.h"
#include "library/store.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/intel/intel.h"
#include "ui/intel/meaning_hits.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 9;
// The waits and the rate in pumping() both count up to this number, so it has to match the photos
// made there.
constexpr int kPictures = 24;
constexpr int kPictureWidth = 1200;
constexpr int kPictureHeight = 900;
const kit::Size kWindowSize{1440, 900};
// Limits one wait, not the whole run: wait_until and the frame loop each measure it from their own
// start.
constexpr auto kPumpTimeout = std::chrono::minutes(10);

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_intel: %s\n", what.c_str());
  std::exit(1);
}

// Sorts its own copy, so the caller's order is kept. The index is rounded down with no
// interpolation: 200 values at 0.95 give 0.95 × 199 = 189.05, so values[189], the 190th smallest.
// The list must not be empty, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Times the two rankings directly on the store's library, before an app or window exists. The
// store is local, so it is gone by the time pumping() starts.
void ranking(const fs::path& scratch) {
  const fs::path root = scratch / "lib";
  const store::Store store = bench::open_generated(root, "bench_intel", /*embedding_every=*/1);
  const records::Library& library = *store.library();
  // A library with fewer embeddings would rank faster and make the figures incomparable between
  // runs.
  if (library.embeddings().size() != static_cast<size_t>(bench::kItems))
    fail("expected an embedding for every item");

  // The fixed seed gives the same query in every run of one build. Normally distributed components
  // point it in no preferred direction.
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  std::vector<float> query(records::kEmbeddingSize);
  float norm = 0;
  for (float& v : query) {
    v = normal(random);
    norm += v * v;
  }
  // norm holds the sum of squares until here; dividing by its root gives the query length 1.
  for (float& v : query) v /= std::sqrt(norm);

  std::vector<double> runs;
  // Sums the result sizes of both loops, so the results are used and the check at the end can tell
  // that something was ranked.
  size_t kept = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = bench::Clock::now();
    kept += intel::meaning_hits(library, query).size();
    runs.push_back(bench::ms_since(t0));
  }
  std::printf("intel.meaning_ms: %.3f\n", bench::median(runs));

  runs.clear();
  const std::string seed = library.items()[bench::kItems / 2]->id;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = bench::Clock::now();
    kept += intel::similar(library, seed).size();
    runs.push_back(bench::ms_since(t0));
  }
  std::printf("intel.similar_ms: %.3f\n", bench::median(runs));
  std::fflush(stdout);
  if (kept == 0) fail("nothing ranked");
}

// The model's own thumbnails of a few photos, then the pump over them with a window open.
void pumping(const fs::path& scratch, int argc, char** argv) {
  const fs::path model_dir = scratch / "clip-vit-b32";
  if (!bench::write_random_clip(model_dir, VELLORAN_SOURCE_DIR)) fail("could not write the model");

  fs::create_directories(scratch / "photos");
  std::vector<fs::path> photos;
  for (int i = 0; i < kPictures; ++i) {
    photos.push_back(scratch / "photos" / ("photo-" + std::to_string(i) + ".jpg"));
    // The last argument differs for each photo, running from 1 to 24.
    photo_set::make_photo(kPictureWidth, kPictureHeight, i + 1)
        .jpegsave(photos.back().c_str(), vips::VImage::option()->set("Q", 85));
  }
  store::Store store = bench::library_of(scratch / "pictures", photos, "bench_intel");

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  prefs::Prefs prefs;
  prefs.instantAi = false;  // only the embedding pump runs
  // Off until the window is up and the thumbnails are in, so that switching it on later marks the
  // start of the model's work.
  prefs.searchByMeaning = false;
  app.set_global(prefs);
  model::Services services = bench::offline_services();
  fs::create_directories(scratch / "no-data");
  thumbs::ThumbCache cache{scratch / "thumbs", {scratch / "no-data"}};
  auto model = model::new_library_model(app, std::move(store), cache, false, services);

  // The thumbnails first: the pump embeds from them.
  const auto wait_until = [&](auto done) {
    // Runs the event loop in slices of up to 5 ms, since the awaited state changes through work
    // delivered on this thread. The condition is tested before the time limit, so one already met
    // returns at once.
    const auto start = bench::Clock::now();
    while (!done()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (bench::Clock::now() - start > kPumpTimeout) fail("timed out");
    }
  };
  wait_until([&] { return model.read(app).thumb_memo()->size() == kPictures; });

  intel::ProviderServices intel_services;
  intel_services.status = [](ai::Provider) { return ai::Status{}; };
  // Only the pump uses the model: the readings' label vocabulary is not embedded.
  intel_services.pumps = intel::PumpServices{}.with_defaults();
  // The capture copies the default starter before the member is replaced, so the wrapper calls the
  // original and not itself.
  intel_services.pumps.start_thread = [start = intel_services.pumps.start_thread](
                                          const char* name, std::function<void()> job) {
    // Refusing with an error means this job never runs; other names go through to the real
    // starter.
    if (std::string(name) == "clip-labels") return util::Status(util::Error("no labels here"));
    return start(name, std::move(job));
  };
  intel::ModelServices model_services;
  // Captures the path by value, so the callback does not depend on this function's local variable.
  model_services.folder = [model_dir]() -> util::Result<fs::path> { return model_dir; };
  auto intel_entity = intel::new_intel(app, model, intel_services, model_services);
  app.set_global(intel::IntelHandle{intel_entity});

  kit::WindowOptions options;
  options.title = "bench";
  options.size = kWindowSize;
  kit::Window& window = app.open_window(
      options, [&](kit::Window& w, kit::App& app) { return shell::new_shell(app, w, model); });
  window.draw_frame();

  // Setting the global again is what passes the changed preference on; editing the local copy
  // alone would not.
  prefs.searchByMeaning = true;
  app.set_global(prefs);
  const auto embedded = [&] { return intel_entity.read(app).embedding_progress(app).first; };
  // Waiting for either end state keeps the model's loading out of the timed part, and lets a
  // failure be reported at once instead of after the time limit.
  wait_until([&] {
    return intel_entity.read(app).model_state().is<intel::ModelState::Ready>() ||
           intel_entity.read(app).model_state().is<intel::ModelState::Failed>();
  });
  if (const auto* failed = intel_entity.read(app).model_state().get<intel::ModelState::Failed>())
    fail("the model failed: " + failed->message);

  const auto start = bench::Clock::now();
  std::vector<double> frames;
  while (embedded() < static_cast<uint64_t>(kPictures)) {
    const auto t0 = bench::Clock::now();
    window.draw_frame();
    // Without a time argument this handles the pending events and returns, so a frame's time
    // includes the main-thread work the pump causes. It also lets the embedded count advance.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    frames.push_back(bench::ms_since(t0));
    if (bench::Clock::now() - start > kPumpTimeout) fail("the pump timed out");
  }
  // Wall time for the whole set, drawing included: 24 pictures in 3 seconds would print 8.00.
  const double seconds = bench::ms_since(start) / 1000.0;
  std::printf("intel.embed_per_s: %.2f\n", kPictures / seconds);
  std::printf("intel.frame_ms_while_pumping: %.2f\n", percentile(frames, 0.95));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the app is constructed, when Qt picks its platform. A value already given
  // by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (VIPS_INIT(argv[0])) fail("could not start libvips");
  const bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  ranking(scratch.path());
  pumping(scratch.path(), argc, argv);
  return 0;
}
