// The collection picker (filing items into a collection chosen by typing) and New Collection.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/window.h"
#include "ui/overlays/picker.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

constexpr const char* kPickerPlaceholder = "Type a collection";
// The name a collection has until the rename that `new_collection` starts right away.
constexpr const char* kNewCollectionName = "Untitled Collection";

// Scrolls the picker's list so that the highlighted row shows whole, with the list's padding
// around it; nothing before the list was laid out.
void keep_cursor_in_view(overlays::PickerState& picker) {
  // A height of zero means that the list has no layout yet, so there is nothing to scroll against.
  const float viewport = picker.scroll.bounds().size.height;
  if (viewport <= 0) return;
  const float step = overlays::kPickerRowHeight + overlays::kPickerRowGap;
  // For example, with rows of 30, a gap of 2, padding of 4 and a viewport of 100, cursor 5 gives
  // top 160 and bottom 198. From the list's start, `shown` becomes 98. Going back to cursor 4 (128
  // to 166) then scrolls nothing.
  const float top = static_cast<float>(picker.cursor) * step;
  const float bottom = top + overlays::kPickerRowHeight + 2 * overlays::kPickerListPad;
  // The scroll offset is negative when scrolled down; `shown` is the positive distance, turned
  // back when it is set.
  float shown = -picker.scroll.offset().y;
  if (top < shown) {
    shown = top;
  } else if (bottom > shown + viewport) {
    shown = bottom - viewport;
  }
  picker.scroll.set_offset({picker.scroll.offset().x, -shown});
}

// Enter in the query picks the highlighted row; a change of the query moves the highlight back to
// the top.
void on_picker_input(Shell& shell, const kit::TextInputEvent& event, kit::Window& window,
                     Shell::Cx& cx) {
  if (event.kind == kit::TextInputEvent::Kind::Enter) {
    // With `false` the row index is ignored and the cursor decides.
    shell.pick(false, 0, window, cx);
  } else if (event.kind == kit::TextInputEvent::Kind::Change && shell.overlays.picker) {
    // A new query gives other rows, so the old cursor could point at an unrelated row or past the
    // end.
    shell.overlays.picker->cursor = 0;
    shell.overlays.picker->scroll.set_offset({});
    cx.notify();
  }
}

}  // namespace

void Shell::open_picker(std::vector<std::string> ids, kit::Window& window, Cx& cx) {
  if (ids.empty()) {
    toast(std::string(kNothingSelected), false, cx);
    return;
  }
  auto input = widgets::text_input(cx.app(), "", kPickerPlaceholder);
  // The handler finds the window by its id on each event and does nothing once the window is gone.
  // The subscription lives in the `PickerState`, so resetting the picker drops it too.
  auto subscription = cx.template subscribe<kit::TextInputEvent>(
      input, [id = window.id()](Shell& self, const kit::Entity<kit::TextInput>&,
                                const kit::TextInputEvent& event, Cx& cx) {
        if (kit::Window* w = cx.app().window(id)) on_picker_input(self, event, *w, cx);
      });
  input.read(cx.app()).focus(window);
  overlays.picker = overlays::PickerState{std::move(ids), std::move(input), std::move(subscription),
                                          0, kit::ScrollHandle()};
  overlays.overlay = overlays::Overlay::Picker{};
  cx.notify();
}

void Shell::move_list_cursor(int step, Cx& cx) {
  if (overlays.picker) {
    const std::string query = overlays.picker->input.read(cx.app()).value();
    const size_t count = overlays::picker_choices(query, *library(cx.app())).size();
    const long long last = count == 0 ? 0 : static_cast<long long>(count) - 1;
    // Signed arithmetic lets a step go below zero before the clamp: cursor 0 with step -1 stays at
    // 0, and cursor 4 of 5 rows with step 1 stays at 4. An empty list gives 0.
    overlays.picker->cursor = static_cast<size_t>(
        std::clamp<long long>(static_cast<long long>(overlays.picker->cursor) + step, 0, last));
    keep_cursor_in_view(*overlays.picker);
  }
  cx.notify();
}

// Works out the choices again from the query and the current library, creates the collection if
// the row stands for a new one, moves the items and closes.
void Shell::pick(bool use_row, size_t row, kit::Window& window, Cx& cx) {
  if (!overlays.picker) return;
  const std::string query = overlays.picker->input.read(cx.app()).value();
  const records::LibraryPtr lib = library(cx.app());
  // Items removed for good while the picker was open (in another window) are left out; with
  // none left, nothing is made or moved.
  std::vector<std::string> ids;
  for (const std::string& id : overlays.picker->ids) {
    if (lib->item(id)) ids.push_back(id);
  }
  if (ids.empty()) {
    close_overlay(window, cx);
    return;
  }
  const std::vector<overlays::PickerRow> rows = overlays::picker_choices(query, *lib);
  const size_t chosen = use_row ? row : overlays.picker->cursor;
  // The list may have become shorter since it was drawn. An index past its end does nothing and
  // the picker stays open.
  if (chosen >= rows.size()) return;
  std::optional<std::string> into = rows[chosen].id;
  // An empty id marks the row that stands for a collection still to be made, under the row's name.
  // If none is created, `into` is empty and the move is skipped.
  if (into->empty()) {
    into = library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      return m.create_collection(rows[chosen].name, std::nullopt, mcx);
    });
  }
  if (into) {
    library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.move_items(ids, *into, mcx);
    });
  }
  close_overlay(window, cx);
}

void Shell::new_collection(const std::optional<std::string>& parent, kit::Window& window, Cx& cx) {
  const std::optional<std::string> id =
      library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
        return m.create_collection(kNewCollectionName, parent, mcx);
      });
  // The parent is unfolded and the sidebar shown, so that the new collection's row is in sight for
  // the rename.
  if (parent) sidebar.collapsed.erase(*parent);
  if (!sidebar.sidebar_visible) set_sidebar_visible(true, cx);
  // Emptied directly rather than through `close_overlay`, which would also hand the focus back
  // just before the rename.
  overlays.overlay = overlays::Overlay::None{};
  if (id) begin_rename(overlays::RenameTarget{overlays::RenameTarget::Collection{*id}}, window, cx);
  cx.notify();
}

}  // namespace shell
