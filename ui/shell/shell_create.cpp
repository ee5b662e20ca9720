// The library window's construction and the operations on its state as a whole: Escape, the
// appearance switch, the preview's retarget and revealing things from outside the window.
#include <algorithm>
#include <utility>

#include "kit/window.h"
#include "ui/core/demo_value.h"
#include "ui/intel/intel.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

// The masked API key field shows the key's prefix as its placeholder.
constexpr const char* kApiKeyPlaceholder = "sk-ant-\u2026";

// The smoothstep of the appearance switch.
float smoothstep(float p) {
  return p * p * (3 - 2 * p);
}

}  // namespace

void Shell::follow_intel(Cx& cx) {
  const auto* handle = cx.app().template try_global<intel::IntelHandle>();
  if (!handle || !handle->intel) {
    intel_subscription = {};
    return;
  }
  intel_subscription = cx.observe(
      handle->intel, [](Shell&, const kit::Entity<intel::Intel>&, Cx& cx) { cx.notify(); });
}

Shell Shell::create(const kit::Entity<model::LibraryModel>& entity, kit::Window& window, Cx& cx) {
  Shell shell;
  shell.library_model = entity;
  shell.subscriptions.push_back(
      cx.observe(entity, [](Shell& self, const kit::Entity<model::LibraryModel>&, Cx& cx) {
        self.leave_gone_route(cx);
        cx.notify();
      }));
  shell.subscriptions.push_back(cx.template subscribe<model::ModelEvent>(
      entity, [](Shell& self, const kit::Entity<model::LibraryModel>&,
                 const model::ModelEvent& event, Cx& cx) { self.on_model_event(event, cx); }));
  // The intelligence entity's state shows in the window (the info panel's AI section); a window
  // made before the entity, or one that outlives it, follows whichever the handle holds.
  shell.follow_intel(cx);
  shell.subscriptions.push_back(
      cx.template observe_global<intel::IntelHandle>([](Shell& self, Cx& cx) {
        self.follow_intel(cx);
        cx.notify();
      }));
  // A theme set from elsewhere (the settings sheet) redraws the window too.
  shell.subscriptions.push_back(
      cx.template observe_global<theme::Theme>([](Shell&, Cx& cx) { cx.notify(); }));
  // Text being typed is kept when the window closes, however it is closed.
  shell.subscriptions.push_back(
      window.observe_close([weak = cx.weak_entity()](kit::Window& w, kit::App& app) {
        weak.update(app, [&](Shell& self, Cx& cx) { self.commit_editors(w, cx); });
      }));
  // The window's drag destination: drops from other applications and the file manager.
  if (auto drops = desktop::drop::install_with(window, false)) {
    cx.spawn([drops = std::move(*drops)](kit::WeakEntity<Shell> weak,
                                         kit::App& app) mutable -> kit::Task {
        while (auto message = co_await drops.recv()) {
          const bool alive = weak.update(
              app, [&](Shell& self, Cx& cx) { self.native_drop(std::move(*message), cx); });
          if (!alive) co_return;
        }
      }).detach();
  }

  shell.overlays.api_key_input = widgets::text_input(cx.app(), "", kApiKeyPlaceholder);
  shell.overlays.api_key_input.update(cx.app(),
                                      [](kit::TextInput& input, kit::Context<kit::TextInput>& icx) {
                                        input.set_masked(true, icx);
                                        // Settings ▸ Intelligence reaches it with Tab.
                                        input.tab_stop();
                                      });
  shell.appearance_target = widgets::current_theme(cx.app());

  if (const std::optional<std::string> demo = core::demo_value()) {
    shell.apply_demo(*demo, window, cx);
  }
  return shell;
}

const records::LibraryPtr& Shell::library(const kit::App& app) const {
  return library_model.read(app).library();
}

bool Shell::editing(const kit::Window& window) const {
  const kit::App& app = window.app();
  auto focused = [&](const kit::Entity<kit::TextInput>& input) {
    return input && input.read(app).focus_handle().is_focused(window);
  };
  if (overlays.rename && focused(overlays.rename->input)) return true;
  if (info.note_editor && focused(info.note_editor->input)) return true;
  if (info.tag_editor && focused(info.tag_editor->input)) return true;
  if (overlays.launcher && focused(overlays.launcher->read(app).input())) return true;
  return overlays.picker && focused(overlays.picker->input);
}

void Shell::cancel(kit::Window& window, Cx& cx) {
  // What is in front first: an overlay covers the editors of the window's content, which stay
  // as they are behind it.
  if (!overlays.overlay.is_none()) {
    close_overlay(window, cx);
  } else if (overlays.rename) {
    overlays.rename.reset();
    focus.focus(window);
  } else if (info.note_editor) {
    commit_note(window, cx);
  } else if (info.tag_editor) {
    info.tag_editor.reset();
    focus.focus(window);
  } else if (media.preview) {
    close_preview(true, cx);
  } else if (info.info_visible) {
    info.info_visible = false;
  } else {
    selection.clear();
  }
  cx.notify();
}

void Shell::toggle_appearance(Cx& cx) {
  kit::App& app = cx.app();
  const theme::Theme from = widgets::current_theme(app);
  const theme::Theme target = from.is_light ? theme::Theme::dark() : theme::Theme::light();
  const uint64_t gen = ++appearance_gen;
  if (!animations_on()) {
    app.set_global(target);
    app.refresh_windows();
    return;
  }
  appearance_target = target;
  const kit::Instant began = app.now();
  cx.spawn([from, target, gen, began](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
      for (bool going = true; going;) {
        co_await app.timer(kit::milliseconds(kAppearanceStepMs));
        going = false;
        weak.update(app, [&](Shell& self, Cx&) {
          if (self.appearance_gen != gen) return;
          const double elapsed = kit::to_milliseconds(app.now() - began);
          const auto p = static_cast<float>(std::clamp(elapsed / kAppearanceMs, 0.0, 1.0));
          app.set_global(p < 1 ? theme::Theme::mix(from, target, smoothstep(p)) : target);
          app.refresh_windows();
          going = p < 1;
        });
      }
    }).detach();
}

void Shell::retarget_preview(const std::string& id, Cx& cx) {
  if (media.preview) media.preview = id;
  selection = {id};
  cx.notify();
}

kit::Entity<Shell> new_shell(kit::App& app, kit::Window& window,
                             const kit::Entity<model::LibraryModel>& model) {
  return app.new_entity<Shell>([&](Shell::Cx& cx) { return Shell::create(model, window, cx); });
}

void reveal_in_library_window(kit::Window& window, const core::RevealTarget& target,
                              kit::App& app) {
  const auto root = window.root<Shell>();
  if (!root) return;
  root->update(app, [&](Shell& shell, Shell::Cx& cx) {
    shell.reveal(target, cx);
    shell.focus.focus(window);
  });
}

}  // namespace shell
