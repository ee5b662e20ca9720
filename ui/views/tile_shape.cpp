// Tile shapes and their heights: pictures by their aspect (kept between 0.45 and 2.6), links
// with their caption band, notes by their lines, files with a floor.
#include "ui/views/tile_shape.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/views/tile_card.h"

namespace views {

namespace {

// Pictures keep an aspect (width / height) in these bounds.
constexpr float kMinAspect = 0.45f;
constexpr float kMaxAspect = 2.6f;
constexpr float kBareLinkHeight = 78;
// A note: a base, then lines of 20 px, at most 7, of about 7.2 px per character.
constexpr float kNoteBase = 52;
constexpr float kNoteLine = 20;
constexpr int kNoteMaxLines = 7;
// 7.2 px a character, as a fraction: whole-number arithmetic keeps 60 characters at 216 px
// exactly two lines and 31 characters at 223 px (30.97 a line) exactly two.
constexpr double kNoteCharWidthTenths = 72;
constexpr double kTenths = 10;
constexpr double kNoteMinCharsPerLine = 10;
constexpr float kMinFileHeight = 90;
constexpr float kBareFileHeight = 110;

// Code points of UTF-8 text: the units that do not continue a sequence.
size_t code_points(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

float clamped(float aspect) { return std::clamp(aspect, kMinAspect, kMaxAspect); }

// The height of a picture of clamped aspect `a` at `width`, rounded.
float picture_height(float a, float width) { return std::round(width / a); }

float thumb_aspect(const thumbs::Thumb& thumb) {
  return static_cast<float>(thumb.width) / static_cast<float>(std::max<uint32_t>(thumb.height, 1));
}

// ceil(characters / max(width / 7.2, 10)) lines. The quotient is taken once, in double, of
// exactly held numbers: a correctly rounded division of such numbers lands on a whole number only
// when the true quotient is that number, so the ceiling is exact.
float note_height(float characters, float width) {
  const double chars = characters;
  const double tenths = kTenths * static_cast<double>(width);
  const double lines = tenths >= kNoteCharWidthTenths * kNoteMinCharsPerLine
                           ? std::ceil(chars * kNoteCharWidthTenths / tenths)
                           : std::ceil(chars / kNoteMinCharsPerLine);
  const double shown = std::clamp(lines, 1.0, static_cast<double>(kNoteMaxLines));
  return kNoteBase + kNoteLine * static_cast<float>(shown);
}

}  // namespace

TileShape tile_shape(const model::Item& item, const thumbs::Thumb* thumb) {
  using Rule = TileShape::Rule;
  switch (item.kind) {
    case model::ItemKind::Image:
    case model::ItemKind::Video: {
      float aspect = 1;
      if (thumb) {
        aspect = thumb_aspect(*thumb);
      } else if (item.width && item.height && *item.width > 0 && *item.height > 0) {
        aspect = *item.width / *item.height;
      }
      return {Rule::Picture, clamped(aspect)};
    }
    case model::ItemKind::Link:
      return thumb ? TileShape{Rule::PictureBand, clamped(thumb_aspect(*thumb))}
                   : TileShape{Rule::Fixed, kBareLinkHeight};
    case model::ItemKind::Text: {
      const std::string_view text =
          item.note ? std::string_view(*item.note) : std::string_view(item.display_title);
      return {Rule::Note, static_cast<float>(code_points(text))};
    }
    case model::ItemKind::File:
    case model::ItemKind::Other:
      return thumb ? TileShape{Rule::FilePicture, clamped(thumb_aspect(*thumb))}
                   : TileShape{Rule::Fixed, kBareFileHeight};
  }
  return {Rule::Fixed, kBareFileHeight};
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
      return note_height(shape.value, width);
  }
  return shape.value;
}

void shape_heights(const std::vector<TileShape>& shapes, float width, std::vector<float>& out) {
  out.resize(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) out[i] = shape_height(shapes[i], width);
}

}  // namespace views
