// The window's selection and preview: clicks on items, opening, stepping and closing the
// preview, the arrow keys, and closing the overlay slot.
#include <algorithm>
#include <compare>
#include <unordered_set>

#include "kit/window.h"
#include "ui/media/preview_morph.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"
#include "ui/views/neighbour.h"
#include "ui/views/tile_view.h"

namespace shell {

namespace {

using views::Spots;

using views::position_of;

// A linear search by id; nothing when the item has no spot in the layout.
std::optional<size_t> spot_of(const Spots& spots, const std::string& id) {
  const auto it = std::find_if(spots.begin(), spots.end(),
                               [&](const auto& entry) { return entry.first == id; });
  if (it == spots.end()) return std::nullopt;
  return static_cast<size_t>(it - spots.begin());
}

// The spots whose items `items` holds, in layout order.
Spots visible_spots(const Spots& spots, const std::vector<records::ItemPtr>& items) {
  // The set holds views of the ids inside `items`, so it must not outlive them; it is used only
  // within this call.
  std::unordered_set<std::string_view> shown;
  shown.reserve(items.size());
  for (const records::ItemPtr& item : items) shown.insert(item->id);
  Spots visible;
  visible.keep = spots.keep;
  for (const auto& entry : spots) {
    if (shown.count(entry.first)) visible.push_back(entry);
  }
  return visible;
}

// The top-left tile: the smallest top edge, then the smallest left edge.
size_t top_left(const Spots& spots) {
  // Expects at least one spot: for an empty list it would still return 0, so `move_selection`
  // checks first.
  size_t best = 0;
  for (size_t i = 1; i < spots.size(); ++i) {
    const views::Spot& s = spots[i].second;
    const views::Spot& b = spots[best].second;
    // The left edge counts only when the top edges are exactly equal. Tiles at (200, 0), (0, 0)
    // and (0, 150), given as x and y, yield index 1.
    const std::strong_ordering top = std::strong_order(s.y, b.y);
    if (top < 0 || (top == 0 && std::strong_order(s.x, b.x) < 0)) best = i;
  }
  return best;
}

}  // namespace

// The selection goes before the previewed item here, while `current_item` asks the preview first.
// With both present, the two can name different items.
std::vector<std::string> Shell::targets() const {
  if (!selection.empty()) return selection.ids();
  if (media.preview) return {*media.preview};
  return {};
}

// Without a preview, the current item is the one added to the selection last, as `back()` gives
// it.
std::optional<std::string> Shell::current_item() const {
  if (media.preview) return media.preview;
  if (!selection.empty()) return selection.back();
  return std::nullopt;
}

void Shell::click_item(const std::string& id, int click_count, const kit::Modifiers& mods,
                       kit::Window&, Cx& cx) {
  // A new press cancels a narrowing that was still waiting for its release.
  pending_click.reset();
  if (click_count >= 2) {
    // A double click on a selected item keeps the rest of the selection; on another item it
    // selects that one alone.
    if (!selection.contains(id)) selection = {id};
    open_preview(id, true, cx);
    cx.notify();
    return;
  }
  if (mods.control) {
    // Control toggles: `erase` returning 0 means that the id wasn't selected, so it is added at
    // the back and becomes the anchor for a later Shift click.
    if (selection.erase(id) == 0) selection.push_back(id);
  } else if (mods.shift) {
    const std::vector<records::ItemPtr>& items = views::body_items(body, route, library(cx.app()));
    // The range runs from the item selected last, or from the first item when nothing is selected.
    // With items a to e and b selected, a Shift click on d covers indexes 1 to 3 and leaves b, c,
    // d. A clicked id that isn't in the list falls back to the anchor.
    size_t anchor = 0;
    if (!selection.empty()) anchor = position_of(items, selection.back()).value_or(0);
    const size_t clicked = position_of(items, id).value_or(anchor);
    for (size_t i = std::min(anchor, clicked); i <= std::max(anchor, clicked) && i < items.size();
         ++i) {
      if (!selection.contains(items[i]->id)) selection.push_back(items[i]->id);
    }
  } else if (selection.contains(id) && selection.size() > 1) {
    // A press on one of several selected items keeps them all for now; `release_item` narrows the
    // selection to this one.
    pending_click = id;
  } else {
    selection = {id};
  }
  // While a preview is open, a click also moves it to the clicked item, without the morph.
  if (media.preview) open_preview(id, false, cx);
  cx.notify();
}

void Shell::release_item(const std::string& id, Cx& cx) {
  // An empty `pending_click` differs from every id as well, so an ordinary release changes
  // nothing.
  if (pending_click != id) return;
  pending_click.reset();
  selection = {id};
  cx.notify();
}

void Shell::open_preview(const std::string& id, bool animate_it, Cx& cx) {
  // The morph runs only when a preview opens from nothing. Switching from one item to another, or
  // opening with animations off, drops any morph still held.
  if (animate_it && !media.preview && animations_on()) {
    media.preview_fx =
        media::begin_preview_morph(media, flight_frame(cx.app()), false, id, cx.app().now());
  } else {
    media.preview_fx.reset();
  }
  // `opened_on` keeps the first item while the preview moves on to others; it is set again only
  // after a close.
  if (!media.preview) media.opened_on = id;
  media.preview = id;
  cx.notify();
}

void Shell::close_preview(bool animate_it, Cx& cx) {
  if (!media.preview) return;
  if (animate_it && animations_on()) {
    // Begun before `media.preview` is reset, because it needs the id of the item being closed.
    media.preview_fx = media::begin_preview_morph(media, flight_frame(cx.app()), true,
                                                  *media.preview, cx.app().now());
  } else {
    media.preview_fx.reset();
  }
  media.preview.reset();
  cx.notify();
}

void Shell::open_selected(Cx& cx) {
  if (media.preview || selection.empty()) return;
  open_preview(selection.back(), true, cx);
  cx.notify();
}

bool Shell::step_preview(int step, Cx& cx) {
  const std::vector<records::ItemPtr>& items = views::body_items(body, route, library(cx.app()));
  if (items.empty()) return false;
  // When the current item isn't in the route's list, the step goes to the first item whatever its
  // direction.
  size_t next = 0;
  const std::optional<std::string> current = media.preview ? media.preview : current_item();
  if (const std::optional<size_t> at = current ? position_of(items, *current) : std::nullopt) {
    const auto moved = static_cast<long long>(*at) + step;
    // The ends don't wrap: from index 4 of 5 a step of 1 gives 5, and from 0 a step of -1 gives
    // -1. Both return false and change nothing.
    if (moved < 0 || moved >= static_cast<long long>(items.size())) return false;
    next = static_cast<size_t>(moved);
  }
  // A copy: the retarget may take the route's items again.
  const std::string next_id = items[next]->id;
  media.strip.reset();
  media.step_direction = step < 0 ? -1.0f : 1.0f;
  retarget_preview(next_id, cx);
  // The layout runs before the lookup, so that the tile behind the preview can be found and
  // scrolled into view.
  views::lay_out_all(body);
  if (const std::optional<size_t> at = spot_of(body.spots, next_id)) {
    scroll_into_view(body.spots[*at].second, cx);
  }
  return true;
}

void Shell::move_selection(views::Direction towards, Cx& cx) {
  const bool back = towards == views::Direction::Left || towards == views::Direction::Up;
  if (media.preview) {
    // A preview has only one order to move in, so Left and Up go to the previous item, Right and
    // Down to the next.
    step_preview(back ? -1 : 1, cx);
    return;
  }
  const records::LibraryPtr lib = library(cx.app());
  const std::vector<records::ItemPtr>& items = views::body_items(body, route, lib);
  if (items.empty()) return;
  views::lay_out_all(body);
  // Spots laid out for this snapshot and route (one per item) are all shown; others are sifted.
  const bool spots_current =
      body.spots_from == lib && body.spots_route == route && body.spots.size() == items.size();
  Spots sifted;
  if (!spots_current) sifted = visible_spots(body.spots, items);
  // A reference spares copying the spots in the usual case; `sifted` is declared outside the
  // branch so that it lives as long as the reference.
  const Spots& visible = spots_current ? body.spots : sifted;
  const std::optional<std::string> last =
      selection.empty() ? std::nullopt : std::optional<std::string>(selection.back());

  if (!visible.empty()) {
    std::optional<size_t> next;
    if (const std::optional<size_t> at = last ? spot_of(visible, *last) : std::nullopt) {
      next = views::neighbour(visible, *at, towards);
      // No tile lies that way, so the selection stays as it is.
      if (!next) return;
    } else {
      next = top_left(visible);
    }
    const auto [id, spot] = visible[*next];
    selection = {std::string(id)};
    scroll_into_view(spot, cx);
    cx.notify();
    return;
  }

  // No laid-out tiles: the route's order stands in for the places.
  size_t next = 0;
  if (const std::optional<size_t> at = last ? position_of(items, *last) : std::nullopt) {
    // Up and Left go one back, Down and Right one on, held within the list: of 3 items, index 2
    // stays at 2 going on. With nothing selected, or an id not in the list, the first item is
    // taken.
    next = back ? (*at == 0 ? 0 : *at - 1) : std::min(*at + 1, items.size() - 1);
  }
  selection = {items[next]->id};
  cx.notify();
}

// Empties the slot and drops what the launcher and the picker held. `pick` calls this last, since
// it reads the ids and the query from the picker. `focus_before` is the focus noted by
// `render_overlay` while the slot was empty.
void Shell::close_overlay(kit::Window& window, Cx& cx) {
  overlays.overlay = overlays::Overlay::None{};
  overlays.launcher.reset();
  overlays.launcher_subscription.reset();
  overlays.picker.reset();
  // The keys go back where they were before the overlay took them; to the window's own focus
  // when that was nowhere, or its element has gone since (the window falls back to its root).
  if (overlays.focus_before) {
    kit::FocusHandle::of(*overlays.focus_before).focus(window);
  } else {
    focus.focus(window);
  }
  cx.notify();
}

}  // namespace shell
