// The info panel on the library of 100,000 items (the store benchmark's library), every item with
// a thumbnail, window 1440 × 900, All Items, the panel open:
//   info.frame_ms: the median frame (the arrow key and the frame that shows it) while the
//   selection steps through pictures that each carry 30 tags and 2,000 characters of picture
//   text.
// Background jobs of the model are held back, so that only the window draws.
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
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 120;
constexpr size_t kTagsPerItem = 30;
constexpr size_t kTextLength = 2000;
constexpr int kSettleMs = 300;
const kit::Size kWindowSize{1440, 900};

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_info", what); }

// About 2,000 characters of sign-like text in short lines.
std::string picture_text(size_t seed) {
  std::string text;
  size_t line = 0;
  while (text.size() < kTextLength) {
    text += "OPEN DAILY " + std::to_string(seed + line) + " HARBOUR ROAD";
    text += ++line % 3 == 0 ? "\n" : " ";
  }
  text.resize(kTextLength);
  return text;
}

// The first items of the library, stepped through by the arrow keys, get the tags and the text.
void dress_items(store::Store& store, size_t count) {
  std::vector<std::string> ids;
  for (const records::ItemPtr& item : store.library()->items()) {
    if (ids.size() >= count) break;
    ids.push_back(item->id);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t t = 0; t < kTagsPerItem; ++t) {
      if (!store.add_tag(ids[i], "tag " + std::to_string(t)).ok()) fail("add a tag");
    }
    if (!store.set_reading(ids[i], picture_text(i), {}).ok()) fail("store a reading");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_info");
  dress_items(store, kSteps + 1);

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  app.bind_keys(core::bind_keys());
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  if (!bench::give_made_thumbs(app, model, scratch.path())) fail("save a thumbnail");

  kit::Entity<shell::Shell> shell_entity;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell_entity);
  const std::string first = (*model.read(app).library()->items().begin())->id;
  shell_entity.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.body.view_mode = views::ViewMode::List;
    s.selection = {first};
    s.info.info_visible = true;
    cx.notify();
  });
  window.draw_frame();
  bench::run_loop_for(kSettleMs);
  window.draw_frame();
  if (!window.element_bounds("info-ocr")) fail("the panel shows no picture text");

  std::vector<double> frames;
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = bench::Clock::now();
    if (!window.simulate_keystroke("down")) fail("the arrow key did nothing");
    window.draw_frame();
    frames.push_back(bench::ms_since(t0));
  }
  if (shell_entity.read(app).selection.front() == first) fail("the selection did not move");
  std::printf("info.frame_ms: %.3f\n", bench::median(frames));
  std::fflush(stdout);
  return 0;
}
