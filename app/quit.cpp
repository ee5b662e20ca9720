#include "app/quit.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/core/app_name.h"
#include "ui/core/count_text.h"
#include "ui/core/log_target.h"
#include "ui/model/library_model.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

namespace app {

namespace {

constexpr const char* kAddingDetail = "What has been added so far stays in your library.";

auto quit_log() {
  return core::log_target("velloran::lib");
}

// Set while the question is open.
struct QuitQuestion {
  bool open = false;
};

// After "Keep Adding" to a closed last window: the watch that quits once the adds are done.
struct QuitWhenAdded {
  kit::Subscription watch;
};

bool is_library_window(const kit::Window& window) {
  return window.is_visible() && window.root<shell::Shell>().has_value();
}

// The library window the question belongs to: the active one, else the first one shown;
// none when no library window is shown.
kit::Window* question_parent(kit::App& app) {
  kit::Window* active = app.active_window();
  if (active && active->is_active() && is_library_window(*active)) return active;
  for (kit::Window* window : app.windows())
    if (is_library_window(*window)) return window;
  return nullptr;
}

size_t adds_left(kit::App& app) {
  const auto* handle = app.try_global<model::LibraryHandle>();
  return handle ? handle->model.read(app).adds_left() : 0;
}

// Asks whether to leave the adds out; `kept` runs on "Keep Adding" (and on Escape).
void ask_about_adds(kit::App& app, size_t left, std::function<void(kit::App&)> kept) {
  if (const auto* asking = app.try_global<QuitQuestion>(); asking && asking->open) return;
  app.set_global(QuitQuestion{true});
  const std::string question = adding_question(left);
  quit_log()->info("asking: {}", question);
  app.platform()
      .prompt(question_parent(app), kit::PromptLevel::Warning, question, kAddingDetail,
              {kKeepAdding, kQuitNow}, 0)
      .then([&app, kept = std::move(kept)](const std::optional<int>& chosen) {
        app.set_global(QuitQuestion{false});
        const bool quit = chosen == 1;
        quit_log()->info("answered: {}", quit ? kQuitNow : kKeepAdding);
        if (quit) {
          quit_without_asking(app);
        } else if (kept) {
          kept(app);
        }
      });
}

// Quits once nothing is left to add, unless a library window has opened meanwhile.
void quit_when_added(kit::App& app) {
  const auto* handle = app.try_global<model::LibraryHandle>();
  if (!handle) return;
  auto done = [](kit::App& app) {
    if (adds_left(app) > 0) return;
    for (kit::Window* window : app.windows())
      if (is_library_window(*window)) return;
    app.quit();
  };
  app.set_global(QuitWhenAdded{app.observe<model::LibraryModel>(
      handle->model,
      [done](const kit::Entity<model::LibraryModel>&, kit::App& app) { done(app); })});
  done(app);
}

}  // namespace

std::string adding_question(size_t left) {
  return std::string(core::kDisplayName) + " is still adding " + core::count_items(left) +
         ". Quit now and leave them out?";
}

void handle_quit(kit::App& app) {
  const size_t left = adds_left(app);
  if (left == 0) {
    quit_without_asking(app);
    return;
  }
  ask_about_adds(app, left, {});
}

void quit_after_last_window(kit::App& app) {
  const size_t left = adds_left(app);
  if (left == 0) {
    quit_without_asking(app);
    return;
  }
  ask_about_adds(app, left, quit_when_added);
}

void quit_without_asking(kit::App& app) {
  // What the open editors hold is kept, as a click elsewhere keeps it.
  shell::commit_all_editors(app);
  const auto* handle = app.try_global<model::LibraryHandle>();
  if (!handle) {
    app.quit();
    return;
  }
  kit::Future<kit::Unit> ended =
      handle->model.update(app, [](model::LibraryModel& m, model::ModelContext& cx) {
        m.stop_adds(cx);
        return m.adds_ended();
      });
  if (ended.ready()) {
    app.quit();
    return;
  }
  // Whichever comes first.
  auto quitting = std::make_shared<bool>(false);
  ended.then([&app, quitting](const kit::Unit&) {
    if (!std::exchange(*quitting, true)) app.quit();
  });
  app.timer(kQuitWait).then([&app, quitting](const kit::Unit&) {
    if (std::exchange(*quitting, true)) return;
    quit_log()->warn("quitting with adds still ending after {} ms",
                     kit::to_milliseconds(kQuitWait));
    app.quit();
  });
}

}  // namespace app
