// Effects for views that paint for themselves: a line of text shaped into single glyphs that a
// view draws one by one with an offset, opacity and blur, and a surface element that draws the
// current frame of a video source.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <QGlyphRun>
#include <QImage>

#include "kit/color.h"
#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/style.h"

namespace kit {

class Painter;
class TextSystem;

// One glyph of a shaped line.
struct LineGlyph {
  QGlyphRun run;          // the glyph alone, drawn with its origin at the given point
  float x = 0;            // its origin from the start of the line
  float y = 0;            // its origin from the baseline (0 but for raised or lowered glyphs)
  size_t byte_index = 0;  // where its character (grapheme) starts in the UTF-8 text
  bool color = false;     // a colour glyph (emoji): it cannot be blurred
};

// A line of text shaped without wrapping, glyph by glyph, at the text style's font and size.
struct ShapedLine {
  std::vector<LineGlyph> glyphs;  // in visual order
  float width = 0;
  float ascent = 0;
  float descent = 0;
  float font_size = 0;

  // The x of the first glyph whose character starts at or after a byte index; the line's width
  // when there is none.
  float x_at_byte(size_t byte_index) const;
};

ShapedLine shape_line(TextSystem& text, const std::string& line, const TextStyle& style);

// How a glyph is drawn: moved by an offset, faded to an opacity (0 draws nothing), blurred with
// a blur radius in px (as a box shadow's: the Gaussian's deviation is half of it).
struct GlyphEffect {
  Point offset;
  float opacity = 1;
  float blur = 0;
};

// Draws a glyph of a line whose baseline starts at `origin`, in the window's coordinates. Colour
// glyphs are moved and faded but not blurred.
void paint_glyph(Painter& painter, const LineGlyph& glyph, Point origin, const Hsla& color,
                 const GlyphEffect& effect = {});

// Gives the frame a video source shows now; a null image while it has none.
using FrameSupplier = std::function<QImage()>;

// An element that draws the current frame of a video source, fitted to its box (sized by its
// style), every time it is painted. A playing source asks for animation frames itself.
Element video_surface(FrameSupplier frames, ObjectFit fit = ObjectFit::Contain);

}  // namespace kit
