// The card inside a tile: what an item shows by its kind, with or without a thumbnail (a picture,
// a link with its caption band, a note's text, a file with its name band). Built fresh every
// frame; sizes in logical pixels; the card is the tile's size less the 2 px selection border.
#pragma once

#include "kit/element.h"
#include "kit/style.h"
#include "library/records.h"
#include "ui/views/tile_ctx.h"

namespace views {

// Sizes of tiles shared by the tile, its card and its overlays.
inline constexpr float kTileBorder = 2;
inline constexpr float kTileRadius = 12;
inline constexpr float kCardRadius = 10;
// The caption band under a link's picture.
inline constexpr float kLinkCaptionBand = 62;

// A note's card shows its text in lines of this height, at most this many: a longer text ends
// in "…".
inline constexpr float kNoteLineHeight = 20;
inline constexpr int kNoteMaxLines = 7;

// A note's text on its card: its style, and the width it wraps to in a tile `tile_width` wide
// (the card less its border and padding).
kit::TextStyle note_text_style();
float note_text_width(float tile_width);
// The height of a note's tile whose card shows `lines` lines: the lines, the card's padding, its
// quote mark and the gap under it.
float note_tile_height(int lines);

// The card of `item`, `width` × `height`.
kit::Element tile_card(const records::Item& item, const TileCtx& ctx, float width, float height);

// The link's domain, empty without a source address or a host.
std::string source_domain(const records::Item& item);

}  // namespace views
