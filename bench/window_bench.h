// What the benchmarks of the library window share: a job runner that holds the model's
// background work back (thumbnails and link details would otherwise redraw the window while it
// is measured), a wait that runs the Qt event loop, and a dozen thumbnail pictures of different
// shapes to hand to every item. Sizes are pixels, waits milliseconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "kit/app.h"
#include "kit/window.h"
#include "library/ingest.h"
#include "library/store.h"
#include "library/thumbs.h"
#include "ui/shell/shell.h"
#include "ui/model/library_model.h"

namespace bench {

// Prints "<program>: <what>" and ends the benchmark.
[[noreturn]] inline void fail(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

// Makes a new library at `root` holding each of `files`, added as an import adds them; a
// failure ends the benchmark `program`.
inline store::Store library_of(const std::filesystem::path& root,
                               const std::vector<std::filesystem::path>& files,
                               const char* program) {
  auto created = store::Store::create(root);
  if (!created.ok()) fail(program, "create: " + created.error().full());
  store::Store store = std::move(created).value();
  for (const auto& file : files) {
    auto outcome = ingest::ingest_file(root, file, nullptr);
    if (!outcome.ok()) fail(program, "ingest: " + outcome.error().full());
    auto* item = std::get_if<records::NewItem>(&*outcome);
    if (!item) fail(program, "a picture came out as a duplicate");
    if (auto st = store.insert_item(*item, std::nullopt); !st.ok()) fail(program, st.error().full());
  }
  return store;
}

// Makes the store benchmark's library at `root` (an embedding for every `embedding_every`-th
// item) and opens it; a failure ends the benchmark `program`.
inline store::Store open_generated(const std::filesystem::path& root, const char* program,
                                   int embedding_every = kEmbeddingEvery) {
  if (auto created = store::Store::create(root); !created.ok()) {
    fail(program, "create: " + created.error().full());
  }
  generate(root, embedding_every);
  auto store = store::Store::open(root);
  if (!store.ok()) fail(program, "open: " + store.error().full());
  return std::move(store).value();
}

// The start of a window benchmark: its windows draw offscreen unless the environment names a
// platform, and the store benchmark's library is made in `<scratch>/lib` and opened; a failure
// ends the benchmark `program`.
inline store::Store open_in_scratch(const ScratchDir& scratch, const char* program) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (scratch.path().empty()) fail(program, "no scratch folder");
  return open_generated(scratch.path() / "lib", program);
}

class HeldJobs final : public model::JobRunner {
 public:
  void run(kit::App&, model::JobKind, Job job) override { held_.push_back(std::move(job)); }

 private:
  std::vector<Job> held_;
};

// The model's services with the network shut: enriching a link or fetching a page fails at once.
inline model::Services offline_services() {
  model::Services services;
  services.enrich_link = [](const std::filesystem::path&, const std::string& address,
                            const std::string&, bool) -> util::Result<records::LinkUpdate> {
    return util::Error("no network in benchmarks: " + address);
  };
  services.fetch = [](const std::string& address, size_t,
                      const std::atomic<bool>*) -> util::Result<enrich::FetchedBody> {
    return util::Error("no network in benchmarks: " + address);
  };
  return services;
}

inline void run_loop_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Twelve JPEG thumbnails of different shapes written into `dir`; empty when one cannot be saved.
inline std::vector<thumbs::Thumb> make_thumbs(const std::filesystem::path& dir) {
  const int shapes[][2] = {{400, 300}, {300, 400}, {400, 400}, {400, 160}, {200, 400},
                           {400, 250}, {360, 400}, {400, 220}, {280, 400}, {400, 330},
                           {400, 120}, {180, 400}};
  std::vector<thumbs::Thumb> out;
  std::filesystem::create_directories(dir);
  int hue = 0;
  for (const auto& s : shapes) {
    QImage image(s[0], s[1], QImage::Format_RGB32);
    image.fill(QColor::fromHsl(hue, 140, 140));
    hue = (hue + 29) % 360;
    const std::filesystem::path path = dir / ("thumb-" + std::to_string(out.size()) + ".jpg");
    if (!image.save(QString::fromStdString(path.string()), "JPEG")) return {};
    thumbs::Thumb thumb;
    thumb.path = path;
    thumb.width = static_cast<uint32_t>(s[0]);
    thumb.height = static_cast<uint32_t>(s[1]);
    out.push_back(thumb);
  }
  return out;
}

// Hands every item of the model's library one of `shapes` (at least one), in turn.
inline void give_thumbs(kit::App& app, kit::Entity<model::LibraryModel>& model,
                        const std::vector<thumbs::Thumb>& shapes) {
  model.update(app, [&](model::LibraryModel& m, model::ModelContext& cx) {
    size_t i = 0;
    for (const records::ItemPtr& item : m.library()->items()) {
      m.thumb_ready(item->id, shapes[i++ % shapes.size()], cx);
    }
  });
}

// The model the window benches run on: `store` with offline services whose jobs are held (never
// run), thumbnails kept under `scratch`/thumbs and no data folders to look in.
inline kit::Entity<model::LibraryModel> offline_model(kit::App& app, store::Store store,
                                                      const std::filesystem::path& scratch) {
  model::Services services = offline_services();
  services.runner = std::make_shared<HeldJobs>();
  std::filesystem::create_directories(scratch / "no-data");
  thumbs::ThumbCache cache{scratch / "thumbs", {scratch / "no-data"}};
  return model::new_library_model(app, std::move(store), cache, false, services);
}

// Makes the bench's thumbnail shapes under `scratch`/shapes and hands them round the items;
// false when none could be saved.
inline bool give_made_thumbs(kit::App& app, kit::Entity<model::LibraryModel>& model,
                             const std::filesystem::path& scratch) {
  const std::vector<thumbs::Thumb> shapes = make_thumbs(scratch / "shapes");
  if (shapes.empty()) return false;
  give_thumbs(app, model, shapes);
  return true;
}

// Opens a library window of `size` over `model`; `shell` receives its root view.
inline kit::Window& open_library_window(kit::App& app, kit::Entity<model::LibraryModel>& model,
                                        kit::Size size, kit::Entity<shell::Shell>& shell) {
  kit::WindowOptions options;
  options.title = "bench";
  options.size = size;
  return app.open_window(options, [&](kit::Window& w, kit::App& app) {
    shell = shell::new_shell(app, w, model);
    return shell;
  });
}

}  // namespace bench
