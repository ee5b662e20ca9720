// The window's notices: showing a toast, its timed leaving guarded by the generation counter,
// the Undo button, and the model's events (notices and selections) as every window takes them.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ui/model/model_notices.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

namespace shell {

// Runs the life of a toast and decides which notice the window shows. toast stores the text,
// raises the generation counter and starts a timed task that moves the phase from Shown through
// Leaving to Hidden. Model events end up in the same toast call, after joined_with_gone has added
// any text that is still due. shown_notice then picks what the pill draws.
void notice_in_library_window(kit::Window& window, std::string text, kit::App& app) {
  if (const auto root = window.root<Shell>()) {
    root->update(app,
                 [&](Shell& shell, Shell::Cx& cx) { shell.toast(std::move(text), false, cx); });
  }
}

void Shell::toast(std::string text, bool undo, Cx& cx) {
  // The task below keeps this number and gives up once the counter has moved on, so an old timer
  // cannot hide a newer toast.
  const uint64_t gen = ++notices.toast_gen;
  notices.toast_text = std::move(text);
  notices.toast_undo = undo;
  notices.toast_phase = ToastPhase::Shown;
  cx.notify();
  const double hold = undo ? kUndoToastMs : kToastMs;
  cx.spawn([gen, hold](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(hold));
      bool leaving = false;
      weak.update(app, [&](Shell& self, Cx& cx) {
        if (self.notices.toast_gen != gen) return;  // a newer toast took over
        // The leaving phase is skipped when Undo has already hidden the toast or when animations
        // are off.
        if (self.notices.toast_phase != ToastPhase::Hidden && self.animations_on()) {
          self.notices.toast_phase = ToastPhase::Leaving;
          leaving = true;
        } else {
          self.notices.toast_phase = ToastPhase::Hidden;
          self.notices.toast_text.clear();
        }
        cx.notify();
      });
      // Still false if the window is gone or a newer toast took over, so the task ends here in
      // those cases too.
      if (!leaving) co_return;
      co_await app.timer(kit::milliseconds(kToastLeaveMs));
      weak.update(app, [&](Shell& self, Cx& cx) {
        if (self.notices.toast_gen != gen) return;
        self.notices.toast_phase = ToastPhase::Hidden;
        self.notices.toast_text.clear();
        cx.notify();
      });
    }).detach();
}

void Shell::undo_from_toast(Cx& cx) {
  // Hidden before the model undoes, so that a toast raised by the undo is not wiped.
  notices.toast_phase = ToastPhase::Hidden;
  notices.toast_text.clear();
  cx.notify();
  library_model.update(cx.app(),
                       [](model::LibraryModel& m, model::ModelContext& mcx) { m.undo(mcx); });
}

std::optional<ShownNotice> Shell::shown_notice(const kit::App& app) const {
  // A busy status takes precedence; the toast's state is left alone, and it shows again if the
  // status ends before its timers do.
  if (const std::optional<std::string>& busy = library_model.read(app).status()) {
    return ShownNotice{*busy, false, true};
  }
  if (notices.toast_phase == ToastPhase::Hidden) return std::nullopt;
  return ShownNotice{notices.toast_text, notices.toast_undo, false};
}

std::string Shell::joined_with_gone(const std::string& text) {
  // Taken out whatever happens next, so it can be joined to one notice at most.
  const std::optional<GoneNotice> gone = std::exchange(notices.gone, std::nullopt);
  // Joined only while the toast it belongs to is still the latest one and fully shown.
  if (!gone || gone->gen != notices.toast_gen || notices.toast_phase != ToastPhase::Shown) {
    return text;
  }
  if (std::find(gone->said.begin(), gone->said.end(), text) != gone->said.end()) return text;
  return text + std::string(model::kNoticeJoint) + gone->text;
}

void Shell::on_model_event(const model::ModelEvent& event, Cx& cx) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, model::ModelEvent::Toast>) {
          // The text is joined before toast runs, because toast raises the counter that the gone
          // notice is compared with.
          toast(joined_with_gone(e.text), false, cx);
        } else if constexpr (std::is_same_v<E, model::ModelEvent::UndoToast>) {
          toast(joined_with_gone(e.text), true, cx);
        } else {
          selection = e.ids;
          close_preview(false, cx);
          cx.notify();
        }
      },
      event.value);
}

}  // namespace shell
