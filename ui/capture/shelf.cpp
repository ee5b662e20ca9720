/*
 * Runs the shelf's panel window: makes it hidden, shows it on the screen under the pointer, refits
 * it when its content changes height and takes it down. Drop messages and global mouse events
 * arrive through two tasks, the view's requests and changes through subscriptions. Showing also
 * starts a poll that hides the shelf once nothing holds it open and the pointer has been away long
 * enough. The shown_ flag ties these together: hide and fit do nothing without it, and the edge
 * trigger is fed only while it is off.
 */
#include "ui/capture/shelf.h"

#include <cmath>

#include "library/util/unicode.h"
#include "ui/core/app_name.h"
#include "ui/core/app_prefs.h"
#include "ui/core/demo_value.h"
#include "ui/core/prefs.h"
#include "ui/core/reveal.h"
#include "ui/desktop/stay_awake.h"
#include "ui/model/library_model.h"

namespace shelf {

namespace {

// The window before its first placement, and how far a frame may drift before it is moved.
constexpr kit::Size kInitialSize{kPanelWidth, 400};
constexpr float kFitSlack = 0.5f;

}  // namespace

std::optional<kit::Entity<ShelfController>> ShelfController::start(
    const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  kit::WindowOptions options;
  options.title = core::window_title("Shelf");
  options.size = kInitialSize;
  options.show = false;
  options.focus = false;
  options.kind = kit::WindowKind::Panel;
  options.transparent = true;
  std::optional<channel::Receiver<desktop::drop::NativeDrop>> drops;
  std::optional<desktop::Panel> panel;
  kit::Entity<ShelfView> view;
  // The callback sets drops, panel and view while the window is being made, and the code after the
  // call relies on them.
  kit::Window& window = app.open_window(options, [&](kit::Window& w, kit::App& app) {
    drops = desktop::drop::install_with(w, true);
    panel = desktop::Panel::of(w, kMatRadius,
                               {kMatLeft, kPanelExtraHeight / 2, kMatRight, kPanelExtraHeight / 2});
    view = new_shelf_view(app, model, w);
    return view;
  });
  if (!panel) return std::nullopt;

  auto controller = app.new_entity<ShelfController>([&](Cx& cx) {
    ShelfController c;
    c.view_ = view;
    c.window_ = &window;
    c.panel_ = panel;
    c.subscriptions_.push_back(cx.template subscribe<ShelfEvent>(
        view, [](ShelfController& self, const kit::Entity<ShelfView>&, const ShelfEvent& e,
                 Cx& cx) { self.on_event(e, cx); }));
    // Runs fit whenever the view reports a change, so fit has to be cheap and must not move the
    // panel without need.
    c.subscriptions_.push_back(cx.observe(
        view, [](ShelfController& self, const kit::Entity<ShelfView>&, Cx& cx) { self.fit(cx); }));
    return c;
  });

  // Both tasks hold a weak handle, so neither keeps the controller alive.
  const auto weak = controller.downgrade();
  if (drops) {
    app.spawn([weak, rx = std::move(*drops)](kit::App& app) mutable -> kit::Task {
         while (auto message = co_await rx.recv()) {
           weak.update(app, [&](ShelfController& c, Cx& cx) {
             c.on_native_drop(std::move(*message), cx);
           });
         }
       })
        .detach();
  }
  app.spawn([weak, rx = desktop::global_mouse(true)](kit::App& app) mutable -> kit::Task {
       while (auto event = co_await rx.recv()) {
         weak.update(app, [&](ShelfController& c, Cx& cx) { c.on_mouse(*event, cx); });
       }
     })
      .detach();
  return controller;
}

std::vector<desktop::ScreenFrames> ShelfController::screens(kit::App& app) const {
  std::vector<desktop::ScreenFrames> out;
  for (const kit::Screen& s : app.platform().screens()) out.push_back({s.frame, s.work_area});
  return out;
}

void ShelfController::show(bool focus_search, Cx& cx) {
  kit::App& app = cx.app();
  const auto list = screens(app);
  const desktop::ScreenFrames* screen = screen_under(list, app.platform().pointer_location());
  // With no screen to stand on, nothing has been changed yet and the shelf stays as it was.
  if (!screen) return;
  // The limit has to reach the view before its height is read below, as the frame is made from
  // that height.
  const float limit = height_limit(screen->visible);
  view_.update(app, [&](ShelfView& v, kit::Context<ShelfView>& vcx) {
    v.set_max_height(limit);
    v.opened(vcx);
  });
  const float height = view_.read(app).height(app);
  frame_ = panel_frame(screen->visible, height);
  panel_->show(frame_, focus_search);
  // show may be called while the shelf is already up; asking only on the first showing keeps this
  // paired with hide.
  if (!shown_) desktop::stay_awake(true);
  if (focus_search) {
    view_.update(app, [&](ShelfView& v, kit::Context<ShelfView>& vcx) {
      v.focus_search(*window_, false, vcx);
    });
  }
  shown_ = true;
  focused_ = focus_search;
  // Forgets time spent outside during an earlier showing, which could otherwise hide the shelf at
  // the first poll.
  outside_.outside_since.reset();
  start_auto_hide(cx);
  cx.notify();
}

void ShelfController::hide(Cx& cx) {
  if (!shown_) return;
  // Cleared before the view is touched: a change reported by the view leads to fit, which then
  // returns at once.
  shown_ = false;
  desktop::stay_awake(false);
  focused_ = false;
  auto_hide_ = {};
  panel_->hide();
  view_.update(cx.app(), [&](ShelfView& v, kit::Context<ShelfView>& vcx) {
    v.clear_hover(vcx);
    v.hidden(*window_, vcx);
  });
  cx.notify();
}

void ShelfController::fit(Cx& cx) {
  if (!shown_) return;
  kit::App& app = cx.app();
  const auto list = screens(app);
  const desktop::ScreenFrames* screen = screen_under(list, app.platform().pointer_location());
  if (!screen) return;
  const kit::Bounds next = panel_frame(screen->visible, view_.read(app).height(app));
  // Differences of up to half a pixel in height or left edge are ignored: 400 against 400.4 stays,
  // 400 against 401 moves.
  if (std::abs(frame_.size.height - next.size.height) <= kFitSlack &&
      std::abs(frame_.origin.x - next.origin.x) <= kFitSlack) {
    return;
  }
  frame_ = next;
  panel_->set_frame(frame_);
}

void ShelfController::open_named(const std::string& name, Cx& cx) {
  const std::string word = util::unicode::to_lower(name);
  std::optional<ShelfPage> page;
  // The two fixed words are tried first, so a collection that is itself called Inbox cannot be
  // reached by name here.
  if (word == "inbox") {
    page = ShelfPage{ShelfPage::Kind::Inbox, {}};
  } else if (word == "downloads") {
    page = ShelfPage{ShelfPage::Kind::Downloads, {}};
  } else {
    const auto& owner = view_.read(cx.app()).model();
    for (const records::Collection& c : owner.read(cx.app()).library()->collections()) {
      if (c.live() && c.name == name) {
        page = ShelfPage::collection(c.id);
        break;
      }
    }
  }
  // An unknown name leaves the current page in place.
  if (!page) return;
  view_.update(cx.app(),
               [&](ShelfView& v, kit::Context<ShelfView>& vcx) { v.set_page(*page, vcx); });
}

void ShelfController::on_mouse(const desktop::GlobalMouse& event, Cx& cx) {
  const prefs::Prefs& p = core::current_prefs(cx.app());
  if (!p.shelfEnabled || shown_) return;
  if (edge_.feed(event, screens(cx.app()), cx.app().now(), p.shelfEdgeTrigger)) show(false, cx);
}

void ShelfController::on_native_drop(desktop::drop::NativeDrop message, Cx& cx) {
  kit::App& app = cx.app();
  if (std::holds_alternative<desktop::drop::Entered>(message)) return;
  if (const auto* over = std::get_if<desktop::drop::Over>(&message)) {
    // The content stands centred in the frame, so half of the spare height lies above it. A frame
    // of 440 with content of 400 gives an offset of 20.
    const float offset = (frame_.size.height - view_.read(app).height(app)) * 0.5f;
    view_.update(app, [&](ShelfView& v, kit::Context<ShelfView>& vcx) {
      v.drag_over(over->y, offset, vcx);
    });
  } else if (std::holds_alternative<desktop::drop::Exited>(message)) {
    // Leaving clears the hover but does not hide the shelf; that is left to the poll.
    view_.update(app, [](ShelfView& v, kit::Context<ShelfView>& vcx) { v.clear_hover(vcx); });
  } else if (auto* drop = std::get_if<desktop::drop::Drop>(&message)) {
    view_.update(app, [&](ShelfView& v, kit::Context<ShelfView>& vcx) {
      v.drop_payload(std::move(drop->payload), vcx);
    });
  }
}

bool ShelfController::auto_hide_tick(Cx& cx) {
  if (!shown_) return false;
  kit::App& app = cx.app();
  // A shelf opened for searching keeps focused_ set, so the poll does not take it down. A held
  // left button counts too, which covers a drag in progress.
  const bool held = core::current_prefs(app).shelfPinned || core::demo_value().has_value() ||
                    focused_ || desktop::left_button_pressed();
  const bool inside = !held && pointer_inside(frame_, app.platform().pointer_location());
  // While not yet due, true keeps the poll going.
  if (!outside_.due(held, inside, app.now())) return true;
  hide(cx);
  return false;
}

void ShelfController::start_auto_hide(Cx& cx) {
  auto_hide_ = cx.spawn([](kit::WeakEntity<ShelfController> weak, kit::App& app) -> kit::Task {
    for (;;) {
      co_await app.timer(kAutoHidePoll);
      bool keep = false;
      // A failed update means the controller is gone, and the task ends with it.
      if (!weak.update(app, [&](ShelfController& c, Cx& cx) { keep = c.auto_hide_tick(cx); }))
        co_return;
      if (!keep) co_return;
    }
  });
}

void ShelfController::on_event(const ShelfEvent& event, Cx& cx) {
  if (std::holds_alternative<ShelfEvent::Dismiss>(event.value)) {
    hide(cx);
    return;
  }
  // Events other than Dismiss are taken to be Open; std::get throws on anything else, so a new
  // kind needs its own branch above.
  const std::string id = std::get<ShelfEvent::Open>(event.value).id;
  // A pinned shelf stays up beside the library window.
  if (!core::current_prefs(cx.app()).shelfPinned) hide(cx);
  const auto windows = cx.app().global<core::LibraryWindows>();
  kit::Window& window = windows.show(cx.app());
  windows.reveal(window, core::RevealTarget{core::RevealTarget::Item{id}}, cx.app());
}

}  // namespace shelf
