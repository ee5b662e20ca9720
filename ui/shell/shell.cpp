/*
 * Builds and runs the root view of a library window: a list of items with its selection, a passing
 * notice and a settings overlay. Actions and clicks either change the view's own state and call
 * notify, or change the model, whose observer notifies; each render then builds the whole element
 * tree anew. The selection is held twice, in order in `selection_` and for lookup in `selected_`,
 * and the two must change together. `anchor_` is the row index from which a shift-click or an up
 * or down step starts.
 */
#include "ui/shell/shell.h"

#include <algorithm>
#include <variant>

#include "kit/app.h"
#include "kit/list.h"
#include "kit/scrollbar.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/theme.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

const theme::Theme& current_theme(const kit::App& app) {
  // Static because the function returns a reference: the fallback has to outlive the call when no
  // theme has been set.
  static const theme::Theme fallback = theme::Theme::dark();
  if (auto* t = app.try_global<theme::Theme>()) return *t;
  return fallback;
}

// Shown in the list: live items that are not hidden.
bool listed(const model::Item& item) {
  return item.live() && !item.hiddenAt;
}

}  // namespace

std::string kind_label(model::ItemKind kind) {
  switch (kind) {
    case model::ItemKind::Image:
      return "Image";
    case model::ItemKind::Video:
      return "Video";
    case model::ItemKind::Link:
      return "Link";
    case model::ItemKind::Text:
      return "Text";
    case model::ItemKind::File:
      return "File";
    case model::ItemKind::Other:
      // Other leaves the switch to share the return below, so a value outside the enum is also
      // labelled "Other".
      break;
  }
  return "Other";
}

Shell Shell::create(const kit::Entity<model::LibraryModel>& model, kit::Window& window,
                    kit::Context<Shell>& cx) {
  Shell shell;
  shell.model_ = model;
  // The view keeps no copy of what the model says, so a change there needs only a redraw; `render`
  // picks up the new library itself.
  shell.model_observer_ = cx.observe(model, [](Shell&, const kit::Entity<model::LibraryModel>&,
                                               kit::Context<Shell>& cx) { cx.notify(); });
  shell.model_events_ = cx.template subscribe<model::ModelEvent>(
      model,
      [](Shell& self, const kit::Entity<model::LibraryModel>&, const model::ModelEvent& event,
         kit::Context<Shell>& cx) { self.on_model_event(event, cx); });
  shell.theme_observer_ = cx.template observe_global<theme::Theme>(
      [](Shell&, kit::Context<Shell>& cx) { cx.notify(); });
  // The task owns the drop channel and waits for one message at a time. It ends when `recv` yields
  // nothing or when the weak handle finds the view gone, so it does not keep a closed window's
  // Shell alive.
  if (auto drops = macos_drop::install_with(window, false)) {
    cx.spawn([drops = std::move(*drops)](kit::WeakEntity<Shell> weak,
                                         kit::App& app) mutable -> kit::Task {
        while (auto message = co_await drops.recv()) {
          const bool alive = weak.update(app, [&](Shell& self, kit::Context<Shell>& cx) {
            self.native_drop(std::move(*message), cx);
          });
          if (!alive) co_return;
        }
      }).detach();
  }
  return shell;
}

void Shell::on_model_event(const model::ModelEvent& event, kit::Context<Shell>& cx) {
  // The last branch takes every event that is not a toast and reads its `ids`, so a new kind of
  // event without that field fails to compile here until it gets a branch of its own.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, model::ModelEvent::Toast>) {
          show_notice(e.text, false, cx);
        } else if constexpr (std::is_same_v<E, model::ModelEvent::UndoToast>) {
          show_notice(e.text, true, cx);
        } else {
          select_only(e.ids, cx);
        }
      },
      event.value);
}

// Shows a notice in place of the current one and starts a task that takes it away in two steps:
// after the hold time it sets `fade_from`, which `render_notice` turns into a falling opacity, and
// after kFadeMs it removes the notice. The serial ties the task to its own notice. If notice 2
// replaces notice 1 during the hold, the first timer finds serial 2 and leaves it alone.
void Shell::show_notice(std::string text, bool undo, kit::Context<Shell>& cx) {
  const uint64_t serial = ++notice_serial_;
  notice_ = Notice{std::move(text), undo, serial, std::nullopt};
  cx.notify();
  const double hold = undo ? kUndoToastMs : kToastMs;
  cx.spawn([serial, hold](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(hold));
      bool fading = false;
      weak.update(app, [&](Shell& self, kit::Context<Shell>& cx) {
        if (!self.notice_ || self.notice_->serial != serial) return;
        self.notice_->fade_from = app.now();
        fading = true;
        cx.notify();
      });
      // Without this a task whose notice was replaced, or whose view is gone, would go on to wait
      // out a fade it never started.
      if (!fading) co_return;
      co_await app.timer(kit::milliseconds(kFadeMs));
      weak.update(app, [&](Shell& self, kit::Context<Shell>& cx) {
        // Checked again because another notice may have come during the fade.
        if (!self.notice_ || self.notice_->serial != serial) return;
        self.notice_.reset();
        cx.notify();
      });
    }).detach();
}

// Replaces the whole selection; an empty list clears it. With the anchor gone, the next
// shift-click acts as a plain click and the next step up or down lands on the first row.
void Shell::select_only(std::vector<std::string> ids, kit::Context<Shell>& cx) {
  // The set is filled before the move, which leaves `ids` without its contents.
  selected_ = {ids.begin(), ids.end()};
  selection_ = std::move(ids);
  anchor_.reset();
  cx.notify();
}

// Rebuilds the rows only when the model holds another library object than last time, so a redraw
// for a hover or a notice costs one pointer comparison. `listed_` holds bare pointers to that
// library's items, which is why `listed_from_` is stored along with them and the two are replaced
// together.
void Shell::refresh_list(kit::App& app) {
  const model::LibraryPtr& library = model_.read(app).library();
  if (library == listed_from_) return;
  listed_from_ = library;
  listed_.clear();
  for (const auto& item : library->items()) {
    if (listed(*item)) listed_.push_back(item.get());
  }
  // The anchor is an index and may lie past the end of a shorter list: with 3 rows left an anchor
  // of 2 stays and one of 3 is dropped.
  if (anchor_ && *anchor_ >= listed_.size()) anchor_.reset();
}

// Applies a click to the selection. The command modifier toggles the one row and is tested first,
// so it wins over shift; shift with an anchor selects the range between; anything else selects the
// row alone. `move_selection` comes through here as well, with no modifiers.
void Shell::click_row(size_t index, const kit::Modifiers& mods, kit::Context<Shell>& cx) {
  // A listener carries the index its row was drawn with, and the list may have become shorter
  // since.
  if (index >= listed_.size()) return;
  const std::string& id = listed_[index]->id;
  if (mods.command()) {
    if (selected_.erase(id)) {
      std::erase(selection_, id);
    } else {
      selected_.insert(id);
      selection_.push_back(id);
    }
  } else if (mods.shift && anchor_) {
    // The range works in both directions and leaves the anchor where it was. With the anchor at 5,
    // a shift-click on 2 selects rows 2 to 5, and a further one on 7 selects 5 to 7. The early
    // return below skips the line that would move the anchor.
    const size_t from = std::min(*anchor_, index);
    const size_t to = std::max(*anchor_, index);
    selection_.clear();
    for (size_t i = from; i <= to; ++i) selection_.push_back(listed_[i]->id);
    selected_ = {selection_.begin(), selection_.end()};
    cx.notify();
    return;
  } else {
    selection_ = {id};
    selected_ = {id};
  }
  anchor_ = index;
  cx.notify();
}

// Steps from the anchor and stops at both ends: in a list of 5 rows, a step of 1 from row 4 gives
// 5, which is clamped back to 4. Without an anchor either direction selects row 0.
void Shell::move_selection(int step, kit::Context<Shell>& cx) {
  if (listed_.empty()) return;
  size_t index = 0;
  if (anchor_) {
    const auto last = static_cast<long>(listed_.size()) - 1;
    // The sum is made in signed numbers, since a step of -1 from row 0 would wrap around as a
    // size_t.
    index = static_cast<size_t>(std::clamp(static_cast<long>(*anchor_) + step, 0L, last));
  }
  click_row(index, {}, cx);
  list_.scroll_to_index(index);
}

Element Shell::add_handlers(Element root, kit::Context<Shell>& cx) {
  // Registers one action on `root` and passes on only what the bodies use. The action type appears
  // in no argument, so it cannot be deduced and each call has to name it through `template
  // operator()`.
  auto on = [&]<class A>(auto body) {
    root.on_action<A>(cx.listener([body](Shell& self, const A&, kit::Window& window,
                                         kit::Context<Shell>& cx) { body(self, window, cx); }));
  };
  on.template operator()<lib::Undo>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    self.model_.update(cx.app(),
                       [](model::LibraryModel& m, model::ModelContext& mcx) { m.undo(mcx); });
  });
  on.template operator()<lib::CloseWindow>(
      [](Shell&, kit::Window& window, kit::Context<Shell>&) { window.close(); });
  on.template operator()<lib::SelectAll>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    std::vector<std::string> ids;
    ids.reserve(self.listed_.size());
    for (const model::Item* item : self.listed_) ids.push_back(item->id);
    self.select_only(std::move(ids), cx);
  });
  on.template operator()<lib::DeselectAll>(
      [](Shell& self, kit::Window&, kit::Context<Shell>& cx) { self.select_only({}, cx); });
  on.template operator()<lib::Cancel>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    // One Cancel undoes one thing: an open overlay closes and the selection stays; the next Cancel
    // clears the selection.
    if (self.overlay) {
      self.overlay.reset();
      cx.notify();
    } else {
      self.select_only({}, cx);
    }
  });
  on.template operator()<lib::OpenSettings>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    self.overlay = SettingsOverlay{0};
    cx.notify();
  });
  on.template operator()<lib::MoveUp>(
      [](Shell& self, kit::Window&, kit::Context<Shell>& cx) { self.move_selection(-1, cx); });
  on.template operator()<lib::MoveDown>(
      [](Shell& self, kit::Window&, kit::Context<Shell>& cx) { self.move_selection(1, cx); });
  on.template operator()<lib::Delete>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    // A copy, so the list given to the model does not hang on `selection_`, which a model event
    // can replace through `select_only`.
    auto ids = self.selection_;
    self.model_.update(
        cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) { m.trash(ids, mcx); });
  });
  on.template operator()<lib::Hide>([](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
    auto ids = self.selection_;
    self.model_.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.set_hidden(ids, true, mcx);
    });
  });
  on.template operator()<lib::ToggleFavourite>(
      [](Shell& self, kit::Window&, kit::Context<Shell>& cx) {
        auto ids = self.selection_;
        // Only a selection made up wholly of favourites is cleared; a mixed one becomes all
        // favourites. With two of three marked, `all` ends false and all three are set; with three
        // of three it ends true and all are unset. An id the library does not know counts as not
        // marked.
        bool all = !ids.empty();
        const auto& library = *self.model_.read(cx.app()).library();
        for (const auto& id : ids) {
          const model::Item* item = library.item(id);
          all = all && item && item->favourite;
        }
        self.model_.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
          m.set_favourite(ids, !all, mcx);
        });
      });
  on.template operator()<lib::ToggleAppearance>([](Shell&, kit::Window&, kit::Context<Shell>& cx) {
    // Read into a bool first, because the reference from `current_theme` may point at the very
    // theme that `set_global` replaces. The theme observer set up in `create` asks for the redraw.
    const bool light = current_theme(cx.app()).is_light;
    cx.app().set_global(light ? theme::Theme::dark() : theme::Theme::light());
  });
  return root;
}

Element Shell::render_header(const kit::App& app) const {
  const theme::Theme& t = current_theme(app);
  const size_t n = listed_.size();
  auto header =
      div()
          .id("shell-header")
          .flex_row()
          .items_center()
          .gap(12)
          .h(kHeaderHeight)
          .flex_none()
          .p_x(20)
          .border_b(1)
          .border_color(t.color(9))
          .child(div().font_weight(600).text_size(15).child("All Items"))
          .child(div().id("shell-count").text_color(t.color(13)).child(model::count_items(n)));
  if (const auto& status = model_.read(app).status()) {
    header.child(div().id("shell-status").ml(12).text_color(t.color(8)).child(*status));
  }
  return header;
}

Element Shell::render_rows(kit::Window& window, kit::Context<Shell>& cx) {
  const theme::Theme& t = current_theme(cx.app());
  // Reset first so that the count is zero when the empty text is shown and the list is not built.
  rows_drawn_ = 0;
  if (listed_.empty()) {
    return div()
        .id("shell-list")
        .flex_1()
        .min_h(0)
        .flex_col()
        .items_center()
        .justify_center()
        .child(div().id("shell-empty").text_color(t.color(13)).child("Your library is empty"));
  }
  // Builds only the rows of the range the list asks for. All rows share the height kRowHeight, so
  // the list can place them without measuring each one.
  auto build = [&](kit::Range range, kit::Window&, kit::App&) {
    std::vector<Element> rows;
    rows.reserve(range.size());
    for (size_t i = range.start; i < range.end; ++i) rows.push_back(render_row(i, cx));
    return rows;
  };
  auto rows =
      kit::list(window, "shell-list", list_, kit::Rows::uniform(listed_.size(), kRowHeight), build);
  rows_drawn_ = list_.built_count();
  Element area = div();
  area.relative()
      .flex_1()
      .min_h(0)
      .child(std::move(rows.size_full()))
      .child(kit::scrollbar("shell-list-bar", list_.scroll(),
                            {kit::ScrollbarAxes::Vertical, kit::ScrollbarVisibility::WhileScrolling,
                             kit::ScrollbarStyle::inked(t.color(32))}));
  return area;
}

Element Shell::render_row(size_t index, kit::Context<Shell>& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  // `index` is not checked, so it must come from a range over the current `listed_`.
  const model::Item& item = *listed_[index];
  const bool selected = selected_.count(item.id) > 0;
  return div()
      .id("shell-row-" + item.id)
      .flex_row()
      .items_center()
      .gap(16)
      .p_x(20)
      .cursor_pointer()
      .when(selected, [&](Element& e) { e.bg(t.color(11)); })
      .hover([c = t.color(5)](kit::StyleRefinement& s) { s.bg(c); })
      .on_click(cx.listener(
          [index](Shell& self, const kit::ClickEvent& e, kit::Window&, kit::Context<Shell>& cx) {
            self.click_row(index, e.modifiers(), cx);
          }))
      .child(div().w(64).flex_none().text_color(t.color(13)).child(kind_label(item.kind)))
      .child(div().flex_1().min_w(0).truncate().child(item.display_title));
}

// Needs `notice_` to be set; `render` tests it first.
Element Shell::render_notice(kit::Window& window, kit::Context<Shell>& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  float opacity = 1;
  if (notice_->fade_from) {
    const double ms = kit::to_milliseconds(window.frame_time() - *notice_->fade_from);
    // Falls in a straight line from 1 to 0, so half of kFadeMs gives 0.5. The clamp also covers a
    // frame time slightly before `fade_from`, which would otherwise give more than 1.
    opacity = static_cast<float>(std::clamp(1.0 - ms / kFadeMs, 0.0, 1.0));
    // Nothing else changes state during the fade, so each frame has to ask for the next.
    window.request_animation_frame();
  }
  auto box = div()
                 .id("toast")
                 .flex_row()
                 .items_center()
                 .gap(12)
                 .h(40)
                 .p_x(16)
                 .rounded(10)
                 .bg(t.color(19))
                 .border(1)
                 .border_color(t.color(20))
                 .shadow({{t.color(31), {0, 8}, 24, 0}})
                 .opacity(opacity)
                 .child(div().id("toast-text").whitespace_nowrap().child(notice_->text));
  if (notice_->undo) {
    box.child(div()
                  .id("toast-undo")
                  .font_weight(600)
                  .text_color(t.color(16))
                  .cursor_pointer()
                  .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                           kit::Context<Shell>& cx) {
                    self.model_.update(cx.app(), [](model::LibraryModel& m,
                                                    model::ModelContext& mcx) { m.undo(mcx); });
                  }))
                  .child("Undo"));
  }
  return div().absolute().left(0).right(0).bottom(24).flex_row().justify_center().child(
      std::move(box));
}

Element Shell::render_overlay(kit::Context<Shell>& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  return div()
      .id("overlay-scrim")
      .absolute()
      .inset(0)
      .bg(t.color(25))
      .flex_col()
      .items_center()
      .justify_center()
      .on_click(cx.listener(
          [](Shell& self, const kit::ClickEvent&, kit::Window&, kit::Context<Shell>& cx) {
            self.overlay.reset();
            cx.notify();
          }))
      .child(div()
                 .id("settings-sheet")
                 .w(560)
                 .h(380)
                 .rounded(14)
                 .bg(t.color(23))
                 .p(24)
                 .occlude()
                 .child(div().font_weight(600).text_size(17).child("Settings")));
}

Element Shell::render(kit::Window& window, kit::Context<Shell>& cx) {
  // Comes before the header and the rows, which take their count and their indices from `listed_`.
  refresh_list(cx.app());
  const theme::Theme& t = current_theme(cx.app());
  auto root = div()
                  .id("shell")
                  .key_context("Shell")
                  .track_focus(focus)
                  .relative()
                  .size_full()
                  .flex_col()
                  .bg(t.color(0))
                  .text_color(t.color(12))
                  .text_size(13)
                  .line_height(18);
  root = add_adding_handlers(add_handlers(std::move(root), cx), cx);
  root.child(render_header(cx.app())).child(render_rows(window, cx));
  // Children added later lie over earlier ones, so the notice covers the rows and the overlay
  // covers both.
  if (notice_) root.child(render_notice(window, cx));
  if (overlay) root.child(render_overlay(cx));
  return root;
}

kit::Entity<Shell> new_shell(kit::App& app, kit::Window& window,
                             const kit::Entity<model::LibraryModel>& model) {
  return app.new_entity<Shell>(
      [&](kit::Context<Shell>& cx) { return Shell::create(model, window, cx); });
}

}  // namespace shell
