#include "kit/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QRawFont>
#include <QTextLayout>

namespace kit {
namespace {

// The width of a line that never wraps, in shaping units.
constexpr float kUnboundedLine = 1e9f;

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

uint64_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Hard line breaks become line separators, which the text layout breaks at.
QString to_qstring(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return s;
}

bool is_right_to_left(QChar c) {
  switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
      return true;
    default:
      return false;
  }
}

}  // namespace

TextSystem::TextSystem() = default;

uint64_t TextSystem::style_key(const TextStyle& s, bool with_layout) {
  uint64_t h = mix(0, float_bits(s.font_size));
  h = mix(h, static_cast<uint64_t>(s.font_weight));
  h = mix(h, static_cast<uint64_t>(s.font_family));
  h = mix(h, s.italic ? 1 : 0);
  if (!with_layout) return h;
  h = mix(h, float_bits(s.line_height_px()));
  h = mix(h, static_cast<uint64_t>(s.white_space));
  h = mix(h, static_cast<uint64_t>(s.text_overflow));
  h = mix(h, static_cast<uint64_t>(s.line_clamp));
  h = mix(h, static_cast<uint64_t>(s.text_align));
  return h;
}

size_t TextSystem::KeyHash::operator()(const Key& k) const {
  uint64_t h = std::hash<std::string>()(k.text);
  h = mix(h, k.style);
  h = mix(h, float_bits(k.width));
  return static_cast<size_t>(h);
}

TextSystem::FontEntry& TextSystem::font_entry(const TextStyle& style) {
  uint64_t key =
      mix(mix(static_cast<uint64_t>(style.font_weight), static_cast<uint64_t>(style.font_family)),
          style.italic ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  FontEntry entry;
  entry.font = shaping_font(style);
  entry.metrics = std::make_unique<QFontMetricsF>(entry.font);
  return fonts_.emplace(key, std::move(entry)).first->second;
}

QFont TextSystem::shaping_font(const TextStyle& style) {
  QFont f(
      QString::fromLatin1(style.font_family == FontFamily::Mono ? kMonoFontFamily : kUiFontFamily));
  f.setPixelSize(kShapingSize);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(style.font_weight, 100, 900)));
  f.setItalic(style.italic);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QFont TextSystem::font(const TextStyle& style) {
  return font_entry(style).font;
}

float TextSystem::advance(const std::string& text, const TextStyle& style) {
  Key key{text, style_key(style, false), -1};
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  float w;
  if (auto it = advances_prev_.find(key); it != advances_prev_.end()) {
    w = it->second;
  } else {
    auto& fe = font_entry(style);
    QString s = to_qstring(text);
    w = 0;
    for (const QString& line : s.split(QChar::LineSeparator)) {
      w = std::max(w, static_cast<float>(fe.metrics->horizontalAdvance(line)));
    }
    w *= style.font_size / kShapingSize;
  }
  advances_.emplace(std::move(key), w);
  return w;
}

Size TextSystem::measure(const std::string& text, const TextStyle& style,
                         std::optional<float> known_width, float available_width) {
  const float lh = style.line_height_px();
  if (style.white_space == WhiteSpace::NoWrap) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    if (style.line_clamp > 0) lines = std::min(lines, style.line_clamp);
    float w = known_width ? *known_width : advance(text, style);
    return {w, lh * static_cast<float>(lines)};
  }
  if (!known_width) {
    float natural = advance(text, style);
    if (natural <= available_width) {
      int lines = 1;
      for (char c : text) lines += c == '\n';
      if (style.line_clamp > 0) lines = std::min(lines, style.line_clamp);
      return {natural, lh * static_cast<float>(lines)};
    }
  }
  float width = known_width ? *known_width : available_width;
  auto shaped = shape(text, style, width);
  return {known_width ? *known_width : shaped->size.width, shaped->size.height};
}

std::shared_ptr<const ShapedText> TextSystem::shape(const std::string& text, const TextStyle& style,
                                                    float width) {
  Key key{text, style_key(style, true), width};
  if (auto it = shaped_.find(key); it != shaped_.end()) return it->second;
  std::shared_ptr<const ShapedText> out;
  if (auto it = shaped_prev_.find(key); it != shaped_prev_.end()) {
    out = it->second;
  } else {
    out = shape_uncached(text, style, width);
  }
  shaped_.emplace(std::move(key), out);
  return out;
}

QRawFont TextSystem::raw_font_at(const QRawFont& shaped, float size) {
  std::string key = shaped.familyName().toStdString() + '\x1f' + shaped.styleName().toStdString() +
                    '\x1f' + std::to_string(static_cast<int>(shaped.weight())) + '\x1f' +
                    std::to_string(float_bits(size));
  auto it = raw_fonts_.find(key);
  if (it != raw_fonts_.end()) return it->second;
  QRawFont rf = shaped;
  rf.setPixelSize(size);
  raw_fonts_.emplace(key, rf);
  return rf;
}

std::shared_ptr<const ShapedText> TextSystem::shape_uncached(const std::string& text,
                                                             const TextStyle& style, float width) {
  // Shaping happens at a fixed size; advances of unhinted text scale with the size, so the
  // result is scaled to the style's (possibly fractional) size.
  auto& fe = font_entry(style);
  const float scale = style.font_size / kShapingSize;
  const float lh = style.line_height_px();
  const bool bounded = std::isfinite(width);
  const bool wrap = style.white_space == WhiteSpace::Normal;
  const bool ellipsis = style.text_overflow == TextOverflow::Ellipsis;
  const int clamp = style.line_clamp;
  const float base_width = width / scale;
  // Text that fits its box is not wrapped, whatever the rounding of the layout: lines break a
  // little past the box's edge.
  const float break_width = std::max(0.f, (width + kFitSlack) / scale);
  const QString s = to_qstring(text);
  const float natural_h = static_cast<float>(fe.metrics->ascent() + fe.metrics->descent()) * scale;

  auto x_for = [&](float natural_w) {
    if (!bounded || style.text_align == TextAlign::Left) return 0.f;
    float slack = width - natural_w;
    return style.text_align == TextAlign::Center ? slack / 2 : slack;
  };
  auto y_for = [&](size_t i) { return lh * static_cast<float>(i) + (lh - natural_h) / 2; };

  // One layout of the whole text gives the lines, and the glyphs of every line drawn as laid out.
  struct LineSpan {
    int start, length;
    float natural;  // the width of the line's text, without the spaces it broke at
  };
  std::vector<LineSpan> spans;
  QTextLayout layout(s, fe.font);
  QTextOption opt;
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  opt.setWrapMode(!wrap        ? QTextOption::NoWrap
                  : width <= 0 ? QTextOption::WordWrap
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  // With a clamp, one line past it tells that the text was cut.
  while (clamp <= 0 || static_cast<int>(spans.size()) <= clamp) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(wrap && bounded ? break_width : kUnboundedLine);
    const float natural = static_cast<float>(line.naturalTextWidth()) * scale;
    line.setPosition(QPointF(x_for(natural) / scale, y_for(spans.size()) / scale));
    spans.push_back({line.textStart(), line.textLength(), natural});
  }
  layout.endLayout();
  auto ends_paragraph = [&](const LineSpan& span) {
    const int end = span.start + span.length;
    return end >= static_cast<int>(s.size()) || s[end - 1] == QChar::LineSeparator;
  };
  // Text that does not fit its box loses the spaces at the ends of its lines; text that fits
  // keeps them.
  const bool wrapped = wrap && std::any_of(spans.begin(), spans.end(), [&](const LineSpan& l) {
                         return !ends_paragraph(l) || l.natural > width + kFitSlack;
                       });
  // Right-to-left text keeps the order and placement its own line's layout gives it.
  const bool bidi = std::any_of(s.begin(), s.end(), [](QChar c) { return is_right_to_left(c); });
  bool cut = false;
  if (clamp > 0 && static_cast<int>(spans.size()) > clamp) {
    cut = true;
    spans.resize(static_cast<size_t>(clamp));
    // The last line shown ends in an ellipsis after whatever of its paragraph follows it fits
    // (a hard break ends what one line can show); without an ellipsis it stays as laid out.
    if (ellipsis) {
      LineSpan& shown = spans.back();
      const qsizetype paragraph_end = s.indexOf(QChar::LineSeparator, shown.start);
      shown.length = static_cast<int>(paragraph_end < 0 ? s.size() : paragraph_end) - shown.start;
    }
  }

  auto result = std::make_shared<ShapedText>();
  result->line_count = static_cast<int>(spans.size());
  auto add_runs = [&](const QList<QGlyphRun>& runs) {
    for (const auto& run : runs) {
      QGlyphRun scaled;
      scaled.setRawFont(
          raw_font_at(run.rawFont(), static_cast<float>(run.rawFont().pixelSize()) * scale));
      scaled.setGlyphIndexes(run.glyphIndexes());
      QList<QPointF> positions = run.positions();
      for (auto& p : positions) p *= scale;
      scaled.setPositions(positions);
      result->runs.push_back(std::move(scaled));
    }
  };
  float widest = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    const LineSpan& span = spans[i];
    const bool last = i + 1 == spans.size();
    // A line broken inside a paragraph already leaves out the space it broke at. The shared
    // layout counts a paragraph's closing spaces at the end of the text but not before a hard
    // break, so a paragraph's last line that ends in spaces is laid out again on its own: its
    // spaces count when the text fits and go when it wraps.
    int content_end = span.start + span.length;
    while (content_end > span.start && s[content_end - 1] == QChar::LineSeparator) --content_end;
    const bool trailing_space =
        ends_paragraph(span) && content_end > span.start && s[content_end - 1].isSpace();
    const bool overflowing = bounded && span.natural > width;
    const bool elide = ellipsis && ((last && cut) || (!wrap && overflowing));
    if (!elide && !trailing_space && !bidi) {
      add_runs(layout.lineAt(static_cast<int>(i)).glyphRuns());
      widest = std::max(widest, span.natural);
      continue;
    }

    // The line's own text, laid out alone: a truncated line, one that ends in spaces, or one of
    // right-to-left text.
    QString line_text = s.mid(span.start, span.length);
    while (!line_text.isEmpty() &&
           (line_text.back() == QChar::LineSeparator || (wrapped && line_text.back().isSpace()))) {
      line_text.chop(1);
    }
    if (elide) {
      const bool too_wide = bounded && fe.metrics->horizontalAdvance(line_text) * scale > width;
      if (last && cut && !too_wide) line_text = line_text.trimmed() + QChar(0x2026);
      line_text = fe.metrics->elidedText(line_text, Qt::ElideRight, std::max(0.f, base_width));
    }
    QTextLayout line_layout(line_text, fe.font);
    QTextOption line_opt;
    line_opt.setWrapMode(QTextOption::NoWrap);
    line_layout.setTextOption(line_opt);
    line_layout.beginLayout();
    QTextLine line = line_layout.createLine();
    float natural_w = 0;
    if (line.isValid()) {
      line.setLineWidth(kUnboundedLine);
      natural_w = static_cast<float>(line.naturalTextWidth()) * scale;
      line.setPosition(QPointF(x_for(natural_w) / scale, y_for(i) / scale));
    }
    line_layout.endLayout();
    add_runs(line_layout.glyphRuns());
    widest = std::max(widest, natural_w);
  }
  result->size = {widest, lh * static_cast<float>(spans.size())};
  return result;
}

void TextSystem::end_frame() {
  // Two generations: what was used since the last turn, and what was used before it. A full
  // generation turns over, so what no window has used for a whole generation goes, whatever
  // the number of windows sharing the cache.
  if (shaped_.size() >= kShapedPerGeneration) {
    shaped_prev_ = std::move(shaped_);
    shaped_.clear();
  }
  if (advances_.size() >= kAdvancesPerGeneration) {
    advances_prev_ = std::move(advances_);
    advances_.clear();
  }
}

}  // namespace kit
