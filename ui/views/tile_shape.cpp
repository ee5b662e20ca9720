// Tile shapes and their heights: pictures by their aspect (kept within bounds), links
// with their caption band, notes by the lines their text wraps to on the card, files with a
// floor.
#include "ui/views/tile_shape.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kit/text_lines.h"
#include "ui/views/tile_card.h"

namespace views {

namespace {

// Pictures keep an aspect (width / height) in these bounds.
constexpr float kMinAspect = 0.45f;
constexpr float kMaxAspect = 2.6f;
constexpr float kBareLinkHeight = 78;
constexpr float kMinFileHeight = 90;
constexpr float kBareFileHeight = 110;

float clamped(float aspect) { return std::clamp(aspect, kMinAspect, kMaxAspect); }

// The height of a picture of clamped aspect `a` at `width`, rounded.
float picture_height(float a, float width) { return std::round(width / a); }

float thumb_aspect(const thumbs::Thumb& thumb) {
  return static_cast<float>(thumb.width) / static_cast<float>(std::max<uint32_t>(thumb.height, 1));
}

// Counts the lines of note text as the card's text wraps them.
kit::LineCounter& note_line_counter() {
  static kit::LineCounter counter(note_text_style());
  return counter;
}

// As tall as the lines `text` wraps to on the card of a tile `width` wide, up to the card's
// most: the card shows its whole text unless that is longer.
float note_height(std::string_view text, float width) {
  const int lines = note_line_counter().lines(text, note_text_width(width), kNoteMaxLines);
  return note_tile_height(std::clamp(lines, 1, kNoteMaxLines));
}

}  // namespace

TileShape tile_shape(const records::Item& item, const thumbs::Thumb* thumb) {
  using Rule = TileShape::Rule;
  switch (item.kind) {
    case records::ItemKind::Image:
    case records::ItemKind::Video: {
      float aspect = 1;
      if (thumb) {
        aspect = thumb_aspect(*thumb);
      } else if (item.width && item.height && *item.width > 0 && *item.height > 0) {
        aspect = *item.width / *item.height;
      }
      return {Rule::Picture, clamped(aspect), {}};
    }
    case records::ItemKind::Link:
      return thumb ? TileShape{Rule::PictureBand, clamped(thumb_aspect(*thumb)), {}}
                   : TileShape{Rule::Fixed, kBareLinkHeight, {}};
    case records::ItemKind::Text: {
      const std::string_view text =
          item.note ? std::string_view(*item.note) : std::string_view(item.display_title);
      return {Rule::Note, 0, text};
    }
    case records::ItemKind::File:
    case records::ItemKind::Other:
      return thumb ? TileShape{Rule::FilePicture, clamped(thumb_aspect(*thumb)), {}}
                   : TileShape{Rule::Fixed, kBareFileHeight, {}};
  }
  return {Rule::Fixed, kBareFileHeight, {}};
}

float shape_height(TileShape shape, float width) {
  switch (shape.rule) {
    case TileShape::Rule::Fixed:
      return shape.value;
    case TileShape::Rule::Picture:
      return picture_height(shape.value, width);
    case TileShape::Rule::PictureBand:
      return picture_height(shape.value, width) + kLinkCaptionBand;
    case TileShape::Rule::FilePicture:
      return std::max(picture_height(shape.value, width), kMinFileHeight);
    case TileShape::Rule::Note:
      return note_height(shape.text, width);
  }
  return shape.value;
}

void shape_heights(const std::vector<TileShape>& shapes, float width, std::vector<float>& out) {
  out.resize(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) out[i] = shape_height(shapes[i], width);
}

}  // namespace views
