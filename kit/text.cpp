#include "kit/text.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace kit {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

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
  QFont f(
      QString::fromLatin1(style.font_family == FontFamily::Mono ? kMonoFontFamily : kUiFontFamily));
  f.setPixelSize(kShapingSize);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(style.font_weight, 100, 900)));
  f.setItalic(style.italic);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  FontEntry entry;
  entry.font = f;
  entry.metrics = std::make_unique<QFontMetricsF>(f);
  return fonts_.emplace(key, std::move(entry)).first->second;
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
  // Text that fits its box on one line is not wrapped, whatever the rounding of the layout.
  const bool wrap =
      style.white_space == WhiteSpace::Normal && !(width + 0.01f >= advance(text, style));
  const bool ellipsis = style.text_overflow == TextOverflow::Ellipsis;
  const int clamp = style.line_clamp;
  const float base_width = width / scale;
  QString s = to_qstring(text);

  // Lines as (text start, length) of s.
  struct LineSpan {
    int start, length;
  };
  std::vector<LineSpan> spans;
  {
    QTextLayout layout(s, fe.font);
    QTextOption opt;
    opt.setWrapMode(!wrap        ? QTextOption::NoWrap
                    : width <= 0 ? QTextOption::WordWrap
                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(wrap && std::isfinite(width) ? std::max(0.f, base_width) : 1e9);
      spans.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
  }
  bool cut = false;
  if (clamp > 0 && static_cast<int>(spans.size()) > clamp) {
    cut = true;
    int last_start = spans[static_cast<size_t>(clamp - 1)].start;
    spans.resize(static_cast<size_t>(clamp));
    spans.back().length = static_cast<int>(s.size()) - last_start;
  }

  auto result = std::make_shared<ShapedText>();
  result->line_count = static_cast<int>(spans.size());
  const float natural_h = static_cast<float>(fe.metrics->ascent() + fe.metrics->descent()) * scale;
  float widest = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    QString line_text = s.mid(spans[i].start, spans[i].length);
    while (!line_text.isEmpty() &&
           (line_text.back() == QChar::LineSeparator || (wrap && line_text.back().isSpace()))) {
      line_text.chop(1);
    }
    bool last = i + 1 == spans.size();
    bool overflowing =
        std::isfinite(width) && fe.metrics->horizontalAdvance(line_text) * scale > width;
    if (ellipsis && ((last && cut) || (!wrap && overflowing))) {
      if (last && cut && !overflowing) line_text = line_text.trimmed() + QChar(0x2026);
      line_text = fe.metrics->elidedText(line_text, Qt::ElideRight, std::max(0.f, base_width));
    } else if (wrap && last && cut) {
      // Clamped without an ellipsis: the last line keeps what fits.
      QTextLayout fit(line_text, fe.font);
      fit.beginLayout();
      QTextLine l = fit.createLine();
      if (l.isValid()) {
        l.setLineWidth(std::max(0.f, base_width));
        line_text = line_text.left(l.textLength());
      }
      fit.endLayout();
    }
    QTextLayout line_layout(line_text, fe.font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    line_layout.setTextOption(opt);
    line_layout.beginLayout();
    QTextLine line = line_layout.createLine();
    float natural_w = 0;
    if (line.isValid()) {
      line.setLineWidth(1e9);
      natural_w = static_cast<float>(line.naturalTextWidth()) * scale;
      float x = 0;
      if (std::isfinite(width) && style.text_align != TextAlign::Left) {
        float slack = width - natural_w;
        x = style.text_align == TextAlign::Center ? slack / 2 : slack;
      }
      float y = lh * static_cast<float>(i) + (lh - natural_h) / 2;
      line.setPosition(QPointF(x / scale, y / scale));
    }
    line_layout.endLayout();
    for (const auto& run : line_layout.glyphRuns()) {
      QGlyphRun scaled;
      scaled.setRawFont(
          raw_font_at(run.rawFont(), static_cast<float>(run.rawFont().pixelSize()) * scale));
      scaled.setGlyphIndexes(run.glyphIndexes());
      QList<QPointF> positions = run.positions();
      for (auto& p : positions) p *= scale;
      scaled.setPositions(positions);
      result->runs.push_back(std::move(scaled));
    }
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

void draw_text(QPainter& painter, const ShapedText& text, Point origin, const QColor& color) {
  painter.setPen(color);
  for (const auto& run : text.runs) painter.drawGlyphRun(origin.to_qt(), run);
}

}  // namespace kit
