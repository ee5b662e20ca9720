// The window's selection and preview: clicks on items, opening, stepping and closing the
// preview, the arrow keys, and closing the overlay slot.
#include <algorithm>
#include <compare>
#include <unordered_set>

#include "kit/window.h"
#include "ui/shell/shell.h"
#include "ui/views/neighbour.h"

namespace shell {

namespace {

using Spots = std::vector<std::pair<std::string, views::Spot>>;

std::vector<std::string> ids_of(const std::vector<model::ItemPtr>& items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const model::ItemPtr& item : items) ids.push_back(item->id);
  return ids;
}

std::optional<size_t> position_of(const std::vector<std::string>& ids, const std::string& id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<size_t>(it - ids.begin());
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::optional<size_t> spot_of(const Spots& spots, const std::string& id) {
  const auto it = std::find_if(spots.begin(), spots.end(),
                               [&](const auto& entry) { return entry.first == id; });
  if (it == spots.end()) return std::nullopt;
  return static_cast<size_t>(it - spots.begin());
}

// The spots whose items the route shows, in layout order.
Spots visible_spots(const Spots& spots, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> shown(ids.begin(), ids.end());
  Spots visible;
  for (const auto& entry : spots) {
    if (shown.count(entry.first)) visible.push_back(entry);
  }
  return visible;
}

// The top-left tile: the smallest top edge, then the smallest left edge.
size_t top_left(const Spots& spots) {
  size_t best = 0;
  for (size_t i = 1; i < spots.size(); ++i) {
    const views::Spot& s = spots[i].second;
    const views::Spot& b = spots[best].second;
    const std::strong_ordering top = std::strong_order(s.y, b.y);
    if (top < 0 || (top == 0 && std::strong_order(s.x, b.x) < 0)) best = i;
  }
  return best;
}

}  // namespace

std::vector<std::string> Shell::targets() const {
  if (!selection.empty()) return selection;
  if (preview) return {*preview};
  return {};
}

std::optional<std::string> Shell::current_item() const {
  if (preview) return preview;
  if (!selection.empty()) return selection.back();
  return std::nullopt;
}

void Shell::click_item(const std::string& id, int click_count, const kit::Modifiers& mods,
                       kit::Window&, Cx& cx) {
  pending_click.reset();
  if (click_count >= 2) {
    if (!contains(selection, id)) selection = {id};
    open_preview(id, true, cx);
    cx.notify();
    return;
  }
  if (mods.command()) {
    if (std::erase(selection, id) == 0) selection.push_back(id);
  } else if (mods.shift) {
    const std::vector<std::string> ids = ids_of(items_for(route, *library(cx.app())));
    size_t anchor = 0;
    if (!selection.empty()) anchor = position_of(ids, selection.back()).value_or(0);
    const size_t clicked = position_of(ids, id).value_or(anchor);
    for (size_t i = std::min(anchor, clicked); i <= std::max(anchor, clicked) && i < ids.size();
         ++i) {
      if (!contains(selection, ids[i])) selection.push_back(ids[i]);
    }
  } else if (contains(selection, id) && selection.size() > 1) {
    pending_click = id;
  } else {
    selection = {id};
  }
  if (preview) open_preview(id, false, cx);
  cx.notify();
}

void Shell::release_item(const std::string& id, Cx& cx) {
  if (pending_click != id) return;
  pending_click.reset();
  selection = {id};
  cx.notify();
}

void Shell::open_preview(const std::string& id, bool animate_it, Cx& cx) {
  if (animate_it && !preview && animations_on()) {
    preview_fx = begin_preview_morph(false, id, cx.app());
  } else {
    preview_fx.reset();
  }
  if (!preview) opened_on = id;
  preview = id;
  cx.notify();
}

void Shell::close_preview(bool animate_it, Cx& cx) {
  if (!preview) return;
  if (animate_it && animations_on()) {
    preview_fx = begin_preview_morph(true, *preview, cx.app());
  } else {
    preview_fx.reset();
  }
  preview.reset();
  cx.notify();
}

void Shell::open_selected(Cx& cx) {
  if (preview || selection.empty()) return;
  open_preview(selection.back(), true, cx);
  cx.notify();
}

bool Shell::step_preview(int step, Cx& cx) {
  const std::vector<std::string> ids = ids_of(items_for(route, *library(cx.app())));
  if (ids.empty()) return false;
  size_t next = 0;
  const std::optional<std::string> current = preview ? preview : current_item();
  if (const std::optional<size_t> at = current ? position_of(ids, *current) : std::nullopt) {
    const auto moved = static_cast<long long>(*at) + step;
    if (moved < 0 || moved >= static_cast<long long>(ids.size())) return false;
    next = static_cast<size_t>(moved);
  }
  strip.reset();
  step_direction = step < 0 ? -1.0f : 1.0f;
  retarget_preview(ids[next], cx);
  if (const std::optional<size_t> at = spot_of(spots, ids[next])) {
    scroll_into_view(spots[*at].second, cx);
  }
  return true;
}

void Shell::move_selection(int direction, Cx& cx) {
  const auto towards = static_cast<views::Direction>(direction);
  const bool back = towards == views::Direction::Left || towards == views::Direction::Up;
  if (preview) {
    step_preview(back ? -1 : 1, cx);
    return;
  }
  const std::vector<std::string> ids = ids_of(items_for(route, *library(cx.app())));
  if (ids.empty()) return;
  const Spots visible = visible_spots(spots, ids);
  const std::optional<std::string> last =
      selection.empty() ? std::nullopt : std::optional<std::string>(selection.back());

  if (!visible.empty()) {
    std::optional<size_t> next;
    if (const std::optional<size_t> at = last ? spot_of(visible, *last) : std::nullopt) {
      next = views::neighbour(visible, *at, towards);
      if (!next) return;
    } else {
      next = top_left(visible);
    }
    selection = {visible[*next].first};
    scroll_into_view(visible[*next].second, cx);
    cx.notify();
    return;
  }

  // No laid-out tiles: the route's order stands in for the places.
  size_t next = 0;
  if (const std::optional<size_t> at = last ? position_of(ids, *last) : std::nullopt) {
    next = back ? (*at == 0 ? 0 : *at - 1) : std::min(*at + 1, ids.size() - 1);
  }
  selection = {ids[next]};
  cx.notify();
}

void Shell::close_overlay(kit::Window& window, Cx& cx) {
  overlay = Overlay::None{};
  launcher.reset();
  launcher_subscription.reset();
  picker.reset();
  focus.focus(window);
  cx.notify();
}

}  // namespace shell
