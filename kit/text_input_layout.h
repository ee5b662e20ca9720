// The laid-out text of a text input: one QTextLayout of the shown text (on one line, or wrapped
// to a width), with cursor positions, hit testing, selection boxes and painting.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "kit/geometry.h"
#include "kit/style.h"

class QPainter;
class QTextLayout;

namespace kit {

class TextSystem;

class TextInputLayout {
 public:
  // Lays out the text in the style's font; wraps at `wrap_width` when it is given. Hard line
  // breaks ('\n') always break lines.
  TextInputLayout(TextSystem& text_system, const QString& text, const TextStyle& style,
                  std::optional<float> wrap_width);
  ~TextInputLayout();
  TextInputLayout(const TextInputLayout&) = delete;
  TextInputLayout& operator=(const TextInputLayout&) = delete;

  int line_count() const { return static_cast<int>(lines_.size()); }
  float line_height() const { return line_height_; }
  // The widest line and the height of all lines.
  Size size() const;

  // The visual line that shows the offset: an offset where a wrapped line ends belongs to the
  // next line.
  int line_of(int offset) const;
  // The offsets where a line starts and where its cursor may go last (before its line break).
  std::pair<int, int> line_range(int line) const;
  // The cursor before the offset: x, and the top of its line.
  Point cursor_point(int offset) const;
  // The cursor offset nearest to a point (relative to the text's origin).
  int offset_at(Point p) const;
  // The offset of the character under a point.
  int character_at(Point p) const;
  // The boxes that show a selected range, one per line it touches; a selected line break shows
  // as a little space at its line's end.
  std::vector<Bounds> selection_boxes(int from, int to) const;
  // The height of the glyphs of a line, centred in it, for the cursor.
  float glyph_height() const { return glyph_height_; }

  void paint(QPainter& painter, Point origin, const QColor& color) const;

 private:
  struct Line {
    int start = 0;
    int end = 0;  // the last cursor offset of the line
    float width = 0;
  };

  int line_at_y(float y) const;

  std::unique_ptr<QTextLayout> layout_;
  std::vector<Line> lines_;
  float scale_ = 1;
  float line_height_ = 0;
  float glyph_height_ = 0;
  float break_width_ = 0;
};

}  // namespace kit
