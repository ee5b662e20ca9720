#include "ui/views/tile_view.h"

#include <algorithm>
#include <cmath>

#include "kit/window.h"
#include "ui/views/tile_card.h"

namespace views {

namespace {

// Room kept between a tile brought into view and the viewport's edge.
constexpr float kViewMargin = 24;
// An axis that moves less than this is left where it is.
constexpr float kScrollSlop = 0.5f;
// The row's leading mark in the list, and the picture area of a card (its corners are the
// card's).
constexpr float kMarkInsetX = 8;
constexpr float kMarkInsetY = 5;
constexpr float kMarkSize = 24;
constexpr float kMarkRadius = 6;
constexpr float kCardInset = 2;
// The caption band under a link card's picture.
constexpr float kLinkBandHeight = 62;

// The new start of one axis of the viewport so that [start, start + extent) shows.
float keep_in_view(float start, float extent, float visible, float viewport, float max_scroll) {
  float next = visible;
  if (start - kViewMargin < visible || extent + 2 * kViewMargin > viewport) {
    next = start - kViewMargin;
  } else if (start + extent + kViewMargin > visible + viewport) {
    next = start + extent + kViewMargin - viewport;
  }
  return std::clamp(next, 0.0f, std::max(max_scroll, 0.0f));
}

}  // namespace

bool scroll_into_view(BodyState& body, kit::ScrollHandle workspace, bool animate, kit::Instant now,
                      const Spot& spot) {
  kit::ScrollHandle handle = body.spots_on_board ? body.canvas.scroll : workspace;
  const kit::Size viewport = handle.bounds().size;
  const kit::Point offset = handle.offset();
  const kit::Point max = handle.max_offset();
  // Visible starts are the negated offsets.
  kit::Point start{-offset.x, -offset.y};
  if (viewport.width > 0) {
    start.x = keep_in_view(spot.x, spot.width, start.x, viewport.width, max.x);
  }
  if (viewport.height > 0) {
    start.y = keep_in_view(spot.y, spot.height, start.y, viewport.height, max.y);
  }
  const kit::Point target{-start.x, -start.y};
  if (std::abs(target.x - offset.x) <= kScrollSlop &&
      std::abs(target.y - offset.y) <= kScrollSlop) {
    return false;
  }
  if (animate) {
    body.glide = scroll::Glide{};
    body.glide->aim(now, offset, target - offset, {std::max(max.x, 0.0f), std::max(max.y, 0.0f)},
                    handle.shifted());
    body.glide_on_board = body.spots_on_board;
  } else {
    handle.set_offset(target);
    body.glide.reset();
  }
  return true;
}

std::optional<TileRect> tile_rect(const BodyState& body, const Route& route,
                                  const records::Library& library,
                                  const kit::ScrollHandle& workspace, const std::string& id) {
  if (body.spots_on_board) return std::nullopt;
  const auto found = std::find_if(body.spots.begin(), body.spots.end(),
                                  [&](const auto& entry) { return entry.first == id; });
  if (found == body.spots.end()) return std::nullopt;
  const Spot& s = found->second;

  TileRect tile;
  const bool rows =
      body.view_mode == ViewMode::List ||
      (body.view_mode == ViewMode::Cards && route.is<views::Route::Links>());
  if (rows) {
    tile.rect = {{s.x + kMarkInsetX, s.y + kMarkInsetY}, {kMarkSize, kMarkSize}};
    tile.radius = kMarkRadius;
  } else {
    const records::ItemPtr item = library.entry(id);
    const float band = item && item->kind == records::ItemKind::Link ? kLinkBandHeight : 0;
    tile.rect = {{s.x + kCardInset, s.y + kCardInset},
                 {s.width - 2 * kCardInset, std::max(s.height - 2 * kCardInset - band, 1.0f)}};
    tile.radius = kCardRadius;
  }
  // From the scrolling content to the window.
  const kit::Bounds viewport = workspace.bounds();
  tile.rect.origin = tile.rect.origin + viewport.origin + workspace.offset();
  if (viewport.size.height <= 0) return std::nullopt;
  if (tile.rect.top() >= viewport.bottom() || tile.rect.bottom() <= viewport.top()) {
    return std::nullopt;
  }
  return tile;
}

}  // namespace views
