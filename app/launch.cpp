#include "app/launch.h"

#include <cstdlib>
#include <future>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/quit.h"
#include "app/windows.h"
#include "library/orlith.h"
#include "library/thumbs.h"
#include "library/util/vector_state.h"
#include "ui/core/actions.h"
#include "ui/core/count_text.h"
#include "ui/core/demo_value.h"
#include "ui/core/keymap.h"
#include "ui/core/log_target.h"
#include "ui/core/menus.h"
#include "ui/core/primary_run.h"
#include "ui/desktop/alert.h"
#include "ui/desktop/app_icon.h"
#include "ui/desktop/qt_palette.h"
#include "ui/intel/intel.h"
#include "ui/model/library_model.h"
#include "ui/shell/library_window.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"
#include "ui/views/sidebar_counts.h"

namespace app {

namespace {

// A line wide enough for the sample text of `load_fonts`.
constexpr float kWarmUpWidth = 400;
// The longest the model's start-up work waits for the window's first frame.
constexpr kit::Duration kStartWorkAfter = std::chrono::seconds(2);

auto logger() {
  return core::log_target("velloran::lib");
}

bool exit_after_first_frame() {
  const char* value = std::getenv(kExitAfterFirstFrameEnv);
  return value && *value && std::string(value) != "0";
}

// Logs what the window's first frame showed, then quits. Tied to the frame itself: a function
// merely posted for later may run before the window has painted anything, and would report an
// empty list that no frame showed.
void quit_after_first_frame(kit::Window& window) {
  window.after_next_frame([](kit::Window& w, kit::App& app) {
    if (auto shell = w.root<shell::Shell>()) {
      const shell::Shell& s = shell->read(app);
      logger()->info("first frame: {} rows of {} items", core::count_text(s.rows_drawn()),
                     core::count_text(s.items_listed()));
      if (auto notice = s.shown_notice(app)) logger()->info("first frame notice: {}", notice->text);
    }
    // Once the frame is on screen.
    app.executor().post([&app] { app.quit(); });
  });
}

void start_orlith_import(const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  auto source = orlith::default_root();
  if (!source) return;
  model.update(
      app, [&](model::LibraryModel& m, model::ModelContext& cx) { m.import_orlith(*source, cx); });
}

// Tells, in the log and in the first library window, that the settings file could not be
// read whole. A run that writes the file has by now kept the damaged one aside and replaced
// it, so the next start says nothing.
void tell_damaged_settings(const std::vector<std::string>& faults, kit::Window& window,
                           kit::App& app) {
  logger()->warn("settings file {} could not be read whole, the rest stands: {}",
                 settings::path().string(), fmt::join(faults, "; "));
  const bool replaced = core::primary_run() && settings::read().faults.empty();
  std::string text(replaced ? shell::kSettingsResetFileKept : shell::kSettingsResetThisRun);
  shell::notice_in_library_window(window, std::move(text), app);
}

}  // namespace

void handle_new_window(kit::App& app) {
  shell::open_main_window(app, app.global<model::LibraryHandle>().model);
}

void handle_later_start(kit::App& app) {
  logger()->info("later start: showing the library window");
  shell::show_library(app);
}

namespace {

// Everything the library does not need: icon, theme, key map, Quit, preferences, primary run.
void prepare(const LaunchOptions& options, prefs::Prefs prefs, kit::App& app) {
  app_icon::install();
  app.set_global(startup_theme(core::demo_value()));
  desktop::follow_theme_palette(app).detach();
  app.bind_keys(core::bind_keys());
  app.refresh_windows();
  app.on_action<core::Quit>([](const core::Quit&, kit::App& app) { handle_quit(app); });
  app.set_global(std::move(prefs));
  app.set_global(shell::library_windows());
  core::set_primary_run(options.remember_library);
}

// A start from the desktop's menu has no terminal: the reason goes on screen as well, in a
// box that holds the quit until it is closed.
void tell_open_failure(const fs::path& folder, const store::OpenFailure& failure, kit::App& app) {
  if (!desktop::can_show_alert()) return;
  const std::string text = open_failure_text(folder, failure.problem);
  logger()->info("showing: {}", text);
  desktop::show_alert(app.global<theme::Theme>(), text, open_failure_detail(failure));
}

// The model over the opened library and the entities that follow it.
kit::Entity<model::LibraryModel> start_model(store::Store store, bool created,
                                             const LaunchOptions& options, kit::App& app) {
  auto model = model::new_library_model(app, std::move(store),
                                        thumbs::ThumbCache{options.cache_dir / "thumbs", {}},
                                        options.remember_library, {}, model::StartWork::WhenAsked);
  app.set_global(model::LibraryHandle{model});
  app.set_global(intel::IntelHandle{intel::new_intel(app, model)});
  if (created && options.import_orlith) start_orlith_import(model, app);
  return model;
}

// The library's open and load, most of a start on a large library, on a thread of its own so
// that this one reads the settings and sets the application up meanwhile. Without a thread to
// be had it runs when asked for. The thread begins with this one's registers, which Qt has
// left with their upper vector halves in use: cleared, or the open runs a fifth slower.
std::future<OpenedLibrary> open_library_meanwhile(const fs::path& folder) {
  auto open = [folder] {
    util::clear_upper_vector_halves();
    return open_library(folder);
  };
  try {
    return std::async(std::launch::async, open);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, open);
  }
}

// The sidebar's counts of the first snapshot, counted on a thread of its own while this one
// makes the model and the window; seen through once the first frame is drawn.
std::future<void> count_sidebar_meanwhile(const records::LibraryPtr& library) {
  auto count = [library] {
    util::clear_upper_vector_halves();
    views::sidebar_counts(library);
  };
  try {
    return std::async(std::launch::async, count);
  } catch (const std::system_error&) {
    return {};
  }
}

// The model's start-up work (thumbnails of every item, link details) and the sidebar's first
// count, both on other threads, are seen through once the window has drawn the library: the
// work's threads would take the processor from that first frame, and the frame builds its body
// while the count ends. A window that draws nothing for kStartWorkAfter does not hold the work
// up longer.
void after_first_frame(kit::Window& window, std::future<void> counting, kit::App& app) {
  struct Pending {
    std::future<void> counting;
    bool started = false;
  };
  // Whichever comes first starts the work; the other finds it started and leaves the model be.
  auto start = [pending = std::make_shared<Pending>(Pending{std::move(counting)})](kit::App& app) {
    if (std::exchange(pending->started, true)) return;
    if (pending->counting.valid()) pending->counting.get();
    app.global<model::LibraryHandle>().model.update(
        app, [](model::LibraryModel& m, model::ModelContext& cx) { m.start_work(cx); });
  };
  // Posted: the frame reaches the screen when its paint returns.
  window.after_next_frame(
      [start](kit::Window&, kit::App& app) { app.executor().post([start, &app] { start(app); }); });
  app.executor().timer(kStartWorkAfter).then([start, &app](const kit::Unit&) { start(app); });
}

// Loads the fonts the window's text is set in, with their first glyphs, while the library
// opens: a first frame would otherwise wait for the font files too.
void load_fonts(kit::App& app) {
  for (const kit::FontFamily family : {kit::FontFamily::Ui, kit::FontFamily::Mono}) {
    for (const int weight : {400, 500, 600}) {
      kit::TextStyle style;
      style.font_family = family;
      style.font_weight = weight;
      app.text_system().shape("Velloran 0123456789", style, kWarmUpWidth);
    }
  }
}

}  // namespace

bool launch(const LaunchOptions& options, kit::App& app) {
  std::future<OpenedLibrary> opening = open_library_meanwhile(options.library);
  settings::Reading reading = settings::read();
  prepare(options, std::move(reading.settings.prefs), app);
  load_fonts(app);
  OpenedLibrary opened = opening.get();
  if (const auto* failure = std::get_if<store::OpenFailure>(&opened)) {
    tell_open_failure(options.library, *failure, app);
    app.quit();
    return false;
  }
  auto [store, created] = std::get<std::pair<store::Store, bool>>(std::move(opened));
  if (options.remember_library) settings::remember_library(options.library);
  std::future<void> counting = count_sidebar_meanwhile(store.library());
  auto model = start_model(std::move(store), created, options, app);

  app.on_action<core::NewWindow>(
      [](const core::NewWindow&, kit::App& app) { handle_new_window(app); });
  app.set_menus(core::app_menus());
  kit::Window& window = shell::open_main_window(app, model);
  after_first_frame(window, std::move(counting), app);
  if (!reading.faults.empty()) tell_damaged_settings(reading.faults, window, app);
  if (exit_after_first_frame()) quit_after_first_frame(window);

  if (auto demo = core::demo_value()) {
    start_demo(*demo, app);
  } else {
    window.activate();
    start_system(app, true);
  }
  return true;
}

}  // namespace app
