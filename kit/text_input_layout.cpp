/*
 * Lays out a text once, in the constructor, and answers cursor, hit-test, selection and painting
 * calls from that result; changed text needs a new object. Two records run in parallel: the Qt
 * layout, in units of the unscaled font, and lines_, the cursor range of each line in text
 * offsets. Queries choose a line from lines_, ask the Qt line of the same index for x, and convert
 * with scale_. lines_ is never empty and can hold one line more than the Qt layout, so the index
 * is checked first.
 */
#include "kit/text_input_layout.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "kit/text.h"

namespace kit {

TextInputLayout::TextInputLayout(TextSystem& text_system, const QString& text,
                                 const TextStyle& style, std::optional<float> wrap_width) {
  QFont font = text_system.font(style);
  // Fonts are shaped at one size and scaled to the style's, as the rest of the text is.
  scale_ = style.font_size / static_cast<float>(font.pixelSize());
  line_height_ = style.line_height_px();
  QFontMetricsF metrics(font);
  glyph_height_ = static_cast<float>(metrics.ascent() + metrics.descent()) * scale_;
  break_width_ = static_cast<float>(metrics.horizontalAdvance(QLatin1Char(' '))) * scale_;

  // A line separator breaks the line in place of '\n' and keeps the offsets.
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(shown, font);
  QTextOption option;
  option.setWrapMode(wrap_width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  const float top = (line_height_ - glyph_height_) / 2;
  layout_->beginLayout();
  while (true) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    // Qt measures in unscaled units, so the wrap width is divided by the scale: 100 at scale 0.5
    // becomes 200. The lower bound of 1 keeps a zero or negative width usable.
    line.setLineWidth(wrap_width ? std::max(1.f, *wrap_width / scale_) : 1e9);
    float y = line_height_ * static_cast<float>(lines_.size()) + top;
    line.setPosition(QPointF(0, y / scale_));
    int start = line.textStart();
    int end = start + line.textLength();
    // The cursor stops before the separator: "ab\ncd" gives the ranges 0 to 2 and 3 to 5.
    if (end > start && shown[end - 1] == QChar::LineSeparator) --end;
    lines_.push_back({start, end, static_cast<float>(line.naturalTextWidth()) * scale_});
  }
  layout_->endLayout();
  // There is always a line for the cursor, also after a line break at the end.
  const int size = static_cast<int>(shown.size());
  if (lines_.empty() || lines_.back().end < size) lines_.push_back({size, size, 0});
  // A wrapped line's last offset is the start of the next one: the cursor may not stay there.
  for (size_t i = 0; i + 1 < lines_.size(); ++i) {
    // Only soft wraps have touching ranges: 0 to 5 and 5 to 9 become 0 to 4 and 5 to 9, so
    // line_of(5) finds the second line.
    if (lines_[i].end == lines_[i + 1].start && lines_[i].end > lines_[i].start) --lines_[i].end;
  }
}

TextInputLayout::~TextInputLayout() = default;

Size TextInputLayout::size() const {
  float w = 0;
  for (const auto& l : lines_) w = std::max(w, l.width);
  return {w, line_height_ * static_cast<float>(lines_.size())};
}

int TextInputLayout::line_of(int offset) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Ends rise from line to line, so the first match is the line; an offset past the text falls
    // to the last one.
    if (offset <= lines_[i].end) return static_cast<int>(i);
  }
  return line_count() - 1;
}

std::pair<int, int> TextInputLayout::line_range(int line) const {
  const Line& l = lines_[static_cast<size_t>(std::clamp(line, 0, line_count() - 1))];
  return {l.start, l.end};
}

Point TextInputLayout::cursor_point(int offset) const {
  int i = line_of(offset);
  const Line& l = lines_[static_cast<size_t>(i)];
  float x = 0;
  if (i < layout_->lineCount()) {
    x = static_cast<float>(layout_->lineAt(i).cursorToX(std::clamp(offset, l.start, l.end))) *
        scale_;
  }
  return {x, line_height_ * static_cast<float>(i)};
}

int TextInputLayout::line_at_y(float y) const {
  return std::clamp(static_cast<int>(std::floor(y / line_height_)), 0, line_count() - 1);
}

int TextInputLayout::offset_at(Point p) const {
  int i = line_at_y(p.y);
  const Line& l = lines_[static_cast<size_t>(i)];
  if (i >= layout_->lineCount()) return l.start;
  int offset = layout_->lineAt(i).xToCursor(p.x / scale_, QTextLine::CursorBetweenCharacters);
  // Keeps a click beyond a wrapped line's right edge from landing on the next line.
  return std::clamp(offset, l.start, l.end);
}

int TextInputLayout::character_at(Point p) const {
  int i = line_at_y(p.y);
  const Line& l = lines_[static_cast<size_t>(i)];
  if (i >= layout_->lineCount()) return l.start;
  int offset = layout_->lineAt(i).xToCursor(p.x / scale_, QTextLine::CursorOnCharacter);
  // On an empty line the inner max keeps the upper bound from falling below the lower one.
  return std::clamp(offset, l.start, std::max(l.start, l.end - 1));
}

std::vector<Bounds> TextInputLayout::selection_boxes(int from, int to) const {
  std::vector<Bounds> out;
  if (from >= to) return out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    int next_start = i + 1 < lines_.size() ? lines_[i + 1].start : l.end;
    if (to < l.start || from >= next_start) continue;
    if (from > l.end) continue;
    float x1 = cursor_point(std::max(from, l.start)).x;
    float x2 = cursor_point(std::min(to, l.end)).x;
    // The selection goes on past a hard line break.
    const QString& shown = layout_->text();
    // In "ab\ncd", selecting 1 to 3 takes in the break at 2 and widens the first box; selecting 1
    // to 2 does not.
    bool hard_break = to > l.end && l.end < shown.size() && shown[l.end] == QChar::LineSeparator;
    if (hard_break) x2 += break_width_;
    // A range that ends exactly at a line's start has no width there and gives no box.
    if (x2 <= x1) continue;
    out.push_back({{x1, line_height_ * static_cast<float>(i)}, {x2 - x1, line_height_}});
  }
  return out;
}

void TextInputLayout::paint(QPainter& painter, Point origin, const QColor& color) const {
  painter.save();
  painter.setPen(color);
  // Translating before scaling keeps the origin in window units, unaffected by scale_.
  painter.translate(origin.to_qt());
  painter.scale(scale_, scale_);
  layout_->draw(&painter, QPointF(0, 0));
  painter.restore();
}

}  // namespace kit
