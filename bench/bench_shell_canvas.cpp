// The canvas board on the library of 100,000 items (the store benchmark's library), every item
// with a thumbnail of one of a dozen shapes, window 1440 × 900, a collection of 2,000 items shown
// on the board in its default layout:
//   views.canvas_frame_ms: the median frame (pointer move and drawing) while the hand tool pans.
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
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/shell/shell.h"
#include "ui/views/canvas_board.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBoardTiles = 2000;
constexpr int kPanFrames = 120;
constexpr float kPanStep = 12;
constexpr int kSettleMs = 300;
const kit::Size kWindowSize{1440, 900};

[[noreturn]] void fail(const std::string& what) { bench::fail("bench_shell_canvas", what); }

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDir scratch;
  store::Store store = bench::open_in_scratch(scratch, "bench_shell_canvas");

  // The board: a new collection holding 2,000 shown items.
  auto board = store.create_collection("Board", std::nullopt);
  if (!board.ok()) fail("create the board's collection: " + board.error().full());
  std::vector<std::string> filed;
  for (const records::ItemPtr& item : store.library()->items()) {
    if (filed.size() == kBoardTiles) break;
    if (item->live() && !item->hiddenAt) filed.push_back(item->id);
  }
  if (auto moved = store.move_to_collection(filed, *board); !moved.ok()) {
    fail("file the board's items: " + moved.error().full());
  }

  kit::App app(argc, argv);
  app.set_global(theme::Theme::dark());
  auto model = bench::offline_model(app, std::move(store), scratch.path());
  if (!bench::give_made_thumbs(app, model, scratch.path())) fail("save a thumbnail");

  kit::Entity<shell::Shell> shell_entity;
  kit::Window& window = bench::open_library_window(app, model, kWindowSize, shell_entity);
  shell_entity.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
    s.navigate(views::Route::Collection{*board}, cx);
    s.set_view_mode(views::ViewMode::Canvas, cx);
    views::set_canvas_tool(s.body, canvas::Tool::Hand);
    cx.notify();
  });
  window.draw_frame();
  window.draw_frame();
  bench::run_loop_for(kSettleMs);
  if (shell_entity.read(app).body.spots.size() != kBoardTiles) {
    fail("the board shows " + std::to_string(shell_entity.read(app).body.spots.size()) + " tiles");
  }

  // The hand pans down the board one pointer move per frame.
  const auto area = window.element_bounds("canvas-scroll");
  if (!area) fail("no board");
  const kit::Point start = area->center();
  shell_entity.update(app, [&](shell::Shell& s, kit::Context<shell::Shell>&) {
    s.body.canvas.pan = canvas::Pan{start, s.body.canvas.scroll.offset()};
  });
  std::vector<double> frames;
  for (int i = 1; i <= kPanFrames; ++i) {
    const auto t0 = bench::Clock::now();
    window.simulate_mouse_move({start.x, start.y - kPanStep * static_cast<float>(i)},
                               kit::MouseButton::Left);
    window.draw_frame();
    frames.push_back(bench::ms_since(t0));
  }
  if (shell_entity.read(app).body.canvas.scroll.offset().y >= 0) fail("the board did not pan");
  std::printf("views.canvas_frame_ms: %.3f\n", bench::median(frames));
  std::fflush(stdout);
  return 0;
}
